#pragma once
// Drawing a prepared shadow map: a temporary render texture of the header's size and format, and every
// caster drawn with its material's shadow-caster pass into the six faces of a cube (point light), the
// cascade tiles of an atlas (directional light) or the one view of a spot light, sorted so that
// material and mesh changes are rare. Main thread, key sort included.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Jobs/JobScheduling.h"

class RenderTexture;
class ShadowMapJobHeader;
struct ShaderPassContext;

struct ShadowCasterDrawKey {
  uint64_t sortKey;
  int32_t caster;
  int64_t pass;
};

// Bit 63 two-sided, bits 62-32 the material key, bits 31-16 the mesh key's low bits, bits 13-0 the
// depth in the camera's clip space clamped to [0, 1] in 16383 steps.
uint64_t MakeShadowCasterSortKey(bool twoSided, uint32_t materialKey, int32_t meshKey, float depth);
// Ascending by sort key, equal keys by caster and then pass entry. Sorted on the calling thread, so the
// fence is empty; callers still wait on it if armed.
JobFence SortShadowCasterKeys(ShadowCasterDrawKey* keys, size_t count);

// The light's shadow map, or null when the texture cannot be made. The caller gives the texture back to
// the temporary pool once it has drawn with it.
RenderTexture* DrawLightShadowMap(ShadowMapJobHeader& header, ShaderPassContext& state);
