#pragma once
// One layout pass of a UTF-16 text in a font: a quad of four vertices per character position (0 top
// left, 1 top right, 2 bottom right, 3 bottom left) plus one for the end of the text, triangle lists per
// material, each position's cursor and width and one record per line. Layout runs y down from a pen at
// (0, 0) and aligns lines about x = 0. A pass is prepared, run and read once.
#include <cmath>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Text/RichTextTags.h"
#include "Runtime/Text/UIVertex.h"

class Font;

struct TextLayoutSettings {
  const uint16_t* text = nullptr;
  int32_t length = 0;
  Font* font = nullptr;  // never null
  ColorRGBA32 color{255, 255, 255, 255};
  int32_t baseSize = 0;  // 0: the font's own
  float sizeRatio = 1;   // best fit: the pass's pixel size is the base size times this, rounded
  float extentsWidth = 0;  // 0 or less: no wrapping
  float extentsHeight = 0;
  bool richText = false;
  bool pixelSnap = false;
  uint32_t style = 0;
  float scaleFactor = 1;  // multiplies the sizes of size tags
  float lineSpacing = 1;  // times the font's line height
  float renderScale = 1;  // pixels per layout unit
  int32_t alignment = 0;  // 0 left, 1 centre, 2 right
  int32_t tabSize = 4;    // in space widths
  bool generateOutOfBounds = false;
  bool alignByGeometry = false;
};

class TextLayout {
 public:
  static constexpr int32_t kMaxMaterials = 8;
  // Positions whose quads 16-bit indices still reach, less the end quad.
  static constexpr int32_t kMaxCharacters = 16382;

  // The vertex list's size bounds the characters laid out to (size - 4) / 4.
  TextLayout(const TextLayoutSettings& settings, dynamic_array<UIVertex>& vertices);

  // Parses the tags, caches the glyphs and sizes the records; whether the first line fits.
  bool Prepare();
  // Whether everything fits.
  bool Run();
  Rectf GetBounds() const;

  int32_t GetCharacterCount() const { return m_Count; }
  // Quads written; lines that did not fit are cut back.
  int32_t GetPositionCount() const { return m_Written; }
  int32_t GetMaterialCount() const { return m_MaterialCount; }
  const dynamic_array<uint16_t>& GetIndices(int32_t material) const { return m_Indices[material]; }
  const dynamic_array<UICharInfo>& GetCharacters() const { return m_Characters; }
  const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
  float GetCurrentLineHeight() const { return m_LineHeight; }
  int32_t GetPixelSize() const { return m_PixelSize; }

 private:
  float Snap(float value) const;
  float LineHeightOfSize(int32_t size) const;
  const TextFormat& Top() const { return m_Formats.back(); }
  UIVertex* Quad(int32_t i) { return &m_Vertices[static_cast<size_t>(i) * 4]; }
  void WriteQuad(int32_t i, float left, float top, float right, float bottom, const float* uv, bool flipped);
  void WriteDegenerate(int32_t i, float x0, float x1);
  void AddIndices(int32_t i, int32_t material);
  void MoveVertices(int32_t first, int32_t last, float dx, float dy);
  void CutBack(int32_t position);

  bool ApplyTags(int32_t& i);
  bool AddImageQuad(int32_t i, const RichTextTag& tag);
  bool AddGlyph(int32_t i, uint16_t c);
  void AddSpace(int32_t i);
  bool AddTab(int32_t i);
  bool WrapLine(int32_t i);
  bool EndLine(int32_t i);
  void AlignLine(int32_t first, int32_t last, int32_t through);
  // Pen advance, word tracking and wrapping of a visible position of the given advance.
  bool AdvanceVisible(int32_t i, float advance);

  TextLayoutSettings m_Settings;
  dynamic_array<UIVertex>& m_Vertices;
  dynamic_array<RichTextTag> m_Tags;
  dynamic_array<TextFormat> m_Formats;
  dynamic_array<uint16_t> m_Indices[kMaxMaterials];
  dynamic_array<UICharInfo> m_Characters;
  dynamic_array<float> m_CharacterLineHeights;
  dynamic_array<UILineInfo> m_Lines;
  int32_t m_MaterialCount = 1;
  int32_t m_PixelSize = 0;
  int32_t m_Count = 0;
  int32_t m_Written = 0;
  size_t m_NextTag = 0;

  float m_PenX = 0;
  float m_LineTop = 0;
  int32_t m_LineStart = 0;
  int32_t m_WordStart = 0;
  float m_WordStartX = 0;
  int32_t m_LastVisible = 0;
  int32_t m_Whitespace = 0;
  float m_LineWidth = 0;
  float m_WordWidth = 0;
  float m_WidestLine = 0;
  float m_LineHeight = 0;
  float m_BaseLineHeight = 0;
  float m_ExtraSpacing = 0;
  int32_t m_TabWidth = 0;
  int32_t m_Previous = -1;
  bool m_Fits = true;
};

// Positions rounded to whole units, halves up.
inline float RoundHalfUp(float value) { return std::floor(value + 0.5f); }

// The integer a float rounds down to, held in the int range (NaN gives 0): sizes come from scripts.
int32_t FloorToInt(double value);
