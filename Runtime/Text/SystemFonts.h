#pragma once
// The device's installed fonts, asked by family name: the platform's font service as dynamic fonts use
// it, over fontconfig. Only a font of the asked family answers; fontconfig's substitutes for an unknown
// family are not taken, so a family missing from the device stays missing and the fallback names decide.
#include <string>
#include <vector>

struct SystemFontFile {
  std::string family;  // the matched family name (empty when nothing matched)
  std::string path;    // empty when no installed font carries the family
  bool bold = false;
  bool italic = false;
};

SystemFontFile FindSystemFontFile(const char* family, bool bold, bool italic);

// The family names the platform recommends as fallbacks, in order; none off the device.
const std::vector<std::string>& GetPlatformFallbackFonts();
