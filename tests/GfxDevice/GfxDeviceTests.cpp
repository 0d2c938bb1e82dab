/*
 * Drives a graphics device through its public calls and reads the outcome back from its getters,
 * frame counters, log output and system-memory buffers, so no GPU is needed. The typed tests run
 * once on each of two devices, and every test gets a device of its own. Batching tests open a
 * batch, add meshes, close it and only then read what the dynamic buffer last drew; job tests
 * likewise end a job before they read its bytes. Graphics caps, the device texture map and the
 * player hooks are reached through free functions rather than the device, so a test that changes
 * one puts it back before it returns.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

namespace {

// Every behaviour of the base and of the null device holds on the recording device too: it records and
// then does the same.
template <class Device>
class GfxDeviceTest : public ::testing::Test {
 protected:
  // GoogleTest constructs the fixture anew for each test, so counters, IDs and pending jobs don't
  // carry over. Tests must write this->device, because the base class depends on the template
  // parameter and a bare name would not be looked up there.
  Device device;
};
using Devices = ::testing::Types<NullGfxDevice, RecordingGfxDevice>;
// A TYPED_TEST body is compiled and run once for each type in Devices, so it may use only what
// both devices offer.
TYPED_TEST_SUITE(GfxDeviceTest, Devices);

// Sixteen consecutive values let a wrong or swapped element be told by its number: Sequence(1)
// holds 1 + i at index i, so 6 at index 5 and 14 at index 13.
Matrix4x4f Sequence(float start) {
  Matrix4x4f m;
  for (int i = 0; i < 16; ++i) m[i] = start + static_cast<float>(i);
  return m;
}

// Compares pointers, not contents: two calls with equal descriptors must return one shared object,
// while a change in a single field, here srcBlend against the default, must give another.
TYPED_TEST(GfxDeviceTest, EqualDescriptorsGiveTheSameStateObject) {
  auto& device = this->device;
  BlendStateDesc blend;
  blend.srcBlend = kBlendSrcAlpha;
  EXPECT_EQ(device.CreateBlendState(blend), device.CreateBlendState(blend));
  EXPECT_NE(device.CreateBlendState(blend), device.CreateBlendState(BlendStateDesc()));
  DepthStateDesc depth;
  EXPECT_EQ(device.CreateDepthState(depth), device.CreateDepthState(depth));
  StencilStateDesc stencil;
  stencil.stencilEnable = 1;
  EXPECT_EQ(device.CreateStencilState(stencil), device.CreateStencilState(stencil));
  RasterStateDesc raster;
  raster.depthBias = 3;
  EXPECT_EQ(device.CreateRasterState(raster), device.CreateRasterState(raster));
  // The state object carries the descriptor it was made from, which the cull and bias checks
  // further down rely on.
  EXPECT_EQ(device.CreateRasterState(raster)->sourceState, raster);
}

// Asking for the inversion twice must not negate twice, or the second call would restore the
// original signs. Elements 5 and 13 go from 6 and 14 to -6 and -14, and the other fourteen stay as
// they were set.
TYPED_TEST(GfxDeviceTest, InvertProjectionFlipsOnceWhateverTheRepeats) {
  auto& device = this->device;
  device.SetProjectionMatrix(Sequence(1));
  device.SetInvertProjectionMatrix(true);
  device.SetInvertProjectionMatrix(true);
  const Matrix4x4f flipped = device.GetProjectionMatrix();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(flipped[i], (i == 5 || i == 13) ? -(1.0f + i) : 1.0f + i) << i;
  EXPECT_EQ(device.GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x, -1.0f);
  // Turning the inversion off gives back the matrix as it was set, so element 5 is 6 again, and
  // the projection parameter's x returns from -1 to 1.
  device.SetInvertProjectionMatrix(false);
  EXPECT_EQ(device.GetProjectionMatrix()[5], 6.0f);
  EXPECT_EQ(device.GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x, 1.0f);
}

// Each flag reverses the winding, so two reversals cancel: the front face is clockwise exactly
// when user equals negative. The four cases are the whole truth table.
TYPED_TEST(GfxDeviceTest, WindingIsClockwiseWhenBothBackfaceFlagsAreEqual) {
  auto& device = this->device;
  struct Case {
    bool user, negative, clockwise;
  };
  for (const Case c : {Case{false, false, true}, Case{true, true, true}, Case{true, false, false},
                       Case{false, true, false}}) {
    device.SetUserBackfaceMode(c.user);
    // Type 4 makes the device set its negative-scale flag and type 0 leaves it clear; the matrix
    // itself stays the identity, so the type alone decides.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, c.negative ? 4 : 0);
    EXPECT_EQ(device.IsFrontFaceClockwise(), c.clockwise) << c.user << c.negative;
  }
  device.InvalidateState();
  EXPECT_FALSE(device.GetUserBackfaceMode());
}

// The device keeps the state it was given apart from the one it applies. Forcing a cull mode
// changes the applied state at once, with no new SetRasterState, and kCullUnknown lifts the force
// so that the state's own kCullFront shows again.
TYPED_TEST(GfxDeviceTest, ForcedCullModeAndGlobalBiasApplyToTheRasterStateAndReset) {
  auto& device = this->device;
  RasterStateDesc state;
  state.cullMode = kCullFront;
  state.depthBias = 1;
  device.SetRasterState(device.CreateRasterState(state));
  EXPECT_EQ(device.GetAppliedRasterState()->sourceState.cullMode, kCullFront);
  device.SetForcedCullMode(kCullOff);
  EXPECT_EQ(device.GetAppliedRasterState()->sourceState.cullMode, kCullOff);
  device.SetForcedCullMode(kCullUnknown);
  EXPECT_EQ(device.GetAppliedRasterState()->sourceState.cullMode, kCullFront);
  // The global bias adds to the state's own: 1 + 2 gives 3, and the slope goes from its default to
  // 0.5. The state is set again after the bias, and the checks read what that second call applied.
  device.SetGlobalDepthBias(2, 0.5f);
  device.SetRasterState(device.CreateRasterState(state));
  EXPECT_EQ(device.GetAppliedRasterState()->sourceState.depthBias, 3);
  EXPECT_EQ(device.GetAppliedRasterState()->sourceState.slopeScaledDepthBias, 0.5f);
  // The derived state is interned like any other.
  RasterStateDesc derived = state;
  derived.depthBias = 3;
  derived.slopeScaledDepthBias = 0.5f;
  EXPECT_EQ(device.GetAppliedRasterState(), device.CreateRasterState(derived));
}

TYPED_TEST(GfxDeviceTest, DeviceProjectionMapsDepthToZeroOneOutsideOpenGLClipSpace) {
  auto& device = this->device;
  Matrix4x4f projection;
  projection.SetPerspective(60, 1.5f, 0.5f, 100);
  Matrix4x4f same = projection;
  // With the second argument true the matrix must come back byte for byte, even though the third
  // argument asks for an inversion.
  device.CalculateDeviceProjectionMatrix(same, true, true);
  EXPECT_EQ(std::memcmp(&same, &projection, sizeof(same)), 0);
  Matrix4x4f converted = projection;
  device.CalculateDeviceProjectionMatrix(converted, false, false);
  // These are the near and far distances given to SetPerspective. The point is (0, 0, -z, 1), so
  // only columns 2 and 3 contribute to clip z and w, and the division by w makes a small tolerance
  // necessary.
  for (float z : {0.5f, 100.0f}) {
    // A point on the view axis at distance z lands at depth 0 (near) and 1 (far).
    const float clipZ = converted.Get(2, 2) * -z + converted.Get(2, 3);
    const float clipW = converted.Get(3, 2) * -z + converted.Get(3, 3);
    EXPECT_NEAR(clipZ / clipW, z == 0.5f ? 0.0f : 1.0f, 1e-5f);
  }
  Matrix4x4f inverted = projection;
  device.CalculateDeviceProjectionMatrix(inverted, false, true);
  // All four elements of row 1 change sign, unlike SetInvertProjectionMatrix, which is checked by
  // index above. Zeros cause no trouble, since 0 and -0 compare equal as floats.
  for (int column = 0; column < 4; ++column) EXPECT_EQ(inverted.Get(1, column), -projection.Get(1, column));
}

// The x component keeps the value as given and y holds it in steps of 1/16, at most 15 of them. So
// 0.97 gives 15/16 = 0.9375, 0.5 is 8/16 and stays exact, and 1.0 also gives 15/16 instead of
// reaching 1.
TYPED_TEST(GfxDeviceTest, LODFadeQuantisesToSixteenths) {
  auto& device = this->device;
  struct Case {
    float value, quantised;
  };
  for (const Case c : {Case{0.97f, 0.9375f}, Case{0.5f, 0.5f}, Case{1.0f, 15.0f / 16}, Case{0.0f, 0.0f}}) {
    device.SetLODFadeValue(c.value);
    const Vector4f fade = device.GetBuiltinParamValues().vectors[kBuiltinVectorLODFade];
    EXPECT_EQ(fade.x, c.value);
    EXPECT_EQ(fade.y, c.quantised) << c.value;
    EXPECT_EQ(fade.z, 0.0f);
  }
}

// With no index buffer the primitives come from a range's vertex count, otherwise from its index
// count. The two ranges carry 30 and 9 indices but 12 and 5 vertices, so the two ways of counting
// can't be confused.
TYPED_TEST(GfxDeviceTest, DrawBuffersWithoutIndicesCountsVertices) {
  auto& device = this->device;
  const DrawBuffersRange ranges[] = {{kPrimitiveTriangles, 0, 30, 0, 0, 12, 0}, {kPrimitiveTriangleStrip, 0, 9, 0, 0, 5, 0}};
  device.DrawBuffers(nullptr, nullptr, 0, ranges, 2, nullptr, ChannelAssigns());
  const GfxDeviceStats::DrawGroup& draws = device.GetFrameStats().GetCounters().draws;
  EXPECT_EQ(draws.calls, 2);
  // 12 vertices make 12 / 3 = 4 triangles, and a strip of 5 makes 5 - 2 = 3. Each range counts as
  // one call.
  EXPECT_EQ(draws.primitives, 4 + 3);
  GfxBuffer* indices = device.CreateIndexBuffer();
  // Only the first range is drawn this time, with an index buffer: 30 / 3 = 10 triangles. Counters
  // add up over the frame, hence 7 + 10.
  device.DrawBuffers(indices, nullptr, 0, ranges, 1, nullptr, ChannelAssigns());
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.primitives, 7 + 10);
  device.DeleteBuffer(indices);
}

// A strip of n gives n - 2 triangles or n - 1 lines, which would be -2 or -1 for n = 0, so the
// result stops at 0. Lists drop an incomplete last primitive: 7 indices are 2 triangles and 9 are
// 2 quads. A negative count gives 0 as well.
TEST(GfxPrimitiveCount, ShortStripsCountNothingNeverNegative) {
  struct Case {
    GfxPrimitiveType topology;
    int32_t count, primitives;
  };
  const Case cases[] = {
      {kPrimitiveTriangleStrip, 0, 0}, {kPrimitiveTriangleStrip, 1, 0}, {kPrimitiveTriangleStrip, 2, 0},
      {kPrimitiveTriangleStrip, 3, 1}, {kPrimitiveLineStrip, 0, 0},     {kPrimitiveLineStrip, 1, 0},
      {kPrimitiveLineStrip, 3, 2},     {kPrimitiveTriangles, 7, 2},     {kPrimitiveQuads, 9, 2},
      {kPrimitiveLines, 5, 2},         {kPrimitivePoints, 4, 4},        {kPrimitiveTriangles, -3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPrimitiveCount(c.topology, c.count), c.primitives) << c.topology << " " << c.count;
}

TYPED_TEST(GfxDeviceTest, BackBufferSurfacesSurviveDestroyAndOthersEndNull) {
  auto& device = this->device;
  RenderSurfaceBase* back = device.GetBackBufferColorSurface();
  ASSERT_NE(back, nullptr);
  // DestroyRenderSurface takes its pointer by reference and may set it to null, so it gets a copy,
  // and back stays usable for the comparisons.
  RenderSurfaceBase* kept = back;
  device.DestroyRenderSurface(kept);
  EXPECT_EQ(kept, back);
  // The first argument comes back as textureID, the second as width and the last as flags. A
  // colour surface has colorSurface 1, a depth surface 0.
  RenderSurfaceBase* color = device.CreateRenderColorSurface(7, 32, 16, 1, 1, 2, 0, 0x10);
  EXPECT_EQ(color->textureID, 7u);
  EXPECT_EQ(color->width, 32);
  EXPECT_EQ(color->flags, 0x10);
  EXPECT_EQ(color->colorSurface, 1);
  device.DestroyRenderSurface(color);
  EXPECT_EQ(color, nullptr);
  RenderSurfaceBase* depth = device.CreateRenderDepthSurface(8, 32, 16, 1, 2, 2, 0);
  EXPECT_EQ(depth->volumeDepth, 1);
  EXPECT_EQ(depth->colorSurface, 0);
  device.DestroyRenderSurface(depth);
  // A null surface is accepted and nothing is destroyed. No target has been set in this test, so
  // the current width is still the back buffer's, whatever was created and destroyed in between.
  RenderSurfaceBase* none = nullptr;
  device.DestroyRenderSurface(none);
  EXPECT_EQ(device.GetCurrentTargetWidth(), back->width);
}

// Freeing an ID doesn't put it back in circulation: the next one is first + 1, so code still
// holding the freed ID can't reach a newer texture by it. ID 0 is not handed out.
TYPED_TEST(GfxDeviceTest, TextureIDsRiseAndAreNeverReused) {
  auto& device = this->device;
  const TextureID first = device.CreateTextureID();
  EXPECT_NE(first, 0u);
  device.FreeTextureID(first);
  EXPECT_EQ(device.CreateTextureID(), first + 1);
}

TYPED_TEST(GfxDeviceTest, SizeLimitsSparseTilesAndNativeTextures) {
  auto& device = this->device;
  // The limit itself is allowed and one more is not. Width and height are exceeded separately, so
  // that a check of just one of them would fail here.
  const int limit = GetGraphicsCaps().maxRenderTextureSize;
  EXPECT_TRUE(device.IsRenderTargetSizeSupported(limit, limit));
  EXPECT_FALSE(device.IsRenderTargetSizeSupported(limit + 1, 4));
  EXPECT_FALSE(device.IsRenderTargetSizeSupported(4, limit + 1));
  // The answer is a 1 by 1 tile although the texture asked for is 64 by 64.
  const SparseTextureTileSize tile = device.CreateSparseTexture(1, 64, 64, 4, 1, 0);
  EXPECT_EQ(tile.width, 1);
  EXPECT_EQ(tile.height, 1);
  // The address of this local stands for a native texture; the test compares the pointer and
  // doesn't read through it.
  int handle = 0;
  const TextureID id = device.CreateTextureID();
  device.RegisterNativeTexture(id, &handle, 2);
  EXPECT_EQ(GetDeviceTextureMap().Find(id), &handle);
  // The texture map isn't a member of the device, so without this call the entry would go on
  // pointing at a local of a test that has ended.
  device.UnregisterNativeTexture(id);
  EXPECT_EQ(GetDeviceTextureMap().Find(id), nullptr);
}

// A default stream takes 8 bytes per vertex, and its vertex count is rounded up to a power of two
// with 1 as the least: a request for 0 gives 8 bytes, 5 gives 8 vertices or 64 bytes, 3 gives 4
// vertices or 32 bytes. Growth keeps the same GfxBuffer, so pointers handed out earlier stay
// valid.
TYPED_TEST(GfxDeviceTest, DefaultVertexStreamsGrowByPowersOfTwo) {
  auto& device = this->device;
  GfxBuffer* white = device.GetDefaultVertexStream(0, 0);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->GetSize(), 8u);
  EXPECT_EQ(device.GetDefaultVertexStream(0, 5), white);
  EXPECT_EQ(white->GetSize(), 64u);
  const auto& bytes = static_cast<SystemMemoryBuffer*>(white)->bytes;
  const uint8_t kWhite[8] = {255, 255, 255, 255, 0, 0, 0, 0};
  // Byte 56 starts the eighth vertex, beyond the five asked for: growth must fill the whole buffer
  // with the default, not just the requested part.
  EXPECT_EQ(std::memcmp(bytes.data() + 56, kWhite, 8), 0);
  GfxBuffer* normals = device.GetDefaultVertexStream(1, 3);
  EXPECT_EQ(normals->GetSize(), 32u);
  const uint8_t kNormal[8] = {0, 0, 255, 0, 255, 0, 0, 0};
  // Byte 24 starts the fourth and last vertex, again one more than was requested.
  EXPECT_EQ(std::memcmp(static_cast<SystemMemoryBuffer*>(normals)->bytes.data() + 24, kNormal, 8), 0);
}

// Position-only meshes of a strip: the indices the batch holds, as the dynamic buffer drew them.
std::vector<uint16_t> BatchStrips(GfxDevice& device, const std::vector<std::vector<uint16_t>>& meshes) {
  // Room for 16 vertices of three floats. Each mesh below uses the first four, so index values
  // passed in must stay below 4; the values of the positions don't matter.
  std::vector<float> positions(3 * 16, 0.0f);
  VertexBufferData data = {};
  data.vertices = reinterpret_cast<const uint8_t*>(positions.data());
  data.stride = 12;
  data.channels.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
  // Channel mask 1 with a stride of 12 is position only. The announced 32 vertices allow eight
  // meshes of four, and the 64 indices have to cover the joining indices as well.
  device.BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 32, 64, kPrimitiveTriangleStrip);
  for (const std::vector<uint16_t>& indices : meshes)
    device.DynamicBatchMesh(Matrix4x4f::identity, data, 0, 4, indices.data(), static_cast<uint32_t>(indices.size()), 0);
  device.EndDynamicBatching(0);
  // Read after EndDynamicBatching, which draws the batch. The cast needs a device whose dynamic
  // buffer lives in system memory, as it does for both device types here.
  return static_cast<SystemMemoryDynamicVBO&>(device.GetDynamicVBO()).GetLastDrawnIndices();
}

// Triangles in a strip alternate their winding, so a joined mesh has to start at an even position
// or all its faces would turn round. Here the first mesh's 3 indices, 1 repeat and 2 degenerates
// put the second mesh at position 6.
TYPED_TEST(GfxDeviceTest, StripBatchJoinsMeshesWithDegeneratesAndKeepsTheWinding) {
  auto& device = this->device;
  // 3 indices (odd: the last repeats), 2 degenerates, then the second mesh's 4 shifted by 4 vertices.
  EXPECT_EQ(BatchStrips(device, {{0, 1, 2}, {0, 1, 2, 3}}),
            (std::vector<uint16_t>{0, 1, 2, 2, 2, 4, 4, 5, 6, 7}));
  // Both meshes go out in one call but count as two objects of four vertices each. Ten indices in
  // a strip are 10 - 2 = 8 primitives, so the degenerate triangles are counted too.
  const GfxDeviceStats::DrawGroup& draws = device.GetFrameStats().GetCounters().draws;
  EXPECT_EQ(draws.calls, 1);
  EXPECT_EQ(draws.objects, 2);
  EXPECT_EQ(draws.vertices, 8);
  EXPECT_EQ(draws.primitives, 8);
}

// Quad a, b, c, d becomes a, b, c and a, c, d, which keeps the winding of both halves. The second
// quad, 4 to 7, follows the same pattern.
TYPED_TEST(GfxDeviceTest, QuadBatchWritesTwoTrianglesPerQuad) {
  auto& device = this->device;
  std::vector<float> positions(3 * 8, 0.0f);
  VertexBufferData data = {};
  data.vertices = reinterpret_cast<const uint8_t*>(positions.data());
  data.stride = 12;
  data.channels.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
  const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  // The index count announced is that of the quads as given, 8, although the batch ends up writing
  // 6 per quad, 12 in all.
  device.BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 8, 8, kPrimitiveQuads);
  device.DynamicBatchMesh(Matrix4x4f::identity, data, 0, 8, quads, 8, 0);
  device.EndDynamicBatching(0);
  EXPECT_EQ(static_cast<SystemMemoryDynamicVBO&>(device.GetDynamicVBO()).GetLastDrawnIndices(),
            (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  // The statistics count the triangles that were written, 4, and not the 2 quads that were passed
  // in.
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.primitives, 4);
}

TYPED_TEST(GfxDeviceTest, BatchTransformsPositionsAndNormalsAndCopiesTheRest) {
  auto& device = this->device;
  // position, normal, colour bytes, one UV: the kernel's layout; and colour before the normal, which the
  // per-channel path takes.
  struct Vertex {
    // The fields follow each other without padding at bytes 0, 12, 24 and 28. The channel offsets
    // below repeat these numbers, so a change here must be made there as well.
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
  };
  const Vertex vertices[2] = {{{1, 2, 3}, {0, 1, 0}, {9, 8, 7, 6}, {0.25f, 0.5f}},
                              {{-1, 0, 4}, {1, 0, 0}, {1, 2, 3, 4}, {0.75f, 1.0f}}};
  VertexBufferData data = {};
  data.vertices = reinterpret_cast<const uint8_t*>(vertices);
  data.stride = sizeof(Vertex);
  data.channels.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
  data.channels.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
  data.channels.channels[kShaderChannelColor] = {0, 24, kChannelFormatColor, 4};
  data.channels.channels[kShaderChannelTexCoord0] = {0, 28, kChannelFormatFloat, 2};
  Matrix4x4f matrix;
  matrix.SetTranslate(Vector3f(10, 20, 30));
  // Together with the translation this gives x' = 2x + 10 and y' = y + 20: the first vertex goes
  // from x 1, y 2 to 12, 22, and the second from x -1 to 8.
  matrix.Get(0, 0) = 2;  // x scaled by 2
  // One bit for each of the four channels: position, normal, colour and first texture coordinate.
  const uint32_t mask = 1 | 2 | 4 | 8;
  // Index 1 appears twice because a triangle needs three indices and the mesh has only two
  // vertices.
  const uint16_t indices[3] = {0, 1, 1};
  device.BeginDynamicBatching(ChannelAssigns(), mask, sizeof(Vertex), nullptr, 2, 3, kPrimitiveTriangles);
  device.DynamicBatchMesh(matrix, data, 0, 2, indices, 3, 0);
  device.EndDynamicBatching(0);
  const std::vector<uint8_t>& out = static_cast<SystemMemoryDynamicVBO&>(device.GetDynamicVBO()).GetLastDrawnVertices();
  ASSERT_EQ(out.size(), 2 * sizeof(Vertex));
  Vertex result[2];
  // The output is a plain byte vector, so it is copied into real Vertex objects before its floats
  // are read.
  std::memcpy(result, out.data(), sizeof(result));
  EXPECT_EQ(result[0].position[0], 12.0f);
  EXPECT_EQ(result[0].position[1], 22.0f);
  EXPECT_EQ(result[1].position[0], 8.0f);
  // The normal (1, 0, 0) takes the scale but not the translation, and isn't brought back to unit
  // length: x becomes 2, not 12 and not 1.
  EXPECT_EQ(result[1].normal[0], 2.0f);
  EXPECT_EQ(result[0].normal[1], 1.0f);
  EXPECT_EQ(std::memcmp(result[0].color, vertices[0].color, 4), 0);
  EXPECT_EQ(result[1].uv[1], 1.0f);
}

// A mesh that doesn't fit the announced sizes is left out whole, and the batch stays open for
// those that do. With room for 4 vertices and 6 indices, the 8-vertex mesh is dropped and the
// 4-vertex one with 3 indices is kept, so one object is counted.
TYPED_TEST(GfxDeviceTest, BatchRefusesMeshesBeyondWhatWasAnnounced) {
  auto& device = this->device;
  std::vector<float> positions(3 * 8, 0.0f);
  VertexBufferData data = {};
  data.vertices = reinterpret_cast<const uint8_t*>(positions.data());
  data.stride = 12;
  data.channels.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
  const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
  device.BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 4, 6, kPrimitiveTriangles);
  device.DynamicBatchMesh(Matrix4x4f::identity, data, 0, 8, indices, 6, 0);  // 8 vertices: too many
  device.DynamicBatchMesh(Matrix4x4f::identity, data, 0, 4, indices, 3, 0);
  device.EndDynamicBatching(0);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.objects, 1);
  // A closed batch ignores both calls.
  device.DynamicBatchMesh(Matrix4x4f::identity, data, 0, 4, indices, 3, 0);
  device.EndDynamicBatching(0);
  // Still one call: closing the batch a second time neither draws nor counts anything.
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.calls, 1);
}

TYPED_TEST(GfxDeviceTest, ScreenParamsKeepNegativeValuesAsTheyWere) {
  GfxDeviceStats& stats = this->device.GetFrameStats();
  EXPECT_EQ(stats.GetScreenBytes(), 49152);
  stats.SetScreenParams(1024, 768, -1, -1, -1, 2);
  // The three arguments of -1 leave their settings alone, while width, height and the final 2 are
  // taken over. That makes 4 + 2 * 8 = 20 bytes a pixel, 15728640 in all; starting with an int64_t
  // keeps the whole product in 64 bits.
  EXPECT_EQ(stats.GetScreenBytes(), int64_t{1024} * 768 * (4 + 2 * 8));
  this->device.AddDrawCallStats(3, 9, 1);
  // Saving has to come before the reset, which clears the draw counters but leaves the screen size
  // in place. Restoring then brings back the 3 primitives.
  this->device.SaveStats();
  this->device.ResetFrameStats();
  EXPECT_EQ(stats.GetCounters().draws.calls, 0);
  EXPECT_EQ(stats.GetScreenBytes(), int64_t{1024} * 768 * (4 + 2 * 8));
  this->device.RestoreStats();
  EXPECT_EQ(stats.GetCounters().draws.primitives, 3);
}

// The job takes void* because AddGeometryJobs passes it its GeometryJobData that way. Byte i of
// its range becomes jobID + i, so the first byte tells which job wrote there.
void WriteRamp(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  GeometryJobOutput* out = job->output;
  // Null means that the range wasn't mapped, so there is nothing to write to and no bytes are
  // reported.
  if (out->vertexData == nullptr) return;
  auto* bytes = static_cast<uint8_t*>(out->vertexData);
  for (uint32_t i = 0; i < out->vertexCapacity; ++i) bytes[i] = static_cast<uint8_t>(job->jobID + i);
  out->vertexBytesWritten = out->vertexCapacity;
}

TYPED_TEST(GfxDeviceTest, GeometryJobsWriteMappedRangesAndEndOnce) {
  auto& device = this->device;
  GfxBuffer* buffer = device.CreateVertexBuffer();
  // Null data with a size of 64 only gives the buffer its storage; the part that no job writes
  // reads as 0 at the end.
  device.UpdateBuffer(buffer, 1, 0, 64, nullptr, 0);
  GeometryJobOutput outputs[3] = {};
  GeometryJobData jobs[3] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    jobs[i].jobID = i + 1;
    jobs[i].output = &outputs[i];
    jobs[i].vertexBuffer = buffer;
    jobs[i].vertexOffset = i * 16;
    jobs[i].vertexSize = 16;
  }
  // From 60 the job's 16 bytes would reach 76 in a buffer of 64, so the range can't be mapped. The
  // job is still added and has to be ended like the others.
  jobs[2].vertexOffset = 60;  // past the buffer: not mapped, the job skips
  // Jobs and outputs are used until each job ends, so both arrays must live that long; here they
  // are locals that outlast EndAllGeometryJobs.
  device.AddGeometryJobs(&WriteRamp, jobs, 3);
  EXPECT_EQ(outputs[2].vertexData, nullptr);
  EXPECT_TRUE(device.HasPendingGeometryJob(2));
  device.EndGeometryJob(2);
  EXPECT_FALSE(device.HasPendingGeometryJob(2));
  // Ending the same job again must do nothing, just as for an unknown ID.
  device.EndGeometryJob(2);
  device.EndGeometryJob(999);  // never added: nothing
  device.EndAllGeometryJobs();
  EXPECT_FALSE(device.HasPendingGeometryJob(1));
  const auto& bytes = static_cast<SystemMemoryBuffer*>(buffer)->bytes;
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[16], 2);
  // Job 2 starts at byte 16 with 2, so byte 17 is 2 + 1 = 3. Byte 32 is still 0 because the third
  // job, moved away from there, wrote nothing.
  EXPECT_EQ(bytes[17], 3);
  EXPECT_EQ(bytes[32], 0);
  device.DeleteBuffer(buffer);
}

// Two users holding jobs at once, as a skinned mesh's job stays pending while a sprite batch draws:
// IDs from the device's one allocator never share a table index, so neither ends the other's job.
TYPED_TEST(GfxDeviceTest, IDsFromTheDevicesAllocatorLeaveAnotherUsersPendingJobPending) {
  auto& device = this->device;
  GfxBuffer* buffer = device.CreateVertexBuffer();
  device.UpdateBuffer(buffer, 1, 0, 32, nullptr, 0);
  HandleAllocator& handles = device.GetGeometryJobHandles();
  GeometryJobOutput outputs[2] = {};
  GeometryJobData jobs[2] = {};
  for (uint32_t i = 0; i < 2; ++i) {
    jobs[i].jobID = handles.Allocate();
    jobs[i].output = &outputs[i];
    jobs[i].vertexBuffer = buffer;
    jobs[i].vertexOffset = i * 16;
    jobs[i].vertexSize = 16;
  }
  // The rest of the test rests on this, hence ASSERT: with equal index bits the two jobs would
  // compete for one place in the table.
  ASSERT_NE(jobs[0].jobID & HandleAllocator::kIndexMask, jobs[1].jobID & HandleAllocator::kIndexMask);
  device.AddGeometryJobs(&WriteRamp, &jobs[0], 1);
  device.AddGeometryJobs(&WriteRamp, &jobs[1], 1);
  EXPECT_TRUE(device.HasPendingGeometryJob(jobs[0].jobID));
  // The job added last ends first, and the other must remain pending.
  device.EndGeometryJob(jobs[1].jobID);
  EXPECT_TRUE(device.HasPendingGeometryJob(jobs[0].jobID));
  device.EndGeometryJob(jobs[0].jobID);
  EXPECT_FALSE(device.HasPendingGeometryJob(jobs[0].jobID));
  const auto& bytes = static_cast<SystemMemoryBuffer*>(buffer)->bytes;
  // WriteRamp stores only the low byte of the ID, so the expected value is cut down the same way.
  EXPECT_EQ(bytes[0], static_cast<uint8_t>(jobs[0].jobID));
  EXPECT_EQ(bytes[16], static_cast<uint8_t>(jobs[1].jobID));
  // IDs go back after both jobs have ended; freed earlier, an index could be given to someone else
  // while its job is still pending.
  handles.Free(jobs[0].jobID);
  handles.Free(jobs[1].jobID);
  device.DeleteBuffer(buffer);
}

TYPED_TEST(GfxDeviceTest, DynamicGeometryJobsShareOneChunkAlignedToEachStride) {
  auto& device = this->device;
  GeometryJobOutput outputs[2] = {};
  GeometryJobData jobs[2] = {};
  // The buffer pointers are null because the memory comes from the shared chunk. The ninth value
  // is the vertex stride and the tenth the index count: 12 bytes at stride 12 with 3 indices, then
  // 16 bytes at stride 8 with 6 indices.
  jobs[0] = {10, &outputs[0], nullptr, 0, 12, nullptr, 0, 0, 12, 3, nullptr, {}};
  jobs[1] = {11, &outputs[1], nullptr, 0, 16, nullptr, 0, 0, 8, 6, nullptr, {}};
  DynamicVBOChunk chunk;
  device.AddGeometryJobsDynamic(&WriteRamp, jobs, 2, kPrimitiveTriangles, chunk);
  ASSERT_NE(chunk.vertices, nullptr);
  // 12 bytes, then rounded up to 16 for the 8-byte stride: 32 bytes in 24-byte vertices (lcm of 12, 8).
  EXPECT_EQ(static_cast<uint8_t*>(outputs[1].vertexData) - static_cast<uint8_t*>(chunk.vertices), 16);
  // Subtracting uint16_t pointers counts indices, not bytes: the second job's indices start right
  // after the 3 of the first.
  EXPECT_EQ(static_cast<uint16_t*>(outputs[1].indexData) - static_cast<uint16_t*>(chunk.indices), 3);
  device.EndAllGeometryJobs();
  EXPECT_FALSE(device.HasPendingGeometryJob(10));
  EXPECT_FALSE(device.HasPendingGeometryJob(11));
}

// Valid slots are 0 to 7. The index is signed, so a check of the upper bound alone would let -1
// through.
TYPED_TEST(GfxDeviceTest, RandomWriteTargetsRefuseNegativeIndicesAndThoseAboveSeven) {
  auto& device = this->device;
  struct Case {
    int index;
    bool refused;
  };
  for (const Case c : {Case{-1, true}, Case{INT32_MIN, true}, Case{0, false}, Case{7, false}, Case{8, true}}) {
    LogCapture log;
    device.SetRandomWriteTargetTexture(c.index, 1);
    EXPECT_EQ(log.Contains("Random write target index out of bounds"), c.refused) << c.index;
    // A second capture, opened after the texture call, so that the message found in it can only
    // come from the buffer call.
    LogCapture bufferLog;
    device.SetRandomWriteTargetBuffer(c.index, 1);
    EXPECT_EQ(bufferLog.Contains("Random write target index out of bounds"), c.refused) << c.index;
  }
}

TYPED_TEST(GfxDeviceTest, FramesAndTexturesOfTheNullDevice) {
  auto& device = this->device;
  EXPECT_EQ(device.GetRenderer(), 4);
  EXPECT_TRUE(device.IsRenderingAllowed());
  device.BeginFrame();
  EXPECT_TRUE(device.IsInsideFrame());
  device.EndFrame();
  EXPECT_FALSE(device.IsInsideFrame());
  device.PresentFrameWithTarget(nullptr);
  EXPECT_EQ(device.GetPresentedFrameCount(), 1);
  const TextureID texture = device.CreateTextureID();
  // The ID has no upload behind it yet, and a partial upload answers false. The full upload is
  // accepted even with null data and marks the texture as uploaded until DeleteTexture.
  EXPECT_FALSE(device.UploadTextureSubData2D(texture, nullptr, 0, 0, 0, 0, 1, 1, 4, 0));
  EXPECT_TRUE(device.UploadTexture2D(texture, 2, nullptr, 0, 4, 4, 4, 1, 0, 0, 0));
  EXPECT_TRUE(device.IsTextureUploaded(texture));
  device.DeleteTexture(texture);
  EXPECT_FALSE(device.IsTextureUploaded(texture));
  LogCapture log;
  device.ImmediateShape(2, 0, 0, 0, 1);
  EXPECT_TRUE(log.Contains("Unknown ImmediateShape"));
}

// Calls the device makes on itself are recorded too, after the call that caused them:
// SetWorldMatrixAndType is followed by the two setters it uses. The expected list therefore also
// fixes the order of these inner calls, and changing that order in the device breaks this test.
TEST(RecordingGfxDevice, WritesDownEveryCallWithItsArguments) {
  RecordingGfxDevice device;
  device.SetLODFadeValue(0.5f);
  device.SetWorldMatrixAndType(Matrix4x4f::identity, 4);
  // Even with a null callback the plugin bracket runs in full, with a state invalidation inside it
  // and another after it.
  device.IssuePluginEventAndCallback(nullptr, 3);
  const std::vector<std::string> calls = device.GetCalls();
  EXPECT_EQ(calls, (std::vector<std::string>{"SetLODFadeValue(0.500000)", "SetWorldMatrixAndType({}, 4)",
                                             "SetWorldMatrix({})", "SetNegativeScaleBackface(true)",
                                             "IssuePluginEventAndCallback(null, 3)", "BeginPluginRendering()",
                                             "InvalidateState()", "EndPluginRendering()", "InvalidateState()"}));
  device.ClearCalls();
  EXPECT_TRUE(device.GetCallNames().empty());
}

}  // namespace

namespace {

// A threadable back end with nothing behind it: every pure operation answers a default.
template <class... Arguments>
void Unused(const Arguments&...) {}

// T{} is null for a pointer, 0 for a number and false for a bool. The void case is chosen at
// compile time, so one macro body can serve operations with and without a result.
template <class T>
T DefaultAnswer() {
  if constexpr (std::is_void_v<T>) return;
  else return T{};
}

// Including the operations list with these macros defined turns each listed pure operation into an
// override, so an operation added there needs no edit here as long as its result can be
// value-initialised.
class ThreadableStub : public GfxThreadableDevice {
 public:
  ThreadableStub() { MarkThreadable(); }
// Parameters and arguments arrive with their own parentheses, so "Unused arguments" expands to a
// function call that takes them all, which stops warnings about unused parameters.
#define ORVEX_GFX_PURE(result, name, parameters, arguments) \
  result name parameters override {                         \
    Unused arguments;                                       \
    return DefaultAnswer<result>();                         \
  }
#define ORVEX_GFX_PURE_CONST(result, name, parameters, arguments) \
  result name parameters const override {                         \
    Unused arguments;                                             \
    return DefaultAnswer<result>();                               \
  }
// Expands to nothing: for these operations the stub inherits what its base class defines, and that
// is what the test below needs.
#define ORVEX_GFX_PURE_MAIN_THREAD_ONLY(result, name, parameters, arguments)
#include "Runtime/GfxDevice/GfxDeviceOperations.inc"
  void SetRunningOnRenderThread(bool) override {}
  void SetShadersThreadable(const GpuProgram* const*, const GpuProgramParameters* const*,
                            const uint8_t* const*) override {}
};

TEST(GfxThreadableDevice, RefusesShadersFromTheMainThreadPath) {
  ThreadableStub device;
  EXPECT_TRUE(device.IsThreadable());
  ShaderPropertySheet sheet(kMemMaterial);
  LogCapture log;
  // Null is passed for the shader tables, so the refusal has to come before anything reads them.
  device.SetShadersMainThread(nullptr, sheet, nullptr);
  EXPECT_TRUE(log.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
  EXPECT_FALSE(NullGfxDevice().IsThreadable());
}

}  // namespace

namespace {

TYPED_TEST(GfxDeviceTest, VertexDeclarationsAreCachedByTheirBytes) {
  auto& device = this->device;
  // Declarations are compared by their bytes, so the struct is zeroed first; leftover bytes in an
  // unset channel would make two equal layouts look different.
  VertexChannelsInfo a = {};
  a.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
  VertexChannelsInfo b = a;
  b.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
  VertexDeclaration* first = device.GetVertexDeclaration(a);
  EXPECT_EQ(device.GetVertexDeclaration(a), first);
  EXPECT_NE(device.GetVertexDeclaration(b), first);
  // The declaration holds its own copy of the channels it was made from.
  EXPECT_EQ(std::memcmp(&first->channels, &a, sizeof(a)), 0);
}

// The new y is height - y - rect height: 100 - 0 - 20 = 80. What lies outside the target is then
// cut off: y 90 gives -10, which becomes 0 with 10 rows left, and y -10 gives 90, where 10 of the
// 20 rows fit. x and width stay as they are.
TEST(FlipRectYForTarget, TurnsRowsTopDownAndClampsToTheTarget) {
  struct Case {
    RectInt in;
    int height;
    RectInt out;
  };
  const Case cases[] = {
      {{0, 0, 10, 20}, 100, {0, 80, 10, 20}},
      {{5, 90, 10, 20}, 100, {5, 0, 10, 10}},     // sticks out at the top
      {{0, -10, 10, 20}, 100, {0, 90, 10, 20}},   // below the target: the rows above it are kept
      {{0, 200, 10, 20}, 100, {0, 0, 10, 0}},     // wholly outside
  };
  for (const Case& c : cases) {
    RectInt rect = c.in;
    FlipRectYForTarget(rect, c.height);
    EXPECT_EQ(rect, c.out) << c.in.y << " " << c.in.height;
  }
}

// Globals, because the hook lambdas below capture nothing and have no other way to report that
// they ran.
int gTextureReloads = 0, gRenderTextureReleases = 0;

TEST(ReloadGfxResources, RunsEachStepItsFlagAsks) {
  gTextureReloads = gRenderTextureReleases = 0;
  // The hooks are shared by the whole process, so the old ones are kept here and set again at the
  // end.
  const GfxDevicePlayerHooks saved = GetGfxDevicePlayerHooks();
  GfxDevicePlayerHooks hooks = saved;
  hooks.reloadAllTextures = [] { ++gTextureReloads; };
  hooks.releaseAllRenderTextures = [] { ++gRenderTextureReleases; };
  SetGfxDevicePlayerHooks(hooks);
  {
    LogCapture log;
    ReloadGfxResources(kReloadTextures | kReloadRenderTextures);
    EXPECT_FALSE(log.Contains("Cannot reload shaders on this platform"));
  }
  EXPECT_EQ(gTextureReloads, 1);
  EXPECT_EQ(gRenderTextureReleases, 1);
  LogCapture log;
  // Only the shader flag is set now: the message must appear, and the texture count must stay at
  // 1.
  ReloadGfxResources(kReloadShaders);
  EXPECT_TRUE(log.Contains("Cannot reload shaders on this platform"));
  EXPECT_EQ(gTextureReloads, 1);
  // The checks above are EXPECTs, which carry on after a failure, so a failed check doesn't skip
  // this restore.
  SetGfxDevicePlayerHooks(saved);
}

}  // namespace
