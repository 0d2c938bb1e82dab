// The immediate-mode controls a GUI callback calls once per event: each asks for its control ID, acts on
// the event as that control sees it, holds the pointer from its press to its release and draws only on a
// repaint. Labels, buttons and toggles are the GUI module's; the rest are built here over the styles.
#include <cstdint>

#include "GUIToolbarStyles.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

// Runs each control as a function of the current event: it takes the event type, compares the hot
// control with its own ID, and returns the new value or whether it was pressed. Toolbars look up
// their styles and go through DoButtonGrid; scroll bars look up theirs and go through Scroller,
// which runs a slider between two repeat buttons. What must outlast one event lives in the GUI
// statics (repeat time, trough side, active scroller, joined part names) or in a SliderState kept
// by control ID. Methods that read _use_ values call their ResolveUsages first, and that order
// must stay.
constexpr int32_t kControlMouseDown = 0;
constexpr int32_t kControlMouseUp = 1;
constexpr int32_t kControlMouseDrag = 3;
constexpr int32_t kControlRepaint = 7;
constexpr int32_t kControlUsed = 12;
constexpr int32_t kControlFocusNative = 0;
constexpr int32_t kControlFocusPassive = 2;

OrvexEngine_GUI_StaticFields* ControlStatics(TravikClass* guiClass) {
  travik::vm::Runtime::RunStaticConstructor(guiClass);
  return static_cast<OrvexEngine_GUI_StaticFields*>(guiClass->staticFields);
}

// The module calls take the style's raw m_Ptr and not the managed object, so a null style has to
// be refused here, before the field is read.
intptr_t StyleRecord(OrvexEngine_GUIStyle_o* style) {
  if (style == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return style->m_Ptr;
}

// Controls need a current event. Without one this raises, so callers can use the result without
// testing it.
OrvexEngine_Event_o* ControlEvent() {
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  if (current == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return current;
}

bool PointerInside(OrvexEngine_Rect_t rect, OrvexEngine_Event_o* current) {
  return OrvexEngine_Rect_Contains(&rect, OrvexEngine_Event_get_mousePosition(current, nullptr), nullptr);
}

// The skin is asked for on each call and not kept, so a skin changed between two controls applies
// from the next control on.
OrvexEngine_GUISkin_o* SkinInUse() { return OrvexEngine_GUI_get_skin(nullptr, nullptr); }

int32_t LargerMargin(int32_t a, int32_t b) { return a > b ? a : b; }

// The four margins are read once per style into plain integers, because the cell walk compares
// them again for every cell it passes.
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
  // The area the cells are laid out from. DoButtonGrid replaces it during a repaint, when it
  // pushes a clip and coordinates start at zero.
  OrvexEngine_Rect_t rect;
  int32_t count, columns;
  float width, height;
  GridMargins base, spacing, middle, last;

  // Cell positions are whole pixels: both edges go to the nearest whole number, ties to even.
  OrvexEngine_Rect_t Cell(int32_t index) const {
    // The position is found by walking from the first cell, so the index must not be negative: the
    // loop ends only when it meets the index. With four columns, width 75 and margins of 2, the
    // cells start at 0, 77, 154 and 231. Rounding both edges can change a width: x 10.4 with width
    // 20.2 gives edges 10 and 31, so 21 pixels.
    float x = rect.m_XMin, y = rect.m_YMin;
    int32_t column = 0;
    for (int32_t i = 0;; ++i) {
      if (i == index) {
        const float left = OrvexEngine_Mathf_Round(nullptr, x, nullptr);
        const float right = OrvexEngine_Mathf_Round(nullptr, x + width, nullptr);
        return {left, y, right - left, height};
      }
      // Only the step into the very last cell uses the last style's margin; the others use the
      // middle one. The right margin compared with it stays that of `spacing` for the whole walk.
      // Neighbouring margins are not added: the larger one is the gap.
      const GridMargins& next = i == count - 2 ? last : middle;
      x += width + static_cast<float>(LargerMargin(spacing.right, next.left));
      if (++column == columns) {
        column = 0;
        x = rect.m_XMin;
        // Row gaps come from the grid's base style alone, the same margins DoButtonGrid subtracts
        // when it works out the row height.
        y += height + static_cast<float>(LargerMargin(base.top, base.bottom));
      }
    }
  }

  // The first cell holding the point; else, when allowed, the cell nearest to it (the first on ties).
  int32_t At(OrvexEngine_Vector2_t point, bool nearest) const {
    // Cells are tested in index order, so where rounded cells overlap the lower index wins.
    for (int32_t i = 0; i < count; ++i) {
      OrvexEngine_Rect_t cell = Cell(i);
      if (OrvexEngine_Rect_Contains(&cell, point, nullptr)) return i;
    }
    if (!nearest || count == 0) return -1;
    // Distances are squared, so no root is needed. This start value is also a limit: a point whose
    // squared distance to each cell is 10000000 or more, roughly 3162 pixels away, finds nothing
    // and the answer is -1.
    float best = 10000000.0f;
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
      const OrvexEngine_Rect_t cell = Cell(i);
      // The point is clamped into the cell on each axis, which gives the cell's closest point. For
      // a cell from 0 to 75 and a point at x 76, cx is 75 and dx is 1; for a point within the
      // cell's span the difference is 0.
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

// The skin styles a toolbar or a scroll bar uses beside its own are named after it. The joined names are
// kept per style name, one slot per suffix, so that a warm control joins no text on its events.
enum PartSlot : int32_t { kPartMiddle, kPartFirst, kPartLast, kPartThumb, kPartLeft, kPartRight, kPartUp, kPartDown, kPartSlots };

// The classes come from the caller, since each public method resolves its own usages and this
// shared code has none.
struct PartNameClasses {
  TravikClass* gui;
  TravikClass* map;
  TravikClass* string;
};

using PartMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

// Returns the style name joined with a suffix, from the map when it was joined before. A filled
// slot is returned without looking at the suffix, so a slot must always go with the same suffix.
// Nothing here removes entries: the map holds one array for each distinct style name it has been
// asked about.
TravikString* PartName(const PartNameClasses& classes, TravikString* name, PartSlot slot, TravikString* suffix) {
  OrvexEngine_GUI_StaticFields* gui = ControlStatics(classes.gui);
  // The map is made on first use, so the GUI class needs no initialiser work for skins without
  // toolbars or scroll bars.
  if (gui->s_PartNames == nullptr) {
    auto* made = reinterpret_cast<PartMap*>(travik_object_new(classes.map));
    System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(made, nullptr);
    gui->s_PartNames = reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_Object_o*>(made);
  }
  auto* map = reinterpret_cast<PartMap*>(gui->s_PartNames);
  TravikObject* key = reinterpret_cast<TravikObject*>(name);
  TravikObject* found = nullptr;
  if (!System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(map, key, &found, nullptr)) {
    // The array gets one element per PartSlot value, with kPartSlots as its length, so a new slot
    // has to be added before kPartSlots. Toolbars and scroll bars with the same style name share
    // one array and fill different slots.
    found = reinterpret_cast<TravikObject*>(travik_array_new(classes.string, kPartSlots));
    System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(map, key, found, nullptr);
  }
  auto** slots = static_cast<TravikString**>(TravikArrayElements(reinterpret_cast<TravikArray*>(found)));
  if (slots[slot] == nullptr) slots[slot] = System_String_Concat(nullptr, name, suffix, nullptr);
  return slots[slot];
}

}  // namespace

void OrvexEngine_GUI_set_tooltip(TravikObject*, TravikString* value, const MethodInfo*) {
  OrvexEngine_GUI_Internal_SetTooltip(nullptr, value, nullptr);
}

// The text travels in the shared temporary content, which is enough because the label is done with
// it before this returns. Button_Text and Toggle_Text work the same way.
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
  // The ID is requested on every event, although only a repaint uses it. Control IDs depend on the
  // order of requests, so asking only while painting would shift the IDs of later controls between
  // events.
  const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, ControlStatics(OrvexEngine_GUI_Box_use_guiClass)->s_BoxHash,
                                                         kControlFocusPassive, nullptr);
  // The plain event type is enough here, because a box never becomes hot and consumes no event.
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
  // The hot control carries the press from one event to the next. Pressing makes this button hot
  // and answers false, later repaints answer true while the pointer stays on it, and the release
  // frees the hot control wherever the pointer is.
  OrvexEngine_GUI_RepeatButton_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  const int32_t hint = ControlStatics(OrvexEngine_GUI_RepeatButton_use_guiClass)->s_RepeatButtonHash;
  const int32_t id = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, hint, focus, position, nullptr);
  OrvexEngine_Event_o* current = ControlEvent();
  switch (OrvexEngine_Event_GetTypeForControl(current, id, nullptr)) {
    case kControlMouseDown:
      if (PointerInside(position, current)) {
        OrvexEngine_GUIUtility_set_hotControl(nullptr, id, nullptr);
        // Using the event keeps controls that run later from taking the same press.
        OrvexEngine_Event_Use(current, nullptr);
      }
      return false;
    case kControlMouseUp:
      // A release belongs to the control that took the press. Without this test, letting go over
      // this button after pressing another would count as a click here.
      if (OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) != id) return false;
      OrvexEngine_GUIUtility_set_hotControl(nullptr, 0, nullptr);
      OrvexEngine_Event_Use(current, nullptr);
      return PointerInside(position, current);
    case kControlRepaint:
      if (style == nullptr) travik::vm::Exception::RaiseNullReferenceException();
      OrvexEngine_GUIStyle_Draw_Control(style, position, content, id, nullptr);
      // The button is drawn even when the answer is false; the held test decides only the result.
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
  // Unlike the label and button calls, the toggle's ID is requested here and passed on, so this
  // request has to stay in the same place for every event.
  const int32_t id = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, hint, kControlFocusNative, position, nullptr);
  return OrvexEngine_GUI_INTERNAL_CALL_DoToggle(nullptr, &position, id, value, content, StyleRecord(style), nullptr);
}

