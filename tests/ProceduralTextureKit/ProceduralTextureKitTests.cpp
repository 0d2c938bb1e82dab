// The procedural-texture kit on its own: packages written by the Python writer of the graph format, linked
// and rendered by the kit, compared byte for byte with the numpy model of the same format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Platform/ProceduralTextures/ProceduralTextureKit.h"

namespace {

// Built from an iterator range, so zero bytes in the middle survive. A constructor taking a C
// string would stop at the first of them.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The line goes through the shell, so callers must quote what the shell would expand, as the cases
// below do with '$randomseed=12345'. The raw status of std::system is returned and callers compare
// it with 0 alone.
int RunPython(const std::string& arguments) {
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/ProceduralTextureKit/ptk_model.py " + arguments;
  return std::system(line.c_str());
}

// One finished output, copied out of the engine's result so that it stays readable after the
// callback has returned.
struct Rendered {
  unsigned uid = 0;
  std::vector<uint8_t> pixels;
  unsigned width = 0, height = 0, mips = 0, format = 0;
};

// OnOutput is a plain function and has no fixture to write to, so SetUp points this at the running
// test's list. While it is null, results are freed and dropped.
std::vector<Rendered>* gRendered = nullptr;

void OnOutput(SubstanceHandle*, unsigned uid, size_t, const SubstanceTextureResult* result) {
  Rendered r;
  r.uid = uid;
  const auto* p = static_cast<const uint8_t*>(result->pixels);
  r.pixels.assign(p, p + result->size);
  r.width = result->width;
  r.height = result->height;
  r.mips = result->mipCount;
  r.format = result->pixelFormat;
  // The callback owns the pixel buffer and frees it after the copy above. This happens before the
  // null check, so a result nobody collects is freed too.
  std::free(result->pixels);
  if (gRendered != nullptr) gRendered->push_back(std::move(r));
}

struct Collision {
  unsigned kind, oldUID, newUID;
};
// Works as gRendered does, for the linker's UID collisions. It is set and cleared by the same
// fixture steps.
std::vector<Collision>* gCollisions = nullptr;
void OnCollision(SubstanceLinkerHandle*, unsigned kind, unsigned oldUID, unsigned newUID) {
  if (gCollisions != nullptr) gCollisions->push_back({kind, oldUID, newUID});
}

// Output channel c reads channel c of the source with the range 0 to 1, so nothing is moved or
// scaled. Identity(110) gives {110, 0, 0, 1} up to {110, 3, 0, 1}.
SubstanceLinkerChannelTable Identity(unsigned uid) {
  SubstanceLinkerChannelTable t{};
  for (unsigned c = 0; c < 4; ++c) t.channels[c] = {uid, c, 0.0f, 1.0f};
  t.levelsApply = 0;
  return t;
}

// A test goes through two stages in a fixed order. Push and Make work on the linker, LinkAndInit
// turns its result into an engine handle, and SetFloats, SetInts and RenderOne then work on that
// handle. IndexOf also needs the handle, so inputs cannot be looked up before the link.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body but not TearDown, which is why TearDown checks
    // each pointer for null.
    ASSERT_TRUE(m_Folder.IsValid());
    m_Package = m_Folder / "package.ptxg";
    // The package is written afresh for each test from the JSON description. Model later hands the
    // same file to Python, so the kit and the model read identical bytes.
    ASSERT_EQ(RunPython("write " + std::string(build_paths::kTestsSourceDir) +
                        "/ProceduralTextureKit/three_materials.json " + m_Package),
              0);
    m_PackageBytes = ReadWholeFile(m_Package);
    ASSERT_EQ(substanceLinkerContextInit(&m_LinkerContext, kSubstanceLinkerVersion, 27), kSubstanceOk);
    ASSERT_EQ(substanceLinkerContextSetCallback(m_LinkerContext, kSubstanceLinkerCallbackUIDCollision,
                                                reinterpret_cast<void*>(&OnCollision)),
              kSubstanceOk);
    ASSERT_EQ(substanceLinkerHandleInit(&m_Linker, m_LinkerContext), kSubstanceOk);
    ASSERT_EQ(substanceContextInit(&m_Context), kSubstanceOk);
    ASSERT_EQ(substanceContextSetCallback(m_Context, kSubstanceEngineCallbackOutputCompleted,
                                          reinterpret_cast<void*>(&OnOutput)),
              kSubstanceOk);
    gRendered = &m_Rendered;
    gCollisions = &m_Collisions;
  }
  void TearDown() override {
    // Both globals are cleared before the releases below, so a callback arriving during a release
    // finds null and not a list that is about to go away.
    gRendered = nullptr;
    gCollisions = nullptr;
    // Handles go before the contexts they were made from: the engine handle before m_Context, the
    // linker handle before m_LinkerContext.
    if (m_Handle != nullptr) substanceHandleRelease(m_Handle);
    if (m_Linker != nullptr) substanceLinkerHandleRelease(m_Linker);
    if (m_LinkerContext != nullptr) substanceLinkerContextRelease(m_LinkerContext);
    if (m_Context != nullptr) substanceContextRelease(m_Context);
  }

  // May be called more than once. A second call pushes the same bytes again, which makes every UID
  // of the package collide.
  void Push() {
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, m_PackageBytes.data(), m_PackageBytes.size()),
              kSubstanceOk);
  }
  // The UID returned is that of the new output, not of the source named in the table, and it is
  // the one to render with. Zero mips asks for the full chain: a 64 x 64 output then has 7 levels,
  // from 64 down to 1.
  unsigned Make(const SubstanceLinkerChannelTable& table, unsigned mips = 1) {
    unsigned uid = 0;
    EXPECT_EQ(substanceLinkerHandleCreateOutput(m_Linker, &uid, kSubstancePixelFormatRGBA8, mips, 2, &table),
              kSubstanceOk);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, Substance_Linker_Select_Select, uid), kSubstanceOk);
    return uid;
  }
  // Links and makes the engine handle over a copy of the linked data that the test keeps.
  void LinkAndInit() {
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &data, &size), kSubstanceOk);
    // Held as 64-bit words so that the data starts on an eight-byte boundary. The engine refuses a
    // start that is four bytes off, as the last test here checks.
    m_Linked.assign(reinterpret_cast<const uint64_t*>(data), reinterpret_cast<const uint64_t*>(data) + (size + 7) / 8);
    ASSERT_EQ(substanceHandleInit(&m_Handle, m_Context, m_Linked.data(), size), kSubstanceOk);
  }
  // The engine index of an input UID, or -1.
  int IndexOf(unsigned uid) {
    // Descriptors are read from index 0 upwards until the call stops returning kSubstanceOk, which
    // marks the end of the inputs. A fixed input has no descriptor and so ends in -1.
    SubstanceInputDesc desc;
    for (unsigned i = 0; substanceHandleGetInputDesc(m_Handle, i, &desc) == kSubstanceOk; ++i)
      if (desc.uid == uid) return static_cast<int>(i);
    return -1;
  }
  void SetFloats(unsigned uid, unsigned type, std::vector<float> v) {
    // The list is padded to four values, so a scalar such as {0.4f} is handed over as 0.4, 0, 0, 0
    // and the pointer covers four floats whatever the type.
    v.resize(4, 0.0f);
    const int index = IndexOf(uid);
    ASSERT_GE(index, 0) << uid;
    // v ends with this function while the render starts later, in RenderOne, so the kit has to
    // take the values during this call.
    ASSERT_EQ(substanceHandlePushSetInput(m_Handle, 0, index, type, v.data(), 0), kSubstanceOk);
  }
  void SetInts(unsigned uid, unsigned type, std::vector<int32_t> v) {
    v.resize(4, 0);
    const int index = IndexOf(uid);
    ASSERT_GE(index, 0) << uid;
    ASSERT_EQ(substanceHandlePushSetInput(m_Handle, 0, index, type, v.data(), 0), kSubstanceOk);
  }
  // Start is expected to have delivered the result by the time it returns. The reference points
  // into m_Rendered, which the next call clears, so a test that compares two renders must copy the
  // pixels out first.
  const Rendered& RenderOne(unsigned uid) {
    m_Rendered.clear();
    EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushByUID, &uid, 1, 0), kSubstanceOk);
    EXPECT_EQ(substanceHandleStart(m_Handle, 0), kSubstanceOk);
    EXPECT_EQ(m_Rendered.size(), 1u);
    // Keeps back() valid when nothing arrived. The failure is already recorded above, and the
    // caller then sees an empty result.
    if (m_Rendered.empty()) m_Rendered.emplace_back();
    return m_Rendered.back();
  }
  // Renders the same output with the Python model and returns its raw bytes. Each run writes to a
  // new name, model0.rgba, then model1.rgba, so no run can read the file of an earlier one. The
  // extra text joins the shell line unchanged.
  std::string Model(const std::string& graph, const std::string& output, const std::string& extra) {
    const std::string out = m_Folder / ("model" + std::to_string(m_ModelRuns++) + ".rgba");
    EXPECT_EQ(RunPython("render " + m_Package + " " + graph + " " + output + " " + out + " " + extra), 0);
    return ReadWholeFile(out);
  }

  TemporaryFolder m_Folder{"orvex_ptk_"};
  std::string m_Package;
  std::string m_PackageBytes;
  int m_ModelRuns = 0;
  SubstanceLinkerContext* m_LinkerContext = nullptr;
  SubstanceLinkerHandle* m_Linker = nullptr;
  SubstanceContext* m_Context = nullptr;
  SubstanceHandle* m_Handle = nullptr;
  std::vector<uint64_t> m_Linked;
  std::vector<Rendered> m_Rendered;
  std::vector<Collision> m_Collisions;
};

