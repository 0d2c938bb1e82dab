// Quality settings: the preference that overrides the stored level, the index setter, what applying a
// level pushes, the repairs of the consistency check, the anti-aliasing setter and the upgrades of old
// stored layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

using layout_test::StoredLayoutReader;

// Holds what the fixture's callbacks receive while a level is applied. The vectors keep each push
// in order, so a test can check how many there were as well as the last value. The playing flag
// runs the other way: a test sets it and the isPlaying callback reports it to the settings.
struct Pushed {
  std::vector<int32_t> anisotropic, textureLimit, maximumLOD;
  std::vector<float> lodBias;
  int resolutionRequests = 0;
  bool playing = false;
};
// Global because the callbacks are lambdas without captures, so they have no other way to reach
// the record. The fixture's constructor replaces it, so no pushes carry over from one test to the
// next.
Pushed gPushed;

class QualitySettingsTest : public ::testing::Test {
 protected:
  // Preferences and apply targets are shared by the whole process, so both are put into a known
  // state before the body of a test runs. A level left in the preferences would otherwise win over
  // the index a test stores.
  QualitySettingsTest() : quality(kMemBaseObject, CreationMode::Register) {
    PlayerPrefs::DeleteAll();
    gPushed = Pushed{};
    QualityApplyTargets& targets = GetQualityApplyTargets();
    targets.setAnisotropicFiltering = [](int32_t mode) { gPushed.anisotropic.push_back(mode); };
    targets.setMasterTextureLimit = [](int32_t limit, bool reload) {
      // Checked inside the callback, so each texture limit pushed in any of these tests has to ask
      // for a reload.
      EXPECT_TRUE(reload);
      gPushed.textureLimit.push_back(limit);
    };
    targets.setLODBias = [](float bias) { gPushed.lodBias.push_back(bias); };
    targets.setMaximumLODLevel = [](int32_t level) { gPushed.maximumLOD.push_back(level); };
    targets.requestCurrentResolution = [] { ++gPushed.resolutionRequests; };
    targets.isPlaying = [] { return gPushed.playing; };
    // Tests start from the six default levels with index 5 current, and many of the numbers below
    // depend on that.
    quality.Reset();
  }
  // Puts empty targets back, so settings applied after this test no longer reach the recording
  // lambdas, and removes the preference that SetCurrentIndex stored.
  ~QualitySettingsTest() override {
    GetQualityApplyTargets() = QualityApplyTargets{};
    PlayerPrefs::DeleteAll();
  }
  // Drops levels from the end, so the lowest ones stay. It can only shrink the list, and it leaves
  // m_CurrentQuality alone, which may then point past the last level until AfterLoad brings it
  // back.
  void KeepLevels(int count) {
    while (quality.GetQualitySettingsCount() > count) quality.m_QualitySettings.pop_back();
  }
  QualitySettings quality;
};

TEST_F(QualitySettingsTest, ResetGivesTheSixDefaultLevelsWithFantasticInForce) {
  ASSERT_EQ(quality.GetQualitySettingsCount(), 6);
  const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
  // Each budget is four times the one before, from 4 at index 0 to 4096 at index 5.
  const int budgets[] = {4, 16, 64, 256, 1024, 4096};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(quality.m_QualitySettings[i].name, names[i]);
    EXPECT_EQ(quality.m_QualitySettings[i].particleRaycastBudget, budgets[i]);
  }
  EXPECT_EQ(quality.GetCurrentIndex(), 5);
  const QualitySetting& good = quality.m_QualitySettings[3];
  EXPECT_EQ(good.vSyncCount, 1);
  EXPECT_EQ(good.shadowCascades, 2);
  EXPECT_EQ(good.lodBias, 1.0f);
  EXPECT_TRUE(good.softVegetation);
  EXPECT_FALSE(good.softParticles);
  // The floats are compared exactly: 0.33333334f is the float nearest to 1/3, and 0.06666667f on
  // the next line the one nearest to 1/15.
  EXPECT_EQ(good.shadowCascade2Split, 0.33333334f);
  EXPECT_EQ(good.shadowCascade4Split.x, 0.06666667f);
}

