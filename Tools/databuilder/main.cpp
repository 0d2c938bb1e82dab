// The data builder: reads the descriptions (*.desc) of a content folder, builds
// the objects they describe in code, and writes each described file through the
// engine's serialized-file writer.
//
//   orvex-databuilder [-builtins <folder>] <content folder> <output folder> [<managed folder>]
//
// The descriptions of the built-in folder (the built-in resources every data
// folder ships) are read first, then the content folder's; together they
// describe one set of files.
// With a managed folder (holding "Metadata/global-metadata.dat" of the program
// the builder is linked with) the managed runtime starts, so that behaviours can
// be given script fields. Errors are printed as "<file>:<line>: error:
// <message>"; any error leaves no output behind and exits 1.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Tools/databuilder/Builder.h"

namespace {

// Takes back what a failed build wrote: the files it wrote, and the output folder when the build made it.
void RemoveOutput(const std::string& folder, bool folderExisted, const std::vector<std::string>& written) {
  std::error_code ignored;
  for (const std::string& path : written) std::filesystem::remove(path, ignored);
  if (folderExisted) return;
  // Only folders the build made: everything in them is its own.
  std::filesystem::remove_all(folder, ignored);
}

// Absolute, without "." or ".." and without a trailing '/': the form the persistent manager compares
// the files' paths against.
std::string OutputFolderPath(const char* given) {
  std::error_code ignored;
  std::string folder = std::filesystem::absolute(given, ignored).lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  std::string builtinFolder;
  if (argc >= 3 && std::string(argv[1]) == "-builtins") {
    builtinFolder = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: orvex-databuilder [-builtins <folder>] <content folder> <output folder> [<managed folder>]\n");
    return 2;
  }
  const std::string contentFolder = argv[1];
  // The files name each other relative to the output folder (the manager's data folder), so a baked
  // folder can be moved; the manager strips the folder from the absolute paths it is given.
  const std::string outputFolder = OutputFolderPath(argv[2]);
  const std::string managedFolder = argc == 4 ? argv[3] : "";
  if (!managedFolder.empty() && !std::filesystem::is_regular_file(managedFolder + "/Metadata/global-metadata.dat")) {
    std::fprintf(stderr, "%s: error: no managed metadata (Metadata/global-metadata.dat) in the managed folder\n",
                 managedFolder.c_str());
    return 1;
  }
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  CreateAsyncReadManager();
  InitPersistentManager(outputFolder.c_str());
  bool scripts = false;
  if (!managedFolder.empty()) {
    static const char* const runtimeArguments[] = {"orvex-databuilder"};
    scripts = InitializeTravik(managedFolder.c_str(), managedFolder.c_str(), 1, runtimeArguments);
    // GUI styles are script fields only while the GUI module says which class they are.
    if (scripts) InitializeIMGUIModule(nullptr);
  }

  bool ok = managedFolder.empty() || scripts;
  std::error_code error;
  const bool folderExisted = std::filesystem::exists(outputFolder, error);
  std::vector<std::string> written;
  {
    databuilder::Builder builder;
    builder.SetScriptsRunning(scripts);
    std::vector<std::string> descriptions;
    if (!builtinFolder.empty()) {
      descriptions = databuilder::DescriptionsIn(builtinFolder);
      if (descriptions.empty()) {
        std::fprintf(stderr, "%s: error: no descriptions (*.desc) in the built-in folder\n", builtinFolder.c_str());
        ok = false;
      }
    }
    const std::vector<std::string> content = databuilder::DescriptionsIn(contentFolder);
    if (content.empty()) {
      std::fprintf(stderr, "%s: error: no descriptions (*.desc) in the content folder\n", contentFolder.c_str());
      ok = false;
    }
    descriptions.insert(descriptions.end(), content.begin(), content.end());
    for (const std::string& path : descriptions) ok = builder.Parse(path) && ok;
    ok = ok && builder.Make(outputFolder);
    if (ok && !CreateDirectoryAtPath(outputFolder.c_str(), true)) {
      std::fprintf(stderr, "%s: error: cannot make the output folder\n", outputFolder.c_str());
      ok = false;
    }
    ok = ok && builder.Write(outputFolder, &written);
    builder.DestroyObjects(outputFolder);
  }
  if (!ok) RemoveOutput(outputFolder, folderExisted, written);

  if (scripts) {
    CleanupIMGUIModule(nullptr);
    CleanupCoreScriptingClasses();
    CleanupTravik();
  }
  CleanupPersistentManager();
  CleanupAllClasses();
  CleanupStaticInitializers();
  GetMemoryManager().FrameMaintenance(true);
  CleanupThreadMemory();
  return ok ? 0 : 1;
}
