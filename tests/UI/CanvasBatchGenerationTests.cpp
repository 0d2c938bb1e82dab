// Batch generation: ranges, draw calls and the written 60-byte vertices and 16-bit indices against a
// numpy model for gamma, linear, split, nested and channel-less canvases; the colour rules; and the two
// guards (an oversized script mesh is never drawn, unmapped buffers draw nothing and ask again).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Math/KernelTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/UI/CanvasBatchGeneration.h"

namespace {

// The meshes of geometry_model.py's mesh().
struct TestMesh {
  // Synthetic vertex data that the Python model can rebuild from the vertex count and channel mask
  // alone, so no vertex values are sent to it. Any change to a formula here has to be made in
  // mesh() as well.
  std::vector<Vector3f> positions, normals;
  std::vector<ColorRGBA32> colors;
  std::vector<Vector2f> uv0, uv1;
  std::vector<Vector4f> tangents;
  std::vector<uint16_t> indices;
  // Points into the vectors above. They must not grow after the constructor, and a copied TestMesh
  // would still have a view of the original's storage.
  CanvasMeshView view;
  uint32_t channels;

  TestMesh(uint32_t count, uint32_t channelMask) : channels(channelMask) {
    for (uint32_t k = 0; k < count; ++k) {
      // The periods 97, 89 and 7 differ so that neighbouring vertices are easy to tell apart.
      // Vertex 100, for example, gets x = 3, y = 11 * 0.5 = 5.5 and z = 2 * 0.25 = 0.5.
      positions.emplace_back(static_cast<float>(k % 97), (k % 89) * 0.5f, (k % 7) * 0.25f);
      // Of unit length, since 0.36 + 0.64 = 1; the tangent's xyz below is as well. The tangent's w
      // alternates between 1 and -1, so a lost or shifted sign shows.
      normals.emplace_back(0.0f, 0.6f, 0.8f);
      colors.emplace_back(static_cast<uint8_t>(k * 37 % 256), static_cast<uint8_t>(k * 91 % 256),
                          static_cast<uint8_t>(k * 13 % 256), static_cast<uint8_t>(k * 7 % 256));
      uv0.emplace_back((k % 5) * 0.25f, (k % 3) * 0.5f);
      uv1.emplace_back(static_cast<float>(k % 2), 0.125f);
      tangents.emplace_back(0.6f, 0.0f, 0.8f, k % 2 == 0 ? 1.0f : -1.0f);
    }
    // Stepping by 7 gives an order that is not simply ascending: with 8 vertices the indices run
    // 0, 7, 6, 5 and so on. Each value is below count before the cast. For counts above 65536 the
    // cast can wrap, which does not matter to the one such mesh here, as it is dropped before
    // batching.
    for (uint32_t j = 0; j < count * 2; ++j) indices.push_back(static_cast<uint16_t>(j * 7 % count));
    view.positions = positions.data();
    // The mask's bits are 1 for normals, 2 for colours, 4 for uv0, 8 for uv1 and 16 for tangents,
    // so 31 means all of them. An absent channel is a null pointer in the view; positions are
    // present whatever the mask.
    view.normals = channels & 1 ? normals.data() : nullptr;
    view.colors = channels & 2 ? colors.data() : nullptr;
    view.uv0 = channels & 4 ? uv0.data() : nullptr;
    view.uv1 = channels & 8 ? uv1.data() : nullptr;
    view.tangents = channels & 16 ? tangents.data() : nullptr;
    view.indices = indices.data();
    view.vertexCount = count;
    view.indexCount = count * 2;
  }
};

// Keeps items and their meshes in parallel: meshes[n] belongs to items[n], and a placeholder has a
// null mesh to hold its place. ModelInput relies on that pairing.
struct BatchScene {
  // Held by pointer because each item stores the address of its mesh's view; that address stays
  // the same when this vector grows or the whole scene is moved.
  std::vector<std::unique_ptr<TestMesh>> meshes;
  std::vector<CanvasBatchItem> items;

