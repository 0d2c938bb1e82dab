// Yes/no flags in the player preferences.
#include <gtest/gtest.h>

#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/iOS/PlayerPrefsBool.h"

namespace {

// The preferences are static state shared by the tests, so the fixture empties them after each one
// and no stored flag reaches the next.
class PlayerPrefsBoolTest : public ::testing::Test {
 protected:
  void TearDown() override { PlayerPrefs::DeleteAll(); }
};

TEST_F(PlayerPrefsBoolTest, OnlyLowerCaseYesAndNoAreFlags) {
  struct Case {
    const char* stored;  // null: nothing stored
    bool defaultValue;
    bool expected;
  };
  // The "yes" and "no" rows take the opposite default, so only the stored text can give the
  // result. Other texts fall back to the default: "YES" with true gives true, "yes " with false
  // gives false.
  const Case cases[] = {
      {"yes", false, true}, {"no", true, false},  {nullptr, true, true}, {nullptr, false, false},
      {"Yes", false, false}, {"YES", true, true}, {"", true, true},      {"yes ", false, false},
      {"1", false, false},  {"true", false, false},
  };
  for (const Case& c : cases) {
    // Without this, a null row would read the text of the row before.
    PlayerPrefs::DeleteAll();
    if (c.stored != nullptr) PlayerPrefs::SetString("flag", c.stored);
    EXPECT_EQ(GetPlayerPrefsBool("flag", c.defaultValue), c.expected)
        << (c.stored != nullptr ? c.stored : "(none)") << " default " << c.defaultValue;
  }
}

TEST_F(PlayerPrefsBoolTest, SetStoresTheTexts) {
  SetPlayerPrefsBool("a", true);
  SetPlayerPrefsBool("b", false);
  EXPECT_STREQ(PlayerPrefs::GetString("a", "").c_str(), "yes");
  EXPECT_STREQ(PlayerPrefs::GetString("b", "").c_str(), "no");
  // Each default contradicts the stored flag, so a failed lookup would show.
  EXPECT_TRUE(GetPlayerPrefsBool("a", false));
  EXPECT_FALSE(GetPlayerPrefsBool("b", true));
  SetPlayerPrefsBool("a", false);
  EXPECT_FALSE(GetPlayerPrefsBool("a", true));
}

}  // namespace
