#pragma once
// Culling one camera's view of the renderer scene: the input record camera culling fills, the result
// the render loops read, and the pass that splits the node lists into jobs and gathers the visible
// nodes. The main thread waits for every job before any script callback runs.
#include <cstdint>

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingFilters.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class Camera;
class RenderTexture;
class Shader;
struct ShadowCullState;

inline constexpr int kMaxCullingPlanes = 10;
inline constexpr int kCullingListCount = 5;
// The five lists of every culling pass, in this order.
enum CullingList : int32_t {
  kCullStatic = 0,
  kCullDynamic = 1,
  kCullSceneIntermediate = 2,
  kCullCameraIntermediate = 3,
  kCullExternal = 4,
};
inline constexpr int kRendererTypeCount = 11;

// Per LOD source: the current mask (and fade) of each LOD group.
struct LodDataSet {
  const uint8_t* masks = nullptr;
  const float* fades = nullptr;
  size_t count = 0;
};

struct SceneCullInput {
  Plane planes[kMaxCullingPlanes];
  Vector4f packedPlanes[(kMaxCullingPlanes + 3) / 4 * 4];
  int32_t planeCount = 0;
  int32_t packedPlaneCount = 0;
  uint32_t cullingMask = 0xFFFFFFFFu;
  // Spherical mode: the layer's distance (0 = none). Planar mode: the far plane's offset at that layer.
  float layerCullDistances[32] = {};
  int32_t layerCullMode = kLayerCullNone;
  Vector3f farPlaneNormal = Vector3f(0.0f, 0.0f, 0.0f);
  Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
  Matrix4x4f worldToClip;
  const LodDataSet* lodTable = nullptr;
  size_t lodTableCount = 0;
  RendererArrays lists[kCullingListCount];
  SceneCullCallback cullCallback = nullptr;
  void* cullCallbackUserData = nullptr;

  // Stores the planes plain and packed four at a time.
  void SetPlanes(const Plane* source, int32_t count);
};

struct VisibleNode {
  RendererTransformData transform;
  BaseRenderer* renderer;
  float lodFade;
  uint8_t fadingLight;
};

struct CameraCullingResult {
  CameraCullingResult();
  ~CameraCullingResult();
  CameraCullingResult(const CameraCullingResult&) = delete;
  CameraCullingResult& operator=(const CameraCullingResult&) = delete;

  // Waits for the jobs still attached to the result.
  void SyncJobs();

  JobFence cullingFence;
  JobFence visibleNodeFence;
  VisibleIndexArray visible[kCullingListCount];
  dynamic_array<int32_t> visibleStorage[kCullingListCount];
  dynamic_array<VisibleNode> visibleNodes;
  dynamic_array<BaseRenderer*> onWillRenderObject;
  dynamic_array<BaseRenderer*> renderersByType[kRendererTypeCount];
  SceneCullInput input;
  // The request's replacement shader and tag (-1: none) and the path the camera resolved.
  Shader* replacementShader = nullptr;
  int32_t replacementTag = -1;
  int32_t renderingPath = 1;
  bool culled = false;
  // The lights the camera sees, when the request asked for lights.
  CulledLightSet activeLights;
  // Per visible node, the lights that reach it by decreasing importance: node i's entries are
  // objectLights[objectLightOffsets[i] .. objectLightOffsets[i + 1]); both empty when not computed.
  dynamic_array<ObjectLightEntry> objectLights{kMemDynamicArray};
  dynamic_array<int32_t> objectLightOffsets{kMemDynamicArray};
  JobFence objectLightFence;
  // The shadowed lights' caster lists (null when no light casts shadows); owned.
  ShadowCullState* shadowCull = nullptr;
  // The camera's depth and depth-normals textures of this render (temporary textures, given back to the
  // pool with the results).
  RenderTexture* depthTexture = nullptr;
  RenderTexture* depthNormalsTexture = nullptr;
};

// Steps 1-2 alone: the visible index lists of the five node lists, culled in jobs and waited for.
void CullSceneNodes(const SceneCullInput& input, CameraCullingResult& result);

// Culls the scene for the input into result (steps after the dirty bounds were refreshed): the culling
// jobs, the scene-culled callbacks, the visible-node records, "OnWillRenderObject" and the per-type
// callbacks. camera may be null (tests); then no per-type callbacks run.
void CullScene(const SceneCullInput& input, CameraCullingResult& result, Camera* camera);
