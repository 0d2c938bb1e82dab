#pragma once
// The deferred shading loop of a camera (rendering path 3): the opaque items that have a deferred pass
// write their surfaces into four G-buffer targets and a stencil code per pixel, then each active light is
// drawn once (twice for a fully baked one) as a volume mesh or a screen quad that adds its light into the
// lighting buffer, which the final pass copies into the camera's target. Items without a deferred pass
// are handed back for the forward loop. Main thread, except the sort of the opaque list.
#include <cstdint>

#include "Runtime/Camera/CameraDrawContext.h"

struct CameraCullingResult;
struct CulledLight;
struct ShaderPassContext;
class SharedLightData;
namespace Orvex {
class Material;
}

// Which stencil bit (3 down to 0) each layer left out of some light's culling mask gets.
struct LayerStencilTable {
  uint32_t excludedLayers = 0;
  int32_t bitOfLayer[32];
  int32_t excludedCount = 0;
};

// The layers that at least one enabled light leaves out of its culling mask (lights of mask 0 are not
// counted); 0 without such lights.
uint32_t GetLightsExcludedLayers();
// The first four excluded layers, lowest first, get bits 3, 2, 1 and 0; the others none, but they count.
void BuildLayerStencilTable(LayerStencilTable& table, uint32_t excludedLayers);
// The stencil bits of the layers a light of that culling mask does not light; 0 for the mask of all layers.
uint32_t GetLightStencilLayerMask(uint32_t cullingMask, const LayerStencilTable& table);

// Bits of the per-pixel stencil code of the G-buffer pass.
enum : uint32_t {
  kDeferredStencilDrawn = 128,
  kDeferredStencilNotLightmapped = 64,
  kDeferredStencilBeyondShadows = 32,
  kDeferredStencilLightVolume = 16,
};
uint32_t DeferredStencilCode(bool lightmappedOrProbeLit, bool beyondShadowDistance, int32_t layer,
                             const LayerStencilTable& table, uint32_t extraBits);

// A light's draws by its lightmap state: state 1 draws once on base 64, state 2 twice (64, then 0), else
// once on base 0; the reference is base + 128.
struct DeferredLightDraws {
  int32_t count;
  int32_t base[2];
};
DeferredLightDraws GetDeferredLightDraws(int32_t lightmapState);
// 2 for an area light; else 1 when baked with realtime lighting, 2 when fully baked, 0 when not baked.
int32_t DeferredLightmapState(const SharedLightData& light);

// The light values of the lighting pass: "_LightPos" (w = one over the squared range), "_LightDir" and
// "_LightColor" on the global sheet; the light-type keywords; _LightMatrix0.
void SetDeferredLightValues(const CulledLight& light, ShaderPassContext& state);

// The first difference decides: layer-and-order key, queue, the distance's top byte when distance
// sorting, lightmap indices, static-batch key (larger first), material ID; for one material the farther first.
bool CompareDrawItemsDeferred(const DrawItem& a, const DrawItem& b, bool distanceSort);
// clamp(floor(log2 n) - 5, 0, 4), 0 for an empty list: the worker jobs a sort of n items may take.
int32_t DeferredSortWorkerLimit(size_t count);

// The material of the graphics settings' deferred shader, made on first use and remade when the setting
// changes; null (with an error naming the pass count) when the shader has fewer than two passes.
Orvex::Material* GetDeferredLightingMaterial();
void CleanupDeferredMaterials();

// Draws the opaque items that have a deferred pass; those without one are appended to leftovers.
void DrawDeferredShading(CameraDrawContext& context, DrawItemList& opaque, DrawItemList& leftovers,
                         CameraCullingResult& results, ShaderPassContext& state);
