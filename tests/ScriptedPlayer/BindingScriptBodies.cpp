// The bindings scene's script bodies. The probe calls the engine through the engine assembly's wrappers,
// as compiled scripts do, and prints one "bindings: ..." line per observation; the player process tests
// read them. Names and game objects are looked up natively where the engine assembly has no call yet.
#include <cstdio>
#include <string>

#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "TravikApi.h"
#include "TravikRecords.h"

namespace {

void Say(const std::string& line) {
  std::printf("bindings: %s\n", line.c_str());
  std::fflush(stdout);
}

// The crate's wrapper, held so that its cached pointer tells whether the crate still exists.
ScriptingGCHandle gCrate = 0;
int32_t gStartFrame = 0;

OrvexEngine_GameObject_o* GameObjectNamed(const char* path) {
  Transform* transform = FindActiveTransformByPath(path);
  return transform != nullptr
             ? reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(&transform->GetGameObject()))
             : nullptr;
}

const char* GameObjectNameOf(TravikObject* component) {
  auto* native = static_cast<Component*>(ScriptingObjectGetCachedPtr(component));
  return native != nullptr ? native->GetGameObject().GetName() : "(gone)";
}

bool CrateAlive() { return gCrate != 0 && ScriptingObjectGetCachedPtr(ScriptingGCHandleGetTarget(gCrate)) != nullptr; }

TravikString* Text(const char* text) { return ScriptingStringNew(text); }

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

// The log handler the probe installs: one line per message the engine forwards.
void LogReceived(TravikObject*, TravikString* condition, TravikString*, int32_t type, const MethodInfo*) {
  const EngineString text = ScriptingStringToStdString(condition);
  if (text.view().find("from a script") == std::string_view::npos) return;
  Say("log received '" + std::string(text.c_str()) + "' type " + std::to_string(type));
}

// The components the children search finds from the root, by game object name, in walk order.
std::string ChildrenSearch(OrvexEngine_GameObject_o* root, TravikObject* markerType, bool includeInactive) {
  auto* found = reinterpret_cast<TravikArray*>(OrvexEngine_GameObject_GetComponentsInternal(
      root, reinterpret_cast<System_Type_o*>(markerType), true, true, includeInactive, false, nullptr, nullptr));
  std::string names;
  for (uint32_t i = 0; i < ScriptingArrayLength(found); ++i) {
    if (!names.empty()) names += ' ';
    names += GameObjectNameOf(ScriptingArrayGetObjectAt(found, static_cast<int>(i)));
  }
  return names;
}

}  // namespace

void Match_Boot_EngineFirst(TravikObject*, const MethodInfo*) { Say("run-on-load EngineFirst"); }
void Match_Boot_Second(TravikObject*, const MethodInfo*) { Say("run-on-load Second"); }
void Match_Boot_Throws(TravikObject*, const MethodInfo*) {
  Say("run-on-load Throws");
  travik_raise_exception(travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException",
                                                        "a run-on-load method fails"));
}
void Match_Boot_Third(TravikObject*, const MethodInfo*) { Say("run-on-load Third"); }
void Match_Boot_After(TravikObject*, const MethodInfo*) { Say("run-on-load After"); }

