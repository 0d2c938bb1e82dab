// The input field: its presets, the filter every assigned or typed character passes, the caret,
// selection and deletion operations over the content; then its focus, the queued keys and the on-screen
// keyboard that drive those operations, pointer drags, the label's shown range and the caret and
// selection mesh. Indices count UTF-16 units; the stored positions are clamped by every writer.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "UI/SelectableSupport.h"
#include "icalls/mscorlib/System/CharacterTables.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/String.h"

using namespace orvex_engine::ui;

namespace {

using Field = OrvexEngine_UI_InputField_o;

OrvexEngine_UI_Selectable_o* AsSelectable(Field* self) { return reinterpret_cast<OrvexEngine_UI_Selectable_o*>(self); }
using Color = OrvexEngine_Color_t;

// The values 0 to 8 index kPresets, so their order must match the rows of that table. kCustom has
// no row and marks a field whose settings were changed one by one.
enum ContentType : int32_t {
  kStandard = 0, kAutocorrected = 1, kIntegerNumber = 2, kDecimalNumber = 3, kAlphanumericContent = 4, kNameContent = 5,
  kEmailContent = 6, kPasswordContent = 7, kPin = 8, kCustom = 9
};
// Password masks the label and keeps the content off the clipboard; autocorrect matters here just
// as an argument when the on-screen keyboard is opened.
enum InputType : int32_t { kInputStandard = 0, kInputAutoCorrect = 1, kInputPassword = 2 };
enum Validation : int32_t { kNone = 0, kInteger = 1, kDecimal = 2, kAlphanumeric = 3, kName = 4, kEmail = 5 };
// Both multi-line kinds show several lines. They differ at the enter key: kMultiLineSubmit ends
// the editing as a single line does, while kMultiLineNewline puts a line feed into the content.
enum LineType : int32_t { kSingleLine = 0, kMultiLineSubmit = 1, kMultiLineNewline = 2 };

// Word boundaries of the control-modified caret moves.
constexpr char16_t kWordSeparators[6] = {u' ', u'.', u',', u'\t', u'\r', u'\n'};

// A null string reads as empty, so comparing two views treats null and empty as equal. The view
// borrows the string's own units and copies nothing, so the string has to outlive it.
std::u16string_view View(TravikString* s) {
  if (s == nullptr) return {};
  return std::u16string_view(TravikStringChars(s), static_cast<size_t>(s->length));
}
int32_t Length(TravikString* s) { return s != nullptr ? s->length : 0; }
TravikString* NewText(std::u16string_view units) { return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size())); }

// The length of text an input method is still composing. It is not part of m_Text until it is
// committed.
int32_t Composition() { return Length(OrvexEngine_Input_get_compositionString(nullptr, nullptr)); }
int32_t ContentLength(Field* self) { return Length(self->m_Text); }
// The length itself is a valid position, since the caret can stand after the last unit: in "abc"
// the range is 0 to 3.
int32_t ClampPosition(Field* self, int32_t value) { return std::clamp(value, 0, ContentLength(self)); }

// The stored position leaves out pending composition text, and readers see it added: a stored 3
// with two units being composed reads as 5. The setters below clamp against the content alone.
int32_t CaretInternal(Field* self) { return self->m_CaretPosition + Composition(); }
int32_t FocusInternal(Field* self) { return self->m_CaretSelectPosition + Composition(); }
void SetCaretInternal(Field* self, int32_t value) { self->m_CaretPosition = ClampPosition(self, value); }
void SetFocusInternal(Field* self, int32_t value) { self->m_CaretSelectPosition = ClampPosition(self, value); }
// Puts anchor and focus on the same place, which leaves no selection.
void SetBoth(Field* self, int32_t value) {
  SetCaretInternal(self, value);
  SetFocusInternal(self, value);
}

// The character data the class library's System.Char reads.
struct CharacterData {
  // Indexed directly by a UTF-16 unit without a range check, so it needs an entry for each of the
  // 65536 values.
  const uint8_t* category;
  // The case tables come in two pieces, one from unit 0 and one from kCaseHighFirst. Units between
  // the pieces have no entry and map to themselves.
  const uint16_t *lowerLow, *lowerHigh, *upperLow, *upperHigh;
};
// The tables are fetched on the first call and kept. The numeric ones are received because the
// call fills all its outputs, and are then dropped.
const CharacterData& Characters() {
  static const CharacterData data = [] {
    CharacterData d{};
    const uint8_t* numeric;
    const double* values;
    travik::icalls::mscorlib::System::Char::GetDataTablePointers(&d.category, &numeric, &values, &d.lowerLow, &d.lowerHigh, &d.upperLow, &d.upperHigh);
    return d;
  }();
  return data;
}
// Values of the Unicode general category. The categories from 0 to 4 are the letter kinds,
// title-case and modifier letters included, which is why IsLetter needs a single comparison.
constexpr uint8_t kUppercaseLetter = 0, kLowercaseLetter = 1, kOtherLetter = 4;
constexpr char16_t kLowerLowLast = 0x24CF, kUpperLowLast = 0x24E9, kCaseHighFirst = 0xFF21;
bool IsLetter(char16_t c) { return Characters().category[c] <= kOtherLetter; }
// Units up to 0x24E9 read the low table and units from 0xFF21 read the high one, offset by its
// start: 0xFF41 reads upperHigh[0x20]. Anything between is returned unchanged. ToLower works the
// same way, but its low table ends earlier.
char16_t ToUpper(char16_t c) {
  if (c <= kUpperLowLast) return Characters().upperLow[c];
  return c >= kCaseHighFirst ? Characters().upperHigh[c - kCaseHighFirst] : c;
}
char16_t ToLower(char16_t c) {
  if (c <= kLowerLowLast) return Characters().lowerLow[c];
  return c >= kCaseHighFirst ? Characters().lowerHigh[c - kCaseHighFirst] : c;
}

// Plain ASCII digits; the digits of other scripts do not count as digits for the number rules.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetterOrDigit(char16_t c) { return IsDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// What the built-in rules read of the field besides the content, fixed for the length of one
// assignment: the validation, the enabled flag and whether either position is at the start.
struct ValidationState {
  int32_t validation;
  bool enabled;
  // Lets ValidateUnits accept a minus when the insertion index it is given is not 0.
  bool positionAtStart;
};
// Declared ahead because Filter uses both, while their bodies stand further down beside the other
// rules.
ValidationState StateOf(Field* self);
char16_t ValidateUnits(const ValidationState& state, std::u16string_view units, int32_t pos, char16_t ch);

// The filter of one character: the code callback when one is set, else the control's own rules.
char16_t Filter(Field* self, TravikString* text, int32_t pos, char16_t ch) {
  // The callback replaces the built-in rules rather than adding to them. Either way the result is
  // the character to insert, possibly a changed one, and 0 rejects it.
  if (self->m_OnValidateInput != nullptr) return classlib::InvokeForResult<char16_t>(self->m_OnValidateInput, text, pos, ch);
  return ValidateUnits(StateOf(self), View(text), pos, ch);
}
// When this is false, text can be taken over whole without looking at single characters.
bool Filters(Field* self) { return self->m_OnValidateInput != nullptr || self->m_CharacterValidation != kNone; }

// Both overloads of Append take one argument, so the override is found by the argument's type.
const MethodInfo* AppendMethod(Field* self, TravikClass* argumentClass) {
  TravikClass* declaring = orvex_engine::ui::DeclaringClass(reinterpret_cast<TravikObject*>(self), "OrvexEngine.UI", "InputField");
  // The iterator starts at null and is advanced by each call; a null method ends the walk.
  void* iterator = nullptr;
  while (const MethodInfo* method = travik_class_get_methods(declaring, &iterator))
    if (std::string_view(travik_method_get_name(method)) == "Append" && travik_method_get_param_count(method) == 1 &&
        travik_class_from_type(travik_method_get_param(method, 0)) == argumentClass)
      return method;
  // Reached when no overload takes the wanted argument type. The raise does not come back, and the
  // return just completes the function.
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "MissingMethodException", "Append"));
  return nullptr;
}
void AppendThroughOverride(Field* self, char16_t c) {
  OrvexEngine_UI_InputField_Append_ResolveUsages();
  // Looked up on the first call and shared by all fields after that. The object is passed
  // separately, so CallVirtual can still pick an override made by that object's own class.
  static const MethodInfo* s_Method = AppendMethod(self, OrvexEngine_UI_InputField_Append_use_charClass);
  classlib::CallVirtual<void>(reinterpret_cast<TravikObject*>(self), s_Method, c);
}
void AppendStringThroughOverride(Field* self, TravikString* text) {
  OrvexEngine_UI_InputField_Append_String_ResolveUsages();
  static const MethodInfo* s_Method = AppendMethod(self, OrvexEngine_UI_InputField_Append_String_use_stringClass);
  classlib::CallVirtual<void>(reinterpret_cast<TravikObject*>(self), s_Method, text);
}

// Serves both events, since each carries one string. A field whose event was set to null simply
// notifies nobody.
void RaiseWithContent(TravikObject* event, TravikString* content) {
  if (event == nullptr) return;
  OrvexEngine_Events_OrvexEvent_1_Invoke_System_Object(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(event),
                                                       reinterpret_cast<TravikObject*>(content), nullptr);
}

// Cuts the units from `from` up to but not including `to`: 1 and 3 turn "hello" into "hlo".
// Callers must pass 0 <= from <= to <= length. A new string is made, as managed strings do not
// change, and the caret positions are left for the caller to move.
void RemoveRange(Field* self, int32_t from, int32_t to) {
  std::u16string text(View(self->m_Text));
  text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  self->m_Text = NewText(text);
}

bool IsSeparator(char16_t c) { return std::find(std::begin(kWordSeparators), std::end(kWordSeparators), c) != std::end(kWordSeparators); }

// Presets: line type (-1 unchanged), input type, keyboard type, validation; Custom changes nothing.
struct Preset {
  // A line type of -1 leaves the field's present one alone, which lets the two free-text presets
  // be single-line or multi-line.
  int32_t lineType, inputType, keyboardType, validation;
};
// One row per content type from 0 to 8, in the order of that enum. The last row, for kPin, joins
// the password mask with the integer rule and uses the same keyboard type as the integer row.
constexpr Preset kPresets[] = {
    {-1, kInputStandard, 0, kNone},        {-1, kInputAutoCorrect, 0, kNone},     {kSingleLine, kInputStandard, 4, kInteger},
    {kSingleLine, kInputStandard, 2, kDecimal}, {kSingleLine, kInputStandard, 1, kAlphanumeric}, {kSingleLine, kInputStandard, 0, kName},
    {kSingleLine, kInputStandard, 7, kEmail},  {kSingleLine, kInputPassword, 0, kNone},  {kSingleLine, kInputPassword, 4, kInteger},
};

}  // namespace

