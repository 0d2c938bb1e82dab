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

struct Margins {
  int32_t left, right, top, bottom;
  int32_t horizontal() const { return left + right; }
  int32_t vertical() const { return top + bottom; }
};

Margins Read(Offset* offset) {
  Checked(offset);
  return {OrvexEngine_RectOffset_get_left(offset, nullptr), OrvexEngine_RectOffset_get_right(offset, nullptr),
          OrvexEngine_RectOffset_get_top(offset, nullptr), OrvexEngine_RectOffset_get_bottom(offset, nullptr)};
}
Margins MarginsOf(Entry* entry) { return Read(MarginOf(entry)); }
Margins PaddingOf(Style* style) { return Read(OrvexEngine_GUIStyle_get_padding(Checked(style), nullptr)); }

float Max(float a, float b) { return OrvexEngine_Mathf_Max(nullptr, a, b, nullptr); }
float Min(float a, float b) { return OrvexEngine_Mathf_Min(nullptr, a, b, nullptr); }
int32_t MaxInt(int32_t a, int32_t b) { return OrvexEngine_Mathf_Max_Int32(nullptr, a, b, nullptr); }
int32_t MinInt(int32_t a, int32_t b) { return OrvexEngine_Mathf_Min_Int32(nullptr, a, b, nullptr); }
float Clamp(float v, float min, float max) { return OrvexEngine_Mathf_Clamp(nullptr, v, min, max, nullptr); }
float Clamp01(float v) { return OrvexEngine_Mathf_Clamp01(nullptr, v, nullptr); }
float Lerp(float a, float b, float t) { return OrvexEngine_Mathf_Lerp(nullptr, a, b, t, nullptr); }
float Round(float v) { return OrvexEngine_Mathf_Round(nullptr, v, nullptr); }

orvex_engine::ObjectList* Entries(Group* group) { return orvex_engine::AsObjectList(Checked(Checked(group)->entries)); }
int32_t EntryCount(Group* group) { return orvex_engine::Count(Entries(group)); }
Entry* EntryAt(Group* group, int32_t i) { return reinterpret_cast<Entry*>(orvex_engine::At(Entries(group), i)); }

// Spaces are told by their style: the one space style of the layout utility, compared by reference.
bool IsSpace(Entry* entry) {
  return Checked(entry)->m_Style == OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr);
}

// The runtime's unboxing: a null value is a null reference, another boxed type an invalid cast.
template <class T>
T UnboxAs(TravikObject* value, TravikClass* klass) {
  if (value == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (value->klass != klass) {
    const std::string message = std::string("Unable to cast object of type '") + travik_class_get_name(value->klass) +
                                "' to type '" + travik_class_get_name(klass) + "'.";
    travik::vm::Exception::RaiseInvalidCastException(message.c_str());
  }
  return *static_cast<T*>(travik_object_unbox(value));
}

OrvexEngine_GUILayoutOption_o* OptionAt(TravikArray* options, uint32_t i) {
  return Checked(static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(options))[i]);
}

enum OptionKind : int32_t {
  kFixedWidth = 0,
  kFixedHeight = 1,
  kMinWidth = 2,
  kMaxWidth = 3,
  kMinHeight = 4,
  kMaxHeight = 5,
  kStretchWidth = 6,
  kStretchHeight = 7,
  kSpacing = 13,
};

std::string Utf8(TravikString* text) {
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
  self->m_CursorFlashSpeed = -1;
  self->m_SelectionColor = OrvexEngine_Color_t{0.5f, 0.5f, 1, 1};
}
bool OrvexEngine_GUISettings_get_doubleClickSelectsWord(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  return Checked(self)->m_DoubleClickSelectsWord;
}
bool OrvexEngine_GUISettings_get_tripleClickSelectsLine(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  return Checked(self)->m_TripleClickSelectsLine;
}
OrvexEngine_Color_t OrvexEngine_GUISettings_get_cursorColor(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  return Checked(self)->m_CursorColor;
}
OrvexEngine_Color_t OrvexEngine_GUISettings_get_selectionColor(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  return Checked(self)->m_SelectionColor;
}
// A negative stored speed stands for the platform's own.
float OrvexEngine_GUISettings_get_cursorFlashSpeed(OrvexEngine_GUISettings_o* self, const MethodInfo*) {
  if (Checked(self)->m_CursorFlashSpeed >= 0) return self->m_CursorFlashSpeed;
  return OrvexEngine_GUISettings_Internal_GetCursorFlashSpeed(nullptr, nullptr);
}