// A toolbar is a grid of one row; its end cells take the style's first and last looks where the skin has
// them, the others its middle look.
int32_t OrvexEngine_GUI_Toolbar(TravikObject*, OrvexEngine_Rect_t position, int32_t selected, TravikArray* contents,
                                OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  // Looked up before the contents are tested, and it replaces a null style with the skin's button
  // style, so the grid below gets looks.style and not the caller's argument.
  const orvex_engine::ToolbarStyles looks = orvex_engine::FindToolbarStyles(style);
  if (contents == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // One column per content makes a single row. An empty toolbar asks for 0 columns, but
  // DoButtonGrid returns on an empty array before it tests the column count, so no warning is
  // logged.
  const int32_t columns = static_cast<int32_t>(travik_array_length(contents));
  return OrvexEngine_GUI_DoButtonGrid(nullptr, position, selected, contents, columns, looks.style, looks.first, looks.middle,
                                      looks.last, nullptr);
}

orvex_engine::ToolbarStyles orvex_engine::FindToolbarStyles(OrvexEngine_GUIStyle_o* style) {
  // Resolves the toolbar's usages itself, because the _use_ values are read here and not in
  // Toolbar; a caller need not have gone through Toolbar first.
  OrvexEngine_GUI_Toolbar_ResolveUsages();
  OrvexEngine_GUISkin_o* skin = SkinInUse();
  if (style == nullptr) style = OrvexEngine_GUISkin_get_button(skin, nullptr);
  TravikString* name = OrvexEngine_GUIStyle_get_name(style, nullptr);
  const PartNameClasses classes{OrvexEngine_GUI_Toolbar_use_guiClass, OrvexEngine_GUI_Toolbar_use_mapClass,
                                OrvexEngine_GUI_Toolbar_use_stringClass};
  auto find = [&](PartSlot slot, TravikString* suffix, OrvexEngine_GUIStyle_o* fallback) {
    OrvexEngine_GUIStyle_o* found = OrvexEngine_GUISkin_FindStyle(skin, PartName(classes, name, slot, suffix), nullptr);
    // A style missing from the skin falls back instead of failing, so a skin may define none of
    // the three parts.
    return found != nullptr ? found : fallback;
  };
  // The middle style is looked up first because it is the fallback for both ends. A skin with only
  // a middle part uses that for every cell of a longer toolbar; one with no parts uses the base
  // style throughout.
  OrvexEngine_GUIStyle_o* middle = find(kPartMiddle, OrvexEngine_GUI_Toolbar_use_middleSuffix, style);
  return {style, find(kPartFirst, OrvexEngine_GUI_Toolbar_use_firstSuffix, middle), middle,
          find(kPartLast, OrvexEngine_GUI_Toolbar_use_lastSuffix, middle)};
}

int32_t OrvexEngine_GUI_DoButtonGrid(TravikObject*, OrvexEngine_Rect_t position, int32_t selected, TravikArray* contents,
                                     int32_t xCount, OrvexEngine_GUIStyle_o* style, OrvexEngine_GUIStyle_o* firstStyle,
                                     OrvexEngine_GUIStyle_o* midStyle, OrvexEngine_GUIStyle_o* lastStyle, const MethodInfo*) {
  OrvexEngine_GUI_DoButtonGrid_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  if (contents == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t count = static_cast<int32_t>(travik_array_length(contents));
  // Both early returns hand back the selection unchanged and request no control ID. The empty test
  // comes first, so the warning is kept for grids that have contents but no columns.
  if (count == 0) return selected;
  if (xCount <= 0) {
    OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_GUI_DoButtonGrid_use_noColumns), nullptr);
    return selected;
  }
  if (style == nullptr || firstStyle == nullptr || midStyle == nullptr || lastStyle == nullptr)
    travik::vm::Exception::RaiseNullReferenceException();
  const int32_t hint = ControlStatics(OrvexEngine_GUI_DoButtonGrid_use_guiClass)->s_ButtonGridHash;
  const int32_t id = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, hint, kControlFocusNative, position, nullptr);
  // Rounds up, so a partly filled row still counts: 7 contents in 3 columns give 2 + 1 = 3 rows.
  const int32_t rows = count / xCount + (count % xCount != 0 ? 1 : 0);
  const GridMargins base = GridMarginsOf(style), first = GridMarginsOf(firstStyle), middle = GridMarginsOf(midStyle),
                last = GridMarginsOf(lastStyle);
  // Sums the gaps between the columns of one row. A single column has none; three or more have one
  // gap after the first style, one before the last, and xCount - 3 between middle cells. With 4
  // columns and margins of 2 that is 2 + 2 + 2 = 6, so a width of 306 leaves 75 per cell.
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
  // A fixed size from the style replaces the share worked out above, so the cells may then fill
  // less or more than the given area.
  if (fixedWidth != 0) width = fixedWidth;
  if (fixedHeight != 0) height = fixedHeight;
  // `spacing` holds the first style's margins, or the base style's for a single content, matching
  // the style that styleOf picks for the first cell.
  GridCells cells{position, count, xCount, width, height, base, count > 1 ? first : base, middle, last};

  OrvexEngine_Event_o* current = ControlEvent();
  const bool hot = OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) == id;
  switch (OrvexEngine_Event_GetTypeForControl(current, id, nullptr)) {
    case kControlMouseDown:
      // The pointer must be inside the area, but a press in a gap counts too, because the nearest
      // cell is accepted. The selection does not change yet; that waits for the release.
      if (PointerInside(position, current) && cells.At(OrvexEngine_Event_get_mousePosition(current, nullptr), true) != -1) {
        OrvexEngine_GUIUtility_set_hotControl(nullptr, id, nullptr);
        OrvexEngine_Event_Use(current, nullptr);
      }
      return selected;
    case kControlMouseDrag:
      // The drag is consumed so that no other control reacts to it while this grid is held.
      if (hot) OrvexEngine_Event_Use(current, nullptr);
      return selected;
    case kControlMouseUp:
      if (!hot) return selected;
      OrvexEngine_GUIUtility_set_hotControl(nullptr, 0, nullptr);
      OrvexEngine_Event_Use(current, nullptr);
      // Set on each release of a held grid, even when the cell found is the one already selected.
      OrvexEngine_GUI_set_changed(nullptr, true, nullptr);
      // The nearest cell is taken here too, so a release outside the area still selects the cell
      // closest to the pointer.
      return cells.At(OrvexEngine_Event_get_mousePosition(current, nullptr), true);
    case kControlRepaint: {
      // Tested before the clip is pushed, since `position` is in the outer coordinates.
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
      // A cell is highlighted only if this grid is held or no control is; while another control is
      // held the grid stays quiet. A disabled grid highlights only while it is held.
      auto hovered = [&](int32_t i) { return i == hover && (enabled || hot) && (hot || noneHot); };
      for (int32_t i = 0; i < count; ++i) {
        // The selected cell is left for after the loop, so that it is painted over its neighbours
        // where they overlap.
        if (i == selected) continue;
        OrvexEngine_GUIStyle_Draw_Content(styleOf(i), cells.Cell(i), items[i], hovered(i), hot && enabled, false, false, nullptr);
      }
      // A selection outside the contents, such as -1, is valid and simply draws no cell as
      // selected.
      if (selected >= 0 && selected < count)
        OrvexEngine_GUIStyle_Draw_Content(styleOf(selected), cells.Cell(selected), items[selected], hovered(selected), hot,
                                          true, false, nullptr);
      if (hover >= 0 && items[hover] != nullptr) OrvexEngine_GUI_set_tooltip(nullptr, items[hover]->m_Tooltip, nullptr);
      // Balances the push above. A return added between the two would leave the clip in place for
      // the controls drawn afterwards.
      OrvexEngine_GUIClip_Pop(nullptr, nullptr);
      return selected;
    }
    default:
      return selected;
  }
}

