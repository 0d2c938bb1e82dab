// The GUI controls scene's probe body. Its OnGUI lays out, with the layout utility's own calls, a button,
// a row of two toggles (on and off), a space and a stretching button, a toolbar of three cells with the
// middle one selected, and a slider at 30 of 0..100; every control draws through styles whose backgrounds
// are the scene's framed textures nine-sliced at borders of 1, with margins of 4 and no content. Each
// repaint prints the rectangles the layout handed out, a line "gui: rect <name> x y width height" each.
#include <cstdio>
#include <string>

#include "OrvexEngine.h"
#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

namespace {

// Draws a fixed set of immediate-mode controls and reports where the layout placed them. The first
// OnGUI pass builds the styles, skin and contents and keeps them behind garbage collector handles
// in gObjects; later passes only fetch them. OnGUI runs for layout as well as repaint events, and
// it must ask for the same rectangles in the same order in each, because the layout utility pairs
// the requests by position. Printing is limited to events of type kRepaint, when the rectangles
// are final. The controls' return values are ignored, so input does not change what is drawn.
constexpr int32_t kRepaint = 7;

// Handles hold the managed objects between passes, and OnGUI turns them back into pointers on each
// one. All but skin, none and cells refer to styles.
struct ControlProbeObjects {
  ScriptingGCHandle button, wideButton, toggle, cell, track, thumb, skin, none, cells;
};
ControlProbeObjects gObjects{};
// Set once the objects exist. It is shared by all probes in the process, so a second probe reuses
// the first one's objects.
bool gMade = false;

// Takes the class name without its namespace, and repeats the whole lookup on each call.
TravikClass* ControlEngineClass(const char* name) {
  return travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(travik_domain_get(), "OrvexEngine")),
                                "OrvexEngine", name);
}

// Searches the textures, including assets that no scene object holds, and returns the first whose
// name matches. A missing texture is reported in the output and gives null, which ControlStyle
// passes on as the background.
OrvexEngine_Texture2D_o* ControlFrame(const char* name) {
  TravikArray* found = OrvexEngine_Object_FindObjectsOfTypeIncludingAssets(
      nullptr, reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(ControlEngineClass("Texture2D")))),
      nullptr);
  const uint32_t count = found != nullptr ? travik_array_length(found) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto* object = static_cast<OrvexEngine_Object_o**>(TravikArrayElements(found))[i];
    if (ScriptingStringToStdString(OrvexEngine_Object_get_name(object, nullptr)) == name)
      return reinterpret_cast<OrvexEngine_Texture2D_o*>(object);
  }
  std::printf("gui: no texture %s\n", name);
  return nullptr;
}

// Makes a new offset with the same value on all four sides, so border and margin do not share an
// object.
OrvexEngine_RectOffset_o* ControlOffset(int32_t all) {
  auto* offset = reinterpret_cast<OrvexEngine_RectOffset_o*>(travik_object_new(ControlEngineClass("RectOffset")));
  OrvexEngine_RectOffset_ctor_Values(offset, all, all, all, all, nullptr);
  return offset;
}

ScriptingGCHandle Keep(void* object) { return ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(object)); }
template <class T>
T* Kept(ScriptingGCHandle handle) {
  // The cast is unchecked: T must be the type of the object that was given to Keep.
  return reinterpret_cast<T*>(ScriptingGCHandleGetTarget(handle));
}

// A style of the frame named, its on look the second frame when given.
ScriptingGCHandle ControlStyle(const char* name, const char* frame, const char* onFrame, int32_t margin, bool stretch) {
  auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik_object_new(ControlEngineClass("GUIStyle")));
  OrvexEngine_GUIStyle_ctor(style, nullptr);
  OrvexEngine_GUIStyle_set_name(style, reinterpret_cast<TravikString*>(ScriptingStringNew(name)), nullptr);
  OrvexEngine_GUIStyleState_set_background(OrvexEngine_GUIStyle_get_normal(style, nullptr), ControlFrame(frame), nullptr);
  // The second frame is for the on state, which toggles and selected toolbar cells show; styles
  // without one leave that state's background unset.
  if (onFrame != nullptr)
    OrvexEngine_GUIStyleState_set_background(OrvexEngine_GUIStyle_get_onNormal(style, nullptr), ControlFrame(onFrame), nullptr);
  OrvexEngine_GUIStyle_set_border(style, ControlOffset(1), nullptr);
  OrvexEngine_GUIStyle_set_margin(style, ControlOffset(margin), nullptr);
  // Stretching lets the layout widen a control beyond the width it asks for; only the wide button
  // uses it.
  OrvexEngine_GUIStyle_set_stretchWidth(style, stretch, nullptr);
  return Keep(style);
}

OrvexEngine_GUIContent_o* EmptyContent() {
  auto* content = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(ControlEngineClass("GUIContent")));
  OrvexEngine_GUIContent_ctor(content, nullptr);
  return content;
}