// --- Entries ---

void OrvexEngine_GUILayoutEntry_ctor(Entry* self, float minWidth, float maxWidth, float minHeight, float maxHeight,
                                     Style* style, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->rect = OrvexEngine_Rect_t{0, 0, 0, 0};
  self->m_Style = NoneStyle();
  self->minWidth = minWidth;
  self->maxWidth = maxWidth;
  self->minHeight = minHeight;
  self->maxHeight = maxHeight;
  OrvexEngine_GUILayoutEntry_set_style(self, style != nullptr ? style : NoneStyle(), nullptr);
}

void OrvexEngine_GUILayoutEntry_ctor_Options(Entry* self, float minWidth, float maxWidth, float minHeight,
                                             float maxHeight, Style* style, TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayoutEntry_ctor(self, minWidth, maxWidth, minHeight, maxHeight, style, nullptr);
  ApplyOptionsOf(self, options);
}

Style* OrvexEngine_GUILayoutEntry_get_style(Entry* self, const MethodInfo*) { return Checked(self)->m_Style; }
void OrvexEngine_GUILayoutEntry_set_style(Entry* self, Style* value, const MethodInfo*) {
  Checked(self)->m_Style = value;
  ApplyStyleSettingsOf(self, value);
}

Offset* OrvexEngine_GUILayoutEntry_get_margin(Entry* self, const MethodInfo*) {
  return OrvexEngine_GUIStyle_get_margin(Checked(Checked(self)->m_Style), nullptr);
}

// Plain entries were measured when they were added.
void OrvexEngine_GUILayoutEntry_CalcWidth(Entry*, const MethodInfo*) {}
void OrvexEngine_GUILayoutEntry_CalcHeight(Entry*, const MethodInfo*) {}
void OrvexEngine_GUILayoutEntry_SetHorizontal(Entry* self, float x, float width, const MethodInfo*) {
  Checked(self)->rect.m_XMin = x;
  self->rect.m_Width = width;
}
void OrvexEngine_GUILayoutEntry_SetVertical(Entry* self, float y, float height, const MethodInfo*) {
  Checked(self)->rect.m_YMin = y;
  self->rect.m_Height = height;
}

// The style's stretch flag counts only while its fixed size is 0.
void OrvexEngine_GUILayoutEntry_ApplyStyleSettings(Entry* self, Style* style, const MethodInfo*) {
  Checked(style);
  Checked(self)->stretchWidth =
      OrvexEngine_GUIStyle_get_fixedWidth(style, nullptr) == 0 && OrvexEngine_GUIStyle_get_stretchWidth(style, nullptr) ? 1 : 0;
  self->stretchHeight =
      OrvexEngine_GUIStyle_get_fixedHeight(style, nullptr) == 0 && OrvexEngine_GUIStyle_get_stretchHeight(style, nullptr) ? 1 : 0;
}

// Options apply in array order, a later one of a kind winning; a wrongly boxed value stops the walk with
// the options before it applied. A maximum left below its minimum is raised to it at the end.
void OrvexEngine_GUILayoutEntry_ApplyOptions(Entry* self, TravikArray* options, const MethodInfo*) {
  if (options == nullptr) return;
  OrvexEngine_GUILayoutEntry_ApplyOptions_ResolveUsages();
  TravikClass* floatClass = OrvexEngine_GUILayoutEntry_ApplyOptions_use_floatClass;
  TravikClass* intClass = OrvexEngine_GUILayoutEntry_ApplyOptions_use_intClass;
  Checked(self);
  for (uint32_t i = 0; i < options->length; ++i) {
    OrvexEngine_GUILayoutOption_o* option = OptionAt(options, i);
    switch (option->kind) {
      case kFixedWidth: {
        const float v = UnboxAs<float>(option->value, floatClass);
        self->minWidth = self->maxWidth = v;
        self->stretchWidth = 0;
        break;
      }
      case kFixedHeight: {
        const float v = UnboxAs<float>(option->value, floatClass);
        self->minHeight = self->maxHeight = v;
        self->stretchHeight = 0;
        break;
      }
      case kMinWidth: {
        const float v = UnboxAs<float>(option->value, floatClass);
        self->minWidth = v;
        if (self->maxWidth < v) self->maxWidth = v;
        break;
      }
      case kMaxWidth: {
        const float v = UnboxAs<float>(option->value, floatClass);
        self->maxWidth = v;
        if (self->minWidth > v) self->minWidth = v;
        self->stretchWidth = 0;
        break;
      }
      case kMinHeight: {
        const float v = UnboxAs<float>(option->value, floatClass);
        self->minHeight = v;
        if (self->maxHeight < v) self->maxHeight = v;
        break;
      }
      case kMaxHeight: {
        const float v = UnboxAs<float>(option->value, floatClass);
        self->maxHeight = v;
        if (self->minHeight > v) self->minHeight = v;
        self->stretchHeight = 0;
        break;
      }
      case kStretchWidth:
        self->stretchWidth = UnboxAs<int32_t>(option->value, intClass);
        break;
      case kStretchHeight:
        self->stretchHeight = UnboxAs<int32_t>(option->value, intClass);
        break;
      default:
        break;
    }
  }
  if (self->maxWidth != 0 && self->maxWidth < self->minWidth) self->maxWidth = self->minWidth;
  if (self->maxHeight != 0 && self->maxHeight < self->minHeight) self->maxHeight = self->minHeight;
}

