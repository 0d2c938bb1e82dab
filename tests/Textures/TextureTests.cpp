// The texture base: defaults, setters that re-apply the settings once, effective anisotropy under the
// global limits and modes, the consistency clamp, non-power-of-two clamping, the master texture limit and
// the reload of every texture, the texture-ID map, and the settings' layout in every transfer back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDevice.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

namespace {

// Textures and the device's own surfaces (grab and read-back temporaries, surfaces over a display's
// textures) find their GL textures by ID in one map: an ID handed out twice let one overwrite the other.
TEST(TextureDeviceTest, TexturesAndTheDeviceNeverShareATextureID) {
  RecordingGfxDevice device;
  std::vector<uint32_t> ids;
  for (int i = 0; i < 4; ++i) {
    // IDs are drawn alternately from both sources, four from each, so two separate counters that
    // start at the same value would collide on the first round.
    ids.push_back(texture_device::CreateTextureID());
    ids.push_back(device.CreateTextureID());
  }
  std::vector<uint32_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  // adjacent_find compares neighbours only, so a duplicate is certain to be found only in the
  // sorted copy.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  // Zero is what a texture reports once its ID has been released, so neither source may hand it
  // out.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
}

// One call of the setTextureParams hook. RecordParams fills it by position, so the fields must
// stay in the order of that function's arguments: several neighbours are plain ints, and swapping
// two would still compile.
struct Params {
  uint32_t id;
  int dimension, filter, wrap, aniso;
  float bias;
  bool mips;
  int colorSpace, depthCompare;
};

// Works in both directions: the hooks append to the three vectors, while npot and colorSpace are
// the answers they give back, which a test changes to play another device or colour space.
struct Recorder {
  std::vector<Params> params;
  std::vector<uint32_t> freed;
  std::vector<std::string> events;
  int npot = 2;
  int colorSpace = 0;
};
// The hooks get no context argument, so they reach the running fixture's recorder through this
// pointer. It is set only between SetUp and TearDown, and the hooks use it without a null check.
Recorder* gRecorder = nullptr;

void RecordParams(uint32_t id, int dimension, int filter, int wrap, int aniso, float bias, bool mips, int colorSpace,
                  int depthCompare) {
  gRecorder->params.push_back({id, dimension, filter, wrap, aniso, bias, mips, colorSpace, depthCompare});
}

// The smallest concrete texture: uploads and unloads touch no pixels but log the instance ID, so a
// test can check which textures were reloaded and in what order.
class TestTexture : public Texture {
 public:
  TestTexture(MemLabel label, CreationMode mode) : Texture(label, mode) {}
  int GetDimension() const override { return kTexDim2D; }
  int GetDataWidth() const override { return 6; }
  int GetDataHeight() const override { return 3; }
  void UnloadFromGfxDevice(bool force) override {
    gRecorder->events.push_back("unload " + std::to_string(GetInstanceID()) + (force ? " force" : ""));
  }
  void UploadToGfxDevice() override { gRecorder->events.push_back("upload " + std::to_string(GetInstanceID())); }
  bool ExtractImage(ImageReference&, unsigned, bool, int) const override { return false; }
  // A count above one is what makes the recorded mips flag true; the call itself sends nothing to
  // the device.
  void SetMips(int count) { SetMipCount(count); }
};

class TextureBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The class registry's initialisation phase makes the map in the player; the test main runs no
    // phase after registration.
    Texture::InitializeClass();
    // Set before the hooks are installed, since each of them that records or answers goes through
    // it.
    gRecorder = &m_Recorder;
    m_Device.setTextureParams = &RecordParams;
    m_Device.freeTextureID = [](uint32_t id) { gRecorder->freed.push_back(id); };
    m_Device.getNpotSupport = [] { return gRecorder->npot; };
    SetTextureDeviceHooks(&m_Device);
    m_Engine.getActiveColorSpace = [] { return gRecorder->colorSpace; };
    m_Engine.rebuildProceduralMaterials = [](bool unload, bool upload) {
      gRecorder->events.push_back(std::string("procedural ") + (unload ? "1" : "0") + (upload ? "1" : "0"));
    };
    m_Engine.markAllSpritesForUVUpdate = [] { gRecorder->events.push_back("sprites"); };
    SetTextureEngineHooks(&m_Engine);
  }
  void TearDown() override {
    // The textures go first, while the hooks and the recorder are still in place, because
    // releasing a texture reports its ID through freeTextureID.
    for (TestTexture* t : m_Textures) DestroySingleObject(t);
    // The anisotropy mode and the master limit belong to the class, not to a texture, and would
    // otherwise carry over into the next test of the same process.
    Texture::SetAnisotropicTexturesMode(1, true);
    Texture::SetMasterTextureLimit(0, false);
    SetTextureDeviceHooks(nullptr);
    SetTextureEngineHooks(nullptr);
    gRecorder = nullptr;
    Texture::CleanupClass();
  }
  // The fixture keeps every texture made here and destroys it in TearDown, so a test must not
  // destroy one itself.
  TestTexture* Make() {
    TestTexture* t = NewObjectWithLabel<TestTexture>(kMemTexture, __FILE__, __LINE__, kMemTexture, CreationMode::Register);
    // The ID is given right after construction, so the order of IDs follows the order of Make
    // calls, which the reload test relies on.
    t->AllocateInstanceID();
    m_Textures.push_back(t);
    return t;
  }

  Recorder m_Recorder;
  TextureDeviceHooks m_Device;
  TextureEngineHooks m_Engine;
  std::vector<TestTexture*> m_Textures;
};

