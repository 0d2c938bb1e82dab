// OrvexEngine.Texture, Texture2D, Texture3D and RenderTexture: constructors that have the engine make
// the native texture, and the convenience forms over the engine's internal calls.
#include <algorithm>

#include "OrvexEngine.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace {
// These values cross into the engine as plain integers, so they must stay equal to the engine's
// own numbering of the same enums.
constexpr int32_t kTextureFormatARGB32 = 5;
constexpr int32_t kRenderTextureFormatDefault = 7;
constexpr int32_t kRenderTextureReadWriteDefault = 0;
constexpr int32_t kDefaultJPGQuality = 75;
constexpr int32_t kColorSpaceLinear = 1;
// At this scale a sprite rect 200 pixels wide covers 2 units.
constexpr float kSpritePixelsPerUnit = 100.0f;
constexpr int32_t kSpriteMeshTypeTight = 1;

// The whole of one mip level: the size shifted by the level's low five bits, at least one texel.
int32_t MipExtent(int32_t size, int32_t level) { return std::max(1, size >> (level & 31)); }

// Creates a System.Exception without a message and then fills in the given one. The message is a
// resolved string usage, so the caller must resolve its usages before calling. Control does not
// come back, and callers need no return after it.
[[noreturn]] void RaiseNotAvailable(TravikString* message) {
  TravikException* exception = travik::vm::Exception::Get("System", "Exception", nullptr);
  exception->message = message;
  travik::vm::Exception::Raise(exception);
}
}  // namespace

// Sets up just the managed base object. The native texture is made afterwards by the derived
// constructors, each with its own internal create call.
void OrvexEngine_Texture_ctor(OrvexEngine_Texture_o* self, const MethodInfo*) { OrvexEngine_Object_ctor(self, nullptr); }

// The static internal call takes the texture as an argument, which is why nullptr stands in the
// first place. The mip helpers below rely on this getter for the size of level 0.
int32_t OrvexEngine_Texture_get_width(OrvexEngine_Texture_o* self, const MethodInfo*) {
  return OrvexEngine_Texture_Internal_GetWidth(nullptr, self, nullptr);
}

int32_t OrvexEngine_Texture_get_height(OrvexEngine_Texture_o* self, const MethodInfo*) {
  return OrvexEngine_Texture_Internal_GetHeight(nullptr, self, nullptr);
}

// Only a render texture can be resized; the base class refuses.
void OrvexEngine_Texture_set_width(OrvexEngine_Texture_o*, int32_t, const MethodInfo*) {
  // Loads the message string; it must precede the raise, which reads it.
  OrvexEngine_Texture_set_width_ResolveUsages();
  RaiseNotAvailable(OrvexEngine_Texture_set_width_use_refused);
}

// Refuses just as set_width does, with its own message. RenderTexture has separate setters that do
// reach the engine, and its constructor calls those.
void OrvexEngine_Texture_set_height(OrvexEngine_Texture_o*, int32_t, const MethodInfo*) {
  OrvexEngine_Texture_set_height_ResolveUsages();
  RaiseNotAvailable(OrvexEngine_Texture_set_height_use_refused);
}

// The engine writes through the pointer. The local starts zeroed, so it has a defined value before
// the call.
OrvexEngine_Vector2_t OrvexEngine_Texture_get_texelSize(OrvexEngine_Texture_o* self, const MethodInfo*) {
  OrvexEngine_Vector2_t size{};
  OrvexEngine_Texture_INTERNAL_get_texelSize(self, &size, nullptr);
  return size;
}

// Defaults to ARGB32 with mipmaps on and linear off. Both short constructors end in ctor_Linear,
// so the base constructor and the native creation run once, there.
void OrvexEngine_Texture2D_ctor(OrvexEngine_Texture2D_o* self, int32_t width, int32_t height, const MethodInfo*) {
  OrvexEngine_Texture2D_ctor_Linear(self, width, height, kTextureFormatARGB32, true, false, nullptr);
}

void OrvexEngine_Texture2D_ctor_Format(OrvexEngine_Texture2D_o* self, int32_t width, int32_t height, int32_t format,
                                       bool mipmap, const MethodInfo*) {
  OrvexEngine_Texture2D_ctor_Linear(self, width, height, format, mipmap, false, nullptr);
}

