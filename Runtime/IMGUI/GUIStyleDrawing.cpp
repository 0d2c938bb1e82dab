/*
 * Measures and draws GUI styles, with background, image, text, cursor, selection and composition
 * underline, and builds labels, buttons and toggles on top. Drawing, height and cursor queries lay
 * text out through GetGeneratedText, and DrawContent places the result and the image with
 * CalcContentRects. Draw chooses a style state by which backgrounds exist, then paints the
 * background and the content over it. Tints, the enabled flag, the hot control and the visible
 * rectangle come from the GUIState. Functions that narrow the device clip for text set it back to
 * the group's visible rectangle.
 */
#include "Runtime/IMGUI/GUIStyleDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/IMGUI/GUIDrawing.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace gui_style {
namespace {

// Kept as an instance ID, not a pointer, so the font is looked up anew at each use.
int32_t gDefaultFontID = 0;

// Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
float Snap(float value) { return std::floor(value + 0.5f); }

// Right and bottom edges are outside, so a point on the border of two touching rectangles belongs
// to one of them only.
bool Contains(const Rectf& r, Vector2f p) { return p.x >= r.x && p.x < r.GetXMax() && p.y >= r.y && p.y < r.GetYMax(); }

Texture* ResolveTexture(int32_t instanceID) {
  return instanceID != 0 ? PPtr<Texture>(instanceID).Get() : nullptr;
}

Vector2f ImageSize(const GUIContent& content) {
  Texture* image = ResolveTexture(content.image);
  if (image == nullptr) return Vector2f(0, 0);
  return Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight()));
}

Vector2f TextSize(const TextMeshGenerator* generator) {
  if (generator == nullptr) return Vector2f(0, 0);
  return Vector2f(generator->GetBounds().width, generator->GetBounds().height);
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b) { return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

// Rounds to the nearest step, so 0.5 becomes 128; values outside 0 to 1 are clamped.
ColorRGBA32 Pack(const ColorRGBAf& c) {
  // NaN passes a clamp unchanged; it takes the lower bound instead of reaching the cast.
  auto byte = [](float v) { return static_cast<uint8_t>(std::floor((v > 0.0f ? std::min(v, 1.0f) : 0.0f) * 255.0f + 0.5f)); };
  return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// The colour text is laid out in when a query has none of its own.
ColorRGBA32 MeasuringColor(const GUIStyle& style) {
  ColorRGBAf color(1, 1, 1, 1);
  bool disabled = false;
  if (HasGUIStates()) {
    const GUIState& state = GetCurrentGUIState();
    color = Multiply(state.color, state.contentColor);
    disabled = state.enabled == 0;
  }
  color = Multiply(color, style.normal.textColor);
  if (disabled) color.a *= 0.5f;
  return Pack(color);
}

// The result can have a negative size: a width of 20 with 12 of padding on each side gives -4.
Rectf Padded(const GUIStyle& style, const Rectf& r) {
  return Rectf(r.x + static_cast<float>(style.padding.left), r.y + static_cast<float>(style.padding.top),
               r.width - static_cast<float>(style.padding.left + style.padding.right),
               r.height - static_cast<float>(style.padding.top + style.padding.bottom));
}

// The output is written even when the rectangles do not meet; its width or height is then zero or
// negative.
bool Intersect(const Rectf& a, const Rectf& b, Rectf* out) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.GetXMax(), b.GetXMax()), y1 = std::min(a.GetYMax(), b.GetYMax());
  *out = Rectf(x0, y0, x1 - x0, y1 - y0);
  return out->width > 0 && out->height > 0;
}

// The fitted image scale of the first layout step; P = 2 is never scaled up but may shrink to nothing.
float ImageScale(const Rectf& r, Vector2f image, Vector2f text, int32_t position) {
  float s = 1;
  switch (position) {
    // The text keeps its size and the image gets what is left. In a 100 by 20 rectangle with text
    // 30 wide, a 40 by 40 image gets min(70 / 40, 20 / 40) = 0.5.
    case 0: s = std::min((r.width - text.x) / image.x, r.height / image.y); break;
    case 1: s = std::min(r.width / image.x, (r.height - text.y) / image.y); break;
    case 2: return std::min(std::min(r.width / image.x, r.height / image.y), 1.0f);
    default: return 1;
  }
  // Text wider than the rectangle makes the quotient negative; the image then shrinks to nothing
  // instead of flipping. The upper bound keeps images from being enlarged.
  return std::clamp(s, 0.0f, 1.0f);
}

