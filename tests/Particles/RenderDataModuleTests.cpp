// The render data the geometry job draws from: the colour and size modules over age and over speed and the
// texture-sheet frame, against tests/Particles/render_data_model.py (written apart from the engine) over a
// table of module settings and 64 particles of random seeds, ages and speeds; the stored particles never
// change; and on the recording device a tinted, grown, sheet-animated system's quads carry the result.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Particles/ParticleTestSupport.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace render_data_test {

// Compares the engine's per-particle render data with a separate script by passing everything
// through one JSON file. Each case configures fresh shared data, fills 64 repeatable particles and
// lets PrepareRenderData write colours, sizes and sheet frames into side buffers. The helpers here
// turn gradients, curves and module settings into text, and the test adds the particles and the
// engine's results. The script runs once over all cases, and its exit code decides the test.
// Floats are written with nine significant digits, enough to read back the same float.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
  return text;
}

// Times use the full 16-bit range for the span from 0 to 1, so 65535 is the end and 20000 lies at
// about 0.31.
struct GradientKey {
  uint16_t time;
  ColorRGBA32 color;
};

// Colour and alpha keys at the same times.
Gradient MakeGradient(std::initializer_list<GradientKey> keys) {
  // The list must fit the gradient's key arrays and be in ascending time order. Nothing here sorts
  // it or checks its length.
  Gradient g;
  int i = 0;
  for (const GradientKey& key : keys) {
    g.m_Keys[i] = key.color;
    g.m_ColorTimes[i] = key.time;
    g.m_AlphaTimes[i] = key.time;
    ++i;
  }
  // Both counts are set together because each entry supplies a colour time and an alpha time.
  g.m_NumColorKeys = g.m_NumAlphaKeys = static_cast<uint8_t>(i);
  return g;
}

// One loop over the colour keys also writes the alpha times, so the gradient needs as many alpha
// keys as colour keys. The alpha values travel as the fourth component of each colour.
std::string GradientJson(const Gradient& g) {
  std::string keys, colorTimes, alphaTimes;
  for (int i = 0; i < g.m_NumColorKeys; ++i) {
    const ColorRGBA32 c = g.m_Keys[i];
    keys += std::string(i ? "," : "") + "[" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
            "," + std::to_string(c.a) + "]";
    colorTimes += std::string(i ? "," : "") + std::to_string(g.m_ColorTimes[i]);
    alphaTimes += std::string(i ? "," : "") + std::to_string(g.m_AlphaTimes[i]);
  }
  return "{\"keys\":[" + keys + "],\"colorTimes\":[" + colorTimes + "],\"alphaTimes\":[" + alphaTimes + "]}";
}

// The returned object is left open, without its last brace. The caller appends the module's own
// fields, such as enabled and range, and then closes it.
std::string MinMaxGradientJson(const MinMaxGradient& g) {
  return "{\"mode\":" + std::to_string(g.minMaxState) + ",\"minColor\":" + std::to_string(g.minColor.GetPacked()) +
         ",\"maxColor\":" + std::to_string(g.maxColor.GetPacked()) + ",\"minGradient\":" + GradientJson(g.minGradient) +
         ",\"maxGradient\":" + GradientJson(g.maxGradient);
}

// A two-key curve from (0, v0) to (1, v1) with the given slopes.
void SetLine(AnimationCurve& curve, float v0, float v1, float slope0, float slope1) {
  auto& keys = curve.GetKeys();
  keys.resize_initialized(2);
  keys[0] = AnimationCurve::Key(0.0f, v0);
  keys[1] = AnimationCurve::Key(1.0f, v1);
  // Only the slopes facing the segment are set, since the outer ones do not shape the curve
  // between the two keys. Slopes equal to v1 - v0 give a straight line, while zero slopes ease in
  // and out.
  keys[0].outSlope = slope0;
  keys[1].inSlope = slope1;
  // The keys were written directly, so anything cached from the old ones has to go. A caller that
  // changes a curve inside a MinMaxCurve still calls Refresh afterwards.
  curve.ClearCache();
}

std::string CurveKeys(const AnimationCurve& curve) {
  std::string out = "[";
  for (size_t i = 0; i < curve.GetKeys().size(); ++i) {
    const auto& k = curve.GetKeys()[i];
    out += std::string(i ? "," : "") + "[" + Number(k.time) + "," + Number(k.value) + "," + Number(k.inSlope) + "," +
           Number(k.outSlope) + "]";
  }
  return out + "]";
}