// The constructor that does the work for the Texture2D forms here. The base constructor comes
// first, since the create call is given self as the object to attach the native texture to.
void OrvexEngine_Texture2D_ctor_Linear(OrvexEngine_Texture2D_o* self, int32_t width, int32_t height, int32_t format,
                                       bool mipmap, bool linear, const MethodInfo*) {
  OrvexEngine_Texture_ctor(self, nullptr);
  OrvexEngine_Texture2D_Internal_Create(nullptr, self, width, height, format, mipmap, linear, 0, nullptr);
}

// The colour arrives by value and goes on by address; the engine reads this local copy during the
// call.
void OrvexEngine_Texture2D_SetPixel(OrvexEngine_Texture2D_o* self, int32_t x, int32_t y, OrvexEngine_Color_t color,
                                    const MethodInfo*) {
  OrvexEngine_Texture2D_INTERNAL_CALL_SetPixel(nullptr, self, x, y, &color, nullptr);
}

// The sampled colour comes back through a pointer; the coordinates are passed on without clamping
// or wrapping here.
OrvexEngine_Color_t OrvexEngine_Texture2D_GetPixelBilinear(OrvexEngine_Texture2D_o* self, float u, float v,
                                                           const MethodInfo*) {
  OrvexEngine_Color_t color{};
  OrvexEngine_Texture2D_INTERNAL_CALL_GetPixelBilinear(nullptr, self, u, v, &color, nullptr);
  return color;
}

// Writes level 0, which is the full size: a shift by 0 leaves width and height unchanged.
void OrvexEngine_Texture2D_SetPixels_All(OrvexEngine_Texture2D_o* self, TravikArray* colors, const MethodInfo*) {
  OrvexEngine_Texture2D_SetPixels_Level(self, colors, 0, nullptr);
}

// Covers the whole of one mip level by computing its size and calling the block form from the
// origin. The length of colors is not checked against width x height here.
void OrvexEngine_Texture2D_SetPixels_Level(OrvexEngine_Texture2D_o* self, TravikArray* colors, int32_t miplevel, const MethodInfo*) {
  // Width and height are clamped separately, as a long texture runs out of one before the other.
  // For 256 x 64 at level 7, the width is 256 >> 7 = 2, while the height is 64 >> 7 = 0 and
  // becomes 1.
  const int32_t width = MipExtent(OrvexEngine_Texture_get_width(self, nullptr), miplevel);
  const int32_t height = MipExtent(OrvexEngine_Texture_get_height(self, nullptr), miplevel);
  OrvexEngine_Texture2D_SetPixels(self, 0, 0, width, height, colors, miplevel, nullptr);
}

// Fixes LoadImage's flag at false; a caller that wants true has to use the full form.
bool OrvexEngine_Texture2D_LoadImage_Readable(OrvexEngine_Texture2D_o* self, TravikArray* data, const MethodInfo*) {
  return OrvexEngine_Texture2D_LoadImage(self, data, false, nullptr);
}

TravikArray* OrvexEngine_Texture2D_GetPixels_All(OrvexEngine_Texture2D_o* self, const MethodInfo*) {
  return OrvexEngine_Texture2D_GetPixels_Level(self, 0, nullptr);
}

// The reading counterpart of SetPixels_Level, with the same size rule, so an array read from a
// level fits when written back to that level of the same texture. For 256 x 64 at level 2, the
// block is 64 x 16.
TravikArray* OrvexEngine_Texture2D_GetPixels_Level(OrvexEngine_Texture2D_o* self, int32_t miplevel, const MethodInfo*) {
  const int32_t width = MipExtent(OrvexEngine_Texture_get_width(self, nullptr), miplevel);
  const int32_t height = MipExtent(OrvexEngine_Texture_get_height(self, nullptr), miplevel);
  return OrvexEngine_Texture2D_GetPixels(self, 0, 0, width, height, miplevel, nullptr);
}

// Fixes the two flags at true and false; other combinations need the full Apply.
void OrvexEngine_Texture2D_Apply_Default(OrvexEngine_Texture2D_o* self, const MethodInfo*) {
  OrvexEngine_Texture2D_Apply(self, true, false, nullptr);
}

