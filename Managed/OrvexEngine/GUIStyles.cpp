// The handles over the native GUI style and rectangle offsets. A style owns its record; the offsets it
// hands out borrow memory inside that record and keep the style alive through their source reference, so
// their finalizers never free. The finalizers run the base finalizer even when the release raises, then
// let it propagate.
#include <cmath>

#include "OrvexEngine.h"
#include "HandleFinalizer.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

using orvex_engine::ReleaseThenFinalize;

namespace {

// The style's offset indices as the native record orders them; the managed slots are declared border,
// padding, margin, overflow, so each accessor names its own index.
enum OffsetIndex : int32_t { kBorder = 0, kMargin = 1, kPadding = 2, kOverflow = 3 };

// Makes the wrapper on first request and keeps it in the style's own field, which the slot
// reference stands for. Later calls return the same object, so a caller can hold on to it and go
// on addressing the style's record.
OrvexEngine_RectOffset_o* BorrowedOffset(OrvexEngine_GUIStyle_o* style, OrvexEngine_RectOffset_o*& slot,
                                         TravikClass* offsetClass, int32_t index) {
  if (slot == nullptr) {
    // The index is the native one and must belong to the same offset as the slot. A mismatched
    // pair would cache, say, the margin's memory under the padding, and later reads would return
    // it without asking again.
    const intptr_t pointer = OrvexEngine_GUIStyle_GetRectOffsetPtr(style, index, nullptr);
    auto* offset = reinterpret_cast<OrvexEngine_RectOffset_o*>(travik_object_new(offsetClass));
    OrvexEngine_RectOffset_ctor_Borrowed(offset, style, pointer, nullptr);
    // Stored only once the constructor has finished, so if an earlier step raises, the slot stays
    // null and the next call tries afresh.
    slot = offset;
  }
  return slot;
}

// Leaves the background mirror unset. The two callers fill it themselves, because the look-up they
// may use depends on the thread they run on.
OrvexEngine_GUIStyleState_o* BorrowedState(TravikClass* stateClass, OrvexEngine_GUIStyle_o* style, intptr_t source) {
  auto* state = reinterpret_cast<OrvexEngine_GUIStyleState_o*>(travik_object_new(stateClass));
  OrvexEngine_GUIStyleState_ctor_Borrowed(state, style, source, nullptr);
  return state;
}

void AssignOffset(OrvexEngine_GUIStyle_o* style, int32_t index, OrvexEngine_RectOffset_o* value) {
  // The value is dereferenced on the next line to get its native pointer, so null is turned into
  // the managed exception first.
  if (value == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Passes the native pointer on and leaves the managed slot as it is. The cached wrapper points
  // into the style's record, not at the value's, so the getter does not start returning the object
  // that was assigned.
  OrvexEngine_GUIStyle_AssignRectOffset(style, index, value->m_Ptr, nullptr);
}

}  // namespace

// Leaves the source style unset, which marks the object as the owner of the record from Init and
// lets the finalizer release it.
void OrvexEngine_RectOffset_ctor(OrvexEngine_RectOffset_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_RectOffset_Init(self, nullptr);
}
void OrvexEngine_RectOffset_ctor_Borrowed(OrvexEngine_RectOffset_o* self, OrvexEngine_GUIStyle_o* sourceStyle,
                                          intptr_t source, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  // Does not call Init: the pointer already leads into the style's record, and a record made here
  // would be lost as soon as the field was overwritten.
  self->m_Ptr = source;
  // This reference does two jobs. It keeps the style, and with it the memory behind the pointer,
  // reachable while the offset is in use, and it tells the finalizer that the record is not this
  // object's own.
  self->m_SourceStyle = sourceStyle;
}
void OrvexEngine_RectOffset_ctor_Values(OrvexEngine_RectOffset_o* self, int32_t left, int32_t right, int32_t top,
                                        int32_t bottom, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  // Init has to come before the four setters, since they work on the native record it provides.
  // The arguments run left, right, top, bottom.
  OrvexEngine_RectOffset_Init(self, nullptr);
  OrvexEngine_RectOffset_set_left(self, left, nullptr);
  OrvexEngine_RectOffset_set_right(self, right, nullptr);
  OrvexEngine_RectOffset_set_top(self, top, nullptr);
  OrvexEngine_RectOffset_set_bottom(self, bottom, nullptr);
}
// A borrowed record belongs to its style: freeing it here would free memory inside the style's record.
void OrvexEngine_RectOffset_Finalize(OrvexEngine_RectOffset_o* self, const MethodInfo*) {
  // The release step goes in as a lambda so that the helper can still run the base finalizer when
  // Cleanup raises. For a borrowed offset the lambda does nothing, so it makes no difference
  // whether the style or the offset is finalized first.
  ReleaseThenFinalize(self, [self] {
    if (self->m_SourceStyle == nullptr) OrvexEngine_RectOffset_Cleanup(self, nullptr);
  });
}
// The rectangle arrives by value and goes on by address, so the module works on this call's own
// copy. The answer comes back through the second pointer, which starts zeroed.
OrvexEngine_Rect_t OrvexEngine_RectOffset_Add(OrvexEngine_RectOffset_o* self, OrvexEngine_Rect_t rect, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_RectOffset_INTERNAL_CALL_Add(nullptr, self, &rect, &value, nullptr);
  return value;
}
// The counterpart of Add, with the same exchange: the address of a local copy goes in and the
// result is written to a local.
OrvexEngine_Rect_t OrvexEngine_RectOffset_Remove(OrvexEngine_RectOffset_o* self, OrvexEngine_Rect_t rect,
                                                 const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_RectOffset_INTERNAL_CALL_Remove(nullptr, self, &rect, &value, nullptr);
  return value;
}
TravikString* OrvexEngine_RectOffset_ToString(OrvexEngine_RectOffset_o* self, const MethodInfo*) {
  OrvexEngine_RectOffset_ToString_ResolveUsages();
  // Read in the order left, right, top, bottom, which is the order the format string's arguments
  // take. Rearranging the list would print numbers under the wrong side.
  int32_t values[] = {OrvexEngine_RectOffset_get_left(self, nullptr), OrvexEngine_RectOffset_get_right(self, nullptr),
                            OrvexEngine_RectOffset_get_top(self, nullptr), OrvexEngine_RectOffset_get_bottom(self, nullptr)};
  TravikArray* args = travik_array_new(OrvexEngine_RectOffset_ToString_use_objectClass, 4);
  // The argument array holds objects, so each integer is boxed from its place in the local array.
  for (int i = 0; i < 4; ++i)
    static_cast<TravikObject**>(TravikArrayElements(args))[i] =
        travik_value_box(OrvexEngine_RectOffset_ToString_use_intClass, &values[i]);
  return OrvexEngine_EngineString_Format(nullptr, OrvexEngine_RectOffset_ToString_use_format, args, nullptr);
}

// Like the borrowed offset, it takes an existing pointer without calling Init, and the source
// style both keeps the record alive and marks it as not owned.
void OrvexEngine_GUIStyleState_ctor_Borrowed(OrvexEngine_GUIStyleState_o* self, OrvexEngine_GUIStyle_o* sourceStyle,
                                             intptr_t source, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_SourceStyle = sourceStyle;
  self->m_Ptr = source;
}
// The owning form: Init supplies the record, and because the source style stays unset the
// finalizer gives it back.
void OrvexEngine_GUIStyleState_ctor(OrvexEngine_GUIStyleState_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_GUIStyleState_Init(self, nullptr);
}
OrvexEngine_GUIStyleState_o* OrvexEngine_GUIStyleState_GetGUIStyleState(TravikObject*, OrvexEngine_GUIStyle_o* style,
                                                                       intptr_t source, const MethodInfo*) {
  OrvexEngine_GUIStyleState_GetGUIStyleState_ResolveUsages();
  // The wrapper needs its native pointer before the background can be asked for, hence
  // construction first and the mirror second.
  OrvexEngine_GUIStyleState_o* state =
      BorrowedState(OrvexEngine_GUIStyleState_GetGUIStyleState_use_stateClass, style, source);
  // Keeps a managed reference to the texture in the wrapper, so the texture object stays reachable
  // for as long as the wrapper does.
  state->m_Background = OrvexEngine_GUIStyleState_GetBackgroundInternal(state, nullptr);
  return state;
}
// On the loading thread: the background is looked up among the objects already in memory only.
OrvexEngine_GUIStyleState_o* OrvexEngine_GUIStyleState_ProduceGUIStyleStateFromDeserialization(
    TravikObject*, OrvexEngine_GUIStyle_o* style, intptr_t source, const MethodInfo*) {
  OrvexEngine_GUIStyleState_ProduceGUIStyleStateFromDeserialization_ResolveUsages();
  OrvexEngine_GUIStyleState_o* state =
      BorrowedState(OrvexEngine_GUIStyleState_ProduceGUIStyleStateFromDeserialization_use_stateClass, style, source);
  // Differs from GetGUIStyleState in this one call. Replacing it with the ordinary look-up would
  // run that look-up on the loading thread.
  state->m_Background = OrvexEngine_GUIStyleState_GetBackgroundInternalFromDeserialization(state, nullptr);
  return state;
}
// A borrowed record belongs to its style, as with the offsets.
void OrvexEngine_GUIStyleState_Finalize(OrvexEngine_GUIStyleState_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] {
    // An unset source style means that this object owns the record. Without the test, a state
    // taken from a style would release memory inside the style's record while the style may still
    // be drawing with it.
    if (self->m_SourceStyle == nullptr) OrvexEngine_GUIStyleState_Cleanup(self, nullptr);
  });
}
// Asks the module instead of returning the mirror field, so a background changed on the native
// side is seen. The mirror is there to hold the reference.
OrvexEngine_Texture2D_o* OrvexEngine_GUIStyleState_get_background(OrvexEngine_GUIStyleState_o* self, const MethodInfo*) {
  return OrvexEngine_GUIStyleState_GetBackgroundInternal(self, nullptr);
}
void OrvexEngine_GUIStyleState_set_background(OrvexEngine_GUIStyleState_o* self, OrvexEngine_Texture2D_o* value,
                                              const MethodInfo*) {
  // The native side is set first. If that call raises, the mirror still names the previous texture
  // and the two do not drift apart.
  OrvexEngine_GUIStyleState_SetBackgroundInternal(self, value, nullptr);
  self->m_Background = value;
}
void OrvexEngine_GUIStyleState_set_textColor(OrvexEngine_GUIStyleState_o* self, OrvexEngine_Color_t value, const MethodInfo*) {
  // The colour travels by address. It is this function's own copy, which stays valid for the
  // length of the call.
  OrvexEngine_GUIStyleState_INTERNAL_set_textColor(self, &value, nullptr);
}

