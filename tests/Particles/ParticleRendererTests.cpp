// The particle system renderer: its stored layout as an independent Python writer lays it out (both byte
// orders, the type tree), its defaults and the clamps after a read; the quads of every billboard mode
// against tests/Particles/particle_quad_model.py, a numpy model written apart from the engine, over a table
// of cameras and settings; the corner rules at their edges; the shared quad index list; and the sorts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Particles/ParticleTestSupport.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

using layout_test::ObjectBytes;
using layout_test::ReadObject;
using namespace particle_geometry;

// The writer's object for a byte order, with NAME=VALUE replacements.
std::vector<uint8_t> WriterBytes(const char* order, const std::string& replacements = "") {
  // The script's source is read into memory and run with a sys.argv line put in front of it, so it
  // sees the byte order and the replacements as if they came from a command line.
  std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/Particles/particle_renderer_writer.py");
  std::stringstream source;
  source << file.rdbuf();
  std::string argv = std::string("['writer', '") + order + "'";
  // Replacements are split at white space, each word becoming one argument: "minSize=0.5
  // maxSize=0.25" gives two. They go between single quotes unescaped, so a value can hold neither
  // a space nor a quote.
  std::istringstream words(replacements);
  for (std::string word; words >> word;) argv += ", '" + word + "'";
  argv += "]";
  const std::string script = "import sys\nsys.argv = " + argv + "\n" + source.str();
  std::vector<std::string> lines;
  // An unreadable script, a failed run or output of other than one line gives an empty vector,
  // which a caller can tell from a stored object.
  if (!file || !python_reference::Run(script, "", &lines) || lines.size() != 1) return {};
  // The hex digits follow the first space of the line. Without a space find gives npos, and npos +
  // 1 wraps to 0, so the whole line is decoded.
  return serialize_test::FromHex(lines[0].substr(lines[0].find(' ') + 1));
}

TEST(ParticleSystemRenderer, StoredBytesMatchTheIndependentWriterInBothOrders) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<uint8_t> little = WriterBytes("<"), big = WriterBytes(">");
  ASSERT_FALSE(little.empty()) << "the Python writer did not run";
  ASSERT_FALSE(big.empty());
  // Shared by both byte orders. The sizes, scales, fudge, normal direction and pivot all differ
  // from what Reset gives, so a field that the read skips shows up here instead of passing by its
  // default.
  auto expectFields = [](const ParticleSystemRenderer& renderer, const char* what) {
    const ParticleRendererSettings& s = renderer.Settings();
    EXPECT_EQ(s.renderMode, kParticleRenderStretched) << what;
    EXPECT_EQ(s.sortMode, kParticleSortDistance) << what;
    EXPECT_EQ(s.minParticleSize, 0.125f) << what;
    EXPECT_EQ(s.maxParticleSize, 0.75f) << what;
    EXPECT_EQ(s.cameraVelocityScale, 0.5f) << what;
    EXPECT_EQ(s.velocityScale, 1.5f) << what;
    EXPECT_EQ(s.lengthScale, 3.0f) << what;
    EXPECT_EQ(renderer.GetSortingFudge(), -2.0f) << what;
    EXPECT_EQ(s.normalDirection, 0.25f) << what;
    EXPECT_EQ(s.renderAlignment, kParticleAlignLocal) << what;
    EXPECT_EQ(s.pivot, Vector3f(0.5f, -1.0f, 2.0f)) << what;
    EXPECT_EQ(renderer.GetMesh(0), 7) << what;
    // An empty slot between filled ones shows that the references keep their places and are not
    // packed together.
    EXPECT_EQ(renderer.GetMesh(1), 0) << what;
    EXPECT_EQ(renderer.GetMesh(3), 9) << what;
    EXPECT_EQ(renderer.GetSortingOrder(), 5) << what;
    EXPECT_EQ(renderer.GetMaterial(0), 4321) << what;
  };
  // The pivot alone takes 12 bytes, so with blocks of 8 the reader has to carry on across the end
  // of a block; the run with 4096 must give the same object.
  for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
    ParticleSystemRenderer loaded(kMemBaseObject, CreationMode::Register);
    const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(little, loaded, blockSize);
    EXPECT_FALSE(outcome.failed);
    // The read has to stop exactly at the end: a smaller position would mean bytes left over, a
    // larger one a field too many.
    EXPECT_EQ(outcome.position, little.size());
    // Writing the object back covers what expectFields does not name, such as mesh slot 2.
    EXPECT_EQ(ObjectBytes(loaded), little) << "blocks of " << blockSize;
    expectFields(loaded, "streamed");
  }
  ParticleSystemRenderer swapped(kMemBaseObject, CreationMode::Register);
  // The big-endian bytes are read by the swapping reader, then the object is written back and
  // compared with the little-endian bytes, so both inputs must end in the same object.
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big, swapped, 12).failed);
  EXPECT_EQ(ObjectBytes(swapped), little) << "byte-swapped";
  expectFields(swapped, "byte-swapped");

  // Produced through the factory, so that the root carries the registered class name.
  Object* produced = ProduceObject(kClassIDParticleSystemRenderer, 0, kMemBaseObject, CreationMode::Register);
  ASSERT_NE(produced, nullptr);
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, produced, static_cast<int32_t>(sizeof(ParticleSystemRenderer)));
  produced->VirtualTransfer(generator);
  std::vector<std::string> fields;
  bool afterSorting = false;
  uint32_t pivotFlags = 0;
  for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling()) {
    // The name is tested after this line, so m_SortingOrder itself and the fields before it stay
    // out of the list and only the renderer's own fields are compared.
    if (afterSorting) fields.push_back(std::string(child.Type()) + " " + child.Name());
    if (std::strcmp(child.Name(), "m_SortingOrder") == 0) afterSorting = true;
    if (std::strcmp(child.Name(), "m_Pivot") == 0) pivotFlags = child.Node().m_MetaFlags;
  }
  EXPECT_EQ(std::string(tree.Root().Type()), "ParticleSystemRenderer");
  EXPECT_EQ(fields, (std::vector<std::string>{
                        "UInt16 m_RenderMode", "UInt16 m_SortMode", "float m_MinParticleSize", "float m_MaxParticleSize",
                        "float m_CameraVelocityScale", "float m_VelocityScale", "float m_LengthScale",
                        "float m_SortingFudge", "float m_NormalDirection", "int m_RenderAlignment",
                        "Vector3f m_Pivot", "PPtr<Mesh> m_Mesh", "PPtr<Mesh> m_Mesh1", "PPtr<Mesh> m_Mesh2",
                        "PPtr<Mesh> m_Mesh3"}));
  // The flags start at 0, so this also fails if the tree has no m_Pivot. Other bits may be set
  // without failing the test.
  EXPECT_NE(pivotFlags & 0x200000u, 0u);
  // The factory returns a raw pointer, so the test has to destroy the object itself. The checks
  // after the null test are EXPECTs, which go on after a failure and still reach this line.
  DestroySingleObject(produced);
}

