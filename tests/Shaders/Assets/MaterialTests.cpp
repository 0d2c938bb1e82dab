// Materials: the lazily built sheet over the shader's defaults and the saved values, copy on write for
// the snapshots jobs hold, setters and getters in both colour spaces, keywords, queue, instances and
// copies, pass application on the recording device; and the stored form in both byte orders.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Shaders/Assets/ShaderAssetTestSupport.h"

using namespace shader_asset_tests;
using serialize_test::ByteBuilder;
using shader_tests::ID;

namespace {

// These tests drive a Material through its public calls and then check three places: what the
// getters return, the maps in m_SavedProperties, and the property sheet inside an acquired
// SharedMaterialData. The fixture parses one supported shader per test, and nearly every value
// expected without being set comes from that shader's text. Materials go through Track, so
// TearDown destroys them in reverse order of making, before the shader they use. An acquired
// snapshot is counted, and the test that acquires one must release it. The last tests compare or
// feed raw bytes, which pins the field order of the stored form.
class MaterialTest : public AssetFixture {
 protected:
  // The base SetUp must come first: it restarts the shader tables and makes the error shader and
  // mapper that parsing relies on. The assertion stops a test early if the device cannot run the
  // shader, since an unsupported one would take the default runtime shader and later failures
  // would mislead.
  void SetUp() override {
    AssetFixture::SetUp();
    lit = NewShader(LitShaderText());
    ASSERT_TRUE(lit->IsSupported());
  }
  Material* NewMaterial(Shader* shader) { return Track(Material::CreateMaterial(shader, 0)); }
  Shader* lit = nullptr;
};

// The argument is the offset that FindFloat returned, not a name ID. A name the sheet lacks gives
// a negative offset, so this is only for names known to be present.
float SheetFloat(const ShaderPropertySheet& sheet, int32_t valueOffset) { return sheet.ValueAt<float>(valueOffset); }

}  // namespace

// Nothing is set before the first checks, so 0.5 is the default in the shader text. The two saved
// floats are _Cutoff and _Shininess, and the one colour is _Color.
TEST_F(MaterialTest, BuildsFromDefaultsAndSavedValuesLazily) {
  Material* m = NewMaterial(lit);
  EXPECT_FLOAT_EQ(m->GetFloat(ID("_Cutoff")), 0.5f);
  EXPECT_EQ(m->m_SavedProperties.m_Floats.size(), 2u) << "every declared float is saved";
  EXPECT_EQ(m->m_SavedProperties.m_Colors.size(), 1u) << "the texture's _ST vector is not a colour";
  ASSERT_EQ(m->m_SavedProperties.m_TexEnvs.count(ID("_MainTex")), 1u);
  m->SetTextureScaleAndOffset(ID("_MainTex"), Vector2f(2, 3), Vector2f(0.25f, 0.5f));
  // Scale and offset come back packed as (scale.x, scale.y, offset.x, offset.y), so (2, 3) and
  // (0.25, 0.5) give x = 2 and w = 0.5.
  const Vector4f st = m->GetTextureScaleAndOffset(ID("_MainTex"));
  EXPECT_EQ(st.x, 2);
  EXPECT_EQ(st.w, 0.5f);
  EXPECT_EQ(m->GetTextureScaleAndOffset(ID("_Nothing")).x, 1) << "absent: (1, 1, 0, 0)";
}

TEST_F(MaterialTest, UndeclaredValuesLiveInTheSheetOnly) {
  Material* m = NewMaterial(lit);
  m->SetFloat(ID("_Extra"), 3.0f);
  EXPECT_EQ(m->GetFloat(ID("_Extra")), 3.0f);
  EXPECT_TRUE(m->HasProperty(ID("_Extra")));
  EXPECT_EQ(m->m_SavedProperties.m_Floats.find(ID("_Extra")), m->m_SavedProperties.m_Floats.end());
  // Setting the same shader again is enough to drop the value: the sheet is rebuilt from the
  // declared properties and the saved values, and _Extra is in neither. The getter then falls back
  // to 0.
  m->SetShader(lit);
  EXPECT_FALSE(m->HasProperty(ID("_Extra")));
  EXPECT_EQ(m->GetFloat(ID("_Extra")), 0.0f);
  EXPECT_EQ(m->GetTexture(ID("_Undeclared")), nullptr);
}