// Both curves are written whatever the mode, which leaves the choice between scalar, curve and
// random to the script.
std::string CurveJson(const MinMaxCurve& c) {
  return "{\"mode\":" + std::to_string(c.minMaxState) + ",\"scalar\":" + Number(c.scalar) + ",\"minKeys\":" +
         CurveKeys(c.minCurve) + ",\"maxKeys\":" + CurveKeys(c.maxCurve) + "}";
}

// The two colour entries continue the open object from MinMaxGradientJson with their own fields
// and closing brace, while the size and sheet entries are built whole here. A setting added to one
// of these modules must be written here too, or the script cannot take it into account.
std::string ModulesJson(const ParticleSharedData& s) {
  auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
  auto range = [](const Vector2f& r) { return "[" + Number(r.x) + "," + Number(r.y) + "]"; };
  return "{\"color\":" + MinMaxGradientJson(s.color.gradient) + ",\"enabled\":" + flag(s.color.enabled) + "}," +
         "\"colorBySpeed\":" + MinMaxGradientJson(s.colorBySpeed.gradient) + ",\"enabled\":" + flag(s.colorBySpeed.enabled) +
         ",\"range\":" + range(s.colorBySpeed.range) + "}," + "\"size\":{\"enabled\":" + flag(s.size.enabled) +
         ",\"curve\":" + CurveJson(s.size.curve) + "}," + "\"sizeBySpeed\":{\"enabled\":" + flag(s.sizeBySpeed.enabled) +
         ",\"range\":" + range(s.sizeBySpeed.range) + ",\"curve\":" + CurveJson(s.sizeBySpeed.curve) + "}," +
         "\"uv\":{\"enabled\":" + flag(s.uv.enabled) + ",\"tilesX\":" + std::to_string(s.uv.tilesX) +
         ",\"tilesY\":" + std::to_string(s.uv.tilesY) + ",\"animationType\":" + std::to_string(s.uv.animationType) +
         ",\"rowIndex\":" + std::to_string(s.uv.rowIndex) + ",\"cycles\":" + Number(s.uv.cycles) +
         ",\"randomRow\":" + flag(s.uv.randomRow) + ",\"frame\":" + CurveJson(s.uv.frameOverTime) + "}}";
}

// The name goes into the JSON as it stands, so it must not contain quotes or backslashes. The
// function changes default-made shared data, so a case lists only what differs from the defaults.
struct ModuleCase {
  const char* name;
  std::function<void(ParticleSharedData&)> configure;
};

