/*
 * Turns description text into engine objects and then into files, in stages that share m_Files.
 * ParseText collects files, objects and properties as plain data, Make produces the objects and
 * applies the properties, Write saves them, and DestroyObjects takes them down. The order matters,
 * because Write dereferences the pointers that Make fills in. Errors go to stderr and set
 * m_Failed, which no code here clears: parsing goes on to report further lines, but Make then
 * refuses to start. m_Source names the description an error is blamed on, so Make resets it from
 * each object before running callbacks that can report.
 */
#include "Tools/databuilder/Builder.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"

namespace databuilder {
namespace {

// The two built-in resource files, as the descriptions name them and as the player's persistent manager
// knows them (the player maps each of these paths to the file in its data folder).
struct BuiltinFile {
  const char* fileName;
  const char* persistentPath;
};
constexpr BuiltinFile kBuiltinFiles[] = {
    {"orvex default resources", "library/orvex default resources"},
    {"Resources/orvex_builtin_extra", "resources/orvex_builtin_extra"},
};

const BuiltinFile* FindBuiltinFile(const std::string& fileName) {
  for (const BuiltinFile& file : kBuiltinFiles)
    if (fileName == file.fileName) return &file;
  return nullptr;
}

// A plain name, or one of the built-in files (which sit in a folder of their own).
bool IsFileName(const std::string& name) {
  // Asked first because one built-in name holds a slash, which the test for plain names refuses.
  if (FindBuiltinFile(name) != nullptr) return true;
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

constexpr const char* kScriptFieldKey = "field";

// Splits a line into words; "double quoted" words may hold spaces, and # starts
// a comment.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
  size_t i = 0;
  while (i < line.size()) {
    // getline cuts at the line feed only, so the carriage return of a CRLF line arrives here and
    // counts as a blank.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
    } else if (line[i] == '#') {
      break;
    } else if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      // The inside is taken as it stands, without escapes; a pair of quotes with nothing between
      // gives an empty word, which still counts as a value.
      words->push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      // Only a blank ends a bare word, so a # or a quote inside it is ordinary text: a#b is one
      // word, while a #b is the word a and a comment.
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      words->push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

// Make uses this test to leave script fields out and BindScriptsAndSetFields to pick them up, so
// each property is applied once. For a class without applyScriptField, "field" is an ordinary key
// and goes to apply.
bool IsScriptField(const ClassBuilder& builder, const Property& property) {
  return builder.applyScriptField != nullptr && property.key == kScriptFieldKey;
}

}  // namespace

void Builder::Error(int line, const std::string& message) {
  std::fprintf(stderr, "%s:%d: error: %s\n", m_Source.c_str(), line, message.c_str());
  m_Failed = true;
}

bool Builder::ReadContentFile(const std::string& relativePath, int line, std::string* bytes) {
  bool leaves = relativePath.empty() || relativePath[0] == '/';
  // Compares whole parts between slashes: "a/../b" is refused at its second part, while "a..b"
  // passes. With no further slash, find gives npos, which min turns into the end of the string;
  // start then moves past the size and the loop ends.
  for (size_t start = 0; !leaves && start <= relativePath.size();) {
    const size_t end = std::min(relativePath.find('/', start), relativePath.size());
    leaves = relativePath.compare(start, end - start, "..") == 0;
    start = end + 1;
  }
  if (leaves) {
    Error(line, "'" + relativePath + "' is not a path inside the content folder");
    return false;
  }
  // Content is looked up beside the description, not in the working directory: "game/main.desc"
  // gives "game", and a bare "main.desc" gives ".". This relies on m_Source being that of the
  // object at work.
  const size_t slash = m_Source.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : m_Source.substr(0, slash);
  std::ifstream in(folder + "/" + relativePath, std::ios::binary);
  std::ostringstream text;
  // Inserting an empty buffer sets the fail bit on text, not on in, so an empty file is read as
  // zero bytes and not reported as unreadable.
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    Error(line, "cannot read '" + relativePath + "'");
    return false;
  }
  *bytes = text.str();
  return true;
}

// IDs are compared as text, so "7" finds local ID 7 but "07" does not. An object counts only once
// it is produced, which is why Make finishes producing across the files before it applies
// properties.
int32_t Builder::ReferenceTo(const std::string& file, const std::string& localID, int line) {
  for (FileDescription& description : m_Files) {
    if (description.name != file) continue;
    for (ObjectDescription& object : description.objects)
      if (object.object != nullptr && std::to_string(object.localID) == localID) return object.object->GetInstanceID();
  }
  Error(line, "no object " + localID + " in file '" + file + "'");
  return 0;
}

bool Builder::Parse(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    // Printed directly, since m_Source still holds the previous description, if any, and there is
    // no line to name.
    std::fprintf(stderr, "%s: error: cannot read the description\n", path.c_str());
    m_Failed = true;
    return false;
  }
  return ParseText(path, text.str());
}