TEST_F(QualitySettingsTest, ThePreferenceOverridesTheStoredLevelAtLoad) {
  struct Case {
    int levels;
    int stored;
    bool hasPreference;
    int preference;
    int expected;
  };
  // With four levels, preference 7 clamps to 3 and -2 to 0. Without a preference the stored index
  // counts and is clamped too, so 9 becomes 3. The row with preference 0 over stored 5 shows that
  // a preference of zero still counts as present.
  const Case cases[] = {
      {4, 1, true, 7, 3}, {4, 1, true, -2, 0}, {4, 2, false, 0, 2}, {4, 9, false, 0, 3},
      {6, 5, true, 0, 0}, {1, 0, true, 1, 0},
  };
  for (const Case& c : cases) {
    // Brings back all six levels first, because KeepLevels cannot grow the list and the fifth row
    // needs six after rows that kept four.
    quality.Reset();
    KeepLevels(c.levels);
    quality.m_CurrentQuality = c.stored;
    PlayerPrefs::DeleteAll();
    if (c.hasPreference) PlayerPrefs::SetInt("OrvexGraphicsQuality", c.preference);
    // Cleared right before the load, so the single anisotropic push expected below can only come
    // from this AfterLoad.
    gPushed = Pushed{};
    quality.AfterLoad(0);
    EXPECT_EQ(quality.GetCurrentIndex(), c.expected) << c.levels << " " << c.stored << " " << c.preference;
    // The level is applied, never with the expensive changes.
    EXPECT_EQ(gPushed.anisotropic.size(), 1u);
    EXPECT_EQ(gPushed.resolutionRequests, 0);
  }
}

TEST_F(QualitySettingsTest, APreferenceOfAnotherTypeIsNoPreference) {
  // Six levels exist, so a text "2" converted to a number would be a valid index. The stored 4
  // surviving shows that the text is ignored, not parsed.
  PlayerPrefs::SetString("OrvexGraphicsQuality", "2");
  quality.m_CurrentQuality = 4;
  quality.AfterLoad(0);
  EXPECT_EQ(quality.GetCurrentIndex(), 4);
}

TEST_F(QualitySettingsTest, SetCurrentIndexClampsStoresAndApplies) {
  // The last index is 5, so 9 becomes 5, and the preference receives the clamped value, not the 9
  // that was asked for.
  quality.SetCurrentIndex(9, true);
  EXPECT_EQ(quality.GetCurrentIndex(), 5);
  // The default of -1 is no valid level, so a missing key cannot pass for a stored one.
  EXPECT_EQ(PlayerPrefs::GetInt("OrvexGraphicsQuality", -1), 5);
  EXPECT_EQ(gPushed.anisotropic.back(), 2);
  EXPECT_EQ(gPushed.textureLimit.back(), 0);
  EXPECT_EQ(gPushed.lodBias.back(), 2.0f);
  // The same level again: stored again, nothing expensive.
  PlayerPrefs::DeleteAll();
  // The preference was deleted just before, so reading 5 again proves that it is written even when
  // the index does not change.
  quality.SetCurrentIndex(5, true);
  EXPECT_EQ(PlayerPrefs::GetInt("OrvexGraphicsQuality", -1), 5);
  EXPECT_EQ(gPushed.resolutionRequests, 0);
  quality.SetCurrentIndex(-4, false);
  EXPECT_EQ(quality.GetCurrentIndex(), 0);
  // Fastest pushes a texture limit of 1 where Fantastic pushed 0, so the last entry tells that the
  // new level was applied.
  EXPECT_EQ(gPushed.textureLimit.back(), 1);
}

