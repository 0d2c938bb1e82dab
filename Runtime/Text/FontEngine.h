#pragma once
// The font engine under dynamic fonts: FreeType over the engine's "Font" memory, the faces a font opens
// from its own bytes, its fallback fonts and the device's installed fonts, and one glyph rendered into an
// 8-bit coverage bitmap with its metrics. Main thread only; the process-wide lookups are not locked.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class Font;
struct FT_FaceRec_;

enum FontStyleBits : uint32_t {
  kFontStyleBold = 1,
  kFontStyleItalic = 2,
};

// The Font class's start-up and clean-up.
void InitializeFontEngine();
void ShutdownFontEngine();

// Opens the font's faces from its file bytes, once; fills the ascent and line spacing when unset.
void LoadFontFromMemory(Font& font);
// Closes every face the font opened.
void CloseFontFaces(Font& font);

FT_FaceRec_* GetFaceForCharacter(Font& font, uint32_t style, uint32_t code);

struct GlyphBitmap {
  const uint8_t* pixels = nullptr;  // rows of pitch bytes; valid until the next render
  int32_t width = 0;
  int32_t rows = 0;
  int32_t pitch = 0;
  float rect[4] = {0, 0, 0, 0};  // left, top, width, -rows, divided by the render scale
  float advance = 0;
};

// False when no face carries the code or FreeType cannot render it; then out is left as it was. True
// with null pixels for an empty glyph, which still has its rectangle and advance.
bool RenderGlyphBitmap(Font& font, uint32_t code, int32_t size, float renderScale, uint32_t style,
                       GlyphBitmap& out);

// The family names asked after a font's own names, built once.
const dynamic_array<EngineString>& GetOSFallbackFontNames();

// The FreeType load flags of a rendering mode; an unknown mode reports itself and renders unhinted.
int32_t FontRenderingLoadFlags(int32_t mode);