namespace {

int32_t& Indent(TravikClass* entryClass) {
  return static_cast<OrvexEngine_GUILayoutEntry_StaticFields*>(entryClass->staticFields)->indent;
}
std::string IndentText(TravikClass* entryClass) {
  const int32_t indent = Indent(entryClass);
  return std::string(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
}

std::string EntryText(Entry* self, TravikClass* entryClass) {
  char buffer[256];
  Style* style = self->m_Style;
  const std::string styleName = style != nullptr ? Utf8(OrvexEngine_GUIStyle_get_name(style, nullptr)) : "(no style)";
  std::snprintf(buffer, sizeof buffer, "%s %s at x %g to %g, y %g to %g; width %g to %g%s; height %g to %g%s",
                styleName.c_str(), travik_class_get_name(self->klass), self->rect.m_XMin,
                self->rect.m_XMin + self->rect.m_Width, self->rect.m_YMin, self->rect.m_YMin + self->rect.m_Height,
                self->minWidth, self->maxWidth, self->stretchWidth != 0 ? " (stretches)" : "", self->minHeight,
                self->maxHeight, self->stretchHeight != 0 ? " (stretches)" : "");
  return IndentText(entryClass) + buffer;
}

}  // namespace

TravikString* OrvexEngine_GUILayoutEntry_ToString(Entry* self, const MethodInfo*) {
  OrvexEngine_GUILayoutEntry_ToString_ResolveUsages();
  return travik_string_new_utf8(EntryText(Checked(self), OrvexEngine_GUILayoutEntry_ToString_use_entryClass).c_str());
}

// --- Groups ---

void OrvexEngine_GUILayoutGroup_ctor(Group* self, const MethodInfo*) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  Checked(self)->entries = reinterpret_cast<decltype(self->entries)>(
      orvex_engine::NewList(OrvexEngine_GUILayoutGroup_ctor_use_listClass));
  self->isVertical = true;
  self->resetCoords = false;
  self->spacing = 0;
  self->isWindow = false;
  self->windowID = -1;
  self->cursor = 0;
  self->stretchableCountX = self->stretchableCountY = 100;
  self->hasHeightOption = self->hasWidthOption = false;
  self->childMinWidth = self->childMaxWidth = self->childMinHeight = self->childMaxHeight = 100;
  auto* margin = reinterpret_cast<Offset*>(travik_object_new(OrvexEngine_GUILayoutGroup_ctor_use_offsetClass));
  OrvexEngine_RectOffset_ctor(margin, nullptr);
  self->m_Margin = margin;
  OrvexEngine_GUILayoutEntry_ctor(self, 0, 0, 0, 0, NoneStyle(), nullptr);
}

Offset* OrvexEngine_GUILayoutGroup_get_margin(Group* self, const MethodInfo*) { return Checked(self)->m_Margin; }