TEST_F(KitTest, EveryOutputOfThreeGraphsEqualsTheNumpyModelAsInputsChange) {
  Push();
  const unsigned bricksDiffuse = Make(Identity(110), 0);
  SubstanceLinkerChannelTable normalLike{};
  // Colour from the inverted green channel, alpha from red: the shuffle of a normal map's channels.
  for (int c = 0; c < 3; ++c) normalLike.channels[c] = {111, 1, 1.0f, 0.0f};
  normalLike.channels[3] = {111, 0, 0.0f, 1.0f};
  // The levels have to be switched on here, since the inversion lies in the range 1 to 0: a green
  // of 0.25 comes out as 0.75. Identity leaves them off because 0 to 1 changes nothing.
  normalLike.levelsApply = 1;
  const unsigned bricksHeight = Make(normalLike, 3);
  const unsigned panels = Make(Identity(210));
  const unsigned decal = Make(Identity(310));
  LinkAndInit();

  // A 5 x 3 image input, each texel distinct.
  std::vector<uint8_t> image(5 * 3 * 4);
  // 37 is odd, so the products do not repeat modulo 256 within these 60 bytes. The first bytes are
  // 11, 48 and 85, and byte 7 wraps from 270 to 14.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
  const std::string imagePath = m_Folder / "image.rgba";
  ASSERT_TRUE(WriteWholeFile(imagePath, Bytes(image)));

  // The set function changes the kit's inputs and the model string describes the resulting state
  // to Python. The two must be edited together.
  struct Case {
    const char* what;
    std::function<void()> set;
    unsigned uid;
    const char* graph;
    const char* output;
    std::string model;
    unsigned width, height, mips;
  };
  // The same table as normalLike in the model's notation, source:channel:low:high for each output
  // channel.
  const std::string shuffle = "--channels 111:1:1:0,111:1:1:0,111:1:1:0,111:0:0:1 --levels 1 --mips 3";
  // The order matters, because inputs keep their values from case to case on the one handle. The
  // third case sets just the size, yet its model string repeats the tint, contrast and seed of the
  // second. Sizes are powers of two: {5, 4} means 32 x 16.
  const std::vector<Case> cases = {
      {"defaults, full mip chain", [] {}, bricksDiffuse, "Bricks", "diffuse", "--mips 0", 64, 64, 7},
      {"float4 tint, levels and a new seed",
       [&] {
         SetFloats(103, Substance_IType_Float4, {0.1f, 0.9f, 0.4f, 1.0f});
         SetFloats(104, Substance_IType_Float4, {0.35f, 0.6f, 0.1f, 0.9f});
         SetInts(102, Substance_IType_Integer, {12345});
       },
       bricksDiffuse, "Bricks", "diffuse",
       "--mips 0 --input tint=0.1,0.9,0.4,1 --input contrast=0.35,0.6,0.1,0.9 --input '$randomseed=12345'", 64, 64, 7},
      {"a shuffled output with levels, three mips, size 32 x 16",
       [&] { SetInts(101, Substance_IType_Integer2, {5, 4}); }, bricksHeight, "Bricks", "height",
       shuffle + " --input tint=0.1,0.9,0.4,1 --input contrast=0.35,0.6,0.1,0.9 --input '$randomseed=12345' "
                 "--input '$outputsize=5,4'",
       32, 16, 3},
      {"an enumeration picks the noise, time fades out", [&] {
         SetInts(202, Substance_IType_Integer, {1});
         SetFloats(203, Substance_IType_Float, {0.4f});
       },
       panels, "Panels", "diffuse", "--input style=1 --input '$time=0.4'", 32, 32, 1},
      {"an image input sampled at 16 x 8",
       [&] {
         // The descriptor lives only until this function returns, while the texels it points to
         // last for the whole test and are still there when the render starts.
         SubstanceImageInput in{5, 3, image.data()};
         const int index = IndexOf(302);
         ASSERT_GE(index, 0);
         ASSERT_EQ(substanceHandlePushSetInput(m_Handle, 0, index, Substance_IType_Image, &in, 0), kSubstanceOk);
         SetFloats(303, Substance_IType_Float, {0.3f});
       },
       decal, "Decal", "diffuse", "--image image=" + imagePath + ":5:3 --input opacity=0.3", 16, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    const Rendered& r = RenderOne(c.uid);
    EXPECT_EQ(r.uid, c.uid);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.mips, c.mips);
    EXPECT_EQ(r.format, kSubstancePixelFormatRGBA8);
    const std::string expected = Model(c.graph, c.output, c.model);
    // Fatal, since the loop below indexes both buffers by the expected size.
    ASSERT_EQ(expected.size(), r.pixels.size());
    size_t differ = 0;
    // The cast is needed where char is signed: a byte 0xFF would compare as -1 against 255 and
    // count as different.
    for (size_t i = 0; i < expected.size(); ++i) differ += static_cast<uint8_t>(expected[i]) != r.pixels[i];
    EXPECT_EQ(differ, 0u) << "bytes that differ from the model";
  }
}

