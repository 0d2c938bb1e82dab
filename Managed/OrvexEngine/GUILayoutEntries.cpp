// The layout tree's entries and groups. Sizes travel bottom-up (CalcWidth, CalcHeight) and room top-down
// (SetHorizontal, SetVertical). Neighbouring margins collapse to the larger one; the outer margins of the
// children go into the group's padding, or, for a group without a style, out to the group's own margin,
// which its parent then honours. Room between the children's minimum and maximum sizes is shared by one
// fraction for all; room beyond their maximum goes to the stretchable children by their stretch units.
// Positions and sizes along the stacking axis are rounded half to even.
#include <cstdio>
#include <string>

#include "GUILayoutCalls.h"
#include "ManagedLists.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace orvex_engine::gui_layout;

namespace {

struct LayoutMargins {
  // All four sides at once, for copying a style's margin into a group; the size and placement
  // passes read one axis through LayoutSpan instead.
  int32_t left, right, top, bottom;
  int32_t horizontal() const { return left + right; }
  int32_t vertical() const { return top + bottom; }
};

LayoutMargins ReadLayoutOffset(LayoutOffset* offset) {
  // A null offset raises here, before a side is read.
  LayoutChecked(offset);
  return {OrvexEngine_RectOffset_get_left(offset, nullptr), OrvexEngine_RectOffset_get_right(offset, nullptr),
          OrvexEngine_RectOffset_get_top(offset, nullptr), OrvexEngine_RectOffset_get_bottom(offset, nullptr)};
}
// One axis of an offset: left and right, or top and bottom. The passes read only the axis they size.
struct LayoutSpan {
  // low is the left or top side and high the right or bottom one, so the same arithmetic serves
  // both axes.
  int32_t low, high;
  int32_t sum() const { return low + high; }
};
// horizontal picks the axis: true reads left and right, false reads top and bottom. A null offset
// raises the null-reference error first.
LayoutSpan LayoutSpanOf(LayoutOffset* offset, bool horizontal) {
  LayoutChecked(offset);
  if (horizontal) return {OrvexEngine_RectOffset_get_left(offset, nullptr), OrvexEngine_RectOffset_get_right(offset, nullptr)};
  return {OrvexEngine_RectOffset_get_top(offset, nullptr), OrvexEngine_RectOffset_get_bottom(offset, nullptr)};
}
// The uncached read, for looking at a single child outside a loop, as LayoutPlaceAlong does for
// the first and last one.
LayoutSpan LayoutMarginSpan(LayoutEntry* entry, bool horizontal) { return LayoutSpanOf(LayoutMarginOf(entry), horizontal); }

// Neighbours mostly share a style, so a loop over the children reads one margin once: plain entries by
// their style, groups by their own margin. Nothing in a loop changes a margin it has read: a child group
// sets its own margin before its parent reads it.
struct LayoutSpanCache {
  // Null means nothing usable is cached. The key does not record the axis, so a cache must stay
  // within one loop over one axis; sharing it between a width and a height loop would hand back
  // left and right as top and bottom.
  const void* key = nullptr;
  LayoutSpan span{0, 0};
};
// An entry of a script's class arrives with a null key and stores it, which empties the cache: its
// margin is asked for again on each read, because its override may answer differently for two
// entries of one style.
[[gnu::noinline]] LayoutSpan LayoutMarginSpanMissed(LayoutEntry* entry, bool horizontal, const void* key, LayoutSpanCache& cache) {
  const LayoutSpan span = LayoutSpanOf(LayoutMarginOf(entry), horizontal);
  cache.span = span;
  cache.key = key;
  return span;
}
// The hit is the common case and stays in the loop; the read of a new margin does not.
[[gnu::always_inline]] inline LayoutSpan LayoutMarginSpan(LayoutEntry* entry, bool horizontal, LayoutSpanCache& cache) {
  // Styles and offsets are distinct objects, so the two kinds of key cannot be mistaken for each
  // other. A plain entry whose style is null gets a null key and goes to the full read, which
  // raises.
  const void* key = LayoutIsPlainEntry(LayoutChecked(entry)) ? static_cast<const void*>(entry->m_Style)
                    : LayoutIsPlainGroup(entry) ? static_cast<const void*>(static_cast<LayoutGroup*>(entry)->m_Margin)
                                                : nullptr;
  if (key != nullptr && key == cache.key) return cache.span;
  return LayoutMarginSpanMissed(entry, horizontal, key, cache);
}

// One axis of the style's padding; the passes read it only where they use it.
LayoutSpan LayoutPaddingSpan(LayoutStyle* style, bool horizontal) {
  // Raises for a null style as well as for a style that returns a null padding.
  return LayoutSpanOf(OrvexEngine_GUIStyle_get_padding(LayoutChecked(style), nullptr), horizontal);
}

// These wrappers call static methods of Mathf, which take no object, hence the null first
// argument. Going through Mathf keeps its own handling of limits and rounding in the passes.
float LayoutMax(float a, float b) { return OrvexEngine_Mathf_Max(nullptr, a, b, nullptr); }
int32_t LayoutMaxInt(int32_t a, int32_t b) { return OrvexEngine_Mathf_Max_Int32(nullptr, a, b, nullptr); }
int32_t LayoutMinInt(int32_t a, int32_t b) { return OrvexEngine_Mathf_Min_Int32(nullptr, a, b, nullptr); }
float LayoutClamp(float v, float min, float max) { return OrvexEngine_Mathf_Clamp(nullptr, v, min, max, nullptr); }
// Holds the interpolation fraction between 0 and 1, so too little room leaves children at their
// minimum and too much at their maximum.
float LayoutClamp01(float v) { return OrvexEngine_Mathf_Clamp01(nullptr, v, nullptr); }
float LayoutLerp(float a, float b, float t) { return OrvexEngine_Mathf_Lerp(nullptr, a, b, t, nullptr); }
float LayoutRound(float v) { return OrvexEngine_Mathf_Round(nullptr, v, nullptr); }

// A null group and a group whose list is null both raise the null-reference error, so callers need
// no check of their own.
orvex_engine::ObjectList* LayoutEntriesOf(LayoutGroup* group) { return orvex_engine::AsObjectList(LayoutChecked(LayoutChecked(group)->entries)); }
int32_t LayoutEntryCount(LayoutGroup* group) { return orvex_engine::Count(LayoutEntriesOf(group)); }
LayoutEntry* LayoutEntryAt(LayoutGroup* group, int32_t i) { return reinterpret_cast<LayoutEntry*>(orvex_engine::At(LayoutEntriesOf(group), i)); }
// The children's array, for loops over all of them: nothing in a pass adds to or removes from a group.
LayoutEntry** LayoutChildren(LayoutGroup* group) {
  // The pointer goes into the list's current array and would go stale if the list grew, so it must
  // not be kept past a loop. A list without an array yields null, which is harmless as long as the
  // caller's loop is bounded by the count, here 0.
  orvex_engine::ObjectList* list = LayoutEntriesOf(group);
  return list->_items != nullptr ? static_cast<LayoutEntry**>(TravikArrayElements(list->_items)) : nullptr;
}

// Spaces are told by their style: the one space style of the layout utility, compared by reference.
bool IsLayoutSpace(LayoutEntry* entry, LayoutStyle* space) { return LayoutChecked(entry)->m_Style == space; }
// Fetched once before a loop and passed to IsLayoutSpace, which saves a call for each child.
LayoutStyle* LayoutSpaceStyle() { return OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr); }