// The text mesh is placed by a world translation instead of being rebuilt for each position. The
// previous world matrix is put back at the end, or everything drawn afterwards would be shifted
// too.
void DrawText(const GUIStyle& style, const Rectf& textRect, TextMeshGenerator& generator, const ColorRGBAf& color) {
  Mesh* mesh = generator.GetMesh();
  Orvex::Material* material = GetGUIClipTextMaterial();
  if (mesh == nullptr || material == nullptr) return;
  static constinit const CachedPropertyID colorID("_Color");
  static constinit const CachedPropertyID mainTexID("_MainTex");
  material->SetColor(colorID.Get(), color);
  // The material is shared by all text, so the texture has to be set for the current font before
  // each draw.
  if (Font* font = GetCurrentFont(style)) material->SetTexture(mainTexID.Get(), font->GetTexture());
  const Vector2f offset = generator.GetTextOffset(textRect);
  GfxDevice& device = GetGfxDevice();
  const Matrix4x4f saved = device.GetWorldMatrix();
  Matrix4x4f world;
  world.SetTranslate(Vector3f(offset.x, offset.y, 0));
  device.SetWorldMatrix(world);
  Shader* shader = material->GetShader();
  const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
  ShaderPassContext& context = GetDefaultPassContext();
  const int passes = material->GetPassCount();
  for (int pass = 0; pass < passes; ++pass) {
    const ChannelAssigns* channels = material->SetPass(pass, context, subShader);
    // A pass that yields no channels is skipped.
    if (channels != nullptr) DrawMeshRaw(*channels, *mesh, 0, nullptr);
  }
  device.SetWorldMatrix(saved);
}

}  // namespace

const GUIStyleState& GetState(const GUIStyle& style, int32_t index) {
  const GUIStyleState* states[8] = {&style.normal,   &style.hover,   &style.active,   &style.focused,
                                    &style.onNormal, &style.onHover, &style.onActive, &style.onFocused};
  // An index outside 0 to 7 falls back to the normal state.
  return *states[index >= 0 && index < 8 ? index : 0];
}

// Bit i of the mask says that state i has a background, and a state without one is not picked if
// there is a fallback. Later rules win: focus replaces hover, and active replaces both. A focused
// style with no focused background borrows the hover one, even when the mouse is elsewhere.
int32_t ChooseStyleState(uint32_t mask, bool enabled, bool isHover, bool isActive, bool on, bool focus) {
  // The test for a negative index matters, since chosen starts at -1 and shifting by a negative
  // count is undefined.
  auto has = [mask](int32_t i) { return i >= 0 && (mask >> i & 1u) != 0; };
  const int32_t base = on ? kStateOnNormal : kStateNormal;
  int32_t chosen = -1;
  if (isHover) chosen = has(base + 1) ? base + 1 : -1;
  if (focus) {
    if (has(base + 3))
      chosen = base + 3;
    else if (has(base + 1))
      chosen = base + 1;
  }
  // Being pressed counts only while the mouse is also over the control.
  if (isHover && isActive && has(base + 2)) chosen = base + 2;
  if (!on) return !enabled || !has(chosen) ? kStateNormal : chosen;
  // The on states have two fallbacks, on-normal first and then plain normal, while the off states
  // go straight to normal.
  if (!enabled || !has(chosen)) chosen = kStateOnNormal;
  return has(chosen) ? chosen : kStateNormal;
}

// Places image and text as one block: fits the image, adds up the block size, aligns the block in
// the rectangle, then sets the parts inside it. The width and height returned are the block's and
// may exceed the rectangle, which is how DrawContent learns that it has to clip. A part with no
// width keeps its default rectangle.
ContentRects CalcContentRects(const Rectf& r, Vector2f image, Vector2f text, int32_t position, int32_t alignment,
                              Vector2f contentOffset) {
  ContentRects out;
  // Also keeps ImageScale from dividing by a zero width.
  if (image.x > 0) {
    const float s = ImageScale(r, image, text, position);
    image = Vector2f(Snap(image.x * s), Snap(image.y * s));
  }
  float w = 0, h = 0;
  switch (position) {
    case 0: w = image.x + text.x; h = std::max(image.y, text.y); break;
    case 1: w = std::max(image.x, text.x); h = image.y + text.y; break;
    case 2: w = image.x; h = image.y; break;
    case 3: w = text.x; h = text.y; break;
    default: break;
  }
  out.width = w;
  out.height = h;
  const bool anchored = alignment >= 0 && alignment <= 8;
  // Alignments 0 to 8 run row by row over a three by three grid. 5 gives fx = 2 / 2 = 1 and fy = 1
  // / 2 = 0.5, the middle of the right edge. Other values align to the top left.
  const float fx = anchored ? static_cast<float>(alignment % 3) / 2 : 0;
  const float fy = anchored ? static_cast<float>(alignment / 3) / 2 : 0;
  // The slack is negative for content that is too wide, so centred content spills over evenly: 80
  // in a width of 50 starts 15 to the left.
  const float ox = Snap(contentOffset.x + r.x + fx * (r.width - w));
  const float oy = Snap(contentOffset.y + r.y + fy * (r.height - h));
  switch (position) {
    case 0:
      if (image.x > 0) out.image = Rectf(ox, oy + (h - image.y) / 2, image.x, image.y);
      // One pixel separates the text from the image; it is not part of the reported width.
      if (text.x > 0) out.text = Rectf(image.x > 0 ? ox + image.x + 1 : ox, oy + (h - text.y) / 2, text.x, text.y);
      break;
    case 1:
      // Each part is centred within the block, so the alignment moves both together and the
      // narrower one stays centred on the wider.
      if (image.x > 0) out.image = Rectf(Snap(ox + (w - image.x) / 2), oy, image.x, image.y);
      if (text.x > 0) out.text = Rectf(Snap(ox + (w - text.x) / 2), oy + image.y, text.x, text.y);
      break;
    case 2:
      if (image.x > 0) out.image = Rectf(Snap(ox + (w - image.x) / 2), oy, image.x, image.y);
      break;
    case 3:
      if (text.x > 0) out.text = Rectf(ox, oy, text.x, text.y);
      break;
    default: break;
  }
  return out;
}