TEST_F(TextureBase, NewTextureDefaults) {
  TestTexture* a = Make();
  TestTexture* b = Make();
  const GLTextureSettings& s = a->GetSettings();
  EXPECT_EQ(s.m_FilterMode, 1);
  EXPECT_EQ(s.m_Aniso, 1);
  EXPECT_EQ(s.m_MipBias, 0.0f);
  EXPECT_EQ(s.m_WrapMode, 0);
  EXPECT_EQ(a->GetTexelSizeX(), 1.0f);
  EXPECT_EQ(a->GetTexelSizeY(), 1.0f);
  EXPECT_EQ(a->GetMipmapCount(), 1);
  EXPECT_FALSE(a->HasMipMap());
  EXPECT_NE(a->GetTextureID(), 0u);
  EXPECT_NE(a->GetTextureID(), b->GetTextureID());
  EXPECT_EQ(a->GetDepthCompareMode(), 2);
  EXPECT_EQ(a->GetGLWidth(), 6);
  EXPECT_EQ(a->GetNativeTexturePtr(), nullptr);
  // Creating a texture and reading its values sends nothing to the device, so the other tests can
  // count recorded calls from zero.
  EXPECT_TRUE(m_Recorder.params.empty());
}

TEST_F(TextureBase, SettersApplyOnlyOnChange) {
  TestTexture* t = Make();
  // 1 is already the default filter, so this is a set without a change.
  t->SetFilterMode(1);
  EXPECT_TRUE(m_Recorder.params.empty());
  t->SetFilterMode(2);
  ASSERT_EQ(m_Recorder.params.size(), 1u);
  // This refers into the vector, so it is read only before the next setter: another entry can move
  // the storage.
  const Params& p = m_Recorder.params[0];
  EXPECT_EQ(p.id, t->GetTextureID());
  EXPECT_EQ(p.dimension, 2);
  EXPECT_EQ(p.filter, 2);
  EXPECT_EQ(p.wrap, 0);
  EXPECT_EQ(p.aniso, 1);
  EXPECT_EQ(p.depthCompare, 2);
  EXPECT_FALSE(p.mips);

  // The stored colour space reaches the device only in linear rendering.
  t->SetMips(3);
  t->SetStoredColorSpace(1);
  EXPECT_EQ(m_Recorder.params.back().colorSpace, 0);
  EXPECT_TRUE(m_Recorder.params.back().mips);
  // Changing the active colour space re-applies nothing by itself; the next setter that applies
  // picks it up.
  m_Recorder.colorSpace = 1;
  t->SetWrapMode(1);
  EXPECT_EQ(m_Recorder.params.back().colorSpace, 1);
  EXPECT_EQ(m_Recorder.params.back().wrap, 1);
  t->SetStoredColorSpaceNoApply(0);
  // The three entries come from the filter, the stored colour space and the wrap mode. The NoApply
  // variant added none.
  EXPECT_EQ(m_Recorder.params.size(), 3u);
}