  // The returned reference points into items, so it is valid just until the next Add or
  // AddPlaceholder may reallocate the vector. Finish setting up one item before adding another.
  CanvasBatchItem& Add(int32_t material, int32_t texture, uint32_t meshVertices, uint32_t channels, uint32_t first,
                       uint32_t count, uint32_t firstIndex, uint32_t indexCount) {
    meshes.push_back(std::make_unique<TestMesh>(meshVertices, channels));
    CanvasBatchItem item;
    item.materialID = material;
    item.textureID = texture;
    item.mesh = &meshes.back()->view;
    item.firstVertex = first;
    item.vertexCount = count;
    item.firstIndex = firstIndex;
    item.indexCount = indexCount;
    item.matrix.SetIdentity();
    items.push_back(item);
    return items.back();
  }
  void AddPlaceholder() {
    meshes.push_back(nullptr);
    CanvasBatchItem item;
    item.placeholder = true;
    item.matrix.SetIdentity();
    items.push_back(item);
  }
};

// Writes the scene as text for the model: the two settings, then one line per item with its fields
// in a fixed order that the script must read in the same way. Vertex data is left out, as the
// count and channel mask are enough to rebuild it.
std::string ModelInput(const BatchScene& scene, bool linear, float alpha) {
  std::ostringstream in;
  // Nine significant digits are enough to bring a float back exactly, so the model starts from the
  // same inputs as the code under test.
  in.precision(9);
  in << "linear " << (linear ? 1 : 0) << "\nalpha " << alpha << "\n";
  for (size_t n = 0; n < scene.items.size(); ++n) {
    const CanvasBatchItem& item = scene.items[n];
    const TestMesh* mesh = scene.meshes[n].get();
    in << "item " << item.materialID << " " << item.textureID << " " << item.alphaOnly << " " << item.clipping;
    for (float c : item.clipRect) in << " " << c;
    in << " " << item.placeholder << " " << (mesh ? mesh->view.vertexCount : 1) << " " << (mesh ? mesh->channels : 0)
       << " " << item.firstVertex << " " << item.vertexCount << " " << item.firstIndex << " " << item.indexCount;
    // Written in storage order, where elements 12 to 14 hold the translation.
    for (int k = 0; k < 16; ++k) in << " " << item.matrix.GetPtr()[k];
    in << " " << item.color.r << " " << item.color.g << " " << item.color.b << " " << item.color.a << " "
       << item.groupAlpha << "\n";
  }
  return in.str();
}

// Returns the script's source text, which is run with the scene as its input. If the file cannot
// be opened the result is an empty string.
std::string ReadGeometryModel() {
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/UI/geometry_model.py");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds and commits the scene's geometry, runs the model on the same scene and compares ranges,
// draw calls, vertices and indices in turn. The items go in as pointers in the order they were
// added, so the scene has to outlive the batches.
void ExpectAsModel(const BatchScene& scene, bool linear, float alpha, const char* name) {
  SCOPED_TRACE(name);
  std::vector<const CanvasBatchItem*> sorted;
  for (const CanvasBatchItem& item : scene.items) sorted.push_back(&item);
  CanvasBatches batches = BuildCanvasBatches(sorted, alpha, linear);
  // The extra byte keeps data() from being null for a scene without geometry, since a null buffer
  // would be taken as unmapped and the commit would ask for another generation.
  std::vector<uint8_t> vertices(static_cast<size_t>(batches.vertexCount) * 60 + 1);
  std::vector<uint8_t> indices(static_cast<size_t>(batches.indexCount) * 2 + 1);
  ASSERT_FALSE(CommitCanvasGeometry(batches, linear, vertices.data(), indices.data()));

  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(ReadGeometryModel(), ModelInput(scene, linear, alpha), &lines)) << "the numpy model did not run";
  std::vector<std::string> ranges, calls, vertexLines;
  std::string indexLine;
  // The model prints one record per line and the first word tells what it is; rfind with position
  // 0 tests for a prefix. All the indices come on a single line.
  for (const std::string& line : lines) {
    if (line.rfind("range ", 0) == 0) ranges.push_back(line);
    if (line.rfind("call ", 0) == 0) calls.push_back(line);
    if (line.rfind("vertex ", 0) == 0) vertexLines.push_back(line);
    if (line.rfind("indices", 0) == 0) indexLine = line;
  }
  std::vector<std::string> ourRanges, ourCalls;
  for (const CanvasBatchRange& r : batches.ranges)
    ourRanges.push_back("range " + std::to_string(r.nestedCanvasMarker) + " " + std::to_string(r.materialID) + " " +
                        std::to_string(r.firstDrawCall) + " " + std::to_string(r.drawCallCount));
  for (const CanvasDrawCall& c : batches.drawCalls)
    ourCalls.push_back("call " + std::to_string(c.firstIndexByte) + " " + std::to_string(c.indexCount) + " " +
                       std::to_string(c.baseVertex) + " " + std::to_string(c.vertexCount));
  EXPECT_EQ(ourRanges, ranges);
  EXPECT_EQ(ourCalls, calls);
  // An assertion and not an expectation, because the loop below indexes vertexLines by our own
  // vertex count.
  ASSERT_EQ(vertexLines.size(), batches.vertexCount);
  // Stops after the vertex in which the fifth mismatch is reached, so that one wrong matrix does
  // not flood the log with thousands of failures.
  int mismatches = 0;
  for (uint32_t v = 0; v < batches.vertexCount && mismatches < 5; ++v) {
    CanvasVertex ours;
    std::memcpy(&ours, vertices.data() + static_cast<size_t>(v) * 60, 60);
    // The 18 values in the order the model prints them: position, normal, colour bytes, uv0, uv1
    // and tangent. Entries 6 to 9 are the colour, which the tolerance below depends on.
    const float got[18] = {ours.position.x, ours.position.y, ours.position.z, ours.normal.x, ours.normal.y,
                           ours.normal.z,   float(ours.color.r), float(ours.color.g), float(ours.color.b), float(ours.color.a),
                           ours.uv0.x,      ours.uv0.y,      ours.uv1.x,      ours.uv1.y,    ours.tangent.x,
                           ours.tangent.y,  ours.tangent.z,  ours.tangent.w};
    // Skips the seven characters of "vertex ", leaving just the numbers.
    std::istringstream expected(vertexLines[v].substr(7));
    for (int k = 0; k < 18; ++k) {
      double want = 0;
      expected >> want;
      // Colour bytes may round the other way where the float and double products straddle a half.
      const double tolerance = k >= 6 && k < 10 ? 1.0 : 1e-4 * std::max(1.0, std::fabs(want));
      // Other values get a relative tolerance with a floor: an expected 200 allows 0.02, while an
      // expected 0.3 still allows 0.0001.
      if (std::fabs(got[k] - want) > tolerance) {
        ADD_FAILURE() << "vertex " << v << " value " << k << ": " << got[k] << " against " << want;
        ++mismatches;
      }
    }
  }
  // Rebuilt in the model's own format so that the whole index list is compared as one string.
  std::string ourIndices = "indices";
  for (uint32_t i = 0; i < batches.indexCount; ++i) {
    uint16_t index;
    std::memcpy(&index, indices.data() + static_cast<size_t>(i) * 2, 2);
    ourIndices += " " + std::to_string(index);
  }
  EXPECT_EQ(ourIndices, indexLine);
}

// Four items that cover the ways of joining and splitting: the first two share material and
// texture, the third changes the texture, and the last changes the material and clips. Together
// they have 4 + 6 + 6 + 3 = 19 vertices and 6 + 9 + 12 + 3 = 30 indices.
BatchScene MixedScene(uint32_t channels) {
  BatchScene scene;
  CanvasBatchItem& a = scene.Add(3, 10, 8, channels, 0, 4, 0, 6);
  a.color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f);
  a.matrix.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
  // Element 12 is the x translation, so mesh vertex 1 at (1, 0.5, 0.25) ends up at (2 + 100, 1,
  // 0.25).
  a.matrix.GetPtr()[12] = 100.0f;
  // Starts in the middle of its mesh, at vertex 4 and index 3, so a writer that ignores the item's
  // offsets gives different geometry.
  CanvasBatchItem& b = scene.Add(3, 10, 12, channels, 4, 6, 3, 9);
  b.groupAlpha = 0.5f;
  // A rotation about z by 90 degrees with a translation.
  float* m = b.matrix.GetPtr();
  // Maps (x, y) to (-y, x - 20): the item's first vertex, number 4 of the mesh at (4, 2, 1), goes
  // to (-2, -16, 1). The normals and tangents have to turn with it.
  m[0] = 0.0f, m[1] = 1.0f, m[4] = -1.0f, m[5] = 0.0f, m[13] = -20.0f;
  scene.Add(3, 11, 6, channels, 0, 6, 0, 12);
  CanvasBatchItem& d = scene.Add(4, 11, 5, channels, 1, 3, 2, 3);
  d.clipping = true;
  const float clip[4] = {1, 2, 30, 40};
  std::memcpy(d.clipRect, clip, sizeof(clip));
  return scene;
}