// Pure arithmetic on sizes already measured. A maximum of 0 on an axis means no limit there. Only
// the image is shrunk to meet a limit; text keeps its size, and fixed sizes override everything on
// their axis.
Vector2f SizeWithConstraints(const GUIStyle& style, Vector2f text, Vector2f image, bool hasText, bool hasImage,
                             float lineHeight, Vector2f maximum) {
  if (style.fixedWidth != 0 && style.fixedHeight != 0) return Vector2f(style.fixedWidth, style.fixedHeight);
  const int32_t p = style.imagePosition;
  if (!hasText || p == 2) text = Vector2f(0, 0);
  if (!hasImage || p == 3) image = Vector2f(0, 0);
  const float mw = maximum.x, mh = maximum.y;
  float w = 0, h = 0;
  switch (p) {
    case 0:
      if (image.x > 0) {
        // Too high: the image is scaled to the height limit unless the width is the tighter one.
        // With a maximum of (0, 50), a 100 by 100 image beside text 30 wide becomes 50 by 50, and
        // the content is 80 wide.
        if (mh > 0 && image.y > mh) {
          if (mw > 0 && text.x + image.x > mw && mw / image.x <= mh / image.y)
            image = Vector2f(mw - text.x, image.y * (mw - text.x) / image.x);
          else
            image = Vector2f(image.x * mh / image.y, mh);
        } else if (mw > 0 && text.x + image.x > mw) {
          // The image gets the width the text leaves and keeps its proportions: with a limit of
          // 100 and text 60 wide, an 80 by 40 image becomes 40 by 20.
          image = Vector2f(mw - text.x, image.y * (mw - text.x) / image.x);
        }
      }
      w = text.x + image.x;
      h = std::max(text.y, image.y);
      break;
    case 1:
      if (image.y > 0) {
        // Here the heights add up, so the image gets what the text leaves: with a limit of 50 and
        // text 20 high, a 60 by 60 image becomes 30 by 30.
        if (mh > 0 && text.y + image.y > mh) {
          if (mw > 0 && image.x > mw && mw / image.x <= mh / image.y)
            image = Vector2f(mw, image.y * mw / image.x);
          else
            image = Vector2f(image.x * (mh - text.y) / image.y, mh - text.y);
        } else if (mw > 0 && image.x > mw) {
          image = Vector2f(mw, image.y * mw / image.x);
        }
      }
      w = std::max(text.x, image.x);
      h = text.y + image.y;
      break;
    case 2: w = image.x; h = image.y; break;
    case 3: w = text.x; h = text.y; break;
    default: break;
  }
  // Empty content is still one line high, so an empty text field does not collapse to its padding.
  if (p != 2 && !hasText && !hasImage) h = lineHeight;
  // Padding is added only on an axis without a fixed size, since a fixed size already includes it.
  return Vector2f(style.fixedWidth != 0 ? style.fixedWidth : w + static_cast<float>(style.padding.left + style.padding.right),
                  style.fixedHeight != 0 ? style.fixedHeight
                                         : h + static_cast<float>(style.padding.top + style.padding.bottom));
}

void SetDefaultFont(int32_t fontInstanceID) { gDefaultFontID = fontInstanceID; }
int32_t GetDefaultFontID() { return gDefaultFontID; }

// Tries the style's font, then the default font, then the built-in one. An ID that no longer
// resolves falls through to the next step. The result can still be null, so callers have to check
// it.
Font* GetCurrentFont(const GUIStyle& style) {
  if (style.font.instanceID != 0)
    if (Font* font = PPtr<Font>(style.font.instanceID).Get()) return font;
  if (gDefaultFontID != 0)
    if (Font* font = PPtr<Font>(gDefaultFontID).Get()) return font;
  return LoadDefaultGUIFont();
}

float GetLineHeight(const GUIStyle& style) {
  Font* font = GetCurrentFont(style);
  if (font == nullptr) return 0;
  // Line spacing is stored for the font's own size and scaled to the style's: a spacing of 18 at
  // size 16 gives 36 at size 32. Style sizes count up to 500 at most. The test for a zero font
  // size avoids a division by zero.
  if (style.fontSize != 0 && font->m_FontSize != 0)
    return static_cast<float>(std::min(style.fontSize, 500)) * font->m_LineSpacing / static_cast<float>(font->m_FontSize);
  return font->m_LineSpacing;
}