TEST_F(KitTest, ASecondPushRenamesEveryUIDOnceAndTellsTheCallback) {
  Push();
  EXPECT_TRUE(m_Collisions.empty());
  Push();
  // 11 inputs and 5 outputs in the package.
  ASSERT_EQ(m_Collisions.size(), 16u);
  // Maps each old UID to its new one. emplace reports false for a key it already holds, so a UID
  // announced twice fails the test.
  std::map<unsigned, unsigned> renamed;
  for (const Collision& c : m_Collisions) {
    EXPECT_TRUE(renamed.emplace(c.oldUID, c.newUID).second) << c.oldUID;
    // The last two digits tell the package's outputs from its inputs. 110 gives 10 and expects
    // kind 0, while 303 gives 3 and expects kind 1.
    EXPECT_EQ(c.kind, c.oldUID % 100 >= 10 ? 0u : 1u) << c.oldUID;
    EXPECT_GT(c.newUID, 310u);
  }
  // The copy renders under its new UID as the first does under the old.
  const unsigned first = Make(Identity(310));
  const unsigned second = Make(Identity(renamed.at(310)));
  LinkAndInit();
  EXPECT_GE(IndexOf(renamed.at(303)), 0);
  SetFloats(renamed.at(303), Substance_IType_Float, {0.0f});
  // Copied, not referenced, because the second RenderOne clears the list that holds the first
  // result.
  const std::vector<uint8_t> a = RenderOne(first).pixels;
  const std::vector<uint8_t> b = RenderOne(second).pixels;
  // Equal sizes are required first, so that the inequality below must come from the pixels and not
  // from a different length.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(a, b) << "the copy's own opacity input changed only the copy";
}