// Sets just the members whose start value is not zero. The rest keep the zeroes of a new object,
// so a new field has no character limit, is single-line and applies no validation.
void OrvexEngine_UI_InputField_ctor(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_ctor_ResolveUsages();
  Checked(self)->m_AsteriskChar = u'*';
  self->m_CaretColor = Color{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
  self->m_SelectionColor = Color{168.0f / 255.0f, 206.0f / 255.0f, 255.0f / 255.0f, 192.0f / 255.0f};
  self->m_Text = OrvexEngine_UI_InputField_ctor_use_empty;
  // In blinks per second, so one blink lasts 1 / 0.85, about 1.18 seconds, and the caret shows for
  // the first half of it.
  self->m_CaretBlinkRate = 0.85f;
  self->m_CaretWidth = 1;
  self->m_OriginalText = OrvexEngine_UI_InputField_ctor_use_empty;
  auto* endEdit = reinterpret_cast<OrvexEngine_UI_InputField_SubmitEvent_o*>(travik_object_new(OrvexEngine_UI_InputField_ctor_use_submitClass));
  OrvexEngine_UI_InputField_SubmitEvent_ctor(endEdit, nullptr);
  self->m_OnEndEdit = endEdit;
  auto* changed = reinterpret_cast<OrvexEngine_UI_InputField_OnChangeEvent_o*>(travik_object_new(OrvexEngine_UI_InputField_ctor_use_changeClass));
  OrvexEngine_UI_InputField_OnChangeEvent_ctor(changed, nullptr);
  self->m_OnValueChanged = changed;
  auto* record = reinterpret_cast<OrvexEngine_Event_o*>(travik_object_new(OrvexEngine_UI_InputField_ctor_use_eventRecordClass));
  OrvexEngine_Event_ctor(record, nullptr);
  // One event record, which OnUpdateSelected fills again for each queued event instead of
  // allocating a new one.
  self->m_ProcessingEvent = record;
  // The base constructor comes last, after the member initialisers, as the managed language orders
  // them.
  OrvexEngine_UI_Selectable_ctor(AsSelectable(self), nullptr);
}
void OrvexEngine_UI_InputField_SubmitEvent_ctor(OrvexEngine_UI_InputField_SubmitEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Object(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(self), nullptr);
}
void OrvexEngine_UI_InputField_OnChangeEvent_ctor(OrvexEngine_UI_InputField_OnChangeEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Object(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(self), nullptr);
}
char16_t OrvexEngine_UI_InputField_OnValidateInput_Invoke(OrvexEngine_UI_InputField_OnValidateInput_o* self, TravikString* text, int32_t charIndex,
                                                          char16_t addedChar, const MethodInfo*) {
  return classlib::InvokeForResult<char16_t>(self, text, charIndex, addedChar);
}

// Made on first use. OnDisable destroys the mesh and clears the member, so a field that is enabled
// again gets a fresh one here.
OrvexEngine_Mesh_o* OrvexEngine_UI_InputField_get_mesh(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_get_mesh_ResolveUsages();
  if (Checked(self)->m_Mesh == nullptr) {
    auto* mesh = reinterpret_cast<OrvexEngine_Mesh_o*>(travik_object_new(OrvexEngine_UI_InputField_get_mesh_use_meshClass));
    OrvexEngine_Mesh_ctor(mesh, nullptr);
    self->m_Mesh = mesh;
  }
  return self->m_Mesh;
}
// The field's private layout, which UpdateLabel fills with the whole shown text. Its indices are
// therefore positions in that text, while the label's own generator covers the drawn part and
// counts from m_DrawStart.
OrvexEngine_TextGenerator_o* OrvexEngine_UI_InputField_get_cachedInputTextGenerator(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_get_cachedInputTextGenerator_ResolveUsages();
  if (Checked(self)->m_InputTextCache == nullptr) {
    auto* generator = reinterpret_cast<OrvexEngine_TextGenerator_o*>(travik_object_new(OrvexEngine_UI_InputField_get_cachedInputTextGenerator_use_generatorClass));
    OrvexEngine_TextGenerator_ctor_Default(generator, nullptr);
    self->m_InputTextCache = generator;
  }
  return self->m_InputTextCache;
}

// Only these platforms' keyboards can hide their own text box; elsewhere the field always draws its own.
bool OrvexEngine_UI_InputField_get_shouldHideMobileInput(Field* self, const MethodInfo*) {
  switch (OrvexEngine_Application_get_platform(nullptr, nullptr)) {
    // On these platforms the stored choice counts. UpdateGeometry skips the caret and selection
    // when the answer is false.
    case 8: case 11: case 22: case 23: case 31:
      return Checked(self)->m_HideMobileInput;
    default:
      return true;
  }
}
// The value is stored on any platform, though the getter consults it just on those in its list.
void OrvexEngine_UI_InputField_set_shouldHideMobileInput(Field* self, bool value, const MethodInfo*) { Checked(self)->m_HideMobileInput = value; }
// On platform 31 being selected is not enough: there the field is activated by a click or by the
// submit action.
bool OrvexEngine_UI_InputField_get_activatesOnSelect(Field*, const MethodInfo*) { return OrvexEngine_Application_get_platform(nullptr, nullptr) != 31; }

TravikString* OrvexEngine_UI_InputField_get_text(Field* self, const MethodInfo*) { return Checked(self)->m_Text; }
// Takes the value through the filter and the limit, then brings the on-screen keyboard, the
// positions, the listeners and the label into line with it. A null value counts as empty.
void OrvexEngine_UI_InputField_set_text(Field* self, TravikString* value, const MethodInfo*) {
  OrvexEngine_UI_InputField_set_text_ResolveUsages();
  if (value == nullptr) value = OrvexEngine_UI_InputField_set_text_use_empty;
  // An unchanged content sends no event. This also ends the round when a listener assigns the same
  // text back.
  if (View(Checked(self)->m_Text) == View(value)) return;
  const std::u16string_view units = View(value);
  if (Filters(self)) {
    self->m_Text = OrvexEngine_UI_InputField_set_text_use_empty;
    // Set before StateOf reads them, so with any incoming text neither position counts as the
    // start. A minus then passes as the first character and nowhere else: under the integer rule
    // "1-2" becomes "12".
    self->m_CaretPosition = self->m_CaretSelectPosition = value->length;
    // The limit counts characters looked at, not those accepted. With a limit of 3 and the integer
    // rule, "a1b2" is examined as "a1b" and leaves "1".
    const int32_t examined = self->m_CharacterLimit > 0 ? std::min(self->m_CharacterLimit, value->length) : value->length;
    // Each filter call sees the content built so far; rejected characters still use up the limit. Only
    // a code callback needs that content as a managed string at every call.
    const bool callback = self->m_OnValidateInput != nullptr;
    const ValidationState state = StateOf(self);
    std::u16string built;
    // Each examined character adds at most one unit, so the buffer does not grow during the loop.
    built.reserve(static_cast<size_t>(examined));
    if (!callback && state.enabled && state.validation == kInteger) {
      // The integer rule over a content built from the start: a digit always, a minus only first or with
      // a position at the start (the rule's refusal of anything before a leading minus needs a position
      // of 0 in a content that is not empty, which appending never has). The same answers as the
      // general filter, without its call and switch for every character.
      for (int32_t i = 0; i < examined; ++i) {
        const char16_t ch = units[static_cast<size_t>(i)];
        if (IsDigit(ch) || (ch == u'-' && (built.empty() || state.positionAtStart))) built.push_back(ch);
      }
    } else {
      for (int32_t i = 0; i < examined; ++i) {
        const char16_t ch = units[static_cast<size_t>(i)];
        // The place is counted in the accepted text, not in the input, so a rejected character
        // leaves no gap.
        const int32_t at = static_cast<int32_t>(built.size());
        const char16_t c = callback ? Filter(self, self->m_Text, at, ch) : ValidateUnits(state, built, at, ch);
        if (c == 0) continue;
        built.push_back(c);
        if (callback) self->m_Text = NewText(built);
      }
    }
    // Without a callback the managed string is made once, here; with one, m_Text was already
    // brought up to date after each accepted character.
    if (!callback) self->m_Text = NewText(built);
  } else {
    // With no filter the text is cut by length alone. If it fits, the field keeps the caller's
    // string object itself, with no copy.
    const bool cut = self->m_CharacterLimit > 0 && self->m_CharacterLimit < value->length;
    self->m_Text = cut ? NewText(units.substr(0, static_cast<size_t>(self->m_CharacterLimit))) : value;
  }
  // Passing the result on keeps the keyboard's text equal to the field's, so LateUpdate does not
  // take the difference for typing.
  if (self->m_Keyboard != nullptr) OrvexEngine_TouchScreenKeyboard_set_text(self->m_Keyboard, self->m_Text, nullptr);
  // Without a filter the positions were not touched above, so a caret that still fits stays put:
  // at 2 in "hello" it is still at 2 in "hey", while from 5 it moves to 3.
  if (self->m_CaretPosition > ContentLength(self)) self->m_CaretPosition = self->m_CaretSelectPosition = ContentLength(self);
  // A selection's other end past a shorter content would select characters that are gone.
  if (self->m_CaretSelectPosition > ContentLength(self)) self->m_CaretSelectPosition = ContentLength(self);
  // Sent once, after content and positions agree, so a listener that reads the field sees both in
  // their new state.
  OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(self, nullptr);
}

// m_AllowInput is the focus flag: ActivateInputFieldInternal sets it and DeactivateInputField
// clears it.
bool OrvexEngine_UI_InputField_get_isFocused(Field* self, const MethodInfo*) { return Checked(self)->m_AllowInput; }
float OrvexEngine_UI_InputField_get_caretBlinkRate(Field* self, const MethodInfo*) { return Checked(self)->m_CaretBlinkRate; }
void OrvexEngine_UI_InputField_set_caretBlinkRate(Field* self, float value, const MethodInfo*) {
  if (Checked(self)->m_CaretBlinkRate == value) return;
  self->m_CaretBlinkRate = value;
  // Starts the blink routine when the rate has become positive. A routine already running reads
  // the new rate on its next step and ends itself if that rate is zero or less.
  if (self->m_AllowInput) OrvexEngine_UI_InputField_SetCaretActive(self, nullptr);
}
int32_t OrvexEngine_UI_InputField_get_caretWidth(Field* self, const MethodInfo*) { return Checked(self)->m_CaretWidth; }
void OrvexEngine_UI_InputField_set_caretWidth(Field* self, int32_t value, const MethodInfo*) {
  if (Checked(self)->m_CaretWidth == value) return;
  self->m_CaretWidth = value;
  // Just queues a rebuild; the mesh is made later, when the canvas calls Rebuild.
  OrvexEngine_UI_InputField_MarkGeometryAsDirty(self, nullptr);
}
OrvexEngine_UI_Text_o* OrvexEngine_UI_InputField_get_textComponent(Field* self, const MethodInfo*) { return Checked(self)->m_TextComponent; }
void OrvexEngine_UI_InputField_set_textComponent(Field* self, OrvexEngine_UI_Text_o* value, const MethodInfo*) { Checked(self)->m_TextComponent = value; }
OrvexEngine_UI_Graphic_o* OrvexEngine_UI_InputField_get_placeholder(Field* self, const MethodInfo*) { return Checked(self)->m_Placeholder; }
void OrvexEngine_UI_InputField_set_placeholder(Field* self, OrvexEngine_UI_Graphic_o* value, const MethodInfo*) { Checked(self)->m_Placeholder = value; }
Color OrvexEngine_UI_InputField_get_caretColor(Field* self, const MethodInfo*) {
  // The stored colour is used when the custom flag is set or there is no live label to ask.
  // Otherwise the caret follows the label's colour.
  if (Checked(self)->m_CustomCaretColor || !Alive(self->m_TextComponent)) return self->m_CaretColor;
  return OrvexEngine_UI_Graphic_get_color(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(self->m_TextComponent), nullptr);
}
void OrvexEngine_UI_InputField_set_caretColor(Field* self, Color value, const MethodInfo*) {
  if (OrvexEngine_Color_op_Equality(nullptr, Checked(self)->m_CaretColor, value, nullptr)) return;
  self->m_CaretColor = value;
  OrvexEngine_UI_InputField_MarkGeometryAsDirty(self, nullptr);
}
bool OrvexEngine_UI_InputField_get_customCaretColor(Field* self, const MethodInfo*) { return Checked(self)->m_CustomCaretColor; }
void OrvexEngine_UI_InputField_set_customCaretColor(Field* self, bool value, const MethodInfo*) {
  if (Checked(self)->m_CustomCaretColor == value) return;
  self->m_CustomCaretColor = value;
  OrvexEngine_UI_InputField_MarkGeometryAsDirty(self, nullptr);
}
Color OrvexEngine_UI_InputField_get_selectionColor(Field* self, const MethodInfo*) { return Checked(self)->m_SelectionColor; }
void OrvexEngine_UI_InputField_set_selectionColor(Field* self, Color value, const MethodInfo*) {
  if (OrvexEngine_Color_op_Equality(nullptr, Checked(self)->m_SelectionColor, value, nullptr)) return;
  self->m_SelectionColor = value;
  OrvexEngine_UI_InputField_MarkGeometryAsDirty(self, nullptr);
}
OrvexEngine_UI_InputField_SubmitEvent_o* OrvexEngine_UI_InputField_get_onEndEdit(Field* self, const MethodInfo*) { return Checked(self)->m_OnEndEdit; }
void OrvexEngine_UI_InputField_set_onEndEdit(Field* self, OrvexEngine_UI_InputField_SubmitEvent_o* value, const MethodInfo*) { Checked(self)->m_OnEndEdit = value; }
// Same member as onValueChanged: the two property names share one event, so setting either
// replaces the listeners of both.
OrvexEngine_UI_InputField_OnChangeEvent_o* OrvexEngine_UI_InputField_get_onValueChange(Field* self, const MethodInfo*) { return Checked(self)->m_OnValueChanged; }
void OrvexEngine_UI_InputField_set_onValueChange(Field* self, OrvexEngine_UI_InputField_OnChangeEvent_o* value, const MethodInfo*) {
  Checked(self)->m_OnValueChanged = value;
}
OrvexEngine_UI_InputField_OnChangeEvent_o* OrvexEngine_UI_InputField_get_onValueChanged(Field* self, const MethodInfo*) { return Checked(self)->m_OnValueChanged; }
void OrvexEngine_UI_InputField_set_onValueChanged(Field* self, OrvexEngine_UI_InputField_OnChangeEvent_o* value, const MethodInfo*) {
  Checked(self)->m_OnValueChanged = value;
}
OrvexEngine_UI_InputField_OnValidateInput_o* OrvexEngine_UI_InputField_get_onValidateInput(Field* self, const MethodInfo*) { return Checked(self)->m_OnValidateInput; }
void OrvexEngine_UI_InputField_set_onValidateInput(Field* self, OrvexEngine_UI_InputField_OnValidateInput_o* value, const MethodInfo*) {
  Checked(self)->m_OnValidateInput = value;
}

int32_t OrvexEngine_UI_InputField_get_characterLimit(Field* self, const MethodInfo*) { return Checked(self)->m_CharacterLimit; }
// Zero means no limit, and negative values become zero. Content already longer than a new limit is
// not cut here; the limit applies to later input.
void OrvexEngine_UI_InputField_set_characterLimit(Field* self, int32_t value, const MethodInfo*) {
  const int32_t limit = std::max(0, value);
  if (Checked(self)->m_CharacterLimit == limit) return;
  self->m_CharacterLimit = limit;
  OrvexEngine_UI_InputField_UpdateLabel(self, nullptr);
}
int32_t OrvexEngine_UI_InputField_get_contentType(Field* self, const MethodInfo*) { return Checked(self)->m_ContentType; }
// Applies the preset at once, while choosing kCustom leaves the present settings as they are.
void OrvexEngine_UI_InputField_set_contentType(Field* self, int32_t value, const MethodInfo*) {
  if (Checked(self)->m_ContentType == value) return;
  self->m_ContentType = value;
  OrvexEngine_UI_InputField_EnforceContentType(self, nullptr);
}
int32_t OrvexEngine_UI_InputField_get_lineType(Field* self, const MethodInfo*) { return Checked(self)->m_LineType; }
void OrvexEngine_UI_InputField_set_lineType(Field* self, int32_t value, const MethodInfo*) {
  if (Checked(self)->m_LineType == value) return;
  self->m_LineType = value;
  // Both free-text presets leave the line type open; every other one fixes a single line.
  if (self->m_ContentType != kStandard && self->m_ContentType != kAutocorrected) OrvexEngine_UI_InputField_SetToCustom(self, nullptr);
}
int32_t OrvexEngine_UI_InputField_get_inputType(Field* self, const MethodInfo*) { return Checked(self)->m_InputType; }
// A setting changed by itself no longer matches the preset, so the content type becomes custom.
// The keyboard type and validation setters do the same.
void OrvexEngine_UI_InputField_set_inputType(Field* self, int32_t value, const MethodInfo*) {
  if (Checked(self)->m_InputType == value) return;
  self->m_InputType = value;
  OrvexEngine_UI_InputField_SetToCustom(self, nullptr);
}
int32_t OrvexEngine_UI_InputField_get_keyboardType(Field* self, const MethodInfo*) { return Checked(self)->m_KeyboardType; }
void OrvexEngine_UI_InputField_set_keyboardType(Field* self, int32_t value, const MethodInfo*) {
  if (Checked(self)->m_KeyboardType == value) return;
  self->m_KeyboardType = value;
  OrvexEngine_UI_InputField_SetToCustom(self, nullptr);
}
int32_t OrvexEngine_UI_InputField_get_characterValidation(Field* self, const MethodInfo*) { return Checked(self)->m_CharacterValidation; }
void OrvexEngine_UI_InputField_set_characterValidation(Field* self, int32_t value, const MethodInfo*) {
  if (Checked(self)->m_CharacterValidation == value) return;
  // The present content is not filtered again; the new rule applies to characters that arrive from
  // now on.
  self->m_CharacterValidation = value;
  OrvexEngine_UI_InputField_SetToCustom(self, nullptr);
}
bool OrvexEngine_UI_InputField_get_readOnly(Field* self, const MethodInfo*) { return Checked(self)->m_ReadOnly; }
void OrvexEngine_UI_InputField_set_readOnly(Field* self, bool value, const MethodInfo*) { Checked(self)->m_ReadOnly = value; }
bool OrvexEngine_UI_InputField_get_multiLine(Field* self, const MethodInfo*) {
  return Checked(self)->m_LineType == kMultiLineSubmit || self->m_LineType == kMultiLineNewline;
}
char16_t OrvexEngine_UI_InputField_get_asteriskChar(Field* self, const MethodInfo*) { return Checked(self)->m_AsteriskChar; }
void OrvexEngine_UI_InputField_set_asteriskChar(Field* self, char16_t value, const MethodInfo*) {
  if (Checked(self)->m_AsteriskChar == value) return;
  self->m_AsteriskChar = value;
  // The mask character appears in the label's text, so the label has to be written again, not just
  // the caret redrawn.
  OrvexEngine_UI_InputField_UpdateLabel(self, nullptr);
}
// Stays set after the editing ends, so an end-edit listener can tell a cancel from a submit. The
// next activation clears it.
bool OrvexEngine_UI_InputField_get_wasCanceled(Field* self, const MethodInfo*) { return Checked(self)->m_WasCanceled; }

int32_t OrvexEngine_UI_InputField_get_caretPositionInternal(Field* self, const MethodInfo*) { return CaretInternal(Checked(self)); }
void OrvexEngine_UI_InputField_set_caretPositionInternal(Field* self, int32_t value, const MethodInfo*) { SetCaretInternal(Checked(self), value); }
int32_t OrvexEngine_UI_InputField_get_caretSelectPositionInternal(Field* self, const MethodInfo*) { return FocusInternal(Checked(self)); }
void OrvexEngine_UI_InputField_set_caretSelectPositionInternal(Field* self, int32_t value, const MethodInfo*) { SetFocusInternal(Checked(self), value); }
// The composition length is added to both sides, so it cancels out and the comparison really is
// between the two stored positions.
bool OrvexEngine_UI_InputField_get_hasSelection(Field* self, const MethodInfo*) { return CaretInternal(Checked(self)) != FocusInternal(self); }

// Reports the focus, the end that moves when a selection is extended. The setter writes both ends
// and so drops the selection.
int32_t OrvexEngine_UI_InputField_get_caretPosition(Field* self, const MethodInfo*) { return FocusInternal(Checked(self)); }
void OrvexEngine_UI_InputField_set_caretPosition(Field* self, int32_t value, const MethodInfo*) {
  OrvexEngine_UI_InputField_set_selectionAnchorPosition(self, value, nullptr);
  OrvexEngine_UI_InputField_set_selectionFocusPosition(self, value, nullptr);
}
// An uncommitted composition owns the positions until it is committed.
int32_t OrvexEngine_UI_InputField_get_selectionAnchorPosition(Field* self, const MethodInfo*) { return CaretInternal(Checked(self)); }
void OrvexEngine_UI_InputField_set_selectionAnchorPosition(Field* self, int32_t value, const MethodInfo*) {
  if (Composition() != 0) return;
  SetCaretInternal(Checked(self), value);
}
int32_t OrvexEngine_UI_InputField_get_selectionFocusPosition(Field* self, const MethodInfo*) { return FocusInternal(Checked(self)); }
void OrvexEngine_UI_InputField_set_selectionFocusPosition(Field* self, int32_t value, const MethodInfo*) {
  if (Composition() != 0) return;
  SetFocusInternal(Checked(self), value);
}

TravikString* OrvexEngine_UI_InputField_get_clipboard(TravikObject*, const MethodInfo*) { return OrvexEngine_GUIUtility_get_systemCopyBuffer(nullptr, nullptr); }
void OrvexEngine_UI_InputField_set_clipboard(TravikObject*, TravikString* value, const MethodInfo*) {
  OrvexEngine_GUIUtility_set_systemCopyBuffer(nullptr, value, nullptr);
}

// Changes the label of the settings and none of the settings themselves.
void OrvexEngine_UI_InputField_SetToCustom(Field* self, const MethodInfo*) {
  if (Checked(self)->m_ContentType != kCustom) self->m_ContentType = kCustom;
}
// Writes the members directly. The public setters would each turn the content type into custom and
// undo the preset being applied.
void OrvexEngine_UI_InputField_EnforceContentType(Field* self, const MethodInfo*) {
  const int32_t type = Checked(self)->m_ContentType;
  // Keeps the index inside the table of nine rows, and leaves a custom field's own settings alone.
  if (type < kStandard || type >= kCustom) return;
  const Preset& preset = kPresets[type];
  if (preset.lineType >= 0) self->m_LineType = preset.lineType;
  self->m_InputType = preset.inputType;
  self->m_KeyboardType = preset.keyboardType;
  self->m_CharacterValidation = preset.validation;
}

// The ends may stand in either order: caret 4 and focus 1 in "hello" give "ell". They are clamped
// because a composition can carry them past the content; equal ends give an empty string.
TravikString* OrvexEngine_UI_InputField_GetSelectedString(Field* self, const MethodInfo*) {
  const int32_t a = CaretInternal(Checked(self)), b = FocusInternal(self);
  const std::u16string_view text = View(self->m_Text);
  const int32_t from = std::clamp(std::min(a, b), 0, static_cast<int32_t>(text.size()));
  const int32_t to = std::clamp(std::max(a, b), 0, static_cast<int32_t>(text.size()));
  return NewText(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

// Finds the first separator after the focus and returns the place behind it. In "ab cd" the focus
// goes from 0 to 3 and then to 5, the end. Several separators in a row are stepped through one at
// a time.
int32_t OrvexEngine_UI_InputField_FindNextWordBegin(Field* self, const MethodInfo*) {
  const std::u16string_view text = View(Checked(self)->m_Text);
  const int32_t length = static_cast<int32_t>(text.size());
  if (FocusInternal(self) + 1 >= length) return length;
  for (int32_t i = FocusInternal(self) + 1; i < length; ++i)
    if (IsSeparator(text[static_cast<size_t>(i)])) return i + 1;
  return length;
}
int32_t OrvexEngine_UI_InputField_FindPrevWordBegin(Field* self, const MethodInfo*) {
  const std::u16string_view text = View(Checked(self)->m_Text);
  // The search starts two units back, so the separator directly before the focus is passed over.
  // In "ab cd" position 5 goes to 3, and position 3 goes on to 0 instead of stopping at once.
  if (FocusInternal(self) - 2 < 0) return 0;
  // The upper bound matters while text is being composed, when the focus can read as larger than
  // the content.
  for (int32_t i = std::min(FocusInternal(self) - 2, static_cast<int32_t>(text.size()) - 1); i >= 0; --i)
    if (IsSeparator(text[static_cast<size_t>(i)])) return i + 1;
  return 0;
}

// An open selection is first closed at its right end without a further step: with 1 to 4 selected
// the caret goes to 4, not 5. With shift the anchor stays and only the focus moves. Stepping past
// the end is absorbed by the clamp in the setters. The label is left for the caller to update.
void OrvexEngine_UI_InputField_MoveRight(Field* self, bool shift, bool ctrl, const MethodInfo*) {
  if (OrvexEngine_UI_InputField_get_hasSelection(self, nullptr) && !shift) {
    SetBoth(self, std::max(CaretInternal(self), FocusInternal(self)));
    return;
  }
  const int32_t target = ctrl ? OrvexEngine_UI_InputField_FindNextWordBegin(self, nullptr) : FocusInternal(self) + 1;
  SetFocusInternal(self, target);
  if (!shift) SetCaretInternal(self, target);
}
// The mirror of MoveRight: a selection from 1 to 4 closes at 1, and a step before the start is
// clamped to 0.
void OrvexEngine_UI_InputField_MoveLeft(Field* self, bool shift, bool ctrl, const MethodInfo*) {
  if (OrvexEngine_UI_InputField_get_hasSelection(self, nullptr) && !shift) {
    SetBoth(self, std::min(CaretInternal(self), FocusInternal(self)));
    return;
  }
  const int32_t target = ctrl ? OrvexEngine_UI_InputField_FindPrevWordBegin(self, nullptr) : FocusInternal(self) - 1;
  SetFocusInternal(self, target);
  if (!shift) SetCaretInternal(self, target);
}

namespace {
int32_t LineCount(OrvexEngine_TextGenerator_o* generator) { return OrvexEngine_TextGenerator_get_lineCount(generator, nullptr); }
// Reads the raw array behind the generator's list, so the index must be from 0 to LineCount - 1.
// CharAt has the same rule against the character count.
OrvexEngine_UILineInfo_t LineAt(OrvexEngine_TextGenerator_o* generator, int32_t i) {
  auto* lines = OrvexEngine_TextGenerator_get_lines(generator, nullptr);
  return static_cast<OrvexEngine_UILineInfo_t*>(TravikArrayElements(lines->_items))[i];
}
OrvexEngine_UICharInfo_t CharAt(OrvexEngine_TextGenerator_o* generator, int32_t i) {
  auto* chars = OrvexEngine_TextGenerator_get_characters(generator, nullptr);
  return static_cast<OrvexEngine_UICharInfo_t*>(TravikArrayElements(chars->_items))[i];
}
int32_t VisibleCount(OrvexEngine_TextGenerator_o* generator) { return OrvexEngine_TextGenerator_get_characterCountVisible(generator, nullptr); }
}  // namespace

int32_t OrvexEngine_UI_InputField_DetermineCharacterLine(Field*, int32_t charPos, OrvexEngine_TextGenerator_o* generator, const MethodInfo*) {
  const int32_t count = LineCount(generator);
  for (int32_t i = 0; i < count - 1; ++i)
    if (LineAt(generator, i + 1).startCharIdx > charPos) return i;
  return count - 1;
}
int32_t OrvexEngine_UI_InputField_GetLineStartPosition(TravikObject*, OrvexEngine_TextGenerator_o* gen, int32_t line, const MethodInfo*) {
  // A line past either end is brought to the nearest real one, which requires at least one line to
  // exist.
  line = std::clamp(line, 0, LineCount(gen) - 1);
  return LineAt(gen, line).startCharIdx;
}
int32_t OrvexEngine_UI_InputField_GetLineEndPosition(TravikObject*, OrvexEngine_TextGenerator_o* gen, int32_t line, const MethodInfo*) {
  line = std::max(line, 0);
  if (line + 1 < LineCount(gen)) return LineAt(gen, line + 1).startCharIdx - 1;
  return VisibleCount(gen);
}

// Goes to the first character in the line above whose x is at or right of the caret's x, and to
// that line's end if it is too short. From the top line it goes to 0 or stays, as goToFirstChar
// says.
int32_t OrvexEngine_UI_InputField_LineUpCharacterPosition(Field* self, int32_t originalPos, bool goToFirstChar, const MethodInfo*) {
  OrvexEngine_TextGenerator_o* gen = OrvexEngine_UI_InputField_get_cachedInputTextGenerator(self, nullptr);
  // The end position past the last visible character still has a cursor entry; nothing beyond it has.
  if (originalPos > VisibleCount(gen) || originalPos >= OrvexEngine_TextGenerator_get_characterCount(gen, nullptr)) return 0;
  const float originX = CharAt(gen, originalPos).cursorPos.x;
  const int32_t originLine = OrvexEngine_UI_InputField_DetermineCharacterLine(self, originalPos, gen, nullptr);
  if (originLine <= 0) return goToFirstChar ? 0 : originalPos;
  // The last character of the line above, normally its line break, so the caret stops before the
  // break and does not fall onto its own line.
  const int32_t end = LineAt(gen, originLine).startCharIdx - 1;
  for (int32_t i = LineAt(gen, originLine - 1).startCharIdx; i < end; ++i)
    if (CharAt(gen, i).cursorPos.x >= originX) return i;
  return end;
}
// Works like the upward move with the line below. From the last line it goes to the end of the
// content or stays put, as goToLastChar says; a caret already behind the visible characters goes
// to the end of the content.
int32_t OrvexEngine_UI_InputField_LineDownCharacterPosition(Field* self, int32_t originalPos, bool goToLastChar, const MethodInfo*) {
  OrvexEngine_TextGenerator_o* gen = OrvexEngine_UI_InputField_get_cachedInputTextGenerator(self, nullptr);
  if (originalPos >= VisibleCount(gen)) return ContentLength(self);
  const float originX = CharAt(gen, originalPos).cursorPos.x;
  const int32_t originLine = OrvexEngine_UI_InputField_DetermineCharacterLine(self, originalPos, gen, nullptr);
  if (originLine + 1 >= LineCount(gen)) return goToLastChar ? ContentLength(self) : originalPos;
  const int32_t end = OrvexEngine_UI_InputField_GetLineEndPosition(nullptr, gen, originLine + 1, nullptr);
  for (int32_t i = LineAt(gen, originLine + 1).startCharIdx; i < end; ++i)
    if (CharAt(gen, i).cursorPos.x >= originX) return i;
  return end;
}

// The form used by the arrow key: on the last line a further press jumps to the end of the
// content.
void OrvexEngine_UI_InputField_MoveDown_Shift(Field* self, bool shift, const MethodInfo*) { OrvexEngine_UI_InputField_MoveDown(self, shift, true, nullptr); }
// Without shift a selection first closes at its lower end, and the move starts from there. A
// single-line field has no line below, so the caret goes to the end.
void OrvexEngine_UI_InputField_MoveDown(Field* self, bool shift, bool goToLastChar, const MethodInfo*) {
  if (OrvexEngine_UI_InputField_get_hasSelection(Checked(self), nullptr) && !shift) SetBoth(self, std::max(CaretInternal(self), FocusInternal(self)));
  const int32_t target = OrvexEngine_UI_InputField_get_multiLine(self, nullptr)
                             ? OrvexEngine_UI_InputField_LineDownCharacterPosition(self, FocusInternal(self), goToLastChar, nullptr)
                             : ContentLength(self);
  SetFocusInternal(self, target);
  if (!shift) SetCaretInternal(self, target);
}
void OrvexEngine_UI_InputField_MoveUp_Shift(Field* self, bool shift, const MethodInfo*) { OrvexEngine_UI_InputField_MoveUp(self, shift, true, nullptr); }
void OrvexEngine_UI_InputField_MoveUp(Field* self, bool shift, bool goToFirstChar, const MethodInfo*) {
  // Closes the selection at its upper end, the opposite of MoveDown, so the move up starts from
  // the first selected character.
  if (OrvexEngine_UI_InputField_get_hasSelection(Checked(self), nullptr) && !shift) SetBoth(self, std::min(CaretInternal(self), FocusInternal(self)));
  const int32_t target = OrvexEngine_UI_InputField_get_multiLine(self, nullptr)
                             ? OrvexEngine_UI_InputField_LineUpCharacterPosition(self, FocusInternal(self), goToFirstChar, nullptr)
                             : 0;
  SetFocusInternal(self, target);
  if (!shift) SetCaretInternal(self, target);
}

// Removes the selection and brings both positions to its lower end: caret 1 and focus 4 in "hello"
// leave "ho" with both at 1. It sends no event and updates no label, which its callers do, so that
// a replaced selection is not announced twice.
void OrvexEngine_UI_InputField_Delete(Field* self, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly || !OrvexEngine_UI_InputField_get_hasSelection(self, nullptr)) return;
  const int32_t caret = CaretInternal(self), focus = FocusInternal(self);
  const int32_t length = ContentLength(self);
  if (caret < focus) {
    RemoveRange(self, std::clamp(caret, 0, length), std::clamp(focus, 0, length));
    // Just the higher of the two positions has to move. It is set after the cut, so the clamp
    // already works with the shorter content.
    SetFocusInternal(self, caret);
  } else {
    RemoveRange(self, std::clamp(focus, 0, length), std::clamp(caret, 0, length));
    SetCaretInternal(self, focus);
  }
}
void OrvexEngine_UI_InputField_ForwardSpace(Field* self, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly) return;
  if (OrvexEngine_UI_InputField_get_hasSelection(self, nullptr)) {
    OrvexEngine_UI_InputField_Delete(self, nullptr);
  } else {
    const int32_t at = CaretInternal(self);
    // Nothing follows the caret at the end, so the key is ignored and no change is announced.
    if (at >= ContentLength(self)) return;
    // The unit after the caret goes, and the caret itself stays where it is.
    RemoveRange(self, at, at + 1);
  }
  OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(self, nullptr);
}
void OrvexEngine_UI_InputField_Backspace(Field* self, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly) return;
  if (OrvexEngine_UI_InputField_get_hasSelection(self, nullptr)) {
    OrvexEngine_UI_InputField_Delete(self, nullptr);
  } else {
    const int32_t at = CaretInternal(self);
    // Nothing stands before a caret at 0, and a composition can place the caret beyond the
    // content; in both cases no unit is removed and no event is sent.
    if (at <= 0 || at > ContentLength(self)) return;
    // With the caret at 3, unit 2 is removed and the caret goes to 2.
    RemoveRange(self, at - 1, at);
    SetBoth(self, at - 1);
  }
  OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(self, nullptr);
}
void OrvexEngine_UI_InputField_Insert(Field* self, char16_t c, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly) return;
  // Typing replaces the selection. The limit is checked after that, so a full field still takes a
  // character when part of it is selected: five of five units with two selected leave room.
  OrvexEngine_UI_InputField_Delete(self, nullptr);
  if (self->m_CharacterLimit > 0 && ContentLength(self) >= self->m_CharacterLimit) return;
  std::u16string text(View(self->m_Text));
  text.insert(static_cast<size_t>(std::clamp(self->m_CaretPosition, 0, static_cast<int32_t>(text.size()))), 1, c);
  self->m_Text = NewText(text);
  SetBoth(self, CaretInternal(self) + 1);
  // Announces the change but leaves the label alone. OnUpdateSelected writes the label once after
  // it has handled the queued events.
  OrvexEngine_UI_InputField_SendOnValueChanged(self, nullptr);
}

