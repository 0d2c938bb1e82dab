// The layout forms of the immediate-mode controls. On the layout event each call records an entry sized to
// its content and gets a placeholder; the later events of the frame make the same calls and get the
// computed rectangles back in order, so every call here must run on every event, drawing or not.
#include <cstdint>

#include "GUILayoutCalls.h"
#include "GUIToolbarStyles.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

using namespace orvex_engine::gui_layout;

namespace {

// The option kinds this file makes. A kind also settles the type of the boxed value: the sizes
// carry a float, the two stretch kinds an integer.
constexpr int32_t kFixedWidthKind = 0, kFixedHeightKind = 1, kMinWidthKind = 2, kStretchWidthKind = 6,
                  kStretchHeightKind = 7;
// The stretch weight of a flexible space, far above the 1 that ExpandWidth and ExpandHeight give a
// control.
constexpr int32_t kFlexibleStretch = 10000;

// Asked for at each call and not kept, so a skin changed between two controls applies from the
// next one on.
OrvexEngine_GUISkin_o* LayoutSkin() { return OrvexEngine_GUI_get_skin(nullptr, nullptr); }

// Gives the one shared empty content. BeginHorizontal recognises it by identity, so a new content
// that happens to be empty would not do in its place.
OrvexEngine_GUIContent_o* NoContent(TravikClass* contentClass) {
  travik::vm::Runtime::RunStaticConstructor(contentClass);
  return static_cast<OrvexEngine_GUIContent_StaticFields*>(contentClass->staticFields)->none;
}

// Turns a runtime class into the managed type object that the layout utility's begin functions
// take to say which kind of group is wanted.
System_Type_o* TypeOf(TravikClass* klass) {
  return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(klass)));
}

// The value arrives already boxed. FloatOption and IntOption are the ways in that choose the box,
// and each must be used with kinds that expect its type.
OrvexEngine_GUILayoutOption_o* NewOption(TravikClass* optionClass, int32_t kind, TravikObject* value) {
  auto* option = reinterpret_cast<OrvexEngine_GUILayoutOption_o*>(travik_object_new(optionClass));
  OrvexEngine_GUILayoutOption_ctor(option, kind, value, nullptr);
  return option;
}

OrvexEngine_GUILayoutOption_o* FloatOption(TravikClass* optionClass, TravikClass* floatClass, int32_t kind, float value) {
  return NewOption(optionClass, kind, travik_value_box(floatClass, &value));
}

OrvexEngine_GUILayoutOption_o* IntOption(TravikClass* optionClass, TravikClass* intClass, int32_t kind, int32_t value) {
  return NewOption(optionClass, kind, travik_value_box(intClass, &value));
}

// The layout calls take their options as an array, so even a single option needs one.
TravikArray* OneOption(TravikClass* optionClass, OrvexEngine_GUILayoutOption_o* option) {
  TravikArray* options = travik_array_new(optionClass, 1);
  static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(options))[0] = option;
  return options;
}

// Tells which way the group now open runs, which decides the axis a space takes up. It reads the
// innermost open group, so the answer changes with each begin and end.
bool CurrentGroupIsVertical(TravikClass* utilityClass) {
  travik::vm::Runtime::RunStaticConstructor(utilityClass);
  auto* statics = static_cast<OrvexEngine_GUILayoutUtility_StaticFields*>(utilityClass->staticFields);
  return LayoutChecked(LayoutChecked(statics->current)->topLevel)->isVertical;
}

}  // namespace

// --- Options: a new object on every call ---

