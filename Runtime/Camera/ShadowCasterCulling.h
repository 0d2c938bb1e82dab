#pragma once
// The geometry that bounds a light's shadow casters for one camera: the shadow-distance sphere that
// receivers are fitted to, its fade values, the planes outside which nothing can throw a shadow into the
// visible part of the scene (the frustum planes facing the light plus the silhouette planes through the
// frustum edges between light-facing and light-averted planes), and the per-cascade caster masks of a
// directional light. Pure functions of their arguments; safe on any thread.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

inline constexpr int kMaxShadowCasterPlanes = 10;
inline constexpr int kMaxShadowCascades = 4;

// What shadow culling and the shadow maps read of one culled camera.
struct ShadowCullInput {
  Matrix4x4f clipToWorld;
  Matrix4x4f cullingWorldToClip;
  Matrix4x4f cameraWorldToClip;
  Vector3f cameraPosition = Vector3f(0, 0, 0);
  Vector3f viewDirection = Vector3f(0, 0, 0);
  float pixelWidth = 0.0f;
  float pixelHeight = 0.0f;
  bool orthographic = false;
  float cameraNear = 0.0f;
  float cameraFar = 0.0f;
  Plane cameraFrustumPlanes[6];
  Plane shadowFrustumPlanes[6];
  Vector3f receiverSphereCenter = Vector3f(0, 0, 0);
  float receiverSphereRadius = 1e15f;
  float receiverSphereRadiusSquared = 1e30f;
  int32_t hasReceiverSphere = 0;
  float shadowDistance = 0.0f;
  float projectionNear = 0.0f;
  float projectionFar = 0.0f;
  float shadowDistanceOverFar = 0.0f;
  // The camera's lens and placement, for fitting cascades off the main thread.
  float fieldOfView = 60.0f;
  float aspect = 1.0f;
  Matrix4x4f projection;
  Matrix4x4f cameraToWorld;
};

// 0.4 for an orthographic camera; else 0.4 (1 - fov / 180), 0 from 180 degrees on.
float GetCascadeZoomFactor(bool orthographic, float fieldOfView);

// With stable fit (shadowProjection 1) the receivers' sphere: centre ahead of the camera by the zoom
// factor's share of the shadow distance, radius the rest. False (outputs untouched) with close fit.
bool CalculateShadowReceiverSphere(int32_t shadowProjection, bool orthographic, float fieldOfView,
                                   const Vector3f& cameraPosition, const Vector3f& cameraForward, float shadowDistance,
                                   Vector3f& center, float& radius);

// (1 - strength, far / d, 1 / (r - t), -t / (r - t)) with t = r - 0.2 d; (1 - strength, +inf, 0, 1)
// without a fade radius.
Vector4f CalculateShadowFadeParams(float cameraFar, float strength, float shadowDistance, float fadeRadius);

// True when the camera's corner rays do not meet at its position as a plain perspective frustum's do
// (an oblique near plane, for example): the frustum edges of clipToWorld are checked against the rays
// from position through the near corners.
bool IsProjectionOblique(const Matrix4x4f& clipToWorld, const Vector3f& position, float nearDistance,
                         float farDistance);

// light type numbers as on lights: 0 spot, 1 directional, 2 point.
// The planes that bound the light's casters, at most kMaxShadowCasterPlanes; skip[i] leaves frustum plane i
// out (may be null). lightVector is the direction of a directional light, else the light's position.
int CalculateShadowCasterCullPlanes(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                                    const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                                    Plane outPlanes[kMaxShadowCasterPlanes], const bool skip[6], float nearFraction,
                                    float farFraction);

// The plane through the edge that frustum planes i and j share (its ends on plane k's side first), facing
// away from the light. False when the edge and the light give no plane.
bool CalculateSilhouettePlane(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                              const Vector3f& cameraPosition, int i, int j, int k, int32_t lightType,
                              const Vector3f& lightVector, float nearFraction, float farFraction, Plane& outPlane);