// Takes a new size only, with no format or mipmap choice, and passes on the engine's success flag,
// which the caller should check.
bool OrvexEngine_Texture2D_Resize(OrvexEngine_Texture2D_o* self, int32_t width, int32_t height, const MethodInfo*) {
  return OrvexEngine_Texture2D_Internal_ResizeWH(self, width, height, nullptr);
}

// The rectangle is a by-value copy handed over by address, so the caller's own rectangle is out of
// the engine's reach.
void OrvexEngine_Texture2D_ReadPixels(OrvexEngine_Texture2D_o* self, OrvexEngine_Rect_t source, int32_t destX,
                                      int32_t destY, bool recalculateMipMaps, const MethodInfo*) {
  OrvexEngine_Texture2D_INTERNAL_CALL_ReadPixels(nullptr, self, &source, destX, destY, recalculateMipMaps, nullptr);
}

// Recalculates the mipmaps on each call. For several reads in a row, calling the full form with
// false until the last one avoids repeating that work.
void OrvexEngine_Texture2D_ReadPixels_Mips(OrvexEngine_Texture2D_o* self, OrvexEngine_Rect_t source, int32_t destX,
                                           int32_t destY, const MethodInfo*) {
  OrvexEngine_Texture2D_ReadPixels(self, source, destX, destY, true, nullptr);
}

// Uses quality 75; other qualities go through EncodeToJPG directly.
TravikArray* OrvexEngine_Texture2D_EncodeToJPG_Default(OrvexEngine_Texture2D_o* self, const MethodInfo*) {
  return OrvexEngine_Texture2D_EncodeToJPG(self, kDefaultJPGQuality, nullptr);
}

// The same two steps as the 2D constructor, in the same order, with depth added; there is no
// linear choice on this path.
void OrvexEngine_Texture3D_ctor(OrvexEngine_Texture3D_o* self, int32_t width, int32_t height, int32_t depth,
                                int32_t format, bool mipmap, const MethodInfo*) {
  OrvexEngine_Texture_ctor(self, nullptr);
  OrvexEngine_Texture3D_Internal_Create(nullptr, self, width, height, depth, format, mipmap, nullptr);
}

// Writes level 0. Unlike the 2D form it computes no block size and leaves the extent to the full
// call.
void OrvexEngine_Texture3D_SetPixels_All(OrvexEngine_Texture3D_o* self, TravikArray* colors, const MethodInfo*) {
  OrvexEngine_Texture3D_SetPixels(self, colors, 0, nullptr);
}

void OrvexEngine_Texture3D_Apply_Default(OrvexEngine_Texture3D_o* self, const MethodInfo*) {
  OrvexEngine_Texture3D_Apply(self, true, nullptr);
}

// Only the format is defaulted; the colour space handling is in ctor_Format and applies here too.
void OrvexEngine_RenderTexture_ctor(OrvexEngine_RenderTexture_o* self, int32_t width, int32_t height, int32_t depth,
                                    const MethodInfo*) {
  OrvexEngine_RenderTexture_ctor_Format(self, width, height, depth, kRenderTextureFormatDefault, nullptr);
}

// Creates the native object first and then configures it through the property setters, as the
// internal create call takes no size or format. It does not call RenderTexture_Create itself.
void OrvexEngine_RenderTexture_ctor_Format(OrvexEngine_RenderTexture_o* self, int32_t width, int32_t height,
                                           int32_t depth, int32_t format, const MethodInfo*) {
  OrvexEngine_Texture_ctor(self, nullptr);
  // Must stay ahead of the setters, which act on the native object that this call makes for self.
  OrvexEngine_RenderTexture_Internal_CreateRenderTexture(nullptr, self, nullptr);
  OrvexEngine_RenderTexture_set_width(self, width, nullptr);
  OrvexEngine_RenderTexture_set_height(self, height, nullptr);
  OrvexEngine_RenderTexture_set_depth(self, depth, nullptr);
  OrvexEngine_RenderTexture_set_format(self, format, nullptr);
  // The sRGB read/write choice follows the project's active colour space at construction: on when
  // it is linear, off otherwise. It is read once, so a later change of colour space does not
  // update this texture from here.
  const bool linear = OrvexEngine_QualitySettings_get_activeColorSpace(nullptr, nullptr) == kColorSpaceLinear;
  OrvexEngine_RenderTexture_Internal_SetSRGBReadWrite(nullptr, self, linear, nullptr);
}