void OrvexEngine_GUILayoutGroup_ApplyOptions(Group* self, TravikArray* options, const MethodInfo*) {
  if (options == nullptr) return;
  OrvexEngine_GUILayoutEntry_ApplyOptions(self, options, nullptr);
  OrvexEngine_GUILayoutGroup_ApplyOptions_ResolveUsages();
  for (uint32_t i = 0; i < options->length; ++i) {
    OrvexEngine_GUILayoutOption_o* option = OptionAt(options, i);
    switch (option->kind) {
      case kFixedWidth:
      case kMinWidth:
      case kMaxWidth:
        self->hasWidthOption = true;
        break;
      case kFixedHeight:
      case kMinHeight:
      case kMaxHeight:
        self->hasHeightOption = true;
        break;
      case kSpacing:
        self->spacing =
            static_cast<float>(UnboxAs<int32_t>(option->value, OrvexEngine_GUILayoutGroup_ApplyOptions_use_intClass));
        break;
      default:
        break;
    }
  }
}

// The margin is copied, not shared: the width and height passes write it for groups without a style.
void OrvexEngine_GUILayoutGroup_ApplyStyleSettings(Group* self, Style* style, const MethodInfo*) {
  OrvexEngine_GUILayoutEntry_ApplyStyleSettings(self, style, nullptr);
  const Margins m = Read(OrvexEngine_GUIStyle_get_margin(style, nullptr));
  Offset* own = Checked(self->m_Margin);
  OrvexEngine_RectOffset_set_left(own, m.left, nullptr);
  OrvexEngine_RectOffset_set_right(own, m.right, nullptr);
  OrvexEngine_RectOffset_set_top(own, m.top, nullptr);
  OrvexEngine_RectOffset_set_bottom(own, m.bottom, nullptr);
}

void OrvexEngine_GUILayoutGroup_ResetCursor(Group* self, const MethodInfo*) { Checked(self)->cursor = 0; }

void OrvexEngine_GUILayoutGroup_Add(Group* self, Entry* e, const MethodInfo*) {
  orvex_engine::Add(Entries(self), reinterpret_cast<TravikObject*>(e));
}

Entry* OrvexEngine_GUILayoutGroup_GetNext(Group* self, const MethodInfo*) {
  const int32_t count = EntryCount(self);
  if (self->cursor < count) return EntryAt(self, self->cursor++);
  OrvexEngine_GUILayoutGroup_GetNext_ResolveUsages();
  int32_t cursor = self->cursor;
  int32_t entries = count;
  int32_t rawType = OrvexEngine_Event_get_rawType(CurrentEvent(), nullptr);
  TravikArray* args = travik_array_new(OrvexEngine_GUILayoutGroup_GetNext_use_objectClass, 3);
  auto** slots = static_cast<TravikObject**>(TravikArrayElements(args));
  slots[0] = travik_value_box(OrvexEngine_GUILayoutGroup_GetNext_use_intClass, &cursor);
  slots[1] = travik_value_box(OrvexEngine_GUILayoutGroup_GetNext_use_intClass, &entries);
  slots[2] = travik_value_box(OrvexEngine_GUILayoutGroup_GetNext_use_eventTypeClass, &rawType);
  TravikString* message =
      OrvexEngine_EngineString_Format(nullptr, OrvexEngine_GUILayoutGroup_GetNext_use_pastTheEnd, args, nullptr);
  const std::string text = Utf8(message);
  travik::vm::Exception::RaiseArgumentException(nullptr, text.c_str());
}

