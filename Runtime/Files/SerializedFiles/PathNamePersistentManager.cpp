#include "Runtime/Files/SerializedFiles/PathNamePersistentManager.h"

namespace {

std::string AsciiLowerCase(const char* path) {
  std::string lower(path);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace

int32_t PathNamePersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create) {
  return InsertPathName(identifier.path.c_str(), create);
}

int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create) {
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
