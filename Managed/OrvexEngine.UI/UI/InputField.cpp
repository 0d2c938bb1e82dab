// The input field's editing model: its presets, the filter every assigned or typed character passes,
// and the caret, selection and deletion operations over the content. Indices count UTF-16 units; the
// stored positions are clamped by every writer.
#include <algorithm>
#include <string>
#include <string_view>

#include "UI/GraphicSupport.h"
#include "icalls/mscorlib/System/CharacterTables.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/String.h"

using namespace orvex_engine::ui;

namespace {

using Field = OrvexEngine_UI_InputField_o;

OrvexEngine_UI_Selectable_o* AsSelectable(Field* self) { return reinterpret_cast<OrvexEngine_UI_Selectable_o*>(self); }
using Color = OrvexEngine_Color_t;

enum ContentType : int32_t {
  kStandard = 0, kAutocorrected = 1, kIntegerNumber = 2, kDecimalNumber = 3, kAlphanumericContent = 4, kNameContent = 5,
  kEmailContent = 6, kPasswordContent = 7, kPin = 8, kCustom = 9
};
enum InputType : int32_t { kInputStandard = 0, kInputAutoCorrect = 1, kInputPassword = 2 };
enum Validation : int32_t { kNone = 0, kInteger = 1, kDecimal = 2, kAlphanumeric = 3, kName = 4, kEmail = 5 };
enum LineType : int32_t { kSingleLine = 0, kMultiLineSubmit = 1, kMultiLineNewline = 2 };

// Word boundaries of the control-modified caret moves.
constexpr char16_t kWordSeparators[6] = {u' ', u'.', u',', u'\t', u'\r', u'\n'};

std::u16string_view View(TravikString* s) {
  if (s == nullptr) return {};
  return std::u16string_view(TravikStringChars(s), static_cast<size_t>(s->length));
}
int32_t Length(TravikString* s) { return s != nullptr ? s->length : 0; }
TravikString* NewText(std::u16string_view units) { return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size())); }

int32_t Composition() { return Length(OrvexEngine_Input_get_compositionString(nullptr, nullptr)); }
int32_t ContentLength(Field* self) { return Length(self->m_Text); }
int32_t ClampPosition(Field* self, int32_t value) { return std::clamp(value, 0, ContentLength(self)); }

int32_t CaretInternal(Field* self) { return self->m_CaretPosition + Composition(); }
int32_t FocusInternal(Field* self) { return self->m_CaretSelectPosition + Composition(); }
void SetCaretInternal(Field* self, int32_t value) { self->m_CaretPosition = ClampPosition(self, value); }
void SetFocusInternal(Field* self, int32_t value) { self->m_CaretSelectPosition = ClampPosition(self, value); }
void SetBoth(Field* self, int32_t value) {
  SetCaretInternal(self, value);
  SetFocusInternal(self, value);
}

