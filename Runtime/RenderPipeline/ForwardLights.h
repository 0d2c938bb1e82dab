#pragma once
// Lights per drawn object for the forward loop: the lists of active lights that reach each visible
// renderer, by decreasing importance (jobs over the visible nodes), and the choice made from a list of
// the object's main directional light, its additional pixel lights, its vertex lights and what goes
// into its spherical harmonics; then the built-in shader values and keywords of the forward-base,
// forward-additive and vertex-lit passes. Equal importances keep the active-light order, so which light
// wins a tie is always the same.
#include <cstdint>

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"

class GfxDevice;
struct CameraCullingResult;
struct ShaderPassContext;
struct VisibleNode;

float GetLightImportanceBias(int32_t renderMode);
// The fall-off over the normalised squared distance x: 1 / (1 + 25x), faded out from x = 0.64 to 0 at 1.
float LightAttenuation(float x);
float LightAttenuationAtDistance(float squaredDistance, float range);

// Sorts one object's entries by decreasing importance; equal ones keep their order.
void SortObjectLights(ObjectLightEntry* entries, size_t count);

// Fills results.objectLights and results.objectLightOffsets for the visible nodes in jobs (synced on
// results.objectLightFence); nothing when there are no visible nodes or no active lights. Every visible
// node gets its list, on the deferred path too (whose items without a deferred pass are drawn forward).
void ScheduleObjectLightListJobs(CameraCullingResult& results, int32_t renderingPath);
// One object's list, computed directly (the jobs pack the lights once and run the same test per node).
void ComputeObjectLightList(const VisibleNode& node, const CulledLightSet& lights, bool bakedLighting,
                            dynamic_array<ObjectLightEntry>& out, uint8_t& fadingLight);

// One object's lights, as the forward loop keeps them.
struct ObjectLightSet {
  SphericalHarmonicsL2 sh;
  const CulledLight* mainLight;
  int32_t pixelLightCount;
  int32_t vertexLightCount;
  float lastPixelLightFade;
  float lastVertexLightFade;
  // The pixel lights, then the vertex lights, follow the header in the buffer.
  const CulledLight* const* Lights() const { return reinterpret_cast<const CulledLight* const*>(this + 1); }
};

// Flag bits of SetupForwardLights.
enum : uint32_t {
  kObjectLightmapped = 1,
  kObjectVertexLit = 2,
  kObjectNoForwardLighting = 4,
};

// What the light choice reads of the object.
struct ObjectLightInput {
  uint32_t layer = 0;
  Vector3f worldCenter = Vector3f(0, 0, 0);
  Vector3f localExtents = Vector3f(0, 0, 0);
  bool fadingLight = false;
  bool usesProbeSH = false;
  // The object's light-probe SH, added to its block when it takes probe SH; null when its probe could not
  // be evaluated.
  const SphericalHarmonicsL2* probeSH = nullptr;
};

// Appends one ObjectLightSet (header and pointers) to buffer; returns its offset.
size_t SetupForwardLights(dynamic_array<uint8_t>& buffer, const ObjectLightEntry* list, int32_t count,
                          const CulledLightSet& lights, const ObjectLightInput& object, uint32_t flags,
                          int32_t pixelLightLimit, const SphericalHarmonicsL2& ambient);
inline const ObjectLightSet& ObjectLightSetAt(const dynamic_array<uint8_t>& buffer, size_t offset) {
  return *reinterpret_cast<const ObjectLightSet*>(buffer.data() + offset);
}

void SetupForwardBaseLights(GfxDevice& device, const ObjectLightSet& block, ShaderPassContext& state);
void SetupForwardAddLight(GfxDevice& device, const CulledLight& light, ShaderPassContext& state, float intensity);
void SetupVertexLitLights(GfxDevice& device, int32_t count, const CulledLight* const* lights, ShaderPassContext& state);
// Vertex lights from bare records; count 0 clears them.
void SetupVertexLightsFromData(GfxDevice& device, int32_t count, const SharedLightData* const* lights,
                               ShaderPassContext& state);
// The rectangle in viewport units, onto the viewport (x, y, width, height) unless absolute.
void SetLightScissorRect(GfxDevice& device, const Rectf& rect, const float viewport[4], bool absolute);