// Init provides the record that the style owns, which the offsets and states later point into.
// Accessors that reach the module depend on it having run.
void OrvexEngine_GUIStyle_ctor(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_GUIStyle_Init(self, nullptr);
}
void OrvexEngine_GUIStyle_ctor_Copy(OrvexEngine_GUIStyle_o* self, OrvexEngine_GUIStyle_o* other, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  // The source is checked before InitCopy, which is given both styles. The base constructor has
  // run by then, so the exception leaves after that step and before a copy is begun.
  if (other == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_GUIStyle_InitCopy(self, other, nullptr);
}
void OrvexEngine_GUIStyle_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIStyle_cctor_ResolveUsages();
  auto* statics = static_cast<OrvexEngine_GUIStyle_StaticFields*>(OrvexEngine_GUIStyle_cctor_use_styleClass->staticFields);
  // Keyboard focus shows unless something switches this off. DrawWithTextSelection combines the
  // flag with its own focus test, which is why it runs the static constructor before reading it.
  statics->showKeyboardFocus = true;
}
void OrvexEngine_GUIStyle_Finalize(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  // No source test is needed here, unlike in the offsets and states: a style is the owner of its
  // record whichever constructor made it.
  ReleaseThenFinalize(self, [self] { OrvexEngine_GUIStyle_Cleanup(self, nullptr); });
}
// Called by the loader once it filled the native style, on the loading thread: the font mirror and the
// eight state wrappers are made again with the look-ups that are safe there. The offsets' wrappers point
// into the record and stay right.
void OrvexEngine_GUIStyle_InternalOnAfterDeserialize(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  OrvexEngine_GUIStyle_InternalOnAfterDeserialize_ResolveUsages();
  // The managed mirror was not touched by the loader's writes into the native record, so it is
  // fetched again here.
  self->m_FontInternal = OrvexEngine_GUIStyle_GetFontInternalDuringLoadingThread(self, nullptr);
  // The position in this list is the native state index, 0 for normal up to 7 for onFocused. It
  // has to agree with the numbers given to the state accessors further down, or a wrapper would
  // land in another state's slot.
  OrvexEngine_GUIStyleState_o** slots[] = {&self->m_Normal,   &self->m_Hover,   &self->m_Active,   &self->m_Focused,
                                           &self->m_OnNormal, &self->m_OnHover, &self->m_OnActive, &self->m_OnFocused};
  // Overwrites the slots even when they hold a wrapper, because an old wrapper's background mirror
  // may name a texture from before the load. A wrapper that a caller kept from earlier is
  // therefore no longer the one the getter returns.
  for (int32_t index = 0; index < 8; ++index)
    *slots[index] = OrvexEngine_GUIStyleState_ProduceGUIStyleStateFromDeserialization(
        nullptr, self, OrvexEngine_GUIStyle_GetStyleStatePtr(self, index, nullptr), nullptr);
}