TEST(ParticleSystemRenderer, ResetGivesTheDefaults) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ParticleSystemRenderer renderer(kMemBaseObject, CreationMode::Register);
  // The object is first filled with the writer's values. On a fresh object, a field that Reset
  // forgets could pass by what the constructor left in it.
  ASSERT_FALSE(ReadObject<StreamedReader>(WriterBytes("<"), renderer).failed);
  renderer.Reset();
  const ParticleRendererSettings& s = renderer.Settings();
  EXPECT_EQ(s.renderMode, 0);
  EXPECT_EQ(s.sortMode, 0);
  EXPECT_EQ(s.minParticleSize, 0.0f);
  EXPECT_EQ(s.maxParticleSize, 0.5f);
  EXPECT_EQ(s.cameraVelocityScale, 0.0f);
  EXPECT_EQ(s.velocityScale, 0.0f);
  EXPECT_EQ(s.lengthScale, 2.0f);
  EXPECT_EQ(s.sortingFudge, 0.0f);
  EXPECT_EQ(s.normalDirection, 1.0f);
  EXPECT_EQ(s.renderAlignment, 0);
  EXPECT_EQ(s.pivot, Vector3f(0, 0, 0));
  for (int i = 0; i < ParticleSystemRenderer::kMaxMeshes; ++i) EXPECT_EQ(renderer.GetMesh(i), 0) << i;
  EXPECT_EQ(renderer.GetRendererType(), kRendererParticleSystem);
}

TEST(ParticleSystemRenderer, LoadingClampsTheSizesAndTheNormalDirection) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The expected values imply an order: the minimum is raised to at least 0 first, then the
  // maximum to at least that minimum. With -1 and -2 the minimum becomes 0 and the maximum follows
  // to 0; the other way round it could stay below. A NaN ends at the lower bound, so a clamp that
  // lets NaN through fails the last row.
  struct Case {
    const char* replacements;
    float min, max, normal;
  } cases[] = {
      {"minSize=0.5 maxSize=0.25", 0.5f, 0.5f, 0.25f},      // the maximum rises to the minimum
      {"minSize=-1 maxSize=0.25", 0.0f, 0.25f, 0.25f},      // a negative minimum becomes 0
      {"minSize=-1 maxSize=-2", 0.0f, 0.0f, 0.25f},         // and the maximum follows it
      {"normalDirection=1.5", 0.125f, 0.75f, 1.0f},         // normals clamp to [0, 1]
      {"normalDirection=-0.5", 0.125f, 0.75f, 0.0f},
      {"minSize=nan maxSize=nan normalDirection=nan", 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ParticleSystemRenderer renderer(kMemBaseObject, CreationMode::Register);
    const std::vector<uint8_t> bytes = WriterBytes("<", c.replacements);
    ASSERT_FALSE(bytes.empty()) << c.replacements;
    ASSERT_FALSE(ReadObject<StreamedReader>(bytes, renderer).failed) << c.replacements;
    // The clamps are asked for explicitly here, and the settings are looked at only afterwards.
    renderer.CheckConsistency();
    EXPECT_EQ(renderer.Settings().minParticleSize, c.min) << c.replacements;
    EXPECT_EQ(renderer.Settings().maxParticleSize, c.max) << c.replacements;
    EXPECT_EQ(renderer.Settings().normalDirection, c.normal) << c.replacements;
  }
}