void Match_Probe_Start(Match_Probe_o* self, const MethodInfo*) {
  Match_Probe_Start_ResolveUsages();
  gStartFrame = OrvexEngine_Time_get_frameCount(nullptr, nullptr);
  Say(Format("start time %.6f", OrvexEngine_Time_get_time(nullptr, nullptr)));
  // 33 frames a second: no delay or repeat of this scene falls on a frame boundary of the virtual clock.
  OrvexEngine_Application_set_targetFrameRate(nullptr, 33, nullptr);

  OrvexEngine_GameObject_o* crate = GameObjectNamed("Crate");
  gCrate = ScriptingGCHandleNew(reinterpret_cast<TravikObject*>(crate));
  OrvexEngine_Object_Destroy(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(crate), 0.5f, nullptr);
  OrvexEngine_MonoBehaviour_InvokeRepeating(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), Text("Tick"), 0.1f,
                                            0.25f, nullptr);

  TravikObject* markerType = ScriptingClassGetSystemType(Match_Probe_Start_use_markerClass);
  OrvexEngine_GameObject_o* root = GameObjectNamed("Root");
  Say("children active " + ChildrenSearch(root, markerType, false));
  Say("children all " + ChildrenSearch(root, markerType, true));

  OrvexEngine_GameObject_o* bomb = GameObjectNamed("Bomb");
  ScriptingGCHandle bombHandle = ScriptingGCHandleNew(reinterpret_cast<TravikObject*>(bomb));
  OrvexEngine_GameObject_SendMessage(bomb, Text("Explode"), nullptr, 1, nullptr);
  Say(std::string("bomb gone ") +
      (ScriptingObjectGetCachedPtr(ScriptingGCHandleGetTarget(bombHandle)) == nullptr ? "yes" : "no"));
  ScriptingGCHandleFree(bombHandle);

  // Preferences: "@" in a key is stored as "_"; a deleted key is not stored.
  OrvexEngine_PlayerPrefs_TrySetSetString(nullptr, Text("Best@Score"), Text("42"), nullptr);
  OrvexEngine_PlayerPrefs_TrySetSetString(nullptr, Text("Player"), Text("Ada \xE2\x9A\xBD"), nullptr);
  OrvexEngine_PlayerPrefs_TrySetSetString(nullptr, Text("Gone"), Text("x"), nullptr);
  OrvexEngine_PlayerPrefs_DeleteKey(nullptr, Text("Gone"), nullptr);
  Say(std::string("prefs has Best_Score ") +
      (OrvexEngine_PlayerPrefs_HasKey(nullptr, Text("Best_Score"), nullptr) ? "yes" : "no"));

  OrvexEngine_Time_set_timeScale(nullptr, 150.0f, nullptr);
  Say(Format("time scale %.2f", OrvexEngine_Time_get_timeScale(nullptr, nullptr)));

  // The threaded log event: adding defines the forwarder, and defining it again keeps one, so each
  // message reaches the handler once.
  auto* handler = reinterpret_cast<OrvexEngine_Application_LogCallback_o*>(
      ScriptingObjectNew(Match_Probe_Start_use_logCallbackClass));
  handler->methodPointer = reinterpret_cast<void*>(&LogReceived);
  OrvexEngine_Application_add_logMessageReceivedThreaded(nullptr, handler, nullptr);
  OrvexEngine_Application_SetLogCallbackDefined(nullptr, true, nullptr);
  OrvexEngine_DebugLogHandler_Internal_Log(nullptr, 3, Text("hello from a script"), nullptr, nullptr);

  // A position through the binding reads back; a child index out of range raises.
  auto* transform = reinterpret_cast<OrvexEngine_Transform_o*>(
      GetScriptingWrapperForObject(ScriptingObjectToNative<Component>(reinterpret_cast<TravikObject*>(self))
                                       ->GetGameObject()
                                       .GetTransform()));
  OrvexEngine_Vector3_t position{1.0f, 2.0f, 3.0f};
  OrvexEngine_Transform_INTERNAL_set_position(transform, &position, nullptr);
  OrvexEngine_Vector3_t read{};
  OrvexEngine_Transform_INTERNAL_get_position(transform, &read, nullptr);
  Say(Format("position %.1f", read.x) + Format(" %.1f", read.y) + Format(" %.1f", read.z));
  try {
    OrvexEngine_Transform_GetChild(transform, 5, nullptr);
    Say("GetChild raised nothing");
  } catch (const TravikExceptionWrapper& wrapper) {
    Say("GetChild raised " + std::string(wrapper.exception->klass->namespaceName) + "." + wrapper.exception->klass->name + " '" +
        std::string(ScriptingStringToStdString(wrapper.exception->message).c_str()) + "'");
  }
}

void Match_Probe_FixedUpdate(Match_Probe_o*, const MethodInfo*) {
  Say(Format("fixed time %.6f", OrvexEngine_Time_get_time(nullptr, nullptr)) + " crate " + (CrateAlive() ? "1" : "0"));
}

void Match_Probe_Update(Match_Probe_o*, const MethodInfo*) {
  Say(Format("update time %.6f", OrvexEngine_Time_get_time(nullptr, nullptr)) + " crate " + (CrateAlive() ? "1" : "0"));
}

void Match_Probe_LateUpdate(Match_Probe_o*, const MethodInfo*) {
  Say(Format("late time %.6f", OrvexEngine_Time_get_time(nullptr, nullptr)) + " crate " + (CrateAlive() ? "1" : "0"));
  if (OrvexEngine_Time_get_frameCount(nullptr, nullptr) - gStartFrame >= 50) {
    Say("quit");
    OrvexEngine_Application_Quit(nullptr, nullptr);
  }
}

void Match_Probe_Tick(Match_Probe_o*, const MethodInfo*) {
  Say(Format("tick time %.6f", OrvexEngine_Time_get_time(nullptr, nullptr)));
}

void Match_SelfDestroyer_Explode(Match_SelfDestroyer_o* self, const MethodInfo*) {
  Say("explode");
  auto* component = ScriptingObjectToNative<Component>(reinterpret_cast<TravikObject*>(self));
  OrvexEngine_Object_DestroyImmediate(
      nullptr, reinterpret_cast<OrvexEngine_Object_o*>(GetScriptingWrapperForObject(&component->GetGameObject())), false,
      nullptr);
}
