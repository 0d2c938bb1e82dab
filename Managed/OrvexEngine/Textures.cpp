// OrvexEngine.Texture, Texture2D, Texture3D and RenderTexture: constructors that have the engine make
// the native texture, and the convenience forms over the engine's internal calls.
#include "OrvexEngine.h"
#include "mscorlib.h"

namespace {
constexpr int32_t kTextureFormatARGB32 = 5;
constexpr int32_t kRenderTextureFormatDefault = 7;
constexpr int32_t kDefaultJPGQuality = 75;
}  // namespace

void OrvexEngine_Texture_ctor(OrvexEngine_Texture_o* self, const MethodInfo*) { OrvexEngine_Object_ctor(self, nullptr); }

int32_t OrvexEngine_Texture_get_width(OrvexEngine_Texture_o* self, const MethodInfo*) {
  return OrvexEngine_Texture_Internal_GetWidth(nullptr, self, nullptr);
}

int32_t OrvexEngine_Texture_get_height(OrvexEngine_Texture_o* self, const MethodInfo*) {
  return OrvexEngine_Texture_Internal_GetHeight(nullptr, self, nullptr);
}

OrvexEngine_Vector2_t OrvexEngine_Texture_get_texelSize(OrvexEngine_Texture_o* self, const MethodInfo*) {
  OrvexEngine_Vector2_t size{};
  OrvexEngine_Texture_INTERNAL_get_texelSize(self, &size, nullptr);
  return size;
}

void OrvexEngine_Texture2D_ctor(OrvexEngine_Texture2D_o* self, int32_t width, int32_t height, const MethodInfo*) {
  OrvexEngine_Texture2D_ctor_Linear(self, width, height, kTextureFormatARGB32, true, false, nullptr);
}

void OrvexEngine_Texture2D_ctor_Format(OrvexEngine_Texture2D_o* self, int32_t width, int32_t height, int32_t format,
                                       bool mipmap, const MethodInfo*) {
  OrvexEngine_Texture2D_ctor_Linear(self, width, height, format, mipmap, false, nullptr);
}

void OrvexEngine_Texture2D_ctor_Linear(OrvexEngine_Texture2D_o* self, int32_t width, int32_t height, int32_t format,
                                       bool mipmap, bool linear, const MethodInfo*) {
  OrvexEngine_Texture_ctor(self, nullptr);
  OrvexEngine_Texture2D_Internal_Create(nullptr, self, width, height, format, mipmap, linear, 0, nullptr);
}

void OrvexEngine_Texture2D_SetPixel(OrvexEngine_Texture2D_o* self, int32_t x, int32_t y, OrvexEngine_Color_t color,
                                    const MethodInfo*) {
  OrvexEngine_Texture2D_INTERNAL_CALL_SetPixel(nullptr, self, x, y, &color, nullptr);
}

OrvexEngine_Color_t OrvexEngine_Texture2D_GetPixelBilinear(OrvexEngine_Texture2D_o* self, float u, float v,
                                                           const MethodInfo*) {
  OrvexEngine_Color_t color{};
  OrvexEngine_Texture2D_INTERNAL_CALL_GetPixelBilinear(nullptr, self, u, v, &color, nullptr);
  return color;
}

void OrvexEngine_Texture2D_SetPixels_All(OrvexEngine_Texture2D_o* self, TravikArray* colors, const MethodInfo*) {
  OrvexEngine_Texture2D_SetPixels(self, 0, 0, OrvexEngine_Texture_get_width(self, nullptr),
                                  OrvexEngine_Texture_get_height(self, nullptr), colors, 0, nullptr);
}

bool OrvexEngine_Texture2D_LoadImage_Readable(OrvexEngine_Texture2D_o* self, TravikArray* data, const MethodInfo*) {
  return OrvexEngine_Texture2D_LoadImage(self, data, false, nullptr);
}

TravikArray* OrvexEngine_Texture2D_GetPixels_All(OrvexEngine_Texture2D_o* self, const MethodInfo*) {
  return OrvexEngine_Texture2D_GetPixels(self, 0, 0, OrvexEngine_Texture_get_width(self, nullptr),
                                         OrvexEngine_Texture_get_height(self, nullptr), 0, nullptr);
}

void OrvexEngine_Texture2D_Apply_Default(OrvexEngine_Texture2D_o* self, const MethodInfo*) {
  OrvexEngine_Texture2D_Apply(self, true, false, nullptr);
}

bool OrvexEngine_Texture2D_Resize(OrvexEngine_Texture2D_o* self, int32_t width, int32_t height, const MethodInfo*) {
  return OrvexEngine_Texture2D_Internal_ResizeWH(self, width, height, nullptr);
}