// --- Quad geometry -------------------------------------------------------------------------------------

Matrix4x4f ViewFrom(const Vector3f& position, const Vector3f& axis, float angle) {
  // The axis may have any non-zero length. A rotation by an angle is the quaternion (axis *
  // sin(angle / 2), cos(angle / 2)), so 0.6 gives a sine of about 0.2955 and w of about 0.9553.
  // The inverse of the camera's pose then takes world points into view space.
  const Vector3f n = Normalize(axis);
  const float s = std::sin(angle * 0.5f);
  Matrix4x4f view;
  view.SetTRInverse(position, Quaternionf(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)));
  return view;
}

// One input for the generator, given to the engine and written out for the model alike. The
// defaults are neutral: identity matrices, unit scale, a still camera.
struct QuadCase {
  const char* name;
  ParticleRendererSettings renderer{};
  Matrix4x4f view = Matrix4x4f::identity;
  Matrix4x4f localToWorld = Matrix4x4f::identity;
  Matrix4x4f emitterRotation = Matrix4x4f::identity;
  Vector3f cameraVelocity{0, 0, 0};
  Vector3f particleScale{1, 1, 1};
  uint16_t tilesX = 1, tilesY = 1;
  // Kept apart from the tile counts, because a case made from an earlier one can still hold 4x2
  // tiles while it draws without a sheet.
  bool sheet = false;
  bool rotation3D = false;
  // With both factors at 0 the limits are the constants, and 1000 lies far above the particles'
  // sizes of 0.25 to 1.35, so a case has to set these to see any clamping.
  float minFactor = 0, maxFactor = 0, minConstant = 0, maxConstant = 1000;
};

// A dozen particles in front of, beside and behind the camera, with varied sizes, speeds and rotations.
struct QuadParticles {
  ParticleArrays particles;
  std::vector<ColorRGBA32> colors;
  std::vector<float> sizes, frames;
  // Holds pointers into the vectors of this same object. A copy would still point at the
  // original's vectors, so an instance is used where it was made and must outlive the generator
  // call.
  ParticleRenderData data;

  explicit QuadParticles(bool rotation3D) {
    // The x and y rotations are switched on before Resize and before the loop below writes to
    // them; without 3D rotation they are neither written nor read here.
    if (rotation3D) particles.Enable3DRotation();
    const int n = 12;
    particles.Resize(n);
    colors.resize(n);
    sizes.resize(n);
    frames.resize(n);
    for (int i = 0; i < n; ++i) {
      const float f = static_cast<float>(i);
      // World z runs from -10 for the first particle to 6.5 for the last, in steps of 1.5.
      particles.position[i] = Vector3f(std::sin(f) * 3.0f, std::cos(f * 0.7f) * 2.0f, -10.0f + f * 1.5f);
      // Particles 3, 7 and 11 have no velocity of their own, so the animated velocity is all that
      // moves them: (0, 0.3, 0) for particle 3.
      particles.velocity[i] = i % 4 == 3 ? Vector3f(0, 0, 0) : Vector3f(0.5f * f - 2.0f, 1.0f, -0.25f * f);
      particles.animatedVelocity[i] = Vector3f(0.0f, 0.1f * f, 0.0f);
      particles.rotationZ[i] = 0.3f * f - 1.0f;
      if (rotation3D) {
        particles.rotationX[i] = 0.2f * f;
        particles.rotationY[i] = -0.15f * f + 0.5f;
      }
      particles.lifetime[i] = f;
      colors[i] = ColorRGBA32(static_cast<uint8_t>(20 * i), 200, static_cast<uint8_t>(255 - 10 * i), 128);
      sizes[i] = 0.25f + 0.1f * f;
      // A fraction of the way through the sheet, kept in [0, 1): particle 3 gives 1.11 and wraps
      // to 0.11.
      frames[i] = std::fmod(0.37f * f, 1.0f);
    }
    data.colors = colors.data();
    data.sizes = sizes.data();
    data.count = static_cast<uint32_t>(n);
  }
};

std::string Number(float v) {
  char buffer[32];
  // Nine significant digits are enough to bring a float back exactly, so the model works on the
  // same numbers as the engine. The value must be finite, since nan and inf as printed here are
  // not JSON.
  std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(v));
  return buffer;
}

void AppendMatrix(std::string& json, const Matrix4x4f& m) {
  json += "[";
  // The elements go out in the matrix's own index order, 0 to 15, and the model has to read them
  // in that order.
  for (int i = 0; i < 16; ++i) json += (i ? "," : "") + Number(m[i]);
  json += "]";
}

std::string Vec(const Vector3f& v) { return "[" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + "]"; }