// One directional cascade as the caster masks see it.
struct CascadeCullShape {
  bool valid = false;
  Vector3f sphereCenter = Vector3f(0, 0, 0);
  float sphereRadius = -1e9f;
  float splitNear = 0.0f;
  float splitFar = 0.0f;
};

// Bit c of masks[i] says whether caster i (bounds[i]) may reach cascade c; every caster starts with all
// cascade bits.
void CullCascadeCasters(const AABB* const* bounds, uint32_t* masks, size_t casterCount,
                        const CascadeCullShape* cascades, int cascadeCount, int32_t shadowProjection,
                        const Vector3f& lightRight, const Vector3f& lightUp, const Vector3f& lightDirection,
                        const ShadowCullInput& input);

// ---- The per-light caster culling of one camera ----
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"

class Camera;
class RenderTexture;
struct ShadowCullState;

// What a camera keeps of one light's drawn map for its later passes; the texture goes back to the
// temporary pool with the camera's culling results.
struct CachedShadowMap {
  int32_t lightInstanceID;
  RenderTexture* texture;
  Matrix4x4f worldToShadow[kMaxShadowCascades];
  float splitDistances[5];
  Vector4f splitSpheres[kMaxShadowCascades];
  int32_t cascadeCount;
  bool screenSpace = false;  // the texture holds the collected screen-space shadows, not the map
};

// One shadowed visible light's casters, one index list per culling list.
struct ShadowCasterCullEntry {
  int32_t lightIndex = -1;
  int32_t lightType = 1;
  VisibleIndexArray casters[kCullingListCount];
  dynamic_array<int32_t> storage[kCullingListCount];
  // The camera's culling input with the light's caster planes in place of the view's.
  SceneCullInput input;
  ShadowCasterCullInput filter;
  ShadowCullState* owner = nullptr;
};

// What one camera's culling keeps for its shadowed lights; owned by the camera's culling results.
struct ShadowCullState {
  ShadowCullInput cull;
  dynamic_array<ShadowCasterCullEntry> entries{kMemTempJobAlloc};
  JobFence fence;
  // Every job's work unit: one range of one list of one entry.
  struct Range {
    int32_t entry;
    int32_t list;
    int32_t start;
    int32_t count;
    int32_t kept;
  };
  dynamic_array<Range> ranges{kMemTempJobAlloc};
  dynamic_array<CachedShadowMap> shadowMaps{kMemTempJobAlloc};
  ~ShadowCullState();
};

// Waits for the caster culling of the entry's camera (every entry's lists are ready after it).
void SyncShadowCasterCulling(ShadowCasterCullEntry& entry);

// The camera's shadow-culling record: matrices (the plain perspective frustum for an oblique
// projection), planes at the shadow distance, the receiver sphere and the distances.
void SetupShadowCullData(Camera& camera, const SceneCullInput& cameraInput, ShadowCullInput& out);

// Adds an entry for light index lightIndex of type lightType at light vector lightVector (direction
// for directional lights, position otherwise) with the filter's light fields; the planes come from the
// state's record. Main thread, before ScheduleShadowCasterCulling.
ShadowCasterCullEntry& AddShadowCasterCullEntry(ShadowCullState& state, const SceneCullInput& cameraInput,
                                                int32_t lightIndex, int32_t lightType, const Vector3f& lightVector,
                                                const ShadowCasterCullInput& filter);
// Culls every entry's lists in jobs (on this thread without a job system). The lists hold their
// casters once the state's fence is synced.
void ScheduleShadowCasterCulling(ShadowCullState& state);

// The camera's shadowed visible lights get entries and their casters are culled (results.shadowCull is
// created when shadows are requested, the camera's rendering path can draw them and some light casts
// them). What an earlier culling into the same results left is dropped first.
void CullShadowCasters(Camera& camera, CameraCullingResult& results, bool shadowsRequested);
