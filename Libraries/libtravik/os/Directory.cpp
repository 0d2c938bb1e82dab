#include "os/Directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/ErrorCodes.h"
#include "os/File.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"

namespace travik {
namespace os {

namespace {

void SetError(int32_t* error, int32_t code) {
  if (error != nullptr) *error = code;
}

bool ReadFolder(const std::string& folder, const std::string& pattern, std::set<std::string>* names,
                int32_t* error) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) {
    SetError(error, ErrorFromErrnoForPath(folder, errno));
    return false;
  }
  if (!pattern.empty()) {
    const std::string collapsed = utils::StringUtils::CollapseAsterisks(pattern);
    while (const dirent* entry = readdir(directory)) {
      const std::string name = entry->d_name;
      if (utils::StringUtils::MatchWildcard(name, collapsed) && utils::StringUtils::IsValidUtf8(name))
        names->insert(name);
    }
  }
  closedir(directory);
  return true;
}

}  // namespace

bool Directory::Create(const std::string& path, int32_t* error) {
  if (!File::CheckPathName(path, error)) return false;
  if (mkdir(path.c_str(), 0777) != 0) {
    SetError(error, ErrorFromErrnoForPath(path, errno));
    return false;
  }
  SetError(error, kErrorCodeSuccess);
  return true;
}

std::string Directory::GetCurrent(int32_t* error) {
  char buffer[1025];
  if (getcwd(buffer, sizeof(buffer)) == nullptr) {
    SetError(error, ErrorFromErrno(errno));
    return std::string();
  }
  SetError(error, kErrorCodeSuccess);
  return buffer;
}

std::set<std::string> Directory::GetFileSystemEntries(const std::string& /*folder*/, const std::string& patternPath,
                                                      uint32_t wantedAttributes, uint32_t attributeMask,
                                                      int32_t* error) {
  if (!File::CheckPathName(patternPath, error)) return {};
  const std::string folder = utils::PathUtils::DirectoryName(patternPath);
  const std::string pattern = utils::PathUtils::Basename(patternPath);
  std::set<std::string> names;
  if (!ReadFolder(folder, pattern, &names, error)) return std::set<std::string>();
  // "name.*" is also meant to find the bare "name".
  if (utils::StringUtils::EndsWith(pattern, ".*") &&
      !ReadFolder(folder, pattern.substr(0, pattern.size() - 2), &names, error))
    return std::set<std::string>();

  std::set<std::string> paths;
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const std::string path = utils::PathUtils::Combine(folder, name);
    int32_t attributeError = 0;
    const uint32_t attributes = File::GetFileAttributes(path, &attributeError);
    if (attributes != kFileAttributesInvalid && (attributes & attributeMask) == wantedAttributes) paths.insert(path);
  }
  SetError(error, kErrorCodeSuccess);
  return paths;
}

}  // namespace os
}  // namespace travik