std::vector<QuadCase> QuadCases() {
  std::vector<QuadCase> cases;
  const Matrix4x4f turned = ViewFrom(Vector3f(1, 2, 5), Vector3f(0.3f, 1, 0.2f), 0.6f);
  Matrix4x4f moved;
  // A turn of 30 degrees about y: sin 15 is 0.2588 and cos 15 is 0.9659.
  moved.SetTRS(Vector3f(2, -1, 0.5f), Quaternionf(0, 0.2588190f, 0, 0.9659258f), Vector3f(1, 1, 1));
  Matrix4x4f tilted;
  // The squares of x, y and z add up to 0.14, so w is the square root of 0.86, which keeps the
  // quaternion at unit length.
  tilted.SetTR(Vector3f(0, 0, 0), Quaternionf(0.2f, 0.1f, 0.3f, 0.9273618f));
  // Takes the case by value, so the blocks below can go on changing c after adding it. Settings
  // therefore carry over from one case to the next until c is replaced, and moving a line changes
  // the cases after it.
  auto add = [&](QuadCase c) { cases.push_back(c); };
  {
    QuadCase c{.name = "billboard", .renderer = {}};
    c.view = turned;
    add(c);
    c.name = "billboard sheet 4x2";
    c.tilesX = 4;
    c.tilesY = 2;
    c.sheet = true;
    add(c);
    c.name = "billboard pivot, world alignment, scale";
    // The 4x2 tile counts stay in c, so this case also shows that they have no effect when no
    // sheet frames are handed over.
    c.sheet = false;
    c.renderer.pivot = Vector3f(0.5f, -0.25f, 0.75f);
    c.renderer.renderAlignment = kParticleAlignWorld;
    c.particleScale = Vector3f(1.5f, 0.5f, 2.0f);
    add(c);
    c.name = "billboard local alignment, local simulation, 3D rotation";
    c.renderer.renderAlignment = kParticleAlignLocal;
    c.emitterRotation = tilted;
    c.localToWorld = moved;
    c.rotation3D = true;
    add(c);
    // A fresh case drops the pivot, scale, alignment and 3D rotation gathered above, so the size
    // limits are tested on their own.
    c = QuadCase{.name = "billboard size limits, normals along the corners", .renderer = {}};
    c.view = turned;
    c.renderer.normalDirection = 0.0f;
    // The factors are negative because view depth is negative in front of the camera. With the
    // constants at 0, a particle at depth -10 gets limits of 0.2 and 0.5.
    c.minFactor = -0.02f;
    c.maxFactor = -0.05f;
    c.maxConstant = 0.0f;
    add(c);
    c.name = "billboard orthographic limits";
    c.renderer.normalDirection = 0.6f;
    c.minFactor = c.maxFactor = 0.0f;
    // Limits that do not depend on depth. The particles' sizes cross both: 0.25 and 0.35 lie under
    // 0.4, and those from 0.95 up lie over 0.9.
    c.minConstant = 0.4f;
    c.maxConstant = 0.9f;
    add(c);
  }
  for (uint16_t mode : {kParticleRenderHorizontal, kParticleRenderVertical}) {
    QuadCase c{.name = mode == kParticleRenderHorizontal ? "horizontal" : "vertical", .renderer = {}};
    c.renderer.renderMode = mode;
    c.view = turned;
    // A value between 0 and 1, so that the normals are a mix of the two directions and not one end
    // alone. The second case of each mode keeps it, along with the view.
    c.renderer.normalDirection = 0.3f;
    add(c);
    c.name = mode == kParticleRenderHorizontal ? "horizontal pivot, scale, sheet" : "vertical pivot, scale, sheet";
    c.renderer.pivot = Vector3f(0.25f, 0.5f, -0.5f);
    c.particleScale = Vector3f(2.0f, 1.0f, 0.5f);
    c.tilesX = 3;
    c.tilesY = 3;
    c.sheet = true;
    add(c);
  }
  {
    QuadCase c{.name = "stretched", .renderer = {}};
    c.renderer.renderMode = kParticleRenderStretched;
    c.renderer.velocityScale = 0.5f;
    c.renderer.lengthScale = 1.5f;
    c.view = turned;
    add(c);
    c.name = "stretched camera velocity, pivot, local simulation";
    // Scaled by 0.75 the camera's velocity counts as (2.25, 0, -0.75). The scale was 0 in the case
    // before, so that one shows the particle's velocity by itself.
    c.renderer.cameraVelocityScale = 0.75f;
    c.cameraVelocity = Vector3f(3, 0, -1);
    c.renderer.pivot = Vector3f(0.5f, 1.0f, 0.0f);
    c.localToWorld = moved;
    add(c);
  }
  return cases;
}

