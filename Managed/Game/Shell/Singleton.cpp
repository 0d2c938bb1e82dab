// The find-or-create base of the game's managers. Each closed Singleton<T> keeps its own instance and
// quitting flag in its static fields; the one shared body reaches them, and T, through the closed class
// of the method record it is called with.
#include <string>

#include "EventCalls.h"
#include "Game.h"
#include "GameText.h"
#include "GenericArguments.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace {

using SingletonStatics = Game_Shell_Singleton_1_System_Object_StaticFields;

// The class is initialised and its static constructor run before the fields are read, so callers
// may use this as their first contact with the closed class.
SingletonStatics* SingletonStaticsOf(TravikClass* closed) {
  travik::vm::Class::Init(closed);
  travik::vm::Runtime::RunStaticConstructor(closed);
  return static_cast<SingletonStatics*>(closed->staticFields);
}

// Reads T from the closed class: for Singleton<PromoManager> the first generic argument gives the
// class of PromoManager. A class without generic information raises here instead of failing on a
// null pointer further on.
TravikClass* SingletonManagerClass(TravikClass* closed) {
  if (closed == nullptr || closed->genericClass == nullptr)
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "ExecutionEngineException", "no singleton instance class"));
  return travik_class_from_type(closed->genericClass->context.classInstantiation->arguments[0]);
}

// A reference can stay non-null after the engine has destroyed its object, so every instance,
// holder and component is tested with the engine's own conversion to bool, not by comparing with
// null.
bool SingletonAlive(TravikObject* object) {
  return OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(object), nullptr);
}

// The attribute as the class or one of its bases declares it, nearest first; null when none does.
TravikObject* FindSingletonAttribute(TravikClass* klass, TravikClass* attributeClass) {
  System_Type_o* attributeType = orvex_engine::TypeOf(attributeClass);
  for (TravikClass* c = klass; c != nullptr; c = travik_class_get_parent(c)) {
    if (!travik_class_has_attribute(c, attributeClass)) continue;
    // The inherit argument is false because the loop walks the base classes itself; that keeps the
    // nearest declaration in front. Given a manager and its base both marked, the manager's own
    // attribute is the one returned.
    TravikArray* found = System_MonoCustomAttrs_GetCustomAttributesInternal(
        nullptr, reinterpret_cast<TravikObject*>(orvex_engine::TypeOf(c)), attributeType, false, nullptr);
    if (found != nullptr && found->length > 0) return static_cast<TravikObject**>(TravikArrayElements(found))[0];
  }
  return nullptr;
}

// Answers only whether the attribute is present on the class or a base, without building an
// attribute object. A manager thus inherits its base's prefab or scene marking.
bool HasSingletonAttribute(TravikClass* klass, TravikClass* attributeClass) {
  for (TravikClass* c = klass; c != nullptr; c = travik_class_get_parent(c))
    if (travik_class_has_attribute(c, attributeClass)) return true;
  return false;
}

// A missing attribute and an attribute with a null path both give an empty string, which
// CloneSingletonPrefab takes as a request to load by class name.
TravikString* SingletonPrefabPath(TravikClass* manager, TravikClass* prefabClass) {
  auto* attribute = reinterpret_cast<Game_Shell_SingletonPrefabAttribute_o*>(FindSingletonAttribute(manager, prefabClass));
  if (attribute == nullptr || attribute->Path == nullptr) return travik::vm::String::NewUtf8("");
  return attribute->Path;
}

// The prefab's clone as a game object; none when the resource is missing or of another kind, or when
// loading or instantiating raised.
OrvexEngine_GameObject_o* CloneSingletonPrefab(TravikClass* manager, TravikString* name, TravikClass* prefabClass, TravikClass* gameObjectClass) {
  try {
    TravikString* path = SingletonPrefabPath(manager, prefabClass);
    // An empty path falls back to the manager's name: PromoManager marked without a path loads the
    // resource called "PromoManager".
    OrvexEngine_Object_o* prefab = OrvexEngine_Resources_Load_Any(nullptr, travik_string_length(path) > 0 ? path : name, nullptr);
    OrvexEngine_Object_o* clone = OrvexEngine_Object_Instantiate(nullptr, prefab, OrvexEngine_Vector3_t{0.0f, 0.0f, 0.0f},
                                                                OrvexEngine_Quaternion_get_identity(nullptr, nullptr), nullptr);
    if (clone == nullptr || travik_object_get_class(reinterpret_cast<TravikObject*>(clone)) != gameObjectClass) return nullptr;
    return reinterpret_cast<OrvexEngine_GameObject_o*>(clone);
  } catch (const TravikExceptionWrapper&) {
    // The exception stops here so that SingletonInstance can go on and build a bare game object
    // instead.
    return nullptr;
  }
}

