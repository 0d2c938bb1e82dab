// The text editor behind immediate-mode text fields: the text, cursor and selection, word and paragraph
// moves by character class, the editing operations with the copy buffer, mouse placement with word and
// paragraph snapping, the scroll offset that keeps the cursor in view, and the drawing with composed text.
// Operations that do not apply change nothing and answer false; the edits write the content directly and
// leave clamping to the index setters.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "OrvexEngine.h"
#include "TextEditorKeys.h"
#include "TravikApi.h"
#include "TravikCodegen.h"
#include "icalls/mscorlib/System/CharacterTables.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace {

using Editor = OrvexEngine_TextEditor_o;
using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using Vector2 = OrvexEngine_Vector2_t;
using Rect = OrvexEngine_Rect_t;

// Event type codes as the event object reports them; UpdateScrollOffsetIfNeeded skips its work for
// these two.
constexpr int32_t kRepaint = 7, kLayout = 8;
// The modifier bit that HandleKeyEvent strips before the lookup, so that a binding matches whether
// or not the lock is on.
constexpr int32_t kCapsLock = 32;
// The snap value that SelectToPosition treats as word snapping; any other value takes its
// paragraph path.
constexpr int32_t kWords = 0;
// Results of ClassOf. The moves compare them for equality alone, so the gap in the numbers has no
// effect.
constexpr int32_t kLetterLike = 0, kSymbol = 1, kWhiteSpace = 3;

// --- the text -------------------------------------------------------------------------------------------

TravikString* TextOf(Editor* self) { return OrvexEngine_GUIContent_get_text(self->m_Content, nullptr); }

// The view points into the string the content holds now, so it must not be used once the content
// has been given another text. Setting indices leaves it valid. A null text reads as empty.
std::u16string_view View(Editor* self) {
  TravikString* text = TextOf(self);
  if (text == nullptr) return {};
  return std::u16string_view(TravikStringChars(text), static_cast<size_t>(text->length));
}

// A null text counts as length 0, which makes the index setters clamp to 0 instead of failing.
int32_t Length(Editor* self) {
  TravikString* text = TextOf(self);
  return text != nullptr ? text->length : 0;
}

TravikString* NewText(std::u16string_view units) {
  return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
}

// Edits write the content without clamping the indices; the operations set them afterwards.
void WriteText(Editor* self, std::u16string_view units) {
  OrvexEngine_GUIContent_set_text(self->m_Content, NewText(units), nullptr);
}

// Removes the half-open range from..to. The caller must pass 0 <= from <= to and a from inside the
// text, since erase throws past the end. The indices stay as they were, so a caller that cuts
// before the cursor has to set them afterwards.
void RemoveRange(Editor* self, int32_t from, int32_t to) {
  // A copy of the units, because the string behind the view is not changed in place: the edit is
  // made here and a new string is written back.
  std::u16string text(View(self));
  text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  WriteText(self, text);
}

// --- character classes ------------------------------------------------------------------------------------

// Unicode categories as the class library numbers them: letters 0 to 4, decimal digits 8, space, line and
// paragraph separators 11 to 13.
bool IsLetterLike(char16_t c) {
  // The table is indexed by the UTF-16 unit itself, so each half of a surrogate pair is classified
  // on its own.
  const uint8_t category = travik::icalls::mscorlib::System::kCategoryData[c];
  // Counting the apostrophe as a letter keeps a word such as don't in one piece for the word moves
  // and the double click.
  return category <= 4 || category == 8 || c == u'\'';
}

bool IsWhiteSpace(char16_t c) {
  // Tab, line feed, carriage return and their neighbours, and 0x85, are control characters in
  // Unicode, not separators, so the category test below would miss them.
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  const uint8_t category = travik::icalls::mscorlib::System::kCategoryData[c];
  return category >= 11 && category <= 13;
}

// Whatever is neither letter-like nor white space is a symbol, and that includes the underscore:
// a_b is three runs, not one.
int32_t ClassOf(char16_t c) {
  if (IsLetterLike(c)) return kLetterLike;
  if (IsWhiteSpace(c)) return kWhiteSpace;
  return kSymbol;
}

// --- indices ----------------------------------------------------------------------------------------------

void SetCursor(Editor* self, int32_t value) { OrvexEngine_TextEditor_set_cursorIndex(self, value, nullptr); }
void SetSelect(Editor* self, int32_t value) { OrvexEngine_TextEditor_set_selectIndex(self, value, nullptr); }
void SetBoth(Editor* self, int32_t value) {
  SetCursor(self, value);
  SetSelect(self, value);
}
bool HasSelection(Editor* self) { return self->m_CursorIndex != self->m_SelectIndex; }

// Forgets the remembered position for vertical moves and hides the extra cursor; -1 is the value
// DrawCursor tests for, as 0 is a real index.
void ClearCursorPos(Editor* self) {
  self->hasHorizontalCursorPos = false;
  self->m_iAltCursorPos = -1;
}

// The last line feed at or before `from` (clamped into the text), or -1.
int32_t LastLineFeed(std::u16string_view text, int32_t from) {
  for (int32_t i = std::min<int32_t>(from, static_cast<int32_t>(text.size()) - 1); i >= 0; --i)
    if (text[i] == u'\n') return i;
  return -1;
}

// The first line feed at or after `from`, or the length.
int32_t EndOfLine(std::u16string_view text, int32_t from) {
  const int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = std::max(from, 0); i < length; ++i)
    if (text[i] == u'\n') return i;
  return length;
}

// Skips what is not letter-like, then the word after it, and so stops at a word's end. In "ab, cd"
// it goes from 0 to 2, and from 2 over the comma and space to 6.
int32_t NextSeparator(std::u16string_view text, int32_t p) {
  const int32_t length = static_cast<int32_t>(text.size());
  while (p < length && !IsLetterLike(text[p])) ++p;
  while (p < length && IsLetterLike(text[p])) ++p;
  return p;
}

// The mirror of NextSeparator: steps back over what is not letter-like, then over the word, and
// returns that word's first index. In "ab, cd" it goes from 6 to 4 and from 4 to 0. From 0 the
// index drops to -1, neither loop runs and the result is 0.
int32_t PreviousSeparator(std::u16string_view text, int32_t p) {
  --p;
  while (p > 0 && !IsLetterLike(text[p])) --p;
  while (p >= 0 && IsLetterLike(text[p])) --p;
  // The second loop stops one before the word, possibly at -1, hence the + 1.
  return p + 1;
}

// Unlike NextSeparator this lands on the start of a run, and a run of symbols counts as a word. In
// "ab, cd" it goes from 0 to 2, the comma, and from 2 past the space to 4.
int32_t StartOfNextWord(std::u16string_view text, int32_t p) {
  const int32_t length = static_cast<int32_t>(text.size());
  if (p >= length) return p;
  const char16_t c = text[p];
  const int32_t kind = ClassOf(c);
  if (kind != kWhiteSpace) {
    ++p;
    while (p < length && ClassOf(text[p]) == kind) ++p;
  } else if (c == u'\t' || c == u'\n') {
    // A tab or line feed is a step of its own, so the move does not run on through the white space
    // after it.
    return p + 1;
  }
  if (p == length) return p;
  // The skip begins only at a plain space, but then takes any white space that follows. After "ab"
  // a tab stops the move at once, while a space followed by a line feed is passed together with
  // it.
  if (text[p] == u' ')
    while (p < length && IsWhiteSpace(text[p])) ++p;
  return p;
}

// Skips plain spaces backwards and then returns the first index of the run before them. In "ab,
// cd" it goes from 6 to 4, and from 4 over the space to the comma at 2.
int32_t EndOfPreviousWord(std::u16string_view text, int32_t p) {
  if (p <= 0) return 0;
  --p;
  while (p > 0 && text[p] == u' ') --p;
  const int32_t kind = ClassOf(text[p]);
  if (kind != kWhiteSpace)
    while (p > 0 && ClassOf(text[p - 1]) == kind) --p;
  return p;
}

