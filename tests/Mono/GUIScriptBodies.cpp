// Method bodies of the GUI members the bridge tests' engine assembly declares and of the GUI tests'
// OnGUI scripts: every program on this metadata set links them. They record the GUI module's calls and
// run what the tests set (GUIScriptState.h).
#include <cstdint>
#include <string>

#include "BridgeEngine.h"
#include "BridgeScripts.h"
#include "GUIScriptState.h"
#include "TravikApi.h"
#include "TravikCodegen.h"

void OrvexEngine_GUI_CallWindowDelegate(TravikObject*, TravikObject*, int32_t id, OrvexEngine_GUISkin_o*, int32_t,
                                        float width, float height, TravikObject*, const MethodInfo*) {
  gui_test::g_Calls.push_back("Window " + std::to_string(id) + " " + std::to_string(static_cast<int>(width)) + "x" +
                              std::to_string(static_cast<int>(height)));
  if (gui_test::g_Window) gui_test::g_Window(id);
}

int32_t OrvexEngine_GUITargetAttribute_GetGUITargetAttrValue(TravikObject*, System_Type_o*, TravikString*,
                                                              const MethodInfo*) {
  return gui_test::g_TargetDisplays;
}

void OrvexEngine_GUIUtility_BeginGUI(TravikObject*, int32_t skinMode, int32_t instanceID, int32_t layoutType,
                                     const MethodInfo*) {
  gui_test::g_Calls.push_back("BeginGUI " + std::to_string(skinMode) + " " + std::to_string(instanceID != 0) + " " +
                              std::to_string(layoutType));
}

void OrvexEngine_GUIUtility_EndGUI(TravikObject*, int32_t layoutType, const MethodInfo*) {
  gui_test::g_Calls.push_back("EndGUI " + std::to_string(layoutType));
}

bool OrvexEngine_GUIUtility_EndGUIFromException(TravikObject*, System_Exception_o*, const MethodInfo*) {
  gui_test::g_Calls.push_back("EndGUIFromException");
  return gui_test::g_ClaimExceptions;
}

void Bridge_GUI_FirstGUI_OnGUI(Bridge_GUI_FirstGUI_o*, const MethodInfo*) {
  if (gui_test::g_OnGUI[0]) gui_test::g_OnGUI[0](0);
}

void Bridge_GUI_SecondGUI_OnGUI(Bridge_GUI_SecondGUI_o*, const MethodInfo*) {
  if (gui_test::g_OnGUI[1]) gui_test::g_OnGUI[1](1);
}