OrvexEngine_GUILayoutOption_o* OrvexEngine_GUILayout_Width(TravikObject*, float width, const MethodInfo*) {
  // Fixes the width outright, while MinWidth below only sets a lower limit.
  OrvexEngine_GUILayout_Width_ResolveUsages();
  return FloatOption(OrvexEngine_GUILayout_Width_use_optionClass, OrvexEngine_GUILayout_Width_use_floatClass, kFixedWidthKind,
                     width);
}
OrvexEngine_GUILayoutOption_o* OrvexEngine_GUILayout_Height(TravikObject*, float height, const MethodInfo*) {
  OrvexEngine_GUILayout_Height_ResolveUsages();
  return FloatOption(OrvexEngine_GUILayout_Height_use_optionClass, OrvexEngine_GUILayout_Height_use_floatClass,
                     kFixedHeightKind, height);
}
OrvexEngine_GUILayoutOption_o* OrvexEngine_GUILayout_MinWidth(TravikObject*, float minWidth, const MethodInfo*) {
  OrvexEngine_GUILayout_MinWidth_ResolveUsages();
  return FloatOption(OrvexEngine_GUILayout_MinWidth_use_optionClass, OrvexEngine_GUILayout_MinWidth_use_floatClass,
                     kMinWidthKind, minWidth);
}
// False still makes an option, with a stretch of 0. That says not to stretch, which is different
// from passing no option.
OrvexEngine_GUILayoutOption_o* OrvexEngine_GUILayout_ExpandWidth(TravikObject*, bool expand, const MethodInfo*) {
  OrvexEngine_GUILayout_ExpandWidth_ResolveUsages();
  return IntOption(OrvexEngine_GUILayout_ExpandWidth_use_optionClass, OrvexEngine_GUILayout_ExpandWidth_use_intClass,
                   kStretchWidthKind, expand ? 1 : 0);
}
OrvexEngine_GUILayoutOption_o* OrvexEngine_GUILayout_ExpandHeight(TravikObject*, bool expand, const MethodInfo*) {
  OrvexEngine_GUILayout_ExpandHeight_ResolveUsages();
  return IntOption(OrvexEngine_GUILayout_ExpandHeight_use_optionClass, OrvexEngine_GUILayout_ExpandHeight_use_intClass,
                   kStretchHeightKind, expand ? 1 : 0);
}

// --- Controls ---

void OrvexEngine_GUILayout_Label_Text(TravikObject*, TravikString* text, TravikArray* options, const MethodInfo*) {
  // The label forms fill in what the caller left out, wrapping the text as content and taking the
  // style from the skin, and then go through DoLabel.
  OrvexEngine_GUILayout_DoLabel(nullptr, OrvexEngine_GUIContent_Temp(nullptr, text, nullptr),
                                OrvexEngine_GUISkin_get_label(LayoutSkin(), nullptr), options, nullptr);
}
void OrvexEngine_GUILayout_Label_Content(TravikObject*, OrvexEngine_GUIContent_o* content, TravikArray* options,
                                         const MethodInfo*) {
  OrvexEngine_GUILayout_DoLabel(nullptr, content, OrvexEngine_GUISkin_get_label(LayoutSkin(), nullptr), options, nullptr);
}
// With a style given, the skin is not consulted at all.
void OrvexEngine_GUILayout_Label_TextStyle(TravikObject*, TravikString* text, LayoutStyle* style, TravikArray* options,
                                           const MethodInfo*) {
  OrvexEngine_GUILayout_DoLabel(nullptr, OrvexEngine_GUIContent_Temp(nullptr, text, nullptr), style, options, nullptr);
}
void OrvexEngine_GUILayout_DoLabel(TravikObject*, OrvexEngine_GUIContent_o* content, LayoutStyle* style, TravikArray* options,
                                   const MethodInfo*) {
  // The rectangle is asked for with the same content and style that are then drawn, so the space
  // reserved fits what goes into it. DoButton and DoToggle follow the same two steps.
  const OrvexEngine_Rect_t r = OrvexEngine_GUILayoutUtility_GetRect(nullptr, content, style, options, nullptr);
  OrvexEngine_GUI_Label(nullptr, r, content, style, nullptr);
}

void OrvexEngine_GUILayout_Box(TravikObject*, OrvexEngine_GUIContent_o* content, LayoutStyle* style, TravikArray* options,
                               const MethodInfo*) {
  // On the layout event this rectangle is a placeholder, so nothing here should base a decision on
  // its size.
  const OrvexEngine_Rect_t r = OrvexEngine_GUILayoutUtility_GetRect(nullptr, content, style, options, nullptr);
  OrvexEngine_GUI_Box(nullptr, r, content, style, nullptr);
}

bool OrvexEngine_GUILayout_Button_Text(TravikObject*, TravikString* text, TravikArray* options, const MethodInfo*) {
  // Uses the skin's button style. The form with content below differs only in not wrapping a text.
  return OrvexEngine_GUILayout_DoButton(nullptr, OrvexEngine_GUIContent_Temp(nullptr, text, nullptr),
                                        OrvexEngine_GUISkin_get_button(LayoutSkin(), nullptr), options, nullptr);
}
bool OrvexEngine_GUILayout_Button_Content(TravikObject*, OrvexEngine_GUIContent_o* content, TravikArray* options,
                                          const MethodInfo*) {
  return OrvexEngine_GUILayout_DoButton(nullptr, content, OrvexEngine_GUISkin_get_button(LayoutSkin(), nullptr), options,
                                        nullptr);
}
bool OrvexEngine_GUILayout_DoButton(TravikObject*, OrvexEngine_GUIContent_o* content, LayoutStyle* style, TravikArray* options,
                                    const MethodInfo*) {
  const OrvexEngine_Rect_t r = OrvexEngine_GUILayoutUtility_GetRect(nullptr, content, style, options, nullptr);
  // The control runs on the layout event too, with the placeholder. Skipping it there would change
  // the sequence of calls between events.
  return OrvexEngine_GUI_Button(nullptr, r, content, style, nullptr);
}

