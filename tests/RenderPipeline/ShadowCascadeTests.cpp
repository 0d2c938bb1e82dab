// A directional light's cascades for a table of cameras and lights, against an independent numpy model
// (split distances, each cascade's projection and view, the stable-fit spheres and the tiled
// world-to-shadow matrices), and the atlas and fallback rules on hand-made cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Geometry/FrustumFunctions.h"
#include "Runtime/RenderPipeline/ShadowCascades.h"
#include "Runtime/RenderPipeline/ShadowMaps.h"
#include "Foundation/Utilities/PythonReference.h"

namespace {

// One row of the table. Build turns it into the inputs of the cascade code, and CaseLine writes
// the same inputs out for the model, so a new field has to reach both.
struct CascadeCase {
  const char* name;
  int count;
  int mapSize;
  // 1 is the stable fit and 0 the close fit; the model test compares the bounding spheres only for
  // 1.
  int fit;
  float nearOffset;
  float fov, aspect;
  bool orthographic;
  // Half the height of the view, used only when orthographic is set. The half width is this times
  // the aspect.
  float orthoSize;
  // Shadows reach to the smaller of farClip and qualityDistance: with 30 and 50 they end at 30.
  float nearClip, farClip, qualityDistance;
  Vector3f cameraPosition, cameraLook;
  Vector3f lightDirection;
  MinMaxAABB casters, receivers;
};

// The length divides without a check, so v must not be the zero vector.
Vector3f Normalized(const Vector3f& v) { return v / Magnitude(v); }

// Axes (x, y, z) of a frame whose z is given; x is level with the ground where it can be.
void FrameAxes(const Vector3f& z, Vector3f& x, Vector3f& y) {
  Vector3f up(0, 1, 0);
  // Close to the vertical, within about 8 degrees, the cross product with the up axis shrinks
  // towards zero and x would be ill-defined. A light along (0, -1, 0.01) therefore takes the
  // world's x axis as its helper.
  if (std::fabs(Dot(up, z)) > 0.99f) up = Vector3f(1, 0, 0);
  x = Normalized(Cross(up, z));
  // Needs no normalizing as long as z has unit length, because x is a unit vector at right angles
  // to it.
  y = Cross(z, x);
}

// input.cullInput points at the cull member of the same object. A built case must stay where it
// was built, because a copy would still point into the old one.
struct BuiltCase {
  ShadowCullInput cull;
  ShadowCascadeInput input;
  float distances[kShadowSplitCount];
};

void Build(const CascadeCase& c, BuiltCase& out) {
  // The camera looks along its own negative z axis, so the frame's z is the look direction turned
  // round.
  const Vector3f back = -Normalized(c.cameraLook);
  Vector3f cx, cy;
  FrameAxes(back, cx, cy);
  Matrix4x4f cameraToWorld;
  cameraToWorld.SetPositionAndAxes(c.cameraPosition, cx, cy, back);
  Matrix4x4f projection;
  if (c.orthographic)
    projection.SetOrtho(-c.orthoSize * c.aspect, c.orthoSize * c.aspect, -c.orthoSize, c.orthoSize, c.nearClip,
                        c.farClip);
  else
    projection.SetPerspective(c.fov, c.aspect, c.nearClip, c.farClip);
  Matrix4x4f worldToCamera;
  InvertMatrix4x4Full(cameraToWorld, worldToCamera);
  Matrix4x4f worldToClip;
  // The product is projection times worldToCamera, so a point goes to camera space first and to
  // clip space after that.
  MatrixProduct4x4(projection, worldToCamera, worldToClip);

  ShadowCullInput& cull = out.cull;
  // The tests give culling no matrix of its own; both names get the camera's.
  cull.cameraWorldToClip = cull.cullingWorldToClip = worldToClip;
  InvertMatrix4x4Full(worldToClip, cull.clipToWorld);
  cull.cameraPosition = c.cameraPosition;
  cull.orthographic = c.orthographic;
  cull.cameraNear = c.nearClip;
  cull.cameraFar = c.farClip;
  cull.shadowDistance = std::min(c.farClip, c.qualityDistance);
  cull.projectionNear = c.nearClip;
  cull.projectionFar = c.farClip;

  ShadowCascadeInput& in = out.input;
  in.mapWidth = c.mapSize;
  // Two cascades lie side by side, so the map is half as high as it is wide: 2048 by 1024 gives
  // two square tiles of 1024.
  in.mapHeight = c.count == 2 ? c.mapSize / 2 : c.mapSize;
  in.cascadeCount = c.count;
  // The fractions are cumulative. For four cascades they end at 1/15, 3/15 and 7/15 of the range,
  // so the cascades cover 1, 2, 4 and 8 fifteenths. CaseLine repeats these constants for the
  // model, and the two places must agree.
  CalculateShadowSplits(c.count, c.nearClip, cull.shadowDistance, 1.0f / 3.0f,
                        Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f), out.distances, in.splitFractions);
  in.receiverBounds = c.receivers;
  in.casterBounds = c.casters;
  in.lightForward = Normalized(c.lightDirection);
  FrameAxes(in.lightForward, in.lightRight, in.lightUp);
  in.shadowProjection = c.fit;
  in.shadowNearPlaneOffset = c.nearOffset;
  in.fieldOfView = c.fov;
  in.aspect = c.aspect;
  in.cameraProjection = projection;
  in.cameraToWorld = cameraToWorld;
  // Ties the two halves of the BuiltCase together, so out has to outlive each use of its input.
  in.cullInput = &cull;
}

