#pragma once
// The font asset: glyph table, kerning pairs, the font file's bytes and the rendering settings, as its
// serialized layout holds them. What the text system does with them (glyph lookup, dynamic fonts,
// rendering) lives with the text system.
#include <cstdint>
#include <set>
#include <utility>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SortedVectorMap.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/NamedPPtr.h"
#include "Runtime/Objects/PPtr.h"

struct FT_FaceRec_;
struct RichTextTag;

// One glyph.
struct CharacterInfo {
  uint32_t index = 0;  // character code
  Rectf uv{0, 0, 0, 0};    // where the glyph lies in the font texture
  Rectf vert{0, 0, 0, 0};  // the quad drawn for it
  float advance = 0;
  bool flipped = false;  // stored rotated in the texture
  // Run-time only, never serialized: the size (0 for the font's own) and style a dynamic font rendered
  // the glyph at, and the last frame text used it.
  int32_t size = 0;
  uint32_t style = 0;
  int32_t lastUsedFrame = 0;

  static const char* GetTypeString() { return "CharacterInfo"; }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Records older than version 2 kept the advance in the quad's width.
    if constexpr (TransferFunction::IsReading())
      if (!transfer.IsCurrentVersion()) advance = vert.width;
  }
};

// A FreeType face a font opened, under the family name and style bits it was asked for.
struct FontFaceEntry {
  EngineString family;
  uint32_t style = 0;
  FT_FaceRec_* face = nullptr;  // null: the installed file no longer opens
};

class Font : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDFont;
  static constexpr int kSerializedVersion = 4;
  // "m_ConvertCase" of a dynamic font: its glyphs are made at run time and never serialized.
  static constexpr int32_t kDynamicFont = -2;
  // The meta flags of the fields from "m_Texture" on, except "m_FontRenderingMode".
  static constexpr uint32_t kLateFieldMetaFlags = 1;

  // Two character codes to the kerning amount between them, sorted by the pair; stored data that is
  // out of order stays as stored, so reading and writing it again keeps its bytes.
  using KerningKey = std::pair<uint16_t, uint16_t>;
  using KerningValues = SortedVectorMap<KerningKey, float, kMemFont>;

  Font(MemLabel label, CreationMode mode);
  ~Font() override;

  int GetClassID() const override { return kClassIDFont; }
  void AfterLoad(int mode) override;
  void Reset() override;

  bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

  // The lookup index of a character code: case folded in the two case modes (which keep only the low
  // byte, signed), less the first code the font stores.
  int32_t ConvertCharacter(uint32_t code) const;
  // Drawing rectangle, texture rectangle and flip of a glyph; false (zero rectangles) when missing.
  bool GetCharacterInfo(uint32_t code, int32_t size, uint32_t style, Rectf& vert, Rectf& uv, bool& flipped) const;
  float GetCharacterAdvance(uint32_t code, int32_t size, uint32_t style) const;
  // Whether the glyph is there; a found glyph is stamped with the current frame. A dynamic font has every
  // code from 32 on, made on demand.
  bool HasCharacter(uint32_t code, int32_t size, uint32_t style);
  // The check itself, without the dynamic shortcut: whether the glyph is in the font's glyph lists.
  bool HasCharacterInLists(uint32_t code, int32_t size, uint32_t style);
  // m_Texture when it resolves, else the main texture of the default material, else null.
  class Texture* GetTexture() const;
  // Rebuilds the table and sorted list from m_CharacterRects.
  void RebuildCharacterLookup();
  // A size equal to the font's own becomes 0 and sizes above 500 become 500; a static font drops both
  // overrides with an error.
  void NormalizeOverrides(int32_t& size, uint32_t& style) const;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  int32_t m_AsciiStartOffset = 0;
  float m_Tracking = 0;
  float m_LineSpacing = 0;
  int32_t m_CharacterSpacing = 1;
  int32_t m_CharacterPadding = 0;
  int32_t m_ConvertCase = 0;
  NamedPPtr<"PPtr<Material>"> m_DefaultMaterial;
  dynamic_array<CharacterInfo> m_CharacterRects;
  NamedPPtr<"PPtr<Texture>"> m_Texture;
  KerningValues m_KerningValues;
  float m_PixelScale = 0.1f;
  dynamic_array<char> m_FontData;
  int32_t m_FontSize = 0;  // a float in stored data
  float m_Ascent = 0;
  uint32_t m_DefaultStyle = 0;
  dynamic_array<EngineString> m_FontNames;
  dynamic_array<PPtr<Font>> m_FallbackFonts;
  int32_t m_FontRenderingMode = 0;

  // Run-time state, never serialized: the faces opened for this font (see FontEngine.h).
  dynamic_array<FontFaceEntry> m_Faces;

  // The dynamic texture (FontTexture.cpp). Makes sure every character of a text is in the texture, at
  // the size and style its tags give each one (tags may be null), emptying and refilling it with this
  // frame's glyphs when one does not fit; false when the glyphs do not fit into the largest texture or
  // there is no texture.
  bool CacheFontForText(const uint16_t* characters, int32_t count, int32_t size, uint32_t style,
                        const RichTextTag* tags, int32_t tagCount, float renderScale);
  bool AddCharacterToTexture(uint32_t code, int32_t size, uint32_t style, float renderScale);
  bool RebuildDynamicTexture();
  // The script notice of a refill (the handler of SetFontTextureRebuiltHandler).
  void NotifyTextureRebuilt();
  void GrowTexture(int32_t largestSize);
  int32_t GetTexWidth() const { return m_TexWidth; }
  int32_t GetTexHeight() const { return m_TexHeight; }
  int32_t GetPackingCellSize() const { return m_PackingCellSize; }

  static constexpr int32_t kMaxOverrideSize = 500;
  static constexpr size_t kCharacterTableSize = 256;

 private:
  const CharacterInfo* FindCharacter(int32_t index, int32_t size, uint32_t style) const;
  CharacterInfo* FindInSortedList(int32_t index, int32_t size, uint32_t style);
  void EnterInLookup(const CharacterInfo& glyph);
  void ResetPacking();
  // A free place of rw by rh in the current cell, packed from the corner points; false when the cell is full.
  bool PlaceInCell(int32_t rw, int32_t rh, int32_t& x, int32_t& y);
  bool IsFreeInCell(int32_t x, int32_t y, int32_t rw, int32_t rh) const;
  bool CacheCharacters(const uint16_t* characters, int32_t count, int32_t size, uint32_t style, const RichTextTag* tags,
                       int32_t tagCount, float renderScale, const int32_t* sizeOverrides,
                       const uint32_t* styleOverrides, int32_t& largest, bool& wrote);

  struct PackedRect {
    int32_t x, y, width, height;
  };
  struct CornerOrder {
    bool operator()(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) const {
      return a.first + a.second != b.first + b.second ? a.first + a.second < b.first + b.second : a.first < b.first;
    }
  };
  int32_t m_TexWidth = 256;
  int32_t m_TexHeight = 256;
  int32_t m_PackingCellSize = 1;
  int32_t m_CellCounter = 0;
  dynamic_array<PackedRect> m_PlacedRects;
  std::set<std::pair<int32_t, int32_t>, CornerOrder> m_Corners;
  // The corner the next walk starts from; none: the end of the set.
  bool m_CursorAtEnd = false;
  std::pair<int32_t, int32_t> m_Cursor{0, 0};

  // Glyphs of indices 0-255 at the font's own size and style (index -1 when empty), and every other
  // glyph ordered by index, size and style.
  dynamic_array<CharacterInfo> m_CharacterTable;
  dynamic_array<CharacterInfo> m_SortedCharacters;

  // Layouts up to version 3 could describe a bitmap font as a grid of cx by cy equal cells, one glyph per
  // cell from the top left; per-character kerning replaced the advance of the cell it named.
  void AppendGridGlyphs(int32_t countX, int32_t countY, const dynamic_array<std::pair<int32_t, float>>& kerning);
};

