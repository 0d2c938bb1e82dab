/*
 * Two tables map in opposite directions: a language tag to an index by searching rows, and an
 * index to a two-letter code by position. They are not inverses, since several tags share an
 * index: "iw" gives 17, and 17 gives "he".
 */
#include "Runtime/Player/SystemLanguage.h"

#include <iterator>
#include <string_view>

namespace {

// Position is the index, so the order must agree with the codes in kLanguageTags; 40 and 41, which
// "zh-Hans" and "zh-Hant" map to, have no entry here.
constexpr const char* kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
    "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
};
static_assert(std::size(kLanguageCodes) == 40);

struct LanguageTag {
  const char* tag;
  int32_t code;
};
// In this order: the first row sharing a tag's two letters decides for tags the table lacks.
constexpr LanguageTag kLanguageTags[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},       {"zh-Hans", 40},
    {"zh-Hant", 41}, {"zh-HK", 41}, {"hr", 31}, {"cs", 7}, {"da", 8}, {"nl", 9}, {"en", 10}, {"et", 11},
    {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18},
    {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25},
    {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32},
    {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
static_assert(std::size(kLanguageTags) == 47);

}  // namespace

int32_t MapLanguageTagToCode(const char* tag) {
  if (tag == nullptr) return kSystemLanguageUnknown;
  const std::string_view text(tag);
  for (const LanguageTag& row : kLanguageTags)
    if (text == row.tag) return row.code;
  // "pt-BR" has no row of its own, so its letters "pt" find 28. Matching is case-sensitive.
  if (text.size() >= 2)
    for (const LanguageTag& row : kLanguageTags)
      if (text.substr(0, 2) == std::string_view(row.tag).substr(0, 2)) return row.code;
  return kSystemLanguageUnknown;
}

EngineString SystemLanguageToCode(int32_t index) {
  // -1 becomes 4294967295, so one comparison refuses negative and too large indexes, among them
  // kSystemLanguageUnknown.
  const auto unsignedIndex = static_cast<uint32_t>(index);
  if (unsignedIndex >= std::size(kLanguageCodes)) return EngineString();
  return EngineString(kLanguageCodes[unsignedIndex]);
}