// Listeners come first, so if one of them changes the content, the label is written from the
// changed text.
void OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_SendOnValueChanged(self, nullptr);
  OrvexEngine_UI_InputField_UpdateLabel(self, nullptr);
}
void OrvexEngine_UI_InputField_SendOnValueChanged(Field* self, const MethodInfo*) {
  RaiseWithContent(reinterpret_cast<TravikObject*>(Checked(self)->m_OnValueChanged), self->m_Text);
}
// Raises the end-edit event, and DeactivateInputField calls it once the content is final.
void OrvexEngine_UI_InputField_SendOnSubmit(Field* self, const MethodInfo*) {
  RaiseWithContent(reinterpret_cast<TravikObject*>(Checked(self)->m_OnEndEdit), self->m_Text);
}

// With an on-screen keyboard the text arrives through the keyboard's own text instead.
void OrvexEngine_UI_InputField_Append_String(Field* self, TravikString* input, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly || OrvexEngine_TouchScreenKeyboard_get_isSupported(nullptr, nullptr)) return;
  // Copied first, because the overridable Append runs between characters while the loop still
  // needs the units.
  const std::u16string units(View(input));
  // Control characters below the space are dropped, except tab, line feed and carriage return. The
  // others go one by one through the overridable Append, so a subclass sees pasted text as it sees
  // typed text.
  for (char16_t c : units)
    if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r') AppendThroughOverride(self, c);
}
void OrvexEngine_UI_InputField_Append(Field* self, char16_t input, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly || OrvexEngine_TouchScreenKeyboard_get_isSupported(nullptr, nullptr)) return;
  // The filter judges the character against the content before the selection is removed, since
  // Insert deletes the selection later.
  if (Filters(self)) input = Filter(self, self->m_Text, CaretInternal(self), input);
  if (input == 0) return;
  OrvexEngine_UI_InputField_Insert(self, input, nullptr);
}

