// The driver's strings the OpenGL ES capabilities read: the version string split into at most four
// words, what the device strings take from it, and the whole-word search of an extension list. The
// input is the version string, or, after a NUL, an extension list and the name searched for (split at
// the first newline). The split never invents bytes, the search agrees with a plain word-by-word match.
#include <cstdint>
#include <string>
#include <string_view>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/GfxDevice/GLES/CapsGLES.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

namespace {

bool HasWordReference(std::string_view list, std::string_view name) {
  if (name.empty()) return false;
  size_t at = 0;
  while (at <= list.size()) {
    const size_t end = std::min(list.find(' ', at), list.size());
    if (list.substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string version(input.substr(0, nul));

  const GLVersionWords split = SplitGLVersionString(version);
  FUZZ_CHECK(split.count >= 0 && split.count <= 4);
  for (int i = 0; i < split.count; ++i) {
    const std::string_view word = split.words[i];
    FUZZ_CHECK(!word.empty());
    FUZZ_CHECK(word.data() >= version.data() && word.data() + word.size() <= version.data() + version.size());
    if (i < 3) FUZZ_CHECK(word.find(' ') == std::string_view::npos);
    FUZZ_CHECK(word.front() != ' ');
  }
  const GLVersionInfo info = ParseGLVersionString(version.c_str());
  const bool es = split.count >= 3 && split.words[0] == "OpenGL" && split.words[1] == "ES";
  if (!es) FUZZ_CHECK(info.esMajorVersion == 0 && info.driverVersion == "n/a");
  if (es && split.count == 4) FUZZ_CHECK(std::string_view(info.driverVersion.c_str()) == split.words[3]);
  const std::string_view device = info.deviceVersion.c_str();
  FUZZ_CHECK(device.size() >= version.size() && device.substr(device.size() - version.size()) == version);

  if (nul != std::string_view::npos) {
    const std::string_view rest = input.substr(nul + 1);
    const size_t newline = rest.find('\n');
    // The list and the name are C strings to the search, so they end at their first NUL.
    const std::string list(rest.substr(0, newline).substr(0, rest.substr(0, newline).find('\0')));
    const std::string_view nameView = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    const std::string name(nameView.substr(0, nameView.find('\0')));
    FUZZ_CHECK(ExtensionListHasWord(list.c_str(), name.c_str()) == HasWordReference(list, name));
  }
  return 0;
}
