// The immediate-mode controls a GUI callback calls once per event: each asks for its control ID, acts on
// the event as that control sees it, holds the pointer from its press to its release and draws only on a
// repaint. Labels, buttons and toggles are the GUI module's; the rest are built here over the styles.
#include <cstdint>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

constexpr int32_t kControlMouseDown = 0;
constexpr int32_t kControlMouseUp = 1;
constexpr int32_t kControlMouseDrag = 3;
constexpr int32_t kControlRepaint = 7;
constexpr int32_t kControlFocusNative = 0;
constexpr int32_t kControlFocusPassive = 2;

OrvexEngine_GUI_StaticFields* ControlStatics(TravikClass* guiClass) {
  travik::vm::Runtime::RunStaticConstructor(guiClass);
  return static_cast<OrvexEngine_GUI_StaticFields*>(guiClass->staticFields);
}

intptr_t StyleRecord(OrvexEngine_GUIStyle_o* style) {
  if (style == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return style->m_Ptr;
}

OrvexEngine_Event_o* ControlEvent() {
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  if (current == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return current;
}

bool PointerInside(OrvexEngine_Rect_t rect, OrvexEngine_Event_o* current) {
  return OrvexEngine_Rect_Contains(&rect, OrvexEngine_Event_get_mousePosition(current, nullptr), nullptr);
}

OrvexEngine_GUISkin_o* SkinInUse() { return OrvexEngine_GUI_get_skin(nullptr, nullptr); }

int32_t LargerMargin(int32_t a, int32_t b) { return a > b ? a : b; }

struct GridMargins {
  int32_t left, right, top, bottom;
};
GridMargins GridMarginsOf(OrvexEngine_GUIStyle_o* style) {
  OrvexEngine_RectOffset_o* margin = OrvexEngine_GUIStyle_get_margin(style, nullptr);
  return {OrvexEngine_RectOffset_get_left(margin, nullptr), OrvexEngine_RectOffset_get_right(margin, nullptr),
          OrvexEngine_RectOffset_get_top(margin, nullptr), OrvexEngine_RectOffset_get_bottom(margin, nullptr)};
}

// A button grid's cells, at most this many (a grid asks for one rectangle per content); larger grids are
// computed again per question.
struct GridCells {
  OrvexEngine_Rect_t rect;
  int32_t count, columns;
  float width, height;
  GridMargins base, spacing, middle, last;

  // Cell positions are whole pixels: both edges go to the nearest whole number, ties to even.
  OrvexEngine_Rect_t Cell(int32_t index) const {
    float x = rect.m_XMin, y = rect.m_YMin;
    int32_t column = 0;
    for (int32_t i = 0;; ++i) {
      if (i == index) {
        const float left = OrvexEngine_Mathf_Round(nullptr, x, nullptr);
        const float right = OrvexEngine_Mathf_Round(nullptr, x + width, nullptr);
        return {left, y, right - left, height};
      }
      const GridMargins& next = i == count - 2 ? last : middle;
      x += width + static_cast<float>(LargerMargin(spacing.right, next.left));
      if (++column == columns) {
        column = 0;
        x = rect.m_XMin;
        y += height + static_cast<float>(LargerMargin(base.top, base.bottom));
      }
    }
  }

  // The first cell holding the point; else, when allowed, the cell nearest to it (the first on ties).
  int32_t At(OrvexEngine_Vector2_t point, bool nearest) const {
    for (int32_t i = 0; i < count; ++i) {
      OrvexEngine_Rect_t cell = Cell(i);
      if (OrvexEngine_Rect_Contains(&cell, point, nullptr)) return i;
    }
    if (!nearest || count == 0) return -1;
    float best = 10000000.0f;
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
      const OrvexEngine_Rect_t cell = Cell(i);
      const float cx = point.x < cell.m_XMin ? cell.m_XMin : (point.x > cell.m_XMin + cell.m_Width ? cell.m_XMin + cell.m_Width : point.x);
      const float cy = point.y < cell.m_YMin ? cell.m_YMin : (point.y > cell.m_YMin + cell.m_Height ? cell.m_YMin + cell.m_Height : point.y);
      const float dx = point.x - cx, dy = point.y - cy;
      const float distance = dx * dx + dy * dy;
      if (distance < best) {
        best = distance;
        found = i;
      }
    }
    return found;
  }
};

}  // namespace