// Writes one field as the key, its values separated by spaces, and a semicolon. Nine significant
// digits are enough to bring a float back exactly, so the model starts from the same inputs as the
// code under test.
void Put(std::ostringstream& s, const char* key, std::initializer_list<float> values) {
  s << key;
  char buffer[32];
  for (float v : values) {
    std::snprintf(buffer, sizeof(buffer), " %.9g", v);
    s << buffer;
  }
  s << ';';
}

// Puts a whole case on a single line. The model answers with one line per case, which is how the
// test pairs answers with cases.
std::string CaseLine(const CascadeCase& c, const BuiltCase& built) {
  std::ostringstream s;
  Put(s, "count", {static_cast<float>(c.count)});
  Put(s, "map", {static_cast<float>(built.input.mapWidth), static_cast<float>(built.input.mapHeight)});
  Put(s, "fit", {static_cast<float>(c.fit)});
  Put(s, "offset", {c.nearOffset});
  Put(s, "lens", {c.fov, c.aspect});
  Put(s, "ortho", {c.orthographic ? 1.0f : 0.0f, c.orthoSize});
  Put(s, "clip", {c.nearClip, c.farClip, c.qualityDistance});
  // Both split settings go out whatever the count is, so every line has the same fields.
  Put(s, "split2", {1.0f / 3.0f});
  Put(s, "split4", {1.0f / 15.0f, 0.2f, 7.0f / 15.0f});
  // Elements go out in the matrix's storage order, the order in which m[i] counts them.
  const auto putMatrix = [&s](const char* key, const Matrix4x4f& m) {
    s << key;
    char buffer[32];
    for (int i = 0; i < 16; ++i) {
      std::snprintf(buffer, sizeof(buffer), " %.9g", m[i]);
      s << buffer;
    }
    s << ';';
  };
  putMatrix("camera", built.input.cameraToWorld);
  putMatrix("projection", built.input.cameraProjection);
  putMatrix("worldtoclip", built.cull.cullingWorldToClip);
  const ShadowCascadeInput& in = built.input;
  Put(s, "light", {in.lightRight.x, in.lightRight.y, in.lightRight.z, in.lightUp.x, in.lightUp.y, in.lightUp.z,
                   in.lightForward.x, in.lightForward.y, in.lightForward.z});
  Put(s, "casters", {c.casters.m_Min.x, c.casters.m_Min.y, c.casters.m_Min.z, c.casters.m_Max.x, c.casters.m_Max.y,
                     c.casters.m_Max.z});
  Put(s, "receivers", {c.receivers.m_Min.x, c.receivers.m_Min.y, c.receivers.m_Min.z, c.receivers.m_Max.x,
                       c.receivers.m_Max.y, c.receivers.m_Max.z});
  std::string line = s.str();
  // Drops the last semicolon, so that separators stand only between fields and the line ends with
  // the last number.
  line.pop_back();
  return line + "\n";
}

