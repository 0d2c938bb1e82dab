// Property name IDs: the built-in tables, registration order, names back from IDs, the start-up queue,
// the 28-bit hash (against Python's zlib), and a shut-down followed by a second start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Shaders/ShaderTestSupport.h"

namespace {

using shader_tests::ID;
using shader_tests::RunAcrossRestart;

TEST(FastPropertyName, BuiltinAndRegisteredIDsHoldAcrossARestart) {
  RunAcrossRestart([] {
    struct Case {
      const char* name;
      uint32_t id;
      const char* nameBack;
    };
    // None of these consumes a registered ID.
    const Case builtins[] = {
        {"_Time", 0x40000046u, "_Time"},
        {"orvex_MatrixVP", 0x80000002u, "orvex_MatrixVP"},
        {"white", 0xC0000000u, "white"},
        {"bump", 0xC0000007u, "bump"},
        {"glstate_light2_position", 0x4000000Au, "orvex_LightPosition2"},
        {"glstate_light0_diffuse", 0x40000000u, "orvex_LightColor0"},
        {"orvex_World2Shadow0", 0x80000005u, "_World2Shadow"},
        {"orvex_BillboardCameraParams", 0x40000075u, "orvex_BillboardCameraParams"},
        {"_PlanarReflectionTex2", 0xC0000017u, "_PlanarReflectionTex2"},
    };
    for (const Case& c : builtins) {
      EXPECT_EQ(static_cast<uint32_t>(ID(c.name)), c.id) << c.name;
      EXPECT_STREQ(FastPropertyName::GetName(static_cast<int32_t>(c.id)), c.nameBack) << c.name;
    }
    // The first plain names of an empty registry are 0 and 1; asking again changes nothing.
    EXPECT_EQ(ID("_MainTex"), 0);
    EXPECT_EQ(ID("_Object2World"), 1) << "per-object matrices are ordinary names";
    EXPECT_EQ(ID("_MainTex"), 0);
    EXPECT_EQ(ID("_time"), 2) << "built-in lookup is case-sensitive";
    EXPECT_STREQ(FastPropertyName::GetName(0), "_MainTex");
    EXPECT_STREQ(FastPropertyName::GetName(1), "_Object2World");
    EXPECT_STREQ(FastPropertyName::GetName(2), "_time");
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(3), "<noninit>") << "a plain ID never handed out";
    EXPECT_STREQ(FastPropertyName::GetName(0x40000076), "<noninit>") << "past the vector table";
    EXPECT_STREQ(FastPropertyName::GetName(static_cast<int32_t>(0xC0000018u)), "<noninit>");
  });
}

// The index compares names by length, hash and eight-byte words with a tail: names that differ only in
// one byte at every position and length, across the word boundaries, keep IDs of their own, and a
// measured prefix names the same property as the terminated name.
TEST(FastPropertyName, NamesDifferingInOneByteAtAnyPlaceKeepTheirOwnIDs) {
  RunAcrossRestart([] {
    std::vector<std::string> names;
    for (size_t length = 1; length <= 40; ++length)
      for (size_t at = 0; at < length; ++at) {
        std::string name(length, 'q');
        name[at] = 'r';
        names.push_back(name);
      }
    for (size_t length = 1; length <= 40; ++length) names.emplace_back(length, 'q');
    std::vector<int32_t> ids;
    for (const std::string& name : names) ids.push_back(ID(name.c_str()));
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(ids[i], static_cast<int32_t>(i)) << names[i];
      EXPECT_EQ(ID(names[i].c_str()), ids[i]) << names[i];
      EXPECT_EQ(names[i], FastPropertyName::GetName(ids[i]));
    }
    const std::string longer = "_MainTexture";
    EXPECT_EQ(GetPropertyNameID(longer.c_str(), 8), ID("_MainTex"));
    EXPECT_STREQ(FastPropertyName::GetName(GetPropertyNameID("_Tint and more", 5)), "_Tint");
    EXPECT_EQ(GetPropertyNameID("", 0), ID("")) << "the empty name is a name, not the table's empty key";
  });
}