// The character data the class library's System.Char reads.
struct CharacterData {
  const uint8_t* category;
  const uint16_t *lowerLow, *lowerHigh, *upperLow, *upperHigh;
};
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
constexpr uint8_t kUppercaseLetter = 0, kLowercaseLetter = 1, kOtherLetter = 4;
constexpr char16_t kLowerLowLast = 0x24CF, kUpperLowLast = 0x24E9, kCaseHighFirst = 0xFF21;
bool IsLetter(char16_t c) { return Characters().category[c] <= kOtherLetter; }
char16_t ToUpper(char16_t c) {
  if (c <= kUpperLowLast) return Characters().upperLow[c];
  return c >= kCaseHighFirst ? Characters().upperHigh[c - kCaseHighFirst] : c;
}
char16_t ToLower(char16_t c) {
  if (c <= kLowerLowLast) return Characters().lowerLow[c];
  return c >= kCaseHighFirst ? Characters().lowerHigh[c - kCaseHighFirst] : c;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetterOrDigit(char16_t c) { return IsDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// What the built-in rules read of the field besides the content, fixed for the length of one
// assignment: the validation, the enabled flag and whether either position is at the start.
struct ValidationState {
  int32_t validation;
  bool enabled;
  bool positionAtStart;
};
ValidationState StateOf(Field* self);
char16_t ValidateUnits(const ValidationState& state, std::u16string_view units, int32_t pos, char16_t ch);

// The filter of one character: the code callback when one is set, else the control's own rules.
char16_t Filter(Field* self, TravikString* text, int32_t pos, char16_t ch) {
  if (self->m_OnValidateInput != nullptr) return classlib::InvokeForResult<char16_t>(self->m_OnValidateInput, text, pos, ch);
  return ValidateUnits(StateOf(self), View(text), pos, ch);
}
bool Filters(Field* self) { return self->m_OnValidateInput != nullptr || self->m_CharacterValidation != kNone; }

void AppendThroughOverride(Field* self, char16_t c) { ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "InputField", "Append", 1, c); }

void RaiseWithContent(TravikObject* event, TravikString* content) {
  if (event == nullptr) return;
  OrvexEngine_Events_OrvexEvent_1_Invoke_System_Object(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(event),
                                                       reinterpret_cast<TravikObject*>(content), nullptr);
}

void RemoveRange(Field* self, int32_t from, int32_t to) {
  std::u16string text(View(self->m_Text));
  text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  self->m_Text = NewText(text);
}

bool IsSeparator(char16_t c) { return std::find(std::begin(kWordSeparators), std::end(kWordSeparators), c) != std::end(kWordSeparators); }

// Presets: line type (-1 unchanged), input type, keyboard type, validation; Custom changes nothing.
struct Preset {
  int32_t lineType, inputType, keyboardType, validation;
};
constexpr Preset kPresets[] = {
    {-1, kInputStandard, 0, kNone},        {-1, kInputAutoCorrect, 0, kNone},     {kSingleLine, kInputStandard, 4, kInteger},
    {kSingleLine, kInputStandard, 2, kDecimal}, {kSingleLine, kInputStandard, 1, kAlphanumeric}, {kSingleLine, kInputStandard, 0, kName},
    {kSingleLine, kInputStandard, 7, kEmail},  {kSingleLine, kInputPassword, 0, kNone},  {kSingleLine, kInputPassword, 4, kInteger},
};

}  // namespace

void OrvexEngine_UI_InputField_ctor(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_ctor_ResolveUsages();
  Checked(self)->m_AsteriskChar = u'*';
  self->m_CaretColor = Color{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
  self->m_SelectionColor = Color{168.0f / 255.0f, 206.0f / 255.0f, 255.0f / 255.0f, 192.0f / 255.0f};
  self->m_Text = OrvexEngine_UI_InputField_ctor_use_empty;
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
  self->m_ProcessingEvent = record;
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

OrvexEngine_Mesh_o* OrvexEngine_UI_InputField_get_mesh(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_get_mesh_ResolveUsages();
  if (Checked(self)->m_Mesh == nullptr) {
    auto* mesh = reinterpret_cast<OrvexEngine_Mesh_o*>(travik_object_new(OrvexEngine_UI_InputField_get_mesh_use_meshClass));
    OrvexEngine_Mesh_ctor(mesh, nullptr);
    self->m_Mesh = mesh;
  }
  return self->m_Mesh;
}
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
    case 8: case 11: case 22: case 23: case 31:
      return Checked(self)->m_HideMobileInput;
    default:
      return true;
  }
}
void OrvexEngine_UI_InputField_set_shouldHideMobileInput(Field* self, bool value, const MethodInfo*) { Checked(self)->m_HideMobileInput = value; }
bool OrvexEngine_UI_InputField_get_activatesOnSelect(Field*, const MethodInfo*) { return OrvexEngine_Application_get_platform(nullptr, nullptr) != 31; }