TEST_F(QualitySettingsTest, OnlyAChangedSampleOrSyncCountReRequestsTheResolution) {
  struct Case {
    int from, to;
    bool expensive;
    int requests;
  };
  // A request needs both the expensive flag and a difference in anti-aliasing or sync count. The
  // step from 3 to 4 appears twice, with only the flag changed, to separate the two conditions.
  const Case cases[] = {
      {3, 4, true, 1},   // anti-aliasing 0 -> 2
      {3, 4, false, 0},
      {4, 5, true, 0},   // equal anti-aliasing and sync count
      {2, 3, true, 1},   // sync count 0 -> 1
      {0, 1, true, 0},
  };
  for (const Case& c : cases) {
    // Moving to the starting level is not part of the case, so the counter is zeroed after it and
    // only the second call is measured.
    quality.SetCurrentIndex(c.from, false);
    gPushed.resolutionRequests = 0;
    quality.SetCurrentIndex(c.to, c.expensive);
    EXPECT_EQ(gPushed.resolutionRequests, c.requests) << c.from << " -> " << c.to;
  }
}

TEST_F(QualitySettingsTest, WhilePlayingTheStrippedLODLevelIsTheFloor) {
  // The pushed level is the larger of the two values, but only while playing: 0 when stopped,
  // max(0, 2) = 2 when playing, and max(5, 2) = 5 once the level itself asks for more. Each step
  // sets index 3 again, which works because an unchanged index is still applied.
  quality.m_StrippedMaximumLODLevel = 2;
  quality.SetCurrentIndex(3, false);
  EXPECT_EQ(gPushed.maximumLOD.back(), 0);
  gPushed.playing = true;
  quality.SetCurrentIndex(3, false);
  EXPECT_EQ(gPushed.maximumLOD.back(), 2);
  quality.m_QualitySettings[3].maximumLODLevel = 5;
  quality.SetCurrentIndex(3, false);
  EXPECT_EQ(gPushed.maximumLOD.back(), 5);
}

TEST_F(QualitySettingsTest, AbsentOwnersSkipTheirSteps) {
  GetQualityApplyTargets() = QualityApplyTargets{};
  quality.SetCurrentIndex(2, true);
  // With no callbacks installed, both calls must still update the settings themselves; the
  // anti-aliasing of 8 is stored though nobody receives it.
  quality.SetAntiAliasing(8);
  EXPECT_EQ(quality.GetCurrent().antiAliasing, 8);
}

TEST_F(QualitySettingsTest, SetAntiAliasingSnapsAndAlwaysReRequests) {
  quality.SetCurrentIndex(4, false);  // antiAliasing 2
  // Asking for exactly the current value does nothing.
  quality.SetAntiAliasing(2);
  EXPECT_EQ(gPushed.resolutionRequests, 0);
  // 3 snaps down to 2, the value already in force, yet a request is made. The early exit therefore
  // compares the number asked for, not the snapped one.
  quality.SetAntiAliasing(3);
  EXPECT_EQ(quality.GetCurrent().antiAliasing, 2);
  EXPECT_EQ(gPushed.resolutionRequests, 1);
  quality.SetAntiAliasing(6);
  EXPECT_EQ(quality.GetCurrent().antiAliasing, 4);
}