// SetFloat remembers where a saved float sits; entries added before it later (as loading adds them) and
// names sharing its low bits must not receive its value.
TEST_F(MaterialTest, SavedFloatsKeepTheirValuesWhenTheSavedListChangesUnderneath) {
  Material* m = NewMaterial(lit);
  const int32_t cutoff = ID("_Cutoff");
  auto& floats = m->m_SavedProperties.m_Floats;
  // This first write gives SetFloat a position to remember; without it the insertions below would
  // have nothing to make stale.
  m->SetFloat(cutoff, 0.25f);
  ASSERT_EQ(floats.find(cutoff)->second, 0.25f);
  floats.emplace({-1, 9.0f});            // before every name: every position moves up by one
  floats.emplace({cutoff + 32, 8.0f});   // the same low bits as _Cutoff
  struct Step {
    int32_t name;
    float value;
  };
  // The writes alternate between the two names that share low bits and come back to _Cutoff, so a
  // position remembered for one is tried against the other. The final values 0.5, 1.5 and 2.5 all
  // differ, so a write that landed in the wrong entry shows up.
  const Step steps[] = {{cutoff, 0.75f}, {cutoff + 32, 1.5f}, {cutoff, 0.5f}, {-1, 2.5f}};
  for (const Step& step : steps) m->SetFloat(step.name, step.value);
  EXPECT_EQ(floats.find(cutoff)->second, 0.5f);
  EXPECT_EQ(floats.find(cutoff + 32)->second, 1.5f);
  EXPECT_EQ(floats.find(-1)->second, 2.5f);
  EXPECT_EQ(m->GetFloat(cutoff), 0.5f);
  EXPECT_EQ(m->GetFloat(cutoff + 32), 1.5f);
}

