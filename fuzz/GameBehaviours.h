#pragma once
// The game's script components for the serialization targets: the runtime on the program's own metadata
// set, and one script per class of the game's assembly that a behaviour can carry (its components and
// state behaviours), each at an instance ID made from its full name, so that stored data names its
// script the same way in every run and whatever classes join the assembly.
//
// An input that picks the game's behaviours names the class after the option byte: a length byte, then
// the full name ("Game.Match.NetWobble"); the behaviour's data follows. Its "m_Script" holds the
// script's instance ID (GameScriptID of the name) as its file ID, as an object read without file-local
// references stores it.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "FuzzCheck.h"
#include "GameScriptID.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "TravikApi.h"

namespace game_fuzz_detail {
inline std::map<std::string, MonoScript*>& Scripts() {
  static std::map<std::string, MonoScript*> scripts;
  return scripts;
}
inline MonoScript*& Selected() {
  static MonoScript* selected = nullptr;
  return selected;
}
}  // namespace game_fuzz_detail

// Once per process, after StartEngineForFuzzing.
inline void StartGameScriptsForFuzzing(const char* program) {
  const char* const arguments[] = {program};
  FUZZ_CHECK(InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, arguments));
  auto* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  for (const char* name : {"OrvexEngine.dll", "System.dll", "OrvexEngine.UI.dll", "Game.dll"})
    manager->m_AssemblyNames.push_back(EngineString(name));
  manager->AfterLoad(0);
  const TravikAssemblyDefinition* game = travik_domain_assembly_open(ScriptingDomainGet(), "Game");
  FUZZ_CHECK(game != nullptr);
  const TravikImage* image = travik_assembly_get_image(game);
  const uint32_t count = travik_image_get_classes(image, nullptr, 0);
  std::vector<TravikClass*> classes(count);
  travik_image_get_classes(image, classes.data(), count);
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  for (TravikClass* klass : classes) {
    if (travik_class_is_abstract(klass) || travik_class_is_generic(klass) || travik_class_get_declaring_type(klass) != nullptr)
      continue;
    if (!travik_class_is_subclass_of(klass, core.monoBehaviour, 0) && !travik_class_is_subclass_of(klass, core.scriptableObject, 0))
      continue;
    const std::string fullName = std::string(travik_class_get_namespace(klass)) + "." + travik_class_get_name(klass);
    const int32_t id = GameScriptID(fullName);
    auto* script = static_cast<MonoScript*>(ProduceObject(kClassIDMonoScript, id, kMemBaseObject, CreationMode::Register));
    FUZZ_CHECK(script != nullptr);
    script->Reset();
    script->InitFromClass(klass);
    script->AfterLoad(4);
    // Two names on one ID would make a seed read as another class.
    for (const auto& [name, other] : game_fuzz_detail::Scripts()) FUZZ_CHECK(other->GetInstanceID() != id);
    game_fuzz_detail::Scripts()[fullName] = script;
  }
  FUZZ_CHECK(!game_fuzz_detail::Scripts().empty());
}

// The class the input names at `at` (a length byte and the name), its bytes skipped; null when it names
// none of the game's behaviours.
inline MonoScript* TakeGameScript(const uint8_t* data, size_t size, size_t& at) {
  if (at >= size) return nullptr;
  const size_t length = data[at];
  if (length > size - at - 1) return nullptr;
  const std::string name(reinterpret_cast<const char*>(data + at + 1), length);
  at += 1 + length;
  const auto found = game_fuzz_detail::Scripts().find(name);
  return found != game_fuzz_detail::Scripts().end() ? found->second : nullptr;
}

// A behaviour bound to the selected game script before its data is read, as a loaded behaviour is once its
// script is known: the fresh objects of a check all carry the one class.
class GameBehaviour : public MonoBehaviour {
 public:
  GameBehaviour(MemLabel label, CreationMode mode) : MonoBehaviour(label, mode) {
    SetScript(PPtr<MonoScript>(game_fuzz_detail::Selected()));
  }
  // A game layout group's offsets record (a field of the UI's base), whose finalizer no collection runs
  // here.
  ~GameBehaviour() override {
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr) return;
    for (ScriptingClassPtr owner = travik_object_get_class(reinterpret_cast<TravikObject*>(instance)); owner != nullptr;
         owner = ScriptingClassGetParent(owner)) {
      ScriptingFieldPtr padding = ScriptingClassGetFieldFromName(owner, "m_Padding");
      if (padding == nullptr) continue;
      ScriptingObjectPtr handle = nullptr;
      std::memcpy(&handle, reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(padding), sizeof(handle));
      if (handle != nullptr) RectOffset_CUSTOM_Cleanup(handle);
      break;
    }
  }
};

template <class Visit>
void WithGameScript(MonoScript* script, Visit&& visit) {
  game_fuzz_detail::Selected() = script;
  visit();
  game_fuzz_detail::Selected() = nullptr;
}