void OrvexEngine_GUILayoutGroup_CalcWidth(Group* self, const MethodInfo*) {
  Style* style = Checked(Checked(self)->m_Style);
  const Margins p = PaddingOf(style);
  const int32_t count = EntryCount(self);
  if (count == 0) {
    self->maxWidth = self->minWidth = static_cast<float>(p.horizontal());
    return;
  }
  self->childMinWidth = self->childMaxWidth = 0;
  self->stretchableCountX = 0;
  int32_t left = 0, right = 0;
  bool first = true;
  if (self->isVertical) {
    for (int32_t i = 0; i < count; ++i) {
      Entry* child = EntryAt(self, i);
      CalcWidthOf(child);
      const Margins m = MarginsOf(child);
      if (IsSpace(child)) {
        self->stretchableCountX += child->stretchWidth;
        continue;
      }
      if (first) {
        left = m.left;
        right = m.right;
        first = false;
      } else {
        left = MinInt(m.left, left);
        right = MinInt(m.right, right);
      }
      self->childMinWidth = Max(child->minWidth + static_cast<float>(m.horizontal()), self->childMinWidth);
      self->childMaxWidth = Max(child->maxWidth + static_cast<float>(m.horizontal()), self->childMaxWidth);
      self->stretchableCountX += child->stretchWidth;
    }
    self->childMinWidth -= static_cast<float>(left + right);
    self->childMaxWidth -= static_cast<float>(left + right);
  } else {
    int32_t lastMargin = 0;
    for (int32_t i = 0; i < count; ++i) {
      Entry* child = EntryAt(self, i);
      CalcWidthOf(child);
      const Margins m = MarginsOf(child);
      if (IsSpace(child)) {
        self->childMinWidth += child->minWidth;
        self->childMaxWidth += child->maxWidth;
        self->stretchableCountX += child->stretchWidth;
        continue;
      }
      const int32_t gap = first ? 0 : MaxInt(lastMargin, m.left);
      first = false;
      self->childMinWidth += static_cast<float>(gap) + (child->minWidth + self->spacing);
      self->childMaxWidth += static_cast<float>(gap) + (child->maxWidth + self->spacing);
      lastMargin = m.right;
      self->stretchableCountX += child->stretchWidth;
    }
    self->childMinWidth -= self->spacing;
    self->childMaxWidth -= self->spacing;
    left = MarginsOf(EntryAt(self, 0)).left;
    right = lastMargin;
  }
  int32_t leftPadding, rightPadding;
  if (style != NoneStyle() || self->hasHeightOption) {
    leftPadding = MaxInt(p.left, left);
    rightPadding = MaxInt(p.right, right);
  } else {
    OrvexEngine_RectOffset_set_left(self->m_Margin, left, nullptr);
    OrvexEngine_RectOffset_set_right(self->m_Margin, right, nullptr);
    leftPadding = rightPadding = 0;
  }
  self->minWidth = Max(self->minWidth, self->childMinWidth + static_cast<float>(leftPadding) + static_cast<float>(rightPadding));
  if (self->maxWidth == 0) {
    self->stretchWidth += self->stretchableCountX + (OrvexEngine_GUIStyle_get_stretchWidth(style, nullptr) ? 1 : 0);
    self->maxWidth = self->childMaxWidth + static_cast<float>(leftPadding) + static_cast<float>(rightPadding);
  } else {
    self->stretchWidth = 0;
  }
  self->maxWidth = Max(self->maxWidth, self->minWidth);
  const float fixedWidth = OrvexEngine_GUIStyle_get_fixedWidth(style, nullptr);
  if (fixedWidth != 0) {
    self->maxWidth = self->minWidth = fixedWidth;
    self->stretchWidth = 0;
  }
}