// Lays the text out for the padded rectangle. Returns null without the text module or a font, and
// for a wrapping style that shows only its image, so each caller needs an answer for null. The
// callers here use the generator at once and do not free it.
TextMeshGenerator* GetGeneratedText(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                    ColorRGBA32 color) {
  TextRendering::ITextRendering* module = GetITextRendering();
  if (module == nullptr) return nullptr;
  const Rectf textRect = Padded(style, rect);
  // Stays 0 for a style that does not wrap; the rectangle then has no influence on the layout.
  float wrapWidth = 0;
  if (style.wordWrap) {
    if (style.imagePosition == 2) return nullptr;
    wrapWidth = textRect.width;
    const Vector2f image = ImageSize(content);
    // The text's own width is what is being laid out, so the image is fitted as if there were none.
    if (style.imagePosition == 0 && image.x > 0)
      wrapWidth -= Snap(image.x * ImageScale(textRect, image, Vector2f(0, 0), 0));
  }
  Font* font = GetCurrentFont(style);
  if (font == nullptr) return nullptr;
  // Taken from the display on top of the display stack, so the same text can be laid out
  // differently from one display to another.
  const float scale = HasGUIStates() ? GetCurrentGUIState().pixelsPerPoint : 1.0f;
  return module->GetTextMeshGenerator(content.text.data, content.text.length, font, style.alignment, 3, style.richText,
                                      true, color, style.fontSize, wrapWidth, 16, 1.0f, scale,
                                      static_cast<uint32_t>(style.fontStyle));
}

Vector2f CalcSizeWithConstraints(const GUIStyle& style, const GUIContent& content, Vector2f maximum) {
  const bool hasText = content.text.length > 0;
  const bool hasImage = ResolveTexture(content.image) != nullptr;
  Vector2f text(0, 0);
  if (hasText && style.imagePosition != 2)
    text = TextSize(GetGeneratedText(style, Rectf(0, 0, 0, 0), content, MeasuringColor(style)));
  // Looked up only when both parts are missing, the one case in which SizeWithConstraints may use
  // it.
  const float lineHeight = !hasText && !hasImage ? GetLineHeight(style) : 0;
  return SizeWithConstraints(style, text, ImageSize(content), hasText, hasImage, lineHeight, maximum);
}

Vector2f CalcSize(const GUIStyle& style, const GUIContent& content) {
  return CalcSizeWithConstraints(style, content, Vector2f(0, 0));
}

// Wraps the text at the given width and combines its height with the image's. The image counts
// with its full height, not with the size it would be fitted to when drawn.
float CalcHeight(const GUIStyle& style, const GUIContent& content, float width) {
  if (style.fixedHeight != 0) return style.fixedHeight;
  const float ih = ImageSize(content).y;
  float th = 0;
  // The rectangle's height affects the text only by fitting an image beside wrapped text; 1000
  // leaves images of ordinary height unscaled by it.
  if (content.text.length > 0)
    th = TextSize(GetGeneratedText(style, Rectf(0, 0, width, 1000), content, MeasuringColor(style))).y;
  float h = 0;
  switch (style.imagePosition) {
    case 0: h = std::max(ih, th); break;
    case 1: h = ih + th; break;
    case 2: h = ih; break;
    case 3: h = th; break;
    default: break;
  }
  return h + static_cast<float>(style.padding.top + style.padding.bottom);
}

// Gives the range a layout may choose from: the maximum is the unwrapped text, the minimum what a
// wrapping style can be squeezed to. A wrapping text 200 wide with 4 of padding on each side gives
// 40 and 208.
void CalcMinMaxWidth(const GUIStyle& style, const GUIContent& content, float* minWidth, float* maxWidth) {
  if (style.fixedWidth != 0) {
    *minWidth = *maxWidth = style.fixedWidth;
    return;
  }
  TextRendering::ITextRendering* module = GetITextRendering();
  // The outputs are not written in this case, so they keep whatever the caller put there.
  if (module == nullptr) return;
  float tw = 0;
  if (content.text.length > 0)
    if (Font* font = GetCurrentFont(style)) {
      const float scale = HasGUIStates() ? GetCurrentGUIState().pixelsPerPoint : 1.0f;
      // Measured with a wrap width of 0 even for wrapping styles, because the maximum is the text
      // on unbroken lines.
      tw = TextSize(module->GetTextMeshGenerator(content.text.data, content.text.length, font, style.alignment, 3,
                                                 style.richText, true, ColorRGBA32(255, 255, 255, 255), style.fontSize, 0,
                                                 16, 1.0f, scale, static_cast<uint32_t>(style.fontStyle)))
               .x;
    }
  // A wrapping text narrower than 32 keeps its own width as the minimum.
  float maxW = tw, minW = style.wordWrap ? std::min(tw, 32.0f) : tw;
  const float iw = ImageSize(content).x;
  if (iw > 0) {
    switch (style.imagePosition) {
      case 2: minW = maxW = iw; break;
      // With the image above the text the wider one decides; side by side, below, the widths add
      // up.
      case 1: minW = std::max(iw, minW); maxW = std::max(iw, maxW); break;
      case 0: minW += iw; maxW += iw; break;
      default: break;
    }
  }
  const float padding = static_cast<float>(style.padding.left + style.padding.right);
  *minWidth = minW + padding;
  *maxWidth = maxW + padding;
}