// SliderState.

void OrvexEngine_SliderState_ctor(OrvexEngine_SliderState_o* self, const MethodInfo*) { System_Object_ctor(self, nullptr); }

// Sliders and scroll bars.

namespace {

// DateTime counts ticks of 100 nanoseconds, so the first repeat waits 2500000 ticks and the later
// ones 300000.
constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kFirstRepeatTicks = 250 * kTicksPerMillisecond;
constexpr int64_t kRepeatTicks = 30 * kTicksPerMillisecond;
constexpr float kMinimumSelection = 12.0f;

System_DateTime_t Later(System_DateTime_t from, int64_t ticks) { return {from.ticks + ticks, from.kind}; }

float PaddingSum(OrvexEngine_GUIStyle_o* style, bool horizontal) {
  OrvexEngine_RectOffset_o* padding = OrvexEngine_GUIStyle_get_padding(style, nullptr);
  return static_cast<float>(horizontal ? OrvexEngine_RectOffset_get_horizontal(padding, nullptr)
                                       : OrvexEngine_RectOffset_get_vertical(padding, nullptr));
}

// The handler's derived values, from its fields and the current event.
struct SliderGeometry {
  // Held by reference, so the handler must outlive this object. No result is cached: each method
  // works from the handler's fields and the event as they are at the call.
  const OrvexEngine_SliderHandler_t& h;
  OrvexEngine_Event_o* current;

