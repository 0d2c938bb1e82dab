#pragma once
// What a GUI style does: chooses the state a control shows, paints its background and its content
// (image and text laid out inside the padding), measures content, and runs the three controls built
// natively for speed: label, button and toggle. The style record itself is the script fields' one
// (Runtime/Mono/Fields/GUIStyle.h); the controls read and write the GUI state they are given. Drawing
// happens on repaint events only; main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/Mono/Fields/GUIStyle.h"

class Font;
class Object;
class GUIState;
class TextMeshGenerator;

// A control's content as the managed side hands it over: text, tooltip and an image (a texture's
// instance ID, 0 for none).
struct GUIContent {
  UTF16String text;
  UTF16String tooltip;
  int32_t image = 0;
};

// The control-ID hint of buttons.
constexpr int32_t kGUIButtonHint = 2001146706;

// Once, the built-in GUI font; null (with "Couldn't load default font or font material!") while it is
// missing.
Font* LoadDefaultGUIFont();

// The built-in skin object ("GameSkin/GameSkin.guiskin", a script object holding a skin), looked up
// once; null while the built-in file has none.
Object* GetDefaultGUISkin();

namespace gui_style {

// The eight states in their record order.
enum GUIStyleStateIndex : int32_t {
  kStateNormal = 0,
  kStateHover,
  kStateActive,
  kStateFocused,
  kStateOnNormal,
  kStateOnHover,
  kStateOnActive,
  kStateOnFocused,
};
const GUIStyleState& GetState(const GUIStyle& style, int32_t index);

// The state a control shows, given which states have a background (bit i for state i).
int32_t ChooseStyleState(uint32_t backgroundMask, bool enabled, bool isHover, bool isActive, bool on,
                         bool hasKeyboardFocus);

// Where image and text go inside the padded rectangle, and the size they take together.
struct ContentRects {
  Rectf image{0, 0, 0, 0};
  Rectf text{0, 0, 0, 0};
  float width = 0;
  float height = 0;
};
ContentRects CalcContentRects(const Rectf& contentRect, Vector2f imageSize, Vector2f textSize, int32_t imagePosition,
                              int32_t alignment, Vector2f contentOffset);

// The measured size of content whose text and image sizes are known: shrinks the image to fit the
// maxima (0 or less: unconstrained) and adds the padding, unless the style has fixed sizes. hasText and
// hasImage tell whether the content has them at all (an empty content is one line high).
Vector2f SizeWithConstraints(const GUIStyle& style, Vector2f textSize, Vector2f imageSize, bool hasText, bool hasImage,
                             float lineHeight, Vector2f maximum);

// The style's font when it resolves, else the default set by scripts, else the built-in GUI font.
Font* GetCurrentFont(const GUIStyle& style);
// The font scripts set as the default of styles without one (an instance ID, 0 none).
void SetDefaultFont(int32_t fontInstanceID);
int32_t GetDefaultFontID();
float GetLineHeight(const GUIStyle& style);
// The cached text layout of the content in the rectangle; null without a text module or font.
TextMeshGenerator* GetGeneratedText(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                    ColorRGBA32 color);

Vector2f CalcSize(const GUIStyle& style, const GUIContent& content);
Vector2f CalcSizeWithConstraints(const GUIStyle& style, const GUIContent& content, Vector2f maximum);
float CalcHeight(const GUIStyle& style, const GUIContent& content, float width);
// Leaves both untouched without a text module.
void CalcMinMaxWidth(const GUIStyle& style, const GUIContent& content, float* minWidth, float* maxWidth);

const GUIStyleState& GetStyleState(const GUIStyle& style, const GUIState& state, bool isHover, bool isActive, bool on,
                                   bool hasKeyboardFocus);
void DrawBackground(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIStyleState& styleState);
void DrawContent(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                 const GUIStyleState& styleState);
void Draw(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content, bool isHover,
          bool isActive, bool on, bool hasKeyboardFocus);
void DrawControl(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content,
                 int32_t controlID, bool on);

// Text queries in laid-out content: where a character index lies, which index lies under a point, and
// how many leading characters fit a width inside the padding (0 without a text module).
Vector2f GetCursorPixelPosition(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t index);
int32_t GetCursorStringIndex(const GUIStyle& style, const Rectf& rect, const GUIContent& content, Vector2f point);
int32_t GetNumCharactersThatFitWithinWidth(const GUIStyle& style, const UTF16String& text, float width);
// The clip offset text fields scroll their text by (runtime only, in the record's spare words).
Vector2f GetClipOffset(const GUIStyle& style);
void SetClipOffset(GUIStyle& style, Vector2f offset);

// A text field: background, then (with keyboard focus) the cursor or the selection from first to last,
// under an input-method composition underline when asked, then the content.
void DrawWithTextSelection(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content,
                           bool isHover, bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition,
                           int32_t first, int32_t last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor);
void DrawCursor(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content, int32_t index,
                const ColorRGBAf& cursorColor);

namespace detail {
// The quads of a cursor (first == last) or a selection, from the cursor positions of both ends (clip
// offset already taken off), the padded rectangle and the line height; returns the count (at most 3).
int CursorOrSelectionQuads(Vector2f start, Vector2f end, bool cursorAtTextEnd, const Rectf& rect, const Rectf& padded,
                           float lineHeight, bool isCursor, Rectf* quads);
}  // namespace detail

void DoLabel(GUIState& state, const Rectf& position, const GUIContent& content, const GUIStyle& style);
// True on the release inside a button pressed inside it, or on space while it has keyboard focus.
bool DoButton(GUIState& state, const Rectf& position, const GUIContent& content, const GUIStyle& style);
bool DoToggle(GUIState& state, const Rectf& position, int32_t controlID, bool value, const GUIContent& content,
              const GUIStyle& style);

}  // namespace gui_style
