#pragma once
// The textured, tinted quads every immediate-mode GUI element is drawn from: one quad, or a 3 x 3 grid
// when the texture has borders, whose border cells keep the texture's pixels 1:1 on screen. Positions
// are GUI pixels (y grows downwards) under whatever matrices the caller has set; the quads go straight
// through the device's dynamic vertex buffer, every pass of the material in turn. Repaint only, main
// thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"

class Texture;
class Texture2D;
namespace Orvex {
class Material;
}

// sourceRect is in texture coordinates; the borders are texture pixels (left, right, top, bottom).
// Without a material the GUI texture material draws. A null texture logs "DrawGUITexture: texture is
// null" and draws nothing; so does a frame whose dynamic buffer has no room.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Orvex::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Orvex::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Orvex::Material* material);

// The material of the built-in "Internal-GUITexture.shader", made (hidden) on first use; null while the
// built-in shader cannot be had.
Orvex::Material* GetGUITextureMaterial();
// The materials of the built-in clip shaders, for style backgrounds and images, and for style text;
// made (hidden) on first use, null while their shader cannot be had (the quads then draw unclipped
// through the GUI texture material).
Orvex::Material* GetGUIClipMaterial();
// The material of the built-in "Internal-GUITextureBlit.shader", for scripts that blit; null without it.
Orvex::Material* GetGUIBlitMaterial();
Orvex::Material* GetGUIClipTextMaterial();

// The clip shaders' mask: "OrvexGUIClip", 16 x 16 alpha, opaque but for its one-texel transparent
// border, point-sampled and clamped, bound as the global texture "_GUIClipTexture". Made (hidden) by the
// first ask, bound again by every ask; the clip materials ask for it.
constexpr int kGUIClipTextureSize = 16;
Texture2D* EnsureGUIClipTexture();

// Makes the rectangle the GUI clip rectangle: the clip shaders' texture matrix maps it onto texels 1 to
// 14 of the 16-texel clip texture, whose one-texel border is transparent.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();

namespace gui_drawing {
// The clip texture matrix of a clip rectangle (column-major); a width or height of 0 or less scales by
// infinity.
void GUIClipTextureMatrix(const Rectf& rect, float* columnMajor16);
// The alpha texels of the clip texture, rows of kGUIClipTextureSize.
void FillGUIClipTexels(uint8_t* texels);
// The 24-byte vertex the quads are made of: position (z 0), colour bytes, texture coordinate.
struct GUIVertex {
  float x, y, z;
  ColorRGBA32 color;
  float u, v;
};
static_assert(sizeof(GUIVertex) == 24);
// The vertices and indices of one textured rectangle: 4 and 6 without borders, 16 and 54 with any.
// Returns the vertex count; the arrays hold at least 16 and 54. textureWidth and textureHeight size
// the borders in texture coordinates.
int BuildGUITextureMesh(const Rectf& screenRect, const Rectf& sourceRect, int left, int right, int top, int bottom,
                        float textureWidth, float textureHeight, ColorRGBA32 color, GUIVertex* vertices,
                        uint16_t* indices, int* indexCount);
}  // namespace gui_drawing
