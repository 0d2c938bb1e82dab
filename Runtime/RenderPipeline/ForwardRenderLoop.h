#pragma once
// The forward loop: one draw-item list of a camera (the opaque list on the forward path, the
// transparent list on every path) becomes a list of shader passes, one per usable pass of each item's
// subshader, sorted in parallel and drawn in that order through one batcher, with the camera manager's
// queue drawers (halos) interleaved at their render queues. Lights, shadows, lightmaps and reflection
// probes are not built yet: every item is lit as by no light. Main thread, except the sort.
#include <cstdint>

#include "Runtime/Camera/CameraDrawContext.h"

struct ShaderPassContext;
namespace Shadeform {
class Pass;
}

// Bits of ForwardPassItem::flags.
enum : uint32_t {
  kForwardPassIndexMask = 0xFF,
  kForwardPassLightModeShift = 8,
  kForwardPassFirstOfItem = 1u << 24,
  kForwardPassItemHasSeveral = 1u << 25,
};

struct ForwardPassItem {
  Shadeform::Pass* pass;
  int32_t itemIndex;
  uint32_t flags;
};

// What the comparisons read beside the two entries.
struct ForwardSortInput {
  const DrawItem* items;
  bool distanceSort;
};

bool CompareForwardOpaque(const ForwardPassItem& a, const ForwardPassItem& b, const void* input);
bool CompareForwardTransparent(const ForwardPassItem& a, const ForwardPassItem& b, const void* input);

// Whether a pass of the light mode draws in this loop (soft vegetation is option bit 0).
bool IsForwardPassUsable(uint32_t enabledOptions, uint32_t requiredOptions, int32_t lightMode, bool lightmapped,
                         bool rgbmUsable, bool vertexLit, bool hasAdditionalLights);

// Prepares the pass list of the items and draws it; renderingPath 0 draws vertex lit.
void ForwardPrepareAndDraw(CameraDrawContext& context, DrawItemList& items, int32_t renderingPath, bool opaque,
                           bool leftovers, bool clear, int32_t renderFlags, ShaderPassContext& state);

class GfxDevice;
// The 27 spherical-harmonics floats (nine per colour channel) as the seven built-in ambient vectors.
void WriteSphericalHarmonics(GfxDevice& device, const float* sh);
