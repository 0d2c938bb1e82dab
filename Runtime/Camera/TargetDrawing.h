#pragma once
// The small drawing operations between callers and the device: clearing the current render target (by
// the device, or by a quad of the internal clear shader where the device cannot clear the viewport), the
// textured quad of a material blit, binding render surfaces with their pending load and store actions,
// and a mesh drawn now in the current camera's view. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"

class ChannelAssigns;
class GfxDevice;
class Mesh;
struct Matrix4x4f;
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
// With a temporary world matrix; submesh -1 draws every submesh. The view and world matrices are restored.
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int32_t submesh,
                 int transformType);