TravikString* OrvexEngine_UI_InputField_get_text(Field* self, const MethodInfo*) { return Checked(self)->m_Text; }
void OrvexEngine_UI_InputField_set_text(Field* self, TravikString* value, const MethodInfo*) {
  OrvexEngine_UI_InputField_set_text_ResolveUsages();
  if (value == nullptr) value = OrvexEngine_UI_InputField_set_text_use_empty;
  if (View(Checked(self)->m_Text) == View(value)) return;
  const std::u16string_view units = View(value);
  if (Filters(self)) {
    self->m_Text = OrvexEngine_UI_InputField_set_text_use_empty;
    self->m_CaretPosition = self->m_CaretSelectPosition = value->length;
    const int32_t examined = self->m_CharacterLimit > 0 ? std::min(self->m_CharacterLimit, value->length) : value->length;
    // Each filter call sees the content built so far; rejected characters still use up the limit. Only
    // a code callback needs that content as a managed string at every call.
    const bool callback = self->m_OnValidateInput != nullptr;
    const ValidationState state = StateOf(self);
    std::u16string built;
    built.reserve(static_cast<size_t>(examined));
    for (int32_t i = 0; i < examined; ++i) {
      const char16_t ch = units[static_cast<size_t>(i)];
      const int32_t at = static_cast<int32_t>(built.size());
      const char16_t c = callback ? Filter(self, self->m_Text, at, ch) : ValidateUnits(state, built, at, ch);
      if (c == 0) continue;
      built.push_back(c);
      if (callback) self->m_Text = NewText(built);
    }
    if (!callback) self->m_Text = NewText(built);
  } else {
    const bool cut = self->m_CharacterLimit > 0 && self->m_CharacterLimit < value->length;
    self->m_Text = cut ? NewText(units.substr(0, static_cast<size_t>(self->m_CharacterLimit))) : value;
  }
  if (self->m_Keyboard != nullptr) OrvexEngine_TouchScreenKeyboard_set_text(self->m_Keyboard, self->m_Text, nullptr);
  if (self->m_CaretPosition > ContentLength(self)) self->m_CaretPosition = self->m_CaretSelectPosition = ContentLength(self);
  OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(self, nullptr);
}

bool OrvexEngine_UI_InputField_get_isFocused(Field* self, const MethodInfo*) { return Checked(self)->m_AllowInput; }
float OrvexEngine_UI_InputField_get_caretBlinkRate(Field* self, const MethodInfo*) { return Checked(self)->m_CaretBlinkRate; }
void OrvexEngine_UI_InputField_set_caretBlinkRate(Field* self, float value, const MethodInfo*) { Checked(self)->m_CaretBlinkRate = value; }
int32_t OrvexEngine_UI_InputField_get_caretWidth(Field* self, const MethodInfo*) { return Checked(self)->m_CaretWidth; }
void OrvexEngine_UI_InputField_set_caretWidth(Field* self, int32_t value, const MethodInfo*) { Checked(self)->m_CaretWidth = value; }
OrvexEngine_UI_Text_o* OrvexEngine_UI_InputField_get_textComponent(Field* self, const MethodInfo*) { return Checked(self)->m_TextComponent; }
void OrvexEngine_UI_InputField_set_textComponent(Field* self, OrvexEngine_UI_Text_o* value, const MethodInfo*) { Checked(self)->m_TextComponent = value; }
OrvexEngine_UI_Graphic_o* OrvexEngine_UI_InputField_get_placeholder(Field* self, const MethodInfo*) { return Checked(self)->m_Placeholder; }
void OrvexEngine_UI_InputField_set_placeholder(Field* self, OrvexEngine_UI_Graphic_o* value, const MethodInfo*) { Checked(self)->m_Placeholder = value; }
Color OrvexEngine_UI_InputField_get_caretColor(Field* self, const MethodInfo*) {
  if (Checked(self)->m_CustomCaretColor || !Alive(self->m_TextComponent)) return self->m_CaretColor;
  return OrvexEngine_UI_Graphic_get_color(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(self->m_TextComponent), nullptr);
}
void OrvexEngine_UI_InputField_set_caretColor(Field* self, Color value, const MethodInfo*) { Checked(self)->m_CaretColor = value; }
bool OrvexEngine_UI_InputField_get_customCaretColor(Field* self, const MethodInfo*) { return Checked(self)->m_CustomCaretColor; }
void OrvexEngine_UI_InputField_set_customCaretColor(Field* self, bool value, const MethodInfo*) { Checked(self)->m_CustomCaretColor = value; }
Color OrvexEngine_UI_InputField_get_selectionColor(Field* self, const MethodInfo*) { return Checked(self)->m_SelectionColor; }
void OrvexEngine_UI_InputField_set_selectionColor(Field* self, Color value, const MethodInfo*) { Checked(self)->m_SelectionColor = value; }
OrvexEngine_UI_InputField_SubmitEvent_o* OrvexEngine_UI_InputField_get_onEndEdit(Field* self, const MethodInfo*) { return Checked(self)->m_OnEndEdit; }
void OrvexEngine_UI_InputField_set_onEndEdit(Field* self, OrvexEngine_UI_InputField_SubmitEvent_o* value, const MethodInfo*) { Checked(self)->m_OnEndEdit = value; }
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
void OrvexEngine_UI_InputField_set_characterLimit(Field* self, int32_t value, const MethodInfo*) {
  const int32_t limit = std::max(0, value);
  if (Checked(self)->m_CharacterLimit == limit) return;
  self->m_CharacterLimit = limit;
  OrvexEngine_UI_InputField_UpdateLabel(self, nullptr);
}
int32_t OrvexEngine_UI_InputField_get_contentType(Field* self, const MethodInfo*) { return Checked(self)->m_ContentType; }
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
  OrvexEngine_UI_InputField_UpdateLabel(self, nullptr);
}
bool OrvexEngine_UI_InputField_get_wasCanceled(Field* self, const MethodInfo*) { return Checked(self)->m_WasCanceled; }