TEST_F(TextureBase, EffectiveAnisotropyFollowsLimitsAndModes) {
  struct Case {
    int filter, aniso, expected;
  };
  GLTextureSettings s;
  // In turn: an aniso of 0 is raised to 1, filter 0 gives 1 whatever the aniso, 20 is cut to 16,
  // and 3 lies within the limits and stays.
  for (const Case& c : {Case{1, 0, 1}, Case{0, 8, 1}, Case{1, 20, 16}, Case{2, 3, 3}}) {
    s.m_FilterMode = c.filter, s.m_Aniso = c.aniso;
    EXPECT_EQ(s.GetEffectiveAniso(), c.expected) << c.filter << " " << c.aniso;
  }
  TestTexture* t = Make();
  Make();
  s.m_FilterMode = 1, s.m_Aniso = 3;
  Texture::SetAnisotropicTexturesMode(2, false);
  EXPECT_EQ(s.GetEffectiveAniso(), 9);
  EXPECT_EQ(m_Recorder.params.size(), 2u);  // every live texture re-applied
  // The texture still has the default aniso of 1, yet it gets 9 just as the setting of 3 did: mode
  // 2 raises low values to a common floor.
  EXPECT_EQ(m_Recorder.params[0].aniso, 9);
  Texture::SetAnisotropicTexturesMode(0, false);
  // Mode 0 narrows both limits to 1, so the stored 3 has no effect, although it is kept.
  EXPECT_EQ(s.GetEffectiveAniso(), 1);
  int lo = 0, hi = 0;
  Texture::GetAnisoLimits(lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 1);
  (void)t;
}

TEST_F(TextureBase, ModeOneAtStartChangesNothingUnlessForced) {
  Make();
  Texture::SetAnisotropicTexturesMode(1, false);
  EXPECT_TRUE(m_Recorder.params.empty());
  // The mode is the same as before, so only the force flag causes the one re-apply for the one
  // live texture.
  Texture::SetAnisotropicTexturesMode(1, true);
  EXPECT_EQ(m_Recorder.params.size(), 1u);
}

TEST_F(TextureBase, AnisoLimitsOutOfRangeAreReportedAndKept) {
  LogCapture capture;
  // Both values are out of range. Each is logged, but neither is corrected: 0 and 17 are read back
  // below.
  Texture::SetAnisoLimits(0, 17);
  EXPECT_TRUE(capture.Contains("gUserMinAniso < 1"));
  EXPECT_TRUE(capture.Contains("gUserMaxAniso > 16"));
  int lo = 5, hi = 5;
  Texture::GetAnisoLimits(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 17);
  // The limits are shared by the whole class, so the usual range is put back for later tests.
  Texture::SetAnisoLimits(1, 16);
}

TEST_F(TextureBase, ConsistencyClampsFilterAndWrap) {
  TestTexture* t = Make();
  // Writing through GetSettings bypasses the setters, which lets out-of-range values in and
  // applies nothing.
  t->GetSettings().m_FilterMode = 7;
  t->GetSettings().m_WrapMode = -3;
  t->GetSettings().m_Aniso = 99;
  t->CheckConsistency();
  EXPECT_EQ(t->GetSettings().m_FilterMode, 2);
  EXPECT_EQ(t->GetSettings().m_WrapMode, 0);
  // The aniso is left at 99 because it is bounded only when the effective value is worked out, as
  // 20 becomes 16 above.
  EXPECT_EQ(t->GetSettings().m_Aniso, 99);
  t->SetLightmapFormat(6);
  t->Reset();
  EXPECT_EQ(t->GetLightmapFormat(), 0);
}

TEST_F(TextureBase, NonPowerOfTwoUploadsClampOnRestrictedDevices) {
  TestTexture* t = Make();
  m_Recorder.npot = 1;
  // The final true marks a non-power-of-two upload. With support level 1 a 2D texture is then sent
  // with wrap 1, though its setting is 0; the 3D call below keeps 0.
  t->GetSettings().Apply(t->GetTextureID(), kTexDim2D, false, 0, 2, true);
  EXPECT_EQ(m_Recorder.params.back().wrap, 1);
  t->GetSettings().Apply(t->GetTextureID(), kTexDim3D, false, 0, 2, true);
  EXPECT_EQ(m_Recorder.params.back().wrap, 0);
  // The clamp changed only what was sent, not the stored wrap mode, so an ordinary apply sends 0
  // again.
  t->ApplySettings();
  EXPECT_EQ(m_Recorder.params.back().wrap, 0);
}

TEST_F(TextureBase, MasterTextureLimitReloadsOnlyWhenItChanges) {
  Make();
  Make();
  Texture::SetMasterTextureLimit(0, true);
  EXPECT_TRUE(m_Recorder.events.empty());
  Texture::SetMasterTextureLimit(2, true);
  EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
  // Two textures with an unload and an upload each make four events, followed by one for
  // procedural materials and one for sprites.
  ASSERT_EQ(m_Recorder.events.size(), 6u);
  EXPECT_EQ(m_Recorder.events[4], "procedural 11");
  EXPECT_EQ(m_Recorder.events[5], "sprites");
  m_Recorder.events.clear();
  // The limit does change here, from 2 to 1, but the false flag holds back the reload.
  Texture::SetMasterTextureLimit(1, false);
  EXPECT_TRUE(m_Recorder.events.empty());
}