// The script is read from the source tree when the test runs. If the file cannot be opened, the
// result is an empty string, not an error.
std::string ReadModel() {
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/RenderPipeline/shadow_cascade_model.py");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Within 1e-5, relative to scale (the value's own size by default) once that is above 1. A point's
// coordinates are measured against the point's distance from the origin.
void ExpectNear(float actual, double expected, const std::string& what, double scale = 0.0) {
  // An expected 200 allows a difference of 0.002, while an expected 0.01 still allows 0.00001,
  // because the scale does not go below 1.
  EXPECT_LE(std::fabs(actual - expected), 1e-5 * std::max({1.0, std::fabs(expected), scale})) << what;
}

const MinMaxAABB kGroundReceivers(Vector3f(-40, -0.5f, -40), Vector3f(40, 0.5f, 40));
const MinMaxAABB kBoxCasters(Vector3f(-6, 0, -6), Vector3f(6, 8, 6));

// The layout tests pick rows by index (0, 1, 4 and 8), so new rows belong at the end and the
// existing order must stay.
const CascadeCase kCases[] = {
    {"one close", 1, 1024, 0, 2.0f, 60, 1.5f, false, 0, 0.3f, 100, 50, {0, 5, 20}, {0, -0.3f, -1}, {0.3f, -1, 0.2f},
     kBoxCasters, kGroundReceivers},
    {"one stable", 1, 2048, 1, 2.0f, 60, 1.5f, false, 0, 0.3f, 100, 50, {0, 5, 20}, {0, -0.3f, -1}, {0.3f, -1, 0.2f},
     kBoxCasters, kGroundReceivers},
    {"two stable", 2, 2048, 1, 2.0f, 45, 1.777f, false, 0, 0.5f, 200, 80, {3, 10, 30}, {-0.2f, -0.5f, -1},
     {-0.4f, -1, 0.5f}, kBoxCasters, kGroundReceivers},
    {"two close", 2, 2048, 0, 0.0f, 45, 1.777f, false, 0, 0.5f, 200, 80, {3, 10, 30}, {-0.2f, -0.5f, -1},
     {-0.4f, -1, 0.5f}, kBoxCasters, kGroundReceivers},
    {"four stable", 4, 4096, 1, 2.0f, 70, 1.333f, false, 0, 0.1f, 300, 150, {-5, 20, 10}, {0.5f, -0.7f, -1},
     {0.2f, -1, -0.6f}, kBoxCasters, kGroundReceivers},
    {"four close", 4, 4096, 0, 3.0f, 70, 1.333f, false, 0, 0.1f, 300, 150, {-5, 20, 10}, {0.5f, -0.7f, -1},
     {0.2f, -1, -0.6f}, kBoxCasters, kGroundReceivers},
    {"far plane nearer than the distance", 1, 1024, 1, 2.0f, 90, 1.0f, false, 0, 1.0f, 30, 50, {10, 3, 0},
     {-1, -0.1f, 0}, {0, -1, 0.01f}, kBoxCasters, kGroundReceivers},
    {"orthographic stable", 1, 1024, 1, 2.0f, 60, 1.0f, true, 10, 0.3f, 100, 40, {0, 30, 0}, {0, -1, -0.2f},
     {0.5f, -1, 0}, kBoxCasters, kGroundReceivers},
    // The far cascades look past the receivers: close fit leaves them invalid and copies the first.
    {"four close, receivers near", 4, 2048, 0, 2.0f, 60, 1.0f, false, 0, 0.3f, 200, 200, {0, 2, 0}, {0, 0, -1},
     {0.1f, -1, 0.1f}, MinMaxAABB(Vector3f(-2, 0, -8), Vector3f(2, 3, -4)),
     MinMaxAABB(Vector3f(-10, -1, -15), Vector3f(10, 0, -1))},
};

}  // namespace