TEST(CanvasBatchGeneration, GeometryIsTheNumpyModels) {
  ExpectAsModel(MixedScene(31), false, 0.5f, "gamma");
  ExpectAsModel(MixedScene(31), true, 1.0f, "linear");
  // With mask 0 the view has positions alone, so the writer has to fill in the other channels with
  // the defaults the model uses.
  ExpectAsModel(MixedScene(0), false, 1.0f, "no normals, tangents, colours or uvs");
  {
    BatchScene nested;
    // Both real items are alike in every field, so nothing but the placeholder between them can
    // keep them from being joined.
    nested.Add(3, 10, 8, 31, 0, 8, 0, 12);
    nested.AddPlaceholder();
    nested.Add(3, 10, 8, 31, 0, 8, 0, 12);
    ExpectAsModel(nested, false, 1.0f, "nested");
  }
  {
    BatchScene split;
    // 33000 + 33000 = 66000 vertices do not fit under the 65535 limit, although the items agree in
    // material and texture. The small third item does fit behind the second, at 33100. The second
    // mesh has just normals and colours, so channels also change in mid-range.
    split.Add(3, 10, 33000, 31, 0, 33000, 0, 600);
    split.Add(3, 10, 33000, 3, 0, 33000, 1000, 600);
    split.Add(3, 10, 100, 31, 0, 100, 0, 30);
    ExpectAsModel(split, true, 0.8f, "split above 65535 vertices");
  }
}