void OrvexEngine_GUILayoutGroup_CalcHeight(Group* self, const MethodInfo*) {
  Style* style = Checked(Checked(self)->m_Style);
  const Margins p = PaddingOf(style);
  const int32_t count = EntryCount(self);
  if (count == 0) {
    self->maxHeight = self->minHeight = static_cast<float>(p.vertical());
    return;
  }
  self->childMinHeight = self->childMaxHeight = 0;
  self->stretchableCountY = 0;
  int32_t top = 0, bottom = 0;
  bool first = true;
  if (self->isVertical) {
    int32_t lastMargin = 0;
    for (int32_t i = 0; i < count; ++i) {
      Entry* child = EntryAt(self, i);
      CalcHeightOf(child);
      const Margins m = MarginsOf(child);
      if (IsSpace(child)) {
        self->childMinHeight += child->minHeight;
        self->childMaxHeight += child->maxHeight;
        self->stretchableCountY += child->stretchHeight;
        continue;
      }
      const int32_t gap = first ? 0 : MaxInt(lastMargin, m.top);
      first = false;
      self->childMinHeight += static_cast<float>(gap) + (child->minHeight + self->spacing);
      self->childMaxHeight += static_cast<float>(gap) + (child->maxHeight + self->spacing);
      lastMargin = m.bottom;
      self->stretchableCountY += child->stretchHeight;
    }
    self->childMinHeight -= self->spacing;
    self->childMaxHeight -= self->spacing;
    top = MarginsOf(EntryAt(self, 0)).top;
    bottom = lastMargin;
  } else {
    for (int32_t i = 0; i < count; ++i) {
      Entry* child = EntryAt(self, i);
      CalcHeightOf(child);
      const Margins m = MarginsOf(child);
      if (IsSpace(child)) {
        self->stretchableCountY += child->stretchHeight;
        continue;
      }
      if (first) {
        top = m.top;
        bottom = m.bottom;
        first = false;
      } else {
        top = MinInt(m.top, top);
        bottom = MinInt(m.bottom, bottom);
      }
      self->childMinHeight = Max(child->minHeight, self->childMinHeight);
      self->childMaxHeight = Max(child->maxHeight, self->childMaxHeight);
      self->stretchableCountY += child->stretchHeight;
    }
  }
  int32_t topPadding, bottomPadding;
  if (style != NoneStyle() || self->hasWidthOption) {
    topPadding = MaxInt(p.top, top);
    bottomPadding = MaxInt(p.bottom, bottom);
  } else {
    OrvexEngine_RectOffset_set_top(self->m_Margin, top, nullptr);
    OrvexEngine_RectOffset_set_bottom(self->m_Margin, bottom, nullptr);
    topPadding = bottomPadding = 0;
  }
  self->minHeight = Max(self->minHeight, self->childMinHeight + static_cast<float>(topPadding) + static_cast<float>(bottomPadding));
  if (self->maxHeight == 0) {
    self->stretchHeight += self->stretchableCountY + (OrvexEngine_GUIStyle_get_stretchHeight(style, nullptr) ? 1 : 0);
    self->maxHeight = self->childMaxHeight + static_cast<float>(topPadding) + static_cast<float>(bottomPadding);
  } else {
    self->stretchHeight = 0;
  }
  self->maxHeight = Max(self->maxHeight, self->minHeight);
  const float fixedHeight = OrvexEngine_GUIStyle_get_fixedHeight(style, nullptr);
  if (fixedHeight != 0) {
    self->maxHeight = self->minHeight = fixedHeight;
    self->stretchHeight = 0;
  }
}

namespace {

// The cross axis: every child spans the group, inside the padding or, without a style, inside the room
// the parent gave plus the margin this group handed out.
void PlaceAcross(Group* self, float origin, float size, bool horizontalAxis) {
  Style* style = self->m_Style;
  const int32_t count = EntryCount(self);
  const bool styled = style != NoneStyle();
  const Margins p = PaddingOf(style);
  const Margins g = Read(self->m_Margin);
  for (int32_t i = 0; i < count; ++i) {
    Entry* child = EntryAt(self, i);
    const Margins m = MarginsOf(child);
    const int32_t mLow = horizontalAxis ? m.left : m.top;
    const int32_t mHigh = horizontalAxis ? m.right : m.bottom;
    float c, extent;
    if (styled) {
      const int32_t low = MaxInt(mLow, horizontalAxis ? p.left : p.top);
      const int32_t high = MaxInt(mHigh, horizontalAxis ? p.right : p.bottom);
      c = origin + static_cast<float>(low);
      extent = size - static_cast<float>(high) - static_cast<float>(low);
    } else {
      const float base = origin - static_cast<float>(horizontalAxis ? g.left : g.top);
      const float room = size + static_cast<float>(horizontalAxis ? g.horizontal() : g.vertical());
      c = base + static_cast<float>(mLow);
      extent = room - static_cast<float>(horizontalAxis ? m.horizontal() : m.vertical());
    }
    if (horizontalAxis) {
      SetHorizontalOf(child, c, child->stretchWidth != 0 ? extent : Clamp(extent, child->minWidth, child->maxWidth));
    } else {
      SetVerticalOf(child, c, child->stretchHeight != 0 ? extent : Clamp(extent, child->minHeight, child->maxHeight));
    }
  }
}

// The stacking axis: one interpolation fraction for all, the rest by stretch units, rounded.
void PlaceAlong(Group* self, float origin, float size, bool horizontalAxis) {
  Style* style = self->m_Style;
  const int32_t count = EntryCount(self);
  if (style != NoneStyle()) {
    const Margins p = PaddingOf(style);
    int32_t low = horizontalAxis ? p.left : p.top;
    int32_t high = horizontalAxis ? p.right : p.bottom;
    if (count > 0) {
      const Margins firstMargin = MarginsOf(EntryAt(self, 0));
      const Margins lastMargin = MarginsOf(EntryAt(self, count - 1));
      low = MaxInt(low, horizontalAxis ? firstMargin.left : firstMargin.top);
      high = MaxInt(high, horizontalAxis ? lastMargin.right : lastMargin.bottom);
    }
    origin += static_cast<float>(low);
    size -= static_cast<float>(high + low);
  }
  size -= self->spacing * static_cast<float>(count - 1);
  const float childMin = horizontalAxis ? self->childMinWidth : self->childMinHeight;
  const float childMax = horizontalAxis ? self->childMaxWidth : self->childMaxHeight;
  const int32_t stretchable = horizontalAxis ? self->stretchableCountX : self->stretchableCountY;
  const float t = childMin == childMax ? 0.0f : Clamp01((size - childMin) / (childMax - childMin));
  const float extra = size > childMax && stretchable > 0 ? (size - childMax) / static_cast<float>(stretchable) : 0.0f;
  int32_t lastMargin = 0;
  bool first = true;
  for (int32_t i = 0; i < count; ++i) {
    Entry* child = EntryAt(self, i);
    const float extent = horizontalAxis
                             ? Lerp(child->minWidth, child->maxWidth, t) + extra * static_cast<float>(child->stretchWidth)
                             : Lerp(child->minHeight, child->maxHeight, t) + extra * static_cast<float>(child->stretchHeight);
    if (!IsSpace(child)) {
      const Margins m = MarginsOf(child);
      origin += static_cast<float>(MaxInt(lastMargin, first ? 0 : (horizontalAxis ? m.left : m.top)));
      lastMargin = horizontalAxis ? m.right : m.bottom;
      first = false;
    }
    if (horizontalAxis)
      SetHorizontalOf(child, Round(origin), Round(extent));
    else
      SetVerticalOf(child, Round(origin), Round(extent));
    origin += extent + self->spacing;
  }
}

}  // namespace

