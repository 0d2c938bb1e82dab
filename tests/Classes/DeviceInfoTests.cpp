// The device's generation by model identifier, its screen density, and the language tag the host's locale
// gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/Orvex/DeviceInfo.h"

namespace {

TEST(DeviceGeneration, ModelsMapToTheirGenerationsAndDensities) {
  struct Case {
    const char* model;
    unsigned generation;
    float dpi;
  };
  // A model missing from the table still gets a generation from its family: "iPhone2,2" gives
  // 10001, "iPad6,11" gives 10002 and "iPod4,2" gives 10003, each with a density of its own. Names
  // outside the three families, the empty one included, give 0 for both.
  const Case cases[] = {
      {"iPhone2,1", 3, 163},     {"iPhone2,2", 10001, 326}, {"iPhone3,3", 8, 326},     {"iPhone5,2", 13, 326},
      {"iPhone5,3", 17, 326},    {"iPhone7,1", 22, 401},    {"iPhone7,2", 21, 326},    {"iPhone8,2", 26, 401},
      {"iPhone8,4", 29, 326},    {"iPod4,1", 9, 326},       {"iPod4,2", 10003, 326},   {"iPod5,1", 14, 326},
      {"iPad2,4", 10, 132},      {"iPad2,5", 15, 163},      {"iPad3,3", 12, 264},      {"iPad3,4", 16, 264},
      {"iPad4,3", 19, 264},      {"iPad4,4", 20, 326},      {"iPad4,7", 23, 326},      {"iPad5,2", 28, 326},
      {"iPad5,3", 24, 264},      {"iPad5,0", 10002, 264},   {"iPad6,3", 30, 264},      {"iPad6,8", 27, 264},
      {"iPad6,11", 10002, 264},  {"AppleTV5,3", 0, 0},      {"x86_64", 0, 0},          {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(OrvexDeviceGenerationForModel(c.model), c.generation);
    // The density is asked for the expected generation, so a wrong model mapping doesn't also fail
    // this check.
    EXPECT_EQ(OrvexDPIForGeneration(c.generation), c.dpi);
  }
  EXPECT_EQ(OrvexDeviceGenerationForModel(nullptr), 0u);
  // This host's model is its architecture: no generation, no density, no stylus.
  ResetDeviceFactsForTests();
  EXPECT_EQ(OrvexDeviceGeneration(), 0u);
  EXPECT_EQ(OrvexDeviceDPI(), 0.0f);
  EXPECT_FALSE(OrvexIsStylusTouchSupported());
}

TEST(DeviceLanguage, TheEnvironmentsLocaleAsATag) {
  struct Case {
    const char* language;
    const char* all;
    const char* lang;
    // Null where the locale names no language.
    const char* tag;
  };
  // LANGUAGE wins over LANG, and the first entry of its colon list counts: "pt_BR:en" gives
  // "pt-BR". The codeset and modifier are cut off, so "nb_NO.UTF-8@euro" gives "nb-NO".
  const Case cases[] = {
      {"", "", "en_GB.UTF-8", "en-GB"},
      {"pt_BR:en", "", "de_DE", "pt-BR"},
      {"", "nb_NO.UTF-8@euro", "", "nb-NO"},
      {"", "", "C.UTF-8", nullptr},
      {"", "", "", nullptr},
  };
  // Copied into strings because a later setenv may invalidate what getenv returned.
  const std::string saved[] = {std::getenv("LANGUAGE") ? std::getenv("LANGUAGE") : "",
                               std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "",
                               std::getenv("LC_MESSAGES") ? std::getenv("LC_MESSAGES") : "",
                               std::getenv("LANG") ? std::getenv("LANG") : ""};
  for (const Case& c : cases) {
    setenv("LANGUAGE", c.language, 1);
    setenv("LC_ALL", c.all, 1);
    // Emptied so that the host's own value can't decide a case.
    setenv("LC_MESSAGES", "", 1);
    setenv("LANG", c.lang, 1);
    // The tag is kept once found, so without this reset a case could see the previous one's
    // answer.
    ResetDeviceFactsForTests();
    const char* tag = OrvexSystemLanguage();
    if (c.tag == nullptr) {
      EXPECT_EQ(tag, nullptr) << c.lang;
    } else {
      ASSERT_NE(tag, nullptr) << c.lang;
      EXPECT_STREQ(tag, c.tag);
      // Compares pointers, not text.
      EXPECT_EQ(OrvexSystemLanguage(), tag);  // kept
    }
  }
  setenv("LANGUAGE", saved[0].c_str(), 1);
  setenv("LC_ALL", saved[1].c_str(), 1);
  setenv("LC_MESSAGES", saved[2].c_str(), 1);
  setenv("LANG", saved[3].c_str(), 1);
  // Drops the last case's answer, so later tests in this process read the restored environment.
  ResetDeviceFactsForTests();
}

}  // namespace