// The caller has to store the result and pass it in next time, since nothing in these functions
// keeps the toggle's state.
bool OrvexEngine_GUILayout_Toggle_Text(TravikObject*, bool value, TravikString* text, TravikArray* options, const MethodInfo*) {
  return OrvexEngine_GUILayout_DoToggle(nullptr, value, OrvexEngine_GUIContent_Temp(nullptr, text, nullptr),
                                        OrvexEngine_GUISkin_get_toggle(LayoutSkin(), nullptr), options, nullptr);
}
bool OrvexEngine_GUILayout_Toggle_TextStyle(TravikObject*, bool value, TravikString* text, LayoutStyle* style,
                                            TravikArray* options, const MethodInfo*) {
  return OrvexEngine_GUILayout_DoToggle(nullptr, value, OrvexEngine_GUIContent_Temp(nullptr, text, nullptr), style, options,
                                        nullptr);
}
bool OrvexEngine_GUILayout_DoToggle(TravikObject*, bool value, OrvexEngine_GUIContent_o* content, LayoutStyle* style,
                                    TravikArray* options, const MethodInfo*) {
  // The current value is not part of the measuring, so switching the toggle does not by itself
  // change the space it asks for.
  const OrvexEngine_Rect_t r = OrvexEngine_GUILayoutUtility_GetRect(nullptr, content, style, options, nullptr);
  return OrvexEngine_GUI_Toggle(nullptr, r, value, content, style, nullptr);
}

int32_t OrvexEngine_GUILayout_Toolbar_Texts(TravikObject*, int32_t selected, TravikArray* texts, TravikArray* options,
                                            const MethodInfo*) {
  // The texts become an array of contents, one for each button, and the buttons use the skin's
  // button style.
  return OrvexEngine_GUILayout_Toolbar(nullptr, selected, OrvexEngine_GUIContent_Temp_Texts(nullptr, texts, nullptr),
                                       OrvexEngine_GUISkin_get_button(LayoutSkin(), nullptr), options, nullptr);
}

// The buttons share the widest one's size; the margins between neighbours collapse to the larger side,
// and the outer ones count whole. With two buttons the first is measured in the middle look, and with
// four or more every button before the last two in the first look.
int32_t OrvexEngine_GUILayout_Toolbar(TravikObject*, int32_t selected, TravikArray* contents, LayoutStyle* style,
                                      TravikArray* options, const MethodInfo*) {
  // One style yields four looks: the plain one, and those of the first, middle and last button in
  // a strip.
  const orvex_engine::ToolbarStyles looks = orvex_engine::FindToolbarStyles(style);
  // An empty array is allowed: the loop does not run, and the width is then just the plain style's
  // left margin with height 0.
  const int32_t count = static_cast<int32_t>(travik_array_length(LayoutChecked(contents)));
  // A lone button keeps the plain look in all three roles.
  LayoutStyle* current = looks.style;
  LayoutStyle* next = looks.style;
  LayoutStyle* end = looks.style;
  if (count >= 2) {
    current = looks.first;
    next = looks.middle;
    end = looks.last;
  }
  // Raises the style check in one place for the several margin reads below.
  auto marginOf = [](LayoutStyle* s) { return OrvexEngine_GUIStyle_get_margin(LayoutChecked(s), nullptr); };
  // The outer left margin is read before the loop, while the current look is still the first
  // button's.
  int32_t total = OrvexEngine_RectOffset_get_left(marginOf(current), nullptr);
  OrvexEngine_Vector2_t size{0, 0};
  auto** items = static_cast<OrvexEngine_GUIContent_o**>(TravikArrayElements(contents));
  for (int32_t i = 0; i < count; ++i) {
    // The looks move along at the last button but one. With four buttons, 0 and 1 are measured as
    // first, 2 as middle and 3 as last. With three, the order is first, middle, last. With a
    // single button the index tested is -1, so this never happens.
    if (i == count - 2) {
      current = next;
      next = end;
    }
    // Needed for the single button as well, where it picks the plain look again.
    if (i == count - 1) current = end;
    const OrvexEngine_Vector2_t s = OrvexEngine_GUIStyle_CalcSize(current, items[i], nullptr);
    // Width and height are kept as separate maxima, so they may come from two different buttons.
    if (s.x > size.x) size.x = s.x;
    if (s.y > size.y) size.y = s.y;
    const int32_t right = OrvexEngine_RectOffset_get_right(marginOf(current), nullptr);
    // The last button has no neighbour, so its right margin counts in full.
    if (i == count - 1) {
      total += right;
    } else {
      const int32_t nextLeft = OrvexEngine_RectOffset_get_left(marginOf(next), nullptr);
      // The larger of two facing margins makes the gap: 4 against 6 adds 6 and not 10.
      total += right > nextLeft ? right : nextLeft;
    }
  }
  // Three buttons of at most 50 wide with margins of 4 on each side give margins of 4 + 4 + 4 + 4
  // = 16 and a width of 166.
  const float width = static_cast<float>(count) * size.x + static_cast<float>(total);
  // The whole toolbar is a single layout entry in the plain style. GUI_Toolbar then divides the
  // rectangle among the buttons.
  const OrvexEngine_Rect_t r =
      OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, width, size.y, looks.style, options, nullptr);
  return OrvexEngine_GUI_Toolbar(nullptr, r, selected, contents, looks.style, nullptr);
}

