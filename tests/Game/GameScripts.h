#pragma once
// The game's managed code in a test: the runtime on the program's own metadata set (which holds the game's
// assembly), started once for the process, a scripting manager over the engine's and the game's
// assemblies, and script components made on test objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BuildPaths.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "TravikApi.h"
#include "tests/Objects/ObjectTestHelpers.h"

// The runtime on the program's metadata set, started once for the process, and a scripting manager over
// the engine's and the game's assemblies for the length of a test.
class GameScripts {
 public:
  GameScripts() {
    static const bool started = [] {
      static const char* const argv[] = {"game_tests"};
      return InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, argv);
    }();
    EXPECT_TRUE(started);
    if (GetMessageHandlerTable() == nullptr) GameObject::InitializeMessageIdentifiers();
    m_Manager = NewRegisteredObject<MonoManager>();
    for (const char* name : {"OrvexEngine.dll", "Game.dll"}) m_Manager->m_AssemblyNames.push_back(EngineString(name));
    m_Manager->AfterLoad(0);
    // The per-frame lists the scripts with update callbacks join, and the queue of delayed destroys.
    if (gBehaviourManager == nullptr) {
      CreateBehaviourManagers();
      m_OwnsBehaviourManagers = true;
    }
    m_Calls = static_cast<DelayedCallManager*>(ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotDelayedCallManager, m_Calls);
  }
  ~GameScripts() {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
      if (GameObject* gameObject = PPtr<GameObject>(*it).Get()) DestroyObjectImmediate(gameObject, true);
    for (MonoScript* script : m_Scripts) DestroySingleObject(script);
    // The scripts the engine made for the game's classes when code added their components by type.
    // (The crash log's hidden host is a behaviour of its own assembly, added by the game's start-up.)
    for (const char* assembly : {"Game", "OrvexEngine.CrashLog"}) {
      const TravikAssemblyDefinition* made = travik_domain_assembly_open(ScriptingDomainGet(), assembly);
      if (made == nullptr) continue;
      const TravikImage* image = travik_assembly_get_image(made);
      std::vector<TravikClass*> classes(travik_image_get_classes(image, nullptr, 0));
      travik_image_get_classes(image, classes.data(), static_cast<uint32_t>(classes.size()));
      for (TravikClass* klass : classes)
        while (MonoScript* script = FindMonoScriptForClass(klass)) DestroySingleObject(script);
    }
    DestroySingleObject(m_Manager);
    CleanupCoreScriptingClasses();
    DestroySingleObject(m_Calls);
    SetManagerInContext(kManagerSlotDelayedCallManager, nullptr);
    if (m_OwnsBehaviourManagers) DestroyBehaviourManagers();
  }

  ScriptingClassPtr Class(const char* namespaceName, const char* name, const char* assembly = "Game") {
    const TravikAssemblyDefinition* game = travik_domain_assembly_open(ScriptingDomainGet(), assembly);
    EXPECT_NE(nullptr, game);
    ScriptingClassPtr klass = game != nullptr ? ScriptingClassFromName(travik_assembly_get_image(game), namespaceName, name) : nullptr;
    EXPECT_NE(nullptr, klass) << name;
    return klass;
  }

  // An inactive game object with a transform, under parent's when given.
  GameObject& Object(const char* name, GameObject* parent = nullptr, const Vector3f& local = Vector3f(0, 0, 0)) {
    GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, 0, "Transform", nullptr);
    if (parent != nullptr) gameObject->GetTransform()->SetParent(parent->GetTransform(), false);
    gameObject->GetTransform()->SetLocalPosition(local);
    if (parent == nullptr) m_Objects.push_back(gameObject->GetInstanceID());
    return *gameObject;
  }

  // The managed instance of a new script component of the class on the game object.
  template <class Managed>
  Managed* Attach(GameObject& gameObject, const char* namespaceName, const char* className) {
    MonoScript* script = CreateMonoScriptForClass(Class(namespaceName, className));
    m_Scripts.push_back(script);
    auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
    gameObject.AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    // As after a load: the object's message mask takes the script's callbacks (collisions among them).
    gameObject.UpdateSupportedMessages();
    EXPECT_NE(nullptr, behaviour->GetInstance()) << className;
    return reinterpret_cast<Managed*>(behaviour->GetInstance());
  }

  template <class Managed>
  static Managed* Wrapper(::Object* object) {
    return reinterpret_cast<Managed*>(GetScriptingWrapperForObject(object));
  }

 private:
  MonoManager* m_Manager = nullptr;
  DelayedCallManager* m_Calls = nullptr;
  bool m_OwnsBehaviourManagers = false;
  std::vector<int32_t> m_Objects;
  std::vector<MonoScript*> m_Scripts;
};