TEST_F(QualitySettingsTest, TheConsistencyCheckRepairsEveryRange) {
  // Each row breaks one field and checks its repair; the lambdas capture nothing, so they convert
  // to plain function pointers.
  struct Case {
    const char* field;
    void (*set)(QualitySetting&);
    bool (*check)(const QualitySetting&);
  };
  // Fields with a fixed set of values snap down to the next supported one, such as 3 cascades to 2
  // or 5 samples to 4, and the rest clamp to their range. NaN has its own row because comparisons
  // with it are false, so a plain test for less than zero would let it through. The raycast budget
  // has no range and keeps -7.
  const Case cases[] = {
      {"cascades 3", [](QualitySetting& q) { q.shadowCascades = 3; }, [](const QualitySetting& q) { return q.shadowCascades == 2; }},
      {"cascades 9", [](QualitySetting& q) { q.shadowCascades = 9; }, [](const QualitySetting& q) { return q.shadowCascades == 4; }},
      {"cascades 0", [](QualitySetting& q) { q.shadowCascades = 0; }, [](const QualitySetting& q) { return q.shadowCascades == 1; }},
      {"weights 3", [](QualitySetting& q) { q.blendWeights = 3; }, [](const QualitySetting& q) { return q.blendWeights == 2; }},
      {"aa 1", [](QualitySetting& q) { q.antiAliasing = 1; }, [](const QualitySetting& q) { return q.antiAliasing == 0; }},
      {"aa 5", [](QualitySetting& q) { q.antiAliasing = 5; }, [](const QualitySetting& q) { return q.antiAliasing == 4; }},
      {"aa 64", [](QualitySetting& q) { q.antiAliasing = 64; }, [](const QualitySetting& q) { return q.antiAliasing == 8; }},
      {"texture 12", [](QualitySetting& q) { q.textureQuality = 12; }, [](const QualitySetting& q) { return q.textureQuality == 10; }},
      {"lod bias -1", [](QualitySetting& q) { q.lodBias = -1; }, [](const QualitySetting& q) { return q.lodBias == 0.0f; }},
      {"lod bias NaN", [](QualitySetting& q) { q.lodBias = std::numeric_limits<float>::quiet_NaN(); },
       [](const QualitySetting& q) { return q.lodBias == 0.0f; }},
      {"max lod 8", [](QualitySetting& q) { q.maximumLODLevel = 8; }, [](const QualitySetting& q) { return q.maximumLODLevel == 7; }},
      {"lights -2", [](QualitySetting& q) { q.pixelLightCount = -2; }, [](const QualitySetting& q) { return q.pixelLightCount == 0; }},
      {"shadows 3", [](QualitySetting& q) { q.shadows = 3; }, [](const QualitySetting& q) { return q.shadows == 2; }},
      {"resolution 4", [](QualitySetting& q) { q.shadowResolution = 4; }, [](const QualitySetting& q) { return q.shadowResolution == 3; }},
      {"projection -1", [](QualitySetting& q) { q.shadowProjection = -1; }, [](const QualitySetting& q) { return q.shadowProjection == 0; }},
      {"distance -5", [](QualitySetting& q) { q.shadowDistance = -5; }, [](const QualitySetting& q) { return q.shadowDistance == 0.0f; }},
      {"near -1", [](QualitySetting& q) { q.shadowNearPlaneOffset = -1; }, [](const QualitySetting& q) { return q.shadowNearPlaneOffset == 0.0f; }},
      {"aniso 3", [](QualitySetting& q) { q.anisotropicTextures = 3; }, [](const QualitySetting& q) { return q.anisotropicTextures == 2; }},
      {"vsync 3", [](QualitySetting& q) { q.vSyncCount = 3; }, [](const QualitySetting& q) { return q.vSyncCount == 2; }},
      {"budget kept", [](QualitySetting& q) { q.particleRaycastBudget = -7; }, [](const QualitySetting& q) { return q.particleRaycastBudget == -7; }},
  };
  for (const Case& c : cases) {
    // Undoes the damage of the previous row, so a failure belongs to the field it names.
    quality.Reset();
    c.set(quality.m_QualitySettings[2]);
    quality.CheckConsistency();
    EXPECT_TRUE(c.check(quality.m_QualitySettings[2])) << c.field;
  }
  quality.m_CurrentQuality = 40;
  quality.CheckConsistency();
  EXPECT_EQ(quality.GetCurrentIndex(), 5);
}