// Finds the edge of the run of one class around p; direction must be 1 or -1. Forward gives the
// index after the run, backward the run's first index, so the two make a half-open range: in "ab,
// cd" index 5 gives 6 and 4. An index outside the text comes back unchanged, and the setters clamp
// it.
int32_t EndOfClassification(std::u16string_view text, int32_t p, int32_t direction) {
  const int32_t length = static_cast<int32_t>(text.size());
  if (p < 0 || p >= length) return p;
  const int32_t kind = ClassOf(text[p]);
  do {
    p += direction;
    if (p < 0) return 0;
    if (p >= length) return length;
  } while (ClassOf(text[p]) == kind);
  // The loop ends on the first unit of another class. Going forward that is already the exclusive
  // end; going backward the run starts one after it.
  return direction == 1 ? p : p + 1;
}

// --- what the editor needs of its style and of the GUI state ----------------------------------------------

// The style's measuring natives and the GUI state's keyboard control and copy buffer, reached by their
// registered names: the managed members over them belong to the style and utility classes, which do not
// declare them yet. Each slot resolves once; an unregistered name raises the missing-method error.
template <typename Function>
Function Resolved(std::atomic<Function>& slot, const char* name) {
  // Relaxed order is enough because the slot carries just an address, with no other data that a
  // reader must see together with it. Threads that meet an empty slot at the same time each do the
  // lookup and store its result.
  Function native = slot.load(std::memory_order_relaxed);
  if (native == nullptr) {
    native = reinterpret_cast<Function>(travik_codegen_resolve_icall(name));
    slot.store(native, std::memory_order_relaxed);
  }
  return native;
}

