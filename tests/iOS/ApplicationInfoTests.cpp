// The application information record: cached on first use from the start-up settings.
#include <gtest/gtest.h>

#include "Runtime/Settings/ApplicationInfo.h"

namespace {

class ApplicationInfoTest : public testing::Test {
 protected:
  void TearDown() override { SetApplicationInfoSettings(ApplicationInfoSettings()); }
  ApplicationInfo info;  // a fresh record, as the static-initialisation pass creates it
};

TEST_F(ApplicationInfoTest, FieldsAreEmptyUntilFirstAskedFor) {
  EXPECT_TRUE(info.applicationIdentifier.empty());
  EXPECT_TRUE(info.applicationVersion.empty());
  EXPECT_EQ(info.installMode, 0);
}

TEST_F(ApplicationInfoTest, DefaultSettingsAnswerTheDefaults) {
  const ApplicationInfoSettings defaults;
  EXPECT_EQ(GetApplicationIdentifier(info).view(), defaults.applicationIdentifier);
  EXPECT_EQ(GetApplicationVersion(info).view(), defaults.applicationVersion);
  EXPECT_EQ(GetInstallMode(info), defaults.installMode);
  EXPECT_EQ(std::string_view(defaults.advertisingIdentifier), "");
  EXPECT_FALSE(defaults.advertisingTrackingEnabled);
}

TEST_F(ApplicationInfoTest, ConfiguredValuesAreReadOnceAndThenCached) {
  ApplicationInfoSettings settings;
  settings.applicationIdentifier = "com.example.cup";
  settings.applicationVersion = "2.3.1";
  settings.installMode = 3;
  SetApplicationInfoSettings(settings);
  EXPECT_EQ(GetApplicationIdentifier(info).view(), "com.example.cup");
  EXPECT_EQ(GetApplicationVersion(info).view(), "2.3.1");
  EXPECT_EQ(GetInstallMode(info), 3);
  EXPECT_EQ(info.applicationIdentifier.view(), "com.example.cup");

  // The platform is asked once: later settings do not change what the record answers.
  SetApplicationInfoSettings(ApplicationInfoSettings());
  EXPECT_EQ(GetApplicationIdentifier(info).view(), "com.example.cup");
  EXPECT_EQ(GetApplicationVersion(info).view(), "2.3.1");
  EXPECT_EQ(GetInstallMode(info), 3);
}

// The answer is a copy taken at the first call: neither a later setting nor the caller's own text
// changing afterwards moves it, and an application without a name answers null for good.
TEST_F(ApplicationInfoTest, TheLaunchStoryboardNameIsReadOnceAndCopied) {
  ResetLaunchStoryboardName();
  char name[] = "LaunchScreen-iPhone";
  ApplicationInfoSettings settings;
  settings.launchStoryboardName = name;
  SetApplicationInfoSettings(settings);
  const char* answered = OrvexLaunchStoryboardName();
  ASSERT_NE(answered, nullptr);
  EXPECT_STREQ(answered, "LaunchScreen-iPhone");
  name[0] = 'X';
  SetApplicationInfoSettings(ApplicationInfoSettings());
  EXPECT_EQ(OrvexLaunchStoryboardName(), answered);
  EXPECT_STREQ(OrvexLaunchStoryboardName(), "LaunchScreen-iPhone");

  ResetLaunchStoryboardName();
  EXPECT_EQ(OrvexLaunchStoryboardName(), nullptr);
  SetApplicationInfoSettings(settings);
  EXPECT_EQ(OrvexLaunchStoryboardName(), nullptr);
  ResetLaunchStoryboardName();
}

TEST(ApplicationInfoInstance, ExistsAfterTheStaticInitialisationPass) { EXPECT_NE(GetApplicationInfo(), nullptr); }

}  // namespace