// The label shows the content (masked for passwords) with a pending composition at the caret; the part
// that fits and the caret's own geometry come with the field's drawing.
void OrvexEngine_UI_InputField_UpdateLabel(Field* self, const MethodInfo*) {
  if (!Alive(Checked(self)->m_TextComponent) || !Alive(OrvexEngine_UI_Text_get_font(self->m_TextComponent, nullptr)) || self->m_PreventFontCallback)
    return;
  // Writing the label can raise its dirty-vertices callback, and OnEnable registers this very
  // method there. The flag makes such a nested call return at once; it is lowered again at the
  // end.
  self->m_PreventFontCallback = true;
  std::u16string full(View(self->m_Text));
  const std::u16string_view composition = View(OrvexEngine_Input_get_compositionString(nullptr, nullptr));
  // Goes in at the stored position, which does not include the composition. The content itself is
  // not changed.
  if (!composition.empty()) full.insert(static_cast<size_t>(std::clamp(self->m_CaretPosition, 0, static_cast<int32_t>(full.size()))), composition);
  // One mask character per unit, so positions in the masked text equal positions in the content.
  const std::u16string shown = self->m_InputType == kInputPassword ? std::u16string(full.size(), self->m_AsteriskChar) : full;
  // The placeholder also gives way to text that is still being composed, because the test is on
  // the combined string.
  if (Alive(self->m_Placeholder))
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(self->m_Placeholder), full.empty(), nullptr);
  // Without focus no caret has to be kept in view, so the range starts out as the whole content.
  if (!self->m_AllowInput) {
    self->m_DrawStart = 0;
    self->m_DrawEnd = ContentLength(self);
  }
  std::u16string_view drawn = shown;
  if (!full.empty()) {
    // The private layout of the whole shown text decides which part of it fits around the caret.
    auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(self->m_TextComponent);
    const OrvexEngine_Rect_t rect = OrvexEngine_RectTransform_get_rect(OrvexEngine_UI_Graphic_get_rectTransform(graphic, nullptr), nullptr);
    OrvexEngine_TextGenerationSettings_t settings =
        OrvexEngine_UI_Text_GetGenerationSettings(self->m_TextComponent, OrvexEngine_Vector2_t{rect.m_Width, rect.m_Height}, nullptr);
    // Has the layout go on past the box, so characters and lines that do not fit still get the
    // positions needed to choose the drawn range.
    settings.generateOutOfBounds = true;
    // The layout must be filled before the range is chosen from it on the next line.
    OrvexEngine_TextGenerator_Populate(OrvexEngine_UI_InputField_get_cachedInputTextGenerator(self, nullptr), NewText(shown), settings, nullptr);
    OrvexEngine_UI_InputField_SetDrawRangeToContainCaretPosition(self, FocusInternal(self), nullptr);
    // The range is held inside the shown text, and a start beyond the end yields an empty piece
    // rather than an invalid one.
    const int32_t end = std::min(self->m_DrawEnd, static_cast<int32_t>(shown.size()));
    const int32_t start = std::clamp(self->m_DrawStart, 0, std::max(end, 0));
    drawn = drawn.substr(static_cast<size_t>(start), static_cast<size_t>(std::max(end - start, 0)));
    // Each update shows the caret and restarts its blink, so it stays visible while the user types
    // or moves it. Without focus the call does nothing.
    OrvexEngine_UI_InputField_SetCaretVisible(self, nullptr);
  }
  ORVEX_UI_VIRTUAL(void, self->m_TextComponent, "OrvexEngine.UI", "Text", "set_text", 1, NewText(drawn));
  OrvexEngine_UI_InputField_MarkGeometryAsDirty(self, nullptr);
  self->m_PreventFontCallback = false;
}

// The focus goes to 0 and the anchor to the end, so a label that is too narrow shows the beginning
// of the text, because the drawn range follows the focus.
void OrvexEngine_UI_InputField_SelectAll(Field* self, const MethodInfo*) {
  SetCaretInternal(Checked(self), ContentLength(self));
  SetFocusInternal(self, 0);
}
// With shift the anchor stays, which selects from there to the end; without it both positions go
// to the end.
void OrvexEngine_UI_InputField_MoveTextEnd(Field* self, bool shift, const MethodInfo*) {
  const int32_t end = ContentLength(Checked(self));
  if (shift) {
    SetFocusInternal(self, end);
  } else {
    SetCaretInternal(self, end);
    SetFocusInternal(self, CaretInternal(self));
  }
  OrvexEngine_UI_InputField_UpdateLabel(self, nullptr);
}
void OrvexEngine_UI_InputField_MoveTextStart(Field* self, bool shift, const MethodInfo*) {
  if (shift) {
    SetFocusInternal(Checked(self), 0);
  } else {
    SetCaretInternal(Checked(self), 0);
    SetFocusInternal(self, CaretInternal(self));
  }
  OrvexEngine_UI_InputField_UpdateLabel(self, nullptr);
}

namespace {

// The built-in rules over the content as units, so that an assignment filters without a managed string
// per character.
ValidationState StateOf(Field* self) {
  // ValidateUnits reads the literals resolved here, so a state has to be obtained through this
  // function before that one runs.
  OrvexEngine_UI_InputField_Validate_ResolveUsages();
  const int32_t validation = Checked(self)->m_CharacterValidation;
  // The enabled flag and the composition are engine calls: asked once, not per character.
  if (validation == kNone) return {validation, true, false};
  const bool enabled = OrvexEngine_Behaviour_get_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(self), nullptr);
  return {validation, enabled, CaretInternal(self) == 0 || FocusInternal(self) == 0};
}

// Returns the character to insert, perhaps with its case changed, or 0 to reject it. `pos` is the
// place in `units` where it would go.
char16_t ValidateUnits(const ValidationState& state, std::u16string_view units, int32_t pos, char16_t ch) {
  const int32_t validation = state.validation;
  // A disabled field filters nothing, so code can then assign a text that the rule would refuse.
  if (validation == kNone || !state.enabled) return ch;
  const auto contains = [&](TravikString* literal) { return units.find(View(literal)) != std::u16string_view::npos; };
  // The neighbours of the insertion point, clamped into the content; an empty content reads as a
  // space before a line end.
  const auto around = [&](int32_t index, char16_t empty) {
    if (units.empty()) return empty;
    return units[static_cast<size_t>(std::clamp(index, 0, static_cast<int32_t>(units.size()) - 1))];
  };
  switch (validation) {
    case kInteger:
    case kDecimal: {
      // Nothing may be placed before a leading minus: with "-5" and position 0 even a digit is
      // refused.
      if (pos == 0 && !units.empty() && units[0] == u'-') return 0;
      if (IsDigit(ch)) return ch;
      if (ch == u'-' && (pos == 0 || state.positionAtStart)) return ch;
      // Needs the decimal rule and a content that does not yet contain the decimalPoint literal.
      if (ch == u'.' && validation == kDecimal && !contains(OrvexEngine_UI_InputField_Validate_use_decimalPoint)) return ch;
      return 0;
    }
    case kAlphanumeric:
      return IsAsciiLetterOrDigit(ch) ? ch : 0;
    case kName: {
      // This is the unit now at the insertion point. At the end of the content the clamp makes it
      // the last unit, so while appending it is the character just before the new one.
      const char16_t at = around(pos, u' ');
      const char16_t after = around(pos + 1, u'\n');
      if (IsLetter(ch)) {
        const uint8_t category = Characters().category[ch];
        // Words start with a capital and go on in lower case: typing "jOHN" into an empty field
        // gives "John", as the empty content reads as a space. A letter after an apostrophe keeps
        // the case it was typed in.
        if (category == kLowercaseLetter && at == u' ') return ToUpper(ch);
        if (category == kUppercaseLetter && at != u' ' && at != u'\'') return ToLower(ch);
        return ch;
      }
      // Refused at the start, after a space, beside another apostrophe, or when the content
      // already holds the apostrophe literal.
      if (ch == u'\'')
        return at != u' ' && at != u'\'' && after != u'\'' && !contains(OrvexEngine_UI_InputField_Validate_use_apostrophe) ? ch : 0;
      // This keeps out a leading space, two spaces in a row and a space beside an apostrophe.
      if (ch == u' ') return at != u' ' && at != u'\'' && after != u' ' && after != u'\'' ? ch : 0;
      return 0;
    }
    case kEmail: {
      if (IsAsciiLetterOrDigit(ch)) return ch;
      // The content may hold one at sign; a second is refused wherever it is typed.
      if (ch == u'@' && units.find(u'@') == std::u16string_view::npos) return ch;
      if (View(OrvexEngine_UI_InputField_Validate_use_emailSpecials).find(ch) != std::u16string_view::npos) return ch;
      // Two dots may not stand side by side: a dot appended to "a." finds the first dot through
      // the clamp and is refused.
      if (ch == u'.') return around(pos, u' ') != u'.' && around(pos + 1, u'\n') != u'.' ? ch : 0;
      return 0;
    }
    default:
      // A validation value without a rule of its own rejects every character.
      return 0;
  }
}

}  // namespace

// Collects the state afresh for a single character. Text that arrives in bulk goes through StateOf
// once and ValidateUnits for each character instead.
char16_t OrvexEngine_UI_InputField_Validate(Field* self, TravikString* text, int32_t pos, char16_t ch, const MethodInfo*) {
  return ValidateUnits(StateOf(self), View(text), pos, ch);
}

// Focus, keys, the on-screen keyboard, pointer drags and the caret and selection drawing.

namespace {

// What KeyPressed returns: kFinish tells OnUpdateSelected to end the editing.
constexpr int32_t kContinue = 0, kFinish = 1;
constexpr int32_t kLatePreRender = 4;
// Hidden, not saved and not editable: the caret object is the field's own scratch.
constexpr int32_t kCaretHideFlags = 52;
// Seconds between scroll steps while a drag is outside the box. A multi-line step moves a whole
// line and therefore waits twice as long as a step of one character.
constexpr float kDragStepSingleLine = 0.05f, kDragStepMultiLine = 0.1f;
enum Modifier : int32_t { kShiftBit = 1, kControlBit = 2, kAltBit = 4, kCommandBit = 8 };
enum EventKind : int32_t { kRawKeyDown = 4, kValidateCommand = 13, kExecuteCommand = 14 };
// Each MoveNext sets the done state on entry and the running state just before it yields. A step
// that raises midway therefore leaves a routine that has ended.
constexpr int32_t kRoutineNotStarted = 0, kRoutineRunning = 1, kRoutineDone = -1;

using Vector2 = OrvexEngine_Vector2_t;
using FieldRect = OrvexEngine_Rect_t;
using Blink = OrvexEngine_UI_InputField_CaretBlinkIterator_o;
using DragScroll = OrvexEngine_UI_InputField_DragOutsideIterator_o;

bool KeyboardPlatform() { return OrvexEngine_TouchScreenKeyboard_get_isSupported(nullptr, nullptr); }
bool KeyboardActive(Field* self) { return self->m_Keyboard != nullptr && OrvexEngine_TouchScreenKeyboard_get_active(self->m_Keyboard, nullptr); }
OrvexEngine_MonoBehaviour_o* AsBehaviour(Field* self) { return reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self); }
OrvexEngine_UI_Graphic_o* TextGraphic(Field* self) { return reinterpret_cast<OrvexEngine_UI_Graphic_o*>(self->m_TextComponent); }
bool HasFont(Field* self) { return Alive(self->m_TextComponent) && Alive(OrvexEngine_UI_Text_get_font(self->m_TextComponent, nullptr)); }
OrvexEngine_RectTransform_o* TextRect(Field* self) { return OrvexEngine_UI_Graphic_get_rectTransform(TextGraphic(self), nullptr); }
FieldRect RectOf(OrvexEngine_RectTransform_o* rect) { return OrvexEngine_RectTransform_get_rect(rect, nullptr); }
bool MultiLine(Field* self) { return self->m_LineType == kMultiLineSubmit || self->m_LineType == kMultiLineNewline; }
bool Usable(Field* self) { return orvex_engine::ui::ControlIsActive(self) && orvex_engine::ui::ControlIsInteractable(self); }

void UpdateLabel(Field* self) { OrvexEngine_UI_InputField_UpdateLabel(self, nullptr); }
void MarkDirty(Field* self) { OrvexEngine_UI_InputField_MarkGeometryAsDirty(self, nullptr); }
// Goes through the virtual OnDeselect, so the field's own version runs and with it
// DeactivateInputField. There is no pointer or key event behind it, hence the null data.
void Deselect(Field* self) { ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Selectable", "OnDeselect", 1, static_cast<BaseData*>(nullptr)); }

// Fills the delegate by hand from a method and its target. Delegates compare by those two, so
// OnDisable can build a new one to take off what OnEnable registered.
OrvexEngine_Events_OrvexAction_o* Callback(TravikClass* actionClass, const MethodInfo* method, Field* target) {
  auto* action = reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(travik_object_new(actionClass));
  action->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  action->invokeEntry = reinterpret_cast<void*>(method->invoker);
  action->target = reinterpret_cast<TravikObject*>(target);
  action->method_ = const_cast<void*>(static_cast<const void*>(method));
  return action;
}

// The content rebuilt from a text through the field's filter, each character seeing the content built
// so far; a line feed ends it early in a field where a line feed submits. Returns whether it ended so.
bool RebuildFrom(Field* self, std::u16string_view units, bool stopAtLineFeed) {
  const bool callback = self->m_OnValidateInput != nullptr;
  const bool filters = Filters(self);
  // Read before the content is emptied, so it reflects the positions as they were before the
  // rebuild.
  const ValidationState state = StateOf(self);
  std::u16string built;
  self->m_Text = NewText(built);
  for (char16_t c : units) {
    // Carriage return and unit 3 are treated as line feeds, the same folding KeyPressed applies to
    // typed keys.
    if (c == u'\r' || c == 3) c = u'\n';
    if (filters) c = callback ? Filter(self, self->m_Text, static_cast<int32_t>(built.size()), c) : ValidateUnits(state, built, static_cast<int32_t>(built.size()), c);
    // Tested after the filter, so a line feed that the filter drops does not submit. The line feed
    // itself and what follows it are left out of the content.
    if (stopAtLineFeed && c == u'\n') {
      self->m_Text = NewText(built);
      return true;
    }
    if (c == 0) continue;
    built.push_back(c);
    if (callback) self->m_Text = NewText(built);
  }
  self->m_Text = NewText(built);
  // The character limit, the positions, the change event and the label are left to the caller.
  return false;
}

float SquaredDistance(Vector2 a, Vector2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }
float SquaredDistance(OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}
float SquaredDistance(OrvexEngine_Quaternion_t a, OrvexEngine_Quaternion_t b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z) + (a.w - b.w) * (a.w - b.w);
}
constexpr float kSameVector = 9.9999994e-11f;
template <class V>
bool Differs(V a, V b) {
  return SquaredDistance(a, b) >= kSameVector;
}