// The geometry write is built for SSE2 and for AVX: both must give the numpy-checked bytes exactly, and
// neither may store past the last vertex or index (a vertex's position goes out with a spare fourth
// lane that only the vertex's own next store covers).
TEST(CanvasBatchGeneration, EveryKernelBuildWritesTheSameBytesAndNothingPastThem) {
  struct Case {
    // Moving a Case into the vector leaves the items' mesh pointers valid, as the meshes
    // themselves live on the heap.
    BatchScene scene;
    bool linear;
    float alpha;
    const char* name;
  };
  std::vector<Case> cases;
  cases.push_back({MixedScene(31), false, 0.5f, "gamma"});
  cases.push_back({MixedScene(31), true, 1.0f, "linear"});
  cases.push_back({MixedScene(0), false, 1.0f, "positions only, odd vertex counts"});
  cases.push_back({MixedScene(1 | 16), true, 0.75f, "normals and tangents only"});
  // Fills the buffers before the write, so a store past the end shows as a changed byte.
  constexpr uint8_t kUntouched = 0xAB;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const CanvasBatchItem*> sorted;
    for (const CanvasBatchItem& item : c.scene.items) sorted.push_back(&item);
    const CanvasBatches batches = BuildCanvasBatches(sorted, c.alpha, c.linear);
    const size_t vertexBytes = static_cast<size_t>(batches.vertexCount) * 60, indexBytes = batches.indexCount * 2u;
    std::vector<uint8_t> firstVertices, firstIndices;
    kernel_test::ForEachKernelSet([&] {
      // The margins, 64 bytes behind the vertices and 16 behind the indices, are larger than one
      // vertex and several indices, so a stray store at the end lands inside the buffer, where the
      // two loops below find it.
      std::vector<uint8_t> vertices(vertexBytes + 64, kUntouched), indices(indexBytes + 16, kUntouched);
      // A failed ASSERT leaves this lambda and not the test, so the remaining kernel sets still
      // run.
      ASSERT_TRUE(WriteCanvasGeometry(batches, c.linear, vertices.data(), indices.data()));
      for (size_t k = vertexBytes; k < vertices.size(); ++k) ASSERT_EQ(vertices[k], kUntouched) << "vertex byte " << k;
      for (size_t k = indexBytes; k < indices.size(); ++k) ASSERT_EQ(indices[k], kUntouched) << "index byte " << k;
      vertices.resize(vertexBytes);
      indices.resize(indexBytes);
      // The first kernel set supplies the reference bytes and later ones are compared with it.
      // Empty reliably means "first" because each scene here has vertices.
      if (firstVertices.empty()) {
        firstVertices = vertices;
        firstIndices = indices;
        return;
      }
      // Compared byte by byte to report the offset: dividing it by 60 gives the vertex, and the
      // remainder gives the place within it.
      for (size_t k = 0; k < vertexBytes; ++k) ASSERT_EQ(vertices[k], firstVertices[k]) << "vertex byte " << k;
      EXPECT_EQ(indices, firstIndices);
    });
  }
}