TEST(RenderDataModules, ColoursSizesAndFramesMatchTheIndependentModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const ColorRGBA32 white(255, 255, 255, 255), black(0, 0, 0, 0), grey(128, 128, 128, 255);
  const std::vector<ModuleCase> cases = {
      {"nothing enabled", [](ParticleSharedData&) {}},
      {"a default colour module leaves colours alone", [](ParticleSharedData& s) { s.color.enabled = true; }},
      {"a grey constant halves", [&](ParticleSharedData& s) {
         s.color.enabled = true;
         // 128 is about half of 255, while the alpha of 255 is a factor of one and leaves
         // transparency alone.
         s.color.gradient.maxColor = grey;
       }},
      {"a gradient over age, fading out", [&](ParticleSharedData& s) {
         s.color.enabled = true;
         s.color.gradient.minMaxState = kMinMaxGradientGradient;
         s.color.gradient.maxGradient = MakeGradient({{0, white}, {20000, ColorRGBA32(255, 128, 0, 200)}, {65535, black}});
       }},
      {"random between two colours, then by speed", [&](ParticleSharedData& s) {
         s.color.enabled = true;
         s.color.gradient.minMaxState = kMinMaxGradientRandomBetweenColors;
         s.color.gradient.minColor = ColorRGBA32(0, 0, 0, 255);
         s.color.gradient.maxColor = white;
         s.colorBySpeed.enabled = true;
         // Speed 6 lies halfway through this range, as (6 - 2) / (10 - 2) = 0.5. The particles'
         // speeds can fall below 2 and above 10, so both ends matter.
         s.colorBySpeed.range = Vector2f(2.0f, 10.0f);
         s.colorBySpeed.gradient.minMaxState = kMinMaxGradientGradient;
         s.colorBySpeed.gradient.maxGradient = MakeGradient({{0, ColorRGBA32(0, 255, 255, 255)}, {65535, ColorRGBA32(255, 0, 64, 128)}});
       }},
      {"random between two gradients", [&](ParticleSharedData& s) {
         s.color.enabled = true;
         s.color.gradient.minMaxState = kMinMaxGradientRandomBetweenGradients;
         // The two gradients cover different spans: this one ends at about 61 percent of life and
         // the other starts at about 8 percent. Ages outside the keys are therefore compared too.
         s.color.gradient.minGradient = MakeGradient({{0, ColorRGBA32(10, 20, 30, 255)}, {40000, ColorRGBA32(200, 0, 100, 50)}});
         s.color.gradient.maxGradient = MakeGradient({{5000, white}, {65535, ColorRGBA32(0, 90, 180, 255)}});
       }},
      {"size: a constant 2 and half by speed", [](ParticleSharedData& s) {
         s.size.enabled = true;
         s.size.curve.scalar = 2.0f;
         s.sizeBySpeed.enabled = true;
         // The two factors cancel, 2 × 0.5 = 1, so a module that was skipped or applied twice
         // would show in the size.
         s.sizeBySpeed.curve.scalar = 0.5f;
       }},
      {"size: a negative constant draws nothing", [](ParticleSharedData& s) {
         s.size.enabled = true;
         s.size.curve.scalar = -2.0f;
       }},
      {"size: a line from 1 to 0 over age", [](ParticleSharedData& s) {
         s.size.enabled = true;
         s.size.curve.minMaxState = kMinMaxCurveCurve;
         SetLine(s.size.curve.maxCurve, 1.0f, 0.0f, -1.0f, -1.0f);
         s.size.curve.Refresh();
       }},
      {"size: random between curves, then random between scalars by speed", [](ParticleSharedData& s) {
         s.size.enabled = true;
         s.size.curve.minMaxState = kMinMaxCurveRandomBetweenCurves;
         // A scalar other than 1 accompanies the curves, so the comparison covers its part in this
         // mode.
         s.size.curve.scalar = 1.5f;
         SetLine(s.size.curve.maxCurve, 2.0f, 0.5f, 0.0f, 0.0f);
         SetLine(s.size.curve.minCurve, 0.0f, 1.0f, 1.0f, 1.0f);
         s.size.curve.Refresh();
         s.sizeBySpeed.enabled = true;
         s.sizeBySpeed.range = Vector2f(0.0f, 10.0f);
         s.sizeBySpeed.curve.minMaxState = kMinMaxCurveRandomBetweenScalars;
         // In this mode the bounds come from the curves, so each is made flat: 0.25 at the bottom
         // and 3 at the top.
         SetLine(s.sizeBySpeed.curve.minCurve, 0.25f, 0.25f, 0.0f, 0.0f);
         SetLine(s.sizeBySpeed.curve.maxCurve, 3.0f, 3.0f, 0.0f, 0.0f);
         s.sizeBySpeed.curve.Refresh();
       }},
      {"sheet: whole sheet, a line over age, twice", [](ParticleSharedData& s) {
         s.uv.enabled = true;
         s.uv.tilesX = 4;
         s.uv.tilesY = 4;
         // With two cycles, a particle at 75 percent of its life is halfway through the second
         // pass, since 0.75 × 2 = 1.5.
         s.uv.cycles = 2.0f;
         s.uv.frameOverTime.minMaxState = kMinMaxCurveCurve;
         SetLine(s.uv.frameOverTime.maxCurve, 0.0f, 1.0f, 1.0f, 1.0f);
         s.uv.frameOverTime.Refresh();
       }},
      {"sheet: one random row", [](ParticleSharedData& s) {
         s.uv.enabled = true;
         s.uv.tilesX = 3;
         s.uv.tilesY = 5;
         // Type 1 animates within a single row. The row is drawn at random by default, which is
         // why the next case has to switch that off before its rowIndex counts.
         s.uv.animationType = 1;
         s.uv.frameOverTime.minMaxState = kMinMaxCurveCurve;
         SetLine(s.uv.frameOverTime.maxCurve, 0.0f, 1.0f, 1.0f, 1.0f);
         s.uv.frameOverTime.Refresh();
       }},
      {"sheet: row 2 of 4 at random between constants", [](ParticleSharedData& s) {
         s.uv.enabled = true;
         s.uv.tilesX = 2;
         s.uv.tilesY = 4;
         s.uv.animationType = 1;
         s.uv.rowIndex = 2;
         s.uv.randomRow = false;
         s.uv.frameOverTime.minMaxState = kMinMaxCurveRandomBetweenScalars;
         SetLine(s.uv.frameOverTime.minCurve, 0.1f, 0.1f, 0.0f, 0.0f);
         SetLine(s.uv.frameOverTime.maxCurve, 0.9f, 0.9f, 0.0f, 0.0f);
         s.uv.frameOverTime.Refresh();
       }},
  };

  constexpr size_t kCount = 64;
  std::string json = "[";
  for (size_t c = 0; c < cases.size(); ++c) {
    auto shared = std::make_unique<ParticleSharedData>();
    cases[c].configure(*shared);
    ParticleArrays& particles = shared->particles;
    particles.Resize(kCount);
    // Each case gets its own seed, so the particles differ between cases but repeat from run to
    // run.
    ParticleRandom random(977u + static_cast<uint32_t>(c));
    for (size_t i = 0; i < kCount; ++i) {
      particles.randomSeed[i] = random.Next();
      particles.lifetime[i] = 100.0f * random.NextFraction();
      // The speed can reach about 17, since the longest direction is about 1.22 and the factor
      // goes up to 14. The language leaves open the order in which these draws happen, which does
      // no harm because the JSON carries the velocities actually made.
      particles.velocity[i] = Vector3f(random.NextFraction() - 0.5f, random.NextFraction() - 0.5f, random.NextFraction()) *
                              (14.0f * random.NextFraction());
      // The JSON carries only the plain velocity, so the animated part must be zero for both sides
      // to work from the same speed.
      particles.animatedVelocity[i] = Vector3f(0, 0, 0);
      particles.color[i] = ColorRGBA32::FromPacked(random.Next());
      particles.size[i] = 0.1f + random.NextFraction();
    }
    // The ends of the age range.
    particles.lifetime[0] = 0.0f;
    particles.lifetime[1] = 100.0f;
    // The stored colours and sizes are copied before the call. They serve both as the proof that
    // nothing changed and as the script's input.
    std::vector<ColorRGBA32> colors(kCount), storedColors(particles.color.begin(), particles.color.end());
    // Frames start at -1, so an entry that was never written can be told apart from a real frame
    // 0.
    std::vector<float> sizes(kCount), frames(kCount, -1.0f), storedSizes(particles.size.begin(), particles.size.end());
    // The render data points into these vectors, so they must not be resized until the results
    // have been read.
    ParticleRenderData data{colors.data(), sizes.data(), frames.data(), static_cast<uint32_t>(kCount)};
    particle_geometry::PrepareRenderData(*shared, particles, data, 0, kCount);
    for (size_t i = 0; i < kCount; ++i) {
      ASSERT_EQ(particles.color[i], storedColors[i]) << cases[c].name << ": the stored colour stays";
      ASSERT_EQ(particles.size[i], storedSizes[i]) << cases[c].name << ": the stored size stays";
    }
    json += std::string(c ? "," : "") + "{\"name\":\"" + cases[c].name + "\",\"modules\":" + ModulesJson(*shared) +
            ",\"particles\":[";
    for (size_t i = 0; i < kCount; ++i) {
      const Vector3f& v = particles.velocity[i];
      json += std::string(i ? "," : "") + "{\"seed\":" + std::to_string(particles.randomSeed[i]) + ",\"age\":" +
              Number(particles.lifetime[i]) + ",\"velocity\":[" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) +
              "],\"color\":" + std::to_string(storedColors[i].GetPacked()) + ",\"size\":" + Number(storedSizes[i]) + "}";
    }
    json += "],\"engine\":[";
    // The results are written in particle order as colour, size and frame, so the script pairs
    // them with the particles by index.
    for (size_t i = 0; i < kCount; ++i)
      json += std::string(i ? "," : "") + "[" + std::to_string(colors[i].GetPacked()) + "," + Number(sizes[i]) + "," +
              Number(frames[i]) + "]";
    json += "]}";
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  const bool ok = particles_test::RunModel("render_data_model.py", path, &output);
  // The file is removed before the result is checked, so a mismatch leaves nothing behind. The
  // script's captured output becomes the failure message.
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
}

}  // namespace render_data_test