  OrvexEngine_Vector2_t Mouse() const { return OrvexEngine_Event_get_mousePosition(current, nullptr); }
  // Measured from the start of the track along its axis. It is not clamped and becomes negative
  // when the pointer is before the track.
  float MousePosition() const { return h.horiz ? Mouse().x - h.position.m_XMin : Mouse().y - h.position.m_YMin; }
  float ThumbSize() const {
    const float fixed = h.horiz ? OrvexEngine_GUIStyle_get_fixedWidth(h.thumb, nullptr)
                                : OrvexEngine_GUIStyle_get_fixedHeight(h.thumb, nullptr);
    // A thumb style without a fixed size is as long as its padding. This is the length a thumb has
    // when `size` is 0.
    return fixed != 0 ? fixed : PaddingSum(h.thumb, h.horiz);
  }
  // Pixels that one unit of value covers. A track of 100 pixels without padding, a thumb of 10 and
  // values 0 to 100 give (100 - 10) / 100 = 0.9. It is negative when start is above end, and
  // ThumbRect relies on that sign. It divides by end - start, which is why press and repaint test
  // for equal ends first.
  float PixelsPerValue() const {
    const float extent = h.horiz ? h.position.m_Width : h.position.m_Height;
    return (extent - PaddingSum(h.slider, h.horiz) - ThumbSize()) / (h.end - h.start);
  }
  float MinValue() const { return h.start < h.end ? h.start : h.end; }
  // `size` is the span the thumb covers, so the value, which marks the span's lower end, stops
  // short of the top: 0 to 100 with size 20 ends at 80.
  float MaxValue() const { return (h.start > h.end ? h.start : h.end) - h.size; }
  float Clamp(float v) const {
    if (v < MinValue()) return MinValue();
    if (v > MaxValue()) return MaxValue();
    return v;
  }
  float ClampedCurrentValue() const { return Clamp(h.currentValue); }
  OrvexEngine_Rect_t ThumbRect() const {
    // With 0.9 pixels per value, size 20 and a thumb of 10, the thumb is 20 * 0.9 + 10 = 28 long.
    // At value 80 it starts at 72 and ends exactly at 100. For start 100 and end 0 the factor is
    // -0.9, so the length is 10 + 18 = 28 again, and value 80 puts the thumb at (80 + 20 - 100) *
    // -0.9 = 0.
    const float p = PixelsPerValue(), c = ClampedCurrentValue(), thumbSize = ThumbSize();
    OrvexEngine_RectOffset_o* pad = OrvexEngine_GUIStyle_get_padding(h.slider, nullptr);
    const float left = static_cast<float>(OrvexEngine_RectOffset_get_left(pad, nullptr));
    const float top = static_cast<float>(OrvexEngine_RectOffset_get_top(pad, nullptr));
    const float horizontalSum = static_cast<float>(OrvexEngine_RectOffset_get_horizontal(pad, nullptr));
    const float verticalSum = static_cast<float>(OrvexEngine_RectOffset_get_vertical(pad, nullptr));
    const OrvexEngine_Rect_t& r = h.position;
    const bool forward = h.start < h.end;
    if (h.horiz) {
      if (forward) return {r.m_XMin + (c - h.start) * p + left, r.m_YMin + top, h.size * p + thumbSize, r.m_Height - verticalSum};
      // A reversed bar's thumb keeps the whole height.
      return {r.m_XMin + (c + h.size - h.start) * p + left, r.m_YMin, thumbSize - h.size * p, r.m_Height};
    }
    if (forward) return {r.m_XMin + left, r.m_YMin + (c - h.start) * p + top, r.m_Width - horizontalSum, h.size * p + thumbSize};
    return {r.m_XMin + left, r.m_YMin + (c + h.size - h.start) * p + top, r.m_Width - horizontalSum, thumbSize - h.size * p};
  }
  // A thin thumb is still easy to hit: its selection grows equally on both sides to the minimum.
  OrvexEngine_Rect_t ThumbSelectionRect() const {
    // A thumb 8 pixels wide moves left by 2 and becomes 12 wide. Only the press uses this larger
    // area; drawing and paging use ThumbRect.
    OrvexEngine_Rect_t rect = ThumbRect();
    if (rect.m_Width < kMinimumSelection) {
      rect.m_XMin -= (kMinimumSelection - rect.m_Width) * 0.5f;
      rect.m_Width = kMinimumSelection;
    }
    if (rect.m_Height < kMinimumSelection) {
      rect.m_YMin -= (kMinimumSelection - rect.m_Height) * 0.5f;
      rect.m_Height = kMinimumSelection;
    }
    return rect;
  }
  // The thumb's far edge, measured like MousePosition so that the two can be compared directly.
  float PageUpMovementBound() const {
    const OrvexEngine_Rect_t thumb = ThumbRect();
    return h.horiz ? thumb.m_XMin + thumb.m_Width - h.position.m_XMin : thumb.m_YMin + thumb.m_Height - h.position.m_YMin;
  }
  // Answers 1 or -1 but never 0, which leaves 0 in s_TroughSide free to mark a press that does not
  // page.
  int32_t CurrentScrollTroughSide() const {
    const OrvexEngine_Rect_t thumb = ThumbRect();
    return (h.horiz ? Mouse().x > thumb.m_XMin : Mouse().y > thumb.m_YMin) ? 1 : -1;
  }
  // A plain slider passes size 0 and therefore never pages; a press beside its thumb jumps
  // instead.
  bool SupportsPageMovements() const { return h.size != 0 && OrvexEngine_GUI_get_usePageScrollbars(nullptr, nullptr); }
  float PageMovementValue() const {
    // A page is nine tenths of the visible span, so a tenth stays in view. From value 50 with size
    // 20, a press beyond the thumb gives 68; on a reversed bar the step is -18 and gives 32.
    const float step = h.size * (h.start > h.end ? -1.0f : 1.0f) * 0.9f;
    return Clamp(MousePosition() > PageUpMovementBound() ? h.currentValue + step : h.currentValue - step);
  }
  // The value that centres the thumb on the pointer.
  float ValueForCurrentMousePosition() const {
    const OrvexEngine_Rect_t thumb = ThumbRect();
    const float half = (h.horiz ? thumb.m_Width : thumb.m_Height) * 0.5f;
    return (MousePosition() - half) / PixelsPerValue() + h.start - h.size * 0.5f;
  }
  bool Contains(OrvexEngine_Rect_t rect) const { return OrvexEngine_Rect_Contains(&rect, Mouse(), nullptr); }
};

// The state object is looked up by type and control ID and survives between events, which lets a
// drag remember where it began although the handler is rebuilt on each call.
OrvexEngine_SliderState_o* SliderStateOf(TravikClass* stateClass, int32_t id) {
  auto* type = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(stateClass)));
  return reinterpret_cast<OrvexEngine_SliderState_o*>(OrvexEngine_GUIUtility_GetStateObject(nullptr, type, id, nullptr));
}