float OrvexEngine_GUILayout_HorizontalSlider(TravikObject*, float value, float leftValue, float rightValue, TravikArray* options,
                                             const MethodInfo*) {
  // The skin is read once, so the bar and its thumb come from the same skin.
  OrvexEngine_GUISkin_o* skin = LayoutSkin();
  return OrvexEngine_GUILayout_DoHorizontalSlider(nullptr, value, leftValue, rightValue,
                                                  OrvexEngine_GUISkin_get_horizontalSlider(skin, nullptr),
                                                  OrvexEngine_GUISkin_get_horizontalSliderThumb(skin, nullptr), options, nullptr);
}
float OrvexEngine_GUILayout_DoHorizontalSlider(TravikObject*, float value, float leftValue, float rightValue, LayoutStyle* slider,
                                               LayoutStyle* thumb, TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayout_DoHorizontalSlider_ResolveUsages();
  // A slider has no content to be sized by, so a sample text is measured in the slider's style. It
  // serves only for that and is not drawn.
  OrvexEngine_GUIContent_o* sample = OrvexEngine_GUIContent_Temp(nullptr, OrvexEngine_GUILayout_DoHorizontalSlider_use_sample, nullptr);
  const OrvexEngine_Rect_t r = OrvexEngine_GUILayoutUtility_GetRect(nullptr, sample, slider, options, nullptr);
  return OrvexEngine_GUI_HorizontalSlider(nullptr, r, value, leftValue, rightValue, slider, thumb, nullptr);
}

// --- Spaces ---
// Only the layout event reads an entry's options (the later events take the recorded rectangle back), so
// the option is made only there and the other events allocate nothing.

void OrvexEngine_GUILayout_Space(TravikObject*, float pixels, const MethodInfo*) {
  OrvexEngine_GUILayout_Space_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  // Read on every event, because the call at the end needs the direction whether or not options
  // are made.
  const bool vertical = CurrentGroupIsVertical(OrvexEngine_GUILayout_Space_use_utilityClass);
  TravikArray* options = nullptr;
  if (LayoutCurrentEventType() == kLayoutEventType) {
    TravikClass* optionClass = OrvexEngine_GUILayout_Space_use_optionClass;
    // The size is fixed along the group's direction only: in a row the space gets a width, in a
    // column a height.
    options = OneOption(optionClass, vertical ? OrvexEngine_GUILayout_Height(nullptr, pixels, nullptr)
                                              : OrvexEngine_GUILayout_Width(nullptr, pixels, nullptr));
  }
  // From here on the work is the same on every event. The call takes up the space's place in the
  // sequence, and leaving it out on later events would give the following controls the wrong
  // rectangles. Space(10) in a row asks for 10 by 0, so it adds nothing to the row's height.
  LayoutStyle* space = OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr);
  if (vertical)
    OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 0, pixels, space, options, nullptr);
  else
    OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, pixels, 0, space, options, nullptr);
}