TEST(ShadowCascadeModel, CascadesMatchTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::string input;
  // Sized once, before anything is built, because growing the vector later would move the cases
  // and leave their cullInput pointers behind.
  std::vector<BuiltCase> built(std::size(kCases));
  // All cases are collected first and sent together, so the Python process is started only once.
  for (size_t i = 0; i < std::size(kCases); ++i) {
    Build(kCases[i], built[i]);
    input += CaseLine(kCases[i], built[i]);
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(ReadModel(), input, &lines)) << "the numpy model did not run";
  ASSERT_EQ(lines.size(), std::size(kCases));

  for (size_t i = 0; i < std::size(kCases); ++i) {
    const CascadeCase& c = kCases[i];
    SCOPED_TRACE(c.name);
    ShadowCascadeResult result;
    // Slots past the cascade count are given known values before the fit, since the comparison at
    // the end reads all four matrices whatever the count.
    for (int k = c.count; k < kMaxShadowCascades; ++k)
      std::fill(result.worldToShadow[k].GetPtr(), result.worldToShadow[k].GetPtr() + 16, 0.0f);
    // The fit has to come first: tiling builds the final matrices from the cascades that it found.
    FitShadowCascades(built[i].input, result);
    TileShadowCascades(built[i].input, result);

    std::istringstream values(lines[i]);
    std::vector<double> expected;
    for (double v; values >> v;) expected.push_back(v);
    // The answer has 5 split distances, then for each cascade a valid flag, two matrices and 4
    // sphere numbers (1 + 32 + 4 = 37), then four matrices of 16. Four cascades make 5 + 148 + 64
    // = 217 numbers.
    ASSERT_EQ(expected.size(), 5u + 37u * c.count + 64u);
    // A cursor into the answer. Every branch below must move it by a cascade's full 37 numbers, or
    // all later comparisons would read the wrong values.
    size_t at = 0;
    for (int k = 0; k < 5; ++k) ExpectNear(built[i].distances[k], expected[at++], "split distance " + std::to_string(k));
    int validCount = 0;
    for (int k = 0; k < c.count; ++k) {
      const ShadowCascade& cascade = result.cascades[k];
      const std::string which = "cascade " + std::to_string(k);
      const bool valid = expected[at++] != 0.0;
      ASSERT_EQ(cascade.valid, valid) << which;
      if (!valid) {
        // The flag is already consumed, so the 32 matrix elements and 4 sphere numbers are left to
        // step over.
        at += 36;
        continue;
      }
      ++validCount;
      for (int e = 0; e < 16; ++e) ExpectNear(cascade.projection[e], expected[at++], which + " projection " + std::to_string(e));
      for (int e = 0; e < 16; ++e) ExpectNear(cascade.worldToView[e], expected[at++], which + " view " + std::to_string(e));
      if (c.fit == 1) {
        // The centre's distance from the origin. A coordinate near zero on a far-away centre
        // carries the rounding error of the large ones, so its tolerance follows this distance.
        const double reach = std::sqrt(expected[at] * expected[at] + expected[at + 1] * expected[at + 1] +
                                       expected[at + 2] * expected[at + 2]);
        ExpectNear(cascade.cullSphereCenter.x, expected[at], which + " sphere x", reach);
        ExpectNear(cascade.cullSphereCenter.y, expected[at + 1], which + " sphere y", reach);
        ExpectNear(cascade.cullSphereCenter.z, expected[at + 2], which + " sphere z", reach);
        ExpectNear(cascade.cullSphereRadius, expected[at + 3], which + " sphere radius");
        ExpectNear(result.splitSpheres[k].w, expected[at + 3] * expected[at + 3], which + " radius squared");
      }
      // Runs for the close fit too, where the four sphere numbers are present but not compared.
      at += 4;
    }
    // Keeps a case from passing merely because both sides called all its cascades invalid.
    EXPECT_GT(validCount, 0) << "every case has a usable cascade";
    for (int k = 0; k < kMaxShadowCascades; ++k)
      for (int e = 0; e < 16; ++e)
        ExpectNear(result.worldToShadow[k][e], expected[at++], "world-to-shadow " + std::to_string(k) + "/" + std::to_string(e));
  }
}