// The states' slots in the native order: normal, hover, active, focused, then the four "on" forms.
#define ORVEX_GUISTYLE_STATE(property, slot, index)                                                           \
  OrvexEngine_GUIStyleState_o* OrvexEngine_GUIStyle_get_##property(OrvexEngine_GUIStyle_o* self, const MethodInfo*) { \
    if (self->slot == nullptr)                                                                                 \
      self->slot = OrvexEngine_GUIStyleState_GetGUIStyleState(                                                 \
          nullptr, self, OrvexEngine_GUIStyle_GetStyleStatePtr(self, index, nullptr), nullptr);                \
    return self->slot;                                                                                         \
  }                                                                                                            \
  void OrvexEngine_GUIStyle_set_##property(OrvexEngine_GUIStyle_o* self, OrvexEngine_GUIStyleState_o* value,    \
                                           const MethodInfo*) {                                                \
    if (value == nullptr) travik::vm::Exception::RaiseNullReferenceException();                                \
    OrvexEngine_GUIStyle_AssignStyleState(self, index, value->m_Ptr, nullptr);                                 \
  }
// The getter makes its wrapper on first use and caches it, so repeated reads return the same
// object. The setter raises for null, then passes the value's native pointer on and leaves the
// cached wrapper in place. Style and index must stay paired as in the list used after loading:
// index 4 is onNormal in both.
ORVEX_GUISTYLE_STATE(normal, m_Normal, 0)
ORVEX_GUISTYLE_STATE(hover, m_Hover, 1)
ORVEX_GUISTYLE_STATE(active, m_Active, 2)
ORVEX_GUISTYLE_STATE(focused, m_Focused, 3)
ORVEX_GUISTYLE_STATE(onNormal, m_OnNormal, 4)
ORVEX_GUISTYLE_STATE(onHover, m_OnHover, 5)
ORVEX_GUISTYLE_STATE(onActive, m_OnActive, 6)
ORVEX_GUISTYLE_STATE(onFocused, m_OnFocused, 7)
#undef ORVEX_GUISTYLE_STATE