int32_t OrvexEngine_UI_InputField_get_caretPositionInternal(Field* self, const MethodInfo*) { return CaretInternal(Checked(self)); }
void OrvexEngine_UI_InputField_set_caretPositionInternal(Field* self, int32_t value, const MethodInfo*) { SetCaretInternal(Checked(self), value); }
int32_t OrvexEngine_UI_InputField_get_caretSelectPositionInternal(Field* self, const MethodInfo*) { return FocusInternal(Checked(self)); }
void OrvexEngine_UI_InputField_set_caretSelectPositionInternal(Field* self, int32_t value, const MethodInfo*) { SetFocusInternal(Checked(self), value); }
bool OrvexEngine_UI_InputField_get_hasSelection(Field* self, const MethodInfo*) { return CaretInternal(Checked(self)) != FocusInternal(self); }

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

void OrvexEngine_UI_InputField_SetToCustom(Field* self, const MethodInfo*) {
  if (Checked(self)->m_ContentType != kCustom) self->m_ContentType = kCustom;
}
void OrvexEngine_UI_InputField_EnforceContentType(Field* self, const MethodInfo*) {
  const int32_t type = Checked(self)->m_ContentType;
  if (type < kStandard || type >= kCustom) return;
  const Preset& preset = kPresets[type];
  if (preset.lineType >= 0) self->m_LineType = preset.lineType;
  self->m_InputType = preset.inputType;
  self->m_KeyboardType = preset.keyboardType;
  self->m_CharacterValidation = preset.validation;
}

TravikString* OrvexEngine_UI_InputField_GetSelectedString(Field* self, const MethodInfo*) {
  const int32_t a = CaretInternal(Checked(self)), b = FocusInternal(self);
  const std::u16string_view text = View(self->m_Text);
  const int32_t from = std::clamp(std::min(a, b), 0, static_cast<int32_t>(text.size()));
  const int32_t to = std::clamp(std::max(a, b), 0, static_cast<int32_t>(text.size()));
  return NewText(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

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
  if (FocusInternal(self) - 2 < 0) return 0;
  for (int32_t i = std::min(FocusInternal(self) - 2, static_cast<int32_t>(text.size()) - 1); i >= 0; --i)
    if (IsSeparator(text[static_cast<size_t>(i)])) return i + 1;
  return 0;
}

void OrvexEngine_UI_InputField_MoveRight(Field* self, bool shift, bool ctrl, const MethodInfo*) {
  if (OrvexEngine_UI_InputField_get_hasSelection(self, nullptr) && !shift) {
    SetBoth(self, std::max(CaretInternal(self), FocusInternal(self)));
    return;
  }
  const int32_t target = ctrl ? OrvexEngine_UI_InputField_FindNextWordBegin(self, nullptr) : FocusInternal(self) + 1;
  SetFocusInternal(self, target);
  if (!shift) SetCaretInternal(self, target);
}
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
  line = std::clamp(line, 0, LineCount(gen) - 1);
  return LineAt(gen, line).startCharIdx;
}
int32_t OrvexEngine_UI_InputField_GetLineEndPosition(TravikObject*, OrvexEngine_TextGenerator_o* gen, int32_t line, const MethodInfo*) {
  line = std::max(line, 0);
  if (line + 1 < LineCount(gen)) return LineAt(gen, line + 1).startCharIdx - 1;
  return VisibleCount(gen);
}

