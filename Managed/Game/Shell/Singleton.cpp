// The singleton base of the shell's managers, per closed type: the cached instance, else the first one
// found in the loaded scenes, else a new game object named like the class carrying one, kept across scene
// loads. It stands in for the full base (prefab and scene-bound attributes) built beside it.
#include <string>

#include "EventCalls.h"
#include "ShellSupport.h"
#include "vm/Class.h"
#include "vm/Runtime.h"

using namespace game_shell;

namespace {

using Statics = Game_Shell_Singleton_1_System_Object_StaticFields;

// The closed Singleton<T> a class derives from.
TravikClass* SingletonClassOf(TravikClass* klass) {
  for (; klass != nullptr; klass = klass->parent)
    if (klass->genericClass != nullptr && std::string(klass->name) == "Singleton`1") return klass;
  travik::vm::Exception::RaiseInvalidOperationException("The class does not derive from the singleton base.");
}

Statics* StaticsOf(TravikClass* closed) {
  travik::vm::Class::Init(closed);
  travik::vm::Runtime::RunStaticConstructor(closed);
  return static_cast<Statics*>(closed->staticFields);
}

OrvexEngine_GameObject_o* GameObjectOf(TravikObject* component) {
  return OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(component), nullptr);
}

}  // namespace

void Game_Shell_Singleton_1_ctor_System_Object(Game_Shell_Singleton_1_System_Object_o* self, const MethodInfo*) {
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}

TravikObject* Game_Shell_Singleton_1_get_Instance_System_Object(TravikObject*, const MethodInfo* method) {
  Game_Shell_Singleton_1_get_Instance_ResolveUsages();
  TravikClass* closed = SingletonClassOf(method->klass);
  Statics* statics = StaticsOf(closed);
  if (Alive(statics->s_Instance)) return statics->s_Instance;
  TravikClass* managed = orvex_engine::GenericArgument(closed, 0);
  TravikString* name = travik::vm::String::New(managed->name);
  if (statics->s_Quitting) {
    LogWarning(Join(Game_Shell_Singleton_1_get_Instance_use_quitting, name));
    return nullptr;
  }
  System_Type_o* type = orvex_engine::TypeOf(managed);
  OrvexEngine_Object_o* found = OrvexEngine_Object_FindObjectOfType(nullptr, type, nullptr);
  if (Alive(found)) {
    statics->s_Instance = AsObject(found);
    TravikArray* all = OrvexEngine_Object_FindObjectsOfType(nullptr, type, nullptr);
    if (all != nullptr && all->length > 1) {
      const std::string message = Utf8(Game_Shell_Singleton_1_get_Instance_use_duplicates) + std::to_string(all->length) + " of " + managed->name;
      LogError(Text(message));
      travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System", "Exception", message.c_str()));
    }
  } else {
    OrvexEngine_GameObject_o* holder = OrvexEngine_GameObject_Find(nullptr, name, nullptr);
    if (!Alive(holder)) {
      holder = reinterpret_cast<OrvexEngine_GameObject_o*>(travik::vm::Object::New(Game_Shell_Singleton_1_get_Instance_use_gameObjectClass));
      OrvexEngine_GameObject_ctor(holder, name, nullptr);
    }
    OrvexEngine_Component_o* component = OrvexEngine_GameObject_GetComponent(holder, type, nullptr);
    if (!Alive(component)) component = OrvexEngine_GameObject_AddComponent(holder, type, nullptr);
    statics->s_Instance = AsObject(component);
  }
  OrvexEngine_Object_DontDestroyOnLoad(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(GameObjectOf(statics->s_Instance)), nullptr);
  return statics->s_Instance;
}

bool Game_Shell_Singleton_1_get_Exists_System_Object(TravikObject*, const MethodInfo* method) {
  return Alive(StaticsOf(SingletonClassOf(method->klass))->s_Instance);
}

void Game_Shell_Singleton_1_EnsureInstance_System_Object(TravikObject*, const MethodInfo* method) {
  TravikClass* closed = SingletonClassOf(method->klass);
  StaticsOf(closed);
  Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, travik::vm::Class::GetMethodFromName(closed, "get_Instance", 0));
}

void Game_Shell_Singleton_1_OnApplicationQuit_System_Object(Game_Shell_Singleton_1_System_Object_o* self, const MethodInfo*) {
  StaticsOf(SingletonClassOf(reinterpret_cast<TravikObject*>(self)->klass))->s_Quitting = true;
}