TEST_F(QualitySettingsTest, AnEmptyListBecomesOneGoodLevel) {
  quality.m_QualitySettings.clear();
  quality.m_CurrentQuality = 3;
  quality.CheckConsistency();
  // An assertion that ends the test, since the lines after it read the current level and need one
  // to exist.
  ASSERT_EQ(quality.GetQualitySettingsCount(), 1);
  EXPECT_EQ(quality.GetCurrent().name, "Good");
  EXPECT_EQ(quality.GetCurrent().particleRaycastBudget, 256);
  EXPECT_EQ(quality.GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, AStoredCountResizesWithFastestDefaults) {
  StoredLayoutReader stored;
  // Eight stored levels meet six in memory: indices 0 to 5 keep what they had, 6 and 7 are added
  // as copies of Fastest, and only then does index 7 take its stored name.
  stored.StoredVersion("", 5).Put("m_CurrentQuality", int32_t{0}).PutCount("m_QualitySettings", 8);
  stored.PutText("m_QualitySettings/7/name", "Eighth");
  stored.Read(quality);
  ASSERT_EQ(quality.GetQualitySettingsCount(), 8);
  EXPECT_EQ(quality.m_QualitySettings[1].name, "Fast");  // kept from before the read
  EXPECT_EQ(quality.m_QualitySettings[6].name, "Fastest");
  EXPECT_EQ(quality.m_QualitySettings[6].lodBias, 0.3f);
  EXPECT_EQ(quality.m_QualitySettings[7].name, "Eighth");
}

TEST_F(QualitySettingsTest, OldLayoutsAreUpgraded) {
  // Version 4: the mobile default becomes the current level and six stored levels get the default names.
  StoredLayoutReader v4;
  // The two old fields disagree on purpose: the result of 1 shows that the mobile value is used
  // and the editor value of 5 is not.
  v4.StoredVersion("", 4).Put("m_DefaultMobileQuality", int32_t{1}).Put("m_EditorQuality", int32_t{5});
  v4.PutCount("m_QualitySettings", 6);
  for (int i = 0; i < 6; ++i) v4.PutText("m_QualitySettings/" + std::to_string(i) + "/name", "Level");
  v4.Read(quality);
  EXPECT_EQ(quality.GetCurrentIndex(), 1);
  EXPECT_EQ(quality.m_QualitySettings[4].name, "Beautiful");

  // Version 4 without the mobile default: 2.
  QualitySettings noMobile(kMemBaseObject, CreationMode::Register);
  StoredLayoutReader v4b;
  v4b.StoredVersion("", 4).PutCount("m_QualitySettings", 2);
  v4b.Read(noMobile);
  // Reads the field directly: only two levels are stored, so 2 lies outside them, and reading
  // alone does not clamp it.
  EXPECT_EQ(noMobile.m_CurrentQuality, 2);

  // Version 2: one field per level, projection forced to 0, and a level of version 1 syncs to the blank.
  QualitySettings v2Target(kMemBaseObject, CreationMode::Register);
  StoredLayoutReader v2;
  // In this layout a level is found by its name, so Good lands at index 3 and Fast at index 1, and
  // each carries a version of its own. The old boolean becomes a count: false gives 0, although
  // Good defaults to 1, and true gives 1.
  v2.StoredVersion("", 2).StoredVersion("Good", 1);
  v2.Put("Good/pixelLightCount", int32_t{9}).Put("Good/syncToVBL", false).Put("Fast/syncToVBL", true);
  v2.StoredVersion("Fast", 1);
  v2.Read(v2Target);
  ASSERT_EQ(v2Target.GetQualitySettingsCount(), 6);
  EXPECT_EQ(v2Target.m_QualitySettings[3].pixelLightCount, 9);
  EXPECT_EQ(v2Target.m_QualitySettings[3].vSyncCount, 0);
  EXPECT_EQ(v2Target.m_QualitySettings[1].vSyncCount, 1);
  // Covers the levels with nothing stored as well, since the upgrade resets the projection of the
  // whole list.
  for (const QualitySetting& level : v2Target.m_QualitySettings) EXPECT_EQ(level.shadowProjection, 0);

  // Version 3 keeps the stored projection.
  QualitySettings v3Target(kMemBaseObject, CreationMode::Register);
  StoredLayoutReader v3;
  v3.StoredVersion("", 3).Put("Simple/shadowProjection", int32_t{1});
  v3.Read(v3Target);
  EXPECT_EQ(v3Target.m_QualitySettings[2].shadowProjection, 1);
}

}  // namespace