#define ORVEX_GUISTYLE_OFFSET(property, slot, index)                                                       \
  OrvexEngine_RectOffset_o* OrvexEngine_GUIStyle_get_##property(OrvexEngine_GUIStyle_o* self, const MethodInfo*) { \
    OrvexEngine_GUIStyle_get_##property##_ResolveUsages();                                                  \
    return BorrowedOffset(self, self->slot, OrvexEngine_GUIStyle_get_##property##_use_offsetClass, index);  \
  }                                                                                                         \
  void OrvexEngine_GUIStyle_set_##property(OrvexEngine_GUIStyle_o* self, OrvexEngine_RectOffset_o* value,   \
                                           const MethodInfo*) {                                             \
    AssignOffset(self, index, value);                                                                       \
  }
ORVEX_GUISTYLE_OFFSET(border, m_Border, kBorder)
ORVEX_GUISTYLE_OFFSET(margin, m_Margin, kMargin)
ORVEX_GUISTYLE_OFFSET(padding, m_Padding, kPadding)
ORVEX_GUISTYLE_OFFSET(overflow, m_Overflow, kOverflow)
#undef ORVEX_GUISTYLE_OFFSET

OrvexEngine_Vector2_t OrvexEngine_GUIStyle_get_contentOffset(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  // The module writes the vector through a pointer, so the result needs a local of its own, zeroed
  // beforehand.
  OrvexEngine_Vector2_t value{};
  OrvexEngine_GUIStyle_INTERNAL_get_contentOffset(self, &value, nullptr);
  return value;
}
// Passes the address of its parameter, a copy made for this call, so the caller's vector is not
// exposed to the module.
void OrvexEngine_GUIStyle_set_contentOffset(OrvexEngine_GUIStyle_o* self, OrvexEngine_Vector2_t value, const MethodInfo*) {
  OrvexEngine_GUIStyle_INTERNAL_set_contentOffset(self, &value, nullptr);
}

// Image above text (2) keeps the height of the image; otherwise wrapped text grows with a narrower width.
bool OrvexEngine_GUIStyle_get_isHeightDependantOnWidth(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  // The tests stop at the first that fails. A fixed height of 40 answers false straight away,
  // whatever the wrapping; with no fixed height and wrapping on, an image position of 2 still
  // answers false and the other values answer true.
  return OrvexEngine_GUIStyle_get_fixedHeight(self, nullptr) == 0 && OrvexEngine_GUIStyle_get_wordWrap(self, nullptr) &&
         OrvexEngine_GUIStyle_get_imagePosition(self, nullptr) != 2;
}

OrvexEngine_GUIStyle_o* OrvexEngine_GUIStyle_get_none(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIStyle_get_none_ResolveUsages();
  TravikClass* styleClass = OrvexEngine_GUIStyle_get_none_use_styleClass;
  // Needed before the statics are read, since this getter can be the first use of the class.
  travik::vm::Runtime::RunStaticConstructor(styleClass);
  auto* statics = static_cast<OrvexEngine_GUIStyle_StaticFields*>(styleClass->staticFields);
  // Made on the first call and returned from then on. Callers share this one object, so a change
  // made through it shows wherever the empty style is used.
  if (statics->s_None == nullptr) {
    auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik_object_new(styleClass));
    OrvexEngine_GUIStyle_ctor(style, nullptr);
    statics->s_None = style;
  }
  return statics->s_None;
}