// Tries the cheapest source first: the stored instance, a component already in the scene, a game
// object with the manager's name, a prefab clone, and finally a new game object. Whatever is found
// is stored in the closed class's statics, so later calls end at the first test while the object
// lives. The result can be null once the application is quitting, and the call can raise when the
// scene holds several managers of the type.
TravikObject* SingletonInstance(TravikClass* closed) {
  // All three slot sets are resolved because this body also reads the prefab and scene attribute
  // classes that belong to HasPrefab and IsSceneBound.
  Game_Shell_Singleton_1_get_Instance_ResolveUsages();
  Game_Shell_Singleton_1_HasPrefab_ResolveUsages();
  Game_Shell_Singleton_1_IsSceneBound_ResolveUsages();
  SingletonStatics* statics = SingletonStaticsOf(closed);
  // This comes before the quitting test, so an instance that is still alive is handed out even
  // during shutdown. A destroyed one falls through and is looked up afresh.
  if (SingletonAlive(statics->s_Instance)) return statics->s_Instance;
  TravikClass* const manager = SingletonManagerClass(closed);
  const std::string managerName = travik_class_get_name(manager);
  // Nothing is searched for or created after quitting has begun, which keeps late calls from
  // adding objects to a closing scene. Callers must be ready for null; TrackShellEvent, for one,
  // raises on it.
  if (statics->s_Quitting) {
    game_text::LogWarning(game_text::Join({Game_Shell_Singleton_1_get_Instance_use_quitting, game_text::Text(managerName)}));
    return nullptr;
  }
  System_Type_o* const managerType = orvex_engine::TypeOf(manager);
  TravikObject* found = reinterpret_cast<TravikObject*>(OrvexEngine_Object_FindObjectOfType(nullptr, managerType, nullptr));
  // A dead search result is stored as a real null, so the plain null tests below are enough.
  statics->s_Instance = SingletonAlive(found) ? found : nullptr;
  if (statics->s_Instance != nullptr) {
    TravikArray* all = OrvexEngine_Object_FindObjectsOfType(nullptr, managerType, nullptr);
    const uint32_t count = all != nullptr ? all->length : 0;
    if (count > 1) {
      // The first one found stays the instance: later calls return it without counting again.
      TravikString* text = game_text::Join({Game_Shell_Singleton_1_get_Instance_use_found, game_text::Number(count),
                                            Game_Shell_Singleton_1_get_Instance_use_several, game_text::Text(managerName)});
      game_text::LogError(text);
      TravikException* error = travik::vm::Exception::Get("System", "Exception", "");
      // The message is set on the finished exception so that it carries the same string object
      // that was just logged.
      reinterpret_cast<System_Exception_o*>(error)->message = text;
      travik::vm::Exception::Raise(error);
    }
  } else {
    TravikString* name = game_text::Text(managerName);
    OrvexEngine_GameObject_o* holder = OrvexEngine_GameObject_Find(nullptr, name, nullptr);
    // The second name tried is the manager's name with the suffix text appended; the plain name
    // wins when both objects exist.
    if (!SingletonAlive(reinterpret_cast<TravikObject*>(holder)))
      holder = OrvexEngine_GameObject_Find(
          nullptr, System_String_Concat(nullptr, name, Game_Shell_Singleton_1_get_Instance_use_nameSuffix, nullptr), nullptr);
    // Only managers marked with the prefab attribute, directly or through a base, are cloned. The
    // others skip straight to the bare object.
    if (!SingletonAlive(reinterpret_cast<TravikObject*>(holder)) && HasSingletonAttribute(manager, Game_Shell_Singleton_1_HasPrefab_use_prefabClass))
      holder = CloneSingletonPrefab(manager, name, Game_Shell_Singleton_1_HasPrefab_use_prefabClass,
                           Game_Shell_Singleton_1_get_Instance_use_gameObjectClass);
    // Reached for unmarked managers and after a failed clone alike. The new object takes the
    // manager's name, the same name the first lookup above searches for.
    if (!SingletonAlive(reinterpret_cast<TravikObject*>(holder))) {
      holder = orvex_engine::New<OrvexEngine_GameObject_o>(Game_Shell_Singleton_1_get_Instance_use_gameObjectClass);
      OrvexEngine_GameObject_ctor_Unnamed(holder, nullptr);
      OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(holder), name, nullptr);
    }
    TravikObject* component = reinterpret_cast<TravikObject*>(OrvexEngine_GameObject_GetComponent(holder, managerType, nullptr));
    // A named object or prefab clone may already carry the manager; adding a component without
    // looking first would give it a second one.
    if (!SingletonAlive(component)) component = reinterpret_cast<TravikObject*>(OrvexEngine_GameObject_AddComponent(holder, managerType, nullptr));
    statics->s_Instance = component;
  }
  // Applies to found and created instances alike, but not to the early return above, so it runs
  // when an instance is taken up and not on every access. The whole game object is kept across
  // scene loads, including any other components on it.
  if (!HasSingletonAttribute(manager, Game_Shell_Singleton_1_IsSceneBound_use_sceneClass) && statics->s_Instance != nullptr)
    OrvexEngine_Object_DontDestroyOnLoad(
        nullptr,
        reinterpret_cast<OrvexEngine_Object_o*>(
            OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(statics->s_Instance), nullptr)),
        nullptr);
  return statics->s_Instance;
}

}  // namespace

