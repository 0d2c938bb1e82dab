// The mouse scene's script bodies: the receiver prints each mouse message with its game object's name,
// the ticker a line per update, so that a run shows which messages each frame sent, in their order.
#include <cstdio>
#include <string>

#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "TravikApi.h"

namespace {

void Print(void* self, const char* message) {
  const std::string name =
      ScriptingStringToStdString(OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(self), nullptr)).c_str();
  std::printf("mouse: %s %s\n", name.c_str(), message);
  std::fflush(stdout);
}

}  // namespace

void Match_MouseReceiver_OnMouseDown(Match_MouseReceiver_o* self, const MethodInfo*) { Print(self, "down"); }
void Match_MouseReceiver_OnMouseDrag(Match_MouseReceiver_o* self, const MethodInfo*) { Print(self, "drag"); }
void Match_MouseReceiver_OnMouseUp(Match_MouseReceiver_o* self, const MethodInfo*) { Print(self, "up"); }
void Match_MouseReceiver_OnMouseUpAsButton(Match_MouseReceiver_o* self, const MethodInfo*) { Print(self, "up-as-button"); }
void Match_MouseReceiver_OnMouseEnter(Match_MouseReceiver_o* self, const MethodInfo*) { Print(self, "enter"); }
void Match_MouseReceiver_OnMouseOver(Match_MouseReceiver_o* self, const MethodInfo*) { Print(self, "over"); }
void Match_MouseReceiver_OnMouseExit(Match_MouseReceiver_o* self, const MethodInfo*) { Print(self, "exit"); }

void Match_MouseTicker_Update(Match_MouseTicker_o*, const MethodInfo*) {
  std::printf("mouse: update\n");
  std::fflush(stdout);
}

void Match_MouseBreaker_OnMouseDown(Match_MouseBreaker_o* self, const MethodInfo*) {
  Print(self, "down, destroyed");
  auto* component = ScriptingObjectToNative<Component>(reinterpret_cast<TravikObject*>(self));
  OrvexEngine_Object_DestroyImmediate(
      nullptr, reinterpret_cast<OrvexEngine_Object_o*>(GetScriptingWrapperForObject(&component->GetGameObject())), false,
      nullptr);
}
void Match_MouseBreaker_OnMouseEnter(Match_MouseBreaker_o* self, const MethodInfo*) { Print(self, "enter"); }
void Match_MouseBreaker_OnMouseOver(Match_MouseBreaker_o* self, const MethodInfo*) { Print(self, "over"); }
void Match_MouseBreaker_OnMouseExit(Match_MouseBreaker_o* self, const MethodInfo*) { Print(self, "exit"); }
void Match_MouseBreaker_OnMouseUp(Match_MouseBreaker_o* self, const MethodInfo*) { Print(self, "up"); }
