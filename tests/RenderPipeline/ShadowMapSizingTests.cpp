// The sizes, formats, split distances and memory budget of shadow maps on tables of lights and devices.
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/RenderPipeline/ShadowMaps.h"

// Entries past the requested count are still filled: each is the one before times 1.01, so one
// split over 0.3 to 50 gives 50, then 50.5, then 51.005. The fractions in f go on the same way,
// from 1 at the far distance to 1.01.
TEST(ShadowSplits, DistancesPastTheCountGrowByOnePercentPerStep) {
  float d[kShadowSplitCount];
  float f[kShadowSplitCount];
  CalculateShadowSplits(1, 0.3f, 50.0f, 1.0f / 3.0f, Vector3f(0.1f, 0.2f, 0.5f), d, f);
  EXPECT_EQ(d[0], 0.3f);
  EXPECT_EQ(d[1], 50.0f);
  EXPECT_EQ(d[2], 50.5f);
  // The expected value repeats the float multiplications in the same order, so exact equality can
  // be asked for. The decimal literals below are rounded differently and need the tolerance of
  // EXPECT_FLOAT_EQ.
  EXPECT_EQ(d[3], 50.5f * 1.01f);
  EXPECT_EQ(d[4], 50.5f * 1.01f * 1.01f);
  EXPECT_FLOAT_EQ(d[3], 51.005f);
  EXPECT_FLOAT_EQ(d[4], 51.51505f);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], 1.0f);
  EXPECT_EQ(f[2], 1.01f);

  // Two splits use the single fraction: 1 + 0.25 x (41 - 1) = 11. Four splits use the vector
  // instead, whose 0.1, 0.2 and 0.5 of the range 0 to 100 give 10, 20 and 50.
  CalculateShadowSplits(2, 1.0f, 41.0f, 0.25f, Vector3f(0.1f, 0.2f, 0.5f), d, f);
  EXPECT_EQ(d[1], 11.0f);
  EXPECT_EQ(d[2], 41.0f);
  EXPECT_EQ(d[3], 41.0f * 1.01f);
  CalculateShadowSplits(4, 0.0f, 100.0f, 0.25f, Vector3f(0.1f, 0.2f, 0.5f), d, f);
  EXPECT_FLOAT_EQ(d[1], 10.0f);
  EXPECT_FLOAT_EQ(d[2], 20.0f);
  EXPECT_FLOAT_EQ(d[3], 50.0f);
  EXPECT_EQ(d[4], 100.0f);
  EXPECT_EQ(f[4], 1.0f);
}

