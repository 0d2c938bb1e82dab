// The texture scaler on the program's own class library against an
// independent numpy model (scaler_model.py): its bands on the engine's job system and its refusals.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ShellTestSupport.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/Runtime.h"

namespace texture_scaler_test {
namespace {

using namespace shell_test;
using Colour = OrvexEngine_Color_t;

// Gives the live static fields of a class in Game.Shell, so a test can look at what the last
// managed call left behind. Class::Init and the static constructor run before the pointer is
// taken, which makes the read valid even if no managed code has touched the class yet. The cast is
// unchecked: Statics must be the fields struct of the class that is named.
template <class Statics>
Statics* ShellStatics(const char* name) {
  TravikClass* klass = GameClass("Game.Shell", name);
  travik::vm::Class::Init(klass);
  travik::vm::Runtime::RunStaticConstructor(klass);
  return static_cast<Statics*>(klass->staticFields);
}

std::string RaisedName(const std::function<void()>& body) {
  try {
    body();
  } catch (const TravikExceptionWrapper& raised) {
    return raised.exception->klass->name;
  }
  return "<none>";
}

TravikClass* EngineClass(const char* name) {
  return travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine")), "OrvexEngine", name);
}

// m_World is a member, so it exists before SetUp and is destroyed only after TearDown. The
// textures in m_Made are therefore destroyed while the shell's world still stands.
class TextureScalerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Another user in the process may already have made the job system. m_OwnsJobs records whether
    // this fixture did, and TearDown destroys it only in that case.
    if (!IsJobSystemCreated()) {
      CreateJobSystem();
      m_OwnsJobs = true;
    }
  }
  void TearDown() override {
    for (void* object : m_Made) OrvexEngine_Object_DestroyImmediate(nullptr, static_cast<OrvexEngine_Object_o*>(object), true, nullptr);
    if (m_OwnsJobs) DestroyJobSystem();
  }

  // A readable texture of the bytes (RGBA, bottom row first).
  OrvexEngine_Texture2D_o* Texture(int32_t width, int32_t height, const std::string& bytes) {
    auto* texture = reinterpret_cast<OrvexEngine_Texture2D_o*>(travik_object_new(EngineClass("Texture2D")));
    OrvexEngine_Texture2D_ctor(texture, width, height, nullptr);
    m_Made.push_back(texture);
    TravikArray* colours = travik_array_new(EngineClass("Color"), width * height);
    auto* out = static_cast<Colour*>(TravikArrayElements(colours));
    for (int32_t i = 0; i < width * height; ++i) {
      // The step through uint8_t matters where char is signed: byte 0x80 must become 128 / 255 =
      // 0.502, not -128 / 255. Channel c of pixel i sits at 4 * i + c, so pixel 2's blue is byte
      // 10.
      auto channel = [&](int c) { return static_cast<float>(static_cast<uint8_t>(bytes[4 * i + c])) / 255.0f; };
      out[i] = {channel(0), channel(1), channel(2), channel(3)};
    }
    OrvexEngine_Texture2D_SetPixels_All(texture, colours, nullptr);
    OrvexEngine_Texture2D_Apply(texture, false, false, nullptr);
    return texture;
  }
  // The standard fixes the sequence of mt19937, so a seed gives the same picture on each run and a
  // failing case can be repeated.
  static std::string RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
    return bytes;
  }
  // Feeds the source bytes to the Python model on standard input and reads raw floats back, four
  // per destination pixel: a 4x4 result is 64 floats in 256 bytes. They are copied with memcpy and
  // not converted, so the script must write floats in this machine's own format. A failed script
  // is reported here, but the test goes on with whatever was printed.
  static std::vector<float> Model(int32_t w, int32_t h, int32_t w2, int32_t h2, bool bilinear, const std::string& bytes) {
    int status = -1;
    const std::string out = RunPython(build_paths::kScalerModel,
                                      {"scale", std::to_string(w), std::to_string(h), std::to_string(w2), std::to_string(h2), bilinear ? "bilinear" : "nearest"},
                                      &status, bytes);
    EXPECT_EQ(0, status);
    std::vector<float> floats(out.size() / sizeof(float));
    std::memcpy(floats.data(), out.data(), floats.size() * sizeof(float));
    return floats;
  }
  // The scaler keeps its arrays, ratios and band counts in static fields, so what is read here
  // belongs to the latest Scale call.
  static Game_Shell_TextureScaler_StaticFields* State() { return ShellStatics<Game_Shell_TextureScaler_StaticFields>("TextureScaler"); }

  ShellWorld m_World;
  std::vector<void*> m_Made;
  bool m_OwnsJobs = false;
};