// A fixed size wins; otherwise the content plus the padding, summed left to right, rounded up.
OrvexEngine_Vector2_t OrvexEngine_GUIStyle_CalcScreenSize(OrvexEngine_GUIStyle_o* self, OrvexEngine_Vector2_t contentSize,
                                                          const MethodInfo*) {
  // Fetched through the getter, which creates the wrapper if the padding has not been read before.
  // This happens even when both sizes are fixed and the padding plays no part.
  OrvexEngine_RectOffset_o* padding = OrvexEngine_GUIStyle_get_padding(self, nullptr);
  const float fixedWidth = OrvexEngine_GUIStyle_get_fixedWidth(self, nullptr);
  const float fixedHeight = OrvexEngine_GUIStyle_get_fixedHeight(self, nullptr);
  OrvexEngine_Vector2_t size{};
  // Zero stands for "not fixed". Each axis decides for itself, so a style with a fixed width of 80
  // and no fixed height gives exactly 80 across, neither padded nor rounded, and a computed
  // height.
  if (fixedWidth != 0) {
    size.x = fixedWidth;
  } else {
    // With content 100.2 wide, left 4 and right 6, the sum goes to 104.2, then 110.2, and rounds
    // up to 111. The padding is added in two steps because float addition depends on its order,
    // and a tiny difference next to a whole number would move the result by a full pixel.
    float width = contentSize.x + static_cast<float>(OrvexEngine_RectOffset_get_left(padding, nullptr));
    width += static_cast<float>(OrvexEngine_RectOffset_get_right(padding, nullptr));
    size.x = std::ceil(width);
  }
  if (fixedHeight != 0) {
    size.y = fixedHeight;
  } else {
    // The same sum on the other axis, top before bottom: 20 with 3 and 3 gives 26, which is whole
    // already and stays 26.
    float height = contentSize.y + static_cast<float>(OrvexEngine_RectOffset_get_top(padding, nullptr));
    height += static_cast<float>(OrvexEngine_RectOffset_get_bottom(padding, nullptr));
    size.y = std::ceil(height);
  }
  return size;
}

TravikString* OrvexEngine_GUIStyle_ToString(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  OrvexEngine_GUIStyle_ToString_ResolveUsages();
  TravikArray* args = travik_array_new(OrvexEngine_GUIStyle_ToString_use_objectClass, 1);
  // The name is a managed string and so an object already, which is why it goes into the argument
  // array without boxing.
  static_cast<TravikObject**>(TravikArrayElements(args))[0] =
      reinterpret_cast<TravikObject*>(OrvexEngine_GUIStyle_get_name(self, nullptr));
  return OrvexEngine_EngineString_Format(nullptr, OrvexEngine_GUIStyle_ToString_use_format, args, nullptr);
}

// Goes through the Internal accessor, which does the exchange with the module, so there is a
// single place where the vector crosses over. The setter below is arranged the same way.
OrvexEngine_Vector2_t OrvexEngine_GUIStyle_get_clipOffset(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  return OrvexEngine_GUIStyle_get_Internal_clipOffset(self, nullptr);
}
void OrvexEngine_GUIStyle_set_clipOffset(OrvexEngine_GUIStyle_o* self, OrvexEngine_Vector2_t value, const MethodInfo*) {
  OrvexEngine_GUIStyle_set_Internal_clipOffset(self, value, nullptr);
}
OrvexEngine_Vector2_t OrvexEngine_GUIStyle_get_Internal_clipOffset(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  OrvexEngine_Vector2_t value{};
  OrvexEngine_GUIStyle_INTERNAL_get_Internal_clipOffset(self, &value, nullptr);
  return value;
}
void OrvexEngine_GUIStyle_set_Internal_clipOffset(OrvexEngine_GUIStyle_o* self, OrvexEngine_Vector2_t value,
                                                  const MethodInfo*) {
  OrvexEngine_GUIStyle_INTERNAL_set_Internal_clipOffset(self, &value, nullptr);
}

OrvexEngine_Font_o* OrvexEngine_GUIStyle_get_font(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  // Reads the module's font and not the mirror, so the two can differ for a moment without the
  // caller seeing the older one.
  return OrvexEngine_GUIStyle_GetFontInternal(self, nullptr);
}
void OrvexEngine_GUIStyle_set_font(OrvexEngine_GUIStyle_o* self, OrvexEngine_Font_o* value, const MethodInfo*) {
  // Native side first, mirror second: a raise in the first call leaves the mirror as it was. The
  // mirror then keeps the font object reachable from the style.
  OrvexEngine_GUIStyle_SetFontInternal(self, value, nullptr);
  self->m_FontInternal = value;
}

// Whole pixels, halves to the even neighbour as every GUI coordinate.
float OrvexEngine_GUIStyle_get_lineHeight(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  // Under the default rounding mode 14.5 becomes 14 and 15.5 becomes 16. std::round would give 15
  // for the first, which would put lines a pixel away from coordinates rounded the other way.
  return std::nearbyint(OrvexEngine_GUIStyle_Internal_GetLineHeight(nullptr, self->m_Ptr, nullptr));
}