TEST(FastPropertyName, ClassifiesIDsByTheirTopBits) {
  FastPropertyName n;
  EXPECT_FALSE(n.IsBuiltin());
  n.index = 7;
  EXPECT_FALSE(n.IsBuiltin());
  n.index = 0x40000003;
  EXPECT_TRUE(n.IsBuiltinVector());
  EXPECT_EQ(n.BuiltinIndex(), 3);
  n.index = static_cast<int32_t>(0x80000010u);
  EXPECT_TRUE(n.IsBuiltinMatrix());
  n.index = static_cast<int32_t>(0xC0000001u);
  EXPECT_TRUE(n.IsBuiltinTexture());
  EXPECT_TRUE(n.IsBuiltin());
}

TEST(FastPropertyName, BuiltinTablesHaveTheirFixedSizesAndObjectMatricesApart) {
  EXPECT_EQ(GetBuiltinVectorCount(), 118);
  EXPECT_EQ(GetBuiltinMatrixCount(), 17);
  EXPECT_EQ(GetBuiltinTextureCount(), 24);
  EXPECT_EQ(GetBuiltinObjectMatrixCount(), 6);
  int32_t index = -1;
  EXPECT_TRUE(FindBuiltinObjectMatrixName("glstate_matrix_invtrans_modelview0", &index));
  EXPECT_EQ(index, 5);
  EXPECT_FALSE(FindBuiltinVectorName("_Object2World", &index));
  EXPECT_TRUE(FindBuiltinTextureName("lightmap", &index));
  EXPECT_EQ(index, 9);
  EXPECT_STREQ(GetBuiltinObjectMatrixName(2), "_Object2World");
  EXPECT_EQ(GetBuiltinMatrixName(17), nullptr);
}

// Records initialised before the registry exists, as static constructors do it.
FastPropertyName gEarly[3];
FastPropertyName gMany[700];
std::vector<std::string> gManyNames;

TEST(FastPropertyName, RecordsQueuedBeforeStartUpGetTheirIDsAtEveryStartUp) {
  // As static construction leaves them, whatever an earlier round of this test gave them.
  for (FastPropertyName& record : gEarly) record = FastPropertyName();
  shader_tests::ShutDownShaderSystem();
  ClearPropertyNameStartupQueue();
  EXPECT_EQ(GetPropertyNameID("_Color"), -1) << "a record that ends with the call is never queued";
  EXPECT_EQ(GetPropertyNameStartupQueueCount(), 0);
  gEarly[0].Init("_Color");
  gEarly[1].Init("_Time");
  gEarly[2].Init("_Color");
  EXPECT_EQ(gEarly[0].index, -1) << "held until the start-up replays the queue";
  EXPECT_EQ(gEarly[1].index, -1);
  shader_tests::StartShaderSystem();
  EXPECT_EQ(gEarly[0].index, 0);
  EXPECT_EQ(gEarly[1].index, 0x40000046);
  EXPECT_EQ(gEarly[2].index, 0);

  // After a shut-down the numbering restarts with the name array: a new name gets an ID that names it,
  // and the kept queue gives the static records their IDs back.
  EXPECT_EQ(ID("_BumpMap"), 1);
  shader_tests::ShutDownShaderSystem();
  shader_tests::StartShaderSystem();
  EXPECT_EQ(gEarly[0].index, 0);
  EXPECT_STREQ(gEarly[0].GetName(), "_Color");
  const int32_t fresh = ID("_Glossiness");
  EXPECT_EQ(fresh, 1);
  EXPECT_STREQ(FastPropertyName::GetName(fresh), "_Glossiness");
  ClearPropertyNameStartupQueue();
}