// First of a chain that adds one default per step: depth 0 here, then the default format in
// GetTemporary_Depth, then the default read/write mode and a final 1 in GetTemporary_Format.
// Changing a default in a later step therefore changes the shorter forms too.
OrvexEngine_RenderTexture_o* OrvexEngine_RenderTexture_GetTemporary_Default(TravikObject*, int32_t width,
                                                                            int32_t height, const MethodInfo*) {
  return OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, width, height, 0, nullptr);
}

OrvexEngine_RenderTexture_o* OrvexEngine_RenderTexture_GetTemporary_Depth(TravikObject*, int32_t width, int32_t height,
                                                                          int32_t depthBuffer, const MethodInfo*) {
  return OrvexEngine_RenderTexture_GetTemporary_Format(nullptr, width, height, depthBuffer, kRenderTextureFormatDefault, nullptr);
}

// The last step before the full call. The unnamed first parameter holds the place of an instance
// in static methods and is ignored, so callers pass nullptr.
OrvexEngine_RenderTexture_o* OrvexEngine_RenderTexture_GetTemporary_Format(TravikObject*, int32_t width, int32_t height,
                                                                           int32_t depthBuffer, int32_t format, const MethodInfo*) {
  return OrvexEngine_RenderTexture_GetTemporary(nullptr, width, height, depthBuffer, format, kRenderTextureReadWriteDefault, 1,
                                                nullptr);
}

int32_t OrvexEngine_RenderTexture_get_width(OrvexEngine_RenderTexture_o* self, const MethodInfo*) {
  return OrvexEngine_RenderTexture_Internal_GetWidth(nullptr, self, nullptr);
}

// Used by the constructor as well as by callers; the value goes to the engine without a range
// check here.
void OrvexEngine_RenderTexture_set_width(OrvexEngine_RenderTexture_o* self, int32_t value, const MethodInfo*) {
  OrvexEngine_RenderTexture_Internal_SetWidth(nullptr, self, value, nullptr);
}

int32_t OrvexEngine_RenderTexture_get_height(OrvexEngine_RenderTexture_o* self, const MethodInfo*) {
  return OrvexEngine_RenderTexture_Internal_GetHeight(nullptr, self, nullptr);
}

void OrvexEngine_RenderTexture_set_height(OrvexEngine_RenderTexture_o* self, int32_t value, const MethodInfo*) {
  OrvexEngine_RenderTexture_Internal_SetHeight(nullptr, self, value, nullptr);
}

// Passes on the engine's success flag; the constructors here do not make this call.
bool OrvexEngine_RenderTexture_Create(OrvexEngine_RenderTexture_o* self, const MethodInfo*) {
  return OrvexEngine_RenderTexture_INTERNAL_CALL_Create(nullptr, self, nullptr);
}

void OrvexEngine_RenderTexture_Release(OrvexEngine_RenderTexture_o* self, const MethodInfo*) {
  OrvexEngine_RenderTexture_INTERNAL_CALL_Release(nullptr, self, nullptr);
}

void OrvexEngine_RenderTexture_DiscardContents(OrvexEngine_RenderTexture_o* self, const MethodInfo*) {
  OrvexEngine_RenderTexture_INTERNAL_CALL_DiscardContents(nullptr, self, nullptr);
}

void OrvexEngine_RenderTexture_MarkRestoreExpected(OrvexEngine_RenderTexture_o* self, const MethodInfo*) {
  OrvexEngine_RenderTexture_INTERNAL_CALL_MarkRestoreExpected(nullptr, self, nullptr);
}

// Returns the buffer description as a value. The engine fills the zeroed local, so each call gives
// the caller a separate copy of the struct.
OrvexEngine_RenderBuffer_t OrvexEngine_RenderTexture_get_colorBuffer(OrvexEngine_RenderTexture_o* self,
                                                                     const MethodInfo*) {
  OrvexEngine_RenderBuffer_t buffer{};
  OrvexEngine_RenderTexture_GetColorBuffer(self, &buffer, nullptr);
  return buffer;
}