// Drawing. The flag forms fill the argument record the module reads; the control forms let the module
// work the flags out from the control's ID.
void OrvexEngine_GUIStyle_Internal_Draw_Flags(TravikObject*, intptr_t target, OrvexEngine_Rect_t position,
                                              OrvexEngine_GUIContent_o* content, bool isHover, bool isActive, bool on,
                                              bool hasKeyboardFocus, const MethodInfo*) {
  // Zeroed on creation, so a field that is not assigned below reaches the module as zero and not
  // as leftover stack memory. The record lives on the stack and is valid during the call only.
  OrvexEngine_Internal_DrawArguments_t arguments{};
  arguments.target = target;
  arguments.position = position;
  // The record keeps its flags as numbers, and each bool is written out as exactly 1 or 0.
  arguments.isHover = isHover ? 1 : 0;
  arguments.isActive = isActive ? 1 : 0;
  arguments.on = on ? 1 : 0;
  arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
  OrvexEngine_GUIStyle_Internal_Draw(nullptr, content, &arguments, nullptr);
}
void OrvexEngine_GUIStyle_Draw(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position, bool isHover, bool isActive,
                               bool on, bool hasKeyboardFocus, const MethodInfo*) {
  OrvexEngine_GUIStyle_Draw_ResolveUsages();
  TravikClass* contentClass = OrvexEngine_GUIStyle_Draw_use_contentClass;
  // The shared empty content is a static of another class. Without this call, a draw made before
  // that class was first used could read the field while it is still unset.
  travik::vm::Runtime::RunStaticConstructor(contentClass);
  OrvexEngine_GUIContent_o* none = static_cast<OrvexEngine_GUIContent_StaticFields*>(contentClass->staticFields)->none;
  OrvexEngine_GUIStyle_Internal_Draw_Flags(nullptr, self->m_Ptr, position, none, isHover, isActive, on, hasKeyboardFocus,
                                           nullptr);
}
void OrvexEngine_GUIStyle_Draw_Text(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position, TravikString* text,
                                    bool isHover, bool isActive, bool on, bool hasKeyboardFocus, const MethodInfo*) {
  // The text is wrapped in a content object by Temp so that this overload can share the path that
  // fills the record. The flags are passed through unchanged.
  OrvexEngine_GUIStyle_Internal_Draw_Flags(nullptr, self->m_Ptr, position, OrvexEngine_GUIContent_Temp(nullptr, text, nullptr),
                                           isHover, isActive, on, hasKeyboardFocus, nullptr);
}
void OrvexEngine_GUIStyle_Draw_Image(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position, OrvexEngine_Texture_o* image,
                                     bool isHover, bool isActive, bool on, bool hasKeyboardFocus, const MethodInfo*) {
  // The image version of the same arrangement, differing from the text form in the Temp call that
  // makes the content.
  OrvexEngine_GUIStyle_Internal_Draw_Flags(nullptr, self->m_Ptr, position,
                                           OrvexEngine_GUIContent_Temp_Image(nullptr, image, nullptr), isHover, isActive, on,
                                           hasKeyboardFocus, nullptr);
}
void OrvexEngine_GUIStyle_Draw_Content(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position,
                                       OrvexEngine_GUIContent_o* content, bool isHover, bool isActive, bool on,
                                       bool hasKeyboardFocus, const MethodInfo*) {
  // Takes the caller's content as it is and makes no wrapper. The other three flag overloads
  // differ from this one only in where the content comes from.
  OrvexEngine_GUIStyle_Internal_Draw_Flags(nullptr, self->m_Ptr, position, content, isHover, isActive, on, hasKeyboardFocus,
                                           nullptr);
}
void OrvexEngine_GUIStyle_Draw_Control(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position,
                                       OrvexEngine_GUIContent_o* content, int32_t controlID, const MethodInfo*) {
  // The short form means "not on" and leaves the null check on the content to the longer one.
  OrvexEngine_GUIStyle_Draw_ControlOn(self, position, content, controlID, false, nullptr);
}
void OrvexEngine_GUIStyle_Draw_ControlOn(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position,
                                         OrvexEngine_GUIContent_o* content, int32_t controlID, bool on, const MethodInfo*) {
  OrvexEngine_GUIStyle_Draw_ControlOn_ResolveUsages();
  // A null content is logged and the draw is skipped, so the caller's GUI pass goes on where an
  // exception would have ended it.
  if (content == nullptr) {
    OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_GUIStyle_Draw_ControlOn_use_nullContent),
                               nullptr);
    return;
  }
  // Only the ID and the on state are sent. Hover, active and focus are not passed here, in
  // contrast to the flag overloads, which state them.
  OrvexEngine_GUIStyle_Internal_Draw2(nullptr, self->m_Ptr, position, content, controlID, on, nullptr);
}
void OrvexEngine_GUIStyle_Internal_Draw2(TravikObject*, intptr_t style, OrvexEngine_Rect_t position,
                                         OrvexEngine_GUIContent_o* content, int32_t controlID, bool on, const MethodInfo*) {
  // Takes a rectangle by value and turns it into an address for the native entry. The prefix label
  // form below does the same, and the cursor form does it for the colour too.
  OrvexEngine_GUIStyle_INTERNAL_CALL_Internal_Draw2(nullptr, style, &position, content, controlID, on, nullptr);
}
void OrvexEngine_GUIStyle_Internal_DrawPrefixLabel(TravikObject*, intptr_t style, OrvexEngine_Rect_t position,
                                                   OrvexEngine_GUIContent_o* content, int32_t controlID, bool on,
                                                   const MethodInfo*) {
  OrvexEngine_GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(nullptr, style, &position, content, controlID, on, nullptr);
}
void OrvexEngine_GUIStyle_Internal_DrawCursor(TravikObject*, intptr_t target, OrvexEngine_Rect_t position,
                                              OrvexEngine_GUIContent_o* content, int32_t pos, OrvexEngine_Color_t cursorColor,
                                              const MethodInfo*) {
  // Both the rectangle and the colour are parameters of this call, so their addresses hold until
  // it returns, which is as long as this call lends them.
  OrvexEngine_GUIStyle_INTERNAL_CALL_Internal_DrawCursor(nullptr, target, &position, content, pos, &cursorColor, nullptr);
}