bool Builder::ParseText(const std::string& source, const std::string& content) {
  m_Source = source;
  std::istringstream in(content);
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
      if (words.size() != 2 || !IsFileName(words[1])) {
        Error(line, "'file' takes one plain file name");
        continue;
      }
      // A file named again, in this description or another, goes on with the objects it has: written
      // twice, its second part would replace the first.
      const auto named = std::find_if(m_Files.begin(), m_Files.end(),
                                      [&](const FileDescription& file) { return file.name == words[1]; });
      // An index, not a pointer, because adding files can move the vector's storage. For a new
      // name it equals the old size, which is the place push_back fills below.
      m_CurrentFile = static_cast<size_t>(named - m_Files.begin());
      // Even when a known file is named again, its last object is not reopened; an 'object' line
      // must come before further properties.
      m_ObjectOpen = false;
      if (named == m_Files.end()) m_Files.push_back({words[1], {}});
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
        for (const ObjectDescription& other : m_Files[m_CurrentFile].objects)
          if (other.localID == localID) Error(line, "local ID " + words[1] + " is used twice in this file");
        // Added even when the class is unknown or the ID is taken, so that its property lines do
        // not each raise an error of their own. The null builder is harmless here, since m_Failed
        // already stops Make.
        m_Files[m_CurrentFile].objects.push_back({localID, builder, {}, source, line});
        m_ObjectOpen = true;
      }
    } else if (!m_ObjectOpen) {
      Error(line, "'" + words[0] + "' outside an object");
    } else {
      // The open object is the last one of the current file, because a 'file' line clears
      // m_ObjectOpen whenever it changes m_CurrentFile.
      m_Files[m_CurrentFile].objects.back().properties.push_back(
          {words[0], std::vector<std::string>(words.begin() + 1, words.end()), line});
    }
  }
  return !m_Failed;
}

// Every script's Start is queued on the delayed calls: global managers without that manager would load
// and never start a script, so the builder adds it to a described global managers file that leaves its
// slot free. A slot taken by another class stays as described (the player reports it).
void Builder::AddDelayedCallManager() {
  // The manager in slot n has local ID n + 1, so slot 0 is ID 1, the lowest that an 'object' line
  // accepts.
  const int64_t localID = kManagerSlotDelayedCallManager + 1;
  for (FileDescription& file : m_Files) {
    if (file.name != "globalgamemanagers") continue;
    const bool described = std::any_of(file.objects.begin(), file.objects.end(),
                                       [&](const ObjectDescription& object) { return object.localID == localID; });
    if (!described) file.objects.push_back({localID, FindClassBuilder("DelayedCallManager"), {}, m_Source, 0});
  }
}

// The path the persistent manager knows a file by. The built-in resource files go by the engine's own
// names for them, so that references into them from the other files name them as the player looks them up.
std::string Builder::PersistentPath(const std::string& outputFolder, const std::string& fileName) {
  // Make, Write and DestroyObjects must get the same path for a file, so they need the same output
  // folder. With "out", "level0" becomes "out/level0", while "Resources/orvex_builtin_extra"
  // becomes "resources/orvex_builtin_extra", remapped to "out/Resources/orvex_builtin_extra".
  const BuiltinFile* builtin = FindBuiltinFile(fileName);
  if (builtin == nullptr) return outputFolder + "/" + fileName;
  GetPersistentManager().SetPathRemap(builtin->persistentPath, (outputFolder + "/" + fileName).c_str());
  return builtin->persistentPath;
}

// Every object first, so that references may point forward and across files;
// then the properties.
bool Builder::Make(const std::string& outputFolder) {
  if (m_Failed) return false;
  // Comes before the loop, so that the added manager is produced and prepared like a described
  // object.
  AddDelayedCallManager();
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
      // Has to precede the properties: a reset run after them would wipe the described values.
      if (description.builder->prepare != nullptr) description.builder->prepare(*description.object);
    }
  }
  // An object that could not be produced is still null, and the next pass dereferences each one.
  if (m_Failed) return false;
  for (FileDescription& file : m_Files)
    for (ObjectDescription& description : file.objects) {
      m_Source = description.source;
      for (const Property& property : description.properties)
        if (!IsScriptField(*description.builder, property))
          description.builder->apply(*description.object, property, *this);
    }
  if (m_Failed) return false;
  return BindScriptsAndSetFields();
}