void Game_Shell_SingletonPrefabAttribute_ctor(Game_Shell_SingletonPrefabAttribute_o* self, const MethodInfo*) {
  // The empty path means that the prefab is loaded by the manager's class name.
  self->Path = travik::vm::String::NewUtf8("");
}
void Game_Shell_SingletonPrefabAttribute_ctor_Path(Game_Shell_SingletonPrefabAttribute_o* self, TravikString* path, const MethodInfo*) {
  self->Path = path;
}
void Game_Shell_SceneSingletonAttribute_ctor(Game_Shell_SceneSingletonAttribute_o*, const MethodInfo*) {}

void Game_Shell_Singleton_1_ctor_System_Object(Game_Shell_Singleton_1_System_Object_o* self, const MethodInfo*) {
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

// The closed class comes from the method record, so callers must pass the record of the right
// Singleton<T>; a null record cannot work here. The first parameter is not read.
TravikObject* Game_Shell_Singleton_1_get_Instance_System_Object(TravikObject*, const MethodInfo* method) {
  return SingletonInstance(method->klass);
}

// Neither searches nor creates: it stays false until get_Instance has stored an instance, even if
// the scene already contains one.
bool Game_Shell_Singleton_1_get_Exists_System_Object(TravikObject*, const MethodInfo* method) {
  return SingletonAlive(SingletonStaticsOf(method->klass)->s_Instance);
}

// Runs the manager's own static constructor before the lookup, then drops the result. It can raise
// for duplicates just as get_Instance does.
void Game_Shell_Singleton_1_EnsureInstance_System_Object(TravikObject*, const MethodInfo* method) {
  TravikClass* manager = SingletonManagerClass(method->klass);
  travik::vm::Class::Init(manager);
  travik::vm::Runtime::RunStaticConstructor(manager);
  (void)SingletonInstance(method->klass);
}

void Game_Shell_Singleton_1_OnApplicationQuit_System_Object(Game_Shell_Singleton_1_System_Object_o*, const MethodInfo* method) {
  // The flag belongs to this closed class alone, so one manager's quitting does not block another
  // type. Nothing in this class sets it back to false.
  SingletonStaticsOf(method->klass)->s_Quitting = true;
}

bool Game_Shell_Singleton_1_HasPrefab_System_Object(TravikObject*, const MethodInfo* method) {
  Game_Shell_Singleton_1_HasPrefab_ResolveUsages();
  return HasSingletonAttribute(SingletonManagerClass(method->klass), Game_Shell_Singleton_1_HasPrefab_use_prefabClass);
}

TravikString* Game_Shell_Singleton_1_GetPrefabPath_System_Object(TravikObject*, const MethodInfo* method) {
  Game_Shell_Singleton_1_GetPrefabPath_ResolveUsages();
  return SingletonPrefabPath(SingletonManagerClass(method->klass), Game_Shell_Singleton_1_GetPrefabPath_use_prefabClass);
}

bool Game_Shell_Singleton_1_IsSceneBound_System_Object(TravikObject*, const MethodInfo* method) {
  Game_Shell_Singleton_1_IsSceneBound_ResolveUsages();
  return HasSingletonAttribute(SingletonManagerClass(method->klass), Game_Shell_Singleton_1_IsSceneBound_use_sceneClass);
}

void Game_Shell_GameCenterFacade_ctor(Game_Shell_GameCenterFacade_o* self, const MethodInfo*) {
  // A null method record is enough because the base constructor never reads it, unlike the static
  // accessors above.
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}
void Game_Shell_PromoManager_ctor(Game_Shell_PromoManager_o* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}
void Game_Shell_VideoRecording_ctor(Game_Shell_VideoRecording_o* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}
