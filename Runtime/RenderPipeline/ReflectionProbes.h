#pragma once
// The reflection probes every drawn object reflects: the registry of cube and 2D probes kept as flat
// arrays for the per-object lookup, the default reflection used where no probe reaches, the choice of
// up to two probes and their blend weight for an object's box, and the render loops' per-object binding
// of that choice, and the rendering of realtime probes with a hidden camera: whole at once or one step a
// frame, into pooled render textures, convolved for glossy reflections. Main thread only.
#include <cstdint>
#include <deque>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector4.h"

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class BaseRenderer;
class DrawCallBatcher;
class Camera;
class RenderTexture;
class Transform;
struct ShaderPassContext;

struct ReflectionProbeEntry {
  Vector3f boxCenter;
  Vector3f boxExtents;
  int32_t textureID;
  Vector4f hdr;
  Vector3f position;
  float boxProjection;
};
// Two entries, then the first one's blend weight; the render loops hand it to the shaders as is.
struct ReflectionProbeBlend {
  ReflectionProbeEntry probes[2];
  float weight;
};
static_assert(sizeof(ReflectionProbeBlend) == 124, "a probe blend is two 60-byte entries and a weight");

// A pooled pair of render textures of one kind: the faces are drawn into the first, the second is the
// convolution's scratch.
struct ProbeRenderData {
  Hash128 key;
  bool available = false;
  bool owned = true;
  RenderTexture* render = nullptr;
  RenderTexture* convolution = nullptr;
};

struct ProbeUpdateRequest {
  enum Type : int32_t { kRenderFaces = 0, kConvolve = 1, kFinish = 2, kCompleteUpdate = 3 };
  int32_t type = kRenderFaces;
  struct ReflectionProbe* probe = nullptr;
  int32_t faceMask = 63;
};

// A registered probe: the fields the registry reads. The probe owns it; the registry keeps a pointer.
struct ReflectionProbe {
  Transform* transform = nullptr;  // its position; null counts as the origin
  int32_t type = 0;                // 0 cube, 1 2D
  int32_t mode = 0;                // 0 baked, 1 realtime, 2 custom
  int32_t importance = 1;
  bool boxProjection = false;
  Vector3f boxSize = Vector3f(10, 10, 10);
  Vector3f boxOffset = Vector3f(0, 0, 0);
  int32_t bakedTexture = 0;     // texture instance IDs
  int32_t customTexture = 0;
  int32_t realtimeTexture = 0;  // the probe's own render result, 0 before one exists
  bool hasRealtimeTexture = false;
  int32_t arrayIndex = -1;  // in the per-type arrays, -1 when not in them

  // Realtime rendering.
  int32_t refreshMode = 0;       // 1 every frame
  int32_t timeSlicingMode = 0;   // 0 all faces at once, 1 one face a frame, 2 individual full updates
  int32_t resolution = 128;
  bool hdr = true;
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  float shadowDistance = 100.0f;
  uint32_t clearFlags = 1;  // the camera's clear modes
  ColorRGBAf backgroundColor = ColorRGBAf(0.192f, 0.302f, 0.475f, 0.0f);
  uint32_t cullingMask = 0xFFFFFFFFu;
  bool occlusionCulling = true;
  RenderTexture* targetTexture = nullptr;  // a caller's texture that receives the result instead
  bool rendering = false;
  bool individualUpdate = false;
  int32_t lastRenderedFrame = -1;
  int32_t renderID = -1;
  ProbeRenderData* renderData = nullptr;

  Vector3f GetPosition() const;
  // Centre = position + box offset, extents = |box size| / 2.
  AABB GetBox() const;
  // The texture instance ID of the probe's mode; "Unknown probe mode: %d" and 0 for another mode.
  int32_t GetTexture() const;
};

class ReflectionProbeRegistry {
 public:
  struct CubeData {
    int32_t textureID;
    Vector4f hdr;
    Vector3f position;
    float boxProjection;
    int32_t importance;
  };
  // Where a 2D probe's plane lies: its position and forward axis, without its scale.
  struct TwoDPlacement {
    Vector3f position;
    Vector3f forward;
  };
  struct TwoDData {
    // The right and up axes divided by the scale x and y (each at least 0.01).
    Vector3f right;
    Vector3f up;
    int32_t textureID;
    Vector4f hdr;
  };

  // Holds the default blend from the start, so objects drawn before any change reflect the default.
  ReflectionProbeRegistry() { RebuildArrays(); }
  ~ReflectionProbeRegistry();
  ReflectionProbeRegistry(const ReflectionProbeRegistry&) = delete;
  ReflectionProbeRegistry& operator=(const ReflectionProbeRegistry&) = delete;

