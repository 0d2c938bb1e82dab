// The data builder: reads the descriptions (*.desc) of a content folder, builds
// the objects they describe in code, and writes each described file through the
// engine's serialized-file writer.
//
//   orvex-databuilder <content folder> <output folder>
//
// Errors are printed as "<file>:<line>: error: <message>"; any error writes
// nothing and exits 1.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace {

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

// Splits a line into words; "double quoted" words may hold spaces, and # starts
// a comment.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
    } else if (line[i] == '#') {
      break;
    } else if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      words->push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      words->push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

class Builder : public BuildContext {
 public:
  void Error(int line, const std::string& message) override {
    std::fprintf(stderr, "%s:%d: error: %s\n", m_Source.c_str(), line, message.c_str());
    m_Failed = true;
  }

  bool ReadContentFile(const std::string& relativePath, int line, std::string* bytes) override {
    bool leaves = relativePath.empty() || relativePath[0] == '/';
    for (size_t start = 0; !leaves && start <= relativePath.size();) {
      const size_t end = std::min(relativePath.find('/', start), relativePath.size());
      leaves = relativePath.compare(start, end - start, "..") == 0;
      start = end + 1;
    }
    if (leaves) {
      Error(line, "'" + relativePath + "' is not a path inside the content folder");
      return false;
    }
    const size_t slash = m_Source.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : m_Source.substr(0, slash);
    std::ifstream in(folder + "/" + relativePath, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
      Error(line, "cannot read '" + relativePath + "'");
      return false;
    }
    *bytes = text.str();
    return true;
  }

  int32_t ReferenceTo(const std::string& file, const std::string& localID, int line) override {
    for (FileDescription& description : m_Files) {
      if (description.name != file) continue;
      for (ObjectDescription& object : description.objects)
        if (std::to_string(object.localID) == localID) return object.object->GetInstanceID();
    }
    Error(line, "no object " + localID + " in file '" + file + "'");
    return 0;
  }

  bool Parse(const std::string& path) {
    m_Source = path;
    std::ifstream in(path);
    if (!in) {
      std::fprintf(stderr, "%s: error: cannot read the description\n", path.c_str());
      return false;
    }
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
      ++line;
      std::vector<std::string> words;
      if (!SplitWords(text, &words)) {
        Error(line, "unterminated quote");
        continue;
      }
      if (words.empty()) continue;
      if (words[0] == "file") {
        if (words.size() != 2 || words[1].find('/') != std::string::npos || words[1].empty() || words[1][0] == '.') {
          Error(line, "'file' takes one plain file name");
          continue;
        }
        m_Files.push_back({words[1], {}});
      } else if (words[0] == "object") {
        int64_t localID = 0;
        Property property{"object", {words.size() > 1 ? words[1] : ""}, line};
        if (m_Files.empty()) {
          Error(line, "'object' before any 'file'");
        } else if (words.size() != 3) {
          Error(line, "'object' takes a local ID and a class name");
        } else if (ParseInteger(property, *this, 1, INT64_MAX, &localID)) {
          const ClassBuilder* builder = FindClassBuilder(words[2]);
          if (builder == nullptr) Error(line, "the data builder cannot build class '" + words[2] + "'");
          for (const ObjectDescription& other : m_Files.back().objects)
            if (other.localID == localID) Error(line, "local ID " + words[1] + " is used twice in this file");
          m_Files.back().objects.push_back({localID, builder, {}, path, line});
        }
      } else if (m_Files.empty() || m_Files.back().objects.empty()) {
        Error(line, "'" + words[0] + "' outside an object");
      } else {
        m_Files.back().objects.back().properties.push_back(
            {words[0], std::vector<std::string>(words.begin() + 1, words.end()), line});
      }
    }
    return !m_Failed;
  }

  // The path the persistent manager knows a file by. The built-in resource file goes by the engine's own
  // name for it, so that references into it from the other files name it as the player looks it up.
  static std::string PersistentPath(const std::string& outputFolder, const std::string& fileName) {
    if (fileName != kBuiltinResourceFileName) return outputFolder + "/" + fileName;
    GetPersistentManager().SetPathRemap(kBuiltinResourcePath, (outputFolder + "/" + fileName).c_str());
    return kBuiltinResourcePath;
  }
  static constexpr const char* kBuiltinResourceFileName = "orvex default resources";
  static constexpr const char* kBuiltinResourcePath = "library/orvex default resources";

  // Every object first, so that references may point forward and across files;
  // then the properties.
  bool Build(const std::string& outputFolder) {
    PersistentManager& manager = GetPersistentManager();
    for (FileDescription& file : m_Files) {
      const std::string path = PersistentPath(outputFolder, file.name);
      for (ObjectDescription& description : file.objects) {
        if (description.builder == nullptr) continue;
        description.object = ProduceObject(description.builder->classID, 0, kMemBaseObject, CreationMode::Register);
        if (description.object == nullptr) {
          m_Source = description.source;
          Error(description.line, std::string("class '") + description.builder->className + "' cannot be produced");
          continue;
        }
        manager.MakeObjectPersistent(description.object->GetInstanceID(), path.c_str(), description.localID);
        if (description.builder->prepare != nullptr) description.builder->prepare(*description.object);
      }
    }
    if (m_Failed) return false;
    for (FileDescription& file : m_Files)
      for (ObjectDescription& description : file.objects) {
        m_Source = description.source;
        for (const Property& property : description.properties)
          description.builder->apply(*description.object, property, *this);
      }
    if (m_Failed) return false;

    for (FileDescription& file : m_Files) {
      SerializedFileWriter writer;
      for (ObjectDescription& description : file.objects) writer.AddObject(*description.object, description.localID);
      const std::string path = PersistentPath(outputFolder, file.name);
      if (!manager.WriteFile(path.c_str(), writer)) return false;
    }
    return true;
  }

  void DestroyObjects(const std::string& outputFolder) {
    for (FileDescription& file : m_Files) {
      GetPersistentManager().ForgetInstanceIDsOfFile(PersistentPath(outputFolder, file.name).c_str());
      for (ObjectDescription& description : file.objects) {
        DestroySingleObject(description.object);
        description.object = nullptr;
      }
    }
  }

 private:
  std::vector<FileDescription> m_Files;
  std::string m_Source;
  bool m_Failed = false;
};

std::vector<std::string> DescriptionsIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".desc") == 0) paths.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace
}  // namespace databuilder

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvex-databuilder <content folder> <output folder>\n");
    return 2;
  }
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  CreateAsyncReadManager();
  InitPersistentManager();

  bool ok = true;
  {
    databuilder::Builder builder;
    const std::vector<std::string> descriptions = databuilder::DescriptionsIn(argv[1]);
    if (descriptions.empty()) {
      std::fprintf(stderr, "%s: error: no descriptions (*.desc) in the content folder\n", argv[1]);
      ok = false;
    }
    for (const std::string& path : descriptions) ok = builder.Parse(path) && ok;
    ok = ok && CreateDirectoryAtPath(argv[2], true);
    ok = ok && builder.Build(argv[2]);
    builder.DestroyObjects(argv[2]);
  }

  CleanupPersistentManager();
  CleanupAllClasses();
  CleanupStaticInitializers();
  GetMemoryManager().FrameMaintenance(true);
  CleanupThreadMemory();
  return ok ? 0 : 1;
}