const GUIStyleState& GetStyleState(const GUIStyle& style, const GUIState& state, bool isHover, bool isActive, bool on,
                                   bool hasKeyboardFocus) {
  uint32_t mask = 0;
  // A background counts only if its texture resolves. A state that sets just a text colour is
  // therefore passed over, and only normal can be returned without a background.
  for (int32_t i = 0; i < 8; ++i)
    if (ResolveTexture(GetState(style, i).background.instanceID) != nullptr) mask |= 1u << i;
  return GetState(style, ChooseStyleState(mask, state.enabled != 0, isHover, isActive, on, hasKeyboardFocus));
}

void DrawBackground(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIStyleState& styleState) {
  // Set before the early return, so the clip is the group's even when there is nothing to paint.
  SetGUIClipRect(state.GetClipState().GetVisibleRect());
  Texture* background = ResolveTexture(styleState.background.instanceID);
  if (background == nullptr) return;
  ColorRGBAf color = Multiply(state.color, state.backgroundColor);
  if (state.enabled == 0) color.a *= 0.5f;
  const RectOffset& o = style.overflow;
  // Overflow enlarges the painted area without moving the content: with 2 at the left and 3 at the
  // right, x 10 and width 100 become x 8 and width 105.
  const Rectf grown(rect.x - static_cast<float>(o.left), rect.y - static_cast<float>(o.top),
                    rect.width + static_cast<float>(o.left + o.right), rect.height + static_cast<float>(o.top + o.bottom));
  DrawGUITexture(grown, background, Rectf(0, 0, 1, 1), style.border.left, style.border.right, style.border.top,
                 style.border.bottom, Pack(color), GetGUIClipMaterial());
}

// Draws text and image over a background that is already there. Clipping to the padded rectangle
// happens only when the style asks for it and the content really is larger, so content that fits
// can still reach past the padding through its offset.
void DrawContent(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                 const GUIStyleState& styleState) {
  ColorRGBAf imageColor = Multiply(state.color, state.contentColor);
  ColorRGBAf textColor = Multiply(styleState.textColor, imageColor);
  // Disabled controls are drawn at half opacity, on top of any transparency in the tints.
  if (state.enabled == 0) {
    imageColor.a *= 0.5f;
    textColor.a *= 0.5f;
  }
  TextMeshGenerator* generator = nullptr;
  if (style.imagePosition != 2 && content.text.length > 0)
    generator = GetGeneratedText(style, rect, content, Pack(textColor));
  const Vector2f textSize = TextSize(generator);
  Texture* image = style.imagePosition != 3 ? ResolveTexture(content.image) : nullptr;
  const Vector2f imageSize = image != nullptr ? ImageSize(content) : Vector2f(0, 0);
  const Rectf contentRect = Padded(style, rect);
  const ContentRects rects =
      CalcContentRects(contentRect, imageSize, textSize, style.imagePosition, style.alignment, style.contentOffset);

  const Rectf visible = state.GetClipState().GetVisibleRect();
  bool clipped = false;
  if (style.textClipping != 0 && (rects.width > contentRect.width || rects.height > contentRect.height)) {
    const Vector2f clipOffset = GetClipOffset(style);
    // The clip follows the content offset and the clip offset, so scrolled text is cut at the
    // place where it is drawn.
    const Rectf moved(contentRect.x + style.contentOffset.x + clipOffset.x,
                      contentRect.y + style.contentOffset.y + clipOffset.y, contentRect.width, contentRect.height);
    Rectf clip;
    // Nothing of the content can be seen, and the device clip has not been changed yet, so there
    // is nothing to restore.
    if (!Intersect(moved, visible, &clip)) return;
    SetGUIClipRect(clip);
    clipped = true;
  } else {
    SetGUIClipRect(visible);
  }
  if (generator != nullptr && rects.text.width != 0) DrawText(style, rects.text, *generator, textColor);
  if (image != nullptr && rects.image.width != 0) DrawGUITexture(rects.image, image, Pack(imageColor), GetGUIClipMaterial());
  // Later draws in the same group rely on the full visible rectangle.
  if (clipped) SetGUIClipRect(visible);
}

// Applies fixed sizes, snaps to whole pixels, skips what lies above or below the visible part,
// then paints background and content in that order. The chosen state serves both, so the text
// colour always matches the background.
void Draw(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content, bool isHover,
          bool isActive, bool on, bool hasKeyboardFocus) {
  const float width = style.fixedWidth != 0 ? style.fixedWidth : position.width;
  const float height = style.fixedHeight != 0 ? style.fixedHeight : position.height;
  const float x = Snap(position.x), y = Snap(position.y);
  const float bottom = Snap(position.y + height);
  // Edges are snapped, not the size: x 10.4 with width 20.3 ends at 30.7 and gives 10 to 31, a
  // width of 21. Neighbours that share an edge therefore meet without a gap.
  const Rectf snapped(x, y, Snap(position.x + width) - x, bottom - y);
  const Rectf& visible = state.GetClipState().GetVisibleRect();
  if (visible.y > bottom || y > visible.GetYMax()) return;
  const bool hover = isHover && state.controlIDs->hoverAllowed != 0;
  const GUIStyleState& styleState = GetStyleState(style, state, hover, isActive, on, hasKeyboardFocus);
  DrawBackground(style, state, snapped, styleState);
  DrawContent(style, state, snapped, content, styleState);
}