OrvexEngine_UIVertex_t DefaultVertex(TravikClass* vertexClass) {
  // The static constructor fills in simpleVert, so it must have run before the member is read. The
  // vertex is returned by value, and callers can change their copy.
  travik::vm::Runtime::RunStaticConstructor(vertexClass);
  return static_cast<OrvexEngine_UIVertex_StaticFields*>(vertexClass->staticFields)->simpleVert;
}

void Release(OrvexEngine_Coroutine_o* handle) {
  // The routine ends itself; the handle's hold on it goes now rather than at a collection that may not
  // come before the process ends.
  if (handle != nullptr) OrvexEngine_Coroutine_ReleaseCoroutine(handle, nullptr);
}

}  // namespace

void OrvexEngine_UI_InputField_OnEnable(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_OnEnable_ResolveUsages();
  OrvexEngine_UI_Selectable_OnEnable(AsSelectable(Checked(self)), nullptr);
  // A text that was never set becomes empty here, so later code has a string object to hand to
  // listeners and the keyboard.
  if (self->m_Text == nullptr) self->m_Text = NewText(u"");
  self->m_DrawStart = 0;
  self->m_DrawEnd = ContentLength(self);
  // A caret renderer from an earlier enable was cleared by OnDisable and needs its material and
  // texture again. On the first enable there is none yet; UpdateGeometry makes it.
  if (Alive(self->m_CachedInputRenderer)) {
    OrvexEngine_CanvasRenderer_set_materialCount(self->m_CachedInputRenderer, 1, nullptr);
    OrvexEngine_CanvasRenderer_SetMaterial(self->m_CachedInputRenderer, OrvexEngine_UI_Graphic_get_defaultGraphicMaterial(nullptr, nullptr), 0, nullptr);
    OrvexEngine_CanvasRenderer_SetTexture(self->m_CachedInputRenderer,
                                          reinterpret_cast<OrvexEngine_Texture_o*>(OrvexEngine_Texture2D_get_whiteTexture(nullptr, nullptr)), nullptr);
  }
  if (Alive(self->m_TextComponent)) {
    TravikClass* actionClass = OrvexEngine_UI_InputField_OnEnable_use_actionClass;
    // When the label's vertices become dirty, for example after a change of font or size, both the
    // caret mesh and the shown range have to be worked out again. OnDisable takes the same two
    // callbacks off.
    OrvexEngine_UI_Graphic_RegisterDirtyVerticesCallback(TextGraphic(self), Callback(actionClass, OrvexEngine_UI_InputField_OnEnable_use_markDirty, self), nullptr);
    OrvexEngine_UI_Graphic_RegisterDirtyVerticesCallback(TextGraphic(self), Callback(actionClass, OrvexEngine_UI_InputField_OnEnable_use_updateLabel, self), nullptr);
    UpdateLabel(self);
  }
}

void OrvexEngine_UI_InputField_OnDisable(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_OnDisable_ResolveUsages();
  // A non-null handle means a blink routine is running. Clearing it lets the next focus start a
  // new one.
  Checked(self)->m_BlinkCoroutine = nullptr;
  // Ends the editing while the label is still attached, so a focused field also restores or
  // submits its content when it is disabled.
  OrvexEngine_UI_InputField_DeactivateInputField(self, nullptr);
  if (Alive(self->m_TextComponent)) {
    TravikClass* actionClass = OrvexEngine_UI_InputField_OnDisable_use_actionClass;
    OrvexEngine_UI_Graphic_UnregisterDirtyVerticesCallback(TextGraphic(self), Callback(actionClass, OrvexEngine_UI_InputField_OnDisable_use_markDirty, self), nullptr);
    OrvexEngine_UI_Graphic_UnregisterDirtyVerticesCallback(TextGraphic(self), Callback(actionClass, OrvexEngine_UI_InputField_OnDisable_use_updateLabel, self), nullptr);
  }
  // Comes after DeactivateInputField, whose MarkDirty may just have queued the field for a
  // rebuild.
  OrvexEngine_UI_CanvasUpdateRegistry_UnRegisterCanvasElementForRebuild(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  if (Alive(self->m_CachedInputRenderer)) OrvexEngine_CanvasRenderer_Clear(self->m_CachedInputRenderer, nullptr);
  // An engine object like this mesh is not freed by garbage collection of its managed wrapper, so
  // it is destroyed explicitly. The caret object and its renderer stay for the next enable.
  if (Alive(self->m_Mesh)) OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->m_Mesh), nullptr);
  self->m_Mesh = nullptr;
  if (self->m_CaretHelper != nullptr) OrvexEngine_UI_VertexHelper_Dispose(self->m_CaretHelper, nullptr);
  // Cleared after disposal so that OnFillVBO makes a new builder instead of using the disposed
  // one.
  self->m_CaretHelper = nullptr;
  OrvexEngine_UI_Selectable_OnDisable(AsSelectable(self), nullptr);
}

// Blinking.

TravikObject* OrvexEngine_UI_InputField_CaretBlink(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_CaretBlink_ResolveUsages();
  auto* blink = reinterpret_cast<Blink*>(travik_object_new(OrvexEngine_UI_InputField_CaretBlink_use_iteratorClass));
  // This just creates the iterator. Its steps run when the coroutine started in SetCaretActive
  // drives it.
  OrvexEngine_UI_InputField_CaretBlinkIterator_ctor(blink, self, nullptr);
  return reinterpret_cast<TravikObject*>(blink);
}
void OrvexEngine_UI_InputField_SetCaretVisible(Field* self, const MethodInfo*) {
  if (!Checked(self)->m_AllowInput) return;
  self->m_CaretVisible = true;
  // The blink phase is counted from this moment, so the caret shows for a full half-period after
  // each call.
  self->m_BlinkStartTime = OrvexEngine_Time_get_unscaledTime(nullptr, nullptr);
  OrvexEngine_UI_InputField_SetCaretActive(self, nullptr);
}
void OrvexEngine_UI_InputField_SetCaretActive(Field* self, const MethodInfo*) {
  if (!Checked(self)->m_AllowInput) return;
  if (self->m_CaretBlinkRate > 0.0f) {
    // A stored handle means the routine is already running, which keeps it to one per field. The
    // routine clears the handle when it ends.
    if (self->m_BlinkCoroutine == nullptr) {
      self->m_BlinkCoroutine = OrvexEngine_MonoBehaviour_StartCoroutine_Routine(AsBehaviour(self), OrvexEngine_UI_InputField_CaretBlink(self, nullptr), nullptr);
      Release(self->m_BlinkCoroutine);
    }
  } else {
    // With a rate of zero or less there is no blinking, and the caret is simply left on.
    self->m_CaretVisible = true;
  }
}

void OrvexEngine_UI_InputField_CaretBlinkIterator_ctor(Blink* self, Field* field, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
  self->m_Field = field;
  self->m_State = kRoutineNotStarted;
}
bool OrvexEngine_UI_InputField_CaretBlinkIterator_MoveNext(Blink* self, const MethodInfo*) {
  const int32_t state = Checked(self)->m_State;
  self->m_State = kRoutineDone;
  if (state == kRoutineDone) return false;
  Field* field = Checked(self->m_Field);
  // The first step shows the caret and waits a frame; the phase is worked out from the second step
  // on.
  if (state == kRoutineNotStarted) {
    field->m_CaretVisible = true;
    self->m_State = kRoutineRunning;
    return true;
  }
  // The routine stops itself on loss of focus or a rate that is not positive. Clearing the handle
  // lets SetCaretActive start another. The test also keeps the division below away from zero.
  if (!field->m_AllowInput || field->m_CaretBlinkRate <= 0.0f) {
    field->m_BlinkCoroutine = nullptr;
    return false;
  }
  const float period = 1.0f / field->m_CaretBlinkRate;
  // At a rate of 2 the period is 0.5 seconds and the caret shows for the first 0.25: after 0.3
  // seconds it is hidden, after 0.6 the remainder is 0.1 and it shows again.
  const bool visible = std::fmod(OrvexEngine_Time_get_unscaledTime(nullptr, nullptr) - field->m_BlinkStartTime, period) < period * 0.5f;
  // The mesh is rebuilt when the state flips, not each frame. With a selection the highlight is
  // drawn in place of the caret and does not blink, so no rebuild is queued.
  if (field->m_CaretVisible != visible) {
    field->m_CaretVisible = visible;
    if (!OrvexEngine_UI_InputField_get_hasSelection(field, nullptr)) MarkDirty(field);
  }
  self->m_State = kRoutineRunning;
  return true;
}
TravikObject* OrvexEngine_UI_InputField_CaretBlinkIterator_get_Current(Blink* self, const MethodInfo*) {
  Checked(self);
  // A null value makes the coroutine resume on the next frame.
  return nullptr;
}
void OrvexEngine_UI_InputField_CaretBlinkIterator_Reset(Blink*, const MethodInfo*) {
  OrvexEngine_UI_InputField_CaretBlinkIterator_Reset_ResolveUsages();
  TravikException* error = travik::vm::Exception::Get("System", "NotSupportedException", nullptr);
  error->message = OrvexEngine_UI_InputField_CaretBlinkIterator_Reset_use_cannotReset;
  travik::vm::Exception::Raise(error);
}
void OrvexEngine_UI_InputField_CaretBlinkIterator_Dispose(Blink* self, const MethodInfo*) { Checked(self)->m_State = kRoutineDone; }

// Pointer presses and drags.

bool OrvexEngine_UI_InputField_MayDrag(Field* self, PointerData* eventData, const MethodInfo*) {
  // An open on-screen keyboard also rules out dragging: while m_Keyboard is set, presses and drags
  // do not move the caret.
  return Usable(Checked(self)) && IsLeft(eventData) && Alive(self->m_TextComponent) && self->m_Keyboard == nullptr;
}
void OrvexEngine_UI_InputField_OnBeginDrag(Field* self, PointerData* eventData, const MethodInfo*) {
  // The routine that scrolls while the pointer is outside goes on for as long as this flag holds.
  if (OrvexEngine_UI_InputField_MayDrag(self, eventData, nullptr)) self->m_UpdateDrag = true;
}
void OrvexEngine_UI_InputField_OnEndDrag(Field* self, PointerData* eventData, const MethodInfo*) {
  if (OrvexEngine_UI_InputField_MayDrag(self, eventData, nullptr)) self->m_UpdateDrag = false;
}
void OrvexEngine_UI_InputField_OnDrag(Field* self, PointerData* eventData, const MethodInfo*) {
  if (!OrvexEngine_UI_InputField_MayDrag(self, eventData, nullptr)) return;
  const Vector2 position = OrvexEngine_EventSystems_PointerEventData_get_position(eventData, nullptr);
  Vector2 local{};
  ScreenToLocal(TextRect(self), position, PressCamera(eventData), &local);
  // The label's layout counts from its first drawn character, so m_DrawStart is added to get a
  // position in the content: the third drawn character with a start of 10 is position 12. Only the
  // focus moves, so the drag extends the selection from the anchor.
  SetFocusInternal(self, OrvexEngine_UI_InputField_GetCharacterIndexFromPosition(self, local, nullptr) + self->m_DrawStart);
  MarkDirty(self);
  // Inside the box the pointer picks the character directly; outside it, the routine started below
  // keeps moving the focus even if the pointer rests.
  self->m_DragPositionOutOfBounds = !ContainsScreenPoint(TextRect(self), position, PressCamera(eventData));
  // The stored handle keeps a second scroll routine from starting while one is running.
  if (self->m_DragPositionOutOfBounds && self->m_DragCoroutine == nullptr) {
    self->m_DragCoroutine =
        OrvexEngine_MonoBehaviour_StartCoroutine_Routine(AsBehaviour(self), OrvexEngine_UI_InputField_MouseDragOutsideRect(self, eventData, nullptr), nullptr);
    Release(self->m_DragCoroutine);
  }
  OrvexEngine_EventSystems_AbstractEventData_Use(reinterpret_cast<OrvexEngine_EventSystems_AbstractEventData_o*>(eventData), nullptr);
}
TravikObject* OrvexEngine_UI_InputField_MouseDragOutsideRect(Field* self, PointerData* eventData, const MethodInfo*) {
  OrvexEngine_UI_InputField_MouseDragOutsideRect_ResolveUsages();
  auto* scroll = reinterpret_cast<DragScroll*>(travik_object_new(OrvexEngine_UI_InputField_MouseDragOutsideRect_use_iteratorClass));
  OrvexEngine_UI_InputField_DragOutsideIterator_ctor(scroll, self, eventData, nullptr);
  return reinterpret_cast<TravikObject*>(scroll);
}
void OrvexEngine_UI_InputField_OnPointerDown(Field* self, PointerData* eventData, const MethodInfo*) {
  if (!OrvexEngine_UI_InputField_MayDrag(self, eventData, nullptr)) return;
  if (auto* system = OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr); Alive(system))
    OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject(system, GameObjectOf(self), reinterpret_cast<BaseData*>(eventData), nullptr);
  // Read before the branches below, so it says whether the field was already being edited when the
  // press came.
  const bool hadFocus = self->m_AllowInput;
  OrvexEngine_UI_Selectable_OnPointerDown(AsSelectable(self), eventData, nullptr);
  // With an on-screen keyboard that is not open, the press selects the field and goes no further;
  // placing the caret is left for later presses.
  if (KeyboardPlatform() && !KeyboardActive(self)) {
    ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Selectable", "OnSelect", 1, reinterpret_cast<BaseData*>(eventData));
    return;
  }
  // The press that gives focus does not place the caret, because the activation that follows in
  // LateUpdate sets the positions itself. From then on a press puts the caret at the character
  // under it.
  if (hadFocus) {
    Vector2 local{};
    ScreenToLocal(TextRect(self), OrvexEngine_EventSystems_PointerEventData_get_position(eventData, nullptr), PressCamera(eventData), &local);
    SetBoth(self, OrvexEngine_UI_InputField_GetCharacterIndexFromPosition(self, local, nullptr) + self->m_DrawStart);
  }
  UpdateLabel(self);
  OrvexEngine_EventSystems_AbstractEventData_Use(reinterpret_cast<OrvexEngine_EventSystems_AbstractEventData_o*>(eventData), nullptr);
}

