#pragma once
// The one program the OpenGL ES back end writes itself: a textured triangle over the whole viewport
// that copies a texture into the current render target (optionally keeping alpha, optionally encoding
// linear colour as sRGB). Its text is put together per GL level.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

class BlitHelperGLES {
 public:
  // The GLSL texts for a GL level and the two variants (alpha kept: 1; sRGB output: 1).
  static EngineString VertexSource(int level);
  static EngineString FragmentSource(int level, int alphaVariant, int sRGBVariant);

  // Builds the program and buffers on first use; true when the helper can draw. A program that fails to
  // compile or link leaves the helper empty and answers false.
  bool Create(GfxDevice& device, int alphaVariant, int sRGBVariant);
  void Destroy();
  bool IsCreated() const { return m_Program != 0; }

  // Draws the texture with the current viewport; nothing when the helper is not created or the texture
  // is unknown.
  void Draw(GfxDevice& device, TextureID texture, const float uvOffsetAndScale[4]);
  void DrawFull(GfxDevice& device, TextureID texture);
  void DrawRegion(GfxDevice& device, int textureWidth, int textureHeight, TextureID texture, int x, int y, int width,
                  int height, const RectInt& destination);

  uint32_t Program() const { return m_Program; }

 private:
  uint32_t m_Program = 0;
  uint32_t m_VertexBuffer = 0;
  uint32_t m_IndexBuffer = 0;
  int32_t m_TexLocation = -1;
  int32_t m_UVLocation = -1;
  const DeviceDepthState* m_DepthState = nullptr;
  const DeviceStencilState* m_StencilState = nullptr;
  const DeviceBlendState* m_BlendState = nullptr;
  const DeviceRasterState* m_RasterState = nullptr;
};

// The process-wide helper (plain copy, no alpha, no sRGB), built on first use through the device given.
BlitHelperGLES& GetBlitHelperGLES(GfxDevice& device);
void DestroyBlitHelperGLES();
