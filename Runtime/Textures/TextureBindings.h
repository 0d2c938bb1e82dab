#pragma once
// The natives behind the managed Texture, Texture2D, Texture3D and RenderTexture, registered by
// TextureBindings.inc: creating textures from script, pixel access behind the readable check, the
// screen-read permission of ReadPixels, encoding, and render textures with the temporary pool. The
// texture classes do the work and log their own refusals; these raise only for a null `this`, an
// unreadable texture, a refused creation and a forbidden screen read. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct ColorRGBAf;
struct Rectf;
struct Vector2f;

// Whether ReadPixels may read the screen: true at start; the download bindings clear it for the rest of
// the run when a texture comes from a download its security policy does not allow.
bool GetScreenReadAllowed();
void SetScreenReadAllowed(bool allowed);

// What managed RenderBuffer holds.
struct ScriptingRenderBuffer {
  int32_t renderTextureInstanceID;
  void* surface;
};

// OrvexEngine.Texture.
int32_t Texture_CUSTOM_Internal_GetWidth(ScriptingObjectPtr texture);
int32_t Texture_CUSTOM_Internal_GetHeight(ScriptingObjectPtr texture);
void Texture_Set_Custom_PropFilterMode(ScriptingObjectPtr self, int32_t mode);
void Texture_Set_Custom_PropAnisoLevel(ScriptingObjectPtr self, int32_t level);
void Texture_Set_Custom_PropWrapMode(ScriptingObjectPtr self, int32_t mode);
void Texture_CUSTOM_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* out);
void* Texture_CUSTOM_GetNativeTexturePtr(ScriptingObjectPtr self);
int32_t Texture_CUSTOM_GetNativeTextureID(ScriptingObjectPtr self);

// OrvexEngine.Texture2D.
int32_t Texture2D_Get_Custom_PropMipmapCount(ScriptingObjectPtr self);
ScriptingObjectPtr Texture2D_Get_Custom_PropWhiteTexture();
void Texture2D_CUSTOM_Internal_Create(ScriptingObjectPtr mono, int32_t width, int32_t height, int32_t format,
                                      bool mipmap, bool linear, void* nativeTexture);
void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, const ColorRGBAf* color);
void Texture2D_CUSTOM_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* out);
void Texture2D_CUSTOM_SetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height,
                                ScriptingArrayPtr colors, int32_t mipLevel);
bool Texture2D_CUSTOM_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data, bool markNonReadable);
// A negative side, or more pixels than the texture has (a product past 32 bits among them), gets the
// texture's refusal and an empty array.
ScriptingArrayPtr Texture2D_CUSTOM_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width,
                                             int32_t height, int32_t mipLevel);
void Texture2D_CUSTOM_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable);
bool Texture2D_CUSTOM_Internal_ResizeWH(ScriptingObjectPtr self, int32_t width, int32_t height);
void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf* source, int32_t destX,
                                               int32_t destY, bool recalculateMipMaps);
ScriptingArrayPtr Texture2D_CUSTOM_EncodeToPNG(ScriptingObjectPtr self);
ScriptingArrayPtr Texture2D_CUSTOM_EncodeToJPG(ScriptingObjectPtr self, int32_t quality);

// OrvexEngine.Texture3D.
void Texture3D_CUSTOM_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t mipLevel);
void Texture3D_CUSTOM_Apply(ScriptingObjectPtr self, bool updateMipmaps);
void Texture3D_CUSTOM_Internal_Create(ScriptingObjectPtr mono, int32_t width, int32_t height, int32_t depth,
                                      int32_t format, bool mipmap);

// OrvexEngine.RenderTexture.
void RenderTexture_CUSTOM_Internal_CreateRenderTexture(ScriptingObjectPtr mono);
ScriptingObjectPtr RenderTexture_CUSTOM_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                                     int32_t readWrite, int32_t antiAliasing);
void RenderTexture_CUSTOM_ReleaseTemporary(ScriptingObjectPtr texture);
int32_t RenderTexture_CUSTOM_Internal_GetWidth(ScriptingObjectPtr texture);
int32_t RenderTexture_CUSTOM_Internal_GetHeight(ScriptingObjectPtr texture);
void RenderTexture_CUSTOM_Internal_SetWidth(ScriptingObjectPtr texture, int32_t width);
void RenderTexture_CUSTOM_Internal_SetHeight(ScriptingObjectPtr texture, int32_t height);
void RenderTexture_CUSTOM_Internal_SetSRGBReadWrite(ScriptingObjectPtr texture, bool sRGB);
int32_t RenderTexture_Get_Custom_PropDepth(ScriptingObjectPtr self);
void RenderTexture_Set_Custom_PropDepth(ScriptingObjectPtr self, int32_t bits);
int32_t RenderTexture_Get_Custom_PropFormat(ScriptingObjectPtr self);
void RenderTexture_Set_Custom_PropFormat(ScriptingObjectPtr self, int32_t format);
bool RenderTexture_CUSTOM_INTERNAL_CALL_Create(ScriptingObjectPtr self);
void RenderTexture_CUSTOM_INTERNAL_CALL_Release(ScriptingObjectPtr self);
void RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self);
void RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected(ScriptingObjectPtr self);
// A null or destroyed texture fills (0, null) and raises nothing.
void RenderTexture_CUSTOM_GetColorBuffer(ScriptingObjectPtr self, ScriptingRenderBuffer* out);
void RenderTexture_CUSTOM_GetDepthBuffer(ScriptingObjectPtr self, ScriptingRenderBuffer* out);
ScriptingObjectPtr RenderTexture_Get_Custom_PropActive();
void RenderTexture_Set_Custom_PropActive(ScriptingObjectPtr texture);
