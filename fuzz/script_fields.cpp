// Script fields read from outside bytes into one fixed script class, the script fields scene's kit
// (Squad.Kit of tests/ScriptedPlayer/FieldScripts.decl: enums over a byte, integers, floats, vectors,
// colours, rectangles, bounds, a curve, a gradient, nested structs and classes, references, arrays and
// lists of them), or with bit 2 of the first byte the stand's announcer (Squad.Announcer: a float event,
// its stored listeners nested records in a list), whose event is then invoked, rebuilding its calls from
// what was read: bits 0-1 of the first byte pick the reader (streamed, byte-swapped, or the matching reader
// under the class's own tree in either byte order), the rest is the script-field part of a behaviour's data.
// Bits 3-5, when not 0, pick instead one of the UI event system's stored classes (the event system, the
// standalone and touch modules, the graphic, 3D and 2D physics raycasters, the event trigger).
// Whatever the bytes say, no read leaves the data, no count makes an array the bytes cannot hold, and the
// instance stays whole enough to be written again. The seeds are the kit's data as the data builder baked
// it into the scene (fuzz_corpus_writer), the announcer's as the independent Python writer stores them, and
// the UI classes' as tests/Mono/event_system_seeds.py stores them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FieldScripts.h"
#include "FuzzCheck.h"
#include "TravikApi.h"
#include "Runtime/Mono/Bindings/CurveBindings.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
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

ScriptingClassPtr gKit = nullptr;
TypeTree* gTree = nullptr;
ScriptingClassPtr gAnnouncer = nullptr;
TypeTree* gAnnouncerTree = nullptr;
// The UI classes of bits 3-5 (1 to 7) and their trees.
constexpr const char* kUIClasses[] = {"EventSystem",      "StandaloneInputModule", "TouchInputModule", "GraphicRaycaster",
                                      "PhysicsRaycaster", "Physics2DRaycaster",    "EventTrigger"};
ScriptingClassPtr gUI[7] = {};
TypeTree* gUITrees[7] = {};

TypeTree* TreeOf(ScriptingClassPtr klass) {
  auto* tree = new TypeTree(kMemTypeTree);
  TypeTreeGenerator generator(*tree, 0);
  generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
  TransferScriptFields(generator, nullptr, klass, nullptr);
  generator.EndTransfer();
  return tree;
}

ScriptingClassPtr FindClass(const char* assembly, const char* space, const char* name) {
  const TravikAssemblyDefinition* opened = travik_domain_assembly_open(ScriptingDomainGet(), assembly);
  FUZZ_CHECK(opened != nullptr);
  ScriptingClassPtr klass = ScriptingClassFromName(travik_assembly_get_image(opened), space, name);
  FUZZ_CHECK(klass != nullptr);
  return klass;
}

template <class Reader>
void ReadStreamed(MemoryCacherReadBlocks& blocks, size_t size, ScriptingObjectPtr instance, ScriptingClassPtr klass) {
  Reader reader(0, kMemTempAlloc);
  reader.GetCachedReader().InitRead(blocks, 0, size);
  TransferScriptFields(reader, instance, klass, nullptr);
  FUZZ_CHECK(reader.GetCachedReader().GetPosition() <= size + 3);
  reader.GetCachedReader().End();
}

// The curve and gradient records wait for finalizers no collection runs here.
void ReleaseRecords(ScriptingObjectPtr instance) {
  for (const char* name : {"form", "glow"}) {
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(gKit, name);
    FUZZ_CHECK(field != nullptr);
    ScriptingObjectPtr handle = nullptr;
    std::memcpy(&handle, reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(field), sizeof(handle));
    if (handle == nullptr) continue;
    if (std::strcmp(name, "form") == 0) AnimationCurve_CUSTOM_Cleanup(handle);
    else Gradient_CUSTOM_Cleanup(handle);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  static const char* const kArguments[] = {"fuzz_script_fields"};
  FUZZ_CHECK(InitializeTravik(build_paths::kFieldScriptsManagedDir, build_paths::kFieldScriptsManagedDir, 1, kArguments));
  auto* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  for (const char* name : {"OrvexEngine.dll", "System.dll", "OrvexEngine.UI.dll", "PlayerScripts.dll", "FieldScripts.dll"})
    manager->m_AssemblyNames.push_back(EngineString(name));
  manager->AfterLoad(0);
  gKit = FindClass("FieldScripts", "Squad", "Kit");
  gTree = TreeOf(gKit);
  gAnnouncer = FindClass("FieldScripts", "Squad", "Announcer");
  gAnnouncerTree = TreeOf(gAnnouncer);
  for (int i = 0; i < 7; ++i) {
    gUI[i] = FindClass("OrvexEngine.UI", "OrvexEngine.EventSystems", kUIClasses[i]);
    gUITrees[i] = TreeOf(gUI[i]);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0] & 3;
  const int ui = (data[0] >> 3) & 7;
  const bool announcer = ui == 0 && (data[0] & 4) != 0;
  ScriptingClassPtr klass = ui != 0 ? gUI[ui - 1] : announcer ? gAnnouncer : gKit;
  const TypeTree* tree = ui != 0 ? gUITrees[ui - 1] : announcer ? gAnnouncerTree : gTree;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (bytes.empty()) bytes.reserve(1);
  uint8_t* block = bytes.data();
  MemoryCacherReadBlocks blocks(&block, static_cast<int32_t>(bytes.size()), bytes.size() + 1);
  ScriptingObjectPtr instance = ScriptingObjectNew(klass);
  if (selector == 0) {
    ReadStreamed<StreamedReader>(blocks, bytes.size(), instance, klass);
  } else if (selector == 1) {
    ReadStreamed<SwappedStreamedReader>(blocks, bytes.size(), instance, klass);
  } else {
    TypeTreeMatchingReader reader;
    reader.Init(tree->Root(), 0, static_cast<int64_t>(bytes.size()), selector == 3 ? static_cast<uint32_t>(kTransferSwapEndianess) : 0u, kMemTempAlloc)
        .InitRead(blocks, 0, bytes.size());
    TypeConverter converter = nullptr;
    if (reader.BeginTransfer("Base", "MonoBehaviour", &converter, true) != kFieldNotStored) {
      TransferScriptFields(reader, instance, klass, nullptr);
      reader.EndTransfer();
    }
    reader.GetCachedReader().End();
  }
  // Whatever was read, the instance writes again.
  const std::vector<uint8_t> again =
      StreamedBytes(0, [&](StreamedWriter& writer) { TransferScriptFields(writer, instance, klass, nullptr); });
  FUZZ_CHECK(!again.empty());
  if (announcer) {
    // The stored listeners name no live object here: the rebuild skips them all, whatever they say.
    auto* event = reinterpret_cast<Squad_Announcer_o*>(instance)->changed;
    FUZZ_CHECK(event != nullptr);
    OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(event, 1.0f, nullptr);
  } else if (ui == 0) {
    ReleaseRecords(instance);
  }
  return 0;
}