// Every refill of a dynamic font invalidates all generated text: this flushes the text-generator cache
// and lays out every TextMesh again. Refills nest (a TextMesh laid out again may refill once more); only
// the outermost one tells scripts, through the handler below.
void RefreshTextAfterFontChange();
// Empties every loaded font's texture, then refreshes text once.
void RebuildAllDynamicFontTextures();
// Scripts hear of a refilled font through this handler, which the text bindings fill; while it is empty
// they hear nothing. Returns the handler it replaces.
using FontTextureRebuiltHandler = void (*)(Font& font);
FontTextureRebuiltHandler SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler);

// The frame that glyph and generated-text uses are stamped with: the time manager's frame count, 0
// without one.
int32_t CurrentTextFrame();

// A stored size read back: truncated toward zero; NaN reads as 0 and sizes beyond the int range clamp to
// it, since converting those to int is undefined.
int32_t FontSizeFromStored(float storedSize);

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
  transfer.Transfer(m_Tracking, "m_Tracking");
  transfer.Transfer(m_LineSpacing, "m_LineSpacing");
  transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
  transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
  transfer.Transfer(m_ConvertCase, "m_ConvertCase");
  transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
  if (m_ConvertCase == kDynamicFont) {
    // The glyphs made at run time stay out of the data; stored ones are read and dropped.
    dynamic_array<CharacterInfo> unused(kMemTempAlloc);
    transfer.Transfer(unused, "m_CharacterRects");
  } else {
    transfer.Transfer(m_CharacterRects, "m_CharacterRects");
  }
  transfer.Transfer(m_Texture, "m_Texture", kLateFieldMetaFlags);
  transfer.Transfer(m_KerningValues, "m_KerningValues", kLateFieldMetaFlags);
  if constexpr (TransferFunction::IsReading()) {
    // Version 1 counted line spacing from one line height less.
    if (transfer.IsOldVersion(1)) m_LineSpacing += 1.0f;
  }
  transfer.Transfer(m_PixelScale, "m_PixelScale", kLateFieldMetaFlags);
  if constexpr (TransferFunction::IsReading()) {
    if (transfer.IsStoredVersionAtMost(3)) {
      bool gridFont = false;
      transfer.Transfer(gridFont, "m_GridFont");
      if (gridFont) {
        int32_t countX = 0;
        int32_t countY = 0;
        transfer.Transfer(countX, "m_FontCountX");
        transfer.Transfer(countY, "m_FontCountY");
        m_PixelScale = -static_cast<float>(countX);
        dynamic_array<std::pair<int32_t, float>> kerning(kMemTempAlloc);
        transfer.Transfer(kerning, "m_PerCharacterKerning");
        AppendGridGlyphs(countX, countY, kerning);
      }
    }
  }
  transfer.Align();
  transfer.Transfer(m_FontData, "m_FontData", kLateFieldMetaFlags);
  transfer.Align();
  float fontSize = static_cast<float>(m_FontSize);
  transfer.Transfer(fontSize, "m_FontSize", kLateFieldMetaFlags);
  if constexpr (TransferFunction::IsReading()) m_FontSize = FontSizeFromStored(fontSize);
  transfer.Transfer(m_Ascent, "m_Ascent", kLateFieldMetaFlags);
  transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kLateFieldMetaFlags);
  transfer.Transfer(m_FontNames, "m_FontNames", kLateFieldMetaFlags);
  transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kLateFieldMetaFlags);
  transfer.Align();
  transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}
