// Layout helpers of the developer screens: rows of a square button and a label, a boxed label, a slider
// between its two ends, and a screen area with margins, all on the immediate-mode GUI's layout calls.
#include "ShellSupport.h"
#include "TravikApi.h"
#include "vm/Runtime.h"

namespace {

// One size serves for the square button's sides, the fixed sizes set on the skin and the space
// that closes a toggle row.
constexpr float kSquare = 48.0f;
constexpr float kEndLabelWidth = 75.0f;
// The share of the screen width given to each side margin: 1000 pixels give 75 on the left and 75
// on the right.
constexpr float kMargin = 0.075f;
constexpr int32_t kUpperCenter = 1;
constexpr int32_t kMiddleCenter = 4;

using Style = OrvexEngine_GUIStyle_o;
using Option = OrvexEngine_GUILayoutOption_o;

// Wraps layout options in the managed array the layout calls take. An empty list gives an array of
// length zero, not null.
TravikArray* Options(TravikClass* optionClass, std::initializer_list<Option*> options) {
  TravikArray* array = travik_array_new(optionClass, static_cast<int32_t>(options.size()));
  auto** slots = static_cast<Option**>(TravikArrayElements(array));
  for (Option* option : options) *slots++ = option;
  return array;
}

// Fetches the current skin on each call and raises if there is none, so callers can ask it for a
// style without a check of their own.
OrvexEngine_GUISkin_o* Skin() {
  OrvexEngine_GUISkin_o* skin = OrvexEngine_GUI_get_skin(nullptr, nullptr);
  if (skin == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return skin;
}

TravikString* Formatted(float value, TravikString* format) {
  // The formatter takes a double, so the float is widened first. Widening keeps the float's own
  // rounding: 0.1f becomes about 0.1000000015, which shows if the format asks for that many
  // digits.
  double wide = value;
  return System_Double_ToString_Format(&wide, format, nullptr);
}

}  // namespace

// Sets the tint of a switched-on toggle row. ToggleRow makes sure this has run before it reads the
// colour.
void Game_Shell_DevGui_cctor(TravikObject*, const MethodInfo* method) {
  auto* statics = static_cast<Game_Shell_DevGui_StaticFields*>(method->klass->staticFields);
  statics->HighlightColour = OrvexEngine_Color_t{0.2f, 0.2f, 0.2f, 1.0f};
}

// Changes the given skin's styles in place and leaves them changed, unlike the label and button
// helpers below, which put back what they touch.
void Game_Shell_DevGui_SizeSkin(TravikObject*, OrvexEngine_GUISkin_o* skin, const MethodInfo*) {
  if (skin == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Style* tall[] = {OrvexEngine_GUISkin_get_button(skin, nullptr),           OrvexEngine_GUISkin_get_label(skin, nullptr),
                   OrvexEngine_GUISkin_get_textField(skin, nullptr),        OrvexEngine_GUISkin_get_toggle(skin, nullptr),
                   OrvexEngine_GUISkin_get_horizontalSlider(skin, nullptr), OrvexEngine_GUISkin_get_horizontalSliderThumb(skin, nullptr)};
  for (Style* style : tall) OrvexEngine_GUIStyle_set_fixedHeight(style, kSquare, nullptr);
  // The horizontal slider's thumb is in both lists, so it becomes a 48 by 48 square; the other
  // styles are fixed in one direction.
  Style* wide[] = {OrvexEngine_GUISkin_get_horizontalSliderThumb(skin, nullptr), OrvexEngine_GUISkin_get_verticalScrollbar(skin, nullptr),
                   OrvexEngine_GUISkin_get_verticalScrollbarThumb(skin, nullptr)};
  for (Style* style : wide) OrvexEngine_GUIStyle_set_fixedWidth(style, kSquare, nullptr);
}

// The label style belongs to the skin and is shared by whatever draws with it, so the alignment is
// borrowed for one label and put back on both ways out.
void Game_Shell_DevGui_Label_Aligned(TravikObject*, TravikString* text, int32_t alignment, TravikArray* options, const MethodInfo*) {
  Style* label = OrvexEngine_GUISkin_get_label(Skin(), nullptr);
  const int32_t previous = OrvexEngine_GUIStyle_get_alignment(label, nullptr);
  OrvexEngine_GUIStyle_set_alignment(label, alignment, nullptr);
  try {
    OrvexEngine_GUILayout_Label_TextStyle(nullptr, text, label, options, nullptr);
  } catch (const TravikExceptionWrapper&) {
    // Without this, a label that raised would leave its alignment on the skin for later labels.
    // The bare throw passes the same exception on.
    OrvexEngine_GUIStyle_set_alignment(label, previous, nullptr);
    throw;
  }
  OrvexEngine_GUIStyle_set_alignment(label, previous, nullptr);
}

void Game_Shell_DevGui_Label(TravikObject*, TravikString* text, TravikArray* options, const MethodInfo*) {
  Game_Shell_DevGui_Label_Aligned(nullptr, text, kMiddleCenter, options, nullptr);
}

bool Game_Shell_DevGui_SquareButton(TravikObject*, const MethodInfo*) {
  Game_Shell_DevGui_SquareButton_ResolveUsages();
  TravikClass* optionClass = Game_Shell_DevGui_SquareButton_use_optionClass;
  Style* button = OrvexEngine_GUISkin_get_button(Skin(), nullptr);
  // The button style may carry another height from the skin. It is replaced for this one call and
  // restored both after a normal return and after a managed exception.
  const float previous = OrvexEngine_GUIStyle_get_fixedHeight(button, nullptr);
  OrvexEngine_GUIStyle_set_fixedHeight(button, kSquare, nullptr);
  bool pressed = false;
  try {
    pressed = OrvexEngine_GUILayout_Button_Text(
        nullptr, Game_Shell_DevGui_SquareButton_use_empty,
        Options(optionClass, {OrvexEngine_GUILayout_Width(nullptr, kSquare, nullptr), OrvexEngine_GUILayout_Height(nullptr, kSquare, nullptr)}),
        nullptr);
  } catch (const TravikExceptionWrapper&) {
    OrvexEngine_GUIStyle_set_fixedHeight(button, previous, nullptr);
    throw;
  }
  OrvexEngine_GUIStyle_set_fixedHeight(button, previous, nullptr);
  return pressed;
}

// Draws the row and returns the value after this pass; nothing is stored here, so the caller must
// keep the result and pass it in next time.
bool Game_Shell_DevGui_ToggleRow(TravikObject*, bool value, TravikString* text, const MethodInfo*) {
  Game_Shell_DevGui_ToggleRow_ResolveUsages();
  TravikClass* optionClass = Game_Shell_DevGui_ToggleRow_use_optionClass;
  OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, Options(optionClass, {}), nullptr);
  const OrvexEngine_Color_t previous = OrvexEngine_GUI_get_color(nullptr, nullptr);
  if (value) {
    TravikClass* devGuiClass = Game_Shell_DevGui_ToggleRow_use_devGuiClass;
    // The highlight colour is a static field filled by the static constructor, so that must have
    // run before the field is read.
    travik::vm::Runtime::RunStaticConstructor(devGuiClass);
    OrvexEngine_GUI_set_color(nullptr, static_cast<Game_Shell_DevGui_StaticFields*>(devGuiClass->staticFields)->HighlightColour, nullptr);
  }
  const bool pressed = Game_Shell_DevGui_SquareButton(nullptr, nullptr);
  // The colour goes back before the label is drawn, so just the button is tinted.
  OrvexEngine_GUI_set_color(nullptr, previous, nullptr);
  Game_Shell_DevGui_Label_Aligned(nullptr, text, kUpperCenter, Options(optionClass, {}), nullptr);
  // As wide as the button on the left, so the centred label sits in the middle of the row.
  OrvexEngine_GUILayout_Space(nullptr, kSquare, nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
  // A press flips the value: true with a press gives false, and without one it stays true.
  return pressed ? !value : value;
}

void Game_Shell_DevGui_BoxedLabel(TravikObject*, TravikString* text, const MethodInfo*) {
  Game_Shell_DevGui_BoxedLabel_ResolveUsages();
  TravikClass* optionClass = Game_Shell_DevGui_BoxedLabel_use_optionClass;
  // The box style goes on the horizontal group, which frames the label drawn inside it; the group
  // has to be closed by the matching end call.
  OrvexEngine_GUILayout_BeginHorizontal_Style(nullptr, OrvexEngine_GUISkin_get_box(Skin(), nullptr), Options(optionClass, {}), nullptr);
  Game_Shell_DevGui_Label(nullptr, text, Options(optionClass, {}), nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
}

// Lays out three parts: the minimum in a fixed width, a column with the slider above its current
// value, and the maximum in the same fixed width, which keeps the slider centred. One format
// serves all three numbers.
float Game_Shell_DevGui_SliderRow(TravikObject*, TravikString* format, float value, float min, float max, const MethodInfo*) {
  Game_Shell_DevGui_SliderRow_ResolveUsages();
  TravikClass* optionClass = Game_Shell_DevGui_SliderRow_use_optionClass;
  OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, Options(optionClass, {}), nullptr);
  Game_Shell_DevGui_Label(nullptr, Formatted(min, format), Options(optionClass, {OrvexEngine_GUILayout_Width(nullptr, kEndLabelWidth, nullptr)}), nullptr);
  OrvexEngine_GUILayout_BeginVertical_Options(nullptr, Options(optionClass, {}), nullptr);
  const float moved = OrvexEngine_GUILayout_HorizontalSlider(nullptr, value, min, max, Options(optionClass, {}), nullptr);
  // Shows the moved value, not the one passed in, so the text agrees with the slider in the same
  // pass.
  Game_Shell_DevGui_Label(nullptr, Formatted(moved, format), Options(optionClass, {}), nullptr);
  OrvexEngine_GUILayout_EndVertical(nullptr, nullptr);
  Game_Shell_DevGui_Label(nullptr, Formatted(max, format), Options(optionClass, {OrvexEngine_GUILayout_Width(nullptr, kEndLabelWidth, nullptr)}), nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
  // The caller has to store this and pass it back as value, or the slider returns to its old
  // place.
  return moved;
}

// Opens a full-screen row, adds the left margin and opens a boxed column for the content. Two
// groups stay open on return, so each call needs a matching EndScreenArea after the content.
void Game_Shell_DevGui_BeginScreenArea(TravikObject*, const MethodInfo*) {
  Game_Shell_DevGui_BeginScreenArea_ResolveUsages();
  TravikClass* optionClass = Game_Shell_DevGui_BeginScreenArea_use_optionClass;
  const float width = static_cast<float>(OrvexEngine_Screen_get_width(nullptr, nullptr));
  const float height = static_cast<float>(OrvexEngine_Screen_get_height(nullptr, nullptr));
  OrvexEngine_GUILayout_BeginHorizontal_Options(
      nullptr, Options(optionClass, {OrvexEngine_GUILayout_Width(nullptr, width, nullptr), OrvexEngine_GUILayout_Height(nullptr, height, nullptr)}),
      nullptr);
  // The left margin column, empty.
  OrvexEngine_GUILayout_BeginVertical_Options(nullptr, Options(optionClass, {OrvexEngine_GUILayout_Width(nullptr, width * kMargin, nullptr)}), nullptr);
  OrvexEngine_GUILayout_EndVertical(nullptr, nullptr);
  // Left open on purpose: what the caller draws next lands in this box, between the two margins.
  OrvexEngine_GUILayout_BeginVertical_Style(nullptr, OrvexEngine_GUISkin_get_box(Skin(), nullptr), Options(optionClass, {}), nullptr);
}

void Game_Shell_DevGui_EndScreenArea(TravikObject*, const MethodInfo*) {
  Game_Shell_DevGui_EndScreenArea_ResolveUsages();
  TravikClass* optionClass = Game_Shell_DevGui_EndScreenArea_use_optionClass;
  const float width = static_cast<float>(OrvexEngine_Screen_get_width(nullptr, nullptr));
  // Closes the content box first, then adds the right margin as an empty column, and last closes
  // the full-screen row; the groups must end in the reverse order of their opening.
  OrvexEngine_GUILayout_EndVertical(nullptr, nullptr);
  // The same share of the width as on the left: at 1000 pixels, 75 on each side leave 850 between
  // them.
  OrvexEngine_GUILayout_BeginVertical_Options(nullptr, Options(optionClass, {OrvexEngine_GUILayout_Width(nullptr, width * kMargin, nullptr)}), nullptr);
  OrvexEngine_GUILayout_EndVertical(nullptr, nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
}