void OrvexEngine_GUILayout_FlexibleSpace(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayout_FlexibleSpace_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  const bool vertical = CurrentGroupIsVertical(OrvexEngine_GUILayout_FlexibleSpace_use_utilityClass);
  TravikArray* options = nullptr;
  if (LayoutCurrentEventType() == kLayoutEventType) {
    // Takes an ordinary expand option along the group's direction and then raises its weight.
    // Changing it is harmless to others because the option is made new on every call.
    OrvexEngine_GUILayoutOption_o* option = vertical ? OrvexEngine_GUILayout_ExpandHeight(nullptr, true, nullptr)
                                                     : OrvexEngine_GUILayout_ExpandWidth(nullptr, true, nullptr);
    int32_t stretch = kFlexibleStretch;
    // The box has to hold an integer, as the expand option's own value did.
    option->value = travik_value_box(OrvexEngine_GUILayout_FlexibleSpace_use_intClass, &stretch);
    options = OneOption(OrvexEngine_GUILayout_FlexibleSpace_use_optionClass, option);
  }
  // The space asks for no size at all, so whatever it ends up with comes from stretching. With a
  // fixed neighbour on either side it pushes the two apart.
  OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 0, 0, OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr), options,
                                            nullptr);
}

// --- Groups ---

void OrvexEngine_GUILayout_BeginHorizontal_Options(TravikObject*, TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayout_BeginHorizontal_Options_ResolveUsages();
  // With the empty content and the none style, the row only arranges its children and draws no
  // box.
  OrvexEngine_GUILayout_BeginHorizontal(nullptr, NoContent(OrvexEngine_GUILayout_BeginHorizontal_Options_use_contentClass),
                                        LayoutNoneStyle(), options, nullptr);
}
void OrvexEngine_GUILayout_BeginHorizontal_Style(TravikObject*, LayoutStyle* style, TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayout_BeginHorizontal_Style_ResolveUsages();
  // The empty content means that the style alone decides whether a box is drawn.
  OrvexEngine_GUILayout_BeginHorizontal(nullptr, NoContent(OrvexEngine_GUILayout_BeginHorizontal_Style_use_contentClass), style,
                                        options, nullptr);
}
// A row is boxed for a style or a content of its own.
void OrvexEngine_GUILayout_BeginHorizontal(TravikObject*, OrvexEngine_GUIContent_o* content, LayoutStyle* style,
                                           TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayout_BeginHorizontal_ResolveUsages();
  // Opens a group that stays current until the matching end. Controls called in between become its
  // children.
  LayoutGroup* group = OrvexEngine_GUILayoutUtility_BeginLayoutGroup(
      nullptr, style, options, TypeOf(OrvexEngine_GUILayout_BeginHorizontal_use_groupClass), nullptr);
  // Set straight after opening, before any child is added, because Space and FlexibleSpace read it
  // to choose their axis.
  group->isVertical = false;
  // The box comes before the children, so it lies behind them. Style and content are compared by
  // identity with the shared empty ones.
  if (style != LayoutNoneStyle() || content != NoContent(OrvexEngine_GUILayout_BeginHorizontal_use_contentClass))
    OrvexEngine_GUI_Box(nullptr, group->rect, content, style, nullptr);
}
void OrvexEngine_GUILayout_EndHorizontal(TravikObject*, const MethodInfo*) {
  // EndVertical makes the same call: it closes the current group whatever its direction, so
  // nothing here notices a mismatched pair, and the caller has to keep begins and ends in order.
  OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);
}

