/*
 * Finds the file of an installed font for a family name through one fontconfig match, then keeps
 * the match if the font itself lists that name. The configuration behind the query is a
 * function-local static, loaded at the first non-empty name and shared by later calls. A query
 * that ends without a match returns a default result with an empty path.
 */
#include "Runtime/Text/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace {

// Loaded once, as reading the font cache costs milliseconds (the answers are remembered by the caller),
// and released with the process, fontconfig's own caches with it.
struct FontconfigConfig {
  FcConfig* config = FcInitLoadConfigAndFonts();
  ~FontconfigConfig() {
    if (config != nullptr) FcConfigDestroy(config);
    FcFini();
  }
};

// A font may list several family names, such as localised ones, so the indexes are walked until
// fontconfig has no more.
bool FamilyListed(FcPattern* font, const char* family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i)
    if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
  return false;
}

}  // namespace

SystemFontFile FindSystemFontFile(const char* family, bool bold, bool italic) {
  SystemFontFile result;
  if (family == nullptr || family[0] == '\0') return result;
  static FontconfigConfig loaded;
  FcConfig* config = loaded.config;
  if (config == nullptr) return result;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch expects both substitutions to have run on the pattern, so they come first.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult matchResult = FcResultNoMatch;
  FcPattern* font = FcFontMatch(config, pattern, &matchResult);
  if (font != nullptr && matchResult == FcResultMatch && FamilyListed(font, family)) {
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(font, FC_FAMILY, 0, &matchedFamily) == FcResultMatch) {
      FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(font, FC_SLANT, 0, &slant);
      // The strings belong to the font pattern, so they are copied before it is destroyed.
      result.family = reinterpret_cast<const char*>(matchedFamily);
      result.path = reinterpret_cast<const char*>(file);
      // The flags describe the matched face: a bold request met by a regular face leaves bold
      // false.
      result.bold = weight >= FC_WEIGHT_BOLD;
      result.italic = slant != FC_SLANT_ROMAN;
    }
  }
  if (font != nullptr) FcPatternDestroy(font);
  FcPatternDestroy(pattern);
  return result;
}

const std::vector<std::string>& GetPlatformFallbackFonts() {
  static const std::vector<std::string> kNone;
  return kNone;
}
