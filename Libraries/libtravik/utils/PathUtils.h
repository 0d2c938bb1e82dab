#pragma once
#include <string>

namespace travik {
namespace utils {

// Paths are "/"-separated UTF-8 texts.
class PathUtils {
 public:
  static std::string Basename(const std::string& path);
  static std::string DirectoryName(const std::string& path);
  static std::string Combine(const std::string& a, const std::string& b);
};

}  // namespace utils
}  // namespace travik