void OrvexEngine_GUILayout_BeginVertical_Options(TravikObject*, TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayout_BeginVertical_Options_ResolveUsages();
  // The column counterpart of the plain row: no content, no style and therefore no box.
  OrvexEngine_GUILayout_BeginVertical(nullptr, NoContent(OrvexEngine_GUILayout_BeginVertical_Options_use_contentClass),
                                      LayoutNoneStyle(), options, nullptr);
}
void OrvexEngine_GUILayout_BeginVertical_Style(TravikObject*, LayoutStyle* style, TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayout_BeginVertical_Style_ResolveUsages();
  OrvexEngine_GUILayout_BeginVertical(nullptr, NoContent(OrvexEngine_GUILayout_BeginVertical_Style_use_contentClass), style,
                                      options, nullptr);
}
// A column is boxed for a style only: a content alone draws nothing.
void OrvexEngine_GUILayout_BeginVertical(TravikObject*, OrvexEngine_GUIContent_o* content, LayoutStyle* style,
                                         TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayout_BeginVertical_ResolveUsages();
  // The same group class serves rows and columns, and the direction set next is what tells them
  // apart.
  LayoutGroup* group = OrvexEngine_GUILayoutUtility_BeginLayoutGroup(
      nullptr, style, options, TypeOf(OrvexEngine_GUILayout_BeginVertical_use_groupClass), nullptr);
  // Written on every event and not left to a default, so the direction does not depend on how the
  // group was obtained.
  group->isVertical = true;
  if (style != LayoutNoneStyle()) OrvexEngine_GUI_Box(nullptr, group->rect, content, style, nullptr);
}
void OrvexEngine_GUILayout_EndVertical(TravikObject*, const MethodInfo*) {
  // Must run on every event on which the begin ran, or later controls would be added to a group
  // that should be closed.
  OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);
}

// --- Areas ---

void OrvexEngine_GUILayout_BeginArea_Rect(TravikObject*, OrvexEngine_Rect_t screenRect, const MethodInfo*) {
  OrvexEngine_GUILayout_BeginArea_Rect_ResolveUsages();
  // A bare area: with neither content nor style it only places and clips its children.
  OrvexEngine_GUILayout_BeginArea(nullptr, screenRect, NoContent(OrvexEngine_GUILayout_BeginArea_Rect_use_contentClass),
                                  LayoutNoneStyle(), nullptr);
}
void OrvexEngine_GUILayout_BeginArea_Style(TravikObject*, OrvexEngine_Rect_t screenRect, LayoutStyle* style, const MethodInfo*) {
  OrvexEngine_GUILayout_BeginArea_Style_ResolveUsages();
  OrvexEngine_GUILayout_BeginArea(nullptr, screenRect, NoContent(OrvexEngine_GUILayout_BeginArea_Style_use_contentClass), style,
                                  nullptr);
}

// An area is a free group laid out on its own at exactly its size, its children placed from its corner;
// the layout run gives it its size, from a far corner of 0, 0 for a new group.
void OrvexEngine_GUILayout_BeginArea(TravikObject*, OrvexEngine_Rect_t screenRect, OrvexEngine_GUIContent_o* content,
                                     LayoutStyle* style, const MethodInfo*) {
  OrvexEngine_GUILayout_BeginArea_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  // Opened as an area and not as a nested group, so it takes no room in the group around it.
  LayoutGroup* group = OrvexEngine_GUILayoutUtility_BeginLayoutArea(
      nullptr, style, TypeOf(OrvexEngine_GUILayout_BeginArea_use_groupClass), nullptr);
  // Only the layout event writes the group's measures. The later events use the rectangle that the
  // layout worked out, so a different screenRect passed on one of them has no effect until the
  // next layout.
  if (LayoutCurrentEventType() == kLayoutEventType) {
    group->resetCoords = true;
    // An equal minimum and maximum leaves the layout no freedom: children that need more room do
    // not enlarge the area, and smaller ones do not shrink it.
    group->minWidth = group->maxWidth = screenRect.m_Width;
    group->minHeight = group->maxHeight = screenRect.m_Height;
    // The far edges are read before the rectangle is replaced just below, since that changes the
    // corner they are computed from.
    const float right = group->rect.m_XMin + group->rect.m_Width;
    const float bottom = group->rect.m_YMin + group->rect.m_Height;
    // Moves the near corner to the requested place and keeps the far one. For a new group with a
    // requested corner of 10, 20 the rectangle runs from there back to 0, 0, so its size means
    // nothing until the layout run has set it.
    group->rect = OrvexEngine_Rect_MinMaxRect(nullptr, screenRect.m_XMin, screenRect.m_YMin, right, bottom, nullptr);
  }
  // The clip is pushed after the layout group is opened. From here to EndArea the children's
  // coordinates count from the area's corner.
  OrvexEngine_GUI_BeginGroup(nullptr, group->rect, content, style, nullptr);
}

// The area's begin opened its group and its clip on every event, a used one too, so its end closes both on
// every event: ending nothing on a used event would leave the group stack and the clip stack one deeper
// for each such event.
void OrvexEngine_GUILayout_EndArea(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  // Closes in the reverse order of BeginArea: the layout group first, then the clip.
  OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);
  OrvexEngine_GUI_EndGroup(nullptr, nullptr);
}