TEST(CanvasBatchGeneration, RangesAndDrawCallsFollowMaterialTextureAndNesting) {
  BatchScene scene = MixedScene(31);
  scene.AddPlaceholder();
  std::vector<const CanvasBatchItem*> sorted;
  for (const CanvasBatchItem& item : scene.items) sorted.push_back(&item);
  const CanvasBatches batches = BuildCanvasBatches(sorted, 1.0f, false);
  // Asserted before the ranges are indexed: materials 3 and 4 give one range each, and the
  // placeholder gives the third.
  ASSERT_EQ(batches.ranges.size(), 3u);
  // Same material and texture share a call; another texture opens a second call of the same range;
  // another material opens a second range; a placeholder is a marker range without calls.
  EXPECT_EQ(batches.ranges[0].drawCallCount, 2);
  EXPECT_EQ(batches.ranges[1].materialID, 4);
  EXPECT_EQ(batches.ranges[1].drawCallCount, 1);
  EXPECT_EQ(batches.ranges[2].nestedCanvasMarker, 1);
  EXPECT_EQ(batches.ranges[2].drawCallCount, 0);
  // The first call joins items one and two: 4 + 6 = 10 vertices and 6 + 9 = 15 indices.
  EXPECT_EQ(batches.drawCalls[0].vertexCount, 10u);
  EXPECT_EQ(batches.drawCalls[0].indexCount, 15u);
}

