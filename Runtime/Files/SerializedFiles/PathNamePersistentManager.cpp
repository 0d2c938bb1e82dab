#include "Runtime/Files/SerializedFiles/PathNamePersistentManager.h"

#include <cstring>

namespace {

std::string AsciiLowerCase(const char* path) {
  std::string lower(path);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// A file of the data folder named by its absolute path (as files written into a build's data folder name
// each other) is the file named relative to the folder: under one name its objects load once.
const char* DataFolderRelative(const char* path, const EngineString& folder) {
  size_t length = folder.size();
  while (length > 0 && folder.c_str()[length - 1] == '/') --length;
  if (length == 0 || std::strncmp(path, folder.c_str(), length) != 0 || path[length] != '/') return path;
  return path[length + 1] != '\0' ? path + length + 1 : path;
}

}  // namespace

int32_t PathNamePersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create) {
  return InsertPathName(identifier.path.c_str(), create);
}

int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create) {
  path = DataFolderRelative(path, GetDataFolder());
  std::string key = AsciiLowerCase(path);
  auto found = m_IndexByPath.find(key);
  if (found != m_IndexByPath.end()) return found->second;
  if (!create) return -1;
  const auto index = static_cast<int32_t>(m_Paths.size());
  m_Paths.emplace_back(path);
  m_IndexByPath.emplace(std::move(key), index);
  GrowFileTables();
  return index;
}

EngineString PathNamePersistentManager::PathNameAtIndex(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < m_Paths.size() ? m_Paths[static_cast<size_t>(index)]
                                                                   : EngineString();
}

FileIdentifier PathNamePersistentManager::FileIdentifierAtIndex(int32_t index) const {
  FileIdentifier identifier;
  identifier.path = PathNameAtIndex(index);
  return identifier;
}
