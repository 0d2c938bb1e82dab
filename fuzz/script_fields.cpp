// Script fields read from outside bytes into one fixed script class. Bits 2-4 of the first byte, with bit 6
// above them, pick it: 0 the script fields scene's kit (Squad.Kit of tests/ScriptedPlayer/FieldScripts.decl:
// enums over a byte, integers, floats, vectors, colours, rectangles, bounds, a curve, a gradient, nested
// structs and classes, references, arrays and lists of them); 1 the stand's announcer (Squad.Announcer: a
// float event, its stored listeners nested records in a list), whose event is then invoked, rebuilding its
// calls from what was read; 2 a bare graphic (Match.Swatch of tests/ScriptedPlayer/PlayerScripts.decl: the
// graphic's material, colour, raycast flag and cull event); 3 the UI's Mask; 4 its RectMask2D; 5 to 11 the
// UI event system's stored classes (the event system, the standalone and touch modules, the graphic, 3D
// and 2D physics raycasters, the event trigger); 12 the UI's Image; 13 its RawImage; with bit 7 above
// those, 14 to 23 the UI's text, canvas scaler, shadow, outline, layout element, content size and aspect
// ratio fitters and the horizontal, vertical and grid layout groups, 24 the UI's Button, 25 its Toggle
// (the selectable's navigation, colour block, sprite state and trigger names, and their events) 26 its
// InputField (its presets, limit, colours, content and two string events), 27 the engine's GUISkin (its
// font, twenty styles, custom styles and settings) and 28 the UI's Dropdown (its template and caption
// parts, value, list of options and value event); other values read nothing. Bits 0-1
// pick the reader (streamed, byte-swapped, or the matching reader in either byte order); with bit 5 the
// matching reader reads under a stored tree that follows (its byte count as four little-endian bytes, then
// the tree in the current format), else under the class's own. The rest is the script-field part of a
// behaviour's data. Whatever the bytes say, no read leaves the data, no count makes an array the bytes
// cannot hold, and the instance stays whole enough to be written again. The seeds are the kit's data as the
// data builder baked it into the scene (fuzz_corpus_writer), and the announcer's and the UI classes' (the
// graphic's and the masks', the image's, the raw image's, the button's and the toggle's also under their fields' former names) as
// independent Python writers store them (tests/Mono/ui_field_writer.py, tests/Mono/event_system_seeds.py,
// tests/Mono/selectable_field_writer.py, tests/Mono/input_field_field_writer.py, tests/Mono/dropdown_field_writer.py (the
// dropdown's under the selectable's former names), tests/Mono/layout_text_field_writer.py: the text's and a layout group's also under their fields' former
// names); the skin's as tests/Mono/gui_skin_field_writer.py stores it and as the data builder bakes it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FieldScripts.h"
#include "FuzzCheck.h"
#include "Runtime/Camera/CurveBindings.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "TravikApi.h"