void OrvexEngine_GUI_set_tooltip(TravikObject*, TravikString* value, const MethodInfo*) {
  OrvexEngine_GUI_Internal_SetTooltip(nullptr, value, nullptr);
}

void OrvexEngine_GUI_Label_Text(TravikObject*, OrvexEngine_Rect_t position, TravikString* text, const MethodInfo*) {
  OrvexEngine_GUIContent_o* content = OrvexEngine_GUIContent_Temp(nullptr, text, nullptr);
  OrvexEngine_GUI_Label(nullptr, position, content, OrvexEngine_GUISkin_get_label(SkinInUse(), nullptr), nullptr);
}
void OrvexEngine_GUI_Label(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_GUIContent_o* content,
                           OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  OrvexEngine_GUI_INTERNAL_CALL_DoLabel(nullptr, &position, content, StyleRecord(style), nullptr);
}

void OrvexEngine_GUI_Box(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_GUIContent_o* content,
                         OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUI_Box_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, ControlStatics(OrvexEngine_GUI_Box_use_guiClass)->s_BoxHash,
                                                         kControlFocusPassive, nullptr);
  if (OrvexEngine_Event_get_type(ControlEvent(), nullptr) == kControlRepaint) {
    if (style == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    OrvexEngine_GUIStyle_Draw_ControlOn(style, position, content, id, false, nullptr);
  }
}

bool OrvexEngine_GUI_Button_Text(TravikObject*, OrvexEngine_Rect_t position, TravikString* text, const MethodInfo*) {
  OrvexEngine_GUIContent_o* content = OrvexEngine_GUIContent_Temp(nullptr, text, nullptr);
  return OrvexEngine_GUI_Button(nullptr, position, content, OrvexEngine_GUISkin_get_button(SkinInUse(), nullptr), nullptr);
}
bool OrvexEngine_GUI_Button(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_GUIContent_o* content,
                            OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  return OrvexEngine_GUI_INTERNAL_CALL_DoButton(nullptr, &position, content, StyleRecord(style), nullptr);
}

// Answers true on every repaint while it is held with the pointer on it, and on the release inside.
bool OrvexEngine_GUI_RepeatButton(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_GUIContent_o* content,
                                  OrvexEngine_GUIStyle_o* style, int32_t focus, const MethodInfo*) {
  OrvexEngine_GUI_RepeatButton_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  const int32_t hint = ControlStatics(OrvexEngine_GUI_RepeatButton_use_guiClass)->s_RepeatButtonHash;
  const int32_t id = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, hint, focus, position, nullptr);
  OrvexEngine_Event_o* current = ControlEvent();
  switch (OrvexEngine_Event_GetTypeForControl(current, id, nullptr)) {
    case kControlMouseDown:
      if (PointerInside(position, current)) {
        OrvexEngine_GUIUtility_set_hotControl(nullptr, id, nullptr);
        OrvexEngine_Event_Use(current, nullptr);
      }
      return false;
    case kControlMouseUp:
      if (OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) != id) return false;
      OrvexEngine_GUIUtility_set_hotControl(nullptr, 0, nullptr);
      OrvexEngine_Event_Use(current, nullptr);
      return PointerInside(position, current);
    case kControlRepaint:
      if (style == nullptr) travik::vm::Exception::RaiseNullReferenceException();
      OrvexEngine_GUIStyle_Draw_Control(style, position, content, id, nullptr);
      return OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) == id && PointerInside(position, current);
    default:
      return false;
  }
}