TEST_F(KitTest, AFixedInputHasNoDescriptorAndRendersWithItsFixedValue) {
  Push();
  // Sizes are exponents: 2 and 1 give the 4 x 2 pixels checked at the end. The value must be fixed
  // before the link, which then leaves input 301 out of the descriptors.
  const int32_t size[4] = {2, 1, 0, 0};
  ASSERT_EQ(substanceLinkerHandleFixInput(m_Linker, 301, size), kSubstanceOk);
  const unsigned decal = Make(Identity(310));
  LinkAndInit();
  EXPECT_EQ(IndexOf(301), -1);
  EXPECT_GE(IndexOf(303), 0);
  const Rendered& r = RenderOne(decal);
  EXPECT_EQ(r.width, 4u);
  EXPECT_EQ(r.height, 2u);
}

TEST_F(KitTest, LinkedDataTakenWithoutItsSizeReadsItsOwnLength) {
  Push();
  const unsigned decal = Make(Identity(310));
  LinkAndInit();
  const std::vector<uint8_t> sized = RenderOne(decal).pixels;
  SubstanceHandle* unsized = nullptr;
  // A size of 0 makes the engine read the length stored in the data. Both handles use the same
  // context and the same linked words.
  ASSERT_EQ(substanceHandleInit(&unsized, m_Context, m_Linked.data(), 0), kSubstanceOk);
  unsigned uid = decal;
  m_Rendered.clear();
  ASSERT_EQ(substanceHandlePushOutputs(unsized, kSubstancePushByUID, &uid, 1, 0), kSubstanceOk);
  ASSERT_EQ(substanceHandleStart(unsized, 0), kSubstanceOk);
  ASSERT_EQ(m_Rendered.size(), 1u);
  EXPECT_EQ(m_Rendered[0].pixels, sized);
  // TearDown knows only m_Handle, so the test releases its second handle itself.
  substanceHandleRelease(unsized);
}

