#pragma once
// The lights one camera sees: the light step of culling turns the list of enabled lights into an
// ordered set of records (directional lights with the main one first, visible spot, visible point,
// fading spot, fading point), each holding a reference to the light's shared record, its screen
// rectangle, world bounds, clip-plane crossings, shadow visibility and the fade of lights just outside
// the view. Point and spot lights are tested in parallel jobs; the rest runs on the main thread.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Light;
class SharedLightData;
struct ShadowCasterCullEntry;

struct CulledLight {
  SharedLightData* light = nullptr;  // one reference, released with the set
  ShadowCasterCullEntry* shadowCullEntry = nullptr;
  bool shadowsVisible = false;
  bool visible = false;
  int32_t lightmapState = 0;  // 0 not baked, 1 baked and realtime, 2 fully baked
  uint32_t cullingMask = 0;
  bool crossesNearPlane = false;
  bool crossesFarPlane = false;
  AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
  Rectf screenRect = Rectf(0, 0, 0, 0);
  bool hasCookie = false;
  int32_t renderMode = 0;
  int32_t type = 0;
  int32_t lightIndex = -1;
  Vector3f position = Vector3f(0, 0, 0);
  float range = 0.0f;
  float brightness = 0.0f;
  bool outsideView = false;
  float fade = 1.0f;
};

struct CulledLightSet {
  CulledLightSet() : lights(kMemTempJobAlloc) {}
  ~CulledLightSet() { Clear(); }
  CulledLightSet(const CulledLightSet&) = delete;
  CulledLightSet& operator=(const CulledLightSet&) = delete;
  // Releases every record's reference and empties the set.
  void Clear();

  dynamic_array<CulledLight> lights;
  bool hasMainLight = false;
  int64_t directionalCount = 0;
  int64_t visibleSpotCount = 0;
  int64_t visiblePointCount = 0;
  int64_t fadingSpotCount = 0;
  int64_t fadingPointCount = 0;
  bool directionalShadows = false;
};

// One light that reaches one visible object, with its importance for that object.
struct ObjectLightEntry {
  int32_t lightIndex;  // into CulledLightSet::lights
  float importance;
};

// What the light step reads of the camera.
struct LightCullParams {
  Plane planes[6];
  int32_t planeCount = 6;
  uint32_t cullingMask = 0xFFFFFFFFu;
  Matrix4x4f worldToClip;
  Vector3f cameraPosition = Vector3f(0, 0, 0);
  Vector3f cameraForward = Vector3f(0, 0, -1);
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  float shadowDistance = 0.0f;
  bool shadowsRequested = false;
};

bool IsLightVisible(const SharedLightData& light, uint32_t layerMask);
bool IsLightSizeUsable(const SharedLightData& light);
// The brightest qualifying light (shadowed ones count 16 times, render mode 2 never); ties keep the
// earlier one; -1 when none qualifies.
int32_t FindMainLight(const SharedLightData* const* lights, int32_t count);
Light* FindMainDirectionalLight(bool requireVisible);
// The light volume's rectangle on screen in viewport units; false when it covers nothing.
bool CalculateLightScreenRect(const LightCullParams& params, const SharedLightData& light, Rectf& rect);
// Fills the set from the enabled lights.
void CullLights(const LightCullParams& params, CulledLightSet& out);
