// The render-time modules' rules fixed by hand: the consistency steps of the speed ranges and the sheet,
// the sheet's frame values at half life, and the colour tint's rounding. Whole runs are in
// RenderDataModuleTests.cpp against the numpy model.
#include <gtest/gtest.h>

#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace {

// When the ends cross or meet, one of them is moved to leave a gap of 0.001. For size and colour
// the lower end gives way: (3, 2) becomes (1.999, 2), and the equal pair (5, 5) gets 4.999 below.
TEST(RenderModuleRules, SpeedRangesKeepAThousandthApart) {
  SizeBySpeedModule size;
  size.range = Vector2f(3, 2);
  size.CheckConsistency();
  EXPECT_FLOAT_EQ(size.range.x, 1.999f);
  EXPECT_EQ(size.range.y, 2.0f);
  ColorBySpeedModule color;
  color.range = Vector2f(5, 5);
  color.CheckConsistency();
  EXPECT_FLOAT_EQ(color.range.x, 4.999f);
  RotationBySpeedModule rotation;
  rotation.range = Vector2f(2, 2);
  rotation.CheckConsistency();
  EXPECT_EQ(rotation.range.x, 2.0f) << "here the upper end moves";
  EXPECT_FLOAT_EQ(rotation.range.y, 2.001f);
}

TEST(RenderModuleRules, TheSheetsConsistencyStep) {
  struct Row {
    int32_t tilesY, rowIndex;
    float cycles;
    int32_t tilesYAfter, rowAfter;
    float cyclesAfter;
  };
  // The tile count is raised to at least 1 before the row is clamped against it, so in the second
  // row 0 tiles become 1 and row 2 falls to 0. Row 7 of 4 clamps to 3 and -1 to 0. Cycles lose
  // their fraction (1.9 gives 1, not 2) and stay at 1 or more.
  const Row rows[] = {{4, 7, 1, 4, 3, 1}, {0, 2, 2.7f, 1, 0, 2}, {3, -1, 0.5f, 3, 0, 1}, {2, 1, 1.9f, 2, 1, 1}};
  for (const Row& r : rows) {
    UVModule uv;
    uv.tilesY = r.tilesY;
    uv.rowIndex = r.rowIndex;
    uv.cycles = r.cycles;
    uv.CheckConsistency();
    EXPECT_EQ(uv.tilesY, r.tilesYAfter);
    EXPECT_EQ(uv.rowIndex, r.rowAfter);
    EXPECT_EQ(uv.cycles, r.cyclesAfter);
  }
}

TEST(RenderModuleRules, FrameValuesAtHalfLife) {
  struct Row {
    const char* name;
    int32_t type, rowIndex;
    float cycles, value;
  };
  const Row rows[] = {
      {"whole sheet: value 0.5, tile 8 of 4 x 4", 0, 0, 1, 0.5f},
      {"two cycles wrap to 0", 0, 0, 2, 0.0f},
      {"row 2 of 4: half way along it", 1, 2, 1, 0.625f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UVModule uv;
    uv.enabled = true;
    uv.tilesX = uv.tilesY = 4;
    uv.animationType = row.type;
    uv.rowIndex = row.rowIndex;
    uv.randomRow = false;
    uv.cycles = row.cycles;
    uv.frameOverTime.minMaxState = kMinMaxCurveCurve;
    auto& keys = uv.frameOverTime.maxCurve.GetKeys();
    keys.resize_initialized(2);
    keys[0] = AnimationCurve::Key(0.0f, 0.0f);
    keys[1] = AnimationCurve::Key(1.0f, 1.0f);
    // Slopes of 1 at both ends make the curve a straight line, so its value equals the age
    // fraction and half life reads 0.5. Two cycles turn that into 1.0, which wraps to 0; row 2 of
    // 4 gives (2 + 0.5) / 4 = 0.625.
    keys[0].outSlope = keys[1].inSlope = 1.0f;
    // The keys were written in place through the reference, so whatever the curve cached from
    // before has to be dropped.
    uv.frameOverTime.maxCurve.ClearCache();
    uv.CheckConsistency();
    ParticleArrays particles;
    particles.Resize(1);
    // Lifetime is a percentage of the age, so 50 is half life.
    particles.lifetime[0] = 50.0f;
    particles.randomSeed[0] = 99;
    float frame = -1.0f;
    uv.UpdateFrames(particles, &frame, 0, 1);
    EXPECT_NEAR(frame, row.value, 1e-6f);
    if (row.type == 0 && row.cycles == 1) {
      EXPECT_EQ(static_cast<int>(frame * 16.0f), 8);
    }
  }
}

TEST(RenderModuleRules, ATintHalvesByTheRoundingOf255Times129) {
  ColorModule module;
  module.enabled = true;
  module.gradient.minMaxState = kMinMaxGradientColor;
  module.gradient.maxColor = ColorRGBA32(128, 128, 128, 255);
  ParticleArrays particles;
  particles.Resize(1);
  particles.lifetime[0] = 30.0f;
  particles.randomSeed[0] = 5;
  ColorRGBA32 colour(255, 255, 255, 255);
  module.Update(particles, &colour, 0, 1);
  // 255 * (128 + 1) >> 8 is 32895 >> 8 = 128, where 255 * 128 >> 8 would give 127. Alpha stays
  // whole: 255 * 256 >> 8 = 255.
  EXPECT_EQ(colour, ColorRGBA32(128, 128, 128, 255));
}

}  // namespace