namespace {

enum Kind : uint8_t { kKit = 0, kAnnouncer, kGraphic, kMask, kRectMask, kFirstEventSystemClass, kImage = 12, kRawImage, kFirstUIClass, kButton = 24, kToggle, kInputField, kSkin, kDropdown, kKindCount };
constexpr const char* kEventSystemClasses[kImage - kFirstEventSystemClass] = {
    "EventSystem", "StandaloneInputModule", "TouchInputModule", "GraphicRaycaster",
    "PhysicsRaycaster", "Physics2DRaycaster", "EventTrigger"};
constexpr const char* kUIClasses[kButton - kFirstUIClass] = {
    "Text", "CanvasScaler", "Shadow", "Outline", "LayoutElement", "ContentSizeFitter", "AspectRatioFitter",
    "HorizontalLayoutGroup", "VerticalLayoutGroup", "GridLayoutGroup"};
ScriptingClassPtr gClasses[kKindCount] = {};
TypeTree* gTrees[kKindCount] = {};
ScriptingClassPtr gKit = nullptr;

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

// A skin's style records (each style owns one) wait for finalizers no collection runs here.
void ReleaseSkinStyles(ScriptingObjectPtr instance) {
  constexpr const char* kStyles[] = {"m_box", "m_button", "m_toggle", "m_label", "m_textField", "m_textArea", "m_window",
                                     "m_horizontalSlider", "m_horizontalSliderThumb", "m_verticalSlider", "m_verticalSliderThumb",
                                     "m_horizontalScrollbar", "m_horizontalScrollbarThumb", "m_horizontalScrollbarLeftButton",
                                     "m_horizontalScrollbarRightButton", "m_verticalScrollbar", "m_verticalScrollbarThumb",
                                     "m_verticalScrollbarUpButton", "m_verticalScrollbarDownButton", "m_ScrollView", "m_CustomStyles"};
  for (const char* name : kStyles) {
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(gClasses[kSkin], name);
    FUZZ_CHECK(field != nullptr);
    ScriptingObjectPtr value = nullptr;
    std::memcpy(&value, reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(field), sizeof(value));
    if (value == nullptr) continue;
    if (std::strcmp(name, "m_CustomStyles") != 0) {
      GUIStyle_CUSTOM_Cleanup(value);
      continue;
    }
    auto* styles = reinterpret_cast<ScriptingArrayPtr>(value);
    for (int32_t i = 0; i < static_cast<int32_t>(ScriptingArrayGetLength(styles)); ++i)
      if (ScriptingObjectPtr style = ScriptingArrayGetObjectAt(styles, i)) GUIStyle_CUSTOM_Cleanup(style);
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
  // Style fields are stored only while the GUI module names the style class.
  InitializeIMGUIModule(nullptr);
  gKit = gClasses[kKit] = FindClass("FieldScripts", "Squad", "Kit");
  gClasses[kAnnouncer] = FindClass("FieldScripts", "Squad", "Announcer");
  gClasses[kGraphic] = FindClass("PlayerScripts", "Match", "Swatch");
  gClasses[kMask] = FindClass("OrvexEngine.UI", "OrvexEngine.UI", "Mask");
  gClasses[kRectMask] = FindClass("OrvexEngine.UI", "OrvexEngine.UI", "RectMask2D");
  for (int i = 0; i < kImage - kFirstEventSystemClass; ++i)
    gClasses[kFirstEventSystemClass + i] = FindClass("OrvexEngine.UI", "OrvexEngine.EventSystems", kEventSystemClasses[i]);
  gClasses[kImage] = FindClass("OrvexEngine.UI", "OrvexEngine.UI", "Image");
  gClasses[kRawImage] = FindClass("OrvexEngine.UI", "OrvexEngine.UI", "RawImage");
  for (int i = 0; i < kButton - kFirstUIClass; ++i) gClasses[kFirstUIClass + i] = FindClass("OrvexEngine.UI", "OrvexEngine.UI", kUIClasses[i]);
  gClasses[kButton] = FindClass("OrvexEngine.UI", "OrvexEngine.UI", "Button");
  gClasses[kToggle] = FindClass("OrvexEngine.UI", "OrvexEngine.UI", "Toggle");
  gClasses[kInputField] = FindClass("OrvexEngine.UI", "OrvexEngine.UI", "InputField");
  gClasses[kSkin] = FindClass("OrvexEngine", "OrvexEngine", "GUISkin");
  gClasses[kDropdown] = FindClass("OrvexEngine.UI", "OrvexEngine.UI", "Dropdown");
  for (int kind = 0; kind < kKindCount; ++kind) gTrees[kind] = TreeOf(gClasses[kind]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0] & 3;
  const uint8_t kind = static_cast<uint8_t>(((data[0] >> 2) & 7) | ((data[0] >> 3) & 24));
  if (kind >= kKindCount) return 0;
  ScriptingClassPtr klass = gClasses[kind];
  const TypeTree* tree = gTrees[kind];
  size_t at = 1;
  TypeTree stored(kMemTypeTree);
  if ((data[0] & 0x20) != 0) {
    uint32_t treeSize = 0;
    if (size < at + 4) return 0;
    std::memcpy(&treeSize, data + at, 4);
    at += 4;
    if (treeSize > size - at) return 0;
    // Exactly the tree's bytes, so a read past them is the tree reader's fault, caught by the sanitizer.
    const std::vector<uint8_t> treeBytes(data + at, data + at + treeSize);
    const uint8_t* cursor = treeBytes.data();
    if (!stored.Read(cursor, treeBytes.data() + treeBytes.size(), 15, false)) return 0;
    FUZZ_CHECK(stored.Validate());
    tree = &stored;
    at += treeSize;
  }
  const bool announcer = kind == kAnnouncer;
  std::vector<uint8_t> bytes(data + at, data + size);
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
  // A rect mask stores nothing, so it writes nothing; every other class writes its fields.
  FUZZ_CHECK(kind == kRectMask ? again.empty() : !again.empty());
  if (announcer) {
    // The stored listeners name no live object here: the rebuild skips them all, whatever they say.
    auto* event = reinterpret_cast<Squad_Announcer_o*>(instance)->changed;
    FUZZ_CHECK(event != nullptr);
    OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(event, 1.0f, nullptr);
  } else if (kind == kKit) {
    ReleaseRecords(instance);
  } else if (kind == kSkin) {
    ReleaseSkinStyles(instance);
  } else {
    // A layout group's offsets record (a field of its base), whose finalizer no collection runs here.
    for (ScriptingClassPtr owner = klass; owner != nullptr; owner = ScriptingClassGetParent(owner)) {
      ScriptingFieldPtr padding = ScriptingClassGetFieldFromName(owner, "m_Padding");
      if (padding == nullptr) continue;
      ScriptingObjectPtr handle = nullptr;
      std::memcpy(&handle, reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(padding), sizeof(handle));
      if (handle != nullptr) RectOffset_CUSTOM_Cleanup(handle);
      break;
    }
  }
  return 0;
}
