// Method bodies of the GUI tests' OnGUI scripts and window function: every program on this metadata set
// links them. They run what the tests set (GUIScriptState.h).
#include <cstdint>
#include <string>

#include "BridgeEngine.h"
#include "BridgeScripts.h"
#include "OrvexEngine.h"
#include "GUIScriptState.h"
#include "TravikApi.h"
#include "TravikCodegen.h"

void Bridge_GUI_FirstGUI_OnGUI(Bridge_GUI_FirstGUI_o*, const MethodInfo*) {
  if (gui_test::g_BeforeEachCall) gui_test::g_BeforeEachCall();
  if (gui_test::g_OnGUI[0]) gui_test::g_OnGUI[0](0);
}

void Bridge_GUI_SecondGUI_OnGUI(Bridge_GUI_SecondGUI_o*, const MethodInfo*) {
  if (gui_test::g_BeforeEachCall) gui_test::g_BeforeEachCall();
  if (gui_test::g_OnGUI[1]) gui_test::g_OnGUI[1](1);
}

void Bridge_GUI_FirstGUI_DrawWindow(TravikObject*, int32_t id, const MethodInfo*) {
  if (gui_test::g_BeforeEachCall) gui_test::g_BeforeEachCall();
  gui_test::g_Calls.push_back("Window " + std::to_string(id));
  if (gui_test::g_Window) gui_test::g_Window(id);
}

void Bridge_GUI_SecondDisplayGUI_OnGUI(Bridge_GUI_SecondDisplayGUI_o*, const MethodInfo*) {
  if (gui_test::g_BeforeEachCall) gui_test::g_BeforeEachCall();
  if (gui_test::g_OnGUI[0]) gui_test::g_OnGUI[0](0);
}
void Bridge_GUI_DerivedDisplayGUI_Other(Bridge_GUI_DerivedDisplayGUI_o*, const MethodInfo*) {}
void Bridge_GUI_PlainGUI_OnGUI(Bridge_GUI_PlainGUI_o*, const MethodInfo*) {}
void Bridge_GUI_DerivedExit_ctor(Bridge_GUI_DerivedExit_o* self, const MethodInfo*) {
  OrvexEngine_ExitGUIException_ctor(self, nullptr);
}
