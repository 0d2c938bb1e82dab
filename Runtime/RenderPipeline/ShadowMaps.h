#pragma once
// How big a shadowed light's map is and where a directional light's cascades split: the split distances
// and fractions, the map size for the light's screen size and the device's memory, the render-texture
// format the device can draw shadows into, and the shrinking that keeps the map within the memory budget.
// Pure functions of their arguments; the shadow-map set-up job and its tests call them.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/RenderPipeline/ShadowCascades.h"

// Split distances d[0..4] and fractions f[0..4] for cascadeCount (1, 2 or 4) cascades between near and
// far. Entries past the count grow by 1 % per step so that they lie just beyond the last split.
void CalculateShadowSplits(int cascadeCount, float nearDistance, float farDistance, float cascade2Split,
                           const Vector3f& cascade4Split, float outDistances[kShadowSplitCount],
                           float outFractions[kShadowSplitCount]);

// The cascade count a light gets: the quality level's count only for a directional light seen by a
// perspective camera while screen-space shadows are on; 1 otherwise.
int GetShadowCascadeCount(int32_t lightType, bool orthographicCamera, bool screenSpaceShadows,
                          int32_t qualityCascades);

struct ShadowMapSizeInput {
  int32_t lightType = 1;
  // Point and spot lights: the light's screen rectangle, in viewport fractions.
  float screenRectWidth = 0.0f;
  float screenRectHeight = 0.0f;
  float cameraPixelWidth = 0.0f;
  float cameraPixelHeight = 0.0f;
  int32_t resolutionShift = 0;  // 3 minus the light's shadow resolution
  int32_t videoMemoryMB = 0;
  int32_t maxTextureSize = 0;
  int32_t maxCubeMapSize = 0;
  int32_t cascadeCount = 1;
};
// The map's width and height before the memory budget.
void CalculateShadowMapSize(const ShadowMapSizeInput& input, int32_t& outWidth, int32_t& outHeight);

// What the format choice reads of the device.
struct ShadowFormatCaps {
  bool pointLightShadows = false;
  bool openGLESLevel = false;
  bool nativeShadowMaps = false;
  // Whether the device renders into render-texture format i.
  bool (*supportsFormat)(int32_t format) = nullptr;
};
// The render-texture format of the map, or -1 for no map; cube is set for a point light.
int32_t ChooseShadowMapFormat(int32_t lightType, const ShadowFormatCaps& caps, bool& outCube);

// Halves the map until its estimated size fits 30 % of the free video memory. False when it would have to
// shrink below 5 x 5 texels. estimateBytes gives a map's bytes for (width, height).
bool FitShadowMapToMemoryBudget(int32_t videoMemoryMB, int64_t memoryInUseBytes,
                                int64_t (*estimateBytes)(int32_t width, int32_t height, void* user), void* user,
                                int32_t& width, int32_t& height);

// The smallest power of two not below x (x of 0 gives 0).
int32_t NextPowerOfTwoAtLeast(int32_t x);

// ---- One light's shadow map for one camera ----
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

class RenderTexture;
class Shader;
struct CameraCullingResult;
struct CulledLight;
struct ShaderPassContext;
namespace Orvex {
class Material;
}

struct ShadowCaster {
  const AABB* bounds;
  float lodFade;
  int32_t node;     // its draw record
  uint32_t mask;    // bit n: drawn into cascade n (point lights: into the current face)
  int64_t firstPass;
  int64_t endPass;
};

struct ShadowCasterPass {
  int32_t subMesh;
  int32_t subShader;
  Shader* shader;
  Orvex::Material* material;
  ThreadSharedObject* sharedMaterial;  // the draw record's, not referenced again
};

// Everything one light's shadow map needs, prepared on the main thread and finished by a job.
class ShadowMapJobHeader : public ThreadSharedObject {
 public:
  ShadowMapJobHeader();
  ~ShadowMapJobHeader() override;

  CameraCullingResult* culling = nullptr;
  CulledLight* light = nullptr;
  ShadowCullInput cull;
  MinMaxAABB receiverBounds;
  int32_t width = 0;
  int32_t height = 0;
  bool cube = false;
  int32_t resolutionShift = 0;
  int32_t format = 3;
  MinMaxAABB casterBounds;
  dynamic_array<ShadowCaster> casters{kMemTempJobAlloc};
  dynamic_array<ShadowCasterPass> passes{kMemTempJobAlloc};
  // The light as the job saw it.
  int32_t lightType = 1;
  float range = 0.0f;
  int32_t shadowType = 1;
  float bias = 0.0f;
  float normalBias = 0.0f;
  float nearPlane = 0.2f;
  float spotCotangent = 1.0f;
  Vector3f lightPosition = Vector3f(0, 0, 0);
  Vector3f lightForward = Vector3f(0, 0, 1);
  Vector3f lightRight = Vector3f(1, 0, 0);
  Vector3f lightUp = Vector3f(0, 1, 0);
  Matrix4x4f lightWorldToLocal;
  RendererDrawQueue drawQueue;
  Matrix4x4f worldToShadow[kMaxShadowCascades];
  RenderTexture* texture = nullptr;
  JobFence setupFence;
  ShadowCascadeResult cascadeFit;
  Vector4f splitSpheres[kMaxShadowCascades];
  float splitDistances[kShadowSplitCount] = {};
  float splitFractions[kShadowSplitCount] = {};
  int32_t cascadeCount = 1;
  int32_t shadowProjection = 1;
  float shadowNearPlaneOffset = 0.0f;
  Matrix4x4f faceView[6];
  Matrix4x4f faceProjection[6];
  Vector3f faceDirection[6];
  Matrix4x4f spotView;
  Matrix4x4f spotProjection;
  float fieldOfView = 60.0f;
  float aspect = 1.0f;
  Matrix4x4f cameraProjection;
  Matrix4x4f cameraToWorld;
  Shader* replacementShader = nullptr;
  int32_t replacementTag = -1;
  // The caller's shader state while the map is drawn.
  ShaderPassContext* state = nullptr;
};

// Null when the light gets no map (no receivers, no casters, no usable format, too little memory);
// else a header whose set-up job runs; sync its setupFence before reading what the job writes.
ShadowMapJobHeader* BeginShadowMapSetup(CameraCullingResult& culling, CulledLight& light,
                                        const MinMaxAABB& receiverBounds);
// The light's casters of renderer kinds with per-kind visible-renderer callbacks go to those callbacks
// (with the camera being rendered), as visible renderers do after culling.
void GatherCustomShadowCasters(const ShadowCasterCullEntry& entry);
// The job body: passes, casters, caster bounds, the light's views and world-to-shadow matrices.
void ShadowMapSetupJob(void* header);
// Drops the caller's reference.
void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header);

// Whether the box lies where the camera's shadows reach.
bool IsInShadowRange(const ShadowCullInput& cull, const AABB& box);
// The light's shadow resolution 0-3, or the quality level's when the light holds -1.
int32_t GetLightShadowResolution(int32_t lightResolution);

// Whether the device and the quality level draw shadows at all (flags bit 0: and the shadow distance is
// above 0), and whether soft shadows can be drawn.
bool AreShadowsEnabled(uint32_t flags);
bool IsSoftShadowsUsable();
