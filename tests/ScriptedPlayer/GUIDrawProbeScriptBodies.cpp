// The GUI drawing scene's probe body: on its first pass it makes a style whose normal state has the soft
// disc of the scene's assets as background, nine-sliced at borders of 8, a padding of 10 left and 6 top,
// the scene's font and black text, and prints its line heights at some font sizes; every repaint draws "Ag" through it at (8, 8, 112, 48) with the GUI
// tinted black, so that only the disc's alpha and the glyphs' coverage show. Below it, at (8, 64, 48, 32),
// the same style with clipping on draws "Ag" again: the text is wider and taller than the padded
// rectangle, so its glyphs are cut to that rectangle while the background is not.
// In every pass it also declares window 7 at (136, 16, 64, 80) in the unclipped style, titled "Ag", right
// of what fits a 128-pixel-wide screen; its function draws a box of the same style, without text, at
// (32, 48, 48, 32) in the window's coordinates, so that the window's right edge cuts the box's last 16
// columns.
#include <cstdio>
#include <cstring>

#include "GUIProbeAssets.h"
#include "OrvexEngine.h"
#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

namespace {

ScriptingGCHandle gStyle = 0;
ScriptingGCHandle gClippedStyle = 0;
ScriptingGCHandle gWindowFunction = 0;

using gui_probe::EngineClass;
using gui_probe::Named;

OrvexEngine_RectOffset_o* Offset(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  auto* offset = reinterpret_cast<OrvexEngine_RectOffset_o*>(travik_object_new(EngineClass("RectOffset")));
  OrvexEngine_RectOffset_ctor_Values(offset, left, right, top, bottom, nullptr);
  return offset;
}

OrvexEngine_GUIStyle_o* MakeStyle() {
  auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik_object_new(EngineClass("GUIStyle")));
  OrvexEngine_GUIStyle_ctor(style, nullptr);
  OrvexEngine_GUIStyleState_o* normal = OrvexEngine_GUIStyle_get_normal(style, nullptr);
  OrvexEngine_GUIStyleState_set_background(normal, reinterpret_cast<OrvexEngine_Texture2D_o*>(Named("Texture2D", "Disc")),
                                           nullptr);
  OrvexEngine_GUIStyleState_set_textColor(normal, OrvexEngine_Color_t{0, 0, 0, 1}, nullptr);
  OrvexEngine_GUIStyle_set_border(style, Offset(8, 8, 8, 8), nullptr);
  OrvexEngine_GUIStyle_set_padding(style, Offset(10, 0, 6, 0), nullptr);
  OrvexEngine_GUIStyle_set_font(style, reinterpret_cast<OrvexEngine_Font_o*>(Named("Font", "FixtureSans")), nullptr);
  return style;
}

}  // namespace

// The style's line height at a few font sizes, rounded as GUI coordinates are: the font's 38-pixel line at
// size 32 scales to 9.5 at size 8 and 28.5 at size 24, halves that go to the even neighbour.
void PrintLineHeights(OrvexEngine_GUIStyle_o* style) {
  for (int32_t size : {0, 8, 24, 20}) {
    OrvexEngine_GUIStyle_set_fontSize(style, size, nullptr);
    std::printf("gui: lineHeight %d %g\n", size, OrvexEngine_GUIStyle_get_lineHeight(style, nullptr));
  }
  OrvexEngine_GUIStyle_set_fontSize(style, 0, nullptr);
  std::fflush(stdout);
}

void Match_GUIDrawProbe_OnGUI(Match_GUIDrawProbe_o* self, const MethodInfo*) {
  if (gStyle == 0) {
    OrvexEngine_GUIStyle_o* made = MakeStyle();
    gStyle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(made));
    PrintLineHeights(made);
    OrvexEngine_GUIStyle_o* clipped = MakeStyle();
    OrvexEngine_GUIStyle_set_clipping(clipped, 1, nullptr);
    gClippedStyle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(clipped));
  }
  auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(ScriptingGCHandleGetTarget(gStyle));
  auto* clipped = reinterpret_cast<OrvexEngine_GUIStyle_o*>(ScriptingGCHandleGetTarget(gClippedStyle));
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  if (OrvexEngine_Event_get_type(current, nullptr) == 7) {
    OrvexEngine_GUI_set_color(nullptr, OrvexEngine_Color_t{0, 0, 0, 1}, nullptr);
    OrvexEngine_GUIStyle_Draw_Text(style, OrvexEngine_Rect_t{8, 8, 112, 48},
                                   reinterpret_cast<TravikString*>(ScriptingStringNew("Ag")), false, false, false, false, nullptr);
    OrvexEngine_GUIStyle_Draw_Text(clipped, OrvexEngine_Rect_t{8, 64, 48, 32},
                                   reinterpret_cast<TravikString*>(ScriptingStringNew("Ag")), false, false, false, false, nullptr);
  }
  // The window keeps the colour it is declared with, so its repaint is tinted black as well. It is declared
  // in every pass: a layout pass without it would remove it.
  Match_GUIDrawProbe_OnGUI_ResolveUsages();
  if (gWindowFunction == 0) {
    auto* function = reinterpret_cast<OrvexEngine_GUI_WindowFunction_o*>(travik_object_new(Match_GUIDrawProbe_OnGUI_use_functionClass));
    const MethodInfo* drawWindow = Match_GUIDrawProbe_OnGUI_use_drawWindow;
    function->methodPointer = reinterpret_cast<void*>(drawWindow->methodPointer);
    function->method_ = const_cast<void*>(static_cast<const void*>(drawWindow));
    function->invokeEntry = reinterpret_cast<void*>(drawWindow->invoker);
    function->target = reinterpret_cast<TravikObject*>(self);
    gWindowFunction = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(function));
  }
  auto* title = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(Match_GUIDrawProbe_OnGUI_use_contentClass));
  OrvexEngine_GUIContent_ctor_Text(title, reinterpret_cast<TravikString*>(ScriptingStringNew("Ag")), nullptr);
  OrvexEngine_GUI_Window(nullptr, 7, OrvexEngine_Rect_t{136, 16, 64, 80},
                         reinterpret_cast<OrvexEngine_GUI_WindowFunction_o*>(ScriptingGCHandleGetTarget(gWindowFunction)), title,
                         style, nullptr);
}

void Match_GUIDrawProbe_DrawWindow(Match_GUIDrawProbe_o*, int32_t, const MethodInfo*) {
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  if (OrvexEngine_Event_get_type(current, nullptr) != 7) return;
  auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(ScriptingGCHandleGetTarget(gStyle));
  auto* none = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(EngineClass("GUIContent")));
  OrvexEngine_GUIContent_ctor_Text(none, reinterpret_cast<TravikString*>(ScriptingStringNew("")), nullptr);
  OrvexEngine_GUI_Box(nullptr, OrvexEngine_Rect_t{32, 48, 48, 32}, none, style, nullptr);
}