// The static constructor creates `none`, so it has to run before the field is read. The object is
// shared by every caller and must not be written to.
OrvexEngine_GUIContent_o* NoContent(TravikClass* contentClass) {
  travik::vm::Runtime::RunStaticConstructor(contentClass);
  return static_cast<OrvexEngine_GUIContent_StaticFields*>(contentClass->staticFields)->none;
}

}  // namespace

void OrvexEngine_SliderHandler_ctor(OrvexEngine_SliderHandler_t* self, OrvexEngine_Rect_t position, float currentValue,
                                    float size, float start, float end, OrvexEngine_GUIStyle_o* slider,
                                    OrvexEngine_GUIStyle_o* thumb, bool horiz, int32_t id, const MethodInfo*) {
  self->position = position;
  self->currentValue = currentValue;
  self->size = size;
  self->start = start;
  self->end = end;
  self->slider = slider;
  self->thumb = thumb;
  self->horiz = horiz;
  self->id = id;
}

// Returns the value the slider should have after the current event. A press starts either a drag
// or paging, drag events continue the former, and repaints continue the latter. The handler's own
// currentValue is not changed; the caller has to pass the result in again next time.
float OrvexEngine_SliderHandler_Handle(OrvexEngine_SliderHandler_t* self, const MethodInfo*) {
  OrvexEngine_SliderHandler_Handle_ResolveUsages();
  const OrvexEngine_SliderHandler_t& h = *self;
  // Without both styles there is nothing to measure or draw, so the value is returned as it came
  // and the event stays unused.
  if (h.slider == nullptr || h.thumb == nullptr) return h.currentValue;
  OrvexEngine_GUI_StaticFields* gui = ControlStatics(OrvexEngine_SliderHandler_Handle_use_guiClass);
  TravikClass* stateClass = OrvexEngine_SliderHandler_Handle_use_stateClass;
  OrvexEngine_Event_o* current = ControlEvent();
  const SliderGeometry g{h, current};
  // Read once before the switch, so the cases compare against the holder as it was when the event
  // arrived.
  const int32_t hot = OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr);
  // Stores where the drag began, not the last position, so each drag event works from the origin
  // and rounding errors do not add up.
  auto startDragging = [&](float value) {
    OrvexEngine_SliderState_o* state = SliderStateOf(stateClass, h.id);
    state->dragStartPos = g.MousePosition();
    state->dragStartValue = value;
    state->isDragging = true;
  };
  switch (OrvexEngine_Event_GetTypeForControl(current, h.id, nullptr)) {
    case kControlMouseDown: {
      if (!g.Contains(h.position) || h.start == h.end) return h.currentValue;
      // Cleared for every press. Only the paging branch sets a side again, so a value left from
      // earlier paging cannot release a drag during repaint.
      gui->s_TroughSide = 0;
      OrvexEngine_GUIUtility_set_hotControl(nullptr, h.id, nullptr);
      OrvexEngine_Event_Use(current, nullptr);
      // A press on the thumb only takes hold of it.
      if (g.Contains(g.ThumbSelectionRect())) {
        startDragging(g.ClampedCurrentValue());
        // Taking hold of the thumb does not mark the GUI as changed; that waits for an actual drag
        // event.
        return h.currentValue;
      }
      OrvexEngine_GUI_set_changed(nullptr, true, nullptr);
      if (g.SupportsPageMovements()) {
        // The state may still say dragging from an earlier press. Clearing it makes drag events
        // leave the value alone while the press is paging.
        SliderStateOf(stateClass, h.id)->isDragging = false;
        gui->s_ScrollRepeatTime = Later(System_DateTime_get_Now(nullptr, nullptr), kFirstRepeatTicks);
        gui->s_TroughSide = g.CurrentScrollTroughSide();
        return g.PageMovementValue();
      }
      // The drag goes on from the value jumped to.
      const float value = g.ValueForCurrentMousePosition();
      // The value is stored before clamping. If the jump gives -3 on a track from 0, dragging by 2
      // units gives -1, and the result stays at 0 until the pointer has made up the difference.
      startDragging(value);
      return g.Clamp(value);
    }
    case kControlMouseDrag: {
      if (hot != h.id) return h.currentValue;
      OrvexEngine_SliderState_o* state = SliderStateOf(stateClass, h.id);
      if (!state->isDragging) return h.currentValue;
      OrvexEngine_GUI_set_changed(nullptr, true, nullptr);
      OrvexEngine_Event_Use(current, nullptr);
      // With 0.9 pixels per value, moving 9 pixels from a start value of 30 gives 30 + 10 = 40.
      // Only the result is clamped; the stored start stays as it was.
      return g.Clamp(state->dragStartValue + (g.MousePosition() - state->dragStartPos) / g.PixelsPerValue());
    }
    case kControlMouseUp:
      // The release belongs to this slider only if it was hot. The value stays as the last drag or
      // page left it.
      if (hot == h.id) {
        OrvexEngine_Event_Use(current, nullptr);
        OrvexEngine_GUIUtility_set_hotControl(nullptr, 0, nullptr);
      }
      return h.currentValue;
    case kControlRepaint: {
      OrvexEngine_GUIContent_o* none = NoContent(OrvexEngine_SliderHandler_Handle_use_contentClass);
      OrvexEngine_GUIStyle_Draw_Control(h.slider, h.position, none, h.id, nullptr);
      // Equal ends leave no range to place a thumb in, so only the track is drawn.
      if (h.start != h.end) OrvexEngine_GUIStyle_Draw_Control(h.thumb, g.ThumbRect(), none, h.id, nullptr);
      if (hot != h.id || !g.Contains(h.position) || h.start == h.end) return h.currentValue;
      // Paging stops once the thumb has reached the pointer.
      if (g.Contains(g.ThumbRect())) {
        // A side other than 0 means the press was paging, so the slider lets go and the thumb does
        // not chase the pointer further. For a drag the side is 0 and the slider stays hot.
        if (gui->s_TroughSide != 0) OrvexEngine_GUIUtility_set_hotControl(nullptr, 0, nullptr);
        return h.currentValue;
      }
      // Asks for another repaint, since paging is driven by repaints and a pointer held still
      // sends no events of its own.
      OrvexEngine_GUI_InternalRepaintEditorWindow(nullptr, nullptr);
      const System_DateTime_t now = System_DateTime_get_Now(nullptr, nullptr);
      if (now.ticks < gui->s_ScrollRepeatTime.ticks) return h.currentValue;
      // The side is fixed at the press. If the pointer crosses to the other side of the thumb,
      // paging pauses instead of running backwards.
      if (g.CurrentScrollTroughSide() != gui->s_TroughSide) return h.currentValue;
      // Counted from now and not from the planned time, so a slow frame leads to one page and not
      // a burst of missed ones.
      gui->s_ScrollRepeatTime = Later(now, kRepeatTicks);
      if (g.SupportsPageMovements()) {
        SliderStateOf(stateClass, h.id)->isDragging = false;
        OrvexEngine_GUI_set_changed(nullptr, true, nullptr);
        return g.PageMovementValue();
      }
      return g.ClampedCurrentValue();
    }
    default:
      return h.currentValue;
  }
}

