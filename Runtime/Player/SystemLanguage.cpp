#include "Runtime/Player/SystemLanguage.h"

#include <iterator>

namespace {

constexpr const char* kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
    "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
};
static_assert(std::size(kLanguageCodes) == 40);

}  // namespace

EngineString SystemLanguageToCode(int32_t index) {
  const auto unsignedIndex = static_cast<uint32_t>(index);
  if (unsignedIndex >= std::size(kLanguageCodes)) return EngineString();
  return EngineString(kLanguageCodes[unsignedIndex]);
}