// Cursor geometry through the module (the measures are the layout's, in GUILayoutMeasures.cpp).
int32_t OrvexEngine_GUIStyle_GetNumCharactersThatFitWithinWidth(OrvexEngine_GUIStyle_o* self, TravikString* text, float width,
                                                                const MethodInfo*) {
  // Hands over the native pointer instead of the style object, as the other static module calls
  // here do.
  return OrvexEngine_GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(nullptr, self->m_Ptr, text, width, nullptr);
}
OrvexEngine_Vector2_t OrvexEngine_GUIStyle_GetCursorPixelPosition(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position,
                                                                  OrvexEngine_GUIContent_o* content, int32_t cursorStringIndex,
                                                                  const MethodInfo*) {
  // The position comes back through a pointer and starts at zero. This turns a string index into a
  // point; GetCursorStringIndex goes the other way, from a point to an index.
  OrvexEngine_Vector2_t value{};
  OrvexEngine_GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(nullptr, self->m_Ptr, &position, content,
                                                                     cursorStringIndex, &value, nullptr);
  return value;
}
int32_t OrvexEngine_GUIStyle_GetCursorStringIndex(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position,
                                                  OrvexEngine_GUIContent_o* content,
                                                  OrvexEngine_Vector2_t cursorPixelPosition, const MethodInfo*) {
  // Both the rectangle and the point go by address, while the index is small enough to come back
  // as the return value.
  return OrvexEngine_GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(nullptr, self->m_Ptr, &position, content,
                                                                         &cursorPixelPosition, nullptr);
}

// A style named in a control call: looked up in the current skin, or the skin's error style when no skin
// is current.
OrvexEngine_GUIStyle_o* OrvexEngine_GUIStyle_op_Implicit(TravikObject*, TravikString* str, const MethodInfo*) {
  OrvexEngine_GUIStyle_op_Implicit_ResolveUsages();
  TravikClass* skinClass = OrvexEngine_GUIStyle_op_Implicit_use_skinClass;
  travik::vm::Runtime::RunStaticConstructor(skinClass);
  OrvexEngine_GUISkin_o* current = static_cast<OrvexEngine_GUISkin_StaticFields*>(skinClass->staticFields)->current;
  // Catches a skin that was destroyed as well as a null one, which a plain pointer test would
  // miss. The problem is logged, and the error style keeps the control call going.
  if (!OrvexEngine_Object_op_Implicit(nullptr, current, nullptr)) {
    OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_GUIStyle_op_Implicit_use_noSkin), nullptr);
    return OrvexEngine_GUISkin_get_error(nullptr, nullptr);
  }
  // GetStyle falls back to the error style for an unknown name, so a caller gets a style either
  // way. A null name raises there once a skin is current.
  return OrvexEngine_GUISkin_GetStyle(current, str, nullptr);
}

// The cursor and selection. Their colours and the flash speed are the current skin's settings; a call
// with no skin current (outside a GUI pass) finds no settings, as reading them would.
namespace {

OrvexEngine_GUISettings_o* CurrentSkinSettings(TravikClass* skinClass) {
  travik::vm::Runtime::RunStaticConstructor(skinClass);
  OrvexEngine_GUISkin_o* skin = static_cast<OrvexEngine_GUISkin_StaticFields*>(skinClass->staticFields)->current;
  // Either link may be missing, the skin or its settings, and both end in the same managed
  // exception. Callers can then use the result without testing it.
  if (skin == nullptr || skin->m_Settings == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return skin->m_Settings;
}

// The settings' colour in the first half of each flash (always when the cursor does not flash), clear in
// the second.
OrvexEngine_Color_t CursorColor(OrvexEngine_GUISettings_o* settings) {
  // Despite its name the value acts as the length of a full flash in seconds, as the division
  // below shows: a larger number flashes more slowly.
  const float speed = OrvexEngine_GUISettings_get_cursorFlashSpeed(settings, nullptr);
  const OrvexEngine_Color_t colour = OrvexEngine_GUISettings_get_cursorColor(settings, nullptr);
  // Leaves before the division. With a speed of zero std::fmod yields NaN, the comparison with 0.5
  // is then false, and the cursor would stay clear for good.
  if (speed == 0.0f) return colour;
  // Time counts from the flash offset and not from startup, so moving the offset to the present
  // begins a new flash with its visible half.
  const float since = OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr) -
                      OrvexEngine_GUIStyle_Internal_GetCursorFlashOffset(nullptr, nullptr);
  // The share of the current flash that has passed. With a speed of 2 and 5.5 seconds gone, the
  // remainder is 1.5 and the phase 0.75, so the cursor is clear; at 4.6 seconds the phase is 0.3
  // and the colour shows.
  const float phase = std::fmod(since, speed) / speed;
  return phase < 0.5f ? colour : OrvexEngine_Color_t{0, 0, 0, 0};
}

}  // namespace

