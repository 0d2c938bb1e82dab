// The shader asset: its stored form (the blob decoded through LZ4, written back without one), its parse
// with the default runtime shader for what the device cannot run, the error shader, the pending changes
// of a frame, the global LOD; and shaders by name through the script mapper.
#include <gtest/gtest.h>

#include "Foundation/LogCapture.h"
#include "Runtime/Files/Archives/Compression.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Runtime/ShaderGlobals.h"
#include "Shaders/Assets/ShaderAssetTestSupport.h"

using namespace shader_asset_tests;
using serialize_test::ByteBuilder;

namespace {

// The tests feed shaders with text, LZ4 blobs or serialized bytes and check which runtime shader,
// pass or sub-program entry comes out. Two rules recur: a shader the device cannot run shares one
// default runtime shader, and loading happens in steps, first the transfer, then
// AfterLoadThreaded, then AfterLoad, which parses. The mapper tests look shaders up by name, so a
// shader must be added to the mapper before a text that refers to it is parsed. Several pieces of
// state are global, such as the LOD limit, the manager slot and the error shader, and tests that
// change them put them back or rely on TearDown.
class ShaderAssetTest : public AssetFixture {};

// Each string becomes one raw entry. For "first" and "second!" the count and two records take 4 +
// 2 * 8 = 20 bytes, so the entries start at offsets 20 and 25 and the whole is 32 bytes long.
std::vector<uint8_t> SubProgramData(const std::vector<std::string>& entries) {
  std::vector<std::vector<uint8_t>> bytes;
  for (const std::string& e : entries) bytes.emplace_back(e.begin(), e.end());
  return PackSubPrograms(bytes);
}

std::string Entry(const Shader& shader, uint32_t index) {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  if (!shader.GetSubProgramData(index, &bytes, &size)) return "<none>";
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

// NewShader gives the shader a real blob, yet the stream holds zero for both the decompressed size
// and the blob length, and the baked byte is 1. A shader read back from it therefore keeps its
// text and dependencies but has no sub-program entries.
TEST_F(ShaderAssetTest, WritingStoresNoBlobAndMarksTheShaderBaked) {
  Shader* shader = NewShader(LitShaderText());
  shader->SetName("stored");
  shader->m_Dependencies.push_back(PPtr<Shader>(errorShader));
  const std::vector<uint8_t> bytes = ObjectStreamedBytes(*shader);
  ByteBuilder expected;
  expected.Text("stored").Align().Text(LitShaderText()).Align().Text("").Align();
  expected.Put(uint32_t{0}).Put(uint32_t{0});  // decompressedSize, empty blob
  expected.Put(int32_t{1}).Put(int32_t{errorShader->GetInstanceID()}).Put(int64_t{0});
  expected.Put(uint8_t{1}).Align();
  EXPECT_EQ(bytes, expected.bytes);

  Shader* back = Make<Shader>(kClassIDShader);
  // Make does not register the object for cleanup, so it is listed by hand.
  made.push_back(back);
  ASSERT_TRUE(ReadObject<StreamedReader>(bytes, *back));
  EXPECT_TRUE(back->m_ShaderIsBaked);
  ASSERT_EQ(back->m_Dependencies.size(), 1u);
  EXPECT_EQ(back->m_Dependencies[0].GetInstanceID(), errorShader->GetInstanceID());
  EXPECT_TRUE(back->GetSubProgramBytes().empty());
  EXPECT_EQ(Entry(*back, 0), "<none>");
}

// The blob's sizes as stored, and what the entry lookups find.
TEST_F(ShaderAssetTest, BlobSizesAreCheckedBeforeAnythingIsTrusted) {
  const std::vector<uint8_t> data = SubProgramData({"first", "second!"});
  const std::vector<uint8_t> blob = Lz4Block(data);
  // Only the first case decodes. The data is 32 bytes, so "decodes short" claims 40 and the
  // decoder's 32 do not match. Four LZ4 bytes can expand to roughly a thousand at most, so a claim
  // of 0xFFFFFFFF is impossible whatever they contain.
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
    uint32_t decompressedSize;
    const char* entry1;
  } cases[] = {
      {"exact", blob, static_cast<uint32_t>(data.size()), "second!"},
      {"no size", blob, 0, "<none>"},
      {"no blob", {}, static_cast<uint32_t>(data.size()), "<none>"},
      {"beyond LZ4's bound", {1, 2, 3, 4}, 0xFFFFFFFFu, "<none>"},
      {"decodes short", blob, static_cast<uint32_t>(data.size()) + 8, "<none>"},
      {"not LZ4", std::vector<uint8_t>(16, 0xFF), 64, "<none>"},
  };
  for (const Case& c : cases) {
    Shader* shader = Make<Shader>();
    made.push_back(shader);
    shader->DecompressSubPrograms(c.blob.data(), c.blob.size(), c.decompressedSize);
    EXPECT_EQ(Entry(*shader, 1), c.entry1) << c.what;
    // In the case that decodes, the neighbours are checked as well: index 0 exists, and index 2
    // equals the count and so is already outside.
    if (std::string(c.entry1) != "<none>") {
      EXPECT_EQ(Entry(*shader, 0), "first");
      EXPECT_EQ(Entry(*shader, 2), "<none>") << "past the entry count";
    }
  }
}

TEST_F(ShaderAssetTest, AnEntryReachingPastTheDataIsNotFound) {
  std::vector<uint8_t> data = SubProgramData({"abcd", "efgh"});
  // Byte 12 follows the count (4 bytes) and the first record (8 bytes), so it is the low byte of
  // the second offset. It changes 24 to 240 while the data is only 28 bytes long. The first entry
  // must still be found.
  data[12] = 0xF0;  // the second entry's offset, far past the end
  const std::vector<uint8_t> blob = Lz4Block(data);
  Shader* shader = Make<Shader>();
  made.push_back(shader);
  shader->DecompressSubPrograms(blob.data(), blob.size(), static_cast<uint32_t>(data.size()));
  EXPECT_EQ(Entry(*shader, 0), "abcd");
  EXPECT_EQ(Entry(*shader, 1), "<none>");
  // A count claiming more records than the data holds.
  std::vector<uint8_t> counted = SubProgramData({"abcd"});
  // The data is 16 bytes with one record, but the count now says 200. Index 150 passes the count
  // check, yet its record would start at 4 + 150 * 8 = 1204, so the lookup has to compare with the
  // data size too.
  counted[0] = 200;
  const std::vector<uint8_t> blob2 = Lz4Block(counted);
  // Decompressing into the same shader again replaces its earlier entries.
  shader->DecompressSubPrograms(blob2.data(), blob2.size(), static_cast<uint32_t>(counted.size()));
  EXPECT_EQ(Entry(*shader, 0), "abcd");
  EXPECT_EQ(Entry(*shader, 150), "<none>");
}

TEST_F(ShaderAssetTest, AnUnsupportedShaderUsesTheDefaultRuntimeShader) {
  // The capture must exist before the shader is made, because the warning is logged while
  // SetScript parses the text.
  LogCapture log;
  Shader* shader = NewShader(UnsupportedShaderText("Test/Nothing Runs"));
  EXPECT_FALSE(shader->IsSupported());
  EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
  EXPECT_STREQ(shader->GetName(), "Test/Nothing Runs");
  EXPECT_TRUE(log.Contains("WARNING: Shader Unsupported: 'Test/Nothing Runs' - Setting to default shader.\n"))
      << log.All();
  // A good text makes it supported again, with a runtime shader of its own.
  EXPECT_TRUE(shader->SetScript(EngineString(LitShaderText())));
  EXPECT_NE(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
  ASSERT_NE(shader->GetShadowCasterPass(), nullptr);
  // ForwardBase is pass 0 and ShadowCaster pass 1 in the only subshader.
  EXPECT_EQ(shader->GetShadowCasterPassIndex(), 1);
}

TEST_F(ShaderAssetTest, ReadingDetachesTheDefaultAndAfterLoadParses) {
  Shader* shader = Make<Shader>();
  made.push_back(shader);
  // A new shader already points at the shared default before it has any text.
  EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
  ByteBuilder b;
  b.Text("").Align().Text(LitShaderText("Test/Read")).Align().Text("").Align();
  // No blob, no dependencies, not baked. The stored name is empty as well, so the "Test/Read" seen
  // later comes from parsing the text.
  b.Put(uint32_t{0}).Put(uint32_t{0}).Put(int32_t{0}).Put(uint8_t{0}).Align();
  ASSERT_TRUE(ReadObject<StreamedReader>(b.bytes, *shader));
  shader->AfterLoadThreaded();
  // Between the two steps the shader has no runtime shader at all, only a pending parse; code that
  // runs in this gap must expect null.
  EXPECT_EQ(shader->GetRuntimeShader(), nullptr);
  EXPECT_TRUE(shader->IsParsePending());
  shader->AfterLoad(kAfterLoadReadFromFile);
  EXPECT_TRUE(shader->IsSupported());
  EXPECT_STREQ(shader->GetName(), "Test/Read");
  // Read again while holding its own runtime shader: kept.
  Shadeform::RuntimeShader* own = shader->GetRuntimeShader();
  shader->AfterLoadThreaded();
  shader->AfterLoad(kAfterLoadReadFromFile);
  EXPECT_EQ(shader->GetRuntimeShader(), own);
}

// One shader is queued for both changes and must end with the default, which holds only if
// replacing comes after rechecking. Null is accepted by the queue, and both queues are empty once
// the changes are applied.
TEST_F(ShaderAssetTest, PendingChangesRecheckFirstThenReplace) {
  Shader* both = NewShader(LitShaderText("Test/Both"));
  Shader* trimmed = NewShader(LitShaderText("Test/Trimmed"));
  ASSERT_TRUE(both->IsSupported());
  ApplyPendingShaderChanges();  // nothing queued
  QueueShaderForRecheck(both);
  QueueShaderForDefault(both);
  QueueShaderForRecheck(trimmed);
  QueueShaderForDefault(nullptr);
  ApplyPendingShaderChanges();
  EXPECT_EQ(both->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
  EXPECT_EQ(both->GetShadowCasterPass(), nullptr);
  EXPECT_TRUE(trimmed->IsSupported()) << "every subshader is still supported";
  EXPECT_EQ(GetPendingShaderRecheckCount(), 0u);
  EXPECT_EQ(GetPendingShaderReplaceCount(), 0u);
}

TEST_F(ShaderAssetTest, GlobalMaximumLODRedoesTheSubShaderChoice) {
  Shader* shader = NewShader(
      "Shader \"Test/LOD\" { SubShader { LOD 300 " + Pass("Always") + " } SubShader { LOD 100 " + Pass("Always") +
      " } }");
  EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
  // A limit of 200 rules out the first subshader (LOD 300) and leaves the second (LOD 100). The
  // change reaches a shader that already exists, without setting its text again.
  Shader::SetGlobalMaximumLOD(200);
  EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
  EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 200);
  // Lifting the limit brings the first subshader back, and also keeps the global value from
  // affecting later tests.
  Shader::SetGlobalMaximumLOD(kGlobalMaximumLODUnlimited);
  EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
}

TEST_F(ShaderAssetTest, TheErrorShaderGoesButTheDefaultStays) {
  Shadeform::RuntimeShader* defaultShader = Shader::GetDefaultRuntimeShader();
  ASSERT_NE(defaultShader, nullptr);
  Shader* unsupported = NewShader(UnsupportedShaderText());
  // The lookup table must be emptied before the error shader is destroyed, or it would keep
  // handing out a dangling pointer. With it empty, GetErrorShader gives null, and TearDown, which
  // compares that with errorShader, does not destroy the object again.
  builtins.resources.clear();
  DestroySingleObject(errorShader);
  EXPECT_EQ(Shader::GetErrorShader(), nullptr);
  EXPECT_EQ(Shader::GetDefaultRuntimeShader(), defaultShader);
  EXPECT_EQ(unsupported->GetRuntimeShader(), defaultShader);
  // This frees the default and clears it from the shaders that shared it. TearDown calls it once
  // more, so a second call with nothing left must work.
  CleanupShaders();
  EXPECT_EQ(Shader::GetDefaultRuntimeShader(), nullptr);
  EXPECT_EQ(unsupported->GetRuntimeShader(), nullptr) << "no shader keeps the freed default";
}

TEST_F(ShaderAssetTest, ShadowCasterPassPerSubShader) {
  Shader* shader = NewShader(
      "Shader \"Test/Casters\" { SubShader { Tags { \"Queue\" = \"Geometry\" } " + Pass("ForwardBase") +
      " } SubShader { " + Pass("ForwardBase") + Pass("SHADOWcaster") + " } }");
  // Starts at -1 so that the 1 checked below is known to have been written by the call.
  int32_t index = -1;
  ASSERT_NE(shader->GetShadowCasterPass(), nullptr) << "found in any subshader, in any case";
  EXPECT_EQ(shader->GetShadowCasterPassIndex(), 1);
  // Subshader 0 has no shadow caster, so the lookup falls back to the one found in the other
  // subshader and reports its index there.
  EXPECT_EQ(shader->GetShadowCasterPassForSubShader(0, &index), shader->GetShadowCasterPass());
  EXPECT_EQ(index, 1);
}

// ---- the script mapper ----

class ScriptMapperTest : public AssetFixture {};

TEST_F(ScriptMapperTest, FindsByNameWithTheRenameTableAndTheHideFlagRule) {
  Shader* legacy = NewShader(LitShaderText("Legacy Shaders/Diffuse"));
  mapper->AddShader(legacy, "Legacy Shaders/Diffuse");
  // The exact name comes first, then the rename table, which turns "Diffuse" into "Legacy
  // Shaders/Diffuse". A leading space does not prevent the match, but a difference in case does.
  struct Case {
    const char* name;
    Shader* expected;
  } cases[] = {{"Legacy Shaders/Diffuse", legacy}, {"Diffuse", legacy}, {" Diffuse", legacy},
               {"diffuse", nullptr},                {"Unknown", nullptr}};
  for (const Case& c : cases) EXPECT_EQ(mapper->FindShader(c.name), c.expected) << c.name;

  Shader* lower = NewShader(LitShaderText("Twice"));
  Shader* higher = NewShader(LitShaderText("Twice"));
  mapper->AddShader(lower, "Twice");
  mapper->AddShader(higher, "Twice");
  // Which of the two has the larger instance ID is not fixed by the order they were made in, so
  // the expectation is worked out from the IDs: entries are visited in ID order and the last one
  // wins.
  EXPECT_EQ(mapper->FindShader("Twice"), lower->GetInstanceID() > higher->GetInstanceID() ? lower : higher)
      << "the last that resolves";
  Shader* last = lower->GetInstanceID() > higher->GetInstanceID() ? lower : higher;
  Shader* first = last == lower ? higher : lower;
  // With flags 61 the last shader no longer replaces the one found before it, so the first is
  // returned. Once both carry the flags the answer stays the same, since the first is already held
  // when the second is visited.
  last->SetHideFlags(61);
  EXPECT_EQ(mapper->FindShader("Twice"), first);
  first->SetHideFlags(61);
  EXPECT_EQ(mapper->FindShader("Twice"), first) << "an engine shader is kept when it resolves first";
}

TEST_F(ScriptMapperTest, AMappedNameWhoseShaderIsGoneTriesTheNewName) {
  // Left out of the cleanup list on purpose, because the test destroys it below. Its mapper entry
  // stays behind, naming an object that no longer exists.
  Shader* gone = Make<Shader>();
  Shader* current = NewShader(LitShaderText("Skybox/6 Sided"));
  mapper->AddShader(gone, "RenderFX/Skybox");
  mapper->AddShader(current, "Skybox/6 Sided");
  DestroySingleObject(gone);
  EXPECT_EQ(mapper->FindShader("RenderFX/Skybox"), current);
}

TEST_F(ScriptMapperTest, DependencyLookupsRecordOnceAndBakedOnesStayInTheList) {
  Shader* sky = NewShader(LitShaderText("Skybox/6 Sided"));
  mapper->AddShader(sky, "Skybox/6 Sided");
  // A global name that the lookups must leave as they found it; it is checked again after them.
  SetCurrentShaderName("Outer");
  dynamic_array<int32_t> list(kMemShader);
  EXPECT_EQ(FindShaderDependency("Skybox/6 Sided", &list, false), sky);
  // The old name leads to the same shader through the rename table. The list holds instance IDs,
  // not names, so the second lookup adds nothing.
  EXPECT_EQ(FindShaderDependency("RenderFX/Skybox", &list, false), sky);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], sky->GetInstanceID());
  EXPECT_STREQ(GetCurrentShaderName().c_str(), "Outer");