// Two items of one material and texture share a draw call only when their alpha-only flags, their
// clipping flags and (when clipping) their clip rectangles agree; each field alone splits them, in
// either order.
TEST(CanvasBatchGeneration, EachJoinFieldAloneSplitsADrawCall) {
  // Each two-element array holds the values of the first and second item; drawCalls is the number
  // of calls expected from the pair.
  struct Case {
    const char* name;
    bool alphaOnly[2];
    bool clipping[2];
    float clipX[2];
    size_t drawCalls;
  };
  const Case cases[] = {
      {"all alike", {false, false}, {false, false}, {0, 0}, 1},
      {"alpha-only first", {true, false}, {false, false}, {0, 0}, 2},
      {"alpha-only second", {false, true}, {false, false}, {0, 0}, 2},
      {"clipping first", {false, false}, {true, false}, {0, 0}, 2},
      {"clipping second", {false, false}, {false, true}, {0, 0}, 2},
      {"clip rectangles within 1e-6", {false, false}, {true, true}, {5, 5.0000001f}, 1},
      {"clip rectangles apart", {false, false}, {true, true}, {5, 6}, 2},
      {"clip rectangles apart, clipping off", {false, false}, {false, false}, {5, 6}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchScene scene;
    for (int k = 0; k < 2; ++k) {
      // Material, texture and geometry are the same for both items, so the three fields set below
      // are all that can split them.
      CanvasBatchItem& item = scene.Add(3, 10, 8, 0, 0, 8, 0, 12);
      item.alphaOnly = c.alphaOnly[k];
      item.clipping = c.clipping[k];
      item.clipRect[0] = c.clipX[k];
      item.clipRect[2] = 100;
      item.clipRect[3] = 100;
    }
    std::vector<const CanvasBatchItem*> sorted;
    for (const CanvasBatchItem& item : scene.items) sorted.push_back(&item);
    const CanvasBatches batches = BuildCanvasBatches(sorted, 1.0f, false);
    // Even a split stays within one range, because the material does not change; just the number
    // of draw calls varies.
    ASSERT_EQ(batches.ranges.size(), 1u);
    EXPECT_EQ(batches.drawCalls.size(), c.drawCalls);
    // A call takes its flags from the items it was opened for, so with two calls each one must
    // carry its own item's values.
    EXPECT_EQ(batches.drawCalls[0].alphaOnly, c.alphaOnly[0]);
    EXPECT_EQ(batches.drawCalls[0].clipping, c.clipping[0]);
    if (c.drawCalls == 2) {
      EXPECT_EQ(batches.drawCalls[1].alphaOnly, c.alphaOnly[1]);
      EXPECT_EQ(batches.drawCalls[1].clipping, c.clipping[1]);
      // The second call starts behind the eight vertices of the first item.
      EXPECT_EQ(batches.drawCalls[1].baseVertex, 8u);
    }
  }
}

TEST(CanvasBatchGeneration, ColoursInLinearSpaceAndUnderCanvasAlpha) {
  TestMesh mesh(3, 2);
  // Overwrites the colours in place. The view already points at this storage, so the vector must
  // not be resized.
  for (ColorRGBA32& c : mesh.colors) c = ColorRGBA32(128, 128, 128, 255);
  CanvasBatchItem item;
  item.mesh = &mesh.view;
  item.vertexCount = 3;
  item.indexCount = 3;
  item.matrix.SetIdentity();
  // In linear space 128 / 255 = 0.502 becomes about 0.216, which is 55 as a byte, while alpha is
  // not converted. A canvas alpha of 0.5 scales just the alpha, 255 * 0.5 = 127.5, rounded to 128,
  // and leaves the colour at 128.
  const struct {
    bool linear;
    float alpha;
    ColorRGBA32 expected;
  } cases[] = {{true, 1.0f, {55, 55, 55, 255}}, {false, 1.0f, {128, 128, 128, 255}}, {false, 0.5f, {128, 128, 128, 128}}};
  for (const auto& c : cases) {
    CanvasBatches batches = BuildCanvasBatches({&item}, c.alpha, c.linear);
    // Three vertices of 60 bytes and three 16-bit indices.
    std::vector<uint8_t> vertices(180), indices(6);
    ASSERT_TRUE(WriteCanvasGeometry(batches, c.linear, vertices.data(), indices.data()));
    CanvasVertex v;
    std::memcpy(&v, vertices.data(), 60);
    EXPECT_EQ(v.color, c.expected) << c.linear << " " << c.alpha;
  }
}

// Filters the items with CanvasItemIsDrawn before batching, on both sides of the limit: 70000
// vertices are dropped, while exactly 65535 are still drawn.
TEST(CanvasBatchGeneration, AScriptMeshAbove65535VerticesIsNeverDrawn) {
  BatchScene scene;
  scene.Add(3, 10, 70000, 1, 0, 70000, 0, 300);
  scene.Add(3, 10, 65535, 1, 0, 65535, 0, 300);
  scene.Add(3, 10, 8, 1, 0, 8, 0, 12);
  std::vector<const CanvasBatchItem*> drawn;
  for (const CanvasBatchItem& item : scene.items)
    if (CanvasItemIsDrawn(item)) drawn.push_back(&item);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0]->vertexCount, 65535u);
  const CanvasBatches batches = BuildCanvasBatches(drawn, 1.0f, false);
  for (const CanvasDrawCall& call : batches.drawCalls) EXPECT_LE(call.vertexCount, kCanvasMaxDrawCallVertices);
  // 65535 + 8 is over the limit for one call, so the small item opens a second one although
  // material and texture match.
  EXPECT_EQ(batches.drawCalls.size(), 2u);
}

TEST(CanvasBatchGeneration, UnmappedBuffersDrawNothingAndAskForAnotherGeneration) {
  TestMesh mesh(4, 31);
  CanvasBatchItem item;
  item.mesh = &mesh.view;
  item.vertexCount = 4;
  item.indexCount = 6;
  item.matrix.SetIdentity();
  std::vector<uint8_t> vertices(240), indices(12);
  // Either buffer missing is enough to fail the commit, so each is left out alone and then both
  // together.
  const struct {
    void* vertices;
    void* indices;
  } mapped[] = {{nullptr, indices.data()}, {vertices.data(), nullptr}, {nullptr, nullptr}};
  for (const auto& m : mapped) {
    // Built anew for each round, because a failed commit empties the ranges and draw calls of the
    // batches it is given.
    CanvasBatches batches = BuildCanvasBatches({&item}, 1.0f, false);
    ASSERT_EQ(batches.drawCalls.size(), 1u);
    EXPECT_TRUE(CommitCanvasGeometry(batches, false, m.vertices, m.indices)) << m.vertices << " " << m.indices;
    EXPECT_TRUE(batches.drawCalls.empty());
    EXPECT_TRUE(batches.ranges.empty());
  }
  // The same item with both buffers mapped: the commit asks for nothing more and its draw call is
  // kept, so the failures above come from the null pointers and not from the item.
  CanvasBatches batches = BuildCanvasBatches({&item}, 1.0f, false);
  EXPECT_FALSE(CommitCanvasGeometry(batches, false, vertices.data(), indices.data()));
  EXPECT_EQ(batches.drawCalls.size(), 1u);
}

