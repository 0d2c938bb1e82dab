#pragma once
// The small drawing operations between callers and the device: clearing the current render target (by
// the device, or by a quad of the internal clear shader where the device cannot clear the viewport), the
// textured quad of a material blit, and binding render surfaces with their pending load and store
// actions. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"

class ChannelAssigns;
class GfxDevice;
struct RenderSurfaceBase;
struct ShaderPassContext;

// Clear flags: bit 0 colour, bit 1 depth, bit 2 stencil.
void ClearCurrentRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil,
                              ShaderPassContext& context);
// Nothing without the internal clear shader or when its active subshader lacks its eight passes.
void ClearWithQuad(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context);
void DrawBlitQuad(GfxDevice& device, const ChannelAssigns* channels, bool flipV, float uMax, float vMax);
void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colorSurfaces,
                                  RenderSurfaceBase* depthSurface, int mipLevel, int face, int flags);
