// The GUI pass scene's probe body. Each OnGUI asks for three control IDs (a plain, a focusable one with a
// rectangle, a passive one) and prints them with the event's type; the first pass parses a table of key
// descriptions; the first four repaints each throw one
// exception of the orderly-exit table (the exit exception alone, wrapped once, wrapped twice, another
// exception), so the run's log shows which the GUI took as orderly. The first pass also prints what the
// default skin is for both skin modes and whether the pass made it the skin in use.
#include <cstdio>
#include <string>

#include "OrvexEngine.h"
#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"
#include "mscorlib.h"

namespace {

constexpr int32_t kRepaint = 7, kLayout = 8;
int gRepaints = 0;
bool gParsed = false;

TravikString* Text(const char* text) { return reinterpret_cast<TravikString*>(ScriptingStringNew(text)); }

const char* TypeName(int32_t type) {
  switch (type) {
    case kRepaint: return "Repaint";
    case kLayout: return "Layout";
    default: return nullptr;
  }
}

void ParseKeyDescriptions() {
  for (const char* description : {"a", "#a", "#A", "^[5]", "f3", "f15", "&up", "return", "%space", "[enter]", "tab",
                                  "nosuchkey", "#", ""}) {
    OrvexEngine_Event_o* event = OrvexEngine_Event_KeyboardEvent(nullptr, Text(description), nullptr);
    std::printf("gui: key '%s' type %d code %d char %d mods %d\n", description, OrvexEngine_Event_get_type(event, nullptr),
                OrvexEngine_Event_get_keyCode(event, nullptr), static_cast<int>(OrvexEngine_Event_get_character(event, nullptr)),
                OrvexEngine_Event_get_modifiers(event, nullptr));
  }
}

System_Exception_o* Wrapped(System_Exception_o* inner, const char* message) {
  auto* outer = reinterpret_cast<System_Exception_o*>(
      travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", message));
  outer->innerException = inner;
  return outer;
}

[[noreturn]] void Throw(int row) {
  TravikClass* exitClass = travik_class_from_name(
      travik_assembly_get_image(travik_domain_assembly_open(travik_domain_get(), "OrvexEngine")), "OrvexEngine", "ExitGUIException");
  auto* exit = reinterpret_cast<OrvexEngine_ExitGUIException_o*>(travik_object_new(exitClass));
  OrvexEngine_ExitGUIException_ctor(exit, nullptr);
  auto* exception = reinterpret_cast<System_Exception_o*>(exit);
  static const char* const kRows[] = {"exit", "exit wrapped once", "exit wrapped twice", "other"};
  std::printf("gui: throw %s\n", kRows[row]);
  std::fflush(stdout);
  if (row == 1) exception = Wrapped(exception, "probe wrapped once");
  if (row == 2) exception = Wrapped(Wrapped(exception, "probe wrapped twice inside"), "probe wrapped twice");
  if (row == 3) exception = Wrapped(nullptr, "probe other");
  travik_raise_exception(reinterpret_cast<TravikException*>(exception));
}

void PrintDefaultSkin() {
  OrvexEngine_GUISkin_o* first = OrvexEngine_GUIUtility_Internal_GetDefaultSkin(nullptr, 0, nullptr);
  OrvexEngine_GUISkin_o* second = OrvexEngine_GUIUtility_Internal_GetDefaultSkin(nullptr, 1, nullptr);
  if (first == nullptr) {
    std::printf("gui: skin none\n");
    return;
  }
  OrvexEngine_GUIStyle_o* button = OrvexEngine_GUISkin_get_button(first, nullptr);
  std::printf("gui: skin '%s' modes %s in use %s button '%s'\n", ScriptingStringToStdString(OrvexEngine_Object_get_name(first, nullptr)).c_str(),
              first == second ? "same" : "different", OrvexEngine_GUI_get_skin(nullptr, nullptr) == first ? "yes" : "no",
              button != nullptr ? ScriptingStringToStdString(OrvexEngine_GUIStyle_get_name(button, nullptr)).c_str() : "null");
}

}  // namespace

void Match_GUIProbe_OnGUI(Match_GUIProbe_o*, const MethodInfo*) {
  if (!gParsed) {
    gParsed = true;
    PrintDefaultSkin();
    ParseKeyDescriptions();
  }
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  const int32_t type = OrvexEngine_Event_get_type(current, nullptr);
  const int32_t plain = OrvexEngine_GUIUtility_GetControlID(nullptr, 101, 0, nullptr);
  const int32_t focusable = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, 102, 1, OrvexEngine_Rect_t{10, 10, 80, 20}, nullptr);
  const int32_t passive = OrvexEngine_GUIUtility_GetControlID(nullptr, 103, 2, nullptr);
  if (const char* name = TypeName(type)) {
    std::printf("gui: %s ids %d %d %d\n", name, plain, focusable, passive);
  }
  std::fflush(stdout);
  if (type == kRepaint && gRepaints < 4) Throw(gRepaints++);
}