void MakeControlObjects() {
  gObjects.button = ControlStyle("button", "ButtonFrame", nullptr, 4, false);
  gObjects.wideButton = ControlStyle("wide", "ButtonFrame", nullptr, 4, true);
  gObjects.toggle = ControlStyle("toggle", "ToggleOffFrame", "ToggleOnFrame", 4, false);
  gObjects.cell = ControlStyle("cell", "CellFrame", "SelectedCellFrame", 4, false);
  gObjects.track = ControlStyle("track", "TrackFrame", nullptr, 4, false);
  gObjects.thumb = ControlStyle("thumb", "ThumbFrame", nullptr, 0, false);
  // The thumb's width sets the slider's travel: a track 212 wide less 12 leaves 200 for the range
  // 0 to 100, so the value 30 puts the thumb 60 from the track's left edge.
  OrvexEngine_GUIStyle_set_fixedWidth(Kept<OrvexEngine_GUIStyle_o>(gObjects.thumb), 12, nullptr);
  auto* skin = reinterpret_cast<OrvexEngine_GUISkin_o*>(travik_object_new(ControlEngineClass("GUISkin")));
  OrvexEngine_GUISkin_ctor(skin, nullptr);
  gObjects.skin = Keep(skin);
  gObjects.none = Keep(EmptyContent());
  TravikArray* cells = travik_array_new(ControlEngineClass("GUIContent"), 3);
  // Each cell gets its own content object.
  for (int i = 0; i < 3; ++i) static_cast<OrvexEngine_GUIContent_o**>(TravikArrayElements(cells))[i] = EmptyContent();
  gObjects.cells = Keep(cells);
}

// Outside a repaint the layout has yet to give real rectangles, so nothing is printed then.
void PrintRect(bool repaint, const char* name, const OrvexEngine_Rect_t& r) {
  if (repaint) std::printf("gui: rect %s %.9g %.9g %.9g %.9g\n", name, r.m_XMin, r.m_YMin, r.m_Width, r.m_Height);
}

}  // namespace

void Match_GUIControlProbe_OnGUI(Match_GUIControlProbe_o*, const MethodInfo*) {
  if (!gMade) {
    MakeControlObjects();
    gMade = true;
  }
  auto* button = Kept<OrvexEngine_GUIStyle_o>(gObjects.button);
  auto* wide = Kept<OrvexEngine_GUIStyle_o>(gObjects.wideButton);
  auto* toggle = Kept<OrvexEngine_GUIStyle_o>(gObjects.toggle);
  auto* cell = Kept<OrvexEngine_GUIStyle_o>(gObjects.cell);
  auto* track = Kept<OrvexEngine_GUIStyle_o>(gObjects.track);
  auto* thumb = Kept<OrvexEngine_GUIStyle_o>(gObjects.thumb);
  auto* none = Kept<OrvexEngine_GUIContent_o>(gObjects.none);
  // The skin is set in each pass, ahead of the layout and control calls.
  OrvexEngine_GUI_set_skin(nullptr, Kept<OrvexEngine_GUISkin_o>(gObjects.skin), nullptr);
  const bool repaint = OrvexEngine_Event_get_type(OrvexEngine_Event_get_current(nullptr, nullptr), nullptr) == kRepaint;

  OrvexEngine_Rect_t r = OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 120, 24, button, nullptr, nullptr);
  PrintRect(repaint, "button", r);
  OrvexEngine_GUI_Button(nullptr, r, none, button, nullptr);

  OrvexEngine_GUIStyle_o* noStyle = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
  auto* rowType = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(ControlEngineClass("GUILayoutGroup"))));
  // Requests made from here until EndLayoutGroup belong to the row, including the space and the
  // wide button.
  OrvexEngine_GUILayoutGroup_o* row = OrvexEngine_GUILayoutUtility_BeginLayoutGroup(nullptr, noStyle, nullptr, rowType, nullptr);
  // Turns the group horizontal before its first entry is requested, so that its entries sit side
  // by side.
  row->isVertical = false;
  PrintRect(repaint, "row", row->rect);
  r = OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 24, 24, toggle, nullptr, nullptr);
  PrintRect(repaint, "on", r);
  // The state is a constant, so this toggle shows the on frame in each repaint and the next one
  // the off frame.
  OrvexEngine_GUI_Toggle(nullptr, r, true, none, toggle, nullptr);
  r = OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 24, 24, toggle, nullptr, nullptr);
  PrintRect(repaint, "off", r);
  OrvexEngine_GUI_Toggle(nullptr, r, false, none, toggle, nullptr);
  // The gap is an entry of its own, 10 along the row and without height, in the layout's space
  // style; no control is drawn in it.
  r = OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 10, 0, OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr),
                                                nullptr, nullptr);
  PrintRect(repaint, "space", r);
  // 80 is the width asked for; the style's stretching lets the button take up what the row has
  // left.
  r = OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 80, 24, wide, nullptr, nullptr);
  PrintRect(repaint, "wide", r);
  OrvexEngine_GUI_Button(nullptr, r, none, wide, nullptr);
  // Closes the row; without it the toolbar and slider would be laid out inside it.
  OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);

  r = OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 240, 24, cell, nullptr, nullptr);
  PrintRect(repaint, "toolbar", r);
  // Selection counts from zero, so 1 is the middle of the three cells.
  OrvexEngine_GUI_Toolbar(nullptr, r, 1, Kept<TravikArray>(gObjects.cells), cell, nullptr);

  r = OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 212, 16, track, nullptr, nullptr);
  PrintRect(repaint, "slider", r);
  OrvexEngine_GUI_HorizontalSlider(nullptr, r, 30, 0, 100, track, thumb, nullptr);
  // One flush after the last control sends out the repaint's lines together.
  if (repaint) std::fflush(stdout);
}
