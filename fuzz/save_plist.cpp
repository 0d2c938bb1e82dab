// Property-list documents as the game's shell reads them: the first byte's low bit picks the form, the
// rest is the document. Form 0 parses the text as a download is parsed; form 1 writes it to a file and
// reads it back plain, enciphered under the save's key, and (as damaged cipher text) the bytes
// themselves. A document that reads is written again and reads back with the same number of entries.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Game.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "TravikApi.h"
#include "vm/CoreClassTable.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using Dict = Game_Shell_PlistDictionary_o;

TravikClass* gDictionaryClass = nullptr;
std::string gFolder;
TravikString* gKey = nullptr;

Dict* NewDictionary() {
  auto* dictionary = reinterpret_cast<Dict*>(travik::vm::Object::New(gDictionaryClass));
  Game_Shell_PlistDictionary_ctor(dictionary, nullptr);
  return dictionary;
}

TravikString* Text(const std::string& utf8) { return travik::vm::String::NewLen(utf8.data(), static_cast<uint32_t>(utf8.size())); }

int32_t Count(Dict* dictionary) {
  return System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(
      reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(dictionary), nullptr);
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool wrote = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && wrote;
}

// What read once is written again, under the key or plain, and reads back whole.
void CheckRoundTrip(Dict* read, TravikString* key) {
  TravikString* path = Text(gFolder + "/again.plist");
  FUZZ_CHECK(Game_Shell_PlistStore_Write(nullptr, read, path, key, nullptr));
  Dict* again = NewDictionary();
  FUZZ_CHECK(Game_Shell_PlistStore_Read(nullptr, again, path, key, nullptr));
  FUZZ_CHECK(Count(again) == Count(read));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  CreateBehaviourManagers();
  static const char* const kArguments[] = {"fuzz_save_plist"};
  FUZZ_CHECK(InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, kArguments));
  auto* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  for (const char* name : {"OrvexEngine.dll", "Game.dll"}) manager->m_AssemblyNames.push_back(EngineString(name));
  manager->AfterLoad(0);
  const TravikAssemblyDefinition* game = travik_domain_assembly_open(travik_domain_get(), "Game");
  FUZZ_CHECK(game != nullptr);
  gDictionaryClass = travik_class_from_name(travik_assembly_get_image(game), "Game.Shell", "PlistDictionary");
  FUZZ_CHECK(gDictionaryClass != nullptr);
  char pattern[] = "/tmp/orvex_fuzz_plist_XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern) != nullptr);
  gFolder = pattern;
  Game_Shell_SaveManager_ctor_ResolveUsages();
  gKey = Game_Shell_SaveManager_ctor_use_saveKey;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string document(reinterpret_cast<const char*>(data) + 1, size - 1);
  Dict* dictionary = NewDictionary();
  if ((data[0] & 1) == 0) {
    if (Game_Shell_PlistStore_ParseXmlText(nullptr, dictionary, Text(document), nullptr)) CheckRoundTrip(dictionary, nullptr);
    return 0;
  }
  const std::string path = gFolder + "/input.plist";
  FUZZ_CHECK(WriteFile(path, document.data(), document.size()));
  if (Game_Shell_PlistStore_Read(nullptr, dictionary, Text(path), nullptr, nullptr)) CheckRoundTrip(dictionary, gKey);
  // The bytes as cipher text: almost always damaged, which must read as a failure and nothing worse.
  Game_Shell_PlistStore_Read(nullptr, NewDictionary(), Text(path), gKey, nullptr);
  // The document enciphered as the game writes its saves.
  TravikArray* sealed = Game_Shell_XmlHelper_Encrypt(nullptr, Text(document), gKey, nullptr);
  FUZZ_CHECK(sealed != nullptr);
  FUZZ_CHECK(WriteFile(path, TravikArrayElements(sealed), sealed->length));
  Dict* deciphered = NewDictionary();
  if (Game_Shell_PlistStore_Read(nullptr, deciphered, Text(path), gKey, nullptr)) CheckRoundTrip(deciphered, nullptr);
  return 0;
}