// Source size w by h, destination size w2 by h2.
struct ScaleCase {
  int32_t w, h, w2, h2;
  bool bilinear;
};

TEST_F(TextureScalerTest, EveryBandMatchesTheModelAndTheTextureTakesTheNewSize) {
  const ScaleCase cases[] = {
      {2, 2, 4, 4, true},     // the ratios are a quarter; the last pixel mixes all four at 0.75
      {1, 1, 3, 3, true},     // a single pixel: both second samples are the first
      {1, 5, 4, 7, true},     // one column
      {5, 1, 7, 2, true},     // one row
      {37, 23, 64, 50, true}, {64, 64, 17, 9, true}, {3, 40, 5, 3, true},
      {30, 20, 7, 45, false}, {5, 9, 12, 4, false}, {1, 1, 2, 3, false},
  };
  // The seed moves on with each case, from 1 to 10, so no two cases share a random stream.
  uint32_t seed = 1;
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.w2) + "x" + std::to_string(c.h2) +
                 (c.bilinear ? " bilinear" : " nearest"));
    const std::string bytes = RandomBytes(static_cast<size_t>(c.w * c.h * 4), seed++);
    OrvexEngine_Texture2D_o* texture = Texture(c.w, c.h, bytes);
    Game_Shell_TextureScaler_Scale(nullptr, texture, c.w2, c.h2, c.bilinear, nullptr);
    const std::vector<float> expected = Model(c.w, c.h, c.w2, c.h2, c.bilinear, bytes);
    // Both lengths are asserted before the loops, which index the two arrays with one counter. The
    // managed length counts colours and the model's counts floats: 16 against 64 for a 4x4 result.
    ASSERT_EQ(expected.size(), static_cast<size_t>(c.w2 * c.h2 * 4));
    auto* state = State();
    ASSERT_EQ(static_cast<uint32_t>(c.w2 * c.h2), state->destinationColours->length);
    const auto* got = static_cast<const float*>(TravikArrayElements(state->destinationColours));
    double worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::fabs(static_cast<double>(got[i]) - expected[i]));
    EXPECT_LE(worst, 1e-6);
    // One band per core, at most one per destination row.
    EXPECT_EQ(std::min(GetProcessorCount(), c.h2), state->finishedBands);
    // Scaling happens in place: the object that was passed in must now report the new size.
    auto* asTexture = reinterpret_cast<OrvexEngine_Texture_o*>(texture);
    EXPECT_EQ(c.w2, OrvexEngine_Texture_get_width(asTexture, nullptr));
    EXPECT_EQ(c.h2, OrvexEngine_Texture_get_height(asTexture, nullptr));
    // The upload holds the scaled colours in its 8-bit channels.
    TravikArray* uploaded = OrvexEngine_Texture2D_GetPixels_All(texture, nullptr);
    const auto* back = static_cast<const float*>(TravikArrayElements(uploaded));
    worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::fabs(static_cast<double>(back[i]) - expected[i]));
    // Rounding to the nearest of 255 steps moves a channel by at most half a step, about 0.00196.
    // The 1e-6 is the tolerance already allowed for the floats.
    EXPECT_LE(worst, 0.5 / 255 + 1e-6);
  }
}