void OrvexEngine_UI_InputField_DragOutsideIterator_ctor(DragScroll* self, Field* field, PointerData* eventData, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
  self->m_Field = field;
  self->m_EventData = eventData;
  self->m_State = kRoutineNotStarted;
}
bool OrvexEngine_UI_InputField_DragOutsideIterator_MoveNext(DragScroll* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_DragOutsideIterator_MoveNext_ResolveUsages();
  const int32_t state = Checked(self)->m_State;
  self->m_State = kRoutineDone;
  self->m_Current = nullptr;
  if (state == kRoutineDone) return false;
  Field* field = Checked(self->m_Field);
  // Stops when the drag is over or the pointer is back in the box. Clearing the handle lets OnDrag
  // start a new routine if the pointer leaves again.
  if (!field->m_UpdateDrag || !field->m_DragPositionOutOfBounds) {
    field->m_DragCoroutine = nullptr;
    return false;
  }
  Vector2 local{};
  // The position is read again on each step, so the direction follows the pointer even when no
  // drag event arrives in between.
  ScreenToLocal(TextRect(field), OrvexEngine_EventSystems_PointerEventData_get_position(self->m_EventData, nullptr), PressCamera(self->m_EventData), &local);
  const FieldRect rect = RectOf(TextRect(field));
  const bool multiLine = MultiLine(field);
  if (multiLine) {
    // Shift is passed as true so that the anchor stays and the selection grows line by line. In a
    // single-line field the same is done sideways, one character per step.
    if (local.y > rect.m_YMin + rect.m_Height) OrvexEngine_UI_InputField_MoveUp(field, true, true, nullptr);
    else if (local.y < rect.m_YMin) OrvexEngine_UI_InputField_MoveDown(field, true, true, nullptr);
  } else {
    if (local.x < rect.m_XMin) OrvexEngine_UI_InputField_MoveLeft(field, true, false, nullptr);
    else if (local.x > rect.m_XMin + rect.m_Width) OrvexEngine_UI_InputField_MoveRight(field, true, false, nullptr);
  }
  // This is what scrolls: the label's range is chosen anew around the focus that was just moved.
  UpdateLabel(field);
  auto* wait = reinterpret_cast<OrvexEngine_WaitForSeconds_o*>(travik_object_new(OrvexEngine_UI_InputField_DragOutsideIterator_MoveNext_use_waitClass));
  // Gives at most about ten lines a second in a multi-line field and twenty characters a second in
  // a single-line one.
  OrvexEngine_WaitForSeconds_ctor(wait, multiLine ? kDragStepMultiLine : kDragStepSingleLine, nullptr);
  self->m_Current = reinterpret_cast<TravikObject*>(wait);
  self->m_State = kRoutineRunning;
  return true;
}
TravikObject* OrvexEngine_UI_InputField_DragOutsideIterator_get_Current(DragScroll* self, const MethodInfo*) { return Checked(self)->m_Current; }
void OrvexEngine_UI_InputField_DragOutsideIterator_Reset(DragScroll*, const MethodInfo*) {
  OrvexEngine_UI_InputField_DragOutsideIterator_Reset_ResolveUsages();
  TravikException* error = travik::vm::Exception::Get("System", "NotSupportedException", nullptr);
  error->message = OrvexEngine_UI_InputField_DragOutsideIterator_Reset_use_cannotReset;
  travik::vm::Exception::Raise(error);
}
void OrvexEngine_UI_InputField_DragOutsideIterator_Dispose(DragScroll* self, const MethodInfo*) { Checked(self)->m_State = kRoutineDone; }

// Keys.

int32_t OrvexEngine_UI_InputField_ShortcutModifier(TravikObject*, int32_t platform, const MethodInfo*) {
  // Platforms 0, 1 and 3 use the command key for shortcuts and the others use control. KeyPressed
  // uses the same bit for moving by words.
  return platform == 0 || platform == 1 || platform == 3 ? kCommandBit : kControlBit;
}

void OrvexEngine_UI_InputField_CopySelection(Field* self, const MethodInfo*) {
  // A password field puts an empty string on the clipboard in place of its content.
  TravikString* copied = Checked(self)->m_InputType == kInputPassword ? NewText(u"") : OrvexEngine_UI_InputField_GetSelectedString(self, nullptr);
  OrvexEngine_UI_InputField_set_clipboard(nullptr, copied, nullptr);
}
void OrvexEngine_UI_InputField_CutSelection(Field* self, const MethodInfo*) {
  // The copy comes first because Delete removes the selection it reads.
  OrvexEngine_UI_InputField_CopySelection(self, nullptr);
  OrvexEngine_UI_InputField_Delete(self, nullptr);
  OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(self, nullptr);
}
void OrvexEngine_UI_InputField_PasteClipboard(Field* self, const MethodInfo*) {
  TravikString* pasted = OrvexEngine_UI_InputField_get_clipboard(nullptr, nullptr);
  if (pasted == nullptr) pasted = NewText(u"");
  // Goes through the overridable string Append, which filters and inserts character by character.
  // The first accepted character replaces the selection, and each inserted one announces a change.
  AppendStringThroughOverride(Checked(self), pasted);
}

bool OrvexEngine_UI_InputField_IsValidChar(Field* self, char16_t c, const MethodInfo*) {
  if (c == 127) return false;
  // Tab and line feed are let through before the font is asked, since a font need not have a glyph
  // for them. Any other character needs a glyph in the label's font, and without a font it is
  // refused.
  if (c == u'\t' || c == u'\n') return true;
  if (!HasFont(Checked(self))) return false;
  return OrvexEngine_Font_HasCharacter(OrvexEngine_UI_Text_get_font(self->m_TextComponent, nullptr), c, nullptr);
}

// Handles one key event in two stages: editing keys and shortcuts by key code, then whatever
// remains as a typed character. Breaking out of the switch leads to the second stage; returning
// ends the event.
int32_t OrvexEngine_UI_InputField_KeyPressed(Field* self, OrvexEngine_Event_o* evt, const MethodInfo*) {
  const int32_t modifiers = OrvexEngine_Event_get_modifiers(evt, nullptr);
  const int32_t controlBit = OrvexEngine_UI_InputField_ShortcutModifier(nullptr, OrvexEngine_Application_get_platform(nullptr, nullptr), nullptr);
  const bool ctrl = (modifiers & controlBit) != 0, shift = (modifiers & kShiftBit) != 0, alt = (modifiers & kAltBit) != 0;
  // Shortcuts need the modifier without shift or alt. With either of those held, the key goes on
  // to be treated as a character.
  const bool shortcut = ctrl && !alt && !shift;
  switch (OrvexEngine_Event_get_keyCode(evt, nullptr)) {
    case 8: OrvexEngine_UI_InputField_Backspace(self, nullptr); return kContinue;
    case 127: OrvexEngine_UI_InputField_ForwardSpace(self, nullptr); return kContinue;
    case 278: OrvexEngine_UI_InputField_MoveTextStart(self, shift, nullptr); return kContinue;
    case 279: OrvexEngine_UI_InputField_MoveTextEnd(self, shift, nullptr); return kContinue;
    case 276: OrvexEngine_UI_InputField_MoveLeft(self, shift, ctrl, nullptr); return kContinue;
    case 275: OrvexEngine_UI_InputField_MoveRight(self, shift, ctrl, nullptr); return kContinue;
    case 273: OrvexEngine_UI_InputField_MoveUp_Shift(self, shift, nullptr); return kContinue;
    case 274: OrvexEngine_UI_InputField_MoveDown_Shift(self, shift, nullptr); return kContinue;
    case 97:
      if (!shortcut) break;
      OrvexEngine_UI_InputField_SelectAll(self, nullptr);
      return kContinue;
    case 99:
      if (!shortcut) break;
      OrvexEngine_UI_InputField_CopySelection(self, nullptr);
      return kContinue;
    case 118:
      if (!shortcut) break;
      OrvexEngine_UI_InputField_PasteClipboard(self, nullptr);
      return kContinue;
    case 120:
      if (!shortcut) break;
      OrvexEngine_UI_InputField_CutSelection(self, nullptr);
      return kContinue;
    case 13:
    case 271:
      // In a field where line feeds are content, the key goes on to the character stage and
      // inserts one; in the other two line types it ends the editing.
      if (self->m_LineType != kMultiLineNewline) return kFinish;
      break;
    case 27:
      // Set before the finish is reported, because DeactivateInputField then puts back the text
      // from the start of the editing.
      self->m_WasCanceled = true;
      return kFinish;
    default:
      break;
  }
  char16_t c = OrvexEngine_Event_get_character(evt, nullptr);
  // A single-line field swallows tab and line breaks here, ahead of the filter.
  if (!MultiLine(self) && (c == u'\t' || c == u'\r' || c == u'\n')) return kContinue;
  // The different enter characters become one, so the content holds plain line feeds.
  if (c == u'\r' || c == 3) c = u'\n';
  if (OrvexEngine_UI_InputField_IsValidChar(self, c, nullptr)) AppendThroughOverride(self, c);
  // An event without a character can still mean that the composition has changed, and the label
  // shows the composition.
  if (c == 0 && Composition() > 0) UpdateLabel(self);
  return kContinue;
}

// The result is ignored, so a submit or cancel key passed in this way does not end the editing by
// itself.
void OrvexEngine_UI_InputField_ProcessEvent(Field* self, OrvexEngine_Event_o* e, const MethodInfo*) { OrvexEngine_UI_InputField_KeyPressed(Checked(self), e, nullptr); }

void OrvexEngine_UI_InputField_OnUpdateSelected(Field* self, BaseData* eventData, const MethodInfo*) {
  OrvexEngine_UI_InputField_OnUpdateSelected_ResolveUsages();
  if (!Checked(self)->m_AllowInput) return;
  OrvexEngine_Event_o* event = self->m_ProcessingEvent;
  bool consumed = false;
  // Takes events until the queue is empty, so several keys pressed within one frame are handled in
  // order. Each call overwrites the same record.
  while (OrvexEngine_Event_PopEvent(nullptr, event, nullptr)) {
    if (OrvexEngine_Event_get_rawType(event, nullptr) == kRawKeyDown) {
      consumed = true;
      if (OrvexEngine_UI_InputField_KeyPressed(self, event, nullptr) == kFinish) {
        // After the editing ends, the events still in the queue are not taken by this field.
        OrvexEngine_UI_InputField_DeactivateInputField(self, nullptr);
        break;
      }
    }
    // The select-all command can arrive as a command event rather than a key press, in a validate
    // or an execute form; either one selects the content.
    const int32_t type = OrvexEngine_Event_get_type(event, nullptr);
    if ((type == kValidateCommand || type == kExecuteCommand) &&
        View(OrvexEngine_Event_get_commandName(event, nullptr)) == View(OrvexEngine_UI_InputField_OnUpdateSelected_use_selectAllCommand)) {
      OrvexEngine_UI_InputField_SelectAll(self, nullptr);
      consumed = true;
    }
  }
  // One label update covers the whole batch, which is why the key handlers for moving and
  // inserting leave the label alone.
  if (consumed) UpdateLabel(self);
  if (eventData != nullptr) OrvexEngine_EventSystems_AbstractEventData_Use(reinterpret_cast<OrvexEngine_EventSystems_AbstractEventData_o*>(eventData), nullptr);
}

// The on-screen keyboard, polled once a frame.

void OrvexEngine_UI_InputField_LateUpdate(Field* self, const MethodInfo*) {
  // Activation is requested by a flag and carried out here, after the frame's events.
  if (Checked(self)->m_ShouldActivateNextUpdate) {
    if (!self->m_AllowInput) {
      OrvexEngine_UI_InputField_ActivateInputFieldInternal(self, nullptr);
      // Cleared after the activation, because selecting the field in there can run OnSelect, which
      // raises the same request again.
      self->m_ShouldActivateNextUpdate = false;
      return;
    }
    self->m_ShouldActivateNextUpdate = false;
  }
  // What follows is polling of the on-screen keyboard; with a hardware keyboard OnUpdateSelected
  // handles the input.
  if (!KeyboardPlatform() || !self->m_AllowInput) return;
  OrvexEngine_UI_InputField_AssignPositioningIfNeeded(self, nullptr);
  OrvexEngine_TouchScreenKeyboard_o* keyboard = self->m_Keyboard;
  // The keyboard was closed from outside. Its last text is taken over and the cancel flag noted
  // before the field is deselected, since the deactivation reads that flag to decide whether to
  // restore the earlier text.
  if (!KeyboardActive(self)) {
    if (keyboard != nullptr) {
      if (!self->m_ReadOnly) OrvexEngine_UI_InputField_set_text(self, OrvexEngine_TouchScreenKeyboard_get_text(keyboard, nullptr), nullptr);
      if (OrvexEngine_TouchScreenKeyboard_get_wasCanceled(keyboard, nullptr)) self->m_WasCanceled = true;
    }
    Deselect(self);
    return;
  }
  TravikString* typed = OrvexEngine_TouchScreenKeyboard_get_text(keyboard, nullptr);
  if (View(self->m_Text) != View(typed)) {
    if (self->m_ReadOnly) {
      // A read-only field writes its own content back over whatever was typed.
      OrvexEngine_TouchScreenKeyboard_set_text(keyboard, self->m_Text, nullptr);
    } else {
      // True means a line feed ended the text of a field that submits on it. The keyboard gets the
      // text without the line feed, and the editing ends.
      if (RebuildFrom(self, View(typed), self->m_LineType == kMultiLineSubmit)) {
        OrvexEngine_TouchScreenKeyboard_set_text(keyboard, self->m_Text, nullptr);
        Deselect(self);
        return;
      }
      // The limit is applied after the filter, so rejected characters do not use it up: with the
      // integer rule and a limit of 3, "a1b2c3" gives "123" here, while set_text would keep "1".
      if (self->m_CharacterLimit > 0 && ContentLength(self) > self->m_CharacterLimit)
        self->m_Text = NewText(View(self->m_Text).substr(0, static_cast<size_t>(self->m_CharacterLimit)));
      self->m_CaretPosition = self->m_CaretSelectPosition = ContentLength(self);
      // Written back when the filter or the limit changed something. Otherwise the next frame
      // would find the same difference and process the text again.
      if (View(self->m_Text) != View(typed)) OrvexEngine_TouchScreenKeyboard_set_text(keyboard, self->m_Text, nullptr);
      OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(self, nullptr);
    }
  }
  if (OrvexEngine_TouchScreenKeyboard_get_done(keyboard, nullptr)) {
    if (OrvexEngine_TouchScreenKeyboard_get_wasCanceled(keyboard, nullptr)) self->m_WasCanceled = true;
    Deselect(self);
  }
}

// Focus.

void OrvexEngine_UI_InputField_ActivateInputField(Field* self, const MethodInfo*) {
  if (!HasFont(Checked(self)) || !Usable(self)) return;
  // The field still has focus but its keyboard was put away: it is brought back and given the
  // present content.
  if (self->m_AllowInput && self->m_Keyboard != nullptr && !OrvexEngine_TouchScreenKeyboard_get_active(self->m_Keyboard, nullptr)) {
    OrvexEngine_TouchScreenKeyboard_set_active(self->m_Keyboard, true, nullptr);
    OrvexEngine_TouchScreenKeyboard_set_text(self->m_Keyboard, self->m_Text, nullptr);
  }
  // Nothing more happens until LateUpdate, so several requests within one frame lead to one
  // activation.
  self->m_ShouldActivateNextUpdate = true;
}

void OrvexEngine_UI_InputField_ActivateInputFieldInternal(Field* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_o* system = OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr);
  // Without an event system the field cannot be selected, and it stays inactive.
  if (!Alive(system)) return;
  OrvexEngine_GameObject_o* own = GameObjectOf(Checked(self));
  if (!SameObject(OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr), own))
    OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(system, own, nullptr);
  if (KeyboardPlatform()) {
    if (OrvexEngine_Input_get_touchSupported(nullptr, nullptr))
      OrvexEngine_TouchScreenKeyboard_set_hideInput(nullptr, OrvexEngine_UI_InputField_get_shouldHideMobileInput(self, nullptr), nullptr);
    const bool multiLine = MultiLine(self);
    // A password field opens the keyboard with autocorrection off and the secure flag on; other
    // fields pass autocorrection according to their input type.
    self->m_Keyboard = self->m_InputType == kInputPassword
                           ? OrvexEngine_TouchScreenKeyboard_Open_NoAlert(nullptr, self->m_Text, self->m_KeyboardType, false, multiLine, true, nullptr)
                           : OrvexEngine_TouchScreenKeyboard_Open_NotSecure(nullptr, self->m_Text, self->m_KeyboardType,
                                                                            self->m_InputType == kInputAutoCorrect, multiLine, nullptr);
    // With the on-screen keyboard the caret starts at the end; with a hardware keyboard the whole
    // content is selected, so that the first key replaces it.
    OrvexEngine_UI_InputField_MoveTextEnd(self, false, nullptr);
  } else {
    OrvexEngine_Input_set_imeCompositionMode(nullptr, 1, nullptr);
    OrvexEngine_UI_InputField_SelectAll(self, nullptr);
  }
  // Must precede SetCaretVisible, which returns at once in a field without focus.
  self->m_AllowInput = true;
  // Kept so that a cancel can put it back.
  self->m_OriginalText = self->m_Text;
  self->m_WasCanceled = false;
  OrvexEngine_UI_InputField_SetCaretVisible(self, nullptr);
  UpdateLabel(self);
}