// A function's static record asked for again after the registry restarted with another numbering: it
// names its own spelling, not whatever the ID it got from the first numbering names now.
TEST(FastPropertyName, ACachedIDFollowsEveryRestartOfTheNumbering) {
  static constinit const CachedPropertyID cached("_CachedAcrossRestarts");
  static constinit const CachedPropertyID builtin("_Time");
  shader_tests::ShutDownShaderSystem();
  EXPECT_EQ(cached.Get(), -1) << "no registry, no ID";
  shader_tests::StartShaderSystem();
  const int32_t first = cached.Get();
  ASSERT_NE(first, -1);
  EXPECT_STREQ(FastPropertyName::GetName(first), "_CachedAcrossRestarts");
  EXPECT_EQ(cached.Get(), first);
  EXPECT_EQ(builtin.Get(), 0x40000046);

  // The same numbers go to other names first, in each of two restarts.
  for (const char* filler : {"_FillerA", "_FillerB"}) {
    shader_tests::ShutDownShaderSystem();
    shader_tests::StartShaderSystem();
    for (int32_t i = 0; i <= first; ++i) ID((filler + std::to_string(i)).c_str());
    const int32_t again = cached.Get();
    EXPECT_NE(again, first) << filler;
    EXPECT_STREQ(FastPropertyName::GetName(again), "_CachedAcrossRestarts") << filler;
    EXPECT_EQ(ID("_CachedAcrossRestarts"), again) << filler;
    EXPECT_EQ(builtin.Get(), 0x40000046) << filler;
  }
  shader_tests::ShutDownShaderSystem();
  shader_tests::StartShaderSystem();
}

TEST(FastPropertyName, TheStartUpQueueGrowsBeyondFiveHundredRecords) {
  shader_tests::ShutDownShaderSystem();
  ClearPropertyNameStartupQueue();
  gManyNames.clear();
  for (int i = 0; i < 700; ++i) gManyNames.push_back("_Queued" + std::to_string(i));
  for (int i = 0; i < 700; ++i) gMany[i].Init(gManyNames[i].c_str());
  EXPECT_EQ(GetPropertyNameStartupQueueCount(), 700);
  shader_tests::StartShaderSystem();
  for (int i = 0; i < 700; ++i) {
    ASSERT_EQ(gMany[i].index, i);
    ASSERT_EQ(gManyNames[i], FastPropertyName::GetName(i));
  }
  ClearPropertyNameStartupQueue();
  shader_tests::RestartShaderSystem();
}

TEST(FastPropertyName, HashFindsTheIDOfAKnownName) {
  RunAcrossRestart([] {
    EXPECT_EQ(ComputePropertyNameHash("abc"), 0x052441C2u);
    EXPECT_EQ(FindPropertyIDByHash(ComputePropertyNameHash("_MainTex")), -1) << "not registered yet";
    const int32_t mainTex = ID("_MainTex");
    EXPECT_EQ(FindPropertyIDByHash(ComputePropertyNameHash("_MainTex")), mainTex);
    ID("bump");
    EXPECT_EQ(FindPropertyIDByHash(ComputePropertyNameHash("bump")), static_cast<int32_t>(0xC0000007u));
    EXPECT_EQ(FindPropertyIDByHash(0x0FFFFFFFu), -1);
  });
  shader_tests::ShutDownShaderSystem();
  EXPECT_EQ(FindPropertyIDByHash(ComputePropertyNameHash("_MainTex")), -1) << "no registry, no names";
  shader_tests::StartShaderSystem();
}

TEST(FastPropertyName, HashMatchesPythonsZlibCrc32Masked) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::vector<std::string> names = {"", "a", "abc", "_MainTex", "_Color", "orvex_LightPosition2", "\xC3\xA9t\xC3\xA9",
                                    std::string(300, 'x')};
  for (int i = 0; i < 200; ++i) names.push_back("_Prop" + std::to_string(i * 7919));
  std::string input;
  for (const std::string& name : names)
    input += python_reference::ToHex(reinterpret_cast<const unsigned char*>(name.data()), name.size()) + "\n";
  const std::string script =
      "import sys, zlib\n"
      "for line in sys.stdin.read().split():\n"
      "    data = b'' if line == '-' else bytes.fromhex(line)\n"
      "    print('%08x' % (zlib.crc32(data) & 0x0FFFFFFF))\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input, &lines));
  ASSERT_EQ(lines.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    char ours[16];
    std::snprintf(ours, sizeof(ours), "%08x", ComputePropertyNameHash(names[i].c_str()));
    EXPECT_EQ(lines[i], ours) << names[i];
  }
}

}  // namespace
