#pragma once
// The persistent manager over paths: a path's index is found regardless of the
// letter case of A-Z, and the path keeps the case it was first given in.
#include <map>
#include <string>
#include <vector>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"

class PathNamePersistentManager : public PersistentManager {
 public:
  int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create) override;
  int32_t InsertPathName(const char* path, bool create) override;
  EngineString PathNameAtIndex(int32_t index) const override;
  FileIdentifier FileIdentifierAtIndex(int32_t index) const override;

 private:
  std::map<std::string, int32_t> m_IndexByPath;
  std::vector<EngineString> m_Paths;
};