// Works out hover, active and focus from the state, then calls Draw. While another control holds
// the mouse this one shows no hover, and a pressed control loses its active look when the mouse
// leaves it.
void DrawControl(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content,
                 int32_t controlID, bool on) {
  const int32_t hot = state.controlIDs->hotControl;
  const bool mouseOver = Contains(position, state.GetEvent().mousePosition);
  bool isHover = false;
  if (mouseOver && state.GetClipState().IsMouseInside()) {
    // Set even when another control is hot, since the mouse is over this one either way.
    state.mouseUsed = 1;
    isHover = controlID == hot || hot == 0;
  }
  const bool focus = controlID == state.keyboardControl && state.enabled != 0 && state.keyboardFocusShown != 0;
  Draw(style, state, position, content, isHover, controlID == hot && mouseOver && state.enabled != 0, on, focus);
}

// The clip offset has no field of its own: its two floats sit in the first eight bytes of the
// style's unserialized storage. Copying the bytes avoids reading that storage through a pointer of
// another type. SetClipOffset has to keep the same layout.
Vector2f GetClipOffset(const GUIStyle& style) {
  float xy[2];
  std::memcpy(xy, style.unserialized, sizeof(xy));
  return Vector2f(xy[0], xy[1]);
}

void SetClipOffset(GUIStyle& style, Vector2f offset) {
  const float xy[2] = {offset.x, offset.y};
  std::memcpy(style.unserialized, xy, sizeof(xy));
}

// Returns the position with content offset and clip offset added. The drawing functions below
// subtract the clip offset again, so a change here has to be matched there.
Vector2f GetCursorPixelPosition(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t index) {
  TextMeshGenerator* generator = GetGeneratedText(style, rect, content, MeasuringColor(style));
  if (generator == nullptr) return Vector2f(0, 0);
  // The module is known to exist here, because GetGeneratedText would have returned null without
  // it.
  const Vector2f p = GetITextRendering()->GetCursorPosition(*generator, Padded(style, rect), index);
  const Vector2f clip = GetClipOffset(style);
  return Vector2f(p.x + style.contentOffset.x + clip.x, p.y + style.contentOffset.y + clip.y);
}

int32_t GetCursorStringIndex(const GUIStyle& style, const Rectf& rect, const GUIContent& content, Vector2f point) {
  TextMeshGenerator* generator = GetGeneratedText(style, rect, content, MeasuringColor(style));
  if (generator == nullptr) return 0;
  const Vector2f clip = GetClipOffset(style);
  // The reverse of the sum in GetCursorPixelPosition: both offsets come off before the text is
  // asked.
  const Vector2f local(point.x - style.contentOffset.x - clip.x, point.y - style.contentOffset.y - clip.y);
  return GetITextRendering()->GetCursorIndexAtPosition(*generator, Padded(style, rect), local);
}

int32_t GetNumCharactersThatFitWithinWidth(const GUIStyle& style, const UTF16String& text, float width) {
  TextRendering::ITextRendering* module = GetITextRendering();
  Font* font = module != nullptr ? GetCurrentFont(style) : nullptr;
  if (font == nullptr) return 0;
  // Only the space between the paddings counts: a width of 100 with 4 on each side leaves 92.
  const float room = width - static_cast<float>(style.padding.left + style.padding.right);
  return module->GetCharactersThatFit(*font, text.data, text.length, style.fontSize,
                                      static_cast<uint32_t>(style.fontStyle), room);
}

namespace detail {

// Writes one to three rectangles and returns how many, so the array needs room for three. Expects
// s at or before e. Example with line height 16, padded x 4 and width 200: from (20, 0) to (50,
// 32) the first quad runs from 20 to 204, the second covers the full line at y 16, and the third
// starts at 4 and is 47 wide.
int CursorOrSelectionQuads(Vector2f s, Vector2f e, bool cursorAtTextEnd, const Rectf& rect, const Rectf& padded,
                           float lineHeight, bool isCursor, Rectf* quads) {
  if (isCursor) {
    // A cursor after the last character of a text that fills the field stays one pixel inside it.
    if (cursorAtTextEnd && s.x >= rect.GetXMax()) s.x -= 1;
    quads[0] = Rectf(s.x, s.y, 1, lineHeight);
    return 1;
  }
  if (s.y == e.y) {
    quads[0] = Rectf(s.x, s.y, e.x - s.x + 1, lineHeight);
    return 1;
  }
  int n = 0;
  quads[n++] = Rectf(s.x, s.y, padded.GetXMax() - s.x, lineHeight);
  // Covers all the lines between the first and the last; when the two are adjacent its height is
  // 0.
  quads[n++] = Rectf(padded.x, s.y + lineHeight, padded.width, e.y - s.y - lineHeight);
  // A selection that ends at the very start of a line marks nothing on that line.
  if (e.x != padded.x) quads[n++] = Rectf(padded.x, e.y, e.x - padded.x + 1, lineHeight);
  return n;
}

}  // namespace detail

