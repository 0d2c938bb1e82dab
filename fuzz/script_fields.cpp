// Script fields read from outside bytes into one fixed script class with a field of every kind (the
// scripting bridge tests' Fields.Tests.Kinds): the first byte picks the reader (streamed, byte-swapped,
// or the matching reader under the class's own tree in either byte order), the rest is the object's
// data. Whatever the bytes say, no read leaves the data, no count makes an array the bytes cannot hold,
// and the instance stays whole enough to be written again.
//
//   fuzz_script_fields_replay --write-seeds <folder>   writes the seeds with the streamed writer
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "ScriptFieldRecords.h"
#include "TravikApi.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptFieldValues.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

namespace {

class StyleModule final : public IIMGUI {
 public:
  explicit StyleModule(ScriptingClassPtr style) : m_Style(style) {}
  void DoGUI(MonoBehaviour&, int32_t, int32_t) override {}
  void AddGUIScript(MonoBehaviour&) override {}
  int32_t GetGUIStateValue(GUIState&) override { return 0; }
  TravikClass* GetGUIStyleClass() override { return m_Style; }
  void Unused1() override {}
  bool Unused2() override { return false; }
  bool HasOnGUIMethod(MonoBehaviour&) override { return false; }

 private:
  ScriptingClassPtr m_Style;
};

ScriptingClassPtr gKinds = nullptr;
TypeTree* gTree = nullptr;

ScriptingClassPtr FindClass(const char* space, const char* name) {
  for (const char* assembly : {"OrvexEngine", "ScriptFieldScripts"}) {
    const TravikAssemblyDefinition* opened = travik_domain_assembly_open(ScriptingDomainGet(), assembly);
    if (opened == nullptr) continue;
    if (ScriptingClassPtr klass = ScriptingClassFromName(travik_assembly_get_image(opened), space, name)) return klass;
  }
  FUZZ_CHECK(false);
  return nullptr;
}

void SetField(ScriptingObjectPtr object, const char* name, const void* value, size_t size) {
  ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), name);
  FUZZ_CHECK(field != nullptr);
  std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), value, size);
}

// An instance with a value in most kinds of field, the rest as constructed.
ScriptingObjectPtr MakeSeedInstance() {
  ScriptingObjectPtr instance = ScriptingObjectNew(gKinds);
  const int32_t number = 1234;
  const float ratio = 0.5f;
  ScriptingStringPtr title = ScriptingStringNew("seed");
  SetField(instance, "number", &number, sizeof(number));
  SetField(instance, "ratio", &ratio, sizeof(ratio));
  SetField(instance, "title", &title, sizeof(title));
  ScriptingArrayPtr numbers = ScriptingArrayNew(GetScriptingManager().GetCommonClasses().int32, 4, 4);
  SetField(instance, "numbers", &numbers, sizeof(numbers));
  ScriptingArrayPtr styles = ScriptingArrayNew(FindClass("OrvexEngine", "GUIStyle"), 8, 2);
  SetField(instance, "styles", &styles, sizeof(styles));
  return instance;
}

void WriteSeeds(const char* folder) {
  ScriptingObjectPtr instance = MakeSeedInstance();
  const std::vector<uint8_t> bytes = StreamedBytes(0, [&](StreamedWriter& writer) {
    TransferScriptFields(writer, instance, gKinds, nullptr);
  });
  std::filesystem::create_directories(folder);
  for (uint8_t selector = 0; selector < 4; ++selector) {
    std::ofstream out(std::filesystem::path(folder) / ("seed-" + std::to_string(selector)), std::ios::binary);
    out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

template <class Reader>
bool ReadStreamed(MemoryCacherReadBlocks& blocks, size_t size, ScriptingObjectPtr instance) {
  Reader reader(0, kMemTempAlloc);
  reader.GetCachedReader().InitRead(blocks, 0, size);
  TransferScriptFields(reader, instance, gKinds, nullptr);
  FUZZ_CHECK(reader.GetCachedReader().GetPosition() <= size + 3);
  reader.GetCachedReader().End();
  return !reader.DidFail();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  StartEngineForFuzzing();
  static const char* const kArguments[] = {"fuzz_script_fields"};
  FUZZ_CHECK(InitializeTravik(build_paths::kBridgeTestDataDir, build_paths::kBridgeTestDataDir, 1, kArguments));
  auto* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  for (const char* name : {"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll", "ScriptFieldScripts.dll"})
    manager->m_AssemblyNames.push_back(EngineString(name));
  manager->AfterLoad(0);
  static StyleModule styles(FindClass("OrvexEngine", "GUIStyle"));
  SetIIMGUI(&styles);
  gKinds = FindClass("Fields.Tests", "Kinds");
  gTree = new TypeTree(kMemTypeTree);
  TypeTreeGenerator generator(*gTree, 0);
  generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
  TransferScriptFields(generator, nullptr, gKinds, nullptr);
  generator.EndTransfer();
  if (*argc >= 3 && std::strcmp((*argv)[1], "--write-seeds") == 0) {
    WriteSeeds((*argv)[2]);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0] & 3;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (bytes.empty()) bytes.reserve(1);
  uint8_t* block = bytes.data();
  MemoryCacherReadBlocks blocks(&block, static_cast<int32_t>(bytes.size()), bytes.size() + 1);
  ScriptingObjectPtr instance = ScriptingObjectNew(gKinds);
  if (selector == 0) {
    ReadStreamed<StreamedReader>(blocks, bytes.size(), instance);
  } else if (selector == 1) {
    ReadStreamed<SwappedStreamedReader>(blocks, bytes.size(), instance);
  } else {
    TypeTreeMatchingReader reader;
    reader.Init(gTree->Root(), 0, static_cast<int64_t>(bytes.size()), selector == 3 ? kTransferSwapEndianess : 0, kMemTempAlloc)
        .InitRead(blocks, 0, bytes.size());
    TypeConverter converter = nullptr;
    if (reader.BeginTransfer("Base", "MonoBehaviour", &converter, true) != kFieldNotStored) {
      TransferScriptFields(reader, instance, gKinds, nullptr);
      reader.EndTransfer();
    }
    reader.GetCachedReader().End();
  }
  // Whatever was read, the instance writes again.
  const std::vector<uint8_t> again =
      StreamedBytes(0, [&](StreamedWriter& writer) { TransferScriptFields(writer, instance, gKinds, nullptr); });
  FUZZ_CHECK(!again.empty());
  // The records behind the instance's curves and styles wait for finalizers no collection runs here.
  script_field_test::ReleaseRecords(instance);
  return 0;
}