namespace {

// The same sequence as in the model test. Only the slots past the count are zeroed here, so zeros
// found in lower slots are the work of the fit and the tiling.
ShadowCascadeResult FitAndTile(const BuiltCase& built) {
  ShadowCascadeResult result;
  for (int k = built.input.cascadeCount; k < kMaxShadowCascades; ++k)
    std::fill(result.worldToShadow[k].GetPtr(), result.worldToShadow[k].GetPtr() + 16, 0.0f);
  FitShadowCascades(built.input, result);
  TileShadowCascades(built.input, result);
  return result;
}

// Compares exactly, without a tolerance, because the tests use it where one matrix should be a
// plain copy of another.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b) {
  for (int i = 0; i < 16; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

TEST(ShadowCascadeLayout, OneCascadeFillsEverySlotWithItsMatrixAndAddsNoMargin) {
  BuiltCase built;
  Build(kCases[0], built);
  const ShadowCascadeResult result = FitAndTile(built);
  ASSERT_TRUE(result.cascades[0].valid);
  EXPECT_EQ(result.columns, 1);
  EXPECT_EQ(result.rows, 1);
  for (int k = 1; k < 4; ++k) EXPECT_TRUE(SameMatrix(result.worldToShadow[k], result.worldToShadow[0])) << k;
  EXPECT_TRUE(SameMatrix(result.worldToShadow[0], result.cascades[0].worldToShadow));
  // Without the margin the texel is the projection's width over the tile.
  const float width = 2.0f / result.cascades[0].projection.Get(0, 0);
  // An orthographic projection maps its width onto the two units of clip space, so the width is 2
  // over the first element. A margin would make it larger than the fitted area.
  EXPECT_NEAR(result.cascades[0].texelSizeX, width / static_cast<float>(result.tileWidth), 1e-6f);
}

TEST(ShadowCascadeLayout, FourCascadesTileTwoByTwo) {
  BuiltCase built;
  Build(kCases[4], built);
  const ShadowCascadeResult result = FitAndTile(built);
  EXPECT_EQ(result.columns, 2);
  EXPECT_EQ(result.rows, 2);
  EXPECT_EQ(result.tileWidth, 2048);
  EXPECT_EQ(result.tileHeight, 2048);
  // Cascades fill the atlas row by row: cascade 1 sits to the right of cascade 0, and cascade 2
  // starts the second row.
  const float offsets[4][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(result.cascades[k].valid) << k;
    const Matrix4x4f& own = result.cascades[k].worldToShadow;
    const Matrix4x4f& tiled = result.worldToShadow[k];
    for (int c = 0; c < 4; ++c) {
      // Halves the coordinate and adds the tile's offset times the w row. With w at 1, an x of 0.4
      // in cascade 1 becomes 0.4 * 0.5 + 0.5 = 0.7.
      EXPECT_NEAR(tiled.Get(0, c), own.Get(0, c) * 0.5f + offsets[k][0] * own.Get(3, c), 1e-6f) << k;
      EXPECT_NEAR(tiled.Get(1, c), own.Get(1, c) * 0.5f + offsets[k][1] * own.Get(3, c), 1e-6f) << k;
      // Depth is not affected by the tiling, so this row is compared exactly.
      EXPECT_EQ(tiled.Get(2, c), own.Get(2, c)) << k;
    }
  }
  // With more than one cascade each side gets ten texels of margin.
  const ShadowCascade& first = result.cascades[0];
  const float width = 2.0f / first.projection.Get(0, 0);
  const float diameter = 2.0f * first.cullSphereRadius;
  // The ten texels are added once to the full width: a diameter of 100 in a 2048 tile gives 100 +
  // 100 / 2048 * 10, about 100.49.
  EXPECT_NEAR(width, diameter + diameter / 2048.0f * 10.0f, 1e-4f);
}

TEST(ShadowCascadeLayout, WithoutAnyUsableCascadeEverySlotIsZero) {
  for (int count : {1, 2, 4}) {
    CascadeCase c = kCases[4];
    c.count = count;
    // Default-constructed bounds contain no casters, which is what makes all the cascades
    // unusable.
    c.casters = MinMaxAABB();
    BuiltCase built;
    Build(c, built);
    const ShadowCascadeResult result = FitAndTile(built);
    for (int k = 0; k < 4; ++k) {
      // Only cascades below the count are fitted, so the valid flags above it are not looked at,
      // while the matrices are checked in all four slots.
      if (k < count) {
        EXPECT_FALSE(result.cascades[k].valid);
      }
      for (int e = 0; e < 16; ++e) EXPECT_EQ(result.worldToShadow[k][e], 0.0f) << count << " " << k;
    }
  }
}

TEST(ShadowCascadeLayout, AnUnusableCascadeTakesTheLowestUsableMatrix) {
  BuiltCase built;
  // The case whose receivers end well before the far cascades begin, so cascade 3 has nothing to
  // fit.
  Build(kCases[8], built);
  const ShadowCascadeResult result = FitAndTile(built);
  ASSERT_TRUE(result.cascades[0].valid);
  ASSERT_FALSE(result.cascades[3].valid);
  EXPECT_TRUE(SameMatrix(result.worldToShadow[3], result.worldToShadow[0]));
}

TEST(ShadowCascadeLayout, StableFitMovesOnlyInWholeTexels) {
  CascadeCase c = kCases[1];
  float firstWidth = 0.0f;
  for (int step = 0; step < 12; ++step) {
    // Small uneven steps along x and z, so the camera does not happen to move by whole texels
    // itself. Over the twelve steps x goes from 0 to 1.507 and z from 20 to 19.219.
    c.cameraPosition = Vector3f(0.137f * step, 5.0f, 20.0f - 0.071f * step);
    BuiltCase built;
    Build(c, built);
    const ShadowCascadeResult result = FitAndTile(built);
    const ShadowCascade& cascade = result.cascades[0];
    ASSERT_TRUE(cascade.valid);
    const float width = 2.0f / cascade.projection.Get(0, 0);
    const float height = 2.0f / cascade.projection.Get(1, 1);
    EXPECT_FLOAT_EQ(width, height) << "a stable cascade is square";
    if (step == 0) firstWidth = width;
    // A size that changed with the camera would also change the texel size, and shadow edges would
    // shimmer even with a snapped centre.
    EXPECT_NEAR(width, firstWidth, firstWidth * 1e-5f) << "its size does not change as the camera moves";
    // The view's translation along right and up is minus the snapped centre's coordinates there.
    const double alongRight = -cascade.worldToView.Get(0, 3) / cascade.texelSizeX;
    const double alongUp = -cascade.worldToView.Get(1, 3) / cascade.texelSizeY;
    // Dividing by the texel size turns the position into a texel count, which has to be a whole
    // number within 0.002.
    EXPECT_NEAR(alongRight, std::round(alongRight), 2e-3) << step;
    EXPECT_NEAR(alongUp, std::round(alongUp), 2e-3) << step;
  }
}