TEST_F(KitTest, HintsNeedNoValueAndAFlushDropsWhatWasPushed) {
  Push();
  const unsigned decal = Make(Identity(310));
  LinkAndInit();
  const int opacity = IndexOf(303);
  // With the hint flag a null value is accepted, as the push announces the input without setting
  // it.
  EXPECT_EQ(substanceHandlePushSetInput(m_Handle, kSubstancePushHint, opacity, Substance_IType_Float, nullptr, 0),
            kSubstanceOk);
  unsigned uid = decal;
  EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushByUID | kSubstancePushHint, &uid, 1, 0), kSubstanceOk);
  EXPECT_EQ(substanceHandleStart(m_Handle, 0), kSubstanceOk);
  EXPECT_TRUE(m_Rendered.empty()) << "a hinted output is not rendered";
  EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushByUID, &uid, 1, 0), kSubstanceOk);
  // The output pushed just before is a real request, so an empty list after the next Start shows
  // that the flush removed it.
  EXPECT_EQ(substanceHandleFlush(m_Handle), kSubstanceOk);
  EXPECT_EQ(substanceHandleStart(m_Handle, 0), kSubstanceOk);
  EXPECT_TRUE(m_Rendered.empty());
  SubstanceHardResources budget{};
  budget.memoryBudget = 0x4000000;
  EXPECT_EQ(substanceHandleSetMemoryBudget(m_Handle, 0, &budget, nullptr, 0), kSubstanceOk);
  EXPECT_EQ(substanceHandleGetMemoryBudget(m_Handle), 0x4000000u);
}

