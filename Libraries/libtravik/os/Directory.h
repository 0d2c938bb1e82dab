#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace travik {
namespace os {

class Directory {
 public:
  static bool Create(const std::string& path, int32_t* error);
  // Empty on failure.
  static std::string GetCurrent(int32_t* error);
  // The folder and the wildcard pattern both come from patternPath ("dir/*.txt"); the first argument is
  // the caller's folder and is not consulted. Keeps the full paths whose attributes, masked by
  // attributeMask, equal wantedAttributes. Names that are not well-formed UTF-8 are left out: no
  // managed string can hold them, so the caller could neither show nor reopen them.
  static std::set<std::string> GetFileSystemEntries(const std::string& folder, const std::string& patternPath,
                                                    uint32_t wantedAttributes, uint32_t attributeMask,
                                                    int32_t* error);
};

}  // namespace os
}  // namespace travik
