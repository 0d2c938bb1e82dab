// The bundle's facts from Info.plist and the embedded provisioning profile, as the independent Python
// writer lays bundles out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Common/BuildPaths.h"
#include "Runtime/Settings/ApplicationInfo.h"
#include "Runtime/iOS/BundleInfo.h"

namespace {

// A Python script writes a set of sample bundles into a fresh temporary folder for each test, and
// the bundle reader is run on them by name. One test compares the facts read from each bundle,
// another follows them into the global settings and out through ApplicationInfo, and a separate
// test cuts the property list from its envelope using plain strings.
class BundleFolders : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/orvex_bundles_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    m_Root = name;
    const std::string command = std::string("/usr/bin/python3 ") + build_paths::kTestsSourceDir +
                                "/iOS/bundle_writer.py '" + m_Root + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void TearDown() override {
    SetApplicationInfoSettings(ApplicationInfoSettings());
    // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(m_Root, ignored);
  }
  std::string Bundle(const char* name) const { return m_Root + "/" + name; }
  std::string m_Root;
};

TEST_F(BundleFolders, FactsOfEachBundle) {
  struct Case {
    const char* bundle;
    const char* identifier;
    const char* version;
    int32_t installMode;
  };
  // A bundle that lacks a fact, or does not exist, yields an empty text or mode 0 and no failure.
  // A list cut short can still be read, as its mode 4 shows, while a damaged one falls back to 0.
  const Case cases[] = {
      {"no-profile", "com.orvex.a", "42", 0},  // CFBundleVersion first
      {"short-version-only", "com.orvex.b", "2.0", 1},  // binary Info.plist; an empty profile
      {"distribution", "", "7", 1},
      {"development", "", "", 2},
      {"ad-hoc", "", "", 3},
      {"enterprise", "", "", 4},
      {"no-devices-listed", "", "", 1},
      {"list-without-envelope", "", "", 0},
      {"list-cut-before-its-end", "", "", 4},
      {"damaged-list", "", "", 0},
      {"missing-bundle", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    const BundleFacts facts = ReadBundleFacts(Bundle(c.bundle).c_str());
    EXPECT_EQ(facts.identifier, c.identifier);
    EXPECT_EQ(facts.version, c.version);
    EXPECT_EQ(facts.installMode, c.installMode);
  }
}

TEST_F(BundleFolders, TheFactsBecomeTheApplicationInformation) {
  ApplyBundleFacts(Bundle("no-profile").c_str());
  ApplicationInfo info;
  EXPECT_EQ(GetApplicationIdentifier(info).view(), "com.orvex.a");
  EXPECT_EQ(GetApplicationVersion(info).view(), "42");
  EXPECT_EQ(GetInstallMode(info), 0);
  // What a bundle does not hold keeps the settings' defaults.
  ApplyBundleFacts(Bundle("enterprise").c_str());
  // A new record is needed because the first has cached its answers. This bundle has no
  // identifier, so the earlier text still appears, while the install mode goes from 0 to 4.
  ApplicationInfo second;
  EXPECT_EQ(GetApplicationIdentifier(second).view(), "com.orvex.a");
  EXPECT_EQ(GetInstallMode(second), 4);
}

TEST(ProvisioningText, TheListIsCutFromItsEnvelope) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The cut starts at "<plist" and ends after "</plist>". If the end is missing, it is appended:
  // "xx<plist a>b" becomes "<plist a>b</plist>". A list at offset 0 gives an empty result, as does
  // text without one.
  const Case cases[] = {
      {"xx<plist a>b</plist>yy", "<plist a>b</plist>"},
      {"xx<plist a>b", "<plist a>b</plist>"},
      {"<plist a>b</plist>", ""},  // nothing before the list
      {"no list here", ""},
      {"x<plist", "<plist</plist>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractProvisioningPlistText(c.text), c.expected) << c.text;
}

}  // namespace