// The loop runs once per colour space, and the material is made inside the scope so that its sheet
// is built under that space. In space 1 the sheet holds about 0.214 for an authored 0.5, while in
// space 0 it holds 0.5 unchanged. The saved colour is 0.5 in both, and alpha is never converted.
TEST_F(MaterialTest, ColoursReadBackInGammaWhileTheSheetHoldsLinear) {
  for (int space : {0, 1}) {
    shader_tests::ColorSpaceScope scope(space);
    Material* m = NewMaterial(lit);
    m->SetColor(ID("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    const ColorRGBAf back = m->GetColor(ID("_Color"));
    EXPECT_NEAR(back.r, 0.5f, 1e-5f) << space;
    EXPECT_EQ(back.a, 1.0f);
    ASSERT_NE(m->m_SavedProperties.m_Colors.find(ID("_Color")), m->m_SavedProperties.m_Colors.end());
    EXPECT_EQ(m->m_SavedProperties.m_Colors.find(ID("_Color"))->second.r, 0.5f) << "saved as authored";
    // Acquiring is the way to look at the sheet itself, past the getter that converts back. It
    // adds a reference, which the Release at the end of the loop body gives back.
    SharedMaterialData* data = m->AcquireSharedMaterialData();
    const ShaderPropertySheet& sheet = data->properties;
    const Vector4f raw = sheet.ValueAt<Vector4f>(sheet.FindVector(ID("_Color")));
    // The sRGB curve at 0.5, computed apart from the sheet's own conversion.
    const float linear = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    // The tolerance is wider than for the round trip above, because here the sheet's conversion is
    // compared with a separately computed curve instead of with its own inverse.
    EXPECT_NEAR(raw.x, space == 1 ? linear : 0.5f, 2e-3f) << space;
    EXPECT_EQ(raw.w, 1.0f);
    data->Release();
  }
}

// After the acquire, the material and the test share one block of data. The write of 0.75 finds it
// shared, so the material copies it and drops its reference. The snapshot still reads 0.25, and
// the test's reference is the only one left, so the final Release frees it.
TEST_F(MaterialTest, AcquiredSnapshotsKeepTheirValues) {
  Material* m = NewMaterial(lit);
  m->SetFloat(ID("_Cutoff"), 0.25f);
  SharedMaterialData* snapshot = m->AcquireSharedMaterialData();
  m->SetFloat(ID("_Cutoff"), 0.75f);
  const ShaderPropertySheet& sheet = snapshot->properties;
  EXPECT_EQ(SheetFloat(sheet, sheet.FindFloat(ID("_Cutoff"))), 0.25f);
  EXPECT_EQ(m->GetFloat(ID("_Cutoff")), 0.75f);
  EXPECT_EQ(snapshot->GetRefCount(), 1) << "the material moved to its own copy";
  snapshot->Release();
}

TEST_F(MaterialTest, KeywordsAreSortedAndEnablingTwiceChangesNothing) {
  Material* m = NewMaterial(lit);
  m->EnableKeyword("ZED_ON");
  m->EnableKeyword("ALPHA_ON");
  EXPECT_STREQ(m->GetShaderKeywords().c_str(), "ALPHA_ON ZED_ON");
  // The snapshot is held just long enough to read its key. Keeping it would leave the data shared,
  // and a later write would then go to a copy.
  SharedMaterialData* clean = m->AcquireSharedMaterialData();
  const int32_t key = clean->stateKey;
  clean->Release();
  m->EnableKeyword("ALPHA_ON");
  EXPECT_STREQ(m->GetShaderKeywords().c_str(), "ALPHA_ON ZED_ON");
  SharedMaterialData* after = m->AcquireSharedMaterialData();
  EXPECT_EQ(after->stateKey, key);
  after->Release();
  m->DisableKeyword("ZED_ON");
  // Disabling a keyword that was never enabled must leave the string as it is, with no stray
  // separator.
  m->DisableKeyword("NEVER_SET");
  EXPECT_STREQ(m->GetShaderKeywords().c_str(), "ALPHA_ON");
  EXPECT_TRUE(m->GetShaderKeywordSet().IsEnabled(GetShaderKeywordIndex("ALPHA_ON")));
}

TEST_F(MaterialTest, RenderQueue) {
  Material* m = NewMaterial(lit);
  Material* none = Track(Material::CreateMaterialObject(4, kMemBaseObject));
  struct Case {
    Material* material;
    int custom;
    int expected;
  } cases[] = {{m, 0, 0}, {m, -1, 3000}, {m, 2450, 2450}, {none, -1, 2000}};
  for (const Case& c : cases) {
    c.material->SetCustomRenderQueue(c.custom);
    EXPECT_EQ(c.material->GetActualRenderQueue(), c.expected) << c.custom;
  }
  m->SetCustomRenderQueue(5);
  // Assigning a shader, even the one already in use, clears the custom queue back to -1.
  m->SetShader(lit);
  EXPECT_EQ(m->GetCustomRenderQueue(), -1);
}

// An instance belongs to the owner it was requested for. Asking again with owner A returns the
// same object, while owner B gets a new instance made from the first, so the suffix is added
// twice. The shaders A and B serve here only as two distinct owner objects.
TEST_F(MaterialTest, InstancesAndCopies) {
  Material* m = NewMaterial(lit);
  m->SetName("Ball");
  m->SetCustomRenderQueue(2100);
  m->EnableKeyword("GLOW_ON");
  m->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
  m->SetFloat(ID("_Cutoff"), 0.125f);
  Shader* ownerA = NewShader(LitShaderText("A"));
  Shader* ownerB = NewShader(LitShaderText("B"));
  Material* instance = Track(Material::GetInstantiatedMaterial(m, *ownerA, true));
  EXPECT_STREQ(instance->GetName(), "Ball (Instance)");
  // The result is not tracked, because it is the same object as instance; tracking it twice would
  // make TearDown destroy it twice.
  EXPECT_EQ(Material::GetInstantiatedMaterial(instance, *ownerA, true), instance);
  Material* again = Track(Material::GetInstantiatedMaterial(instance, *ownerB, true));
  EXPECT_STREQ(again->GetName(), "Ball (Instance) (Instance)");
  EXPECT_EQ(again->GetFloat(ID("_Cutoff")), 0.125f);

  Material* copy = Track(Material::CreateMaterialCopy(*m, 0));
  EXPECT_STREQ(copy->GetName(), "Ball");
  EXPECT_EQ(copy->GetActualRenderQueue(), 2100);
  EXPECT_STREQ(copy->GetShaderKeywords().c_str(), "GLOW_ON");
  EXPECT_EQ(copy->GetTag(GetShaderTagID("RenderType")), GetShaderTagID("Opaque"));
  EXPECT_EQ(copy->GetFloat(ID("_Cutoff")), 0.125f);
  // GetTag looks at the material's own tags here: the shader's subshader does carry a Queue tag,
  // yet the copy answers -1 for it.
  EXPECT_EQ(copy->GetTag(GetShaderTagID("Queue")), -1);
}

TEST_F(MaterialTest, TheStandardDefaultComesFromTheMapperOrTheErrorShader) {
  EXPECT_EQ(Material::GetDefaultStandardMaterial()->GetShader(), errorShader);
  // The default material is kept between calls, as the last comparison shows. Destroying it forces
  // the next call to choose a shader again, this time with "Standard" in the mapper.
  DestroySingleObject(Material::GetDefaultStandardMaterial());
  Shader* standard = NewShader(LitShaderText("Standard"));
  mapper->AddShader(standard, "Standard");
  Material* fallback = Material::GetDefaultStandardMaterial();
  EXPECT_EQ(fallback->GetShader(), standard);
  EXPECT_EQ(fallback->GetHideFlags(), 61);
  EXPECT_EQ(Material::GetDefaultStandardMaterial(), fallback);
  // Listed after the standard shader, the material is destroyed before it in TearDown.
  made.push_back(fallback);
}

namespace {

class ThrowingDevice : public runtime_shader_tests::Gles3TestDevice {
 public:
  // Throws at the point where SetPass hands its programs to the device, after the context's
  // keywords have been changed for the pass. The rest of the device behaves as its base class
  // does.
  void SetShadersMainThread(SubProgram* const*, const ShaderPropertySheet&, const ShaderPropertySheet*) override {
    throw std::runtime_error("device lost");
  }
};

}  // namespace

// SPOT is enabled both in the context and in the material, GLOW_ON in the material alone.
// Restoring must therefore bring back the exact earlier set: removing the material's keywords one
// by one would also lose the context's SPOT, and doing nothing would leave GLOW_ON behind.
TEST_F(MaterialTest, SetPassRecordsProgramsAndRestoresTheContextKeywords) {
  Material* m = NewMaterial(lit);
  m->EnableKeyword("SPOT");
  m->EnableKeyword("GLOW_ON");
  ShaderPassContext& context = GetDefaultPassContext();
  const ShaderKeywordSet before = context.keywords;
  context.keywords.Enable(GetShaderKeywordIndex("SPOT"));
  const ShaderKeywordSet withSpot = context.keywords;
  // Called for its side effect: notes left by earlier work are dropped, so the loop below sees
  // those of this SetPass.
  gles.device.TakeNotes();
  EXPECT_NE(m->SetPass(0, context, 0), nullptr);
  EXPECT_EQ(context.keywords, withSpot);
  bool sawVertex = false;
  for (const std::string& note : gles.device.TakeNotes()) sawVertex |= note.rfind("program 1 ", 0) == 0;
  EXPECT_TRUE(sawVertex);
  EXPECT_EQ(m->GetPassCount(), 2);

  ThrowingDevice throwing;
  SetGfxDevice(&throwing);
  EXPECT_THROW(m->SetPass(0, context, 0), std::runtime_error);
  // The throwing device is a local, so the global pointer must go back to the fixture's device
  // before the test ends and TearDown destroys objects.
  SetGfxDevice(&gles.device);
  EXPECT_EQ(context.keywords, withSpot) << "restored on the way out of an exception";
  // The default pass context is shared by everything in the process, so SPOT must not leak into
  // later tests.
  context.keywords = before;
}

// ---- the stored form ----

namespace {

// Appends one texture entry: the name, a null texture reference written as a 32-bit and a 64-bit
// zero, then scale x and y and offset x and y.
void PutTexEnv(ByteBuilder& b, const char* name, float sx, float sy, float ox, float oy) {
  b.Text(name).Align().Put(int32_t{0}).Put(int64_t{0}).Put(sx).Put(sy).Put(ox).Put(oy);
}

}  // namespace

TEST_F(MaterialTest, WritingCompletesSavedPropertiesAndOrdersThemByNameText) {
  // Register the later name first, so that ID order and text order disagree.
  GetPropertyNameID("_Shininess");
  Material* m = Track(Material::CreateMaterialObject(4, kMemBaseObject));
  m->SetName("M");
  // Assigned to the field directly, not through SetShader, so the shader is known but no value has
  // been saved from it.
  m->m_Shader = PPtr<Shader>(lit);
  m->m_ShaderKeywords = "B_ON";
  m->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
  m->SetTag(GetShaderTagID("Alpha"), GetShaderTagID("Yes"));
  m->ReleaseBeforeDestroy();  // no built sheet: the writer completes the saved values itself
  const std::vector<uint8_t> bytes = ObjectStreamedBytes(*m);
  ByteBuilder b;
  b.Text("M").Align().Put(int32_t{lit->GetInstanceID()}).Put(int64_t{0}).Text("B_ON").Align();
  b.Put(uint32_t{5}).Put(int32_t{-1});
  // Tags are written in text order too: Alpha comes first although it was set second.
  b.Put(int32_t{2}).Text("Alpha").Align().Text("Yes").Align().Text("RenderType").Align().Text("Opaque").Align();
  b.Put(int32_t{1});
  PutTexEnv(b, "_MainTex", 1, 1, 0, 0);
  // The test saved none of these values. They are the defaults of the shader text, filled in by
  // the writer, as are the texture's scale (1, 1) and offset (0, 0) above and the colour below.
  b.Put(int32_t{2}).Text("_Cutoff").Align().Put(0.5f).Text("_Shininess").Align().Put(0.7f);
  b.Put(int32_t{1}).Text("_Color").Align().Put(1.0f).Put(0.5f).Put(0.25f).Put(1.0f);
  EXPECT_EQ(bytes, b.bytes);
}

// The same stream is built in native and in swapped byte order and must load alike. Duplicates
// follow two rules: for floats the first entry wins, so 0.125 stays and 0.875 is dropped; for tags
// whose names differ only in case the later one wins, leaving one tag with the value "Second".
TEST_F(MaterialTest, ReadingKeepsTheFirstDuplicateAndCollapsesTagCase) {
  for (bool swapped : {false, true}) {
    ByteBuilder b;
    auto i32 = [&](int32_t v) { b.Put(swapped ? static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v))) : v); };
    // The bits are swapped as an integer, because a swapped pattern passed around as a float could
    // be a NaN that the processor alters.
    auto f32 = [&](float v) {
      uint32_t u;
      std::memcpy(&u, &v, 4);
      b.Put(swapped ? __builtin_bswap32(u) : u);
    };
    // Only the length is swapped; characters are single bytes and read the same in either order.
    auto text = [&](const std::string& s) {
      i32(static_cast<int32_t>(s.size()));
      b.bytes.insert(b.bytes.end(), s.begin(), s.end());
      b.Align();
    };
    text("Read");
    i32(lit->GetInstanceID());
    // Zero has the same bytes in both orders, so it needs no swap.
    b.Put(int64_t{0});
    text("GLOW_ON");
    i32(5);
    i32(2200);
    i32(2);
    text("RENDERTYPE");
    text("First");
    text("RenderType");
    text("Second");
    i32(0);  // no textures
    i32(2);
    text("_Cutoff");
    f32(0.125f);
    text("_Cutoff");
    f32(0.875f);
    i32(0);  // no colours
    Material* m = Track(Material::CreateMaterialObject(4, kMemBaseObject));
    // The reader type and the flag go together, and both must match the byte order the stream was
    // built in.
    const bool ok = swapped ? ReadObject<SwappedStreamedReader>(b.bytes, *m, kTransferSwapEndianess)
                            : ReadObject<StreamedReader>(b.bytes, *m);
    ASSERT_TRUE(ok) << swapped;
    m->AfterLoad(kAfterLoadReadFromFile);
    EXPECT_EQ(m->GetShader(), lit);
    EXPECT_EQ(m->GetActualRenderQueue(), 2200);
    EXPECT_EQ(m->GetFloat(ID("_Cutoff")), 0.125f) << "the first of a name wins";
    EXPECT_EQ(m->GetTags().size(), 1u);
    EXPECT_EQ(m->GetTag(GetShaderTagID("rendertype")), GetShaderTagID("Second"));
    EXPECT_TRUE(m->GetShaderKeywordSet().IsEnabled(GetShaderKeywordIndex("GLOW_ON")));
    EXPECT_EQ(m->m_SavedProperties.m_Colors.size(), 1u) << "the shader's colour was added back when built";
  }
}

TEST_F(MaterialTest, AMaterialOutlivesItsShader) {
  Shader* doomed = NewShader(LitShaderText("Test/Doomed"));
  // The test destroys this shader itself, so it must leave the list or TearDown would destroy it a
  // second time.
  made.erase(std::find(made.begin(), made.end(), doomed));
  Material* m = NewMaterial(doomed);
  // Writing while the shader is alive makes the material build its state against it, which the
  // write after the destruction then has to cope with.
  m->SetFloat(ID("_Cutoff"), 0.25f);
  DestroySingleObject(doomed);
  // The setters no longer reach the destroyed shader; the material draws with the error shader.
  m->SetFloat(ID("_Cutoff"), 0.5f);
  EXPECT_EQ(m->GetShader(), errorShader);
  m->SetShader(nullptr);
  EXPECT_EQ(m->GetActualRenderQueue(), 2000);
}
