#pragma once
// The text rendering module: the engine reaches text through it (the text-rendering slot of the module
// interfaces), and it owns the cache of generated texts. A TextMeshGenerator is one generated text: the
// settings it was asked with, a hidden mesh of its laid-out quads (y down), its bounds and the cursor
// position of each character. Equal requests share one generator; one not asked for during more than
// five frames is deleted by the player loop's cleanup hook, and every dynamic font refill flushes them
// all, so callers ask again every frame and keep none across frames. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

class Font;
class Mesh;

class TextMeshGenerator {
 public:
  TextMeshGenerator(const uint16_t* text, int32_t length, int32_t fontID, int32_t anchor, int32_t alignment,
                    bool richText, bool pixelCorrect, ColorRGBA32 color, int32_t fontSize, float wrapWidth,
                    float tabSize, float lineSpacing, float renderScale, uint32_t style);
  ~TextMeshGenerator();
  TextMeshGenerator(const TextMeshGenerator&) = delete;
  TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

  // Lays the text out in its font and builds the mesh.
  void Generate();
  // Where the text's origin goes inside a rectangle (y down), by the anchor.
  Vector2f GetTextOffset(const Rectf& rect) const;

  // Null before generation, or when something else destroyed the mesh (the engine's shut-down).
  Mesh* GetMesh() const;
  Font* GetFont() const;
  int32_t GetFontID() const { return m_FontID; }
  const Rectf& GetBounds() const { return m_Bounds; }
  const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
  int32_t GetTextLength() const { return static_cast<int32_t>(m_Text.size()); }
  int32_t GetFontSize() const { return m_FontSize; }
  bool IsPixelCorrect() const { return m_PixelCorrect; }
  int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }
  void SetLastUsedFrame(int32_t frame) { m_LastUsedFrame = frame; }

  bool Matches(const uint16_t* text, int32_t length, int32_t fontID, int32_t anchor, int32_t alignment,
               bool richText, bool pixelCorrect, ColorRGBA32 color, int32_t fontSize, float wrapWidth,
               float tabSize, float lineSpacing, float renderScale, uint32_t style) const;

 private:
  int32_t m_MeshID = 0;
  int32_t m_FontID = 0;
  Rectf m_Bounds{0, 0, 0, 0};
  int32_t m_Anchor = 0;
  bool m_PixelCorrect = false;
  float m_WrapWidth = 0;
  int32_t m_Alignment = 0;
  float m_LineSpacing = 1;
  float m_TabSize = 4;
  bool m_RichText = false;
  int32_t m_FontSize = 0;
  float m_RenderScale = 1;
  uint32_t m_Style = 0;
  ColorRGBA32 m_Color{255, 255, 255, 255};
  dynamic_array<uint16_t> m_Text;
  dynamic_array<Vector2f> m_CursorPositions;
  int32_t m_LastUsedFrame = 0;
};

// The module's registration into the module callbacks: its start-up creates the module, fills the
// text-rendering slot and registers the flushes; its clean-up frees it, empties the slot and flushes.
void RegisterTextRenderingModuleCallbacks();
void* InitializeTextRenderingModule(void* context);
void* ShutdownTextRenderingModule(void* context);

// The player loop's cleanup hook: deletes the generators last asked for more than five frames ago.
void TextGeneratorCacheCleanupHook();
// Deletes every generator with its mesh.
void TextGeneratorCacheFlush();
// The built-in font "Arial.ttf", looked up once; null when the resource is missing (the resource table
// reports it).
Font* GetDefaultFont();
// The generators now cached, oldest first.
const dynamic_array<TextMeshGenerator*>& GetTextGeneratorCache();