void OrvexEngine_Texture2D_ReadPixels(OrvexEngine_Texture2D_o* self, OrvexEngine_Rect_t source, int32_t destX,
                                      int32_t destY, bool recalculateMipMaps, const MethodInfo*) {
  OrvexEngine_Texture2D_INTERNAL_CALL_ReadPixels(nullptr, self, &source, destX, destY, recalculateMipMaps, nullptr);
}

void OrvexEngine_Texture2D_ReadPixels_Mips(OrvexEngine_Texture2D_o* self, OrvexEngine_Rect_t source, int32_t destX,
                                           int32_t destY, const MethodInfo*) {
  OrvexEngine_Texture2D_ReadPixels(self, source, destX, destY, true, nullptr);
}

TravikArray* OrvexEngine_Texture2D_EncodeToJPG_Default(OrvexEngine_Texture2D_o* self, const MethodInfo*) {
  return OrvexEngine_Texture2D_EncodeToJPG(self, kDefaultJPGQuality, nullptr);
}

void OrvexEngine_Texture3D_ctor(OrvexEngine_Texture3D_o* self, int32_t width, int32_t height, int32_t depth,
                                int32_t format, bool mipmap, const MethodInfo*) {
  OrvexEngine_Texture_ctor(self, nullptr);
  OrvexEngine_Texture3D_Internal_Create(nullptr, self, width, height, depth, format, mipmap, nullptr);
}

void OrvexEngine_RenderTexture_ctor(OrvexEngine_RenderTexture_o* self, int32_t width, int32_t height, int32_t depth,
                                    const MethodInfo*) {
  OrvexEngine_RenderTexture_ctor_Format(self, width, height, depth, kRenderTextureFormatDefault, nullptr);
}

void OrvexEngine_RenderTexture_ctor_Format(OrvexEngine_RenderTexture_o* self, int32_t width, int32_t height,
                                           int32_t depth, int32_t format, const MethodInfo*) {
  OrvexEngine_Texture_ctor(self, nullptr);
  OrvexEngine_RenderTexture_Internal_CreateRenderTexture(nullptr, self, nullptr);
  OrvexEngine_RenderTexture_set_width(self, width, nullptr);
  OrvexEngine_RenderTexture_set_height(self, height, nullptr);
  OrvexEngine_RenderTexture_set_depth(self, depth, nullptr);
  OrvexEngine_RenderTexture_set_format(self, format, nullptr);
}

OrvexEngine_RenderTexture_o* OrvexEngine_RenderTexture_GetTemporary_Default(TravikObject*, int32_t width,
                                                                            int32_t height, const MethodInfo*) {
  return OrvexEngine_RenderTexture_GetTemporary(nullptr, width, height, 0, kRenderTextureFormatDefault, 0, 1, nullptr);
}

int32_t OrvexEngine_RenderTexture_get_width_Stored(OrvexEngine_RenderTexture_o* self, const MethodInfo*) {
  return OrvexEngine_RenderTexture_Internal_GetWidth(nullptr, self, nullptr);
}

void OrvexEngine_RenderTexture_set_width(OrvexEngine_RenderTexture_o* self, int32_t value, const MethodInfo*) {
  OrvexEngine_RenderTexture_Internal_SetWidth(nullptr, self, value, nullptr);
}

int32_t OrvexEngine_RenderTexture_get_height_Stored(OrvexEngine_RenderTexture_o* self, const MethodInfo*) {
  return OrvexEngine_RenderTexture_Internal_GetHeight(nullptr, self, nullptr);
}

void OrvexEngine_RenderTexture_set_height(OrvexEngine_RenderTexture_o* self, int32_t value, const MethodInfo*) {
  OrvexEngine_RenderTexture_Internal_SetHeight(nullptr, self, value, nullptr);
}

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

OrvexEngine_RenderBuffer_t OrvexEngine_RenderTexture_get_colorBuffer(OrvexEngine_RenderTexture_o* self,
                                                                     const MethodInfo*) {
  OrvexEngine_RenderBuffer_t buffer{};
  OrvexEngine_RenderTexture_GetColorBuffer(self, &buffer, nullptr);
  return buffer;
}

OrvexEngine_RenderBuffer_t OrvexEngine_RenderTexture_get_depthBuffer(OrvexEngine_RenderTexture_o* self,
                                                                     const MethodInfo*) {
  OrvexEngine_RenderBuffer_t buffer{};
  OrvexEngine_RenderTexture_GetDepthBuffer(self, &buffer, nullptr);
  return buffer;
}