void OrvexEngine_GUIStyle_DrawCursor(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position, OrvexEngine_GUIContent_o* content,
                                     int32_t controlID, int32_t character, const MethodInfo*) {
  OrvexEngine_GUIStyle_DrawCursor_ResolveUsages();
  (void)controlID;
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  constexpr int32_t kRepaint = 7;
  // Drawing belongs to the repaint event, so the layout and input passes leave here. The settings
  // are read after this test, which means that a call outside a repaint returns quietly even when
  // no skin is current.
  if (current == nullptr || OrvexEngine_Event_get_type(current, nullptr) != kRepaint) return;
  // The flash is settled here. In the clear half the draw call is still made, with a colour whose
  // alpha is 0.
  const OrvexEngine_Color_t colour = CursorColor(CurrentSkinSettings(OrvexEngine_GUIStyle_DrawCursor_use_skinClass));
  OrvexEngine_GUIStyle_Internal_DrawCursor(nullptr, self->m_Ptr, position, content, character, colour, nullptr);
}

void OrvexEngine_GUIStyle_DrawWithTextSelection_Plain(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position,
                                                      OrvexEngine_GUIContent_o* content, int32_t controlID, int32_t first,
                                                      int32_t last, const MethodInfo*) {
  // Supplies false for the composition flag, so the selection is drawn in the ordinary way, and
  // leaves the checks to the full form.
  OrvexEngine_GUIStyle_DrawWithTextSelection(self, position, content, controlID, first, last, false, nullptr);
}

void OrvexEngine_GUIStyle_DrawWithTextSelection(OrvexEngine_GUIStyle_o* self, OrvexEngine_Rect_t position,
                                                OrvexEngine_GUIContent_o* content, int32_t controlID, int32_t first,
                                                int32_t last, bool drawSelectionAsComposition, const MethodInfo*) {
  OrvexEngine_GUIStyle_DrawWithTextSelection_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Read before the record is filled, so a missing skin raises before the module is called. The
  // same settings then serve both colours.
  OrvexEngine_GUISettings_o* settings = CurrentSkinSettings(OrvexEngine_GUIStyle_DrawWithTextSelection_use_skinClass);
  OrvexEngine_Internal_DrawWithTextSelectionArguments_t arguments{};
  arguments.target = self->m_Ptr;
  arguments.position = position;
  // The two positions are passed on in the order given; nothing here swaps them when the first is
  // the larger.
  arguments.firstPos = first;
  arguments.lastPos = last;
  // Uses the same flash rule as DrawCursor, so a cursor drawn along with a selection blinks in
  // step with one drawn alone.
  arguments.cursorColor = CursorColor(settings);
  arguments.selectionColor = OrvexEngine_GUISettings_get_selectionColor(settings, nullptr);
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  // The mouse position comes from the event, so without a current event the hover flag is 0 and
  // the rectangle is not tested.
  arguments.isHover =
      current != nullptr && OrvexEngine_Rect_Contains(&position, OrvexEngine_Event_get_mousePosition(current, nullptr), nullptr) ? 1 : 0;
  // Active means that this control holds the hot control ID at the moment of the call. The answer
  // is worked out here because this path fills in the flags itself.
  arguments.isActive = controlID == OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) ? 1 : 0;
  arguments.on = 0;
  TravikClass* styleClass = OrvexEngine_GUIStyle_DrawWithTextSelection_use_styleClass;
  // The focus flag gets its starting value, true, in the static constructor. Read before that, it
  // would be false and hide the focus.
  travik::vm::Runtime::RunStaticConstructor(styleClass);
  const bool showFocus = static_cast<OrvexEngine_GUIStyle_StaticFields*>(styleClass->staticFields)->showKeyboardFocus;
  // Two conditions have to hold: this control has the keyboard, and the style class is set to show
  // focus. Turning the static off hides focus in this drawing path without taking the keyboard
  // from the control.
  arguments.hasKeyboardFocus = controlID == OrvexEngine_GUIUtility_get_keyboardControl(nullptr, nullptr) && showFocus ? 1 : 0;
  arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
  // The content goes beside the record and not inside it, as in the flag form of drawing. The
  // record is a local, filled completely before this call.
  OrvexEngine_GUIStyle_Internal_DrawWithTextSelection(nullptr, content, &arguments, nullptr);
}