void OrvexEngine_UI_InputField_DeactivateInputField(Field* self, const MethodInfo*) {
  // A field without focus has nothing to end. OnDisable and OnDeselect can therefore both call
  // this, and one editing session sends one end-edit event.
  if (!Checked(self)->m_AllowInput) return;
  self->m_HasDoneFocusTransition = false;
  // Lowered before any listener runs, so a listener that causes another deactivation returns at
  // the check above.
  self->m_AllowInput = false;
  if (Alive(self->m_Placeholder))
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(self->m_Placeholder), ContentLength(self) == 0, nullptr);
  if (Alive(self->m_TextComponent) && orvex_engine::ui::ControlIsInteractable(self)) {
    // The earlier text is restored before the end-edit event, so listeners receive the restored
    // content. If the text had changed, set_text announces that first.
    if (self->m_WasCanceled) OrvexEngine_UI_InputField_set_text(self, self->m_OriginalText, nullptr);
    if (self->m_Keyboard != nullptr) {
      OrvexEngine_TouchScreenKeyboard_set_active(self->m_Keyboard, false, nullptr);
      self->m_Keyboard = nullptr;
    }
    self->m_CaretPosition = self->m_CaretSelectPosition = 0;
    OrvexEngine_UI_InputField_SendOnSubmit(self, nullptr);
    OrvexEngine_Input_set_imeCompositionMode(nullptr, 0, nullptr);
  }
  // A field without focus fills an empty mesh, so this rebuild is what takes the caret or the
  // highlight off the screen.
  MarkDirty(self);
}

void OrvexEngine_UI_InputField_OnSelect(Field* self, BaseData* eventData, const MethodInfo*) {
  OrvexEngine_UI_Selectable_OnSelect(AsSelectable(Checked(self)), eventData, nullptr);
  if (OrvexEngine_UI_InputField_get_activatesOnSelect(self, nullptr)) OrvexEngine_UI_InputField_ActivateInputField(self, nullptr);
}
void OrvexEngine_UI_InputField_OnDeselect(Field* self, BaseData* eventData, const MethodInfo*) {
  // The editing ends first, which also releases the focus look, and the base class then changes
  // the control's state.
  OrvexEngine_UI_InputField_DeactivateInputField(Checked(self), nullptr);
  OrvexEngine_UI_Selectable_OnDeselect(AsSelectable(self), eventData, nullptr);
}
void OrvexEngine_UI_InputField_OnPointerClick(Field* self, PointerData* eventData, const MethodInfo*) {
  if (!IsLeft(eventData)) return;
  // A click on a field already being edited has no lasting effect, as LateUpdate drops the request
  // when the field has focus.
  OrvexEngine_UI_InputField_ActivateInputField(Checked(self), nullptr);
}
void OrvexEngine_UI_InputField_OnSubmit(Field* self, BaseData*, const MethodInfo*) {
  if (Usable(Checked(self)) && !self->m_AllowInput) self->m_ShouldActivateNextUpdate = true;
}
void OrvexEngine_UI_InputField_DoStateTransition(Field* self, int32_t state, bool instant, const MethodInfo*) {
  // The first press is shown as pressed. From then on any state is replaced by highlighted until
  // DeactivateInputField clears the flag, so the field keeps its look while it is edited.
  if (Checked(self)->m_HasDoneFocusTransition) state = kHighlighted;
  else if (state == kPressed) self->m_HasDoneFocusTransition = true;
  OrvexEngine_UI_Selectable_DoStateTransition(AsSelectable(self), state, instant, nullptr);
}

// The label's range and the caret's place in it.

void OrvexEngine_UI_InputField_ForceLabelUpdate(Field* self, const MethodInfo*) { UpdateLabel(Checked(self)); }
void OrvexEngine_UI_InputField_MarkGeometryAsDirty(Field* self, const MethodInfo*) {
  // The canvas calls Rebuild later, and Rebuild makes the mesh at the late pre-render stage.
  OrvexEngine_UI_CanvasUpdateRegistry_RegisterCanvasElementForGraphicRebuild(nullptr, reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
}

bool OrvexEngine_UI_InputField_IsSelectionVisible(Field* self, const MethodInfo*) {
  // Both ends must lie in the drawn range, whose limits count as inside.
  const int32_t caret = CaretInternal(Checked(self)), focus = FocusInternal(self);
  const auto inside = [&](int32_t p) { return p >= self->m_DrawStart && p <= self->m_DrawEnd; };
  return inside(caret) && inside(focus);
}

// Adjusts m_DrawStart and m_DrawEnd so that the position is inside them and the part between fits
// the box, moving as little as it can. It reads the private layout, so UpdateLabel has to fill
// that first.
void OrvexEngine_UI_InputField_SetDrawRangeToContainCaretPosition(Field* self, int32_t caretPos, const MethodInfo*) {
  OrvexEngine_TextGenerator_o* gen = OrvexEngine_UI_InputField_get_cachedInputTextGenerator(Checked(self), nullptr);
  const int32_t lineCount = LineCount(gen);
  if (lineCount <= 0) return;
  const FieldRect extents = OrvexEngine_TextGenerator_get_rectExtents(gen, nullptr);
  if (MultiLine(self)) {
    // The y axis points up, so the bottom of a line is its top minus its height.
    const auto bottom = [&](int32_t line) { return LineAt(gen, line).topY - static_cast<float>(LineAt(gen, line).height); };
    const int32_t caretLine = OrvexEngine_UI_InputField_DetermineCharacterLine(self, caretPos, gen, nullptr);
    if (caretPos > self->m_DrawEnd) {
      self->m_DrawEnd = OrvexEngine_UI_InputField_GetLineEndPosition(nullptr, gen, caretLine, nullptr);
      const float bottomY = bottom(caretLine);
      int32_t startLine = caretLine;
      while (startLine > 0 && LineAt(gen, startLine - 1).topY - bottomY <= extents.m_Height) --startLine;
      self->m_DrawStart = OrvexEngine_UI_InputField_GetLineStartPosition(nullptr, gen, startLine, nullptr);
    } else {
      // A caret above the range makes its own line the first one shown; otherwise the range keeps
      // its first line.
      if (caretPos < self->m_DrawStart) self->m_DrawStart = OrvexEngine_UI_InputField_GetLineStartPosition(nullptr, gen, caretLine, nullptr);
      int32_t startLine = OrvexEngine_UI_InputField_DetermineCharacterLine(self, self->m_DrawStart, gen, nullptr);
      int32_t endLine = startLine;
      const float topY = LineAt(gen, startLine).topY;
      while (endLine + 1 < lineCount && topY - bottom(endLine + 1) <= extents.m_Height) ++endLine;
      self->m_DrawEnd = OrvexEngine_UI_InputField_GetLineEndPosition(nullptr, gen, endLine, nullptr);
      // If the text ends before the box is full, lines above are added to use the space, so
      // removing lines at the end does not leave a gap.
      const float bottomY = bottom(endLine);
      while (startLine > 0 && LineAt(gen, startLine - 1).topY - bottomY <= extents.m_Height) --startLine;
      self->m_DrawStart = OrvexEngine_UI_InputField_GetLineStartPosition(nullptr, gen, startLine, nullptr);
    }
    return;
  }
  const int32_t visible = VisibleCount(gen);
  const int32_t characters = OrvexEngine_TextGenerator_get_characterCount(gen, nullptr);
  // A width for every index the range can reach; the layout's list may be shorter than its visible count.
  const auto width = [&](int32_t i) { return i >= 0 && i < characters ? CharAt(gen, i).charWidth : 0.0f; };
  // Shorter text may have left the old end beyond the characters that exist.
  if (self->m_DrawEnd > visible) self->m_DrawEnd = visible;
  float running = 0.0f;
  // Builds the range backwards from the caret. With characters 10 wide, a box of 35 and the caret
  // at 6, characters 5, 4 and 3 fit and the range is 3 to 6. A caret exactly at the end of a
  // scrolled text takes this branch too, which brings back characters on the left after a
  // deletion.
  if (caretPos > self->m_DrawEnd || (caretPos == self->m_DrawEnd && self->m_DrawStart > 0)) {
    self->m_DrawEnd = caretPos;
    int32_t start = self->m_DrawEnd - 1;
    for (; start >= 0; --start) {
      if (running + width(start) > extents.m_Width) break;
      running += width(start);
    }
    self->m_DrawStart = start + 1;
  } else {
    if (caretPos < self->m_DrawStart) self->m_DrawStart = caretPos;
    // The end is counted again from the start, because the widths or the box may have changed.
    self->m_DrawEnd = self->m_DrawStart;
  }
  // Fills the remaining width to the right; `running` already holds the width of whatever the
  // branch above placed.
  while (self->m_DrawEnd < visible) {
    running += width(self->m_DrawEnd);
    if (running > extents.m_Width) break;
    ++self->m_DrawEnd;
  }
}

// Unclamped means that -1 stands for above the first line and the line count for below the last.
// GetCharacterIndexFromPosition turns these into the first and last positions.
int32_t OrvexEngine_UI_InputField_GetUnclampedCharacterLineFromPosition(Field* self, Vector2 pos, OrvexEngine_TextGenerator_o* gen, const MethodInfo*) {
  if (!MultiLine(Checked(self))) return 0;
  // Line tops are in the generator's units, while the given position is in the label's local
  // units.
  const float y = pos.y * OrvexEngine_UI_Text_get_pixelsPerUnit(self->m_TextComponent, nullptr);
  float lastBottom = 0.0f;
  const int32_t count = LineCount(gen);
  for (int32_t i = 0; i < count; ++i) {
    const OrvexEngine_UILineInfo_t line = LineAt(gen, i);
    const float top = line.topY, bottom = line.topY - static_cast<float>(line.height);
    // A point in the gap between two lines goes to the nearer one. With the upper line's bottom at
    // -20 and this line's top at -24, the middle is -22: -21 belongs to the line above and -23 to
    // this one.
    if (y > top) return y > (top + lastBottom) * 0.5f ? i - 1 : i;
    if (y > bottom) return i;
    lastBottom = bottom;
  }
  return count;
}

int32_t OrvexEngine_UI_InputField_GetCharacterIndexFromPosition(Field* self, Vector2 pos, const MethodInfo*) {
  if (!Alive(Checked(self)->m_TextComponent)) return 0;
  // This is the label's own layout, so the result counts from the first drawn character and
  // callers add m_DrawStart.
  OrvexEngine_TextGenerator_o* gen = OrvexEngine_UI_Text_get_cachedTextGenerator(self->m_TextComponent, nullptr);
  if (LineCount(gen) == 0) return 0;
  const int32_t line = OrvexEngine_UI_InputField_GetUnclampedCharacterLineFromPosition(self, pos, gen, nullptr);
  if (line < 0) return 0;
  if (line >= LineCount(gen)) return VisibleCount(gen);
  const int32_t start = OrvexEngine_UI_InputField_GetLineStartPosition(nullptr, gen, line, nullptr);
  const int32_t end = OrvexEngine_UI_InputField_GetLineEndPosition(nullptr, gen, line, nullptr);
  const float ppu = OrvexEngine_UI_Text_get_pixelsPerUnit(self->m_TextComponent, nullptr);
  const int32_t characters = std::min(VisibleCount(gen), OrvexEngine_TextGenerator_get_characterCount(gen, nullptr));
  for (int32_t i = start; i < end && i < characters; ++i) {
    const OrvexEngine_UICharInfo_t info = CharAt(gen, i);
    const float x = info.cursorPos.x / ppu;
    // Picks the character when the point is nearer its left edge than its right. For one from 10
    // to 20, x = 14 puts the caret before it and x = 16 goes on to the next.
    if (pos.x - x < x + info.charWidth / ppu - pos.x) return i;
  }
  // To the right of the last character the line's own end is used, so the caret stays on that
  // line.
  return end;
}

// The point in the text's plane under a screen point: the screen is the overlay canvas's world; a canvas
// drawn through a camera is met by the camera's ray. A field without a text has no plane and keeps the point.
Vector2 OrvexEngine_UI_InputField_ScreenToLocal(Field* self, Vector2 screen, const MethodInfo*) {
  if (!Alive(Checked(self)->m_TextComponent)) return screen;
  OrvexEngine_Canvas_o* canvas = OrvexEngine_UI_Graphic_get_canvas(TextGraphic(self), nullptr);
  if (!Alive(canvas)) return screen;
  OrvexEngine_Transform_o* text = TransformOf(self->m_TextComponent);
  OrvexEngine_Vector3_t local{0.0f, 0.0f, 0.0f};
  if (OrvexEngine_Canvas_get_renderMode(canvas, nullptr) == 0) {
    local = OrvexEngine_Transform_InverseTransformPoint(text, OrvexEngine_Vector3_t{screen.x, screen.y, 0.0f}, nullptr);
  } else if (OrvexEngine_Camera_o* camera = OrvexEngine_Canvas_get_worldCamera(canvas, nullptr); Alive(camera)) {
    OrvexEngine_Ray_t ray = OrvexEngine_Camera_ScreenPointToRay(camera, OrvexEngine_Vector3_t{screen.x, screen.y, 0.0f}, nullptr);
    // The plane passes through the label's position and faces along its forward axis, so a tilted
    // or rotated label is met where it is seen.
    OrvexEngine_Plane_t plane{};
    OrvexEngine_Plane_ctor(&plane, OrvexEngine_Transform_get_forward(text, nullptr), OrvexEngine_Transform_get_position(text, nullptr), nullptr);
    float distance = 0.0f;
    OrvexEngine_Plane_Raycast(&plane, ray, &distance, nullptr);
    local = OrvexEngine_Transform_InverseTransformPoint(text, OrvexEngine_Ray_GetPoint(&ray, distance, nullptr), nullptr);
  }
  return Vector2{local.x, local.y};
}

// The caret object and its mesh.

void OrvexEngine_UI_InputField_Rebuild(Field* self, int32_t update, const MethodInfo*) {
  // The canvas calls this for several stages; the mesh is made at just one, so it is built once
  // per rebuild.
  if (update == kLatePreRender) OrvexEngine_UI_InputField_UpdateGeometry(Checked(self), nullptr);
}
// This and the next method are required of a canvas element, and the field has nothing to do in
// them.
void OrvexEngine_UI_InputField_LayoutComplete(Field*, const MethodInfo*) {}
void OrvexEngine_UI_InputField_GraphicUpdateComplete(Field*, const MethodInfo*) {}
OrvexEngine_Transform_o* OrvexEngine_UI_InputField_ICanvasElement_get_transform(Field* self, const MethodInfo*) { return TransformOf(Checked(self)); }
bool OrvexEngine_UI_InputField_ICanvasElement_IsDestroyed(Field* self, const MethodInfo*) {
  return OrvexEngine_EventSystems_UIBehaviour_IsDestroyed(reinterpret_cast<OrvexEngine_EventSystems_UIBehaviour_o*>(self), nullptr);
}

void OrvexEngine_UI_InputField_UpdateGeometry(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_UpdateGeometry_ResolveUsages();
  // Where the platform's keyboard shows its own text box, the field draws no caret or selection.
  if (!OrvexEngine_UI_InputField_get_shouldHideMobileInput(Checked(self), nullptr)) return;
  // The caret lives in an object of its own, made when it is first needed and kept across later
  // disables.
  if (!Alive(self->m_CachedInputRenderer) && Alive(self->m_TextComponent)) {
    std::u16string name(View(OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(GameObjectOf(self)), nullptr)));
    name += View(OrvexEngine_UI_InputField_UpdateGeometry_use_caretSuffix);
    auto* caret = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(OrvexEngine_UI_InputField_UpdateGeometry_use_objectClass));
    OrvexEngine_GameObject_ctor(caret, NewText(name), nullptr);
    OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(caret), kCaretHideFlags, nullptr);
    // It shares the label's parent, so AssignPositioningIfNeeded can copy the label's local values
    // unchanged.
    OrvexEngine_Transform_SetParent(OrvexEngine_GameObject_get_transform(caret, nullptr),
                                    OrvexEngine_Transform_get_parent(TransformOf(self->m_TextComponent), nullptr), true, nullptr);
    // First among its siblings means it is drawn before them, so the highlight lies behind the
    // label's characters.
    OrvexEngine_Transform_SetAsFirstSibling(OrvexEngine_GameObject_get_transform(caret, nullptr), nullptr);
    OrvexEngine_GameObject_set_layer(caret, OrvexEngine_GameObject_get_layer(GameObjectOf(self), nullptr), nullptr);
    self->m_CaretRect = reinterpret_cast<OrvexEngine_RectTransform_o*>(
        OrvexEngine_GameObject_AddComponent(caret, TypeOf(OrvexEngine_UI_InputField_UpdateGeometry_use_rectClass), nullptr));
    self->m_CachedInputRenderer = reinterpret_cast<OrvexEngine_CanvasRenderer_o*>(
        OrvexEngine_GameObject_AddComponent(caret, TypeOf(OrvexEngine_UI_InputField_UpdateGeometry_use_rendererClass), nullptr));
    OrvexEngine_CanvasRenderer_set_materialCount(self->m_CachedInputRenderer, 1, nullptr);
    OrvexEngine_CanvasRenderer_SetMaterial(self->m_CachedInputRenderer, OrvexEngine_UI_Graphic_get_defaultGraphicMaterial(nullptr, nullptr), 0, nullptr);
    OrvexEngine_CanvasRenderer_SetTexture(self->m_CachedInputRenderer,
                                          reinterpret_cast<OrvexEngine_Texture_o*>(OrvexEngine_Texture2D_get_whiteTexture(nullptr, nullptr)), nullptr);
    auto* element = reinterpret_cast<OrvexEngine_UI_LayoutElement_o*>(
        OrvexEngine_GameObject_AddComponent(caret, TypeOf(OrvexEngine_UI_InputField_UpdateGeometry_use_layoutClass), nullptr));
    // Keeps a layout group on the shared parent from giving the caret object a place of its own.
    if (Alive(element)) OrvexEngine_UI_LayoutElement_set_ignoreLayout(element, true, nullptr);
    OrvexEngine_UI_InputField_AssignPositioningIfNeeded(self, nullptr);
  }
  if (!Alive(self->m_CachedInputRenderer)) return;
  OrvexEngine_Mesh_o* mesh = OrvexEngine_UI_InputField_get_mesh(self, nullptr);
  OrvexEngine_UI_InputField_OnFillVBO(self, mesh, nullptr);
  OrvexEngine_CanvasRenderer_SetMesh(self->m_CachedInputRenderer, mesh, nullptr);
}