float OrvexEngine_GUI_HorizontalSlider(TravikObject*, OrvexEngine_Rect_t position, float value, float leftValue,
                                       float rightValue, OrvexEngine_GUIStyle_o* slider, OrvexEngine_GUIStyle_o* thumb,
                                       const MethodInfo*) {
  OrvexEngine_GUI_HorizontalSlider_ResolveUsages();
  const int32_t hint = ControlStatics(OrvexEngine_GUI_HorizontalSlider_use_guiClass)->s_SliderHash;
  const int32_t id = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, hint, kControlFocusNative, position, nullptr);
  // Size 0 makes the thumb mark a single point, so the full range up to the larger end can be
  // reached.
  return OrvexEngine_GUI_Slider(nullptr, position, value, 0, leftValue, rightValue, slider, thumb, true, id, nullptr);
}

float OrvexEngine_GUI_Slider(TravikObject*, OrvexEngine_Rect_t position, float value, float size, float start, float end,
                             OrvexEngine_GUIStyle_o* slider, OrvexEngine_GUIStyle_o* thumb, bool horiz, int32_t id,
                             const MethodInfo*) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  // The handler lives on the stack for this call only; Handle keeps no pointer to it in the state
  // object.
  OrvexEngine_SliderHandler_t handler{};
  OrvexEngine_SliderHandler_ctor(&handler, position, value, size, start, end, slider, thumb, horiz, id, nullptr);
  return OrvexEngine_SliderHandler_Handle(&handler, nullptr);
}

namespace {

// Pairs each suffix with its slot. The pairing must stay fixed, because PartName returns a filled
// slot whatever suffix is passed.
struct ScrollbarParts {
  TravikString* thumb;
  TravikString* first;
  TravikString* second;
  PartSlot firstSlot, secondSlot;
};

float Scrollbar(const PartNameClasses& classes, OrvexEngine_Rect_t position, float value, float size, float from, float to,
                OrvexEngine_GUIStyle_o* style, const ScrollbarParts& parts, bool horizontal) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  if (style == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikString* name = OrvexEngine_GUIStyle_get_name(style, nullptr);
  OrvexEngine_GUISkin_o* skin = SkinInUse();
  auto part = [&](PartSlot slot, TravikString* suffix) {
    // No fallback is given here, unlike for toolbars. If the lookup gives null, Scroller raises
    // for a button style, while a null thumb makes the slider return its value unchanged.
    return OrvexEngine_GUISkin_GetStyle(skin, PartName(classes, name, slot, suffix), nullptr);
  };
  OrvexEngine_GUIStyle_o* thumb = part(kPartThumb, parts.thumb);
  OrvexEngine_GUIStyle_o* first = part(parts.firstSlot, parts.first);
  OrvexEngine_GUIStyle_o* second = part(parts.secondSlot, parts.second);
  return OrvexEngine_GUI_Scroller(nullptr, position, value, size, from, to, style, thumb, first, second, horizontal, nullptr);
}

}  // namespace

float OrvexEngine_GUI_HorizontalScrollbar(TravikObject*, OrvexEngine_Rect_t position, float value, float size, float leftValue,
                                          float rightValue, OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUI_HorizontalScrollbar_ResolveUsages();
  const PartNameClasses classes{OrvexEngine_GUI_HorizontalScrollbar_use_guiClass, OrvexEngine_GUI_HorizontalScrollbar_use_mapClass,
                                OrvexEngine_GUI_HorizontalScrollbar_use_stringClass};
  // `first` is the button at the low-coordinate end, here the left one. Scroller places the two
  // styles in that order, so swapping them would swap the looks of the two ends.
  const ScrollbarParts parts{OrvexEngine_GUI_HorizontalScrollbar_use_thumbSuffix, OrvexEngine_GUI_HorizontalScrollbar_use_leftSuffix,
                             OrvexEngine_GUI_HorizontalScrollbar_use_rightSuffix, kPartLeft, kPartRight};
  return Scrollbar(classes, position, value, size, leftValue, rightValue, style, parts, true);
}