void OrvexEngine_GUILayoutGroup_SetHorizontal(Group* self, float x, float width, const MethodInfo*) {
  OrvexEngine_GUILayoutEntry_SetHorizontal(self, x, width, nullptr);
  Checked(self->m_Style);
  const float x0 = self->resetCoords ? 0.0f : x;
  if (self->isVertical)
    PlaceAcross(self, x0, width, true);
  else
    PlaceAlong(self, x0, width, true);
}

void OrvexEngine_GUILayoutGroup_SetVertical(Group* self, float y, float height, const MethodInfo*) {
  OrvexEngine_GUILayoutEntry_SetVertical(self, y, height, nullptr);
  if (EntryCount(self) == 0) return;
  Checked(self->m_Style);
  const float y0 = self->resetCoords ? 0.0f : y;
  if (self->isVertical)
    PlaceAlong(self, y0, height, false);
  else
    PlaceAcross(self, y0, height, false);
}

TravikString* OrvexEngine_GUILayoutGroup_ToString(Group* self, const MethodInfo*) {
  Checked(self);
  OrvexEngine_GUILayoutGroup_ToString_ResolveUsages();
  TravikClass* entryClass = OrvexEngine_GUILayoutGroup_ToString_use_entryClass;
  const std::string indentation = IndentText(entryClass);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", self->childMinHeight);
  std::string text = indentation + EntryText(self, entryClass) + " [children at least " + buffer + " high] {\n";
  Indent(entryClass) += 4;
  const int32_t count = EntryCount(self);
  for (int32_t i = 0; i < count; ++i) text += Utf8(TextOf(EntryAt(self, i))) + "\n";
  text += indentation + "}";
  Indent(entryClass) -= 4;
  return travik_string_new_utf8(text.c_str());
}

// --- Scroll groups ---

namespace {

// A horizontal bar takes its fixed height and top margin; a vertical one its fixed width and left margin.
float HorizontalBarSpace(Style* bar) {
  Checked(bar);
  return OrvexEngine_GUIStyle_get_fixedHeight(bar, nullptr) +
         static_cast<float>(OrvexEngine_RectOffset_get_top(Checked(OrvexEngine_GUIStyle_get_margin(bar, nullptr)), nullptr));
}
float WidthBesideVerticalBar(float width, Style* bar) {
  Checked(bar);
  return width - OrvexEngine_GUIStyle_get_fixedWidth(bar, nullptr) -
         static_cast<float>(OrvexEngine_RectOffset_get_left(Checked(OrvexEngine_GUIStyle_get_margin(bar, nullptr)), nullptr));
}

}  // namespace