// Runs each case through the engine, writes its inputs and the resulting vertices into one JSON
// array, and lets the model compute the quads itself and compare. A difference is reported through
// the model's run and its output.
TEST(ParticleQuads, EveryModeMatchesTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::string json = "[";
  bool first = true;
  for (const QuadCase& c : QuadCases()) {
    QuadParticles input(c.rotation3D);
    if (c.sheet) input.data.sheetFrames = input.frames.data();
    ParticleGeometrySettings settings;
    settings.viewMatrix = c.view;
    settings.localToWorld = c.localToWorld;
    settings.emitterRotation = c.emitterRotation;
    settings.cameraVelocity = c.cameraVelocity;
    settings.particleScale = c.particleScale;
    settings.tilesX = c.tilesX;
    settings.tilesY = c.tilesY;
    settings.minSizeFactor = c.minFactor;
    settings.maxSizeFactor = c.maxFactor;
    settings.minSizeConstant = c.minConstant;
    settings.maxSizeConstant = c.maxConstant;
    // Works out the remaining settings from those filled in above, the renderer and the render
    // data, so it comes after all of them, sheetFrames included, and before the generator.
    CompleteGeometrySettings(settings, c.renderer, input.data);
    // The generator writes four vertices per particle through a bare pointer, so the buffer has
    // its full size beforehand: 48 vertices for the 12 particles.
    std::vector<ParticleQuadVertex> vertices(input.particles.Count() * 4);
    GenerateParticleQuads(settings, c.renderer, input.particles, input.data, vertices.data());

    json += first ? "{" : ",{";
    first = false;
    // The name goes into the JSON unescaped, so a case's name must not hold a quote or a
    // backslash.
    json += "\"name\":\"" + std::string(c.name) + "\",\"view\":";
    AppendMatrix(json, c.view);
    json += ",\"localToWorld\":";
    AppendMatrix(json, c.localToWorld);
    json += ",\"emitterRotation\":";
    AppendMatrix(json, c.emitterRotation);
    const ParticleRendererSettings& r = c.renderer;
    json += ",\"renderer\":{\"renderMode\":" + std::to_string(r.renderMode) +
            ",\"renderAlignment\":" + std::to_string(r.renderAlignment) + ",\"pivot\":" + Vec(r.pivot) +
            ",\"normalDirection\":" + Number(r.normalDirection) + ",\"cameraVelocityScale\":" +
            Number(r.cameraVelocityScale) + ",\"velocityScale\":" + Number(r.velocityScale) +
            ",\"lengthScale\":" + Number(r.lengthScale) + "}";
    json += ",\"cameraVelocity\":" + Vec(c.cameraVelocity) + ",\"particleScale\":" + Vec(c.particleScale);
    json += ",\"tilesX\":" + std::to_string(c.tilesX) + ",\"tilesY\":" + std::to_string(c.tilesY);
    json += ",\"minSizeFactor\":" + Number(c.minFactor) + ",\"maxSizeFactor\":" + Number(c.maxFactor) +
            ",\"minSizeConstant\":" + Number(c.minConstant) + ",\"maxSizeConstant\":" + Number(c.maxConstant);
    json += std::string(",\"uses3DRotation\":") + (c.rotation3D ? "true" : "false") + ",\"particles\":[";
    const ParticleArrays& p = input.particles;
    for (size_t i = 0; i < p.Count(); ++i) {
      json += i ? ",{" : "{";
      // rotationX and rotationY are read only when 3D rotation is on; otherwise zeros are written
      // in their place, so a rotation always has three components.
      json += "\"position\":" + Vec(p.position[i]) + ",\"velocity\":" + Vec(p.velocity[i]) +
              ",\"animatedVelocity\":" + Vec(p.animatedVelocity[i]) + ",\"rotation\":" +
              Vec(Vector3f(c.rotation3D ? p.rotationX[i] : 0.0f, c.rotation3D ? p.rotationY[i] : 0.0f, p.rotationZ[i])) +
              ",\"size\":" + Number(input.sizes[i]) + ",\"color\":" + std::to_string(input.colors[i].GetPacked());
      // Written for sheet cases only, while the tile counts above are written for all, so the
      // key's presence says whether a sheet is in use.
      if (c.sheet) json += ",\"sheetFrame\":" + Number(input.frames[i]);
      json += "}";
    }
    json += "],\"vertices\":[";
    for (size_t v = 0; v < vertices.size(); ++v) {
      const ParticleQuadVertex& q = vertices[v];
      // The vertices form one flat list of 13 numbers each: position, normal, packed colour, u, v,
      // nextU, nextV, blend and zero. The substr drops the brackets that Vec adds, as these would
      // nest the list.
      json += (v ? "," : "") + Vec(q.position).substr(1, Vec(q.position).size() - 2) + "," +
              Vec(q.normal).substr(1, Vec(q.normal).size() - 2) + "," + std::to_string(q.color.GetPacked()) + "," +
              Number(q.u) + "," + Number(q.v) + "," + Number(q.nextU) + "," + Number(q.nextV) + "," + Number(q.blend) +
              "," + Number(q.zero);
    }
    json += "]}";
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  const bool ok = particles_test::RunModel("particle_quad_model.py", path, &output);
  // Removed before the result is checked, so the file goes away whether or not the model agrees.
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
}

// One particle through the generator with a camera at the origin looking down -z.
struct OneQuad {
  ParticleArrays particles;
  ColorRGBA32 color{255, 255, 255, 255};
  float size = 1.0f, frame = 0.0f;
  // Points at color, size and, for a sheet, frame of this same object, so a OneQuad must not be
  // copied or moved once it is made.
  ParticleRenderData data;
  ParticleGeometrySettings settings;
  ParticleQuadVertex vertices[4];

  OneQuad(const Vector3f& position, const Vector3f& velocity) {
    particles.Resize(1);
    particles.position[0] = position;
    particles.velocity[0] = velocity;
    particles.animatedVelocity[0] = Vector3f(0, 0, 0);
    particles.rotationZ[0] = 0.0f;
    data.colors = &color;
    data.sizes = &size;
    data.count = 1;
  }
  void Run(const ParticleRendererSettings& renderer, bool sheet = false) {
    // Once set, the frames stay set: a later Run without a sheet on the same object would still
    // use one. Each quad below is run once.
    if (sheet) data.sheetFrames = &frame;
    CompleteGeometrySettings(settings, renderer, data);
    GenerateParticleQuads(settings, renderer, particles, data, vertices);
  }
  bool IsPoint() const {
    // The limit is on the squared distance, so corners within 1e-6 of the first count as one
    // point.
    for (const ParticleQuadVertex& v : vertices)
      if (SqrMagnitude(v.position - vertices[0].position) > 1e-12f) return false;
    return true;
  }
};

TEST(ParticleQuads, CornerRulesAtTheirEdges) {
  ParticleRendererSettings billboard;
  {
    // Perspective limits with a positive minimum: behind the camera (z > 0) the quad collapses.
    OneQuad behind(Vector3f(0, 0, 4), Vector3f(0, 0, 0));
    // At depth 4 this gives a minimum of -0.04, while at depth -4 it gives 0.04 with a maximum of
    // 2, which leaves the size of 1 alone.
    behind.settings.minSizeFactor = -0.01f;
    behind.settings.maxSizeFactor = -0.5f;
    behind.Run(billboard);
    EXPECT_TRUE(behind.IsPoint()) << "behind the camera";
    EXPECT_EQ(behind.vertices[0].position, Vector3f(0, 0, 4));
    OneQuad ahead(Vector3f(0, 0, -4), Vector3f(0, 0, 0));
    // These settings have already been completed for the other quad; Run completes them again with
    // this quad's own data.
    ahead.settings = behind.settings;
    ahead.Run(billboard);
    EXPECT_FALSE(ahead.IsPoint()) << "in front of the camera";
  }
  {
    // A maximum of 0 makes every quad a point; a minimum of 0 leaves the size alone.
    OneQuad none(Vector3f(1, 2, -4), Vector3f(0, 0, 0));
    none.settings.maxSizeConstant = 0.0f;
    none.Run(billboard);
    EXPECT_TRUE(none.IsPoint());
    OneQuad plain(Vector3f(1, 2, -4), Vector3f(0, 0, 0));
    plain.settings.maxSizeConstant = 100.0f;
    plain.Run(billboard);
    EXPECT_NEAR(plain.vertices[1].position.x - plain.vertices[0].position.x, 1.0f, 1e-6f) << "side = size";
  }
  {
    // A 1x1 sheet gives the plain corner coordinates; without a sheet they are the same.
    for (bool sheet : {false, true}) {
      OneQuad quad(Vector3f(0, 0, -3), Vector3f(0, 0, 0));
      // On a single tile this lies half way between frame 0 and the next. Only u and v are
      // checked, and they must still be those of frame 0.
      quad.frame = 0.5f;
      quad.settings.maxSizeConstant = 100.0f;
      quad.Run(billboard, sheet);
      // The corners go round the quad, so corners 0 and 2 lie opposite each other and form the
      // diagonal shared by the triangles 0 1 2 and 0 2 3.
      const float expected[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(quad.vertices[k].u, expected[k][0]) << "corner " << k << " sheet " << sheet;
        EXPECT_EQ(quad.vertices[k].v, expected[k][1]) << "corner " << k << " sheet " << sheet;
      }
    }
  }
  {
    // The last frame of a 2x2 sheet blends towards frame 4, whose v lies below the sheet.
    OneQuad last(Vector3f(0, 0, -3), Vector3f(0, 0, 0));
    last.frame = 0.9f;
    last.settings.tilesX = 2;
    last.settings.tilesY = 2;
    last.settings.maxSizeConstant = 100.0f;
    last.Run(billboard, true);
    // 0.9 of 4 frames is 3.6: frame 3, blending by 0.6 towards frame 4.
    EXPECT_NEAR(last.vertices[0].blend, 0.6f, 1e-5f);
    // Frame 4 falls in a third row, whose v runs from 0 down to -0.5. Corner 2 is on the lower
    // edge and so is below 0, whereas corner 0 would sit at 0 itself.
    EXPECT_LT(last.vertices[2].nextV, 0.0f);
  }
  {
    // Stretched with no velocity and no camera velocity: a point at the particle.
    ParticleRendererSettings stretched;
    stretched.renderMode = kParticleRenderStretched;
    // The scale is on, but it multiplies a camera velocity of zero, so there is still no direction
    // to stretch along.
    stretched.cameraVelocityScale = 1.0f;
    OneQuad still(Vector3f(1, -1, -5), Vector3f(0, 0, 0));
    still.settings.maxSizeConstant = 100.0f;
    still.Run(stretched);
    EXPECT_TRUE(still.IsPoint());
    EXPECT_EQ(still.vertices[0].position, Vector3f(1, -1, -5));
    // Moving along x: the quad runs from the particle back along the velocity, 2h wide.
    OneQuad moving(Vector3f(0, 0, -5), Vector3f(2, 0, 0));
    moving.settings.maxSizeConstant = 100.0f;
    stretched.velocityScale = 0.5f;
    moving.Run(stretched);
    // Speed 2 times velocityScale 0.5, plus size 1 times the default lengthScale 2, makes a length
    // of 3.
    EXPECT_NEAR(Magnitude(moving.vertices[1].position - moving.vertices[0].position), 2.0f * 0.5f + 1.0f * 2.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(moving.vertices[3].position - moving.vertices[0].position), 1.0f, 1e-5f);
  }
}

TEST(ParticleQuads, OneSharedRotationIsFoldedOnceAndDrawsTheSameQuads) {
  // When the particles share a rotation, the billboard loop takes the first particle's basis for all:
  // the quads must equal those of the per-particle path exactly; when they do not, the test shows the
  // flag is refused.
  struct Case {
    const char* name;
    bool rotation3D;
    std::function<void(ParticleSharedData&, ParticleArrays&)> configure;
    bool shared;
  };
  // Gives the particles one rotation; x and y are touched only where 3D rotation is on.
  auto sameRotation = [](ParticleArrays& p) {
    for (size_t i = 0; i < p.Count(); ++i) {
      p.rotationZ[i] = 0.7f;
      if (p.Uses3DRotation()) {
        p.rotationX[i] = -0.4f;
        p.rotationY[i] = 1.1f;
      }
    }
  };
  const std::vector<Case> cases = {
      {"one 2D rotation", false, [&](ParticleSharedData&, ParticleArrays& p) { sameRotation(p); }, true},
      {"one 3D rotation", true, [&](ParticleSharedData&, ParticleArrays& p) { sameRotation(p); }, true},
      {"rotations differ", false, [](ParticleSharedData&, ParticleArrays&) {}, false},
      {"3D: y differs", true, [&](ParticleSharedData&, ParticleArrays& p) {
         sameRotation(p);
         // One particle in the middle differs in one axis, so a check of just the first few
         // particles, or of z alone, would be caught.
         p.rotationY[5] = 0.0f;
       }, false},
      {"a curve of start rotations", false, [&](ParticleSharedData& s, ParticleArrays& p) {
         sameRotation(p);
         // The rotations are equal at this moment, yet the flag must be refused: the decision also
         // looks at whether the modules could give particles different rotations.
         s.initial.startRotation.minMaxState = kMinMaxCurveRandomBetweenScalars;
       }, false},
      {"a curve of start rotations, initial module off", false, [&](ParticleSharedData& s, ParticleArrays& p) {
         sameRotation(p);
         s.initial.startRotation.minMaxState = kMinMaxCurveRandomBetweenScalars;
         // With the module off its curve no longer counts, and the equal rotations decide.
         s.initial.enabled = false;
       }, true},
      {"3D start: x a curve", true, [&](ParticleSharedData& s, ParticleArrays& p) {
         sameRotation(p);
         s.initial.rotation3D = true;
         s.initial.startRotationX.minMaxState = kMinMaxCurveCurve;
       }, false},
      {"rotation over lifetime on", false, [&](ParticleSharedData& s, ParticleArrays& p) {
         sameRotation(p);
         s.rotation.enabled = true;
       }, false},
      {"rotation by speed on", false, [&](ParticleSharedData& s, ParticleArrays& p) {
         sameRotation(p);
         s.rotationBySpeed.enabled = true;
       }, false},
  };
  struct Look {
    int32_t alignment;
    Vector3f pivot;
  };
  const Look looks[] = {{kParticleAlignView, Vector3f(0, 0, 0)}, {kParticleAlignWorld, Vector3f(0.3f, -0.2f, 0.5f)},
                        {kParticleAlignLocal, Vector3f(0, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shared = std::make_unique<ParticleSharedData>();
    QuadParticles input(c.rotation3D);
    c.configure(*shared, input.particles);
    EXPECT_EQ(ParticlesShareOneRotation(*shared, input.particles), c.shared);
    // For the refused cases the refusal is the whole test; drawing them from one basis would give
    // other quads.
    if (!c.shared) continue;
    for (const Look& look : looks) {
      ParticleRendererSettings renderer;
      renderer.renderAlignment = look.alignment;
      renderer.pivot = look.pivot;
      ParticleGeometrySettings settings;
      settings.viewMatrix.SetTRS(Vector3f(1, -2, 3), Quaternionf(0.1f, 0.3f, -0.2f, 0.927f), Vector3f(1, 1, 1));
      settings.emitterRotation.SetTR(Vector3f(0, 0, 0), Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
      settings.particleScale = Vector3f(1.0f, 2.0f, 0.5f);
      CompleteGeometrySettings(settings, renderer, input.data);
      std::vector<ParticleQuadVertex> general(input.particles.Count() * 4), folded(general.size());
      settings.uniformRotation = false;
      GenerateParticleQuads(settings, renderer, input.particles, input.data, general.data());
      // Set by hand after CompleteGeometrySettings, so the two runs differ in this flag and in
      // nothing else.
      settings.uniformRotation = true;
      GenerateParticleQuads(settings, renderer, input.particles, input.data, folded.data());
      for (size_t v = 0; v < general.size(); ++v) {
        // Compared with 0 without a tolerance: the shared basis has to come from the same
        // arithmetic, not merely from close values.
        EXPECT_EQ(Magnitude(folded[v].position - general[v].position), 0.0f) << "vertex " << v;
        EXPECT_EQ(Magnitude(folded[v].normal - general[v].normal), 0.0f) << "vertex " << v;
      }
    }
  }
  // Fewer than two particles always share their rotation.
  auto shared = std::make_unique<ParticleSharedData>();
  ParticleArrays one;
  one.Resize(1);
  one.rotationZ[0] = 2.0f;
  EXPECT_TRUE(ParticlesShareOneRotation(*shared, one));
}

TEST(ParticleQuads, TheIndexListHoldsTwoTrianglesPerQuad) {
  // 16384 is the most quads that 16-bit indices can reach: 4 * 16384 is 65536 vertices, so the
  // last index is 65535.
  for (uint32_t quads : {0u, 1u, 3u, 16384u}) {
    // Two more indices than the quads need, filled with a marker. With 0 quads the list is only
    // these two, and nothing may be written.
    std::vector<uint16_t> indices(quads * 6 + 2, 0xBEEF);
    WriteQuadIndices(indices.data(), quads * 6 + 2);  // trailing indices short of a quad stay untouched
    for (uint32_t q = 0; q < quads; ++q) {
      const uint16_t b = static_cast<uint16_t>(4 * q);
      const uint16_t expected[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                    static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
      ASSERT_EQ(0, std::memcmp(indices.data() + 6 * q, expected, sizeof(expected))) << "quad " << q;
    }
    EXPECT_EQ(indices[quads * 6], 0xBEEF);
    EXPECT_EQ(indices[quads * 6 + 1], 0xBEEF);
  }
}

TEST(ParticleSort, ModesOrderTheParticlesAndKeepThemWhole) {
  // Depth along -z from a camera at the origin; particles 1 and 4 are behind it.
  const float zs[] = {-3, 2, -9, -1, 0.5f, -6};
  // These go into the lifetime array. The oldest-first mode expects the smallest value first, the
  // youngest-first mode the largest.
  const float ages[] = {0.4f, 0.9f, 0.1f, 0.7f, 0.3f, 0.6f};
  struct Case {
    uint16_t mode;
    std::vector<float> expectedZ;  // for mode 1; ages otherwise
  } cases[] = {
      {kParticleSortNone, {-3, 2, -9, -1, 0.5f, -6}},
      {kParticleSortDistance, {-9, -6, -3, -1}},  // then the two behind, in any order
      {kParticleSortOldestInFront, {0.1f, 0.3f, 0.4f, 0.6f, 0.7f, 0.9f}},
      {kParticleSortYoungestInFront, {0.9f, 0.7f, 0.6f, 0.4f, 0.3f, 0.1f}},
  };
  for (const Case& c : cases) {
    ParticleArrays particles;
    particles.Resize(6);
    for (int i = 0; i < 6; ++i) {
      // The differing x tells depth from straight distance: particle 3 at (3, 0, -1) is about 3.16
      // from the camera and particle 0 at (0, 0, -3) is 3 away, yet particle 0 must come first
      // because it is deeper.
      particles.position[i] = Vector3f(static_cast<float>(i), 0.0f, zs[i]);
      particles.lifetime[i] = ages[i];
      particles.size[i] = zs[i] * 10.0f;  // rides along to show whole particles move
    }
    const Matrix4x4f view = Matrix4x4f::identity;
    // Both matrices are the identity, so the stored positions are already view positions.
    SortParticles(particles, view, view, c.mode);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(particles.size[i], particles.position[i].z * 10.0f) << "mode " << c.mode;
    if (c.mode == kParticleSortDistance) {
      for (size_t i = 0; i < c.expectedZ.size(); ++i) EXPECT_EQ(particles.position[i].z, c.expectedZ[i]) << i;
      // The sort does not promise an order among particles behind the camera, so the last two are
      // only checked for being there.
      EXPECT_GE(particles.position[4].z, 0.0f);
      EXPECT_GE(particles.position[5].z, 0.0f);
    } else if (c.mode == kParticleSortNone) {
      for (int i = 0; i < 6; ++i) EXPECT_EQ(particles.position[i].z, c.expectedZ[static_cast<size_t>(i)]);
    } else {
      for (int i = 0; i < 6; ++i) EXPECT_EQ(particles.lifetime[i], c.expectedZ[static_cast<size_t>(i)]) << "mode " << c.mode;
    }
  }
  // Enough particles to leave the stack: the order still holds.
  ParticleArrays many;
  many.Resize(1000);
  for (int i = 0; i < 1000; ++i) {
    // 7919 shares no factor with 1000, so i * 7919 % 1000 takes each value from 0 to 999 once. The
    // depths are thus -1 to -1000 in mixed order without ties: i = 1 gives 919 and a z of -920.
    many.position[i] = Vector3f(0, 0, -static_cast<float>((i * 7919) % 1000) - 1.0f);
    many.lifetime[i] = 0.0f;
  }
  SortParticles(many, Matrix4x4f::identity, Matrix4x4f::identity, kParticleSortDistance);
  // Deepest first means z rises through the array, from -1000 to -1.
  for (int i = 1; i < 1000; ++i) ASSERT_LE(many.position[i - 1].z, many.position[i].z) << i;
}

}  // namespace
