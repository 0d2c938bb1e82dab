// The tree wind state: its generator's seeding and the rules its edge cases fix by hand, then 600 advances
// (gusts, direction flips, strength steps, disabled advances, time-only frames) against
// tests/Camera/tree_wind_model.py, a numpy model written apart from the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Camera/TreeWindState.h"

namespace {

// A block whose curves rise with the strength point by point, so every blend is visible.
TreeWindState MakeTree() {
  // The fixture starts from the default TreeWindState and overrides only what is set here, so
  // fields left alone, such as the starting direction, keep the class's own values.
  TreeWindState tree;
  // Fills the whole block with the fractional parts of i * 0.618, scaled into 0.1 to 2.1: i = 1
  // gives about 1.336 and i = 2 about 0.572. Neighbouring entries differ, so a read from the wrong
  // index gives a visibly different result.
  for (int i = 0; i < TreeWindState::kParameterCount; ++i)
    tree.parameters[i] = 0.1f + 2.0f * static_cast<float>(std::fmod(i * 0.6180339, 1.0));
  // The hand-set entries must come after the fill, which writes every index.
  float* P = tree.parameters;
  for (int i = 50; i < 55; ++i) P[i] = 0.0f;  // the first leaf's twitch speed is 0 at low strengths
  P[100] = 2.5f;
  P[316] = 0.7f;
  P[322] = 25.0f;  // a gust may start in a quarter of the advances
  P[323] = 0.15f;
  P[324] = 0.5f;
  P[325] = 0.2f;
  P[326] = 0.8f;
  P[327] = 1.2f;
  P[328] = 1.6f;
  P[329] = 0.1f;
  P[330] = 0.9f;
  P[331] = -0.2f;
  P[332] = 1.4f;
  tree.options[TreeWindState::kOptionScaleBranchAdherence] = true;
  tree.strengthResponse = 2.0f;
  // The direction test's table depends on this 1.5: its exact-opposite row expects the whole of
  // it, its slight turn about half.
  tree.directionResponse = 1.5f;
  tree.anchorOffset = 0.25f;
  tree.anchorDistanceScale = 0.8f;
  // Gusts are on for each tree made here. A test that wants none clears this flag or sets
  // parameter 322 to 0.
  tree.gustsEnabled = true;
  return tree;
}

// The expected words satisfy next = previous * 0x6C078965 + 1 in 32-bit arithmetic, starting from
// the seed itself: 0, 1, 0x6C078966, 0x714ACB3F.
TEST(TreeWindState, TheGeneratorStartsFromSeedZero) {
  GlobalRandomState seeded;
  SeedGlobalRandomState(seeded, 0);
  EXPECT_EQ(seeded.x, 0u);
  EXPECT_EQ(seeded.y, 1u);
  EXPECT_EQ(seeded.z, 0x6C078966u);
  EXPECT_EQ(seeded.w, 0x714ACB3Fu);
  // The draw advances the state it is given, so it works on a copy, and the last check reads that
  // copy's w as it stands after the draw.
  GlobalRandomState copy = seeded;
  const float first = NextTreeWindFraction(copy);
  EXPECT_GE(first, 0.0f);
  EXPECT_LT(first, 1.0f);
  // The fraction is the low 23 bits of w over 2^23. The largest is 8388607 / 8388608, still below
  // 1, and a float holds each such value exactly, so plain equality is right.
  EXPECT_EQ(first, static_cast<float>(copy.w & 0x7FFFFF) / 8388608.0f);
}

// A curve is ten consecutive parameters from a base index, and the strength is scaled by 9 to a
// position among them: 0.5 gives 4.5, halfway between points 4 and 5.
TEST(TreeWindState, CurvesBlendTheirTenPointsByStrength) {
  TreeWindState tree;
  // Squares tell a linear blend from the true curve: halfway between 16 and 25 is 20.5, while 4.5
  // squared is 20.25.
  for (int i = 0; i < 10; ++i) tree.parameters[20 + i] = static_cast<float>(i * i);
  EXPECT_EQ(tree.Curve(20, 1.0f), 81.0f) << "strength 1 reads point 9 alone";
  EXPECT_EQ(tree.Curve(20, 0.5f), 0.5f * 16.0f + 0.5f * 25.0f) << "strength 0.5 blends points 4 and 5 equally";
  EXPECT_EQ(tree.Curve(20, 0.0f), 0.0f);
  EXPECT_EQ(tree.Curve(20, -0.5f), 0.0f) << "below 0: point 0";
}

// Follows one tree through a first, a disabled and a second enabled advance, in that order,
// because each step's length depends on the time the advance before it recorded.
TEST(TreeWindState, TheFirstAdvanceIntegratesNothingAndADisabledOneSetsTheNeutralVectors) {
  TreeWindState tree = MakeTree();
  tree.gustsEnabled = false;
  tree.SetDirectionAndStrength(Vector3f(0, 0, 1), 0.6f);
  // There is no earlier advance to measure from. Were the step counted from time zero, ten seconds
  // would go into the phases and the offset.
  tree.Advance(true, 10.0);
  for (float phase : tree.phases) EXPECT_EQ(phase, 0.0f);
  EXPECT_EQ(tree.globalOffset[0], 0.0f);
  EXPECT_EQ(tree.globalOffset[1], 0.0f);
  tree.Advance(false, 11.0);
  EXPECT_EQ(tree.lastTime, 11.0) << "the disabled period is not integrated later";
  // The disabled advance replaces the wind set above: the vector points along x with strength 0 in
  // w, although 0.6 along z had been asked for.
  const Vector4f& wind = tree.vectors[kTreeWindVector];
  EXPECT_EQ(wind.x, 1.0f);
  EXPECT_EQ(wind.w, 0.0f);
  EXPECT_EQ(tree.vectors[kTreeWindGlobal].z, 1.0f);
  EXPECT_EQ(tree.vectors[kTreeWindLeaf2Ripple].z, 1.0f);
  EXPECT_EQ(tree.vectors[kTreeWindFrondRipple].w, 1.0f);
  // The last recorded time is 11.0, so the step is 0.5 s. Had the disabled advance left the time
  // at 10.0, it would be 1.5 s.
  tree.Advance(true, 11.5);
  // The phase was still 0 before this advance, so after one integrated step it equals the step
  // itself.
  EXPECT_EQ(tree.phases[0], tree.phaseSteps[0]);
  EXPECT_FLOAT_EQ(tree.phaseSteps[0], 0.5f * tree.Curve(0, tree.vectors[kTreeWindVector].w))
      << "one half-second step, not one and a half";
}

TEST(TreeWindState, DirectionTransitionsLastByHowFarTheyTurn) {
  struct Row {
    const char* name;
    Vector3f to;
    // Expected seconds from start to end; 0.0 marks a row in which no transition may start.
    double duration;
  };
  const Row rows[] = {
      {"the exact opposite: the whole response", Vector3f(-1, 0, 0), 1.5},
      {"the same direction again: nothing starts", Vector3f(1, 0, 0), 0.0},
      {"a slight turn: about half of it", Vector3f(0.9998f, 0.02f, 0), 0.75},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a new tree, because the turn is measured from the tree's current direction,
    // which the previous row would have changed.
    TreeWindState tree = MakeTree();
    // A time other than 0 keeps a started transition apart from the untouched directionChangeEnd
    // of 0, and is why the check below takes the difference of end and start.
    tree.SetTime(4.0);
    tree.SetDirectionAndStrength(row.to, 0.0f);
    if (row.duration == 0.0) {
      EXPECT_EQ(tree.directionChangeEnd, 0.0);
      continue;
    }
    EXPECT_NEAR(tree.directionChangeEnd - tree.directionChangeStart, row.duration, 1e-4);
  }
}

TEST(TreeWindState, NoGustStartsWithoutAChance) {
  TreeWindState tree = MakeTree();
  tree.parameters[322] = 0.0f;
  // Taken by value: the generator belongs to no single tree, and a reference would follow its
  // draws and compare equal to itself at the end.
  const GlobalRandomState before = GetTreeWindRandom();
  for (int i = 0; i < 50; ++i) tree.Advance(true, 1.0 + i * 0.1);
  EXPECT_EQ(tree.gustStrength, 0.0f);
  // A tree with no chance of a gust still uses up numbers from the shared generator. Skipping the
  // draw would shift the sequence for whatever draws next.
  EXPECT_NE(GetTreeWindRandom().w, before.w) << "the chance is still drawn";
}

// --- against the model ------------------------------------------------------------------------------
void AppendNumber(std::string& out, double value, const char* format = "%.9g") {
  char text[40];
  std::snprintf(text, sizeof(text), format, value);
  out += text;
}

// Appends one flat array in a fixed order: the vectors, the phases, the two offsets, the gust
// strength, the strength, the direction. The values carry no names, so a change of order here
// needs the same change in the model.
void AppendState(std::string& out, const TreeWindState& tree) {
  out += "[";
  bool first = true;
  auto add = [&](float v) {
    if (!first) out += ",";
    first = false;
    AppendNumber(out, v);
  };
  for (const Vector4f& v : tree.vectors)
    for (int k = 0; k < 4; ++k) add(v[k]);
  for (float phase : tree.phases) add(phase);
  add(tree.globalOffset[0]);
  add(tree.globalOffset[1]);
  add(tree.gustStrength);
  add(tree.strength);
  add(tree.direction.x);
  add(tree.direction.y);
  add(tree.direction.z);
  out += "]";
}

// Runs the engine first and records the setup, the generator's state and each operation as JSON,
// with the engine's state after each advance. The model then replays the record in one process and
// compares.
TEST(TreeWindState, SixHundredAdvancesMatchTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TreeWindState tree = MakeTree();
  std::string json = "{\"setup\":{\"strengthResponse\":";
  AppendNumber(json, tree.strengthResponse);
  json += ",\"directionResponse\":";
  AppendNumber(json, tree.directionResponse);
  json += ",\"anchorOffset\":";
  AppendNumber(json, tree.anchorOffset);
  json += ",\"anchorDistanceScale\":";
  AppendNumber(json, tree.anchorDistanceScale);
  json += ",\"gusts\":1,\"parameters\":[";
  for (int i = 0; i < TreeWindState::kParameterCount; ++i) {
    if (i) json += ",";
    AppendNumber(json, tree.parameters[i]);
  }
  json += "],\"options\":[";
  for (int i = 0; i < TreeWindState::kOptionCount; ++i) json += std::string(i ? "," : "") + (tree.options[i] ? "1" : "0");
  // Written before the first advance draws from it. Earlier tests in the same process may have
  // moved the generator, so the model gets its present state and does not assume the seeded one.
  const GlobalRandomState& random = GetTreeWindRandom();
  json += "]},\"random\":[" + std::to_string(random.x) + "," + std::to_string(random.y) + "," +
          std::to_string(random.z) + "," + std::to_string(random.w) + "],\"ops\":[";
  // Winds in turn: a unit direction, its exact opposite, a slight turn, an unnormalised one; strengths step.
  const Vector3f directions[] = {Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(0.05f, 0, -0.99875f), Vector3f(1, 0.5f, 0.5f),
                                 Vector3f(-0.6f, 0, 0.8f), Vector3f(0.6f, 0, -0.8f)};
  // Seven strengths against six directions, so the pairs shift on the second round. The repeated
  // 0.8 makes one set change the direction without the strength.
  const float strengths[] = {0.3f, 0.8f, 0.8f, 0.1f, 1.0f, 0.0f, 0.55f};
  double t = 3.0;
  float strongestGust = 0.0f;
  bool firstOp = true;
  auto op = [&](const std::string& text) {
    if (!firstOp) json += ",";
    firstOp = false;
    json += text;
  };
  for (int k = 0; k < 600; ++k) {
    // Fifteen sets, at k = 5, 45 and so on to 565. The one at 205 falls among the disabled
    // advances and the one at 405 on a time-only frame, so a wind change is tried in both states.
    if (k % 40 == 5) {
      const Vector3f& d = directions[(k / 40) % 6];
      const float s = strengths[(k / 40) % 7];
      tree.SetDirectionAndStrength(d, s);
      std::string text = "{\"op\":\"set\",\"direction\":[";
      AppendNumber(text, d.x);
      text += ",";
      AppendNumber(text, d.y);
      text += ",";
      AppendNumber(text, d.z);
      text += "],\"strength\":";
      AppendNumber(text, s);
      op(text + "}");
    }
    // Uneven frame steps between about 0.0127 and 0.0207 s: time always moves forward, and a fixed
    // step assumed in place of the real one would show.
    t += 1.0 / 60.0 + 0.004 * std::sin(k * 0.7);
    if (k >= 400 && k < 406) {  // frames whose wind did not change: the time only
      tree.SetTime(t);
      std::string text = "{\"op\":\"time\",\"t\":";
      AppendNumber(text, t, "%.17g");
      op(text + "}");
      continue;
    }
    // Fifteen advances, k = 200 to 214, run disabled; the comparison then goes on through the
    // return to enabled.
    const bool enabled = k < 200 || k >= 215;
    tree.Advance(enabled, t);
    strongestGust = std::max(strongestGust, tree.gustStrength);
    std::string text = std::string("{\"op\":\"advance\",\"enabled\":") + (enabled ? "1" : "0") + ",\"t\":";
    AppendNumber(text, t, "%.17g");
    text += ",\"state\":";
    AppendState(text, tree);
    op(text + "}");
  }
  json += "]}";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  // Standard error joins the output, so a Python traceback appears in the failure message.
  const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                              "/Camera/tree_wind_model.py " + path + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
  // pclose waits for the model to end and gives its status, so the temporary file may be removed
  // only after it.
  const bool ok = pclose(pipe) == 0;
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
  // 600 steps less the 6 time-only frames leave 594 advances. Asking for the count catches a model
  // that exits with 0 after reading only part of the record.
  EXPECT_NE(output.find("ok: 594 advances"), std::string::npos) << output;
  // Without this the match could hold on a run in which the gust code did nothing.
  EXPECT_GT(strongestGust, 0.1f) << "the run has gusts";
}

}  // namespace