int32_t OrvexEngine_UI_InputField_LineUpCharacterPosition(Field* self, int32_t originalPos, bool goToFirstChar, const MethodInfo*) {
  OrvexEngine_TextGenerator_o* gen = OrvexEngine_UI_InputField_get_cachedInputTextGenerator(self, nullptr);
  // The end position past the last visible character still has a cursor entry; nothing beyond it has.
  if (originalPos > VisibleCount(gen) || originalPos >= OrvexEngine_TextGenerator_get_characterCount(gen, nullptr)) return 0;
  const float originX = CharAt(gen, originalPos).cursorPos.x;
  const int32_t originLine = OrvexEngine_UI_InputField_DetermineCharacterLine(self, originalPos, gen, nullptr);
  if (originLine <= 0) return goToFirstChar ? 0 : originalPos;
  const int32_t end = LineAt(gen, originLine).startCharIdx - 1;
  for (int32_t i = LineAt(gen, originLine - 1).startCharIdx; i < end; ++i)
    if (CharAt(gen, i).cursorPos.x >= originX) return i;
  return end;
}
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

void OrvexEngine_UI_InputField_MoveDown_Shift(Field* self, bool shift, const MethodInfo*) { OrvexEngine_UI_InputField_MoveDown(self, shift, true, nullptr); }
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
  if (OrvexEngine_UI_InputField_get_hasSelection(Checked(self), nullptr) && !shift) SetBoth(self, std::min(CaretInternal(self), FocusInternal(self)));
  const int32_t target = OrvexEngine_UI_InputField_get_multiLine(self, nullptr)
                             ? OrvexEngine_UI_InputField_LineUpCharacterPosition(self, FocusInternal(self), goToFirstChar, nullptr)
                             : 0;
  SetFocusInternal(self, target);
  if (!shift) SetCaretInternal(self, target);
}

void OrvexEngine_UI_InputField_Delete(Field* self, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly || !OrvexEngine_UI_InputField_get_hasSelection(self, nullptr)) return;
  const int32_t caret = CaretInternal(self), focus = FocusInternal(self);
  const int32_t length = ContentLength(self);
  if (caret < focus) {
    RemoveRange(self, std::clamp(caret, 0, length), std::clamp(focus, 0, length));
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
    if (at >= ContentLength(self)) return;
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
    if (at <= 0 || at > ContentLength(self)) return;
    RemoveRange(self, at - 1, at);
    SetBoth(self, at - 1);
  }
  OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(self, nullptr);
}
void OrvexEngine_UI_InputField_Insert(Field* self, char16_t c, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly) return;
  OrvexEngine_UI_InputField_Delete(self, nullptr);
  if (self->m_CharacterLimit > 0 && ContentLength(self) >= self->m_CharacterLimit) return;
  std::u16string text(View(self->m_Text));
  text.insert(static_cast<size_t>(std::clamp(self->m_CaretPosition, 0, static_cast<int32_t>(text.size()))), 1, c);
  self->m_Text = NewText(text);
  SetBoth(self, CaretInternal(self) + 1);
  OrvexEngine_UI_InputField_SendOnValueChanged(self, nullptr);
}

void OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(Field* self, const MethodInfo*) {
  OrvexEngine_UI_InputField_SendOnValueChanged(self, nullptr);
  OrvexEngine_UI_InputField_UpdateLabel(self, nullptr);
}
void OrvexEngine_UI_InputField_SendOnValueChanged(Field* self, const MethodInfo*) {
  RaiseWithContent(reinterpret_cast<TravikObject*>(Checked(self)->m_OnValueChanged), self->m_Text);
}
void OrvexEngine_UI_InputField_SendOnSubmit(Field* self, const MethodInfo*) {
  RaiseWithContent(reinterpret_cast<TravikObject*>(Checked(self)->m_OnEndEdit), self->m_Text);
}

// With an on-screen keyboard the text arrives through the keyboard's own text instead.
void OrvexEngine_UI_InputField_Append_String(Field* self, TravikString* input, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly || OrvexEngine_TouchScreenKeyboard_get_isSupported(nullptr, nullptr)) return;
  const std::u16string units(View(input));
  for (char16_t c : units)
    if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r') AppendThroughOverride(self, c);
}
void OrvexEngine_UI_InputField_Append(Field* self, char16_t input, const MethodInfo*) {
  if (Checked(self)->m_ReadOnly || OrvexEngine_TouchScreenKeyboard_get_isSupported(nullptr, nullptr)) return;
  if (Filters(self)) input = Filter(self, self->m_Text, CaretInternal(self), input);
  if (input == 0) return;
  OrvexEngine_UI_InputField_Insert(self, input, nullptr);
}