// The first two rows meet every condition and get the count of the quality level, 4 or 2. Each of
// the next four breaks just one condition and falls back to a single cascade.
TEST(ShadowSplits, OnlyADirectionalLightSeenInPerspectiveWithScreenSpaceShadowsGetsCascades) {
  struct Case {
    int32_t type;
    bool orthographic, screenSpace;
    int32_t quality;
    int expected;
  } cases[] = {
      {1, false, true, 4, 4}, {1, false, true, 2, 2},  {1, false, false, 4, 1}, {1, true, true, 4, 1},
      {0, false, true, 4, 1}, {2, false, true, 4, 1},  {1, false, true, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetShadowCascadeCount(c.type, c.orthographic, c.screenSpace, c.quality), c.expected)
        << c.type << c.orthographic << c.screenSpace << c.quality;
}

// The order of the steps shows in the floor rows: 10 px x 3.8 = 38 rounds up to 64, the shift by 3
// makes 8, and the floor of 32 applies last. Two cascades halve the height only, 2048 x 1024,
// while four keep the square.
TEST(ShadowMapSize, SizesFollowTheLightsScreenSizeAndTheDevice) {
  struct Case {
    const char* name;
    int32_t type;
    // The rect sizes are fractions of the screen and the pixel sizes are the camera's; the
    // directional rows leave the rect at 0 because their size comes from the pixels alone.
    float rectW, rectH, pixelW, pixelH;
    int32_t shift, memory, cascades;
    int32_t width, height;
  } cases[] = {
      // 1000 px x 3.8 = 3800 -> 4096, capped at 4096 with much memory and 2048 with little.
      {"directional", 1, 0, 0, 1000, 600, 0, 512, 1, 4096, 4096},
      {"directional, little memory", 1, 0, 0, 1000, 600, 0, 256, 1, 2048, 2048},
      {"directional, two cascades", 1, 0, 0, 500, 300, 0, 512, 2, 2048, 1024},
      {"directional, four cascades", 1, 0, 0, 500, 300, 0, 512, 4, 2048, 2048},
      {"directional, lowest resolution", 1, 0, 0, 500, 300, 3, 512, 1, 256, 256},
      {"directional, floor", 1, 0, 0, 10, 5, 3, 512, 1, 32, 32},
      // Spot: e = max(0.25 x 800, 0.5 x 600) = 300; x 2 = 600 -> 1024.
      {"spot", 0, 0.25f, 0.5f, 800, 600, 0, 512, 1, 1024, 1024},
      {"spot, shifted", 0, 0.25f, 0.5f, 800, 600, 1, 512, 1, 512, 512},
      {"spot, cap", 0, 1, 1, 4000, 3000, 0, 256, 1, 1024, 1024},
      {"spot, floor", 0, 0.01f, 0.01f, 100, 100, 0, 512, 1, 16, 16},
      // Point: e = 300 -> 512, capped at 512 with little memory and the cube limit.
      {"point", 2, 0.25f, 0.5f, 800, 600, 0, 512, 1, 512, 512},
      {"point, cap", 2, 1, 1, 4000, 3000, 0, 256, 1, 512, 512},
      {"point, cube limit", 2, 1, 1, 4000, 3000, 0, 512, 1, 256, 256},
      {"area", 3, 1, 1, 4000, 3000, 0, 512, 1, 128, 128},
  };
  for (const Case& c : cases) {
    ShadowMapSizeInput input;
    input.lightType = c.type;
    input.screenRectWidth = c.rectW;
    input.screenRectHeight = c.rectH;
    input.cameraPixelWidth = c.pixelW;
    input.cameraPixelHeight = c.pixelH;
    input.resolutionShift = c.shift;
    input.videoMemoryMB = c.memory;
    input.maxTextureSize = 8192;
    // The comparison goes through std::string so that it tests the text and not the pointer. Only
    // this row gets a cube limit low enough to decide the result.
    input.maxCubeMapSize = std::string(c.name) == "point, cube limit" ? 256 : 4096;
    input.cascadeCount = c.cascades;
    int32_t width = 0, height = 0;
    CalculateShadowMapSize(input, width, height);
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
  }
  // A power of two is returned unchanged, and one more than it goes to the next: 1025 gives 2048.
  EXPECT_EQ(NextPowerOfTwoAtLeast(1024), 1024);
  EXPECT_EQ(NextPowerOfTwoAtLeast(1025), 2048);
  EXPECT_EQ(NextPowerOfTwoAtLeast(1), 1);
}

namespace {
// Supports receives nothing but the format number, so the table it answers from has to live
// outside the test and is shared by all rows.
bool g_Supported[32];
// The range check comes first, so a negative or too large format answers false without reading
// outside the table.
bool Supports(int32_t format) { return format >= 0 && format < 32 && g_Supported[format]; }
}  // namespace

// Point lights try 14, then 12, then 15, whatever order the row lists them in, and give -1 when
// none is supported. On GL ES only format 0 counts, so a device offering just 14 still gets -1.
TEST(ShadowMapFormat, FormatsFollowTheDevice) {
  struct Case {
    const char* name;
    int32_t type;
    bool point, gles, native;
    std::initializer_list<int> supported;
    int32_t format;
    bool cube;
  } cases[] = {
      {"directional native", 1, true, false, true, {}, 3, false},
      {"spot plain depth", 0, true, false, false, {}, 1, false},
      {"point, first of 14, 12, 15", 2, true, false, false, {12, 14, 15}, 14, true},
      {"point, second choice", 2, true, false, false, {12, 15}, 12, true},
      {"point, last choice", 2, true, false, false, {15}, 15, true},
      {"point, none", 2, true, false, false, {0}, -1, false},
      {"point, no cube shadows", 2, false, false, false, {14}, -1, false},
      {"point, GL ES", 2, true, true, false, {0, 14}, 0, true},
      {"point, GL ES without format 0", 2, true, true, false, {14}, -1, true},
  };
  for (const Case& c : cases) {
    // Clearing first keeps the formats of the previous row from leaking into this one.
    for (bool& s : g_Supported) s = false;
    for (int f : c.supported) g_Supported[f] = true;
    ShadowFormatCaps caps;
    caps.pointLightShadows = c.point;
    caps.openGLESLevel = c.gles;
    caps.nativeShadowMaps = c.native;
    caps.supportsFormat = Supports;
    bool cube = false;
    EXPECT_EQ(ChooseShadowMapFormat(c.type, caps, cube), c.format) << c.name;
    // The cube flag is compared only when a format was found; for -1 the table's value is not
    // checked.
    if (c.format >= 0) {
      EXPECT_EQ(cube, c.cube) << c.name;
    }
  }
}

namespace {
// Starting from a 64-bit 4 makes the whole product 64-bit; 32768 x 16384 x 4 = 2^31 would already
// overflow int32_t.
int64_t FourBytesPerTexel(int32_t width, int32_t height, void*) { return int64_t{4} * width * height; }
}  // namespace

// The memory size is in megabytes but the amount in use is in bytes, hence the shifts by 20. When
// nothing fits, the result is false and the sizes still hold the last halving: 20 x 9 is halved
// once to 10 x 4, as 9 is already below 10.
TEST(ShadowMapBudget, MapsShrinkToThirtyPercentOfFreeMemoryAndNotBelowFiveTexels) {
  struct Case {
    int32_t memoryMB;
    int64_t inUse;
    int32_t width, height;
    bool fits;
    int32_t outWidth, outHeight;
  } cases[] = {
      // 100 MB, none used: 30 720 KB; 2048^2 x 4 = 16 384 KB fits.
      {100, 0, 2048, 2048, true, 2048, 2048},
      // 40 MB: 12 288 KB; 16 384 KB does not fit, 4 096 KB does.
      {40, 0, 2048, 2048, true, 1024, 1024},
      // 40 MB with 30 MB in use: 3 072 KB; 1024^2 x 4 = 4 096 KB -> 512.
      {40, int64_t{30} << 20, 2048, 2048, true, 512, 512},
      // Nothing free: the halving stops after starting from a height below 10; 4 x 4 is too small.
      {1, int64_t{1} << 20, 64, 64, false, 4, 4},
      {1, int64_t{1} << 20, 20, 9, false, 10, 4},
  };
  for (const Case& c : cases) {
    // The sizes are changed in place, so each row works on copies and the messages can still print
    // the starting width.
    int32_t width = c.width, height = c.height;
    EXPECT_EQ(FitShadowMapToMemoryBudget(c.memoryMB, c.inUse, FourBytesPerTexel, nullptr, width, height), c.fits)
        << c.memoryMB << " " << c.width;
    EXPECT_EQ(width, c.outWidth) << c.memoryMB << " " << c.width;
    EXPECT_EQ(height, c.outHeight) << c.memoryMB << " " << c.width;
  }
}
