// The GUI panel scene's probe body: on its first pass it makes a skin of styles whose backgrounds are the
// scene's solid colour textures (the on states of the toolbar's and the toggle's buttons in colours of
// their own) and prints the size a toolbar button measures; every event lays out, in that skin, a settings
// panel: an area with a label "Ag" beside a column of a toolbar and a toggle, a slider row, and a row of
// two sized buttons pushed to the bottom right by flexible spaces.
#include <cstdio>

#include "GUIProbeAssets.h"
#include "OrvexEngine.h"
#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

namespace {

ScriptingGCHandle gSkin = 0;
ScriptingGCHandle gTabStyle = 0;
ScriptingGCHandle gLabelStyle = 0;
ScriptingGCHandle gToggleStyle = 0;
ScriptingGCHandle gPanelStyle = 0;
ScriptingGCHandle gTabs = 0;

using gui_probe::EngineClass;

OrvexEngine_Object_o* Named(const char* className, const char* name) {
  OrvexEngine_Object_o* object = gui_probe::Named(className, name);
  if (object == nullptr) std::printf("gui: missing %s %s\n", className, name);
  return object;
}

OrvexEngine_Texture2D_o* Texture(const char* name) { return reinterpret_cast<OrvexEngine_Texture2D_o*>(Named("Texture2D", name)); }

OrvexEngine_RectOffset_o* Offset(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  auto* offset = reinterpret_cast<OrvexEngine_RectOffset_o*>(travik_object_new(EngineClass("RectOffset")));
  OrvexEngine_RectOffset_ctor_Values(offset, left, right, top, bottom, nullptr);
  return offset;
}

// A style that does not stretch, on the background, with the margin of all sides and the given padding.
OrvexEngine_GUIStyle_o* MakeStyle(const char* background, int32_t margin, OrvexEngine_RectOffset_o* padding, float fixedWidth,
                                  float fixedHeight) {
  auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik_object_new(EngineClass("GUIStyle")));
  OrvexEngine_GUIStyle_ctor(style, nullptr);
  OrvexEngine_GUIStyleState_set_background(OrvexEngine_GUIStyle_get_normal(style, nullptr), Texture(background), nullptr);
  OrvexEngine_GUIStyle_set_margin(style, Offset(margin, margin, margin, margin), nullptr);
  OrvexEngine_GUIStyle_set_padding(style, padding, nullptr);
  OrvexEngine_GUIStyle_set_fixedWidth(style, fixedWidth, nullptr);
  OrvexEngine_GUIStyle_set_fixedHeight(style, fixedHeight, nullptr);
  OrvexEngine_GUIStyle_set_stretchWidth(style, false, nullptr);
  OrvexEngine_GUIStyle_set_stretchHeight(style, false, nullptr);
  OrvexEngine_GUIStyle_set_font(style, reinterpret_cast<OrvexEngine_Font_o*>(Named("Font", "FixtureSans")), nullptr);
  OrvexEngine_GUIStyleState_set_textColor(OrvexEngine_GUIStyle_get_normal(style, nullptr), OrvexEngine_Color_t{0, 0, 0, 1}, nullptr);
  return style;
}

template <class T>
T* Held(ScriptingGCHandle handle) {
  return reinterpret_cast<T*>(ScriptingGCHandleGetTarget(handle));
}
ScriptingGCHandle Hold(void* object) { return ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(object)); }