TEST_F(TextureBase, ReloadAllWalksTexturesByInstanceID) {
  TestTexture* first = Make();
  TestTexture* second = Make();
  // Runtime IDs count down: the second texture has the lower ID and comes first.
  const std::string a = std::to_string(second->GetInstanceID()), b = std::to_string(first->GetInstanceID());
  Texture::ReloadAll(true, true, true);
  const std::vector<std::string> expected = {"unload " + a + " force", "upload " + a, "unload " + b + " force",
                                             "upload " + b, "procedural 11", "sprites"};
  EXPECT_EQ(m_Recorder.events, expected);
  m_Recorder.events.clear();
  Texture::ReloadAll(false, true, false);
  EXPECT_EQ(m_Recorder.events.front(), "upload " + a);
  // The two digits are the unload and upload flags. Without unloads the two uploads take places 0
  // and 1, so this event is at 2.
  EXPECT_EQ(m_Recorder.events[2], "procedural 01");
}

TEST_F(TextureBase, TextureIDMapAndRelease) {
  TestTexture* t = Make();
  TestTexture* other = Make();
  const uint32_t id = t->GetTextureID();
  TextureIDMap::Insert(id, t);
  TextureIDMap::Insert(id, other);  // an existing entry stays
  EXPECT_EQ(TextureIDMap::Find(id), t);
  EXPECT_EQ(TextureIDMap::Find(id + 100000), nullptr);
  // Release does three things checked below: it zeroes the texture's ID, drops the map entry and
  // frees the ID on the device, once.
  t->ReleaseBeforeDestroy();
  EXPECT_EQ(t->GetTextureID(), 0u);
  EXPECT_EQ(TextureIDMap::Find(id), nullptr);
  EXPECT_EQ(m_Recorder.freed, std::vector<uint32_t>{id});
  EXPECT_FALSE(TextureIDMap::Remove(id));
}

TEST(GLTextureSettingsLayout, FourFieldsInEveryBackEnd) {
  GLTextureSettings settings;
  // Four different values, none of them a default, so a skipped or swapped field shows up. -0.5 is
  // exact in binary and can be compared with equality.
  settings.m_FilterMode = 2, settings.m_Aniso = 7, settings.m_MipBias = -0.5f, settings.m_WrapMode = 1;
  const std::vector<uint8_t> bytes = serialize_test::WriteStream(settings);
  serialize_test::ByteBuilder little;
  little.Put<int32_t>(2).Put<int32_t>(7).Put<float>(-0.5f).Put<int32_t>(1);
  EXPECT_EQ(bytes, little.bytes);

  GLTextureSettings native;
  EXPECT_FALSE(serialize_test::ReadStream<StreamedReader>(bytes, native).failed);
  EXPECT_EQ(native.m_Aniso, 7);
  EXPECT_EQ(native.m_MipBias, -0.5f);
  std::vector<uint8_t> big;
  // Reversing each group of four bytes gives the big-endian form only because every field is four
  // bytes wide: 07 00 00 00 becomes 00 00 00 07. A field of another size would need its own step.
  for (size_t i = 0; i < bytes.size(); i += 4) big.insert(big.end(), {bytes[i + 3], bytes[i + 2], bytes[i + 1], bytes[i]});
  GLTextureSettings swapped;
  EXPECT_FALSE(serialize_test::ReadStream<SwappedStreamedReader>(big, swapped, 0, 6).failed);
  EXPECT_EQ(swapped.m_FilterMode, 2);
  EXPECT_EQ(swapped.m_MipBias, -0.5f);
  EXPECT_EQ(swapped.m_WrapMode, 1);

  layout_test::LayoutRecorder recorder;
  recorder.Transfer(settings, "m_TextureSettings");
  // The leading number is the depth: 0 for the settings themselves, 1 for their fields.
  const std::vector<std::string> expected = {"0 m_TextureSettings GLTextureSettings", "1 m_FilterMode int",
                                             "1 m_Aniso int", "1 m_MipBias float", "1 m_WrapMode int"};
  EXPECT_EQ(recorder.Lines(), expected);

  TypeTree tree = serialize_test::GenerateTree(settings);
  GLTextureSettings matched;
  // Here the same bytes are read with the help of a type tree generated from the settings, not by
  // the fixed field order alone.
  EXPECT_FALSE(serialize_test::ReadMatching(tree.Root(), bytes, matched).failed);
  EXPECT_EQ(matched.m_FilterMode, 2);
  EXPECT_EQ(matched.m_WrapMode, 1);
}

}  // namespace
