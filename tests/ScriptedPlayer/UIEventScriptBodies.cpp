// The event scene's script bodies: the logger prints every event-system event its game object receives
// with the frame's number, and the clock each frame's number and unscaled time, so that a run shows the
// events frame by frame and the times the module's click counts and key repeats were decided on.
#include <cstdio>
#include <string>

#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

namespace {

// All event lines are built here in one shape: frame number, object name, event. A second click on
// an object named Go in frame 12 reads "ui: 12 Go click 2".
void Print(Match_UIEventLogger_o* self, const std::string& event) {
  // Copied into a string of its own, because the converted name is a temporary that is gone after
  // this statement.
  const std::string name =
      ScriptingStringToStdString(OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(self), nullptr)).c_str();
  std::printf("ui: %d %s %s\n", OrvexEngine_Time_get_frameCount(nullptr, nullptr), name.c_str(), event.c_str());
  std::fflush(stdout);
}

using Pointer = OrvexEngine_EventSystems_PointerEventData_o;
using Base = OrvexEngine_EventSystems_BaseEventData_o;

}  // namespace

// The handlers keep no state and change nothing, so the log is a plain record of the calls. Event
// data is used only where a value is added to the word.
void Match_UIEventLogger_OnPointerEnter(Match_UIEventLogger_o* self, Pointer*, const MethodInfo*) { Print(self, "enter"); }
void Match_UIEventLogger_OnPointerExit(Match_UIEventLogger_o* self, Pointer*, const MethodInfo*) { Print(self, "exit"); }
void Match_UIEventLogger_OnPointerDown(Match_UIEventLogger_o* self, Pointer*, const MethodInfo*) { Print(self, "down"); }
void Match_UIEventLogger_OnPointerUp(Match_UIEventLogger_o* self, Pointer*, const MethodInfo*) { Print(self, "up"); }
void Match_UIEventLogger_OnPointerClick(Match_UIEventLogger_o* self, Pointer* eventData, const MethodInfo*) {
  // The count is part of the line so that a double click can be told from two single ones.
  Print(self, "click " + std::to_string(OrvexEngine_EventSystems_PointerEventData_get_clickCount(eventData, nullptr)));
}
void Match_UIEventLogger_OnInitializePotentialDrag(Match_UIEventLogger_o* self, Pointer*, const MethodInfo*) {
  // Has a word of its own, apart from "begin-drag", so the log tells a drag that was only prepared
  // from one that began.
  Print(self, "init-drag");
}
void Match_UIEventLogger_OnBeginDrag(Match_UIEventLogger_o* self, Pointer*, const MethodInfo*) { Print(self, "begin-drag"); }
void Match_UIEventLogger_OnDrag(Match_UIEventLogger_o* self, Pointer*, const MethodInfo*) { Print(self, "drag"); }
void Match_UIEventLogger_OnEndDrag(Match_UIEventLogger_o* self, Pointer*, const MethodInfo*) { Print(self, "end-drag"); }
void Match_UIEventLogger_OnDrop(Match_UIEventLogger_o* self, Pointer*, const MethodInfo*) { Print(self, "drop"); }
void Match_UIEventLogger_OnSelect(Match_UIEventLogger_o* self, Base*, const MethodInfo*) { Print(self, "select"); }
void Match_UIEventLogger_OnDeselect(Match_UIEventLogger_o* self, Base*, const MethodInfo*) { Print(self, "deselect"); }
void Match_UIEventLogger_OnMove(Match_UIEventLogger_o* self, OrvexEngine_EventSystems_AxisEventData_o* eventData, const MethodInfo*) {
  // The direction is printed as its number, so a reader of the log needs the enumeration's values.
  Print(self, "move " + std::to_string(OrvexEngine_EventSystems_AxisEventData_get_moveDir(eventData, nullptr)));
}
void Match_UIEventLogger_OnSubmit(Match_UIEventLogger_o* self, Base*, const MethodInfo*) { Print(self, "submit"); }
void Match_UIEventLogger_OnCancel(Match_UIEventLogger_o* self, Base*, const MethodInfo*) { Print(self, "cancel"); }

// Prints in each update, whether or not events came. Its frame number is from the same counter as
// the event lines, so match a time to an event by that number and not by which line stands first.
// The time is the unscaled one, which a changed time scale does not affect.
void Match_UIEventClock_Update(Match_UIEventClock_o*, const MethodInfo*) {
  std::printf("ui: frame %d time %.9g\n", OrvexEngine_Time_get_frameCount(nullptr, nullptr),
              OrvexEngine_Time_get_unscaledTime(nullptr, nullptr));
  std::fflush(stdout);
}