// Pairs with get_colorBuffer but asks the engine for the depth buffer; the two calls are
// independent and can be made in either order.
OrvexEngine_RenderBuffer_t OrvexEngine_RenderTexture_get_depthBuffer(OrvexEngine_RenderTexture_o* self,
                                                                     const MethodInfo*) {
  OrvexEngine_RenderBuffer_t buffer{};
  OrvexEngine_RenderTexture_GetDepthBuffer(self, &buffer, nullptr);
  return buffer;
}

// The short form of sprite creation: the caller chooses texture, rectangle and pivot, and the rest
// is fixed at 100 pixels per unit, a tight mesh and a border of zero on the four sides.
OrvexEngine_Sprite_o* OrvexEngine_Sprite_Create(TravikObject*, OrvexEngine_Texture2D_o* texture, OrvexEngine_Rect_t rect,
                                                OrvexEngine_Vector2_t pivot, const MethodInfo*) {
  // The internal call takes the border by address, so the zero border needs a local that outlives
  // the call.
  OrvexEngine_Vector4_t border{};
  return OrvexEngine_Sprite_INTERNAL_CALL_Create(nullptr, texture, &rect, &pivot, kSpritePixelsPerUnit, 0, kSpriteMeshTypeTight,
                                                 &border, nullptr);
}

// Fetches the bounds from the engine on each call; nothing is cached on the managed side, and
// changing the returned struct does not change the sprite.
OrvexEngine_Bounds_t OrvexEngine_Sprite_get_bounds(OrvexEngine_Sprite_o* self, const MethodInfo*) {
  OrvexEngine_Bounds_t value{};
  OrvexEngine_Sprite_INTERNAL_get_bounds(self, &value, nullptr);
  return value;
}

OrvexEngine_Rect_t OrvexEngine_Sprite_get_rect(OrvexEngine_Sprite_o* self, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_Sprite_INTERNAL_get_rect(self, &value, nullptr);
  return value;
}

// A separate engine query from get_rect, so the two results should not be taken as
// interchangeable.
OrvexEngine_Rect_t OrvexEngine_Sprite_get_textureRect(OrvexEngine_Sprite_o* self, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_Sprite_INTERNAL_get_textureRect(self, &value, nullptr);
  return value;
}

OrvexEngine_Vector4_t OrvexEngine_Sprite_get_border(OrvexEngine_Sprite_o* self, const MethodInfo*) {
  OrvexEngine_Vector4_t value{};
  OrvexEngine_Sprite_INTERNAL_get_border(self, &value, nullptr);
  return value;
}

// The static DataUtility queries share one pattern: the sprite goes in as an argument, the engine
// fills a zeroed local, and that is returned by value. The sprite is not checked for null here.
OrvexEngine_Vector4_t OrvexEngine_Sprites_DataUtility_GetInnerUV(TravikObject*, OrvexEngine_Sprite_o* sprite, const MethodInfo*) {
  OrvexEngine_Vector4_t value{};
  OrvexEngine_Sprites_DataUtility_INTERNAL_CALL_GetInnerUV(nullptr, sprite, &value, nullptr);
  return value;
}

OrvexEngine_Vector4_t OrvexEngine_Sprites_DataUtility_GetOuterUV(TravikObject*, OrvexEngine_Sprite_o* sprite, const MethodInfo*) {
  OrvexEngine_Vector4_t value{};
  OrvexEngine_Sprites_DataUtility_INTERNAL_CALL_GetOuterUV(nullptr, sprite, &value, nullptr);
  return value;
}

OrvexEngine_Vector4_t OrvexEngine_Sprites_DataUtility_GetPadding(TravikObject*, OrvexEngine_Sprite_o* sprite, const MethodInfo*) {
  OrvexEngine_Vector4_t value{};
  OrvexEngine_Sprites_DataUtility_INTERNAL_CALL_GetPadding(nullptr, sprite, &value, nullptr);
  return value;
}

// Yields two components where the other DataUtility queries here yield four, so the local passed
// to the engine must be a Vector2.
OrvexEngine_Vector2_t OrvexEngine_Sprites_DataUtility_GetMinSize(TravikObject*, OrvexEngine_Sprite_o* sprite, const MethodInfo*) {
  OrvexEngine_Vector2_t value{};
  OrvexEngine_Sprites_DataUtility_Internal_GetMinSize(nullptr, sprite, &value, nullptr);
  return value;
}