namespace {

// Sets the clip of cursor, selection and underline quads; true when it narrowed it (to be restored).
bool ClipForTextQuads(const GUIStyle& style, GUIState& state, const Rectf& rect) {
  const Rectf& visible = state.GetClipState().GetVisibleRect();
  SetGUIClipRect(visible);
  // The clip is then already the group's, and false tells the caller that there is nothing to
  // restore.
  if (style.textClipping == 0) return false;
  const Rectf padded = Padded(style, rect);
  Rectf clip;
  Intersect(padded, visible, &clip);
  const Vector2f offset = GetClipOffset(style);
  clip.x += style.contentOffset.x + offset.x;
  clip.y += style.contentOffset.y + offset.y;
  SetGUIClipRect(clip);
  return true;
}

void DrawQuads(const Rectf* quads, int count, const ColorRGBAf& color) {
  // A white texture takes on the tint unchanged, which gives solid rectangles.
  Texture* white = GetBuiltinWhiteTexture();
  for (int i = 0; i < count; ++i) DrawGUITexture(quads[i], white, Pack(color), GetGUIClipMaterial());
}

void DrawCursorOrSelection(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                           int32_t a, int32_t b, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) {
  if (state.enabled == 0) return;
  const bool clipped = ClipForTextQuads(style, state, rect);
  const Vector2f clip = GetClipOffset(style);
  // Takes the clip offset back out of the position that GetCursorPixelPosition returns.
  auto position = [&](int32_t index) {
    const Vector2f p = GetCursorPixelPosition(style, rect, content, index);
    return Vector2f(p.x - clip.x, p.y - clip.y);
  };
  Rectf quads[3];
  int count;
  if (a == b) {
    const Vector2f p = position(a);
    count = detail::CursorOrSelectionQuads(p, p, a == content.text.length, rect, Padded(style, rect),
                                           GetLineHeight(style), true, quads);
    DrawQuads(quads, count, Multiply(cursorColor, state.color));
  } else {
    // Ordered here, so the two indices may come in either order, as when text is selected
    // backwards.
    count = detail::CursorOrSelectionQuads(position(std::min(a, b)), position(std::max(a, b)), false, rect,
                                           Padded(style, rect), GetLineHeight(style), false, quads);
    DrawQuads(quads, count, Multiply(selectionColor, state.color));
  }
  if (clipped) SetGUIClipRect(state.GetClipState().GetVisibleRect());
}

// Underlines the text between two indices line by line. The first bar starts at the range's start,
// later ones at the left padding; each runs to the right padding except the last, which ends one
// pixel past the range's end.
void DrawCompositionUnderline(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                              int32_t a, int32_t b, const GUIStyleState& styleState) {
  if (state.enabled == 0) return;
  const float lineHeight = GetLineHeight(style);
  // At least one pixel: a line height of 16 would give 0.48, and one of 100 gives 3.
  const float thickness = std::max(1.0f, 0.03f * lineHeight);
  const ColorRGBAf color = Multiply(Multiply(styleState.textColor, state.color), state.contentColor);
  const bool clipped = ClipForTextQuads(style, state, rect);
  const Rectf padded = Padded(style, rect);
  const Vector2f clip = GetClipOffset(style);
  Vector2f start = GetCursorPixelPosition(style, rect, content, std::min(a, b));
  Vector2f end = GetCursorPixelPosition(style, rect, content, std::max(a, b));
  start = Vector2f(start.x - clip.x, start.y - clip.y);
  end = Vector2f(end.x - clip.x, end.y - clip.y);
  // A line height of 0 would keep lineTop in place and the loop would never end.
  const float step = lineHeight > 0 ? lineHeight : 1;
  float lineTop = start.y;
  bool firstLine = true;
  for (;;) {
    // The tolerance of 0.01 absorbs rounding between the end position and the summed line tops.
    // Written as a negated comparison, so a NaN position also ends the loop.
    const bool lastLine = !(end.y - 0.01f > lineTop);
    const float x0 = firstLine ? start.x : padded.x;
    const float x1 = lastLine ? end.x + 1 : padded.GetXMax();
    const Rectf bar(x0, lineTop + 0.95f * lineHeight - thickness, x1 - x0, thickness);
    DrawQuads(&bar, 1, color);
    if (lastLine) break;
    lineTop += std::ceil(step);
    firstLine = false;
  }
  if (clipped) SetGUIClipRect(state.GetClipState().GetVisibleRect());
}

}  // namespace