void MakeLooks(TravikClass* skinClass) {
  auto* skin = reinterpret_cast<OrvexEngine_GUISkin_o*>(OrvexEngine_ScriptableObject_CreateInstance_Type(
      nullptr, reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(skinClass))), nullptr));
  OrvexEngine_GUISkin_set_button(skin, MakeStyle("ButtonBack", 4, Offset(0, 0, 0, 0), 0, 0), nullptr);
  OrvexEngine_GUISkin_set_horizontalSlider(skin, MakeStyle("TrackBack", 2, Offset(0, 0, 0, 0), 100, 12), nullptr);
  OrvexEngine_GUISkin_set_horizontalSliderThumb(skin, MakeStyle("ThumbBack", 0, Offset(0, 0, 0, 0), 12, 12), nullptr);
  OrvexEngine_GUIStyle_o* label = MakeStyle("LabelBack", 4, Offset(4, 0, 3, 0), 70, 44);
  OrvexEngine_GUISkin_set_label(skin, label, nullptr);
  OrvexEngine_GUIStyle_o* tab = MakeStyle("TabBack", 2, Offset(10, 10, 0, 0), 0, 20);
  OrvexEngine_GUIStyleState_set_background(OrvexEngine_GUIStyle_get_onNormal(tab, nullptr), Texture("TabOn"), nullptr);
  OrvexEngine_GUIStyle_set_name(tab, reinterpret_cast<TravikString*>(ScriptingStringNew("paneltab")), nullptr);
  OrvexEngine_GUIStyle_o* toggle = MakeStyle("ToggleBack", 2, Offset(0, 0, 0, 0), 20, 20);
  OrvexEngine_GUIStyleState_set_background(OrvexEngine_GUIStyle_get_onNormal(toggle, nullptr), Texture("ToggleOn"), nullptr);
  TravikClass* contentClass = EngineClass("GUIContent");
  TravikArray* tabs = travik_array_new(contentClass, 3);
  for (int i = 0; i < 3; ++i) {
    auto* content = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(contentClass));
    OrvexEngine_GUIContent_ctor(content, nullptr);
    static_cast<OrvexEngine_GUIContent_o**>(TravikArrayElements(tabs))[i] = content;
  }
  gSkin = Hold(skin);
  gTabStyle = Hold(tab);
  gLabelStyle = Hold(label);
  gToggleStyle = Hold(toggle);
  gPanelStyle = Hold(MakeStyle("PanelBack", 0, Offset(8, 8, 8, 8), 0, 0));
  gTabs = Hold(tabs);
  const OrvexEngine_Vector2_t tabSize =
      OrvexEngine_GUIStyle_CalcSize(tab, static_cast<OrvexEngine_GUIContent_o**>(TravikArrayElements(tabs))[0], nullptr);
  std::printf("gui: tab measures %g %g\n", tabSize.x, tabSize.y);
  std::fflush(stdout);
}

TravikArray* SizedButton() {
  TravikArray* options = travik_array_new(EngineClass("GUILayoutOption"), 2);
  auto** items = static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(options));
  items[0] = OrvexEngine_GUILayout_Width(nullptr, 60, nullptr);
  items[1] = OrvexEngine_GUILayout_Height(nullptr, 24, nullptr);
  return options;
}

}  // namespace

void Match_GUIPanelProbe_OnGUI(Match_GUIPanelProbe_o*, const MethodInfo*) {
  Match_GUIPanelProbe_OnGUI_ResolveUsages();
  if (gSkin == 0) MakeLooks(Match_GUIPanelProbe_OnGUI_use_skinClass);
  OrvexEngine_GUI_set_skin(nullptr, Held<OrvexEngine_GUISkin_o>(gSkin), nullptr);
  TravikString* caption = reinterpret_cast<TravikString*>(ScriptingStringNew("Ag"));
  TravikString* empty = reinterpret_cast<TravikString*>(ScriptingStringNew(""));

  OrvexEngine_GUILayout_BeginArea_Style(nullptr, OrvexEngine_Rect_t{10, 10, 300, 180}, Held<OrvexEngine_GUIStyle_o>(gPanelStyle),
                                        nullptr);
  OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, nullptr, nullptr);
  OrvexEngine_GUILayout_Label_TextStyle(nullptr, caption, Held<OrvexEngine_GUIStyle_o>(gLabelStyle), nullptr, nullptr);
  OrvexEngine_GUILayout_BeginVertical_Options(nullptr, nullptr, nullptr);
  OrvexEngine_GUILayout_Toolbar(nullptr, 1, Held<TravikArray>(gTabs), Held<OrvexEngine_GUIStyle_o>(gTabStyle), nullptr, nullptr);
  OrvexEngine_GUILayout_Toggle_TextStyle(nullptr, true, empty, Held<OrvexEngine_GUIStyle_o>(gToggleStyle), nullptr, nullptr);
  OrvexEngine_GUILayout_EndVertical(nullptr, nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
  OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, nullptr, nullptr);
  OrvexEngine_GUILayout_HorizontalSlider(nullptr, 0.5f, 0, 1, nullptr, nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
  OrvexEngine_GUILayout_FlexibleSpace(nullptr, nullptr);
  OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, nullptr, nullptr);
  OrvexEngine_GUILayout_FlexibleSpace(nullptr, nullptr);
  OrvexEngine_GUILayout_Button_Text(nullptr, empty, SizedButton(), nullptr);
  OrvexEngine_GUILayout_Button_Text(nullptr, empty, SizedButton(), nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
  OrvexEngine_GUILayout_EndArea(nullptr, nullptr);
}