float OrvexEngine_GUI_VerticalScrollbar(TravikObject*, OrvexEngine_Rect_t position, float value, float size, float topValue,
                                        float bottomValue, OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUI_VerticalScrollbar_ResolveUsages();
  const PartNameClasses classes{OrvexEngine_GUI_VerticalScrollbar_use_guiClass, OrvexEngine_GUI_VerticalScrollbar_use_mapClass,
                                OrvexEngine_GUI_VerticalScrollbar_use_stringClass};
  // The up and down parts use slots of their own, so a horizontal and a vertical bar with the same
  // style name do not overwrite each other's joined names.
  const ScrollbarParts parts{OrvexEngine_GUI_VerticalScrollbar_use_thumbSuffix, OrvexEngine_GUI_VerticalScrollbar_use_upSuffix,
                             OrvexEngine_GUI_VerticalScrollbar_use_downSuffix, kPartUp, kPartDown};
  return Scrollbar(classes, position, value, size, topValue, bottomValue, style, parts, false);
}

float OrvexEngine_GUI_Scroller(TravikObject*, OrvexEngine_Rect_t position, float value, float size, float leftValue,
                               float rightValue, OrvexEngine_GUIStyle_o* slider, OrvexEngine_GUIStyle_o* thumb,
                               OrvexEngine_GUIStyle_o* leftButton, OrvexEngine_GUIStyle_o* rightButton, bool horiz,
                               const MethodInfo*) {
  OrvexEngine_GUI_Scroller_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  OrvexEngine_GUI_StaticFields* gui = ControlStatics(OrvexEngine_GUI_Scroller_use_guiClass);
  // This one ID serves the slider and also marks which scroller is repeating. The two buttons
  // request their own IDs inside RepeatButton.
  const int32_t id = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, gui->s_SliderHash, kControlFocusPassive, position, nullptr);
  if (leftButton == nullptr || rightButton == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const OrvexEngine_Rect_t& r = position;
  OrvexEngine_Rect_t track, first, second;
  if (horiz) {
    // The buttons take their fixed widths from the ends and the track gets the rest. With a width
    // of 200 and buttons of 15, the track starts 15 in and is 170 wide, and the second button
    // starts at 185.
    const float a = OrvexEngine_GUIStyle_get_fixedWidth(leftButton, nullptr), b = OrvexEngine_GUIStyle_get_fixedWidth(rightButton, nullptr);
    track = {r.m_XMin + a, r.m_YMin, r.m_Width - a - b, r.m_Height};
    first = {r.m_XMin, r.m_YMin, a, r.m_Height};
    second = {r.m_XMin + r.m_Width - b, r.m_YMin, b, r.m_Height};
  } else {
    const float a = OrvexEngine_GUIStyle_get_fixedHeight(leftButton, nullptr), b = OrvexEngine_GUIStyle_get_fixedHeight(rightButton, nullptr);
    track = {r.m_XMin, r.m_YMin + a, r.m_Width, r.m_Height - a - b};
    first = {r.m_XMin, r.m_YMin, r.m_Width, a};
    second = {r.m_XMin, r.m_YMin + r.m_Height - b, r.m_Width, b};
  }
  value = OrvexEngine_GUI_Slider(nullptr, track, value, size, leftValue, rightValue, slider, thumb, horiz, id, nullptr);
  OrvexEngine_Event_o* current = ControlEvent();
  // Read after the slider and before the buttons. A release the slider used no longer counts as a
  // mouse up here, so the test below notices only a release that one of the buttons took.
  const bool wasMouseUp = OrvexEngine_Event_get_type(current, nullptr) == kControlMouseUp;
  // The first button always moves towards leftValue, so on a reversed bar the step is negative and
  // subtracting it raises the value.
  const float step = gui->s_ScrollStepSize * (leftValue < rightValue ? 1.0f : -1.0f);
  if (OrvexEngine_GUI_ScrollerRepeatButton(nullptr, id, first, leftButton, nullptr)) value -= step;
  if (OrvexEngine_GUI_ScrollerRepeatButton(nullptr, id, second, rightButton, nullptr)) value += step;
  // A button also uses the release when the pointer has left it, and then answers false, so the
  // event type is tested and not the button's answer. Clearing the ID makes the next press fire at
  // once.
  if (wasMouseUp && OrvexEngine_Event_get_type(current, nullptr) == kControlUsed) gui->s_ScrollControlId = 0;
  // Clamped again because the button steps are added after the slider has clamped its own result.
  // For 0 to 100 with size 20 the limits are 0 and 80.
  const float low = leftValue < rightValue ? leftValue : rightValue;
  const float high = (leftValue < rightValue ? rightValue : leftValue) - size;
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// The first step fires at once, the next after the longer delay, the rest at the shorter one.
bool OrvexEngine_GUI_ScrollerRepeatButton(TravikObject*, int32_t scrollerID, OrvexEngine_Rect_t rect,
                                          OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUI_ScrollerRepeatButton_ResolveUsages();
  OrvexEngine_GUI_StaticFields* gui = ControlStatics(OrvexEngine_GUI_ScrollerRepeatButton_use_guiClass);
  OrvexEngine_GUIContent_o* none = NoContent(OrvexEngine_GUI_ScrollerRepeatButton_use_contentClass);
  // The answer can be true on a repaint or on the release itself. A click that ends before any
  // repaint therefore still reaches the code below and gives one step.
  if (!OrvexEngine_GUI_RepeatButton(nullptr, rect, none, style, kControlFocusPassive, nullptr)) return false;
  const System_DateTime_t now = System_DateTime_get_Now(nullptr, nullptr);
  bool fires = false;
  // A scroller not yet recorded is a new press. The ID is that of the whole scroller, so both of
  // its buttons share the same repeat timing.
  if (gui->s_ScrollControlId != scrollerID) {
    gui->s_ScrollControlId = scrollerID;
    gui->s_ScrollRepeatTime = Later(now, kFirstRepeatTicks);
    fires = true;
  } else if (now.ticks >= gui->s_ScrollRepeatTime.ticks) {
    gui->s_ScrollRepeatTime = Later(now, kRepeatTicks);
    fires = true;
  }
  // Keeps repaints coming while the button is held, whether or not a step fired this time. After a
  // release the event is already used, so none is requested.
  if (OrvexEngine_Event_get_type(ControlEvent(), nullptr) == kControlRepaint)
    OrvexEngine_GUI_InternalRepaintEditorWindow(nullptr, nullptr);
  return fires;
}

// Textures.

namespace {

void DrawQuad(OrvexEngine_Rect_t screen, OrvexEngine_Texture_o* image, OrvexEngine_Rect_t source, bool alphaBlend) {
  // Value-initialised, so the members not set below are zero and not indeterminate.
  OrvexEngine_InternalDrawTextureArguments_t arguments{};
  arguments.screenRect = screen;
  arguments.texture = image;
  arguments.sourceRect = source;
  // The tint is the GUI colour at the moment of the call, so changing it affects only textures
  // drawn afterwards.
  arguments.color = OrvexEngine_Color32_op_Implicit(nullptr, OrvexEngine_GUI_get_color(nullptr, nullptr), nullptr);
  arguments.mat = alphaBlend ? OrvexEngine_GUI_get_blendMaterial(nullptr, nullptr) : OrvexEngine_GUI_get_blitMaterial(nullptr, nullptr);
  OrvexEngine_Graphics_DrawTexture(nullptr, &arguments, nullptr);
}

}  // namespace

void OrvexEngine_GUI_DrawTexture_Plain(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_Texture_o* image, const MethodInfo*) {
  // Scale mode 0 stretches over the whole rectangle, so the image aspect passed as 0 does not
  // affect the result.
  OrvexEngine_GUI_DrawTexture(nullptr, position, image, 0, true, 0, nullptr);
}
void OrvexEngine_GUI_DrawTexture_Mode(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_Texture_o* image, int32_t scaleMode,
                                      const MethodInfo*) {
  OrvexEngine_GUI_DrawTexture(nullptr, position, image, scaleMode, true, 0, nullptr);
}
void OrvexEngine_GUI_DrawTexture_Blend(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_Texture_o* image, int32_t scaleMode,
                                       bool alphaBlend, const MethodInfo*) {
  OrvexEngine_GUI_DrawTexture(nullptr, position, image, scaleMode, alphaBlend, 0, nullptr);
}

// An image aspect of 0 is the texture's own.
void OrvexEngine_GUI_DrawTexture(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_Texture_o* image, int32_t scaleMode,
                                 bool alphaBlend, float imageAspect, const MethodInfo*) {
  OrvexEngine_GUI_DrawTexture_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  // Tested before the image, so a missing texture is warned about on repaints only and not on
  // every event.
  if (OrvexEngine_Event_get_type(ControlEvent(), nullptr) != kControlRepaint) return;
  if (!OrvexEngine_Object_op_Implicit(nullptr, image, nullptr)) {
    OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_GUI_DrawTexture_use_noTexture), nullptr);
    return;
  }
  if (imageAspect == 0)
    imageAspect = static_cast<float>(OrvexEngine_Texture_get_width(image, nullptr)) /
                  static_cast<float>(OrvexEngine_Texture_get_height(image, nullptr));
  const OrvexEngine_Rect_t& r = position;
  const float rectAspect = r.m_Width / r.m_Height, i = imageAspect;
  const OrvexEngine_Rect_t whole{0, 0, 1, 1};
  switch (scaleMode) {
    case 0:
      DrawQuad(r, image, whole, alphaBlend);
      return;
    case 1:
      // Fills the rectangle and cuts the image. A 200 by 100 rectangle has aspect 2; an image of
      // aspect 1 then shows its full width and the middle half of its height, {0, 0.25, 1, 0.5}.
      // With rectangle aspect 1 and image aspect 2, the middle half of the width is shown.
      if (rectAspect > i) DrawQuad(r, image, {0, (1 - i / rectAspect) * 0.5f, 1, i / rectAspect}, alphaBlend);
      else DrawQuad(r, image, {0.5f - (rectAspect / i) * 0.5f, 0, rectAspect / i, 1}, alphaBlend);
      return;
    case 2:
      // Shows the whole image and shrinks the rectangle around its centre. In 200 by 100, an image
      // of aspect 1 is drawn 100 wide and 50 in from the left; in 100 by 100, one of aspect 2 is
      // drawn 50 high and 25 down.
      if (rectAspect > i)
        DrawQuad({r.m_XMin + r.m_Width * (1 - i / rectAspect) * 0.5f, r.m_YMin, r.m_Width * i / rectAspect, r.m_Height}, image,
                 whole, alphaBlend);
      else
        DrawQuad({r.m_XMin, r.m_YMin + r.m_Height * (1 - rectAspect / i) * 0.5f, r.m_Width, r.m_Height * rectAspect / i}, image,
                 whole, alphaBlend);
      return;
    // A scale mode outside 0 to 2 draws nothing and gives no warning.
    default:
      return;
  }
}

void OrvexEngine_GUI_DrawTextureWithTexCoords_Plain(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_Texture_o* image,
                                                    OrvexEngine_Rect_t texCoords, const MethodInfo*) {
  OrvexEngine_GUI_DrawTextureWithTexCoords(nullptr, position, image, texCoords, true, nullptr);
}
void OrvexEngine_GUI_DrawTextureWithTexCoords(TravikObject*, OrvexEngine_Rect_t position, OrvexEngine_Texture_o* image,
                                              OrvexEngine_Rect_t texCoords, bool alphaBlend, const MethodInfo*) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  if (OrvexEngine_Event_get_type(ControlEvent(), nullptr) != kControlRepaint) return;
  // The source rectangle is in fractions of the texture, as in DrawTexture, where {0, 0, 1, 1} is
  // the whole image. No aspect is applied, so the chosen part is stretched to fit the position.
  DrawQuad(position, image, texCoords, alphaBlend);
}