  // Baked: only the list, found under the old name, the mapper never asked.
  SetManagerInContext(kManagerSlotScriptMapper, nullptr);
  EXPECT_EQ(FindShaderDependency("RenderFX/Skybox", &list, true), sky);
  // A name whose shader is not in the list gives null and is not added.
  EXPECT_EQ(FindShaderDependency("Skybox/Cubemap", &list, true), nullptr);
  EXPECT_EQ(list.size(), 1u);
  SetManagerInContext(kManagerSlotScriptMapper, mapper);
}

TEST_F(ScriptMapperTest, UsePassAndFallbackAcrossShadersThroughTheMapper) {
  Shader* base = NewShader(
      "Shader \"Test/Base\" { SubShader { Pass { Name \"SHARED\" Tags { \"LightMode\" = \"Always\" } "
      "Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 \"\" } } "
      "Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 1 \"\" } } } } }");
  // The mapper entry has to exist before the next text is parsed, because UsePass is resolved
  // during that parse.
  mapper->AddShader(base, "Test/Base");
  Shader* user = NewShader("Shader \"Test/User\" { SubShader { UsePass \"Test/Base/SHARED\" } }");
  ASSERT_TRUE(user->IsSupported());
  // The pass is shared, not copied: both runtime shaders hold the same pointer. The text before
  // the last slash names the shader and the rest names the pass.
  EXPECT_EQ(user->GetRuntimeShader()->subShaders[0]->passes[0], base->GetRuntimeShader()->subShaders[0]->passes[0]);
  ASSERT_EQ(user->m_Dependencies.size(), 1u);
  EXPECT_EQ(user->m_Dependencies[0].GetInstanceID(), base->GetInstanceID());
  // Cutting off the last character removes the closing brace of the Shader block, so that FallBack
  // can be added inside it. The shader's own subshader has only a d3d11 program, which leaves the
  // fallback as the sole thing that can run.
  Shader* falling = NewShader(UnsupportedShaderText("Test/Falling").substr(0, UnsupportedShaderText("Test/Falling").size() - 1) +
                              " FallBack \"Test/Base\" }");
  EXPECT_TRUE(falling->IsSupported()) << "the fallback's subshaders run";
}