OrvexEngine_GUILayoutOption_o* LayoutOptionAt(TravikArray* options, uint32_t i) {
  // There is no bounds check here: callers keep i below options->length. A null option raises
  // instead of being skipped.
  return LayoutChecked(static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(options))[i]);
}

// The numbers are matched against the kind stored in an option, so they must agree with the values
// the options are built with. Kinds not listed here are passed over by the walks in ApplyOptions.
enum LayoutOptionKindValue : int32_t {
  kLayoutFixedWidth = 0,
  kLayoutFixedHeight = 1,
  kLayoutMinWidth = 2,
  kLayoutMaxWidth = 3,
  kLayoutMinHeight = 4,
  kLayoutMaxHeight = 5,
  kLayoutStretchWidth = 6,
  kLayoutStretchHeight = 7,
  // Read by groups alone; the walk of GUILayoutEntry lets it fall to its default case.
  kLayoutSpacing = 13,
};

// Reduces text to ASCII for messages and descriptions. Each UTF-16 unit of 0x80 or above becomes
// one question mark, so a character stored as a surrogate pair gives two. Null gives an empty
// string.
std::string LayoutUtf8(TravikString* text) {
  if (text == nullptr) return std::string();
  std::string out;
  const char16_t* chars = travik_string_chars(text);
  for (int32_t i = 0, n = travik_string_length(text); i < n; ++i) {
    const char16_t c = chars[i];
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

}  // namespace

// --- Options and settings ---

void OrvexEngine_GUILayoutOption_ctor(OrvexEngine_GUILayoutOption_o* self, int32_t kind, TravikObject* value,
                                      const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->kind = kind;
  self->value = value;
}

void OrvexEngine_GUISettings_ctor(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_DoubleClickSelectsWord = true;
  self->m_TripleClickSelectsLine = true;
  self->m_CursorColor = OrvexEngine_Color_t{1, 1, 1, 1};
  // Negative, so the getter asks the platform until a speed of 0 or more is stored. A stored 0
  // counts as a speed of its own.
  self->m_CursorFlashSpeed = -1;
  self->m_SelectionColor = OrvexEngine_Color_t{0.5f, 0.5f, 1, 1};
}
bool OrvexEngine_GUISettings_get_doubleClickSelectsWord(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  return LayoutChecked(self)->m_DoubleClickSelectsWord;
}
bool OrvexEngine_GUISettings_get_tripleClickSelectsLine(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  return LayoutChecked(self)->m_TripleClickSelectsLine;
}
OrvexEngine_Color_t OrvexEngine_GUISettings_get_cursorColor(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  return LayoutChecked(self)->m_CursorColor;
}
OrvexEngine_Color_t OrvexEngine_GUISettings_get_selectionColor(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  return LayoutChecked(self)->m_SelectionColor;
}
// A negative stored speed stands for the platform's own.
float OrvexEngine_GUISettings_get_cursorFlashSpeed(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  if (LayoutChecked(self)->m_CursorFlashSpeed >= 0) return self->m_CursorFlashSpeed;
  return OrvexEngine_GUISettings_Internal_GetCursorFlashSpeed(nullptr, nullptr);
}

// --- LayoutEntriesOf ---

void OrvexEngine_GUILayoutEntry_ctor(LayoutEntry* self, float minWidth, float maxWidth, float minHeight, float maxHeight,
                                     LayoutStyle* style, const MethodInfo*) {
  // The sizes are stored before the style is set because the setter calls the virtual
  // ApplyStyleSettings: an override in a derived class already runs during this constructor and
  // finds rect, sizes and a non-null style in place.
  System_Object_ctor(self, nullptr);
  self->rect = OrvexEngine_Rect_t{0, 0, 0, 0};
  self->m_Style = LayoutNoneStyle();
  self->minWidth = minWidth;
  self->maxWidth = maxWidth;
  self->minHeight = minHeight;
  self->maxHeight = maxHeight;
  // A null style becomes the none style, so m_Style is not null after construction, which the
  // margin getter and the passes depend on.
  OrvexEngine_GUILayoutEntry_set_style(self, style != nullptr ? style : LayoutNoneStyle(), nullptr);
}

void OrvexEngine_GUILayoutEntry_ctor_Options(LayoutEntry* self, float minWidth, float maxWidth, float minHeight,
                                             float maxHeight, LayoutStyle* style, TravikArray* options, const MethodInfo*) {
  // The style comes first and the options second, because both write the stretch fields: an option
  // such as kLayoutStretchWidth has to override what the style said.
  OrvexEngine_GUILayoutEntry_ctor(self, minWidth, maxWidth, minHeight, maxHeight, style, nullptr);
  LayoutApplyOptionsOf(self, options);
}

LayoutStyle* OrvexEngine_GUILayoutEntry_get_style(LayoutEntry* self, const MethodInfo*) { return LayoutChecked(self)->m_Style; }
// Applying the style's settings overwrites stretchWidth and stretchHeight, so a style assigned
// later discards stretch values that came from options. The call is virtual: a group also copies
// the style's margin.
void OrvexEngine_GUILayoutEntry_set_style(LayoutEntry* self, LayoutStyle* value, const MethodInfo*) {
  LayoutChecked(self)->m_Style = value;
  LayoutApplyStyleSettingsOf(self, value);
}

// The margin object belongs to the style, so plain entries of one style share it. That is what
// lets LayoutSpanCache use the style as its key.
LayoutOffset* OrvexEngine_GUILayoutEntry_get_margin(LayoutEntry* self, const MethodInfo*) {
  return OrvexEngine_GUIStyle_get_margin(LayoutChecked(LayoutChecked(self)->m_Style), nullptr);
}

// Plain entries were measured when they were added.
void OrvexEngine_GUILayoutEntry_CalcWidth(LayoutEntry*, const MethodInfo*) {}
// The passes do not reach this body or that of CalcWidth: LayoutCalcWidthOf and LayoutCalcHeightOf
// return early when an entry uses them. Work added here would not run in a pass unless those
// helpers change too.
void OrvexEngine_GUILayoutEntry_CalcHeight(LayoutEntry*, const MethodInfo*) {}
// Writes the horizontal half of the rect and leaves the vertical half alone, so the two placement
// passes do not disturb each other. LayoutSetHorizontalOf repeats these two assignments inline for
// plain entries; a change here has to be made there as well.
void OrvexEngine_GUILayoutEntry_SetHorizontal(LayoutEntry* self, float x, float width, const MethodInfo*) {
  LayoutChecked(self)->rect.m_XMin = x;
  self->rect.m_Width = width;
}
// The vertical counterpart, likewise repeated inline in LayoutSetVerticalOf.
void OrvexEngine_GUILayoutEntry_SetVertical(LayoutEntry* self, float y, float height, const MethodInfo*) {
  LayoutChecked(self)->rect.m_YMin = y;
  self->rect.m_Height = height;
}

// The style's stretch flag counts only while its fixed size is 0.
void OrvexEngine_GUILayoutEntry_ApplyStyleSettings(LayoutEntry* self, LayoutStyle* style, const MethodInfo*) {
  LayoutChecked(style);
  // A style with fixed width 120 and its stretch flag set gives 0; with fixed width 0 and the same
  // flag it gives 1. The result is a count of stretch units that options may later replace with
  // another number.
  LayoutChecked(self)->stretchWidth =
      OrvexEngine_GUIStyle_get_fixedWidth(style, nullptr) == 0 && OrvexEngine_GUIStyle_get_stretchWidth(style, nullptr) ? 1 : 0;
  self->stretchHeight =
      OrvexEngine_GUIStyle_get_fixedHeight(style, nullptr) == 0 && OrvexEngine_GUIStyle_get_stretchHeight(style, nullptr) ? 1 : 0;
}

// Options apply in array order, a later one of a kind winning; a wrongly boxed value stops the walk with
// the options before it applied. A maximum left below its minimum is raised to it at the end.
void OrvexEngine_GUILayoutEntry_ApplyOptions(LayoutEntry* self, TravikArray* options, const MethodInfo*) {
  // No options is a normal case and leaves the entry as its constructor and style made it.
  if (options == nullptr) return;
  OrvexEngine_GUILayoutEntry_ApplyOptions_ResolveUsages();
  TravikClass* floatClass = OrvexEngine_GUILayoutEntry_ApplyOptions_use_floatClass;
  TravikClass* intClass = OrvexEngine_GUILayoutEntry_ApplyOptions_use_intClass;
  LayoutChecked(self);
  for (uint32_t i = 0; i < options->length; ++i) {
    OrvexEngine_GUILayoutOption_o* option = LayoutOptionAt(options, i);
    switch (option->kind) {
      case kLayoutFixedWidth: {
        const float v = LayoutUnboxAs<float>(option->value, floatClass);
        // A fixed size is an equal minimum and maximum without stretch, so the placement passes
        // have no range left to interpolate.
        self->minWidth = self->maxWidth = v;
        self->stretchWidth = 0;
        break;
      }
      case kLayoutFixedHeight: {
        const float v = LayoutUnboxAs<float>(option->value, floatClass);
        self->minHeight = self->maxHeight = v;
        self->stretchHeight = 0;
        break;
      }
      case kLayoutMinWidth: {
        const float v = LayoutUnboxAs<float>(option->value, floatClass);
        self->minWidth = v;
        // The later option moves the other limit out of its way. A maximum of 60 followed by a
        // minimum of 100 ends at 100 to 100; the minimum of 100 followed by the maximum of 60 ends
        // at 60 to 60.
        if (self->maxWidth < v) self->maxWidth = v;
        break;
      }
      case kLayoutMaxWidth: {
        const float v = LayoutUnboxAs<float>(option->value, floatClass);
        self->maxWidth = v;
        if (self->minWidth > v) self->minWidth = v;
        // A maximum also cancels stretching, since a stretching entry takes room without regard to
        // its maximum. A stretch option later in the array can turn it on again.
        self->stretchWidth = 0;
        break;
      }
      case kLayoutMinHeight: {
        const float v = LayoutUnboxAs<float>(option->value, floatClass);
        self->minHeight = v;
        if (self->maxHeight < v) self->maxHeight = v;
        break;
      }
      case kLayoutMaxHeight: {
        const float v = LayoutUnboxAs<float>(option->value, floatClass);
        self->maxHeight = v;
        if (self->minHeight > v) self->minHeight = v;
        self->stretchHeight = 0;
        break;
      }
      case kLayoutStretchWidth:
        // The value is an integer count of units, not a flag: an entry with 2 gets twice the share
        // of spare room that an entry with 1 gets.
        self->stretchWidth = LayoutUnboxAs<int32_t>(option->value, intClass);
        break;
      case kLayoutStretchHeight:
        self->stretchHeight = LayoutUnboxAs<int32_t>(option->value, intClass);
        break;
      default:
        break;
    }
  }
  // A maximum of 0 is left as it is because the group passes read 0 as "no maximum given" and then
  // measure one from the children.
  if (self->maxWidth != 0 && self->maxWidth < self->minWidth) self->maxWidth = self->minWidth;
  if (self->maxHeight != 0 && self->maxHeight < self->minHeight) self->maxHeight = self->minHeight;
}

namespace {

// The indentation is a static field shared by all entries, returned by reference so that a group's
// ToString can raise it around its children and lower it again.
int32_t& LayoutIndent(TravikClass* entryClass) {
  return static_cast<OrvexEngine_GUILayoutEntry_StaticFields*>(entryClass->staticFields)->indent;
}
std::string LayoutIndentText(TravikClass* entryClass) {
  const int32_t indent = LayoutIndent(entryClass);
  // A negative indentation counts as 0; converted to size_t it would ask for an enormous string.
  return std::string(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
}

std::string LayoutEntryText(LayoutEntry* self, TravikClass* entryClass) {
  char buffer[256];
  LayoutStyle* style = self->m_Style;
  const std::string styleName = style != nullptr ? LayoutUtf8(OrvexEngine_GUIStyle_get_name(style, nullptr)) : "(no style)";
  // snprintf cuts the description at the buffer's size and still terminates it, so a long style
  // name shortens the text instead of overrunning the buffer.
  std::snprintf(buffer, sizeof buffer, "%s %s at x %g to %g, y %g to %g; width %g to %g%s; height %g to %g%s",
                styleName.c_str(), travik_class_get_name(self->klass), self->rect.m_XMin,
                self->rect.m_XMin + self->rect.m_Width, self->rect.m_YMin, self->rect.m_YMin + self->rect.m_Height,
                self->minWidth, self->maxWidth, self->stretchWidth != 0 ? " (stretches)" : "", self->minHeight,
                self->maxHeight, self->stretchHeight != 0 ? " (stretches)" : "");
  return LayoutIndentText(entryClass) + buffer;
}

}  // namespace

TravikString* OrvexEngine_GUILayoutEntry_ToString(LayoutEntry* self, const MethodInfo*) {
  OrvexEngine_GUILayoutEntry_ToString_ResolveUsages();
  return travik_string_new_utf8(LayoutEntryText(LayoutChecked(self), OrvexEngine_GUILayoutEntry_ToString_use_entryClass).c_str());
}

// --- Groups ---

void OrvexEngine_GUILayoutGroup_ctor(LayoutGroup* self, const MethodInfo*) {
  // Resolving comes first: the style and offset classes and the records of the virtual operations
  // are read below, and later by the passes, which do not resolve them again.
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  LayoutChecked(self)->entries = reinterpret_cast<decltype(self->entries)>(
      orvex_engine::NewList(OrvexEngine_GUILayoutGroup_ctor_use_listClass));
  self->isVertical = true;
  self->resetCoords = false;
  self->spacing = 0;
  self->isWindow = false;
  self->windowID = -1;
  self->cursor = 0;
  // The counts and child sizes of 100 are starting values; the size passes replace them once the
  // group has children.
  self->stretchableCountX = self->stretchableCountY = 100;
  self->hasHeightOption = self->hasWidthOption = false;
  self->childMinWidth = self->childMaxWidth = self->childMinHeight = self->childMaxHeight = 100;
  auto* margin = reinterpret_cast<LayoutOffset*>(travik_object_new(OrvexEngine_GUILayoutGroup_ctor_use_offsetClass));
  OrvexEngine_RectOffset_ctor(margin, nullptr);
  // The margin has to exist before the entry constructor runs. That constructor sets the style,
  // which reaches this class's ApplyStyleSettings through the virtual call, and that method writes
  // into m_Margin and raises if it is null.
  self->m_Margin = margin;
  // Zero sizes mean that no limits were given: CalcWidth and CalcHeight then derive the maximum
  // and the stretch units from the children.
  OrvexEngine_GUILayoutEntry_ctor(self, 0, 0, 0, 0, LayoutNoneStyle(), nullptr);
}

// Returns the group's own live object, not the style's. For a group without a style its sides can
// change in CalcWidth and CalcHeight, so a parent reads it after those calls.
LayoutOffset* OrvexEngine_GUILayoutGroup_get_margin(LayoutGroup* self, const MethodInfo*) { return LayoutChecked(self)->m_Margin; }

void OrvexEngine_GUILayoutGroup_ApplyOptions(LayoutGroup* self, TravikArray* options, const MethodInfo*) {
  if (options == nullptr) return;
  // The entry's walk runs first and sets sizes and stretch. It also raises for a null group, a
  // null option or a wrongly boxed size, in which case none of the flags below are set.
  OrvexEngine_GUILayoutEntry_ApplyOptions(self, options, nullptr);
  OrvexEngine_GUILayoutGroup_ApplyOptions_ResolveUsages();
  for (uint32_t i = 0; i < options->length; ++i) {
    OrvexEngine_GUILayoutOption_o* option = LayoutOptionAt(options, i);
    switch (option->kind) {
      case kLayoutFixedWidth:
      case kLayoutMinWidth:
      case kLayoutMaxWidth:
        // Read by the other axis: CalcHeight consults hasWidthOption and CalcWidth consults
        // hasHeightOption when deciding whether child margins stay inside a group without a style.
        self->hasWidthOption = true;
        break;
      case kLayoutFixedHeight:
      case kLayoutMinHeight:
      case kLayoutMaxHeight:
        self->hasHeightOption = true;
        break;
      case kLayoutSpacing:
        // Spacing is boxed as an integer and stored as a float because it is added to float sizes
        // and positions. A boxed float raises the invalid-cast error.
        self->spacing =
            static_cast<float>(LayoutUnboxAs<int32_t>(option->value, OrvexEngine_GUILayoutGroup_ApplyOptions_use_intClass));
        break;
      default:
        break;
    }
  }
}

// The margin is copied, not shared: the width and height passes write it for groups without a style.
void OrvexEngine_GUILayoutGroup_ApplyStyleSettings(LayoutGroup* self, LayoutStyle* style, const MethodInfo*) {
  // Called before the margin is read because it raises for a null style.
  OrvexEngine_GUILayoutEntry_ApplyStyleSettings(self, style, nullptr);
  const LayoutMargins m = ReadLayoutOffset(OrvexEngine_GUIStyle_get_margin(style, nullptr));
  LayoutOffset* own = LayoutChecked(self->m_Margin);
  OrvexEngine_RectOffset_set_left(own, m.left, nullptr);
  OrvexEngine_RectOffset_set_right(own, m.right, nullptr);
  OrvexEngine_RectOffset_set_top(own, m.top, nullptr);
  OrvexEngine_RectOffset_set_bottom(own, m.bottom, nullptr);
}

// GetNext hands out entries from the cursor on, so the cursor must go back to 0 before the same
// entries are walked again.
void OrvexEngine_GUILayoutGroup_ResetCursor(LayoutGroup* self, const MethodInfo*) { LayoutChecked(self)->cursor = 0; }

void OrvexEngine_GUILayoutGroup_Add(LayoutGroup* self, LayoutEntry* e, const MethodInfo*) {
  orvex_engine::Add(LayoutEntriesOf(self), reinterpret_cast<TravikObject*>(e));
}

// Hands out the entries in the order they were added and moves the cursor on. In a group of 3,
// three calls return entries 0, 1 and 2; the fourth raises, names entry 3, and leaves the cursor
// where it was.
LayoutEntry* OrvexEngine_GUILayoutGroup_GetNext(LayoutGroup* self, const MethodInfo*) {
  const int32_t count = LayoutEntryCount(self);
  if (self->cursor < count) return LayoutEntryAt(self, self->cursor++);
  OrvexEngine_GUILayoutGroup_GetNext_ResolveUsages();
  // Without a current event this raises the null-reference error instead of the message built
  // below.
  const int32_t rawType = OrvexEngine_Event_get_rawType(LayoutCurrentEvent(), nullptr);
  const std::string message = "Layout entry " + std::to_string(self->cursor) + " was asked for in a group of " +
                              std::to_string(count) + " entries during a " +
                              LayoutEventTypeName(OrvexEngine_GUILayoutGroup_GetNext_use_eventTypeClass, rawType) +
                              " event: the GUI calls differ from those of the layout event";
  travik::vm::Exception::RaiseArgumentException(nullptr, message.c_str());
}

// Derives the group's minimum, maximum and stretch units from its children. A column takes its
// widest child, a row adds its children up; both then add padding, honour limits that were given,
// and finally let the style's fixed width win.
void OrvexEngine_GUILayoutGroup_CalcWidth(LayoutGroup* self, const MethodInfo*) {
  LayoutStyle* style = LayoutChecked(LayoutChecked(self)->m_Style);
  const int32_t count = LayoutEntryCount(self);
  LayoutEntry** children = LayoutChildren(self);
  if (count == 0) {
    // An empty group is exactly its padding wide: sides of 5 and 7 give a minimum and maximum of
    // 12. The return skips the option limits, the stretch units and the fixed width.
    self->maxWidth = self->minWidth = static_cast<float>(LayoutPaddingSpan(style, true).sum());
    return;
  }
  LayoutStyle* space = LayoutSpaceStyle();
  LayoutStyle* none = LayoutNoneStyle();
  self->childMinWidth = self->childMaxWidth = 0;
  self->stretchableCountX = 0;
  int32_t left = 0, right = 0;
  bool first = true;
  LayoutSpanCache margins;
  if (self->isVertical) {
    for (int32_t i = 0; i < count; ++i) {
      LayoutEntry* child = children[i];
      // The child is measured before its margin and sizes are read, because a child group without
      // a style writes its own margin during this call.
      LayoutCalcWidthOf(child);
      const LayoutSpan m = LayoutMarginSpan(child, true, margins);
      if (IsLayoutSpace(child, space)) {
        // A space has no width in a column, yet its stretch units still count, so a stretching
        // space makes the column stretchable.
        self->stretchableCountX += child->stretchWidth;
        continue;
      }
      if (first) {
        left = m.low;
        right = m.high;
        first = false;
      } else {
        left = LayoutMinInt(m.low, left);
        right = LayoutMinInt(m.high, right);
      }
      // Each child is compared together with its margins, and the smallest margins are taken off
      // after the loop. Children of width 60 with margins 10/10 and 4/4 give 80 and 68; the 80
      // less 4 and 4 leaves 72, the width at which the first child still has its deeper margins.
      self->childMinWidth = LayoutMax(child->minWidth + static_cast<float>(m.sum()), self->childMinWidth);
      self->childMaxWidth = LayoutMax(child->maxWidth + static_cast<float>(m.sum()), self->childMaxWidth);
      self->stretchableCountX += child->stretchWidth;
    }
    self->childMinWidth -= static_cast<float>(left + right);
    self->childMaxWidth -= static_cast<float>(left + right);
  } else {
    int32_t lastMargin = 0;
    for (int32_t i = 0; i < count; ++i) {
      LayoutEntry* child = children[i];
      LayoutCalcWidthOf(child);
      const LayoutSpan m = LayoutMarginSpan(child, true, margins);
      // The first entry's left margin, whatever its kind, is the row's own.
      if (i == 0) left = m.low;
      if (IsLayoutSpace(child, space)) {
        self->childMinWidth += child->minWidth;
        self->childMaxWidth += child->maxWidth;
        self->stretchableCountX += child->stretchWidth;
        continue;
      }
      // Neighbouring margins collapse to the larger. Children 50 and 30 wide with margins 4/4 and
      // 6/6 are 6 apart, so the content is 86 wide, with left 4 and right 6. A space does not
      // touch lastMargin, so the margin before it still meets the one after it.
      const int32_t gap = first ? 0 : LayoutMaxInt(lastMargin, m.low);
      first = false;
      self->childMinWidth += static_cast<float>(gap) + (child->minWidth + self->spacing);
      self->childMaxWidth += static_cast<float>(gap) + (child->maxWidth + self->spacing);
      lastMargin = m.high;
      self->stretchableCountX += child->stretchWidth;
    }
    // The loop added the spacing after every child that is not a space, but it belongs between
    // them, so one is taken back.
    self->childMinWidth -= self->spacing;
    self->childMaxWidth -= self->spacing;
    right = lastMargin;
  }
  int32_t leftPadding, rightPadding;
  // Margin and padding overlap instead of adding up: padding 10 with a child margin of 4 gives 10,
  // padding 2 with the same margin gives 4.
  if (style != none || self->hasHeightOption) {
    const LayoutSpan p = LayoutPaddingSpan(style, true);
    leftPadding = LayoutMaxInt(p.low, left);
    rightPadding = LayoutMaxInt(p.high, right);
  } else {
    // Without a style the outer margins leave the group, so the parent collapses them with the
    // group's neighbours as though the children stood there themselves. They then take no room
    // inside.
    OrvexEngine_RectOffset_set_left(self->m_Margin, left, nullptr);
    OrvexEngine_RectOffset_set_right(self->m_Margin, right, nullptr);
    leftPadding = rightPadding = 0;
  }
  // A minimum from an option holds if it is larger than the content: content 86 with padding 10
  // and 10 needs 106, and an option of 150 keeps it at 150.
  self->minWidth = LayoutMax(self->minWidth, self->childMinWidth + static_cast<float>(leftPadding) + static_cast<float>(rightPadding));
  // A maximum of 0 means none was given. A minimum option also lands in the other branch, since
  // ApplyOptions raises a maximum of 0 to that minimum. This pass stores a maximum itself, so
  // measuring again from scratch requires setting it back to 0, as the scroll group does.
  if (self->maxWidth == 0) {
    // The group passes its children's units upward, so its parent gives it a share of spare room
    // matching what they can use: units 1 and 1 plus a stretching style add 3.
    self->stretchWidth += self->stretchableCountX + (OrvexEngine_GUIStyle_get_stretchWidth(style, nullptr) ? 1 : 0);
    self->maxWidth = self->childMaxWidth + static_cast<float>(leftPadding) + static_cast<float>(rightPadding);
  } else {
    self->stretchWidth = 0;
  }
  self->maxWidth = LayoutMax(self->maxWidth, self->minWidth);
  const float fixedWidth = OrvexEngine_GUIStyle_get_fixedWidth(style, nullptr);
  // The style's fixed width is applied last and overrides both content and options; 0 means that
  // none is set.
  if (fixedWidth != 0) {
    self->maxWidth = self->minWidth = fixedWidth;
    self->stretchWidth = 0;
  }
}

// The same steps as CalcWidth with the axes exchanged: a column stacks its heights here and a row
// takes its tallest child. A change to one pass usually needs its mirror in the other.
void OrvexEngine_GUILayoutGroup_CalcHeight(LayoutGroup* self, const MethodInfo*) {
  LayoutStyle* style = LayoutChecked(LayoutChecked(self)->m_Style);
  const int32_t count = LayoutEntryCount(self);
  LayoutEntry** children = LayoutChildren(self);
  if (count == 0) {
    self->maxHeight = self->minHeight = static_cast<float>(LayoutPaddingSpan(style, false).sum());
    return;
  }
  LayoutStyle* space = LayoutSpaceStyle();
  LayoutStyle* none = LayoutNoneStyle();
  self->childMinHeight = self->childMaxHeight = 0;
  self->stretchableCountY = 0;
  int32_t top = 0, bottom = 0;
  bool first = true;
  LayoutSpanCache margins;
  if (self->isVertical) {
    int32_t lastMargin = 0;
    for (int32_t i = 0; i < count; ++i) {
      LayoutEntry* child = children[i];
      LayoutCalcHeightOf(child);
      const LayoutSpan m = LayoutMarginSpan(child, false, margins);
      // The first entry's top margin, whatever its kind, is the column's own.
      if (i == 0) top = m.low;
      if (IsLayoutSpace(child, space)) {
        self->childMinHeight += child->minHeight;
        self->childMaxHeight += child->maxHeight;
        self->stretchableCountY += child->stretchHeight;
        continue;
      }
      // The first child that is not a space gets no gap, since its top margin is either the
      // column's own or replaced by the space in front of it.
      const int32_t gap = first ? 0 : LayoutMaxInt(lastMargin, m.low);
      first = false;
      self->childMinHeight += static_cast<float>(gap) + (child->minHeight + self->spacing);
      self->childMaxHeight += static_cast<float>(gap) + (child->maxHeight + self->spacing);
      lastMargin = m.high;
      self->stretchableCountY += child->stretchHeight;
    }
    self->childMinHeight -= self->spacing;
    self->childMaxHeight -= self->spacing;
    bottom = lastMargin;
  } else {
    for (int32_t i = 0; i < count; ++i) {
      LayoutEntry* child = children[i];
      LayoutCalcHeightOf(child);
      const LayoutSpan m = LayoutMarginSpan(child, false, margins);
      if (IsLayoutSpace(child, space)) {
        self->stretchableCountY += child->stretchHeight;
        continue;
      }
      if (first) {
        top = m.low;
        bottom = m.high;
        first = false;
      } else {
        top = LayoutMinInt(m.low, top);
        bottom = LayoutMinInt(m.high, bottom);
      }
      // Heights are compared without their margins here. Children 20 and 30 high with margins 4/4
      // and 2/2 give 30, with top and bottom 2; under a style without padding the row becomes 34
      // high, which leaves the first child 26 between its own margins.
      self->childMinHeight = LayoutMax(child->minHeight, self->childMinHeight);
      self->childMaxHeight = LayoutMax(child->maxHeight, self->childMaxHeight);
      self->stretchableCountY += child->stretchHeight;
    }
  }
  int32_t topPadding, bottomPadding;
  // As in the width pass, but the width option decides here whether a group without a style keeps
  // the margins inside.
  if (style != none || self->hasWidthOption) {
    const LayoutSpan p = LayoutPaddingSpan(style, false);
    topPadding = LayoutMaxInt(p.low, top);
    bottomPadding = LayoutMaxInt(p.high, bottom);
  } else {
    OrvexEngine_RectOffset_set_top(self->m_Margin, top, nullptr);
    OrvexEngine_RectOffset_set_bottom(self->m_Margin, bottom, nullptr);
    topPadding = bottomPadding = 0;
  }
  self->minHeight = LayoutMax(self->minHeight, self->childMinHeight + static_cast<float>(topPadding) + static_cast<float>(bottomPadding));
  // The same rule as for the width: 0 means no maximum was given, and a given one ends stretching.
  if (self->maxHeight == 0) {
    self->stretchHeight += self->stretchableCountY + (OrvexEngine_GUIStyle_get_stretchHeight(style, nullptr) ? 1 : 0);
    self->maxHeight = self->childMaxHeight + static_cast<float>(topPadding) + static_cast<float>(bottomPadding);
  } else {
    self->stretchHeight = 0;
  }
  self->maxHeight = LayoutMax(self->maxHeight, self->minHeight);
  const float fixedHeight = OrvexEngine_GUIStyle_get_fixedHeight(style, nullptr);
  if (fixedHeight != 0) {
    self->maxHeight = self->minHeight = fixedHeight;
    self->stretchHeight = 0;
  }
}

namespace {

// The cross axis: every child spans the group, inside the padding or, without a style, inside the room
// the parent gave plus the margin this group handed out.
void LayoutPlaceAcross(LayoutGroup* self, float origin, float size, bool horizontalAxis) {
  LayoutStyle* style = self->m_Style;
  const int32_t count = LayoutEntryCount(self);
  LayoutEntry** children = LayoutChildren(self);
  const bool styled = style != LayoutNoneStyle();
  // A styled group places inside its padding, one without a style inside the margin it handed out.
  const LayoutSpan p = styled ? LayoutPaddingSpan(style, horizontalAxis) : LayoutSpan{0, 0};
  const LayoutSpan g = styled ? LayoutSpan{0, 0} : LayoutSpanOf(self->m_Margin, horizontalAxis);
  LayoutSpanCache margins;
  for (int32_t i = 0; i < count; ++i) {
    LayoutEntry* child = children[i];
    const LayoutSpan m = LayoutMarginSpan(child, horizontalAxis, margins);
    const int32_t mLow = m.low;
    const int32_t mHigh = m.high;
    float c, extent;
    if (styled) {
      // With size 200, padding 10/10 and a child margin of 4/4, the child starts 10 in and has
      // 180; a margin of 15/15 would start it 15 in and leave 170.
      const int32_t low = LayoutMaxInt(mLow, p.low);
      const int32_t high = LayoutMaxInt(mHigh, p.high);
      c = origin + static_cast<float>(low);
      extent = size - static_cast<float>(high) - static_cast<float>(low);
    } else {
      // The parent already kept the group's margin free, so it is added back before each child's
      // own margin is taken off. For a group at 4 with size 192 and margin 4/4, the room is 200
      // from 0: a child with margin 4/4 fills 192 at 4, one with 10/10 gets 180 at 10.
      const float base = origin - static_cast<float>(g.low);
      const float room = size + static_cast<float>(g.sum());
      c = base + static_cast<float>(mLow);
      extent = room - static_cast<float>(m.sum());
    }
    if (horizontalAxis) {
      // A stretching child takes the whole extent whatever its limits. Another is clamped: with
      // 180 available and a maximum of 100 it becomes 100 wide and stays at the low side.
      LayoutSetHorizontalOf(child, c, child->stretchWidth != 0 ? extent : LayoutClamp(extent, child->minWidth, child->maxWidth));
    } else {
      LayoutSetVerticalOf(child, c, child->stretchHeight != 0 ? extent : LayoutClamp(extent, child->minHeight, child->maxHeight));
    }
  }
}

// The stacking axis: one interpolation fraction for all, the rest by stretch units, rounded.
void LayoutPlaceAlong(LayoutGroup* self, float origin, float size, bool horizontalAxis) {
  LayoutStyle* style = self->m_Style;
  const int32_t count = LayoutEntryCount(self);
  LayoutEntry** children = LayoutChildren(self);
  // A group without a style skips this step: its outer margins were handed to the parent, so
  // origin is already where the first child begins.
  if (style != LayoutNoneStyle()) {
    const LayoutSpan p = LayoutPaddingSpan(style, horizontalAxis);
    int32_t low = p.low;
    int32_t high = p.high;
    if (count > 0) {
      // The outer margins come from the first and last entries, whatever their kind, and overlap
      // with the padding by the same larger-of-two rule the size pass used.
      low = LayoutMaxInt(low, LayoutMarginSpan(LayoutEntryAt(self, 0), horizontalAxis).low);
      high = LayoutMaxInt(high, LayoutMarginSpan(LayoutEntryAt(self, count - 1), horizontalAxis).high);
    }
    origin += static_cast<float>(low);
    size -= static_cast<float>(high + low);
  }
  size -= self->spacing * static_cast<float>(count - 1);
  const float childMin = horizontalAxis ? self->childMinWidth : self->childMinHeight;
  const float childMax = horizontalAxis ? self->childMaxWidth : self->childMaxHeight;
  const int32_t stretchable = horizontalAxis ? self->stretchableCountX : self->stretchableCountY;
  // Equal totals would divide by zero, so t is 0 and the children get their minimum. Otherwise,
  // without margins or spacing, children of 40 to 80 and 60 to 120 in a size of 150 give t = 0.5
  // and extents of 60 and 90.
  const float t = childMin == childMax ? 0.0f : LayoutClamp01((size - childMin) / (childMax - childMin));
  // Room beyond the maximum is divided by units: size 260 against a maximum of 200 with 3 units
  // gives 20 a unit, so a child with stretch 2 grows by 40. Without units the remainder stays
  // empty after the last child.
  const float extra = size > childMax && stretchable > 0 ? (size - childMax) / static_cast<float>(stretchable) : 0.0f;
  int32_t lastMargin = 0;
  bool first = true;
  LayoutStyle* space = LayoutSpaceStyle();
  LayoutSpanCache margins;
  for (int32_t i = 0; i < count; ++i) {
    LayoutEntry* child = children[i];
    const float extent = horizontalAxis
                             ? LayoutLerp(child->minWidth, child->maxWidth, t) + extra * static_cast<float>(child->stretchWidth)
                             : LayoutLerp(child->minHeight, child->maxHeight, t) + extra * static_cast<float>(child->stretchHeight);
    // Spaces take an extent, and stretch like other children, but add no margin of their own.
    // lastMargin survives them and is applied before the next real child, matching the gaps
    // counted in the size pass.
    if (!IsLayoutSpace(child, space)) {
      const LayoutSpan m = LayoutMarginSpan(child, horizontalAxis, margins);
      origin += static_cast<float>(LayoutMaxInt(lastMargin, first ? 0 : m.low));
      lastMargin = m.high;
      first = false;
    }
    // What is stored is rounded, while origin below advances by the exact extent, so rounding
    // errors do not add up. Three children of 10.4 start at 0, 10.4 and 20.8 and are placed at 0,
    // 10 and 21, each 10 long.
    if (horizontalAxis)
      LayoutSetHorizontalOf(child, LayoutRound(origin), LayoutRound(extent));
    else
      LayoutSetVerticalOf(child, LayoutRound(origin), LayoutRound(extent));
    origin += extent + self->spacing;
  }
}

}  // namespace

void OrvexEngine_GUILayoutGroup_SetHorizontal(LayoutGroup* self, float x, float width, const MethodInfo*) {
  // The group takes its own place through the entry's body, then hands the room on to its
  // children: across for a column, along for a row.
  OrvexEngine_GUILayoutEntry_SetHorizontal(self, x, width, nullptr);
  LayoutChecked(self->m_Style);
  // With resetCoords the children are placed from 0, relative to the group, while the group's own
  // rect keeps the x its parent gave it.
  const float x0 = self->resetCoords ? 0.0f : x;
  if (self->isVertical)
    LayoutPlaceAcross(self, x0, width, true);
  else
    LayoutPlaceAlong(self, x0, width, true);
}

void OrvexEngine_GUILayoutGroup_SetVertical(LayoutGroup* self, float y, float height, const MethodInfo*) {
  OrvexEngine_GUILayoutEntry_SetVertical(self, y, height, nullptr);
  // An empty group needs no more than its rect, so this returns before the style is checked.
  if (LayoutEntryCount(self) == 0) return;
  LayoutChecked(self->m_Style);
  const float y0 = self->resetCoords ? 0.0f : y;
  if (self->isVertical)
    LayoutPlaceAlong(self, y0, height, false);
  else
    LayoutPlaceAcross(self, y0, height, false);
}

TravikString* OrvexEngine_GUILayoutGroup_ToString(LayoutGroup* self, const MethodInfo*) {
  LayoutChecked(self);
  OrvexEngine_GUILayoutGroup_ToString_ResolveUsages();
  TravikClass* entryClass = OrvexEngine_GUILayoutGroup_ToString_use_entryClass;
  // Taken before the shared indentation is raised, because the closing brace is written at the
  // group's own level.
  const std::string indentation = LayoutIndentText(entryClass);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", self->childMinHeight);
  std::string text = indentation + LayoutEntryText(self, entryClass) + " [children at least " + buffer + " high] {\n";
  // The children's ToString reads the shared field, so raising it by 4 moves their lines right,
  // and nested groups raise it further. The subtraction after the loop must match, or later texts
  // would start indented.
  LayoutIndent(entryClass) += 4;
  const int32_t count = LayoutEntryCount(self);
  // The call is virtual, so a nested group prints its own children and a script's class prints its
  // own text. A null string from an override becomes an empty line.
  for (int32_t i = 0; i < count; ++i) text += LayoutUtf8(LayoutTextOf(LayoutEntryAt(self, i))) + "\n";
  text += indentation + "}";
  LayoutIndent(entryClass) -= 4;
  return travik_string_new_utf8(text.c_str());
}

// --- Scroll groups ---

namespace {

// A horizontal bar takes its fixed height and top margin; a vertical one its fixed width and left margin.
float LayoutHorizontalBarSpace(LayoutStyle* bar) {
  // A bar with fixed height 15 and a top margin of 3 takes 18 from the height.
  LayoutChecked(bar);
  return OrvexEngine_GUIStyle_get_fixedHeight(bar, nullptr) +
         static_cast<float>(OrvexEngine_RectOffset_get_top(LayoutChecked(OrvexEngine_GUIStyle_get_margin(bar, nullptr)), nullptr));
}
// What is left for the content: width 200 less a bar of 15 and its left margin of 3 is 182. The
// result is not limited here; a bar wider than the group gives a negative number.
float LayoutWidthBesideVerticalBar(float width, LayoutStyle* bar) {
  LayoutChecked(bar);
  return width - OrvexEngine_GUIStyle_get_fixedWidth(bar, nullptr) -
         static_cast<float>(OrvexEngine_RectOffset_get_left(LayoutChecked(OrvexEngine_GUIStyle_get_margin(bar, nullptr)), nullptr));
}

}  // namespace

void OrvexEngine_GUIScrollGroup_ctor(LayoutScrollGroup* self, const MethodInfo*) {
  LayoutChecked(self)->allowHorizontalScroll = true;
  self->allowVerticalScroll = true;
  OrvexEngine_GUILayoutGroup_ctor(self, nullptr);
}

// The content is measured without limits; the parent is asked for at most 32 unless an option said more.
void OrvexEngine_GUIScrollGroup_CalcWidth(LayoutScrollGroup* self, const MethodInfo*) {
  // The limits that were given are set aside and replaced by 0, so that the group's pass measures
  // the bare content and takes its branch for "no maximum". They are put back after the measured
  // sizes have been saved for SetHorizontal.
  const float a = LayoutChecked(self)->minWidth, b = self->maxWidth;
  self->minWidth = self->maxWidth = 0;
  OrvexEngine_GUILayoutGroup_CalcWidth(self, nullptr);
  self->calcMinWidth = self->minWidth;
  self->calcMaxWidth = self->maxWidth;
  // A given minimum wins even if the content is wider. Otherwise content needing 300 reports 32,
  // because the rest can be scrolled to, while content needing 20 reports 20.
  if (a != 0)
    self->minWidth = a;
  else if (self->minWidth > 32)
    self->minWidth = 32;
  // A given maximum also cancels the stretch units that the group's pass has just collected.
  if (b != 0) {
    self->maxWidth = b;
    self->stretchWidth = 0;
  }
}

void OrvexEngine_GUIScrollGroup_CalcHeight(LayoutScrollGroup* self, const MethodInfo*) {
  const float a = LayoutChecked(self)->minHeight, b = self->maxHeight;
  self->minHeight = self->maxHeight = 0;
  OrvexEngine_GUILayoutGroup_CalcHeight(self, nullptr);
  // Saved before the bar's room is added: these are the content's heights, while minHeight and
  // maxHeight become what is asked of the parent.
  self->calcMinHeight = self->minHeight;
  self->calcMaxHeight = self->maxHeight;
  // SetHorizontal decides whether this bar is needed, so the widths have to be placed before the
  // heights are measured.
  if (self->needsHorizontalScrollbar) {
    const float s = LayoutHorizontalBarSpace(self->horizontalScrollbar);
    self->minHeight += s;
    self->maxHeight += s;
  }
  if (a != 0)
    self->minHeight = a;
  else if (self->minHeight > 32)
    self->minHeight = 32;
  if (b != 0) {
    self->maxHeight = b;
    self->stretchHeight = 0;
  }
}

void OrvexEngine_GUIScrollGroup_SetHorizontal(LayoutScrollGroup* self, float x, float width, const MethodInfo*) {
  float clientWidth = width;
  if (LayoutChecked(self)->needsVerticalScrollbar) clientWidth = LayoutWidthBesideVerticalBar(width, self->verticalScrollbar);
  // From here minWidth and maxWidth hold the content's measured sizes, no longer the ones reported
  // to the parent.
  self->minWidth = self->calcMinWidth;
  self->maxWidth = self->calcMaxWidth;
  // Content needing 300 in a view of 200 is laid out over its full 300 and gets a horizontal bar;
  // clientWidth is then 300 while the rect stays 200 wide.
  if (clientWidth < self->calcMinWidth) {
    self->needsHorizontalScrollbar = true;
    OrvexEngine_GUILayoutGroup_SetHorizontal(self, x, self->calcMinWidth, nullptr);
    // The group's pass stored the content's width in the rect, so the outer width has to be
    // written back afterwards.
    self->rect.m_Width = width;
    self->clientWidth = self->calcMinWidth;
  } else {
    self->needsHorizontalScrollbar = false;
    OrvexEngine_GUILayoutGroup_SetHorizontal(self, x, clientWidth, nullptr);
    self->rect.m_Width = width;
    self->clientWidth = clientWidth;
  }
}

// LayoutContent taller than the view needs a vertical bar, which takes width: the content is placed again at
// the narrower width and measured again before its height is set.
void OrvexEngine_GUIScrollGroup_SetVertical(LayoutScrollGroup* self, float y, float height, const MethodInfo*) {
  float availableHeight = height;
  // The horizontal bar's room comes off first, so the comparison below is between the content and
  // the height really left for it.
  if (LayoutChecked(self)->needsHorizontalScrollbar) availableHeight = height - LayoutHorizontalBarSpace(self->horizontalScrollbar);
  if (availableHeight < self->calcMinHeight) {
    // With neither bar present, the widths were placed without room for a vertical one, so they
    // are redone. If a bar was already counted, this step is skipped.
    if (!self->needsHorizontalScrollbar && !self->needsVerticalScrollbar) {
      self->clientWidth = LayoutWidthBesideVerticalBar(self->rect.m_Width, self->verticalScrollbar);
      // The content is not squeezed below its minimum, which also keeps SetHorizontal from turning
      // on the horizontal bar, so availableHeight stays valid. In a rect of 200 with 18 for the
      // bar, a minimum of 150 gives 182 and a minimum of 190 gives 190.
      if (self->clientWidth < self->calcMinWidth) self->clientWidth = self->calcMinWidth;
      const float outerWidth = self->rect.m_Width;
      OrvexEngine_GUIScrollGroup_SetHorizontal(self, self->rect.m_XMin, self->clientWidth, nullptr);
      // Updates calcMinHeight and calcMaxHeight for the narrower content; the placement below uses
      // the new values.
      OrvexEngine_GUIScrollGroup_CalcHeight(self, nullptr);
      // SetHorizontal stored the narrower width in the rect, but the group still occupies its full
      // width, bar included.
      self->rect.m_Width = outerWidth;
    }
    // Saved after the possible second measuring, so that what goes back afterwards is the latest
    // height asked of the parent, not the content's.
    const float oldMinHeight = self->minHeight, oldMaxHeight = self->maxHeight;
    self->minHeight = self->calcMinHeight;
    self->maxHeight = self->calcMaxHeight;
    // The content gets its whole height, not the view's: 500 in a view of 200 is placed over 500,
    // clientHeight becomes 500, and the rect is set back to 200.
    OrvexEngine_GUILayoutGroup_SetVertical(self, y, self->calcMinHeight, nullptr);
    self->minHeight = oldMinHeight;
    self->maxHeight = oldMaxHeight;
    self->rect.m_Height = height;
    self->clientHeight = self->calcMinHeight;
  } else {
    self->minHeight = self->calcMinHeight;
    self->maxHeight = self->calcMaxHeight;
    // The content fits, so it is spread over the height left beside a horizontal bar, while the
    // rect below takes the full height, bar included.
    OrvexEngine_GUILayoutGroup_SetVertical(self, y, availableHeight, nullptr);
    self->rect.m_Height = height;
    self->clientHeight = availableHeight;
  }
}