  void SetDefaultReflection(int32_t textureInstanceID, float hdr);
  void AddProbe(ReflectionProbe& probe);
  void RemoveProbe(ReflectionProbe& probe);
  // Refills the per-type arrays and the default blend from the probes and the default reflection.
  void RebuildArrays();

  const ReflectionProbeBlend& GetDefaultBlend() const { return m_DefaultBlend; }
  // The default reflection's device texture, or the built-in default cube when it does not resolve.
  int32_t GetDefaultReflectionTexture() const;
  Vector4f GetDefaultDecodeValues() const;
  // The blend for an object box; anchor is a Transform instance ID (0 for none); usage 2 blends a lone
  // probe with the default reflection, usage 3 takes the first probe alone.
  void GetBlendForObject(const AABB& object, int32_t anchor, int32_t usage, ReflectionProbeBlend& out) const;

  // Queues the probe's render (see the source for the steps by time-slicing mode) and returns its render
  // ID, the frame count when scheduled; a probe rendering already keeps its ID unless forced.
  int32_t ScheduleProbeRender(ReflectionProbe& probe, int32_t timeSlicingMode, RenderTexture* target, bool force);
  // Once a frame after the off-screen cameras: schedules the every-frame realtime probes, rebuilds the
  // arrays, performs the immediate requests and the front time-sliced one; true when a probe finished.
  bool Update();
  // Frees the pool, destroying its textures when asked.
  void ReleaseRenderData(bool destroyTextures);
  // The hidden camera probes render with, made on first use.
  Camera* GetProbeCaptureCamera();
  const std::deque<ProbeUpdateRequest>& GetTimeSlicedRequests() const { return m_TimeSliced; }
  const std::vector<ProbeUpdateRequest>& GetImmediateRequests() const { return m_Immediate; }
  const std::vector<ProbeRenderData*>& GetRenderDataPool() const { return m_Pool; }

  const std::vector<AABB>& GetCubeBoxes() const { return m_CubeBoxes; }
  const std::vector<CubeData>& GetCubeData() const { return m_CubeData; }
  const std::vector<TwoDPlacement>& GetTwoDPlacements() const { return m_TwoDPlacements; }
  const std::vector<TwoDData>& GetTwoDData() const { return m_TwoDData; }
  int32_t GetTwoDProbeCount() const { return static_cast<int32_t>(m_TwoDPlacements.size()); }

 private:
  bool IsRegistered(const ReflectionProbe* probe) const;
  bool Perform(const ProbeUpdateRequest& request);
  void RenderFaces(ReflectionProbe& probe, int32_t faceMask);
  void Convolve(ReflectionProbe& probe, int32_t faceMask);
  bool Finish(ReflectionProbe& probe);
  void RenderProbe(ReflectionProbe& probe, RenderTexture* target, int32_t faceMask);
  ProbeRenderData* AcquireRenderData(const ReflectionProbe& probe);

  int32_t m_DefaultTexture = 0;
  float m_DefaultHDR = 1.0f;
  std::vector<ReflectionProbe*> m_Probes;
  std::vector<AABB> m_CubeBoxes;
  std::vector<CubeData> m_CubeData;
  std::vector<TwoDPlacement> m_TwoDPlacements;
  std::vector<TwoDData> m_TwoDData;
  ReflectionProbeBlend m_DefaultBlend = {};
  int32_t m_CameraObject = 0;  // the hidden camera's game object, by instance ID
  int32_t m_LastRealtimeSetting = -1;
  std::vector<ProbeRenderData*> m_Pool;
  std::vector<ProbeUpdateRequest> m_Immediate;
  std::deque<ProbeUpdateRequest> m_TimeSliced;
};

ReflectionProbeRegistry& GetReflectionProbeRegistry();
void ClearReflectionProbeBlend(ReflectionProbeBlend& blend);
// Usage above 0: the registry's choice for the renderer's box and probe anchor; else the default blend.
void SetupRendererReflectionProbes(const BaseRenderer& renderer, const AABB& object, const ReflectionProbeBlend& defaults,
                                   ReflectionProbeBlend& out);
// "orvex_SpecCube0" and "orvex_SpecCube1" with their decode values, boxes and positions, into the sheet
// and, with a device, into its built-in values.
void SetReflectionProbeProperties(const ReflectionProbeBlend& blend, ShaderPassContext& state);
// The last blend a render loop wrote; nothing written yet at first.
struct ReflectionProbeBinding {
  ReflectionProbeBlend blend = {};
  bool written = false;
};
// Per drawn object, before its pass is applied: writes the renderer's blend when it differs from the binding's,
// flushing the batcher first; true then.
bool ApplyRendererReflectionProbes(const BaseRenderer& renderer, ShaderPassContext& state, DrawCallBatcher& batcher,
                                   ReflectionProbeBinding& binding);