TEST_F(ScriptMapperTest, TheShaderMapIsLeftOutUnderTheOptionUnlessPreloaded) {
  Shader* shader = NewShader(LitShaderText("Mapped"));
  mapper->AddShader(shader, "Mapped");
  const std::vector<uint8_t> full = ObjectStreamedBytes(*mapper);
  ByteBuilder expected;
  expected.Put(int32_t{1}).Put(int32_t{shader->GetInstanceID()}).Put(int64_t{0}).Text("Mapped").Align();
  expected.Put(uint8_t{0});
  EXPECT_EQ(full, expected.bytes);
  const std::vector<uint8_t> omitted = ObjectStreamedBytes(*mapper, ScriptMapper::kOmitShaderMapFlag);
  // One zero byte, the preload flag alone; without the option the same mapper writes the map first
  // and that byte last.
  EXPECT_EQ(omitted, std::vector<uint8_t>{0});

  ScriptMapper* back = Make<ScriptMapper>();
  made.push_back(back);
  // The first entry of an ID wins; the omitted map is not read.
  ByteBuilder twice;
  twice.Put(int32_t{2});
  // Both entries carry the same instance ID under different names. The map keeps one name per ID,
  // so "First" is found and "Second" is not.
  for (const char* name : {"First", "Second"}) twice.Put(int32_t{shader->GetInstanceID()}).Put(int64_t{0}).Text(name).Align();
  twice.Put(uint8_t{1});
  ASSERT_TRUE(ReadObject<StreamedReader>(twice.bytes, *back));
  EXPECT_EQ(back->FindShader("First"), shader);
  EXPECT_EQ(back->FindShader("Second"), nullptr);
  EXPECT_TRUE(back->m_PreloadShaders);
  // Cleared so that the next check proves the flag was read from the one-byte stream and not left
  // over from the earlier read.
  back->m_PreloadShaders = false;
  ASSERT_TRUE(ReadObject<StreamedReader>(std::vector<uint8_t>{1}, *back, ScriptMapper::kOmitShaderMapFlag));
  EXPECT_TRUE(back->m_PreloadShaders);
  EXPECT_EQ(back->FindShader("First"), shader) << "the map was not touched";
}