// The measuring natives take the style's native pointer, so a null style is turned into a managed
// exception here, before the field is read.
intptr_t NativeStyle(Editor* self) {
  if (self->style == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self->style->m_Ptr;
}

Vector2 CursorPixelPosition(Editor* self, const Rect& position, int32_t index) {
  using Function = void (*)(intptr_t, const Rect*, TravikObject*, int32_t, Vector2*);
  // Static storage starts zeroed, so the slot reads as null until the first call fills it. Each
  // wrapper has its own slot because the function types differ.
  static std::atomic<Function> slot;
  Vector2 out{};
  Resolved(slot, "OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition")(
      NativeStyle(self), &position, reinterpret_cast<TravikObject*>(self->m_Content), index, &out);
  return out;
}

int32_t CursorStringIndex(Editor* self, const Rect& position, Vector2 point) {
  using Function = int32_t (*)(intptr_t, const Rect*, TravikObject*, const Vector2*);
  static std::atomic<Function> slot;
  return Resolved(slot, "OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex")(
      NativeStyle(self), &position, reinterpret_cast<TravikObject*>(self->m_Content), &point);
}

// Rounded to the nearest integer, halves to the even neighbour, as the style reports its line height.
float LineHeight(Editor* self) {
  using Function = float (*)(intptr_t);
  static std::atomic<Function> slot;
  // With the default rounding mode 12.5 gives 12 and 13.5 gives 14.
  return std::nearbyint(Resolved(slot, "OrvexEngine.GUIStyle::Internal_GetLineHeight")(NativeStyle(self)));
}

float ContentWidth(Editor* self) {
  using Function = void (*)(intptr_t, TravikObject*, Vector2*);
  static std::atomic<Function> slot;
  Vector2 out{};
  Resolved(slot, "OrvexEngine.GUIStyle::Internal_CalcSize")(NativeStyle(self),
                                                            reinterpret_cast<TravikObject*>(self->m_Content), &out);
  return out.x;
}

float ContentHeight(Editor* self, float width) {
  using Function = float (*)(intptr_t, TravikObject*, float);
  static std::atomic<Function> slot;
  return Resolved(slot, "OrvexEngine.GUIStyle::Internal_CalcHeight")(
      NativeStyle(self), reinterpret_cast<TravikObject*>(self->m_Content), width);
}

void SetClipOffset(Editor* self, Vector2 offset) {
  using Function = void (*)(TravikObject*, const Vector2*);
  static std::atomic<Function> slot;
  // Called for its null check alone. This native takes the managed style object instead of the
  // native pointer, so the result is dropped.
  NativeStyle(self);
  Resolved(slot, "OrvexEngine.GUIStyle::INTERNAL_set_Internal_clipOffset")(reinterpret_cast<TravikObject*>(self->style),
                                                                            &offset);
}

int32_t KeyboardControl() {
  using Function = int32_t (*)();
  static std::atomic<Function> slot;
  return Resolved(slot, "OrvexEngine.GUIUtility::get_keyboardControl")();
}

TravikString* CopyBuffer() {
  using Function = TravikString* (*)();
  static std::atomic<Function> slot;
  return Resolved(slot, "OrvexEngine.GUIUtility::get_systemCopyBuffer")();
}

void SetCopyBuffer(TravikString* text) {
  using Function = void (*)(TravikString*);
  static std::atomic<Function> slot;
  Resolved(slot, "OrvexEngine.GUIUtility::set_systemCopyBuffer")(text);
}

// The style's drawing members with the cursor flash and the skin's colours, looked up by name on first use;
// until the style declares them the editor draws nothing.
void DrawWithSelection(Editor* self, int32_t first, int32_t last, bool composition) {
  using Function = void (*)(OrvexEngine_GUIStyle_o*, Rect, OrvexEngine_GUIContent_o*, int32_t, int32_t, int32_t, bool,
                            const MethodInfo*);
  // The static is set once, from the class of whichever style is drawn first, and is then used for
  // later calls whatever their style.
  static const MethodInfo* method = travik::vm::Class::GetMethodFromName(
      reinterpret_cast<TravikObject*>(self->style)->klass, "DrawWithTextSelection", 6);
  if (method == nullptr) return;
  // The looked-up method is passed as the last argument, in the MethodInfo place that the managed
  // functions here carry at the end of their parameters.
  reinterpret_cast<Function>(method->methodPointer)(self->style, self->m_Position, self->m_Content, self->controlID,
                                                    first, last, composition, method);
}

void DrawExtraCursor(Editor* self, int32_t index) {
  using Function = void (*)(OrvexEngine_GUIStyle_o*, Rect, OrvexEngine_GUIContent_o*, int32_t, int32_t,
                            const MethodInfo*);
  static const MethodInfo* method =
      travik::vm::Class::GetMethodFromName(reinterpret_cast<TravikObject*>(self->style)->klass, "DrawCursor", 4);
  if (method == nullptr) return;
  reinterpret_cast<Function>(method->methodPointer)(self->style, self->m_Position, self->m_Content, self->controlID,
                                                    index, method);
}

// The field with its origin at zero, so that measured cursor positions come out relative to the
// field. DrawCursor adds m_XMin and m_YMin again when it needs a screen position.
Rect FieldArea(Editor* self) { return Rect{0, 0, self->m_Position.m_Width, self->m_Position.m_Height}; }

void GrabGraphicalCursorPos(Editor* self) {
  if (self->hasHorizontalCursorPos) return;
  self->graphicalCursorPos = CursorPixelPosition(self, self->m_Position, self->m_CursorIndex);
  self->graphicalSelectCursorPos = CursorPixelPosition(self, self->m_Position, self->m_SelectIndex);
  self->hasHorizontalCursorPos = false;
}

// Works on the laid-out row, not on line feeds: the height of p is kept, the point is moved to the
// left edge and turned back into an index. A wrapped line therefore has several starts, where
// MoveLineStart sees one.
int32_t GraphicalLineStart(Editor* self, int32_t p) {
  Vector2 point = CursorPixelPosition(self, self->m_Position, p);
  point.x = 0;
  return CursorStringIndex(self, self->m_Position, point);
}

int32_t GraphicalLineEnd(Editor* self, int32_t p) {
  Vector2 point = CursorPixelPosition(self, self->m_Position, p);
  // Far enough to the right to lie past the end of an ordinary row, so the hit test answers with
  // the row's last position.
  point.x += 5000;
  return CursorStringIndex(self, self->m_Position, point);
}

OrvexEngine_Event_o* CurrentEvent() {
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  if (current == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return current;
}

// Null until InitKeyActions has built the map, and again after ForgetKeyActions. The static
// constructor must run before the static fields are read.
Map* KeyActions(TravikClass* editorClass) {
  travik::vm::Runtime::RunStaticConstructor(editorClass);
  auto* statics = static_cast<OrvexEngine_TextEditor_StaticFields*>(editorClass->staticFields);
  return reinterpret_cast<Map*>(statics->s_Keyactions);
}

}  // namespace

// --- construction, text and indices -----------------------------------------------------------------------

void OrvexEngine_TextEditor_ctor(Editor* self, const MethodInfo*) {
  OrvexEngine_TextEditor_ctor_ResolveUsages();
  System_Object_ctor(self, nullptr);
  // A style is needed from the start, as the measuring helpers raise on a null one.
  self->style = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
  auto* content =
      reinterpret_cast<OrvexEngine_GUIContent_o*>(travik::vm::Object::New(OrvexEngine_TextEditor_ctor_use_contentClass));
  OrvexEngine_GUIContent_ctor(content, nullptr);
  self->m_Content = content;
  // No extra cursor. A zero would have DrawCursor draw one at the start of the text.
  self->m_iAltCursorPos = -1;
}

TravikString* OrvexEngine_TextEditor_get_text(Editor* self, const MethodInfo*) { return TextOf(self); }

void OrvexEngine_TextEditor_set_text(Editor* self, TravikString* value, const MethodInfo*) {
  OrvexEngine_GUIContent_set_text(self->m_Content, value, nullptr);
  const int32_t length = Length(self);
  // The fields are clamped directly, not through the setters, so replacing the text does not by
  // itself ask for the cursor to be scrolled into view.
  self->m_CursorIndex = std::clamp(self->m_CursorIndex, 0, length);
  self->m_SelectIndex = std::clamp(self->m_SelectIndex, 0, length);
}

Rect OrvexEngine_TextEditor_get_position(Editor* self, const MethodInfo*) { return self->m_Position; }

void OrvexEngine_TextEditor_set_position(Editor* self, Rect value, const MethodInfo*) {
  // An unchanged rectangle ends here, which spares the measuring calls and leaves a pending
  // m_RevealCursor for the next real update.
  if (OrvexEngine_Rect_op_Equality(nullptr, self->m_Position, value, nullptr)) return;
  self->m_Position = value;
  OrvexEngine_TextEditor_UpdateScrollOffset(self, nullptr);
}

int32_t OrvexEngine_TextEditor_get_cursorIndex(Editor* self, const MethodInfo*) { return self->m_CursorIndex; }

void OrvexEngine_TextEditor_set_cursorIndex(Editor* self, int32_t value, const MethodInfo*) {
  const int32_t old = self->m_CursorIndex;
  self->m_CursorIndex = std::clamp(value, 0, Length(self));
  // Compared after clamping: setting 6 in a text of length 5 with the cursor already at 5 changes
  // nothing and asks for no scrolling.
  if (self->m_CursorIndex != old) self->m_RevealCursor = true;
}

int32_t OrvexEngine_TextEditor_get_selectIndex(Editor* self, const MethodInfo*) { return self->m_SelectIndex; }

// Moving this end alone does not raise m_RevealCursor, since scrolling follows the cursor.
void OrvexEngine_TextEditor_set_selectIndex(Editor* self, int32_t value, const MethodInfo*) {
  self->m_SelectIndex = std::clamp(value, 0, Length(self));
}

bool OrvexEngine_TextEditor_get_hasSelection(Editor* self, const MethodInfo*) { return HasSelection(self); }

// Works with the two indices in either order. Equal indices give an empty range. The lower one has
// to lie within the text, because substr throws past its end.
TravikString* OrvexEngine_TextEditor_get_SelectedText(Editor* self, const MethodInfo*) {
  const std::u16string_view text = View(self);
  const int32_t from = std::min(self->m_CursorIndex, self->m_SelectIndex);
  const int32_t to = std::max(self->m_CursorIndex, self->m_SelectIndex);
  return NewText(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

// --- keys -------------------------------------------------------------------------------------------------

bool OrvexEngine_TextEditor_HandleKeyEvent(Editor* self, OrvexEngine_Event_o* e, const MethodInfo*) {
  OrvexEngine_TextEditor_HandleKeyEvent_ResolveUsages();
  // Has to come before KeyActions below, which returns null while no map has been built.
  OrvexEngine_TextEditor_InitKeyActions(nullptr, nullptr);
  if (e == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t modifiers = OrvexEngine_Event_get_modifiers(e, nullptr);
  // The event object itself is the dictionary key, so the bit must be cleared in it and not in a
  // copy. Modifiers of 33 become 1 for the lookup; the old value is put back on both ways out.
  OrvexEngine_Event_set_modifiers(e, modifiers & ~kCapsLock, nullptr);
  Map* actions = KeyActions(OrvexEngine_TextEditor_HandleKeyEvent_use_editorClass);
  TravikObject* operation = nullptr;
  if (System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(
          actions, reinterpret_cast<TravikObject*>(e), &operation, nullptr)) {
    // The map stores boxed integers, so the operation number is unboxed before the dispatch.
    OrvexEngine_TextEditor_PerformOperation(self, *static_cast<int32_t*>(travik::vm::Object::Unbox(operation)), nullptr);
    OrvexEngine_Event_set_modifiers(e, modifiers, nullptr);
    return true;
  }
  OrvexEngine_Event_set_modifiers(e, modifiers, nullptr);
  return false;
}

// The result tells whether the text was edited, not whether the operation ran: the moves, the
// selections and Copy answer false.
bool OrvexEngine_TextEditor_PerformOperation(Editor* self, int32_t operation, const MethodInfo*) {
  // Raised before the dispatch, so the cursor is brought back into view even by an operation that
  // leaves it where it was, such as MoveLeft at index 0.
  self->m_RevealCursor = true;
  switch (operation) {
    case 0: OrvexEngine_TextEditor_MoveLeft(self, nullptr); break;
    case 1: OrvexEngine_TextEditor_MoveRight(self, nullptr); break;
    case 2: OrvexEngine_TextEditor_MoveUp(self, nullptr); break;
    case 3: OrvexEngine_TextEditor_MoveDown(self, nullptr); break;
    case 4: OrvexEngine_TextEditor_MoveLineStart(self, nullptr); break;
    case 5: OrvexEngine_TextEditor_MoveLineEnd(self, nullptr); break;
    case 6: OrvexEngine_TextEditor_MoveTextStart(self, nullptr); break;
    case 7: OrvexEngine_TextEditor_MoveTextEnd(self, nullptr); break;
    case 10: OrvexEngine_TextEditor_MoveGraphicalLineStart(self, nullptr); break;
    case 11: OrvexEngine_TextEditor_MoveGraphicalLineEnd(self, nullptr); break;
    case 12: OrvexEngine_TextEditor_MoveWordLeft(self, nullptr); break;
    case 13: OrvexEngine_TextEditor_MoveWordRight(self, nullptr); break;
    case 14: OrvexEngine_TextEditor_MoveParagraphForward(self, nullptr); break;
    case 15: OrvexEngine_TextEditor_MoveParagraphBackward(self, nullptr); break;
    case 16: OrvexEngine_TextEditor_MoveToStartOfNextWord(self, nullptr); break;
    case 17: OrvexEngine_TextEditor_MoveToEndOfPreviousWord(self, nullptr); break;
    case 18: OrvexEngine_TextEditor_SelectLeft(self, nullptr); break;
    case 19: OrvexEngine_TextEditor_SelectRight(self, nullptr); break;
    case 20: OrvexEngine_TextEditor_SelectUp(self, nullptr); break;
    case 21: OrvexEngine_TextEditor_SelectDown(self, nullptr); break;
    case 22: OrvexEngine_TextEditor_SelectTextStart(self, nullptr); break;
    case 23: OrvexEngine_TextEditor_SelectTextEnd(self, nullptr); break;
    case 26: OrvexEngine_TextEditor_ExpandSelectGraphicalLineStart(self, nullptr); break;
    case 27: OrvexEngine_TextEditor_ExpandSelectGraphicalLineEnd(self, nullptr); break;
    case 28: OrvexEngine_TextEditor_SelectGraphicalLineStart(self, nullptr); break;
    case 29: OrvexEngine_TextEditor_SelectGraphicalLineEnd(self, nullptr); break;
    case 30: OrvexEngine_TextEditor_SelectWordLeft(self, nullptr); break;
    case 31: OrvexEngine_TextEditor_SelectWordRight(self, nullptr); break;
    case 32: OrvexEngine_TextEditor_SelectToEndOfPreviousWord(self, nullptr); break;
    case 33: OrvexEngine_TextEditor_SelectToStartOfNextWord(self, nullptr); break;
    case 34: OrvexEngine_TextEditor_SelectParagraphBackward(self, nullptr); break;
    case 35: OrvexEngine_TextEditor_SelectParagraphForward(self, nullptr); break;
    case 36: return OrvexEngine_TextEditor_Delete(self, nullptr);
    case 37: return OrvexEngine_TextEditor_Backspace(self, nullptr);
    case 38: return OrvexEngine_TextEditor_DeleteWordBack(self, nullptr);
    case 39: return OrvexEngine_TextEditor_DeleteWordForward(self, nullptr);
    case 40: return OrvexEngine_TextEditor_DeleteLineBack(self, nullptr);
    case 41: return OrvexEngine_TextEditor_Cut(self, nullptr);
    case 42: OrvexEngine_TextEditor_Copy(self, nullptr); break;
    case 43: return OrvexEngine_TextEditor_Paste(self, nullptr);
    case 44: OrvexEngine_TextEditor_SelectAll(self, nullptr); break;
    case 45: OrvexEngine_TextEditor_SelectNone(self, nullptr); break;
    // Numbers without a case, such as 8, 9, 24 and 25, are logged and otherwise ignored; they
    // raise nothing.
    default: {
      OrvexEngine_TextEditor_PerformOperation_ResolveUsages();
      TravikArray* args = travik_array_new(OrvexEngine_TextEditor_PerformOperation_use_objectClass, 1);
      static_cast<TravikObject**>(TravikArrayElements(args))[0] =
          travik_value_box(OrvexEngine_TextEditor_PerformOperation_use_intClass, &operation);
      TravikString* message =
          OrvexEngine_EngineString_Format(nullptr, OrvexEngine_TextEditor_PerformOperation_use_unimplemented, args, nullptr);
      OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(message), nullptr);
      break;
    }
  }
  return false;
}

namespace {

// The operating system's description is not offered to scripts yet; until it is, platform 17 takes set B.
TravikString* OperatingSystemText() { return nullptr; }

}  // namespace

void OrvexEngine_TextEditor_InitKeyActions(TravikObject*, const MethodInfo*) {
  OrvexEngine_TextEditor_InitKeyActions_ResolveUsages();
  TravikClass* editorClass = OrvexEngine_TextEditor_InitKeyActions_use_editorClass;
  // The map is static and shared by the editors, so after the first call this returns at once.
  // KeyActions has also run the static constructor by now, which the direct write to the static
  // fields below needs.
  if (KeyActions(editorClass) != nullptr) return;
  auto* map = reinterpret_cast<Map*>(travik::vm::Object::New(OrvexEngine_TextEditor_InitKeyActions_use_mapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  // Stored before anything is bound, because MapKey fetches the map from this static field.
  static_cast<OrvexEngine_TextEditor_StaticFields*>(editorClass->staticFields)->s_Keyactions =
      reinterpret_cast<System_Collections_Generic_Dictionary_2_OrvexEngine_Event_System_Object_o*>(map);
  auto bind = [](const text_editor_keys::Binding& binding) {
    OrvexEngine_TextEditor_MapKey(nullptr, travik_string_new(binding.key), binding.operation, nullptr);
  };
  // The shared bindings go in first. MapKey sets entries instead of adding them, so a platform
  // table may repeat a key and its operation then wins.
  for (const text_editor_keys::Binding& binding : text_editor_keys::kShared) bind(binding);
  const int32_t platform = OrvexEngine_Application_get_platform(nullptr, nullptr);
  const bool platform17 = platform == 17;
  if (OrvexEngine_TextEditor_UsesDesktopKeys(nullptr, platform, platform17 ? OperatingSystemText() : nullptr, nullptr)) {
    for (const text_editor_keys::Binding& binding : text_editor_keys::kDesktop) bind(binding);
  } else {
    for (const text_editor_keys::Binding& binding : text_editor_keys::kOther) bind(binding);
  }
}

// Expects the map to exist already, as it does when called from InitKeyActions. The key text is
// parsed into a keyboard event, and binding an equal event again replaces the earlier operation.
void OrvexEngine_TextEditor_MapKey(TravikObject*, TravikString* key, int32_t operation, const MethodInfo*) {
  OrvexEngine_TextEditor_MapKey_ResolveUsages();
  Map* actions = KeyActions(OrvexEngine_TextEditor_MapKey_use_editorClass);
  OrvexEngine_Event_o* event = OrvexEngine_Event_KeyboardEvent(nullptr, key, nullptr);
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
      actions, reinterpret_cast<TravikObject*>(event),
      travik_value_box(OrvexEngine_TextEditor_MapKey_use_intClass, &operation), nullptr);
}

void OrvexEngine_TextEditor_ForgetKeyActions(TravikObject*, const MethodInfo*) {
  OrvexEngine_TextEditor_ForgetKeyActions_ResolveUsages();
  TravikClass* editorClass = OrvexEngine_TextEditor_ForgetKeyActions_use_editorClass;
  travik::vm::Runtime::RunStaticConstructor(editorClass);
  // With the field null, the next HandleKeyEvent builds the map again and chooses the platform
  // table anew.
  static_cast<OrvexEngine_TextEditor_StaticFields*>(editorClass->staticFields)->s_Keyactions = nullptr;
}

bool OrvexEngine_TextEditor_UsesDesktopKeys(TravikObject*, int32_t platform, TravikString* operatingSystem,
                                            const MethodInfo*) {
  if (platform == 0 || platform == 1 || platform == 3 || platform == 4) return true;
  // Platform 17 is decided by the system text; without that text the answer is false.
  if (platform != 17 || operatingSystem == nullptr) return false;
  OrvexEngine_TextEditor_UsesDesktopKeys_ResolveUsages();
  TravikString* prefix = OrvexEngine_TextEditor_UsesDesktopKeys_use_desktopSystem;
  // An exact, case-sensitive test for the prefix. The length is checked first so that the
  // comparison does not read past the end of a shorter text.
  return operatingSystem->length >= prefix->length &&
         std::char_traits<char16_t>::compare(TravikStringChars(operatingSystem), TravikStringChars(prefix),
                                             static_cast<size_t>(prefix->length)) == 0;
}

// --- editing ----------------------------------------------------------------------------------------------

void OrvexEngine_TextEditor_Insert(Editor* self, char16_t c, const MethodInfo*) {
  OrvexEngine_TextEditor_ReplaceSelection(self, NewText(std::u16string_view(&c, 1)), nullptr);
}

// With "hello", cursor 1 and select 3, replacing by "XY" first deletes "el", leaving "hlo" with
// both indices at 1, then gives "hXYlo" with both at 3.
void OrvexEngine_TextEditor_ReplaceSelection(Editor* self, TravikString* replace, const MethodInfo*) {
  // Checked before the selection is deleted, so a null argument leaves the text as it was.
  if (replace == nullptr) travik::vm::Exception::RaiseArgumentNullException("value");
  OrvexEngine_TextEditor_DeleteSelection(self, nullptr);
  // Read after the deletion, which has replaced the string and moved the cursor to the start of
  // the gap.
  std::u16string text(View(self));
  const int32_t at = std::clamp(self->m_CursorIndex, 0, static_cast<int32_t>(text.size()));
  text.insert(static_cast<size_t>(at), TravikStringChars(replace), static_cast<size_t>(replace->length));
  WriteText(self, text);
  // The indices are set after the text because the setters clamp to the current length: appending
  // "cd" to "ab" needs index 4, which would be cut to 2 against the old text.
  SetSelect(self, at + replace->length);
  SetCursor(self, at + replace->length);
  ClearCursorPos(self);
}

bool OrvexEngine_TextEditor_DeleteSelection(Editor* self, const MethodInfo*) {
  if (!HasSelection(self)) return false;
  const int32_t from = std::min(self->m_CursorIndex, self->m_SelectIndex);
  const int32_t to = std::max(self->m_CursorIndex, self->m_SelectIndex);
  RemoveRange(self, from, to);
  // Both ends collapse to the start of the removed range, the one position that still means the
  // same in the shorter text.
  SetBoth(self, from);
  ClearCursorPos(self);
  return true;
}

// The cursor goes to the start and the other end to the text's end, so bringing the cursor into
// view shows the beginning.
void OrvexEngine_TextEditor_SelectAll(Editor* self, const MethodInfo*) {
  SetCursor(self, 0);
  SetSelect(self, Length(self));
  ClearCursorPos(self);
}

void OrvexEngine_TextEditor_SelectNone(Editor* self, const MethodInfo*) {
  SetSelect(self, self->m_CursorIndex);
  ClearCursorPos(self);
}

bool OrvexEngine_TextEditor_Delete(Editor* self, const MethodInfo*) {
  if (HasSelection(self)) return OrvexEngine_TextEditor_DeleteSelection(self, nullptr);
  if (self->m_CursorIndex >= Length(self)) return false;
  // Removes the unit after the cursor. Both indices are equal here and at most the new length, so
  // they need no correction.
  RemoveRange(self, self->m_CursorIndex, self->m_CursorIndex + 1);
  return true;
}

bool OrvexEngine_TextEditor_Backspace(Editor* self, const MethodInfo*) {
  if (HasSelection(self)) return OrvexEngine_TextEditor_DeleteSelection(self, nullptr);
  if (self->m_CursorIndex <= 0) return false;
  // Kept in a local because the index is needed again for the setters after the text has been
  // shortened.
  const int32_t at = self->m_CursorIndex - 1;
  RemoveRange(self, at, at + 1);
  SetSelect(self, at);
  SetCursor(self, at);
  ClearCursorPos(self);
  return true;
}

bool OrvexEngine_TextEditor_DeleteWordBack(Editor* self, const MethodInfo*) {
  if (HasSelection(self)) return OrvexEngine_TextEditor_DeleteSelection(self, nullptr);
  const int32_t cursor = self->m_CursorIndex;
  const int32_t from = EndOfPreviousWord(View(self), cursor);
  // Holds just at the start of the text; from any later position EndOfPreviousWord goes back by at
  // least one.
  if (from == cursor) return false;
  RemoveRange(self, from, cursor);
  SetSelect(self, from);
  SetCursor(self, from);
  return true;
}

bool OrvexEngine_TextEditor_DeleteWordForward(Editor* self, const MethodInfo*) {
  if (HasSelection(self)) return OrvexEngine_TextEditor_DeleteSelection(self, nullptr);
  const int32_t cursor = self->m_CursorIndex;
  if (cursor >= Length(self)) return false;
  // The range runs to the start of the next word, so the spaces in between go too: in "ab  cd"
  // with the cursor at 0, "cd" is left.
  RemoveRange(self, cursor, StartOfNextWord(View(self), cursor));
  return true;
}

bool OrvexEngine_TextEditor_DeleteLineBack(Editor* self, const MethodInfo*) {
  if (HasSelection(self)) return OrvexEngine_TextEditor_DeleteSelection(self, nullptr);
  const std::u16string_view text = View(self);
  const int32_t cursor = self->m_CursorIndex;
  // Stops after the nearest line feed and does not take it. In "ab\ncd" with the cursor at 5 the
  // result is "ab\n"; at 3, already a line start, nothing happens and the answer is false.
  int32_t from = cursor;
  while (from > 0 && text[from - 1] != u'\n') --from;
  if (from == cursor) return false;
  RemoveRange(self, from, cursor);
  SetSelect(self, from);
  SetCursor(self, from);
  return true;
}

bool OrvexEngine_TextEditor_Cut(Editor* self, const MethodInfo*) {
  // Copy makes the same test, but without it here the selection of a password field would still be
  // deleted, with nothing put into the buffer.
  if (self->isPasswordField) return false;
  OrvexEngine_TextEditor_Copy(self, nullptr);
  return OrvexEngine_TextEditor_DeleteSelection(self, nullptr);
}

void OrvexEngine_TextEditor_Copy(Editor* self, const MethodInfo*) {
  // Without a selection the copy buffer keeps what it held, instead of being overwritten with an
  // empty text.
  if (!HasSelection(self) || self->isPasswordField) return;
  SetCopyBuffer(OrvexEngine_TextEditor_get_SelectedText(self, nullptr));
}

// A single-line editor takes pasted line breaks as spaces: a CR LF pair as one, then every LF and CR.
bool OrvexEngine_TextEditor_Paste(Editor* self, const MethodInfo*) {
  TravikString* pasted = CopyBuffer();
  // An empty buffer ends here, before ReplaceSelection could delete the selection for nothing.
  if (pasted == nullptr || pasted->length == 0) return false;
  if (!self->multiline) {
    std::u16string text;
    const char16_t* units = TravikStringChars(pasted);
    for (int32_t i = 0; i < pasted->length; ++i) {
      // The CR of a pair is dropped and the LF that follows becomes the one space, so "a\r\nb\rc"
      // turns into "a b c".
      if (units[i] == u'\r' && i + 1 < pasted->length && units[i + 1] == u'\n') continue;
      text.push_back(units[i] == u'\n' || units[i] == u'\r' ? u' ' : units[i]);
    }
    pasted = NewText(text);
  }
  OrvexEngine_TextEditor_ReplaceSelection(self, pasted, nullptr);
  return true;
}

// --- moves ------------------------------------------------------------------------------------------------

void OrvexEngine_TextEditor_MoveLeft(Editor* self, const MethodInfo*) {
  if (!HasSelection(self)) {
    SetCursor(self, self->m_CursorIndex - 1);
    SetSelect(self, self->m_CursorIndex);
  } else if (self->m_CursorIndex > self->m_SelectIndex) {
    SetCursor(self, self->m_SelectIndex);
  } else {
    SetSelect(self, self->m_CursorIndex);
  }
  ClearCursorPos(self);
}

void OrvexEngine_TextEditor_MoveRight(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  if (!HasSelection(self)) {
    SetCursor(self, self->m_CursorIndex + 1);
    OrvexEngine_TextEditor_DetectFocusChange(self, nullptr);
    // Set after DetectFocusChange, which may itself move both ends when the field has just gained
    // focus; reading the cursor again leaves no selection behind.
    SetSelect(self, self->m_CursorIndex);
  } else if (self->m_SelectIndex > self->m_CursorIndex) {
    SetCursor(self, self->m_SelectIndex);
  } else {
    SetSelect(self, self->m_CursorIndex);
  }
}

void OrvexEngine_TextEditor_MoveUp(Editor* self, const MethodInfo*) {
  // Collapses to the larger index before measuring; MoveDown collapses to the smaller one.
  if (self->m_SelectIndex < self->m_CursorIndex) SetSelect(self, self->m_CursorIndex);
  else SetCursor(self, self->m_SelectIndex);
  GrabGraphicalCursorPos(self);
  // The measured point is at the top of the cursor's row, so one unit higher falls into the row
  // above, and the hit test picks the index there nearest in x.
  self->graphicalCursorPos.y -= 1;
  SetBoth(self, CursorStringIndex(self, self->m_Position, self->graphicalCursorPos));
  if (self->m_CursorIndex <= 0) ClearCursorPos(self);
}

void OrvexEngine_TextEditor_MoveDown(Editor* self, const MethodInfo*) {
  if (self->m_SelectIndex > self->m_CursorIndex) SetSelect(self, self->m_CursorIndex);
  else SetCursor(self, self->m_SelectIndex);
  GrabGraphicalCursorPos(self);
  // A little more than one line height below the top of the current row lands inside the next row.
  self->graphicalCursorPos.y += LineHeight(self) + 5;
  SetBoth(self, CursorStringIndex(self, self->m_Position, self->graphicalCursorPos));
  if (self->m_CursorIndex == Length(self)) ClearCursorPos(self);
}

void OrvexEngine_TextEditor_MoveLineStart(Editor* self, const MethodInfo*) {
  const std::u16string_view text = View(self);
  int32_t p = std::min(self->m_CursorIndex, self->m_SelectIndex);
  // The test uses p before the decrement and the body uses it after, so the unit before the
  // position is examined first. In "ab\ncd" from 4 it looks at 3, then finds the line feed at 2
  // and goes to 3; from 3 it stays at 3.
  while (p-- > 0) {
    if (text[p] == u'\n') {
      SetBoth(self, p + 1);
      return;
    }
  }
  SetBoth(self, 0);
}

void OrvexEngine_TextEditor_MoveLineEnd(Editor* self, const MethodInfo*) {
  const std::u16string_view text = View(self);
  // A position already on a line feed stays there, so repeating the move does not run on to the
  // next line.
  SetBoth(self, EndOfLine(text, std::max(self->m_CursorIndex, self->m_SelectIndex)));
}

void OrvexEngine_TextEditor_MoveTextStart(Editor* self, const MethodInfo*) { SetBoth(self, 0); }
void OrvexEngine_TextEditor_MoveTextEnd(Editor* self, const MethodInfo*) { SetBoth(self, Length(self)); }

void OrvexEngine_TextEditor_MoveGraphicalLineStart(Editor* self, const MethodInfo*) {
  SetBoth(self, GraphicalLineStart(self, std::min(self->m_CursorIndex, self->m_SelectIndex)));
}

void OrvexEngine_TextEditor_MoveGraphicalLineEnd(Editor* self, const MethodInfo*) {
  SetBoth(self, GraphicalLineEnd(self, std::max(self->m_CursorIndex, self->m_SelectIndex)));
}

void OrvexEngine_TextEditor_MoveWordLeft(Editor* self, const MethodInfo*) {
  SetCursor(self, std::min(self->m_CursorIndex, self->m_SelectIndex));
  // Measured from the lower end of a selection, set just above, so an existing selection is left
  // towards the left.
  SetCursor(self, PreviousSeparator(View(self), self->m_CursorIndex));
  SetSelect(self, self->m_CursorIndex);
}

void OrvexEngine_TextEditor_MoveWordRight(Editor* self, const MethodInfo*) {
  SetCursor(self, std::max(self->m_CursorIndex, self->m_SelectIndex));
  SetBoth(self, NextSeparator(View(self), self->m_CursorIndex));
  ClearCursorPos(self);
}

void OrvexEngine_TextEditor_MoveParagraphForward(Editor* self, const MethodInfo*) {
  SetCursor(self, std::max(self->m_CursorIndex, self->m_SelectIndex));
  // The + 1 steps off a line feed the cursor already stands on, so that repeated moves advance: in
  // "ab\ncd\nef" the cursor goes from 0 to 2 and then to 5.
  if (self->m_CursorIndex < Length(self)) SetBoth(self, EndOfLine(View(self), self->m_CursorIndex + 1));
}

void OrvexEngine_TextEditor_MoveParagraphBackward(Editor* self, const MethodInfo*) {
  SetCursor(self, std::min(self->m_CursorIndex, self->m_SelectIndex));
  // Searching from cursor - 2 passes over the line feed just before a line start, so a cursor at 3
  // in "ab\ncd" goes to 0 instead of staying, while from 5 it goes to 3.
  if (self->m_CursorIndex > 1) SetBoth(self, LastLineFeed(View(self), self->m_CursorIndex - 2) + 1);
  else SetBoth(self, 0);
}

void OrvexEngine_TextEditor_MoveToStartOfNextWord(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  // With a selection this merely collapses it to its upper end through MoveRight; no word is
  // skipped.
  if (HasSelection(self)) OrvexEngine_TextEditor_MoveRight(self, nullptr);
  else SetBoth(self, StartOfNextWord(View(self), self->m_CursorIndex));
}

void OrvexEngine_TextEditor_MoveToEndOfPreviousWord(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  if (HasSelection(self)) OrvexEngine_TextEditor_MoveLeft(self, nullptr);
  else SetBoth(self, EndOfPreviousWord(View(self), self->m_CursorIndex));
}

// --- selections -------------------------------------------------------------------------------------------

void OrvexEngine_TextEditor_SelectLeft(Editor* self, const MethodInfo*) {
  // Right after SelectCurrentWord the ends are swapped if needed, so the first step extends the
  // word instead of shrinking it: cursor 6 and select 4 become 4 and 6, then the cursor moves to
  // 3.
  if (self->m_bJustSelected && self->m_SelectIndex < self->m_CursorIndex) {
    const int32_t cursor = self->m_CursorIndex;
    SetCursor(self, self->m_SelectIndex);
    SetSelect(self, cursor);
  }
  self->m_bJustSelected = false;
  SetCursor(self, self->m_CursorIndex - 1);
}

void OrvexEngine_TextEditor_SelectRight(Editor* self, const MethodInfo*) {
  // The mirror case: the cursor is brought to the upper end first, so the step to the right adds
  // to the selection.
  if (self->m_bJustSelected && self->m_CursorIndex < self->m_SelectIndex) {
    const int32_t cursor = self->m_CursorIndex;
    SetCursor(self, self->m_SelectIndex);
    SetSelect(self, cursor);
  }
  self->m_bJustSelected = false;
  SetCursor(self, self->m_CursorIndex + 1);
}

// The select index stays as the anchor and the cursor alone moves, which is the difference from
// MoveUp.
void OrvexEngine_TextEditor_SelectUp(Editor* self, const MethodInfo*) {
  GrabGraphicalCursorPos(self);
  self->graphicalCursorPos.y -= 1;
  SetCursor(self, CursorStringIndex(self, self->m_Position, self->graphicalCursorPos));
}

void OrvexEngine_TextEditor_SelectDown(Editor* self, const MethodInfo*) {
  GrabGraphicalCursorPos(self);
  self->graphicalCursorPos.y += LineHeight(self) + 5;
  SetCursor(self, CursorStringIndex(self, self->m_Position, self->graphicalCursorPos));
}

void OrvexEngine_TextEditor_SelectTextStart(Editor* self, const MethodInfo*) { SetCursor(self, 0); }
void OrvexEngine_TextEditor_SelectTextEnd(Editor* self, const MethodInfo*) { SetCursor(self, Length(self)); }

// Grows the selection to the row's start without giving up its far end. With select 3 and cursor 7
// on a row starting at 0 the result is cursor 0 and select 7, where SelectGraphicalLineStart would
// keep select 3.
void OrvexEngine_TextEditor_ExpandSelectGraphicalLineStart(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  if (self->m_CursorIndex < self->m_SelectIndex) {
    SetCursor(self, GraphicalLineStart(self, self->m_CursorIndex));
  } else {
    const int32_t cursor = self->m_CursorIndex;
    SetCursor(self, GraphicalLineStart(self, self->m_SelectIndex));
    SetSelect(self, cursor);
  }
}

void OrvexEngine_TextEditor_ExpandSelectGraphicalLineEnd(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  if (self->m_CursorIndex > self->m_SelectIndex) {
    SetCursor(self, GraphicalLineEnd(self, self->m_CursorIndex));
  } else {
    // The cursor is the lower end here and is saved as the new anchor, because the next line
    // overwrites it with the row end of the other side.
    const int32_t cursor = self->m_CursorIndex;
    SetCursor(self, GraphicalLineEnd(self, self->m_SelectIndex));
    SetSelect(self, cursor);
  }
}

void OrvexEngine_TextEditor_SelectGraphicalLineStart(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  SetCursor(self, GraphicalLineStart(self, self->m_CursorIndex));
}

void OrvexEngine_TextEditor_SelectGraphicalLineEnd(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  SetCursor(self, GraphicalLineEnd(self, self->m_CursorIndex));
}

void OrvexEngine_TextEditor_SelectWordLeft(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  const int32_t select = self->m_SelectIndex;
  const int32_t cursor = self->m_CursorIndex;
  // MoveWordLeft starts from the smaller index, so the anchor is pulled to the cursor for the call
  // and restored afterwards; otherwise the move could start from the anchor.
  SetSelect(self, cursor);
  OrvexEngine_TextEditor_MoveWordLeft(self, nullptr);
  SetSelect(self, select);
  // A cursor that began after the anchor stops there instead of crossing it. In "ab, cd" with
  // select 5 and cursor 6 the word move gives 4, and the cursor ends at 5.
  if (cursor > select) SetCursor(self, std::max(self->m_CursorIndex, select));
}

void OrvexEngine_TextEditor_SelectWordRight(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  const int32_t select = self->m_SelectIndex;
  const int32_t cursor = self->m_CursorIndex;
  SetSelect(self, cursor);
  OrvexEngine_TextEditor_MoveWordRight(self, nullptr);
  SetSelect(self, select);
  // The same stop at the anchor in the other direction: in "ab, cd" with cursor 0 and select 1 the
  // move gives 2, and the cursor ends at 1.
  if (cursor < select) SetCursor(self, std::min(self->m_CursorIndex, select));
}

void OrvexEngine_TextEditor_SelectToEndOfPreviousWord(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  SetCursor(self, EndOfPreviousWord(View(self), self->m_CursorIndex));
}

void OrvexEngine_TextEditor_SelectToStartOfNextWord(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  SetCursor(self, StartOfNextWord(View(self), self->m_CursorIndex));
}

void OrvexEngine_TextEditor_SelectParagraphBackward(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  const bool wasAfter = self->m_CursorIndex > self->m_SelectIndex;
  if (self->m_CursorIndex > 1) {
    SetCursor(self, LastLineFeed(View(self), self->m_CursorIndex - 2) + 1);
    // The step ends at the anchor when it would cross it: in "ab\ncd" with cursor 5 and select 4
    // the line start is 3, so the cursor is set to 4.
    if (wasAfter && self->m_CursorIndex < self->m_SelectIndex) SetCursor(self, self->m_SelectIndex);
  } else {
    SetBoth(self, 0);
  }
}

void OrvexEngine_TextEditor_SelectParagraphForward(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  const bool wasBefore = self->m_CursorIndex < self->m_SelectIndex;
  if (self->m_CursorIndex < Length(self)) {
    SetCursor(self, EndOfLine(View(self), self->m_CursorIndex + 1));
    // Likewise forward: in "ab\ncd" with cursor 0 and select 1 the line end is 2, and the cursor
    // stops at 1.
    if (wasBefore && self->m_CursorIndex > self->m_SelectIndex) SetCursor(self, self->m_SelectIndex);
  }
}

// --- mouse ------------------------------------------------------------------------------------------------

void OrvexEngine_TextEditor_MoveCursorToPosition(Editor* self, Vector2 cursorPosition, const MethodInfo*) {
  // The incoming point is where the text is seen; adding the scroll offset gives the point in the
  // unscrolled layout that the hit test works on.
  const Vector2 point{cursorPosition.x + self->scrollOffset.x, cursorPosition.y + self->scrollOffset.y};
  SetSelect(self, CursorStringIndex(self, self->m_Position, point));
  // Without shift both ends meet at the clicked place. With shift the cursor stays, and the
  // selection spans from it to the click.
  if (!OrvexEngine_Event_get_shift(CurrentEvent(), nullptr)) SetCursor(self, self->m_SelectIndex);
  // Comes last on purpose of order: when the click gives the field focus, the indices just placed
  // are replaced, by a full selection in a single-line field or by 0 in a multiline one.
  OrvexEngine_TextEditor_DetectFocusChange(self, nullptr);
}

void OrvexEngine_TextEditor_SelectToPosition(Editor* self, Vector2 cursorPosition, const MethodInfo*) {
  const Vector2 point{cursorPosition.x + self->scrollOffset.x, cursorPosition.y + self->scrollOffset.y};
  int32_t p = CursorStringIndex(self, self->m_Position, point);
  // A plain drag moves the cursor and leaves the select index as the anchor.
  if (!self->m_MouseDragSelectsWholeWords) {
    SetCursor(self, p);
    return;
  }
  const std::u16string_view text = View(self);
  const int32_t length = static_cast<int32_t>(text.size());
  const int32_t initial = self->m_DblClickInitPos;
  if (self->m_DblClickSnap == kWords) {
    if (p < initial) {
      SetCursor(self, EndOfClassification(text, p, -1));
      SetSelect(self, EndOfClassification(text, initial, 1));
    } else {
      // The hit test can answer the length, where no unit stands; EndOfClassification would return
      // it unchanged, so the last unit is used. In an empty text this makes -1, which the setter
      // clamps to 0.
      if (p >= length) p = length - 1;
      SetCursor(self, EndOfClassification(text, p, 1));
      // The drag origin is taken as the exclusive end of the first word, so initial - 1 is a unit
      // inside it. In "ab, cd" with origin 2 and the pointer at 5 the selection runs from 0 to 6.
      SetSelect(self, EndOfClassification(text, initial - 1, -1));
    }
    return;
  }
  if (p < initial) {
    SetCursor(self, p > 0 ? LastLineFeed(text, std::max(p - 2, 0)) + 1 : 0);
    SetSelect(self, LastLineFeed(text, initial));
  } else {
    SetCursor(self, p < length ? EndOfLine(text, p) : length);
    // An origin left by SelectCurrentParagraph lies after the line feed, and going back 2 starts
    // the search within that paragraph: in "ab\ncd\n" with origin 6 it looks from 4, finds 2 and
    // gives 3.
    SetSelect(self, LastLineFeed(text, std::max(initial - 2, 0)) + 1);
  }
}

// Selects the run of one class around the cursor, so a double click on spaces or symbols selects
// those. In "ab, cd" with the cursor at 5 the cursor ends at 6 and select at 4.
void OrvexEngine_TextEditor_SelectCurrentWord(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  SetSelect(self, self->m_CursorIndex);
  const std::u16string_view text = View(self);
  const int32_t length = static_cast<int32_t>(text.size());
  if (length == 0) return;
  // At the end of the text there is no unit to classify, so both ends step back onto the last one:
  // in "ab" with the cursor at 2, the whole word is selected.
  if (self->m_CursorIndex >= length) SetCursor(self, length - 1);
  if (self->m_SelectIndex >= length) SetSelect(self, self->m_SelectIndex - 1);
  const int32_t cursor = self->m_CursorIndex, select = self->m_SelectIndex;
  if (cursor < select) {
    SetCursor(self, EndOfClassification(text, cursor, -1));
    SetSelect(self, EndOfClassification(text, select, 1));
  } else {
    SetCursor(self, EndOfClassification(text, cursor, 1));
    SetSelect(self, EndOfClassification(text, select, -1));
  }
  // Read by the next SelectLeft or SelectRight, which may then choose the end to extend.
  self->m_bJustSelected = true;
}

void OrvexEngine_TextEditor_SelectCurrentParagraph(Editor* self, const MethodInfo*) {
  ClearCursorPos(self);
  const std::u16string_view text = View(self);
  // The + 1 takes the line feed into the selection; on a last line without one the setter clamps
  // it back to the length. In "ab\ncd" a cursor and select of 1 become 3 and 0.
  if (self->m_CursorIndex < static_cast<int32_t>(text.size())) SetCursor(self, EndOfLine(text, self->m_CursorIndex) + 1);
  if (self->m_SelectIndex != 0) SetSelect(self, LastLineFeed(text, self->m_SelectIndex - 1) + 1);
}

// The present cursor becomes the origin that SelectToPosition snaps around, so the click has to be
// placed, and its word or paragraph selected, before this call.
void OrvexEngine_TextEditor_MouseDragSelectsWholeWords(Editor* self, bool on, const MethodInfo*) {
  self->m_MouseDragSelectsWholeWords = on;
  self->m_DblClickInitPos = self->m_CursorIndex;
}

void OrvexEngine_TextEditor_DblClickSnap(Editor* self, uint8_t snapping, const MethodInfo*) {
  self->m_DblClickSnap = snapping;
}

// --- focus, scrolling and drawing -------------------------------------------------------------------------

void OrvexEngine_TextEditor_DetectFocusChange(Editor* self, const MethodInfo*) {
  const int32_t keyboardControl = KeyboardControl();
  if (self->m_HasFocus && self->controlID != keyboardControl) {
    self->m_HasFocus = false;
    self->scrollOffset = Vector2{0, 0};
  } else if (!self->m_HasFocus && self->controlID == keyboardControl) {
    if (self->multiline) SetBoth(self, 0);
    else OrvexEngine_TextEditor_SelectAll(self, nullptr);
    self->m_HasFocus = true;
  }
}

void OrvexEngine_TextEditor_UpdateScrollOffsetIfNeeded(Editor* self, const MethodInfo*) {
  const int32_t type = OrvexEngine_Event_get_type(CurrentEvent(), nullptr);
  // During repaint and layout the scroll offset is left alone.
  if (type != kRepaint && type != kLayout) OrvexEngine_TextEditor_UpdateScrollOffset(self, nullptr);
}

// Horizontal and vertical offsets follow one pattern: content that fits resets the offset to 0,
// otherwise the offset moves just far enough to show the cursor, and then only if m_RevealCursor
// asks for it.
void OrvexEngine_TextEditor_UpdateScrollOffset(Editor* self, const MethodInfo*) {
  self->graphicalCursorPos = CursorPixelPosition(self, FieldArea(self), self->m_CursorIndex);
  OrvexEngine_RectOffset_o* padding = OrvexEngine_GUIStyle_get_padding(self->style, nullptr);
  const float left = static_cast<float>(OrvexEngine_RectOffset_get_left(padding, nullptr));
  const float top = static_cast<float>(OrvexEngine_RectOffset_get_top(padding, nullptr));
  const float bottom = static_cast<float>(OrvexEngine_RectOffset_get_bottom(padding, nullptr));
  const Rect inner = OrvexEngine_RectOffset_Remove(padding, self->m_Position, nullptr);
  const float width = ContentWidth(self);
  const float height = ContentHeight(self, self->m_Position.m_Width);
  const Vector2 cursor = self->graphicalCursorPos;
  // A reference, so the assignments below write straight into the editor's field.
  Vector2& scroll = self->scrollOffset;
  if (width < self->m_Position.m_Width) {
    scroll.x = 0;
  } else if (self->m_RevealCursor) {
    // With an inner width of 100, no scroll and the cursor at 150, the offset becomes 50, which
    // puts the cursor at the right edge. The + 1 leaves room for the cursor itself.
    if (cursor.x + 1 > scroll.x + inner.m_Width) scroll.x = cursor.x - inner.m_Width;
    // The opposite side: with a left padding of 4, an offset of 50 and the cursor at 20, the
    // offset becomes 16.
    if (cursor.x < scroll.x + left) scroll.x = cursor.x - left;
  }
  const float lineHeight = LineHeight(self);
  if (height < inner.m_Height) {
    scroll.y = 0;
  } else if (self->m_RevealCursor) {
    // The whole cursor line has to fit, so its height is included. With line height 15, inner
    // height 60, top 4 and the cursor at 90, the bottom 105 exceeds 64 and the offset becomes 41.
    if (cursor.y + lineHeight > scroll.y + inner.m_Height + top) scroll.y = cursor.y - inner.m_Height - top + lineHeight;
    if (cursor.y < scroll.y + top) scroll.y = cursor.y - top;
  }
  // After text has been removed the old offset may show empty space below the end; this pulls it
  // back. It applies whether or not the cursor is to be revealed.
  if (scroll.y > 0 && height - scroll.y < inner.m_Height) scroll.y = height - inner.m_Height - top - bottom;
  // The line above can go below zero when the text is barely taller than the inner area: height
  // 62, inner height 60 and paddings of 4 give -6.
  if (scroll.y < 0) scroll.y = 0;
  // The request is used up; until the cursor changes or another operation runs, later updates do
  // not pull the view back to it.
  self->m_RevealCursor = false;
}

// The composed text is drawn in place of the selection, selected as composition, and the input method is
// told where the cursor is on screen; the editor's own text is put back afterwards.
void OrvexEngine_TextEditor_DrawCursor(Editor* self, TravikString* newText, const MethodInfo*) {
  // Kept so that the last line can restore it, because the content is overwritten below for
  // measuring and drawing.
  TravikString* old = TextOf(self);
  int32_t cursorPos = self->m_CursorIndex;
  TravikString* composition = OrvexEngine_Input_get_compositionString(nullptr, nullptr);
  const int32_t composed = composition != nullptr ? composition->length : 0;
  if (composed > 0) {
    std::u16string_view given;
    if (newText != nullptr) given = std::u16string_view(TravikStringChars(newText), static_cast<size_t>(newText->length));
    // Indices from another text than the one shown: clamp them into it rather than read past its end.
    const size_t before = static_cast<size_t>(std::clamp<int32_t>(self->m_CursorIndex, 0, static_cast<int32_t>(given.size())));
    const size_t after = static_cast<size_t>(std::clamp<int32_t>(self->m_SelectIndex, 0, static_cast<int32_t>(given.size())));
    // With newText "abcd", both indices at 2 and "xy" being composed, the shown text is "abxycd",
    // the range 2 to 4 is drawn as composition and the cursor is measured at 4.
    std::u16string shown(given.substr(0, before));
    shown.append(TravikStringChars(composition), static_cast<size_t>(composed));
    shown.append(given.substr(after));
    WriteText(self, shown);
    // A local copy is moved, so composing does not change the editor's own index.
    cursorPos += composed;
  } else {
    OrvexEngine_GUIContent_set_text(self->m_Content, newText, nullptr);
  }
  self->graphicalCursorPos = CursorPixelPosition(self, FieldArea(self), cursorPos);
  const Vector2 offset = OrvexEngine_GUIStyle_get_contentOffset(self->style, nullptr);
  // The style is moved by the scroll offset for this drawing only. It may serve other controls
  // too, so its offset and the clip offset are reset afterwards.
  OrvexEngine_GUIStyle_set_contentOffset(
      self->style, Vector2{offset.x - self->scrollOffset.x, offset.y - self->scrollOffset.y}, nullptr);
  SetClipOffset(self, self->scrollOffset);
  // From field coordinates to the screen: add the field's origin, subtract the scroll, and go one
  // line down to the lower edge of the row. Cursor (30, 20), origin (100, 50), scroll (10, 0) and
  // line height 15 give (120, 85).
  const Vector2 imePosition{self->graphicalCursorPos.x + self->m_Position.m_XMin - self->scrollOffset.x,
                            self->graphicalCursorPos.y + self->m_Position.m_YMin + LineHeight(self) - self->scrollOffset.y};
  OrvexEngine_Input_set_compositionCursorPos(nullptr, imePosition, nullptr);
  if (composed > 0)
    DrawWithSelection(self, self->m_CursorIndex, self->m_CursorIndex + composed, true);
  else
    DrawWithSelection(self, self->m_CursorIndex, self->m_SelectIndex, false);
  if (self->m_iAltCursorPos != -1) DrawExtraCursor(self, self->m_iAltCursorPos);
  OrvexEngine_GUIStyle_set_contentOffset(self->style, offset, nullptr);
  SetClipOffset(self, Vector2{0, 0});
  OrvexEngine_GUIContent_set_text(self->m_Content, old, nullptr);
}

void OrvexEngine_TextEditor_SaveBackup(Editor* self, const MethodInfo*) {
  // Keeping the reference is enough, since the edits here build a new string and leave this one as
  // it was.
  self->oldText = TextOf(self);
  self->oldPos = self->m_CursorIndex;
  self->oldSelectPos = self->m_SelectIndex;
}