TEST_F(KitTest, BadCallsAndBadBytesAreRefusedWithTheirCodes) {
  std::string truncated = m_PackageBytes.substr(0, m_PackageBytes.size() - 3);
  std::string forward = m_PackageBytes;
  // The Decal graph's last node names node 3 as its mask; make it name itself.
  const size_t lastNode = forward.rfind(std::string("\x04\x03\x00\x00", 4));
  // The pattern is built with an explicit length because it contains zero bytes. Fatal if absent,
  // as the next line would otherwise index from npos.
  ASSERT_NE(lastNode, std::string::npos);
  forward[lastNode + 4 + 8] = 4;
  std::string magic = m_PackageBytes;
  magic[0] = 'X';
  for (const std::string* bad : {&truncated, &forward, &magic})
    EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, bad->data(), bad->size()), kSubstanceInvalidData);
  SubstanceLinkerContext* context = nullptr;
  EXPECT_EQ(substanceLinkerContextInit(&context, 0x20000, 27), kSubstanceInvalidArgument);

  const uint8_t* data = nullptr;
  size_t size = 0;
  // Also shows that the three refused packages left nothing behind in this linker, and the Push
  // after it shows that the linker still works.
  EXPECT_EQ(substanceLinkerHandleLink(m_Linker, &data, &size), kSubstanceNothingToLink);
  Push();
  unsigned uid = 0;
  SubstanceLinkerChannelTable table = Identity(110);
  EXPECT_EQ(substanceLinkerHandleCreateOutput(m_Linker, &uid, 7, 1, 2, &table), kSubstanceUnsupportedFormat);
  // Channels 0, 1 and 3 still name 110, so one unknown source is enough for a refusal. Below, 210
  // does exist but belongs to another graph, which gives a different code.
  table.channels[2].sourceUID = 999;
  EXPECT_EQ(substanceLinkerHandleCreateOutput(m_Linker, &uid, 0, 1, 2, &table), kSubstanceUnknownUID);
  table.channels[2].sourceUID = 210;
  EXPECT_EQ(substanceLinkerHandleCreateOutput(m_Linker, &uid, 0, 1, 2, &table), kSubstanceInvalidArgument)
      << "channels of two graphs";
  EXPECT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, Substance_Linker_Select_Select, 110), kSubstanceUnknownUID)
      << "only outputs the linker made are selected";
  const int32_t value[4] = {1, 0, 0, 0};
  // 103 is the float4 tint, and an integer value does not fit it. 999 is not in the package at
  // all.
  EXPECT_EQ(substanceLinkerHandleFixInput(m_Linker, 103, value), kSubstanceTypeMismatch);
  EXPECT_EQ(substanceLinkerHandleFixInput(m_Linker, 999, value), kSubstanceUnknownUID);

  const unsigned decal = Make(Identity(310));
  LinkAndInit();
  const float f[4] = {};
  EXPECT_EQ(substanceHandlePushSetInput(m_Handle, 0, IndexOf(303), Substance_IType_Integer, f, 0),
            kSubstanceTypeMismatch);
  EXPECT_EQ(substanceHandlePushSetInput(m_Handle, 0, 1000, Substance_IType_Float, f, 0), kSubstanceIndexOutOfRange);
  // 110 is in the package, but only the decal's output was made and linked, so the engine does not
  // know it.
  unsigned unknown = 110;
  EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushByUID, &unknown, 1, 0), kSubstanceUnknownUID);
  SubstanceHandle* misaligned = nullptr;
  EXPECT_EQ(substanceHandleInit(&misaligned, m_Context, reinterpret_cast<const uint8_t*>(m_Linked.data()) + 4, 0),
            kSubstanceInvalidArgument);
  // A copy is altered, because m_Handle was made over m_Linked itself.
  std::vector<uint64_t> corrupt = m_Linked;
  uint32_t total;
  std::memcpy(&total, reinterpret_cast<uint8_t*>(corrupt.data()) + 8, 4);
  // The 32-bit word at byte 8 holds the total length. With a size of 0 passed in, that stored
  // length is what the engine has to check against the records.
  total -= 4;
  std::memcpy(reinterpret_cast<uint8_t*>(corrupt.data()) + 8, &total, 4);
  EXPECT_EQ(substanceHandleInit(&misaligned, m_Context, corrupt.data(), 0), kSubstanceInvalidData)
      << "a length that does not match the records";
  (void)decal;
}

}  // namespace