void OrvexEngine_UI_InputField_AssignPositioningIfNeeded(Field* self, const MethodInfo*) {
  if (!Alive(Checked(self)->m_TextComponent) || !Alive(self->m_CaretRect)) return;
  OrvexEngine_RectTransform_o* text = TextRect(self);
  OrvexEngine_RectTransform_o* caret = self->m_CaretRect;
  auto* textT = reinterpret_cast<OrvexEngine_Transform_o*>(text);
  auto* caretT = reinterpret_cast<OrvexEngine_Transform_o*>(caret);
  // LateUpdate asks this every frame while the on-screen keyboard is in use. Comparing first means
  // the transform is written just when the label has moved, turned, scaled or changed size.
  const bool differs = Differs(OrvexEngine_Transform_get_localPosition(caretT, nullptr), OrvexEngine_Transform_get_localPosition(textT, nullptr)) ||
                       Differs(OrvexEngine_Transform_get_localRotation(caretT, nullptr), OrvexEngine_Transform_get_localRotation(textT, nullptr)) ||
                       Differs(OrvexEngine_Transform_get_localScale(caretT, nullptr), OrvexEngine_Transform_get_localScale(textT, nullptr)) ||
                       Differs(OrvexEngine_RectTransform_get_anchorMin(caret, nullptr), OrvexEngine_RectTransform_get_anchorMin(text, nullptr)) ||
                       Differs(OrvexEngine_RectTransform_get_anchorMax(caret, nullptr), OrvexEngine_RectTransform_get_anchorMax(text, nullptr)) ||
                       Differs(OrvexEngine_RectTransform_get_anchoredPosition(caret, nullptr), OrvexEngine_RectTransform_get_anchoredPosition(text, nullptr)) ||
                       Differs(OrvexEngine_RectTransform_get_sizeDelta(caret, nullptr), OrvexEngine_RectTransform_get_sizeDelta(text, nullptr)) ||
                       Differs(OrvexEngine_RectTransform_get_pivot(caret, nullptr), OrvexEngine_RectTransform_get_pivot(text, nullptr));
  if (!differs) return;
  OrvexEngine_Transform_set_localPosition(caretT, OrvexEngine_Transform_get_localPosition(textT, nullptr), nullptr);
  OrvexEngine_Transform_set_localRotation(caretT, OrvexEngine_Transform_get_localRotation(textT, nullptr), nullptr);
  OrvexEngine_Transform_set_localScale(caretT, OrvexEngine_Transform_get_localScale(textT, nullptr), nullptr);
  // The anchors are written before the anchored position, because that position is measured from
  // them.
  OrvexEngine_RectTransform_set_anchorMin(caret, OrvexEngine_RectTransform_get_anchorMin(text, nullptr), nullptr);
  OrvexEngine_RectTransform_set_anchorMax(caret, OrvexEngine_RectTransform_get_anchorMax(text, nullptr), nullptr);
  OrvexEngine_RectTransform_set_anchoredPosition(caret, OrvexEngine_RectTransform_get_anchoredPosition(text, nullptr), nullptr);
  OrvexEngine_RectTransform_set_sizeDelta(caret, OrvexEngine_RectTransform_get_sizeDelta(text, nullptr), nullptr);
  OrvexEngine_RectTransform_set_pivot(caret, OrvexEngine_RectTransform_get_pivot(text, nullptr), nullptr);
}

void OrvexEngine_UI_InputField_OnFillVBO(Field* self, OrvexEngine_Mesh_o* vbo, const MethodInfo*) {
  OrvexEngine_UI_InputField_OnFillVBO_ResolveUsages();
  // One builder, cleared for each fill: the caret's visibility changes refill the mesh twice a blink.
  OrvexEngine_UI_VertexHelper_o* helper = Checked(self)->m_CaretHelper;
  if (helper == nullptr) {
    helper = reinterpret_cast<OrvexEngine_UI_VertexHelper_o*>(travik_object_new(OrvexEngine_UI_InputField_OnFillVBO_use_helperClass));
    OrvexEngine_UI_VertexHelper_ctor(helper, nullptr);
    self->m_CaretHelper = helper;
  } else {
    OrvexEngine_UI_VertexHelper_Clear(helper, nullptr);
  }
  // Without focus nothing is added, and filling the mesh from the cleared builder empties it.
  if (self->m_AllowInput && Alive(self->m_TextComponent)) {
    const FieldRect rect = RectOf(TextRect(self));
    const Vector2 pivot = OrvexEngine_UI_Text_GetTextAnchorPivot(nullptr, OrvexEngine_UI_Text_get_alignment(self->m_TextComponent, nullptr), nullptr);
    // The point of the box that the text alignment refers to, such as the centre for centred text.
    const Vector2 reference{rect.m_XMin + rect.m_Width * pivot.x, rect.m_YMin + rect.m_Height * pivot.y};
    const Vector2 adjusted = OrvexEngine_UI_Graphic_PixelAdjustPoint(TextGraphic(self), reference, nullptr);
    const Vector2 rectPivot = OrvexEngine_RectTransform_get_pivot(TextRect(self), nullptr);
    Vector2 offset{adjusted.x - reference.x + rect.m_Width * rectPivot.x, adjusted.y - reference.y + rect.m_Height * rectPivot.y};
    // Takes off the nearest whole number and keeps the remainder, between -0.5 and 0.5: 3.3
    // becomes 0.3 and 3.7 becomes -0.3. The caret thus gets the same fraction-of-a-pixel shift as
    // the text.
    offset.x -= std::floor(0.5f + offset.x);
    offset.y -= std::floor(0.5f + offset.y);
    if (!OrvexEngine_UI_InputField_get_hasSelection(self, nullptr)) OrvexEngine_UI_InputField_GenerateCursor(self, helper, offset, nullptr);
    else OrvexEngine_UI_InputField_GenerateHightlight(self, helper, offset, nullptr);
  }
  OrvexEngine_UI_VertexHelper_FillMesh(helper, vbo, nullptr);
}

void OrvexEngine_UI_InputField_CreateCursorVerts(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_CreateCursorVerts_ResolveUsages();
  TravikClass* vertexClass = OrvexEngine_UI_InputField_CreateCursorVerts_use_vertexClass;
  // One array of four vertices is kept and refilled for each drawing of the caret. Just colour and
  // position change, so the default values and the texture point are set once here.
  Checked(self)->m_CursorVerts = travik_array_new(vertexClass, 4);
  auto* verts = static_cast<OrvexEngine_UIVertex_t*>(TravikArrayElements(self->m_CursorVerts));
  for (int i = 0; i < 4; ++i) {
    verts[i] = DefaultVertex(vertexClass);
    verts[i].uv0 = Vector2{0.0f, 0.0f};
  }
}

void OrvexEngine_UI_InputField_GenerateCursor(Field* self, OrvexEngine_UI_VertexHelper_o* vbo, Vector2 offset, const MethodInfo*) {
  // During the hidden half of a blink no vertices are added, which leaves the mesh empty.
  if (!Checked(self)->m_CaretVisible) return;
  if (self->m_CursorVerts == nullptr) OrvexEngine_UI_InputField_CreateCursorVerts(self, nullptr);
  OrvexEngine_TextGenerator_o* gen = OrvexEngine_UI_Text_get_cachedTextGenerator(self->m_TextComponent, nullptr);
  if (gen == nullptr || LineCount(gen) == 0) return;
  const float ppu = OrvexEngine_UI_Text_get_pixelsPerUnit(self->m_TextComponent, nullptr);
  // Turned into an index of the label's layout: caret 14 with a start of 10 gives 4.
  const int32_t index = std::max(0, CaretInternal(self) - self->m_DrawStart);
  float x = index < OrvexEngine_TextGenerator_get_characterCount(gen, nullptr) ? CharAt(gen, index).cursorPos.x : 0.0f;
  x /= ppu;
  const FieldRect rect = RectOf(TextRect(self));
  // A caret behind the last character could otherwise be drawn outside the label's box.
  x = std::min(x, rect.m_XMin + rect.m_Width);
  const OrvexEngine_UILineInfo_t line = LineAt(gen, OrvexEngine_UI_InputField_DetermineCharacterLine(self, index, gen, nullptr));
  const float top = line.topY / ppu, height = static_cast<float>(line.height) / ppu;
  // Taken as local units and not divided by the pixels per unit, unlike the positions from the
  // layout.
  const float width = static_cast<float>(self->m_CaretWidth);
  const OrvexEngine_Color32_t color = OrvexEngine_Color32_op_Implicit(nullptr, OrvexEngine_UI_InputField_get_caretColor(self, nullptr), nullptr);
  const Vector2 corners[4] = {{x, top - height}, {x + width, top - height}, {x + width, top}, {x, top}};
  auto* verts = static_cast<OrvexEngine_UIVertex_t*>(TravikArrayElements(self->m_CursorVerts));
  const bool shifted = offset.x != 0.0f || offset.y != 0.0f;
  for (int i = 0; i < 4; ++i) {
    verts[i].color = color;
    verts[i].position = OrvexEngine_Vector3_t{corners[i].x + (shifted ? offset.x : 0.0f), corners[i].y + (shifted ? offset.y : 0.0f), 0.0f};
  }
  OrvexEngine_UI_VertexHelper_AddUIVertexQuad(vbo, self->m_CursorVerts, nullptr);
  OrvexEngine_Input_set_compositionCursorPos(nullptr, Vector2{x, static_cast<float>(OrvexEngine_Screen_get_height(nullptr, nullptr)) - top}, nullptr);
}

void OrvexEngine_UI_InputField_GenerateHightlight(Field* self, OrvexEngine_UI_VertexHelper_o* vbo, Vector2 offset, const MethodInfo*) {
  OrvexEngine_UI_InputField_GenerateHightlight_ResolveUsages();
  int32_t start = std::max(0, CaretInternal(Checked(self)) - self->m_DrawStart);
  int32_t end = std::max(0, FocusInternal(self) - self->m_DrawStart);
  // The selection may have been made in either direction; the drawing runs from the lower index to
  // the higher.
  if (start > end) std::swap(start, end);
  // From here the end is the last selected character itself. Caret 3 and focus 8 with a start of 2
  // give 1 and 6, and so characters 1 to 5.
  end -= 1;
  OrvexEngine_TextGenerator_o* gen = OrvexEngine_UI_Text_get_cachedTextGenerator(self->m_TextComponent, nullptr);
  if (gen == nullptr || LineCount(gen) <= 0) return;
  const float ppu = OrvexEngine_UI_Text_get_pixelsPerUnit(self->m_TextComponent, nullptr);
  const FieldRect rect = RectOf(TextRect(self));
  const int32_t characters = OrvexEngine_TextGenerator_get_characterCount(gen, nullptr);
  int32_t line = OrvexEngine_UI_InputField_DetermineCharacterLine(self, start, gen, nullptr);
  int32_t lineEnd = OrvexEngine_UI_InputField_GetLineEndPosition(nullptr, gen, line, nullptr);
  OrvexEngine_UIVertex_t vert = DefaultVertex(OrvexEngine_UI_InputField_GenerateHightlight_use_vertexClass);
  vert.uv0 = Vector2{0.0f, 0.0f};
  vert.color = OrvexEngine_Color32_op_Implicit(nullptr, self->m_SelectionColor, nullptr);
  for (int32_t current = start; current <= end && current < characters; ++current) {
    // One rectangle is made per line: characters are passed over until a line ends or the
    // selection does.
    if (current != lineEnd && current != end) continue;
    const OrvexEngine_UICharInfo_t first = CharAt(gen, start), last = CharAt(gen, current);
    const OrvexEngine_UILineInfo_t info = LineAt(gen, std::min(line, LineCount(gen) - 1));
    const float left = first.cursorPos.x / ppu, top = info.topY / ppu;
    float right = (last.cursorPos.x + last.charWidth) / ppu;
    const float bottom = top - static_cast<float>(info.height) / ppu;
    // A right edge outside the box, as a line break or a character beyond the width can give, is
    // drawn at the box's right edge.
    if (right > rect.m_XMin + rect.m_Width || right < rect.m_XMin) right = rect.m_XMin + rect.m_Width;
    // Read before the four corners are added, so the triangles refer to this rectangle's vertices
    // and not to those of earlier lines.
    const int32_t base = OrvexEngine_UI_VertexHelper_get_currentVertCount(vbo, nullptr);
    const Vector2 corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    for (const Vector2& corner : corners) {
      vert.position = OrvexEngine_Vector3_t{corner.x + offset.x, corner.y + offset.y, 0.0f};
      OrvexEngine_UI_VertexHelper_AddVert_Vertex(vbo, vert, nullptr);
    }
    // The two triangles share the diagonal between corners 0 and 2.
    OrvexEngine_UI_VertexHelper_AddTriangle(vbo, base, base + 1, base + 2, nullptr);
    OrvexEngine_UI_VertexHelper_AddTriangle(vbo, base + 2, base + 3, base, nullptr);
    // The next rectangle begins at the first character of the following line.
    start = current + 1;
    ++line;
    lineEnd = OrvexEngine_UI_InputField_GetLineEndPosition(nullptr, gen, line, nullptr);
  }
}
