/*
 * Splits and joins paths purely as text around slashes, without consulting the file system.
 */
#include "utils/PathUtils.h"

namespace travik {
namespace utils {

std::string PathUtils::Basename(const std::string& path) {
  if (path.empty()) return ".";
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  // A trailing slash gives an empty name: "a/b/" yields "".
  return path.substr(slash + 1);
}

std::string PathUtils::DirectoryName(const std::string& path) {
  if (path.empty()) return std::string();
  const size_t slash = path.rfind('/');
  // Keeps the root: "/a" yields "/", where the substring below would be empty.
  if (slash == 0) return "/";
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash);
}

std::string PathUtils::Combine(const std::string& a, const std::string& b) {
  std::string result;
  result.reserve(a.size() + 1 + b.size());
  result += a;
  result += '/';
  result += b;
  return result;
}

}  // namespace utils
}  // namespace travik
