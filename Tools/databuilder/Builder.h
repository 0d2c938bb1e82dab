#pragma once
// The data builder's core: reads descriptions, makes the objects they describe, and writes each described
// file through the engine's serialized-file writer. The tool's main and the description fuzz target share
// it.
#include <string>
#include <utility>
#include <vector>

#include "Tools/databuilder/ClassBuilder.h"

class Object;

namespace databuilder {

class Builder : public BuildContext {
 public:
  void Error(int line, const std::string& message) override;
  bool ReadContentFile(const std::string& relativePath, int line, std::string* bytes) override;
  int32_t ReferenceTo(const std::string& file, const std::string& localID, int line) override;
  bool AddResourceFile(const std::string& name, std::string bytes, int line) override;
  bool ScriptsRunning() const override { return m_ScriptsRunning; }

  // With the managed runtime started, the behaviours bind their scripts and take their script fields.
  void SetScriptsRunning(bool running) { m_ScriptsRunning = running; }
  // One description file, read from disk or given as text under its source name; false on any error.
  bool Parse(const std::string& path);
  bool ParseText(const std::string& source, const std::string& text);
  // Makes every object (registered under its file in the output folder, so references between them
  // resolve) and applies the properties; then, when any description sets script fields, binds the scripts
  // and sets the fields. False on any error.
  bool Make(const std::string& outputFolder);
  // Writes every described file; the paths written so far are appended to written, also on failure.
  bool Write(const std::string& outputFolder, std::vector<std::string>* written);
  void DestroyObjects(const std::string& outputFolder);

 private:
  struct ObjectDescription {
    int64_t localID;
    const ClassBuilder* builder;
    std::vector<Property> properties;
    std::string source;
    int line;
    Object* object = nullptr;
  };
  struct FileDescription {
    std::string name;
    std::vector<ObjectDescription> objects;
  };

  static std::string PersistentPath(const std::string& outputFolder, const std::string& fileName);
  bool BindScriptsAndSetFields();
  void AddDelayedCallManager();

  std::vector<FileDescription> m_Files;
  // Plain files of the output folder, by name, in the order they were added.
  std::vector<std::pair<std::string, std::string>> m_ResourceFiles;
  size_t m_CurrentFile = 0;  // the file the last 'file' line named
  bool m_ObjectOpen = false;  // an 'object' line of that file came after it: properties go to that object
  std::string m_Source;
  bool m_Failed = false;
  bool m_ScriptsRunning = false;
};

// The descriptions (*.desc) of a folder, in name order.
std::vector<std::string> DescriptionsIn(const std::string& folder);

}  // namespace databuilder
