// Stored shaders and materials from the independent Python writer (asset_fixtures.py: struct and
// python3-lz4), read by the engine; and the engine's material bytes read back by that same script.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Common/BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Shaders/Assets/ShaderAssetTestSupport.h"

using namespace shader_asset_tests;
using shader_tests::ID;

namespace {

// Base for tests that exchange data with the Python script: Ask runs it, and the tests compare its
// output with what the engine reads or writes.
class IndependentFixtureTest : public AssetFixture {
 protected:
  // Feeds the text of the script and one command per line to the interpreter; each command answers
  // with one line. A failed run is recorded but does not stop the caller, so tests check the
  // number of lines before they index them.
  std::vector<std::string> Ask(const std::string& commands) {
    std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/Shaders/Assets/asset_fixtures.py");
    std::stringstream script;
    script << file.rdbuf();
    std::vector<std::string> lines;
    // A missing interpreter or python3-lz4 is a broken set-up: this fails, it never skips.
    EXPECT_TRUE(python_reference::Run(script.str(), commands, &lines)) << commands;
    return lines;
  }
};

std::string StoredEntry(const Shader& shader, uint32_t index) {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  if (!shader.GetSubProgramData(index, &bytes, &size)) return "<none>";
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

TEST_F(IndependentFixtureTest, AShaderWithAPythonLz4BlobLoadsItsSubPrograms) {
  const std::vector<std::string> lines = Ask("shader Py/Shader\n");
  ASSERT_EQ(lines.size(), 1u);
  Shader* shader = Make<Shader>();
  made.push_back(shader);
  ASSERT_TRUE(ReadObject<StreamedReader>(serialize_test::FromHex(lines[0]), *shader));
  // The entries must be read before the AfterLoad calls below, because the stored bytes are gone
  // once the shader has been parsed. The blob holds two entries, so index 2 is the first without
  // data.
  EXPECT_EQ(StoredEntry(*shader, 0), "alpha");
  EXPECT_EQ(StoredEntry(*shader, 1), "beta entry");
  EXPECT_EQ(StoredEntry(*shader, 2), "<none>");
  EXPECT_FALSE(shader->m_ShaderIsBaked);
  shader->AfterLoadThreaded();
  shader->AfterLoad(kAfterLoadReadFromFile);
  EXPECT_STREQ(shader->GetName(), "Py/Shader");
  EXPECT_TRUE(shader->GetSubProgramBytes().empty()) << "the data lives only until the parse";
}

TEST_F(IndependentFixtureTest, MaterialsInBothByteOrdersReadTheSame) {
  Shader* lit = NewShader(LitShaderText());
  // The stored material refers to its shader by instance ID, so the shader has to exist before the
  // script is asked for the bytes.
  const std::string id = std::to_string(lit->GetInstanceID());
  const std::vector<std::string> lines = Ask("material le " + id + "\nmaterial be " + id + "\n");
  ASSERT_EQ(lines.size(), 2u);
  for (int order = 0; order < 2; ++order) {
    Material* m = Track(Material::CreateMaterialObject(4, kMemBaseObject));
    const std::vector<uint8_t> bytes = serialize_test::FromHex(lines[order]);
    // The first line is little-endian and takes the plain reader; the second is big-endian and
    // needs both the swapping reader and the matching flag.
    ASSERT_TRUE(order == 0 ? ReadObject<StreamedReader>(bytes, *m)
                           : ReadObject<SwappedStreamedReader>(bytes, *m, kTransferSwapEndianess))
        << order;
    m->AfterLoad(kAfterLoadReadFromFile);
    EXPECT_STREQ(m->GetName(), "python material");
    EXPECT_EQ(m->GetShader(), lit);
    EXPECT_EQ(m->GetActualRenderQueue(), 2100);
    EXPECT_EQ(m->GetFloat(ID("_Cutoff")), 0.75f) << "the first of a name";
    EXPECT_EQ(m->GetFloat(ID("_Shininess")), 0.25f);
    EXPECT_EQ(m->GetColor(ID("_Color")).g, 0.25f);
    // x and y hold the scale, z and w the offset, so these checks cover the first and the last of
    // the four values.
    const Vector4f st = m->GetTextureScaleAndOffset(ID("_MainTex"));
    EXPECT_EQ(st.x, 2.0f);
    EXPECT_EQ(st.w, 0.25f);
    EXPECT_EQ(m->GetTags().size(), 1u) << "tag names ignore case";
    EXPECT_EQ(m->GetTag(GetShaderTagID("RenderType")), GetShaderTagID("Transparent")) << "\"rendertype\" sorts last and wins";
    EXPECT_TRUE(m->GetShaderKeywordSet().IsEnabled(GetShaderKeywordIndex("GLOW_ON")));
  }
}

TEST_F(IndependentFixtureTest, PythonReadsTheEngineMaterialBack) {
  Shader* lit = NewShader(LitShaderText());
  Material* m = NewMaterialFor(lit);
  m->SetName("engine material");
  // Enabled in the opposite order to the one expected below, so the stored keywords can't simply
  // follow the order of the calls.
  m->EnableKeyword("SPOT");
  m->EnableKeyword("GLOW_ON");
  m->SetCustomRenderQueue(2500);
  m->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
  // 0.125 is exact in binary, so it prints as the same short text after the trip through a 32-bit
  // float.
  m->SetFloat(ID("_Shininess"), 0.125f);
  m->SetTextureScaleAndOffset(ID("_MainTex"), Vector2f(4, 4), Vector2f(0.5f, 0));
  const std::vector<uint8_t> bytes = ObjectStreamedBytes(*m);
  const std::vector<std::string> lines =
      Ask("read " + runtime_shader_tests::Hex(bytes.data(), bytes.size()) + "\n");
  ASSERT_EQ(lines.size(), 1u);
  // _Cutoff and _Color are not set in this test; their values were already in the material that
  // NewMaterialFor returned.
  EXPECT_EQ(lines[0], "name=engine material shader=" + std::to_string(lit->GetInstanceID()) +
                          ",0 keywords=GLOW_ON SPOT flags=5 queue=2500 tags=RenderType:Opaque "
                          "texenvs=_MainTex:0:4,4,0.5,0 floats=_Cutoff:0.5,_Shininess:0.125 "
                          "colors=_Color:1,0.5,0.25,1 rest=0");
}