// Goes through a real Mesh where the other tests use separate arrays, so the writer has to follow
// the strides in the view instead of assuming tightly packed channels.
TEST(CanvasBatchGeneration, ReadsAMeshsInterleavedChannelsWhereTheyLie) {
  Mesh* mesh = NewRegisteredObject<Mesh>();
  const Vector3f positions[4] = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}};
  const Vector3f normals[4] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
  const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {10, 20, 30, 40}};
  const float uv0[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  const Vector4f tangents[4] = {{1, 0, 0, 1}, {0, 1, 0, -1}, {0, 0, 1, 1}, {1, 0, 0, -1}};
  const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
  mesh->SetVertices(positions, 4);
  mesh->SetNormals(normals, 4);
  mesh->SetColors32(colors, 4);
  mesh->SetUVs(0, uv0, 2, 4);
  mesh->SetTangents(tangents, 4);
  ASSERT_TRUE(mesh->SetTriangles(triangles, 6, 0));
  // Taken after the last change to the mesh. The view points into the mesh's own data, so it may
  // be read only while the mesh is alive and unchanged.
  const CanvasMeshView view = CanvasMeshViewOf(mesh->GetSharedData());
  ASSERT_EQ(view.vertexCount, 4u);
  ASSERT_EQ(view.indexCount, 6u);
  ASSERT_TRUE(view.positions && view.normals && view.colors && view.uv0 && view.tangents);
  // No second uv set was given, so the view has null here, and the written vertices are expected
  // to have (0, 0) in its place.
  EXPECT_EQ(view.uv1, nullptr);
  // The channels share one interleaved stream: every read steps over the others.
  EXPECT_GT(view.positionStride, sizeof(Vector3f));
  EXPECT_EQ(view.normalStride, view.positionStride);

  CanvasBatchItem item;
  item.mesh = &view;
  item.vertexCount = 4;
  item.indexCount = 6;
  item.matrix.SetIdentity();
  // Moves x by 3, which must change the positions and leave normals and tangents as they were.
  item.matrix.GetPtr()[12] = 3.0f;
  CanvasBatches batches = BuildCanvasBatches({&item}, 1.0f, false);
  std::vector<uint8_t> vertices(240), indices(12);
  ASSERT_FALSE(CommitCanvasGeometry(batches, false, vertices.data(), indices.data()));
  for (uint32_t k = 0; k < 4; ++k) {
    CanvasVertex v;
    std::memcpy(&v, vertices.data() + k * 60, 60);
    // Exact comparison works because the coordinates are small whole numbers, which floats add
    // without rounding.
    EXPECT_EQ(v.position, positions[k] + Vector3f(3, 0, 0)) << k;
    EXPECT_EQ(v.normal, normals[k]) << k;
    // In gamma space with full alpha and the item's default colour the bytes go through unchanged.
    EXPECT_EQ(v.color, colors[k]) << k;
    EXPECT_EQ(v.uv0, Vector2f(uv0[2 * k], uv0[2 * k + 1])) << k;
    EXPECT_EQ(v.uv1, Vector2f(0, 0)) << k;
    EXPECT_EQ(v.tangent.x, tangents[k].x) << k;
    EXPECT_EQ(v.tangent.w, tangents[k].w) << k;
  }
  // The item starts at vertex 0 and is alone in its call, so the written indices equal the mesh's
  // own triangles.
  for (uint32_t k = 0; k < 6; ++k) {
    uint16_t index;
    std::memcpy(&index, indices.data() + k * 2, 2);
    EXPECT_EQ(index, triangles[k]) << k;
  }
  // The view and the item still point into the mesh at this point, so nothing may read them after
  // this call.
  DestroyObjectImmediate(mesh, true);
}

}  // namespace