void OrvexEngine_GUIScrollGroup_ctor(ScrollGroup* self, const MethodInfo*) {
  Checked(self)->allowHorizontalScroll = true;
  self->allowVerticalScroll = true;
  OrvexEngine_GUILayoutGroup_ctor(self, nullptr);
}

// The content is measured without limits; the parent is asked for at most 32 unless an option said more.
void OrvexEngine_GUIScrollGroup_CalcWidth(ScrollGroup* self, const MethodInfo*) {
  const float a = Checked(self)->minWidth, b = self->maxWidth;
  self->minWidth = self->maxWidth = 0;
  OrvexEngine_GUILayoutGroup_CalcWidth(self, nullptr);
  self->calcMinWidth = self->minWidth;
  self->calcMaxWidth = self->maxWidth;
  if (a != 0)
    self->minWidth = a;
  else if (self->minWidth > 32)
    self->minWidth = 32;
  if (b != 0) {
    self->maxWidth = b;
    self->stretchWidth = 0;
  }
}

void OrvexEngine_GUIScrollGroup_CalcHeight(ScrollGroup* self, const MethodInfo*) {
  const float a = Checked(self)->minHeight, b = self->maxHeight;
  self->minHeight = self->maxHeight = 0;
  OrvexEngine_GUILayoutGroup_CalcHeight(self, nullptr);
  self->calcMinHeight = self->minHeight;
  self->calcMaxHeight = self->maxHeight;
  if (self->needsHorizontalScrollbar) {
    const float s = HorizontalBarSpace(self->horizontalScrollbar);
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

void OrvexEngine_GUIScrollGroup_SetHorizontal(ScrollGroup* self, float x, float width, const MethodInfo*) {
  float clientWidth = width;
  if (Checked(self)->needsVerticalScrollbar) clientWidth = WidthBesideVerticalBar(width, self->verticalScrollbar);
  self->minWidth = self->calcMinWidth;
  self->maxWidth = self->calcMaxWidth;
  if (clientWidth < self->calcMinWidth) {
    self->needsHorizontalScrollbar = true;
    OrvexEngine_GUILayoutGroup_SetHorizontal(self, x, self->calcMinWidth, nullptr);
    self->rect.m_Width = width;
    self->clientWidth = self->calcMinWidth;
  } else {
    self->needsHorizontalScrollbar = false;
    OrvexEngine_GUILayoutGroup_SetHorizontal(self, x, clientWidth, nullptr);
    self->rect.m_Width = width;
    self->clientWidth = clientWidth;
  }
}

// Content taller than the view needs a vertical bar, which takes width: the content is placed again at
// the narrower width and measured again before its height is set.
void OrvexEngine_GUIScrollGroup_SetVertical(ScrollGroup* self, float y, float height, const MethodInfo*) {
  float availableHeight = height;
  if (Checked(self)->needsHorizontalScrollbar) availableHeight = height - HorizontalBarSpace(self->horizontalScrollbar);
  if (availableHeight < self->calcMinHeight) {
    if (!self->needsHorizontalScrollbar && !self->needsVerticalScrollbar) {
      self->clientWidth = WidthBesideVerticalBar(self->rect.m_Width, self->verticalScrollbar);
      if (self->clientWidth < self->calcMinWidth) self->clientWidth = self->calcMinWidth;
      const float outerWidth = self->rect.m_Width;
      OrvexEngine_GUIScrollGroup_SetHorizontal(self, self->rect.m_XMin, self->clientWidth, nullptr);
      OrvexEngine_GUIScrollGroup_CalcHeight(self, nullptr);
      self->rect.m_Width = outerWidth;
    }
    const float oldMinHeight = self->minHeight, oldMaxHeight = self->maxHeight;
    self->minHeight = self->calcMinHeight;
    self->maxHeight = self->calcMaxHeight;
    OrvexEngine_GUILayoutGroup_SetVertical(self, y, self->calcMinHeight, nullptr);
    self->minHeight = oldMinHeight;
    self->maxHeight = oldMaxHeight;
    self->rect.m_Height = height;
    self->clientHeight = self->calcMinHeight;
  } else {
    self->minHeight = self->calcMinHeight;
    self->maxHeight = self->calcMaxHeight;
    OrvexEngine_GUILayoutGroup_SetVertical(self, y, availableHeight, nullptr);
    self->rect.m_Height = height;
    self->clientHeight = availableHeight;
  }
}