TEST_F(TextureScalerTest, TheSpecifiedTwoByTwoCaseAndASameSizeNearestCopy) {
  const std::string bytes = RandomBytes(16, 7);
  OrvexEngine_Texture2D_o* texture = Texture(2, 2, bytes);
  Game_Shell_TextureScaler_ScaleBilinear(nullptr, texture, 4, 4, nullptr);
  auto* state = State();
  // The bilinear ratio is (2 - 1) / 4, not 2 / 4: destination column 3 samples at 3 * 0.25 = 0.75,
  // between source columns 0 and 1. A quarter is exact in binary, so plain equality holds.
  EXPECT_EQ(0.25f, state->xRatio);
  EXPECT_EQ(0.25f, state->yRatio);
  const auto* source = static_cast<const Colour*>(TravikArrayElements(state->sourceColours));
  const auto* out = static_cast<const Colour*>(TravikArrayElements(state->destinationColours));
  // Destination pixel (0, 0) samples at exactly (0, 0), so it must equal the first source pixel
  // without any tolerance.
  EXPECT_EQ(source[0].r, out[0].r);
  EXPECT_EQ(source[0].a, out[0].a);
  // Pixel (3, 3): the four source pixels mixed at 0.75 along both axes.
  const float mixed = (source[0].g * 0.25f + source[1].g * 0.75f) * 0.25f + (source[2].g * 0.25f + source[3].g * 0.75f) * 0.75f;
  // Index 15 is 3 * 4 + 3. In the source, 0 and 1 are the bottom row and 2 and 3 the row above, so
  // the inner mixes run along x and the outer one along y.
  EXPECT_NEAR(mixed, out[15].g, 1e-6);

  const std::string other = RandomBytes(6 * 4 * 4, 8);
  OrvexEngine_Texture2D_o* same = Texture(6, 4, other);
  // Taken from the texture and not from the random bytes, so both sides of the comparison have
  // been through the same 8-bit storage.
  TravikArray* before = OrvexEngine_Texture2D_GetPixels_All(same, nullptr);
  Game_Shell_TextureScaler_ScaleNearest(nullptr, same, 6, 4, nullptr);
  TravikArray* after = OrvexEngine_Texture2D_GetPixels_All(same, nullptr);
  ASSERT_EQ(before->length, after->length);
  EXPECT_EQ(0, std::memcmp(TravikArrayElements(before), TravikArrayElements(after), before->length * sizeof(Colour)));
}

TEST_F(TextureScalerTest, OneCoreRunsOneBandOnTheCallingThread) {
  cpu_set_t kept;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof kept, &kept));
  cpu_set_t one;
  CPU_ZERO(&one);
  // Picks the first processor this thread is already allowed to use. Processor 0 may lie outside
  // the allowed set, for instance in a container, and pinning to it would then fail.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &kept)) {
      CPU_SET(cpu, &one);
      break;
    }
  // A pid of 0 means the calling thread, so worker threads that already run keep their own
  // affinity.
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
  const std::string bytes = RandomBytes(8 * 8 * 4, 3);
  Game_Shell_TextureScaler_ScaleBilinear(nullptr, Texture(8, 8, bytes), 16, 16, nullptr);
  // Restored straight after the scaling, because the Python process that Model starts would
  // inherit the narrowed set, and so would later tests on this thread.
  ASSERT_EQ(0, sched_setaffinity(0, sizeof kept, &kept));
  EXPECT_EQ(1, State()->bandCount);
  EXPECT_EQ(1, State()->finishedBands);
  const std::vector<float> expected = Model(8, 8, 16, 16, true, bytes);
  // With a single band the result must equal the model's bit for bit, which is stricter than the
  // 1e-6 allowed in the test of all cases.
  EXPECT_EQ(0, std::memcmp(expected.data(), TravikArrayElements(State()->destinationColours), expected.size() * sizeof(float)));
}

TEST_F(TextureScalerTest, EmptySizesAreRefusedAndTheTextureKeepsItsPixels) {
  const std::string bytes = RandomBytes(3 * 2 * 4, 5);
  OrvexEngine_Texture2D_o* texture = Texture(3, 2, bytes);
  TravikArray* before = OrvexEngine_Texture2D_GetPixels_All(texture, nullptr);
  // Each pair has at least one side below 1, and both filters must refuse it.
  for (auto [w2, h2] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 3}, std::pair{0, 0}}) {
    for (bool bilinear : {true, false}) {
      EXPECT_EQ("ArgumentException", RaisedName([&] { Game_Shell_TextureScaler_Scale(nullptr, texture, w2, h2, bilinear, nullptr); }))
          << w2 << "x" << h2;
    }
  }
  auto* asTexture = reinterpret_cast<OrvexEngine_Texture_o*>(texture);
  EXPECT_EQ(3, OrvexEngine_Texture_get_width(asTexture, nullptr));
  TravikArray* after = OrvexEngine_Texture2D_GetPixels_All(texture, nullptr);
  EXPECT_EQ(0, std::memcmp(TravikArrayElements(before), TravikArrayElements(after), before->length * sizeof(Colour)));
  // The size is valid here, so the exception can only come from the null texture.
  EXPECT_EQ("NullReferenceException", RaisedName([] { Game_Shell_TextureScaler_ScaleBilinear(nullptr, nullptr, 4, 4, nullptr); }));
}

}  // namespace
}  // namespace texture_scaler_test