bool OrvexEngine_GUI_Toggle_Text(TravikObject*, OrvexEngine_Rect_t position, bool value, TravikString* text, const MethodInfo*) {
  OrvexEngine_GUIContent_o* content = OrvexEngine_GUIContent_Temp(nullptr, text, nullptr);
  return OrvexEngine_GUI_Toggle(nullptr, position, value, content, OrvexEngine_GUISkin_get_toggle(SkinInUse(), nullptr), nullptr);
}
bool OrvexEngine_GUI_Toggle(TravikObject*, OrvexEngine_Rect_t position, bool value, OrvexEngine_GUIContent_o* content,
                            OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUI_Toggle_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  const int32_t hint = ControlStatics(OrvexEngine_GUI_Toggle_use_guiClass)->s_ToggleHash;
  const int32_t id = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, hint, kControlFocusNative, position, nullptr);
  return OrvexEngine_GUI_INTERNAL_CALL_DoToggle(nullptr, &position, id, value, content, StyleRecord(style), nullptr);
}

// A toolbar is a grid of one row; its end cells take the style's first and last looks where the skin has
// them, the others its middle look.
int32_t OrvexEngine_GUI_Toolbar(TravikObject*, OrvexEngine_Rect_t position, int32_t selected, TravikArray* contents,
                                OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUI_Toolbar_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  OrvexEngine_GUISkin_o* skin = SkinInUse();
  if (style == nullptr) style = OrvexEngine_GUISkin_get_button(skin, nullptr);
  TravikString* name = OrvexEngine_GUIStyle_get_name(style, nullptr);
  auto find = [&](TravikString* suffix, OrvexEngine_GUIStyle_o* fallback) {
    OrvexEngine_GUIStyle_o* found =
        OrvexEngine_GUISkin_FindStyle(skin, System_String_Concat(nullptr, name, suffix, nullptr), nullptr);
    return found != nullptr ? found : fallback;
  };
  OrvexEngine_GUIStyle_o* middle = find(OrvexEngine_GUI_Toolbar_use_middleSuffix, style);
  OrvexEngine_GUIStyle_o* first = find(OrvexEngine_GUI_Toolbar_use_firstSuffix, middle);
  OrvexEngine_GUIStyle_o* last = find(OrvexEngine_GUI_Toolbar_use_lastSuffix, middle);
  if (contents == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t columns = static_cast<int32_t>(travik_array_length(contents));
  return OrvexEngine_GUI_DoButtonGrid(nullptr, position, selected, contents, columns, style, first, middle, last, nullptr);
}

int32_t OrvexEngine_GUI_DoButtonGrid(TravikObject*, OrvexEngine_Rect_t position, int32_t selected, TravikArray* contents,
                                     int32_t xCount, OrvexEngine_GUIStyle_o* style, OrvexEngine_GUIStyle_o* firstStyle,
                                     OrvexEngine_GUIStyle_o* midStyle, OrvexEngine_GUIStyle_o* lastStyle, const MethodInfo*) {
  OrvexEngine_GUI_DoButtonGrid_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  if (contents == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t count = static_cast<int32_t>(travik_array_length(contents));
  if (count == 0) return selected;
  if (xCount <= 0) {
    OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_GUI_DoButtonGrid_use_noColumns), nullptr);
    return selected;
  }
  if (style == nullptr || firstStyle == nullptr || midStyle == nullptr || lastStyle == nullptr)
    travik::vm::Exception::RaiseNullReferenceException();
  const int32_t hint = ControlStatics(OrvexEngine_GUI_DoButtonGrid_use_guiClass)->s_ButtonGridHash;
  const int32_t id = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, hint, kControlFocusNative, position, nullptr);
  const int32_t rows = count / xCount + (count % xCount != 0 ? 1 : 0);
  const GridMargins base = GridMarginsOf(style), first = GridMarginsOf(firstStyle), middle = GridMarginsOf(midStyle),
                last = GridMarginsOf(lastStyle);
  int32_t horizontal = 0;
  if (xCount == 2) horizontal = LargerMargin(first.right, last.left);
  else if (xCount > 2)
    horizontal = LargerMargin(first.right, middle.left) + LargerMargin(middle.right, last.left) +
                 (xCount - 3) * LargerMargin(middle.left, middle.right);
  const float vertical = static_cast<float>(LargerMargin(base.top, base.bottom) * (rows - 1));
  float width = (position.m_Width - static_cast<float>(horizontal)) / static_cast<float>(xCount);
  float height = (position.m_Height - vertical) / static_cast<float>(rows);
  const float fixedWidth = OrvexEngine_GUIStyle_get_fixedWidth(style, nullptr);
  const float fixedHeight = OrvexEngine_GUIStyle_get_fixedHeight(style, nullptr);
  if (fixedWidth != 0) width = fixedWidth;
  if (fixedHeight != 0) height = fixedHeight;
  GridCells cells{position, count, xCount, width, height, base, count > 1 ? first : base, middle, last};

  OrvexEngine_Event_o* current = ControlEvent();
  const bool hot = OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) == id;
  switch (OrvexEngine_Event_GetTypeForControl(current, id, nullptr)) {
    case kControlMouseDown:
      if (PointerInside(position, current) && cells.At(OrvexEngine_Event_get_mousePosition(current, nullptr), true) != -1) {
        OrvexEngine_GUIUtility_set_hotControl(nullptr, id, nullptr);
        OrvexEngine_Event_Use(current, nullptr);
      }
      return selected;
    case kControlMouseDrag:
      if (hot) OrvexEngine_Event_Use(current, nullptr);
      return selected;
    case kControlMouseUp:
      if (!hot) return selected;
      OrvexEngine_GUIUtility_set_hotControl(nullptr, 0, nullptr);
      OrvexEngine_Event_Use(current, nullptr);
      OrvexEngine_GUI_set_changed(nullptr, true, nullptr);
      return cells.At(OrvexEngine_Event_get_mousePosition(current, nullptr), true);
    case kControlRepaint: {
      const bool inside = PointerInside(position, current);
      const OrvexEngine_Vector2_t zero{0, 0};
      OrvexEngine_GUIClip_Push(nullptr, position, zero, zero, false, nullptr);
      cells.rect = {0, 0, position.m_Width, position.m_Height};
      // The clip's space is where the mouse is read from now on.
      const int32_t hover = cells.At(OrvexEngine_Event_get_mousePosition(current, nullptr), hot);
      if (inside) OrvexEngine_GUIUtility_set_mouseUsed(nullptr, true, nullptr);
      const bool enabled = OrvexEngine_GUI_get_enabled(nullptr, nullptr);
      const bool noneHot = OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) == 0;
      auto* items = static_cast<OrvexEngine_GUIContent_o**>(TravikArrayElements(contents));
      auto styleOf = [&](int32_t i) {
        if (count == 1) return style;
        if (i == 0) return firstStyle;
        if (i == count - 1) return lastStyle;
        return midStyle;
      };
      auto hovered = [&](int32_t i) { return i == hover && (enabled || hot) && (hot || noneHot); };
      for (int32_t i = 0; i < count; ++i) {
        if (i == selected) continue;
        OrvexEngine_GUIStyle_Draw_Content(styleOf(i), cells.Cell(i), items[i], hovered(i), hot && enabled, false, false, nullptr);
      }
      if (selected >= 0 && selected < count)
        OrvexEngine_GUIStyle_Draw_Content(styleOf(selected), cells.Cell(selected), items[selected], hovered(selected), hot,
                                          true, false, nullptr);
      if (hover >= 0 && items[hover] != nullptr) OrvexEngine_GUI_set_tooltip(nullptr, items[hover]->m_Tooltip, nullptr);
      OrvexEngine_GUIClip_Pop(nullptr, nullptr);
      return selected;
    }
    default:
      return selected;
  }
}

// SliderState.

void OrvexEngine_SliderState_ctor(OrvexEngine_SliderState_o* self, const MethodInfo*) { System_Object_ctor(self, nullptr); }