// Paints the background, then the selection or cursor, then the text, so that the marked text
// stays readable. Cursor and selection appear only with keyboard focus.
void DrawWithTextSelection(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content,
                           bool isHover, bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition,
                           int32_t first, int32_t last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) {
  const float width = style.fixedWidth != 0 ? style.fixedWidth : position.width;
  const float height = style.fixedHeight != 0 ? style.fixedHeight : position.height;
  // Position and size are snapped separately here, unlike in Draw: x 10.4 with width 20.3 gives a
  // width of 20, not 21.
  const Rectf rect(Snap(position.x), Snap(position.y), Snap(width), Snap(height));
  const GUIStyleState& styleState = GetStyleState(style, state, isHover, isActive, on, hasKeyboardFocus);
  DrawBackground(style, state, rect, styleState);
  if (hasKeyboardFocus) {
    if (drawAsComposition) {
      DrawCompositionUnderline(style, state, rect, content, first, last, styleState);
      // Makes the range empty, so the call below draws a cursor at the end of the composition
      // instead of a selection.
      first = last;
    }
    DrawCursorOrSelection(style, state, rect, content, first, last, cursorColor, selectionColor);
  }
  DrawContent(style, state, rect, content, styleState);
}

// Draws a single cursor with whatever clip is set at the time, and uses the position as given,
// without snapping.
void DrawCursor(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content, int32_t index,
                const ColorRGBAf& cursorColor) {
  if (state.enabled == 0) return;
  const Vector2f p = GetCursorPixelPosition(style, position, content, index);
  const Vector2f clip = GetClipOffset(style);
  const Rectf quad(p.x - clip.x, p.y - clip.y, 1, GetLineHeight(style));
  DrawQuads(&quad, 1, Multiply(cursorColor, state.color));
}

void DoLabel(GUIState& state, const Rectf& position, const GUIContent& content, const GUIStyle& style) {
  // A label takes no control ID, so adding or leaving one out does not shift the IDs of the
  // controls after it.
  if (state.GetEvent().type == kInputEventRepaint) Draw(style, state, position, content, false, false, false, false);
}

namespace {

// The button's logic, shared with the toggle, which draws its own state.
bool ButtonLogic(GUIState& state, const Rectf& position, int32_t id, const GUIContent& content, const GUIStyle& style,
                 bool on) {
  InputEvent& event = state.GetEvent();
  GUIControlIDState& ids = *state.controlIDs;
  // The filtered type already accounts for a disabled GUI, the clip and another control's capture,
  // so the cases below need not test for them.
  switch (state.GetEventTypeForControl(event, id)) {
    case kInputEventMouseDown:
      if (Contains(position, event.mousePosition)) {
        // The press captures the mouse, which sends the release here even if it happens outside
        // the clip. The click itself is reported only on release.
        ids.hotControl = id;
        event.type = kInputEventUsed;
      }
      return false;
    case kInputEventMouseUp:
      // The press began on another control or on none, so this release is not a click here.
      if (ids.hotControl != id) return false;
      ids.hotControl = 0;
      event.type = kInputEventUsed;
      // Releasing outside cancels the click: the capture is gone and the event used, but nothing
      // is reported as changed.
      if (!Contains(position, event.mousePosition)) return false;
      state.changed = 1;
      return true;
    case kInputEventMouseDrag:
      // Consumes the drag, so that no later control reacts to it while this one holds the mouse.
      if (ids.hotControl == id) event.type = kInputEventUsed;
      return false;
    case kInputEventKeyDown:
      // 32 is the space character, which presses the button that has keyboard focus.
      if (event.character != 32 || state.keyboardControl != id) return false;
      event.type = kInputEventUsed;
      state.changed = 1;
      return true;
    case kInputEventRepaint:
      DrawControl(style, state, position, content, id, on);
      return false;
    default: return false;
  }
}

}  // namespace

// Asks for an ID on every event, whatever its type, so that the order of requests stays the same
// from pass to pass. All buttons share one hint and are told apart by that order. Focus type 0
// keeps them out of Tab navigation.
bool DoButton(GUIState& state, const Rectf& position, const GUIContent& content, const GUIStyle& style) {
  const int32_t id = state.GetControlID(kGUIButtonHint, 0, &position);
  return ButtonLogic(state, position, id, content, style, false);
}

// Returns the value after this event: flipped by a click or the space key, otherwise as passed in.
// The caller supplies the control ID and stores the result.
bool DoToggle(GUIState& state, const Rectf& position, int32_t controlID, bool value, const GUIContent& content,
              const GUIStyle& style) {
  if (!ButtonLogic(state, position, controlID, content, style, value)) return value;
  state.changed = 1;
  return !value;
}

}  // namespace gui_style

Object* GetDefaultGUISkin() {
  static bool looked = false;
  static int32_t skinID = 0;
  if (!looked) {
    // Set whatever the outcome, so a failed lookup is remembered as 0 and not repeated. The skin
    // is kept by instance ID and resolved on every call, so no pointer to it is held between
    // calls.
    looked = true;
    constexpr int32_t kScriptObjectClassID = 114;
    Object* skin = GetBuiltinResourceTable().GetResource(kScriptObjectClassID, "GameSkin/GameSkin.guiskin");
    skinID = skin != nullptr ? skin->GetInstanceID() : 0;
  }
  return skinID != 0 ? PPtr<Object>(skinID).Get() : nullptr;
}

Font* LoadDefaultGUIFont() {
  Font* font = GetDefaultFont();
  // Nothing is cached, so the error is logged on each call without a font. Callers get the null
  // and draw or measure no text.
  if (font == nullptr) ORVEX_LOG_ERROR("Couldn't load default font or font material!");
  return font;
}