// The label shows the content (masked for passwords) with a pending composition at the caret; the part
// that fits and the caret's own geometry come with the field's drawing.
void OrvexEngine_UI_InputField_UpdateLabel(Field* self, const MethodInfo*) {
  if (!Alive(Checked(self)->m_TextComponent) || !Alive(OrvexEngine_UI_Text_get_font(self->m_TextComponent, nullptr)) || self->m_PreventFontCallback)
    return;
  self->m_PreventFontCallback = true;
  std::u16string full(View(self->m_Text));
  const std::u16string_view composition = View(OrvexEngine_Input_get_compositionString(nullptr, nullptr));
  if (!composition.empty()) full.insert(static_cast<size_t>(std::clamp(self->m_CaretPosition, 0, static_cast<int32_t>(full.size()))), composition);
  const std::u16string shown = self->m_InputType == kInputPassword ? std::u16string(full.size(), self->m_AsteriskChar) : full;
  if (Alive(self->m_Placeholder))
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(self->m_Placeholder), full.empty(), nullptr);
  if (!self->m_AllowInput) {
    self->m_DrawStart = 0;
    self->m_DrawEnd = ContentLength(self);
  }
  ORVEX_UI_VIRTUAL(void, self->m_TextComponent, "OrvexEngine.UI", "Text", "set_text", 1, NewText(shown));
  self->m_PreventFontCallback = false;
}

void OrvexEngine_UI_InputField_SelectAll(Field* self, const MethodInfo*) {
  SetCaretInternal(Checked(self), ContentLength(self));
  SetFocusInternal(self, 0);
}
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
  OrvexEngine_UI_InputField_Validate_ResolveUsages();
  const int32_t validation = Checked(self)->m_CharacterValidation;
  // The enabled flag and the composition are engine calls: asked once, not per character.
  if (validation == kNone) return {validation, true, false};
  const bool enabled = OrvexEngine_Behaviour_get_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(self), nullptr);
  return {validation, enabled, CaretInternal(self) == 0 || FocusInternal(self) == 0};
}

char16_t ValidateUnits(const ValidationState& state, std::u16string_view units, int32_t pos, char16_t ch) {
  const int32_t validation = state.validation;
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
      if (pos == 0 && !units.empty() && units[0] == u'-') return 0;
      if (IsDigit(ch)) return ch;
      if (ch == u'-' && (pos == 0 || state.positionAtStart)) return ch;
      if (ch == u'.' && validation == kDecimal && !contains(OrvexEngine_UI_InputField_Validate_use_decimalPoint)) return ch;
      return 0;
    }
    case kAlphanumeric:
      return IsAsciiLetterOrDigit(ch) ? ch : 0;
    case kName: {
      const char16_t at = around(pos, u' ');
      const char16_t after = around(pos + 1, u'\n');
      if (IsLetter(ch)) {
        const uint8_t category = Characters().category[ch];
        if (category == kLowercaseLetter && at == u' ') return ToUpper(ch);
        if (category == kUppercaseLetter && at != u' ' && at != u'\'') return ToLower(ch);
        return ch;
      }
      if (ch == u'\'')
        return at != u' ' && at != u'\'' && after != u'\'' && !contains(OrvexEngine_UI_InputField_Validate_use_apostrophe) ? ch : 0;
      if (ch == u' ') return at != u' ' && at != u'\'' && after != u' ' && after != u'\'' ? ch : 0;
      return 0;
    }
    case kEmail: {
      if (IsAsciiLetterOrDigit(ch)) return ch;
      if (ch == u'@' && units.find(u'@') == std::u16string_view::npos) return ch;
      if (View(OrvexEngine_UI_InputField_Validate_use_emailSpecials).find(ch) != std::u16string_view::npos) return ch;
      if (ch == u'.') return around(pos, u' ') != u'.' && around(pos + 1, u'\n') != u'.' ? ch : 0;
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

char16_t OrvexEngine_UI_InputField_Validate(Field* self, TravikString* text, int32_t pos, char16_t ch, const MethodInfo*) {
  return ValidateUnits(StateOf(self), View(text), pos, ch);
}