// Script fields live on the behaviours' managed instances: the scripting manager opens the assemblies, the
// script assets find their classes, the behaviours bind them (making their instances), and only then are
// the fields set. Without script fields nothing here runs, so such descriptions build as they always did.
bool Builder::BindScriptsAndSetFields() {
  bool anyField = false;
  for (FileDescription& file : m_Files)
    for (ObjectDescription& description : file.objects)
      for (const Property& property : description.properties)
        if (IsScriptField(*description.builder, property)) {
          anyField = true;
          if (!m_ScriptsRunning) {
            m_Source = description.source;
            Error(property.line, "script fields need the managed runtime: give the builder the program's managed folder");
          }
        }
  if (!anyField || m_Failed) return !m_Failed;
  // Phase is the outer loop, so a script asset in the last file is bound before a behaviour in the
  // first. Counting starts at 1, which passes over classes left at kScriptPhaseNone.
  for (int phase = 1; phase <= kScriptPhaseCount; ++phase)
    for (FileDescription& file : m_Files)
      for (ObjectDescription& description : file.objects) {
        if (description.builder->scriptPhase != phase || description.builder->bindScripts == nullptr) continue;
        m_Source = description.source;
        description.builder->bindScripts(*description.object, description.line, *this);
      }
  // Fields are set on the instances that binding makes, so a failed binding ends the work here.
  if (m_Failed) return false;
  for (FileDescription& file : m_Files)
    for (ObjectDescription& description : file.objects) {
      m_Source = description.source;
      for (const Property& property : description.properties)
        if (IsScriptField(*description.builder, property))
          description.builder->applyScriptField(*description.object, property, *this);
    }
  return !m_Failed;
}

bool Builder::AddResourceFile(const std::string& name, std::string bytes, int line) {
  const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                     name.find('\\') == std::string::npos;
  if (!plain) {
    Error(line, "'" + name + "' is not a plain file name");
    return false;
  }
  for (const auto& file : m_ResourceFiles) {
    if (file.first == name) {
      Error(line, "the file '" + name + "' is made twice");
      return false;
    }
  }
  // Write puts resource files out before described ones, so a shared name would let the described
  // file overwrite these bytes.
  for (const FileDescription& file : m_Files) {
    if (file.name == name) {
      Error(line, "the file '" + name + "' is also a described file");
      return false;
    }
  }
  m_ResourceFiles.emplace_back(name, std::move(bytes));
  return true;
}

bool Builder::Write(const std::string& outputFolder, std::vector<std::string>* written) {
  for (const auto& [name, bytes] : m_ResourceFiles) {
    const std::string target = outputFolder + "/" + name;
    // Listed before the file is opened, so a caller also learns of a target left half written by a
    // failure.
    written->push_back(target);
    FILE* out = std::fopen(target.c_str(), "wb");
    const bool wrote = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closing flushes buffered bytes and can fail after a full fwrite, so both results count. It
    // also runs after a short write, which keeps the handle from leaking.
    const bool closed = out != nullptr && std::fclose(out) == 0;
    if (!wrote || !closed) {
      std::fprintf(stderr, "%s/%s: error: cannot write the file\n", outputFolder.c_str(), name.c_str());
      return false;
    }
  }
  PersistentManager& manager = GetPersistentManager();
  for (FileDescription& file : m_Files) {
    SerializedFileWriter writer;
    for (ObjectDescription& description : file.objects) writer.AddObject(*description.object, description.localID);
    const std::string path = PersistentPath(outputFolder, file.name);
    const std::string target = outputFolder + "/" + file.name;
    written->push_back(target);
    // A plain name gives the output folder itself; the built-in extra file gives its Resources
    // subfolder, which must exist before WriteFile opens the target.
    const std::string folder = target.substr(0, target.rfind('/'));
    if (!CreateDirectoryAtPath(folder.c_str(), true) || !manager.WriteFile(path.c_str(), writer)) {
      std::fprintf(stderr, "%s/%s: error: cannot write the file\n", outputFolder.c_str(), file.name.c_str());
      return false;
    }
  }
  return true;
}

void Builder::DestroyObjects(const std::string& outputFolder) {
  for (FileDescription& file : m_Files) {
    GetPersistentManager().ForgetInstanceIDsOfFile(PersistentPath(outputFolder, file.name).c_str());
    for (ObjectDescription& description : file.objects) {
      DestroySingleObject(description.object);
      // Cleared so that ReferenceTo passes over the destroyed object.
      description.object = nullptr;
    }
  }
}

std::vector<std::string> DescriptionsIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The length must exceed 5, so a file named just ".desc" is left out.
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".desc") == 0) paths.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting keeps the order of files and objects the same from one
  // machine to the next.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace databuilder
