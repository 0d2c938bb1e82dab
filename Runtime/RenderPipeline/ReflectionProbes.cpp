/*
 * Chooses up to two cube reflection probes and a blend weight for a drawn object, and renders
 * realtime probes into textures. Registered probes are flattened into arrays of boxes, device
 * texture IDs and decode values; the overlap lookup reads those copies, so a changed probe shows
 * only after the next RebuildArrays. ScheduleProbeRender queues requests and Update performs them:
 * faces are drawn, convolved, then finished, with one pooled texture pair held from the first step
 * to the last. On the drawing side ApplyRendererReflectionProbes asks for a blend and writes
 * shader properties only when it differs from the last one written.
 */
#include "Runtime/RenderPipeline/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CubemapGPUUtility.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/DrawCallBatcher.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// Gives null for ID 0, for an ID with no object in memory and for an object that is not a texture.
// Callers treat these cases alike and fall back to a default texture, so an ID may outlive its
// texture.
const Texture* ResolveTexture(int32_t instanceID) {
  if (instanceID == 0) return nullptr;
  const Object* object = LookupObjectInMemory(instanceID);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), Texture::kStaticClassID)
             ? static_cast<const Texture*>(object)
             : nullptr;
}

// The decode values of a texture at an HDR value; the linear-space term only in linear colour space.
Vector4f DecodeValues(const Texture* texture, float hdr) {
  // A null texture is decoded as lightmap format 0, so the default cube gets usable values too.
  const bool linear = texture_device::GetActiveColorSpace() == 1;
  return GetTextureDecodeValuesScaled(texture != nullptr ? texture->GetLightmapFormat() : 0, linear, hdr);
}

// A 2D probe's unit axes and the half sizes of the rectangle it sees (its x and y scale, at least 0.01).
struct PlaneAxes {
  Vector3f right, up, forward;
  float width, height;
};
PlaneAxes PlaneOf(const ReflectionProbe& probe) {
  const Transform* transform = probe.transform;
  // Without a transform the plane faces along world z with half sizes of 1, matching GetPosition,
  // which then gives the origin.
  PlaneAxes plane{Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 1.0f, 1.0f};
  if (transform == nullptr) return plane;
  plane.right = transform->TransformDirection(Vector3f(1, 0, 0));
  plane.up = transform->TransformDirection(Vector3f(0, 1, 0));
  plane.forward = transform->TransformDirection(Vector3f(0, 0, 1));
  const Vector3f scale = transform->GetLossyScale();
  // The absolute value accepts mirrored objects, and the floor keeps later divisions finite: a
  // scale of -4 gives 4, a scale of 0 gives 0.01. RebuildArrays divides by both sizes and
  // RenderProbe divides width by height.
  plane.width = std::max(std::fabs(scale.x), 0.01f);
  plane.height = std::max(std::fabs(scale.y), 0.01f);
  return plane;
}

// Shared faces count as inside, so two equal boxes are each inside the other; the caller's order
// of tests then decides.
bool Inside(const MinMaxAABB& inner, const MinMaxAABB& outer) {
  return inner.m_Min.x >= outer.m_Min.x && inner.m_Min.y >= outer.m_Min.y && inner.m_Min.z >= outer.m_Min.z &&
         inner.m_Max.x <= outer.m_Max.x && inner.m_Max.y <= outer.m_Max.y && inner.m_Max.z <= outer.m_Max.z;
}

// The overlap volume, or -1 when the boxes do not meet.
float IntersectionVolume(const MinMaxAABB& a, const MinMaxAABB& b) {
  const Vector3f lo = Max(a.m_Min, b.m_Min), hi = Min(a.m_Max, b.m_Max);
  // Boxes that only touch pass this test and give a volume of 0, not -1, so a flat object lying in
  // or against a probe's box still counts as reached.
  if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return -1.0f;
  return (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
}

// A probe in the running for one object: its index into the cube arrays, its overlap volume with
// the object and its importance, which the sort and the blend weight both use.
struct Candidate {
  int32_t index;
  float weight;
  int32_t importance;
};

// Shader property IDs, looked up by name once when the struct is built. Index 0 and 1 of each
// array match the two entries of a ReflectionProbeBlend.
struct BlendNames {
  int32_t cube[2] = {GetPropertyNameID("orvex_SpecCube0"), GetPropertyNameID("orvex_SpecCube1")};
  int32_t hdr[2] = {GetPropertyNameID("orvex_SpecCube0_HDR"), GetPropertyNameID("orvex_SpecCube1_HDR")};
  int32_t boxMin[2] = {GetPropertyNameID("orvex_SpecCube0_BoxMin"), GetPropertyNameID("orvex_SpecCube1_BoxMin")};
  int32_t boxMax[2] = {GetPropertyNameID("orvex_SpecCube0_BoxMax"), GetPropertyNameID("orvex_SpecCube1_BoxMax")};
  int32_t position[2] = {GetPropertyNameID("orvex_SpecCube0_ProbePosition"),
                         GetPropertyNameID("orvex_SpecCube1_ProbePosition")};
};

// Objects the probes make for themselves: kept out of scenes, saving and the editor's lists.
constexpr int kProbeHideFlags = 61;

// Counts as frame 0 when there is no time manager.
int32_t FrameCount() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetFrameCount() : 0;
}

// GetCurrent is reached only when at least one quality level exists; with no settings at all
// realtime probes count as switched off.
bool RealtimeProbesEnabled() {
  const QualitySettings* quality = GetQualitySettingsPtr();
  return quality != nullptr && quality->GetQualitySettingsCount() > 0 && quality->GetCurrent().realtimeReflectionProbes;
}

// The value is passed on unclamped. Exactly 1 makes RenderFaces rebuild the arrays around its
// render, and Perform raises anything lower to one pass.
int32_t ReflectionBounces() {
  const RenderSettings* settings = GetRenderSettingsPtr();
  return settings != nullptr ? settings->m_ReflectionBounces : 1;
}

// Probe renders in progress, for whoever must tell them from other camera renders.
int32_t gProbeRendersInProgress = 0;

// What decides a probe texture's kind: textures of equal keys are interchangeable.
struct RenderDataKeySource {
  // Every field is 32 bits wide, so the struct has no padding. AcquireRenderData hashes its raw
  // bytes, and padding with undefined contents would give equal probes different keys. A bool or a
  // 64-bit field added here could break that.
  int32_t format;
  int32_t type;
  int32_t resolution;
  int32_t hdr;
  int32_t colorSpace;
  int32_t sRGB;
};

int32_t ProbeTextureFormat(const ReflectionProbe& probe) {
  const GfxDevice& device = GetGfxDevice();
  return static_cast<int32_t>(probe.hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat());
}

// True only for a non-HDR probe in linear colour space. The result is part of the pool key, so a
// colour space change leads to a new pair and not to a reused one.
bool ProbeSamplesSRGB(const ReflectionProbe& probe) {
  return texture_device::GetActiveColorSpace() == 1 && !probe.hdr;
}

// Glossy reflections read the convolved levels; a device that cannot sample a cube's levels gets none.
bool ProbeTexturesHaveMips() { return GetGraphicsCaps().shaderLevel > 20; }

// Makes both the pooled textures and a probe's own result, so the copy in Finish runs between
// textures of the same kind. The settings come before Create, since they describe the texture it
// allocates.
RenderTexture* MakeProbeTexture(const ReflectionProbe& probe) {
  auto* texture = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemTexture, CreationMode::Register));
  texture->Reset();
  const Transform* transform = probe.transform;
  const GameObject* owner = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
  texture->SetName(owner != nullptr ? owner->GetName() : "Reflection Probe");
  texture->SetHideFlags(kProbeHideFlags);
  texture->SetWidth(probe.resolution);
  texture->SetHeight(probe.resolution);
  texture->SetColorFormat(ProbeTextureFormat(probe));
  // Type 0 is a cube; any other type gets a 2D texture, the same split RebuildArrays and
  // RenderProbe use.
  texture->SetDimension(probe.type == 0 ? kTexDimCube : kTexDim2D);
  texture->SetSRGBReadWrite(ProbeSamplesSRGB(probe));
  texture->SetDepthFormat(0);
  const bool mips = ProbeTexturesHaveMips();
  texture->SetMipMap(mips);
  // The lower levels of a cube are written by the convolution, so they must not be generated from
  // the top level.
  texture->SetGenerateMips(false);
  // Trilinear filtering blends neighbouring levels, so a roughness that falls between two of them
  // shows no step.
  if (mips) texture->SetFilterMode(kTexFilterTrilinear);
  texture->Create();
  return texture;
}

// Takes the pointer by reference and clears it, so calling it again on the same pointer does
// nothing.
void DestroyProbeTexture(RenderTexture*& texture) {
  if (texture != nullptr) DestroySingleObject(texture);
  texture = nullptr;
}

}  // namespace

Vector3f ReflectionProbe::GetPosition() const {
  return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// The transform's rotation and scale play no part: the box stays aligned to the world axes. At
// position (1, 0, 0) with offset (0, 2, 0) and size (10, 10, 10) its centre is (1, 2, 0) and its
// extents are 5; a negative size gives the same box as a positive one.
AABB ReflectionProbe::GetBox() const { return AABB(GetPosition() + boxOffset, Abs(boxSize) * 0.5f); }

int32_t ReflectionProbe::GetTexture() const {
  switch (mode) {
    case 2: return customTexture;
    case 1: {
      // Before its first render result the arrays bind the built-in default cube (0 resolves to none).
      const Texture* own = hasRealtimeTexture ? ResolveTexture(realtimeTexture) : nullptr;
      return own != nullptr ? realtimeTexture : 0;
    }
    case 0: return bakedTexture;
    default: ORVEX_LOG_ERROR(FormatString("Unknown probe mode: %d", mode).c_str()); return 0;
  }
}

void ReflectionProbeRegistry::SetDefaultReflection(int32_t textureInstanceID, float hdr) {
  m_DefaultTexture = textureInstanceID;
  m_DefaultHDR = hdr;
  // The default blend holds a device texture ID and decode values worked out earlier, so it must
  // be refilled when its source changes.
  RebuildArrays();
}

// A probe added twice is stored once, but the arrays are rebuilt either way, so adding it again
// also brings in its changed fields.
void ReflectionProbeRegistry::AddProbe(ReflectionProbe& probe) {
  if (std::find(m_Probes.begin(), m_Probes.end(), &probe) == m_Probes.end()) m_Probes.push_back(&probe);
  RebuildArrays();
}

void ReflectionProbeRegistry::RemoveProbe(ReflectionProbe& probe) {
  m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), &probe), m_Probes.end());
  // No longer a valid index: the rebuild below visits only registered probes and would leave the
  // old value standing.
  probe.arrayIndex = -1;
  // Its requests would be skipped anyway; dropping them keeps no pointer to a probe that may go away.
  auto forProbe = [&](const ProbeUpdateRequest& request) { return request.probe == &probe; };
  m_Immediate.erase(std::remove_if(m_Immediate.begin(), m_Immediate.end(), forProbe), m_Immediate.end());
  m_TimeSliced.erase(std::remove_if(m_TimeSliced.begin(), m_TimeSliced.end(), forProbe), m_TimeSliced.end());
  // A probe removed between two time slices still holds a pooled pair; without this the pair would
  // stay marked as in use and never be handed out again.
  if (probe.renderData != nullptr) probe.renderData->available = true;
  probe.renderData = nullptr;
  probe.rendering = false;
  // Probes behind the removed one move up, so their array indices have to be assigned afresh.
  RebuildArrays();
}

ReflectionProbeRegistry::~ReflectionProbeRegistry() {
  // The textures and the camera are objects, and the probes their owners': at exit either may be gone
  // before this registry, so only its own records go.
  for (ProbeRenderData* data : m_Pool) delete data;
}

// Compares addresses only and never reads through the pointer.
bool ReflectionProbeRegistry::IsRegistered(const ReflectionProbe* probe) const {
  return std::find(m_Probes.begin(), m_Probes.end(), probe) != m_Probes.end();
}

int32_t ReflectionProbeRegistry::ScheduleProbeRender(ReflectionProbe& probe, int32_t timeSlicingMode,
                                                     RenderTexture* target, bool force) {
  // An unforced call leaves a render in progress alone. Update relies on this when it schedules
  // the every-frame probes again each time: a sliced render is not restarted before it has
  // finished.
  if (probe.rendering && !force) return probe.renderID;
  probe.rendering = false;
  // A forced restart gives the pair back to the pool; the next RenderFaces acquires one again.
  if (probe.renderData != nullptr) probe.renderData->available = true;
  probe.renderData = nullptr;
  probe.targetTexture = target;
  const bool registered = IsRegistered(&probe);
  if (timeSlicingMode == 2) {
    probe.individualUpdate = true;
    // At most one complete update per probe waits in the immediate list.
    const bool queued = std::any_of(m_Immediate.begin(), m_Immediate.end(), [&](const ProbeUpdateRequest& request) {
      return request.probe == &probe && request.type == ProbeUpdateRequest::kCompleteUpdate;
    });
    // Only realtime probes are queued here, and only registered ones, since Perform drops requests
    // of any other probe.
    if (probe.mode == 1 && registered && !queued) {
      m_Immediate.push_back(ProbeUpdateRequest{ProbeUpdateRequest::kCompleteUpdate, &probe, 63});
      probe.rendering = true;
    }
  } else if (registered) {
    if (timeSlicingMode == 1) {
      // One bit per face: the masks are 1, 2, 4, 8, 16 and 32, which together make the 63 used for
      // all faces.
      for (int32_t face = 0; face < 6; ++face)
        m_TimeSliced.push_back(ProbeUpdateRequest{ProbeUpdateRequest::kRenderFaces, &probe, 1 << face});
    } else {
      m_TimeSliced.push_back(ProbeUpdateRequest{ProbeUpdateRequest::kRenderFaces, &probe, 63});
    }
    // The queue is first in, first out, so these two run after all the faces queued above: the
    // convolution reads finished faces, and Finish publishes convolved levels.
    m_TimeSliced.push_back(ProbeUpdateRequest{ProbeUpdateRequest::kConvolve, &probe, 63});
    m_TimeSliced.push_back(ProbeUpdateRequest{ProbeUpdateRequest::kFinish, &probe, 63});
    probe.rendering = true;
  }
  // The ID is a frame number, not a unique handle: two probes scheduled in the same frame get the
  // same one.
  probe.renderID = FrameCount();
  return probe.renderID;
}

// Has to run once a frame for sliced renders to advance. Scheduling comes before the check of the
// quality setting, so probes may be queued while it is off, but the rendering flag keeps a waiting
// probe from being queued again every frame.
bool ReflectionProbeRegistry::Update() {
  const std::vector<ReflectionProbe*> probes = m_Probes;
  for (ReflectionProbe* probe : probes)
    if (probe->mode == 1 && probe->refreshMode == 1) ScheduleProbeRender(*probe, probe->timeSlicingMode, nullptr, false);
  // Picks up probes that moved or changed their fields since the last frame, even when realtime
  // rendering is off.
  RebuildArrays();
  const bool enabled = RealtimeProbesEnabled();
  m_LastRealtimeSetting = enabled ? 1 : 0;
  // Switched off, the queues wait for the setting to come back.
  if (!enabled) return false;
  bool finished = false;
  // The list is emptied before its requests run, so a request queued during one of these renders
  // waits for the next Update and cannot disturb this loop.
  const std::vector<ProbeUpdateRequest> immediate = std::move(m_Immediate);
  m_Immediate.clear();
  for (const ProbeUpdateRequest& request : immediate) finished |= Perform(request);
  // All probes share this queue and one request leaves it per call. A probe rendering one face at
  // a time takes 6 + 1 + 1 = 8 calls, and two such probes take 16; with all faces at once a probe
  // takes 3.
  if (!m_TimeSliced.empty()) {
    const ProbeUpdateRequest request = m_TimeSliced.front();
    m_TimeSliced.pop_front();
    finished |= Perform(request);
  }
  return finished;
}

// Reports true only when a Finish completed; drawing and convolving steps return false. The
// registration check comes before the probe is read through the pointer.
bool ReflectionProbeRegistry::Perform(const ProbeUpdateRequest& request) {
  if (request.probe == nullptr || !IsRegistered(request.probe)) return false;
  ReflectionProbe& probe = *request.probe;
  switch (request.type) {
    case ProbeUpdateRequest::kRenderFaces: RenderFaces(probe, request.faceMask); return false;
    case ProbeUpdateRequest::kConvolve: Convolve(probe, request.faceMask); return false;
    case ProbeUpdateRequest::kFinish: return Finish(probe);
    case ProbeUpdateRequest::kCompleteUpdate: {
      // Each bounce sees the others' results of the bounce before.
      bool finished = false;
      // A bounce count of 0 or less still renders once. Finish gives the texture pair back each
      // time, so each pass acquires one again, and it rebuilds the arrays, which lets the next
      // pass reflect the result of this one.
      for (int32_t bounce = 0, count = std::max(ReflectionBounces(), 1); bounce < count; ++bounce) {
        RenderFaces(probe, 63);
        Convolve(probe, 63);
        finished |= Finish(probe);
      }
      return finished;
    }
    default: return false;
  }
}

// Hands out a free pair with an equal key, or makes a new one. The pool grows when no free pair
// matches, and pairs of a kind no longer used stay until ReleaseRenderData.
ProbeRenderData* ReflectionProbeRegistry::AcquireRenderData(const ReflectionProbe& probe) {
  const RenderDataKeySource source{ProbeTextureFormat(probe),
                                   probe.type,
                                   probe.resolution,
                                   probe.hdr ? 1 : 0,
                                   texture_device::GetActiveColorSpace(),
                                   ProbeSamplesSRGB(probe) ? 1 : 0};
  // These serve as the hash's seeds as well as its outputs, so they must start at fixed values for
  // equal sources to give equal keys.
  uint64_t hash[2] = {0, 0};
  SpookyHash::Hash128(&source, sizeof(source), &hash[0], &hash[1]);
  Hash128 key;
  std::memcpy(key.bytes, hash, sizeof(key.bytes));
  for (ProbeRenderData* data : m_Pool) {
    if (data->available && data->key == key) {
      data->available = false;
      return data;
    }
  }
  // A new record starts with available false, so it already belongs to the caller.
  auto* data = new ProbeRenderData;
  data->key = key;
  data->render = MakeProbeTexture(probe);
  data->convolution = MakeProbeTexture(probe);
  m_Pool.push_back(data);
  return data;
}

void ReflectionProbeRegistry::ReleaseRenderData(bool destroyTextures) {
  // The records are deleted below, so the probes must let go of them first; the next RenderFaces
  // sees the null pointer and acquires a new pair.
  for (ReflectionProbe* probe : m_Probes) probe->renderData = nullptr;
  for (ProbeRenderData* data : m_Pool) {
    if (destroyTextures && data->owned) {
      DestroyProbeTexture(data->render);
      DestroyProbeTexture(data->convolution);
    }
    delete data;
  }
  m_Pool.clear();
}

// The camera's object is remembered by instance ID, not by pointer. If something destroyed it, the
// lookup finds nothing and a new one is made. The result can be null, which RenderProbe checks.
Camera* ReflectionProbeRegistry::GetProbeCaptureCamera() {
  Object* object = m_CameraObject != 0 ? LookupObjectInMemory(m_CameraObject) : nullptr;
  auto* owner = object != nullptr && object->GetCachedClassID() == kClassIDGameObject ? static_cast<GameObject*>(object) : nullptr;
  if (owner == nullptr) {
    owner = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kProbeHideFlags, "Transform", "Camera", nullptr);
    if (owner == nullptr) return nullptr;
    m_CameraObject = owner->GetInstanceID();
    auto* made = static_cast<Camera*>(owner->QueryComponentByExactClassID(kClassIDCamera));
    // Rendered on demand only: the camera manager's walk never picks it up.
    if (made != nullptr) made->SetEnabled(false);
  }
  return static_cast<Camera*>(owner->QueryComponentByExactClassID(kClassIDCamera));
}

void ReflectionProbeRegistry::RenderFaces(ReflectionProbe& probe, int32_t faceMask) {
  // Acquired at the first face and kept until Finish, so faces drawn in separate frames collect in
  // the same texture.
  if (probe.renderData == nullptr) probe.renderData = AcquireRenderData(probe);
  // With one bounce the probe sees the others as they are now.
  const bool oneBounce = ReflectionBounces() == 1;
  if (oneBounce) RebuildArrays();
  RenderProbe(probe, probe.renderData->render, faceMask);
  if (oneBounce) RebuildArrays();
}

// Does nothing for a 2D probe, for a texture with a single level, or when no RenderFaces came
// before to acquire the pair.
void ReflectionProbeRegistry::Convolve(ReflectionProbe& probe, int32_t faceMask) {
  ProbeRenderData* data = probe.renderData;
  if (data == nullptr || data->render == nullptr || data->render->GetDimension() != kTexDimCube) return;
  if (data->render->GetMipmapCount() > 1) CubemapGPUConvolution(data->render, data->convolution, 1, faceMask, 1, 1, false);
}

// The last step of a render: completes the convolution, copies the pooled result to where it is
// wanted, publishes it through the arrays and frees the pair. It returns false only when the probe
// holds no pair.
bool ReflectionProbeRegistry::Finish(ReflectionProbe& probe) {
  ProbeRenderData* data = probe.renderData;
  if (data == nullptr) return false;
  RenderTexture* result = data->render;
  const bool cube = result != nullptr && result->GetDimension() == kTexDimCube;
  if (cube && result->GetMipmapCount() > 1) CubemapGPUConvolution(result, data->convolution, 1, 63, 2, -1, true);
  // A cube is copied level by level and face by face; a 2D probe's one image takes a plain copy, which
  // leaves the default target active again as the cube copy does.
  const auto copy = [&](RenderTexture* into) {
    if (cube) {
      CubemapGPUBlend(result, result, into, 1.0f);
    } else if (result != nullptr) {
      BlitTexture(result, into);
      RenderTexture::SetActive(nullptr, 0, -1, 0);
    }
  };
  if (probe.targetTexture != nullptr) {
    copy(probe.targetTexture);
    // With a caller's target the probe keeps no result of its own. Its realtime texture is
    // destroyed and its ID set to 0, so GetTexture yields 0 and the arrays fall back to the
    // built-in default.
    Object* own = probe.realtimeTexture != 0 ? LookupObjectInMemory(probe.realtimeTexture) : nullptr;
    if (own != nullptr) DestroySingleObject(own);
    probe.realtimeTexture = 0;
  } else if (result != nullptr) {
    // The probe's texture is reused from render to render, which keeps its instance ID stable. A
    // new one is made only when the ID is 0, no longer resolves, or names something other than a
    // render texture.
    Object* existing = probe.realtimeTexture != 0 ? LookupObjectInMemory(probe.realtimeTexture) : nullptr;
    RenderTexture* own = existing != nullptr && existing->GetCachedClassID() == kClassIDRenderTexture
                             ? static_cast<RenderTexture*>(existing)
                             : nullptr;
    if (own == nullptr) {
      own = MakeProbeTexture(probe);
      probe.realtimeTexture = own->GetInstanceID();
    }
    copy(own);
    probe.hasRealtimeTexture = true;
    probe.lastRenderedFrame = FrameCount();
  }
  // Also with a target: left set, an unforced schedule would never queue the probe again.
  probe.rendering = false;
  // Comes after the copy and the new texture ID, because objects and later probe renders see the
  // result only through the arrays.
  RebuildArrays();
  probe.individualUpdate = false;
  // From here another probe may take the pair, so this probe must drop its pointer as well.
  data->available = true;
  probe.renderData = nullptr;
  return true;
}

void ReflectionProbeRegistry::RenderProbe(ReflectionProbe& probe, RenderTexture* target, int32_t faceMask) {
  Camera* camera = GetProbeCaptureCamera();
  // Returns before any state is touched; past this point the shadow distance and the render
  // counter have to be restored at the end.
  if (camera == nullptr || target == nullptr) return;
  Transform* eye = camera->GetGameObject().GetTransform();
  // A cube's faces are drawn along the world axes, whatever the probe's own rotation. This also
  // clears the rotation a 2D probe left on the shared camera, as the next line clears its
  // orthographic mode.
  eye->SetRotation(Quaternionf::identity());
  camera->SetOrthographic(false);
  QualitySettings* quality = GetQualitySettingsPtr();
  const bool haveQuality = quality != nullptr && quality->GetQualitySettingsCount() > 0;
  // The shadow distance is a global quality setting, so it is saved here and put back after the
  // render; otherwise the probe's value would carry over to other cameras.
  const float savedShadowDistance = haveQuality ? quality->GetCurrentShadowDistance() : 0.0f;
  if (haveQuality) quality->SetShadowDistance(probe.shadowDistance);
  camera->SetNear(probe.nearClip);
  camera->SetFar(probe.farClip);
  camera->SetClearFlags(probe.clearFlags);
  // Through bytes, as a stored colour would be.
  auto byte = [](float v) { return static_cast<float>(static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f; };
  camera->SetBackgroundColor(
      ColorRGBAf(byte(probe.backgroundColor.r), byte(probe.backgroundColor.g), byte(probe.backgroundColor.b), 1.0f));
  camera->SetCullingMask(probe.cullingMask);
  camera->SetAspect(1.0f);
  ++gProbeRendersInProgress;
  if (probe.type == 0) {
    eye->SetPosition(probe.GetPosition());
    camera->RenderOnDemandToCubemap(target, static_cast<uint32_t>(faceMask), nullptr, nullptr);
  } else {
    // A 2D probe sees what lies in front of it from just before its plane, looking back along its forward
    // axis upside down, over the rectangle its x and y scale span; one render fills the whole target.
    const PlaneAxes plane = PlaneOf(probe);
    // Standing nearClip ahead of the plane and looking back puts the camera's near plane on the
    // probe's own plane.
    eye->SetPosition(probe.GetPosition() + plane.forward * probe.nearClip);
    Quaternionf look = Quaternionf::identity();
    // When no rotation can be built from the axes, the identity set above stays.
    if (LookRotationToQuaternion(-plane.forward, -plane.up, look)) eye->SetRotation(look);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera->SetOrthographic(true);
    // The orthographic size is half the view's height and the aspect widens it: a scale of (4, 2)
    // gives size 2 and aspect 2, so the view reaches 4 units to each side and 2 up and down.
    camera->SetOrthographicSize(plane.height);
    camera->SetAspect(plane.width / plane.height);
    camera->SetTargetTexture(target);
    camera->RenderOnDemand(Camera::kRenderSetTarget, nullptr, "");
    // The pooled texture may go to another probe: the camera keeps no reference to it.
    camera->SetTargetTexture(nullptr);
  }
  --gProbeRendersInProgress;
  if (haveQuality) quality->SetShadowDistance(savedShadowDistance);
}

int32_t ReflectionProbeRegistry::GetDefaultReflectionTexture() const {
  const Texture* texture = ResolveTexture(m_DefaultTexture);
  return texture != nullptr ? static_cast<int32_t>(texture->GetTextureID())
                            : static_cast<int32_t>(GetDefaultTextureID(kTexDimCube));
}

Vector4f ReflectionProbeRegistry::GetDefaultDecodeValues() const {
  return DecodeValues(ResolveTexture(m_DefaultTexture), m_DefaultHDR);
}

// Boxes and data are pushed together, so one index serves both arrays; cube and 2D probes are
// numbered separately, each from 0. Positions, device texture IDs and decode values are copied,
// which is why each change to the probes or the default ends with a call to this.
void ReflectionProbeRegistry::RebuildArrays() {
  m_CubeBoxes.clear();
  m_CubeData.clear();
  m_TwoDPlacements.clear();
  m_TwoDData.clear();
  for (ReflectionProbe* probe : m_Probes) {
    const Texture* texture = ResolveTexture(probe->GetTexture());
    const int32_t dimension = probe->type == 0 ? kTexDimCube : kTexDim2D;
    const int32_t id = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID())
                                          : static_cast<int32_t>(GetDefaultTextureID(dimension));
    if (probe->type == 0) {
      probe->arrayIndex = static_cast<int32_t>(m_CubeBoxes.size());
      m_CubeBoxes.push_back(probe->GetBox());
      m_CubeData.push_back(CubeData{id, DecodeValues(texture, m_DefaultHDR), probe->GetPosition(),
                                    probe->boxProjection ? 1.0f : 0.0f, probe->importance});
    } else {
      probe->arrayIndex = static_cast<int32_t>(m_TwoDPlacements.size());
      const PlaneAxes plane = PlaneOf(*probe);
      m_TwoDPlacements.push_back(TwoDPlacement{probe->GetPosition(), plane.forward});
      // Dividing by the half sizes makes a dot product with these axes run from -1 to 1 across the
      // rectangle: with a width of 2, a point 2 units to the right of the centre gives 1.
      m_TwoDData.push_back(
          TwoDData{plane.right / plane.width, plane.up / plane.height, id, DecodeValues(texture, m_DefaultHDR)});
    }
  }
  // The default reflection has no bounds, so both entries get an infinite box and no box
  // projection.
  const float inf = std::numeric_limits<float>::infinity();
  for (ReflectionProbeEntry& entry : m_DefaultBlend.probes) {
    entry.boxCenter = Vector3f(0, 0, 0);
    entry.boxExtents = Vector3f(inf, inf, inf);
    entry.textureID = GetDefaultReflectionTexture();
    entry.hdr = GetDefaultDecodeValues();
    entry.position = Vector3f(0, 0, 0);
    entry.boxProjection = 0.0f;
  }
  m_DefaultBlend.weight = 1.0f;
}

void ReflectionProbeRegistry::GetBlendForObject(const AABB& objectBox, int32_t anchor, int32_t usage,
                                                ReflectionProbeBlend& out) const {
  // Starting from the default blend makes each early return below valid, and leaves the default in
  // the second entry when only one probe is found.
  out = m_DefaultBlend;
  if (m_CubeBoxes.empty()) return;
  AABB box = objectBox;
  dynamic_array<Candidate> candidates(kMemTempAlloc);  // per drawn object: kept off the general heap
  int32_t mode = usage;
  const Object* anchorObject = anchor != 0 ? LookupObjectInMemory(anchor) : nullptr;
  if (anchorObject != nullptr && anchorObject->GetCachedClassID() == kClassIDTransform) {
    const Transform* transform = static_cast<const Transform*>(anchorObject);
    // An anchor that carries a cube probe selects that probe outright, without an overlap test.
    // Mode 3 then keeps the weight at 1, and the search by volume is skipped.
    for (const ReflectionProbe* probe : m_Probes) {
      if (probe->transform == transform && probe->type == 0 && probe->arrayIndex >= 0 &&
          static_cast<size_t>(probe->arrayIndex) < m_CubeData.size()) {
        candidates.push_back(Candidate{probe->arrayIndex, 1.0f, probe->importance});
        mode = 3;
        break;
      }
    }
    // An anchor without a probe moves the object's box, so the overlap and the distances are
    // measured from the anchor with the object's own extents.
    if (candidates.empty()) box.m_Center = transform->GetPosition();
  }
  const MinMaxAABB object(box);
  if (candidates.empty()) {
    for (size_t i = 0; i < m_CubeBoxes.size(); ++i) {
      const float volume = IntersectionVolume(MinMaxAABB(m_CubeBoxes[i]), object);
      if (volume < 0.0f) continue;
      // The floor keeps a merely touched probe above zero, since a second weight of 0 means below
      // that there is no second probe.
      candidates.push_back(Candidate{static_cast<int32_t>(i), std::max(volume, 1e-5f), m_CubeData[i].importance});
    }
  }
  if (candidates.empty()) return;
  std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
    // Importance outranks overlap: a probe of importance 2 that only touches the object comes
    // before one of importance 1 that encloses it.
    if (a.importance != b.importance) return a.importance > b.importance;
    const float d = a.weight - b.weight;
    if (d * d > 1e-5f) return a.weight > b.weight;
    const Vector3f da = m_CubeBoxes[static_cast<size_t>(a.index)].m_Center - box.m_Center;
    const Vector3f db = m_CubeBoxes[static_cast<size_t>(b.index)].m_Center - box.m_Center;
    return Dot(da, da) < Dot(db, db);
  });
  for (size_t e = 0; e < 2 && e < candidates.size(); ++e) {
    const size_t i = static_cast<size_t>(candidates[e].index);
    const CubeData& data = m_CubeData[i];
    out.probes[e] = ReflectionProbeEntry{m_CubeBoxes[i].m_Center, m_CubeBoxes[i].m_Extent, data.textureID,
                                         data.hdr,            data.position,          data.boxProjection};
  }

  const Vector3f& x = box.m_Extent;
  // Extents are half sizes, hence the 8: extents (1, 2, 3) give 48, which is 2 * 4 * 6. A flat
  // object has no volume, and the floor matches the one on the overlap, so the share becomes 1e-5
  // / 1e-5 = 1 instead of a division by zero.
  const float volume = std::max(8.0f * x.x * x.y * x.z, 1e-5f);
  const float c0 = candidates[0].weight;
  const float c1 = candidates.size() > 1 ? candidates[1].weight : 0.0f;
  const float w = c0 / volume;
  float weight = 1.0f;
  // The weight belongs to the first entry. In mode 3 it stays 1 even when a second probe was
  // found.
  if (mode != 3) {
    if (c1 > 0.0f) {
      const int32_t i0 = candidates[0].importance, i1 = candidates[1].importance;
      if (i1 < i0) {
        // The more important probe counts by the share of the object it covers, and the other
        // fills the rest: an overlap of 6 with an object of volume 8 gives 0.75.
        weight = w;
      } else if (i1 == i0) {
        const MinMaxAABB first(m_CubeBoxes[static_cast<size_t>(candidates[0].index)]);
        const MinMaxAABB second(m_CubeBoxes[static_cast<size_t>(candidates[1].index)]);
        // With equal importance, a first probe nested in the second again counts by its share of
        // the object. Boxes that are not nested split by overlap, so 6 and 2 give 6 / 8 = 0.75.
        // When the second lies inside the first, the second gets its own share: an overlap of 2
        // with a volume of 8 leaves the first 0.75.
        if (Inside(first, second)) weight = w;
        else if (!Inside(second, first)) weight = c0 / (c0 + c1);
        else weight = 1.0f - c1 / volume;
      } else {
        weight = 1.0f - c1 / volume;
      }
    } else {
      // For a lone probe with usage 2 the second entry is still the default reflection, so an
      // object half outside the probe's box gets half of each.
      weight = usage == 2 ? std::clamp(w, 0.0f, 1.0f) : 1.0f;
    }
  }
  out.weight = weight;

  for (ReflectionProbeEntry& entry : out.probes) {
    // Default entries have no projection and are skipped here, so their infinite boxes are never
    // recomputed.
    if (entry.boxProjection == 0.0f) continue;
    // The projection box is enlarged to hold the whole object: a box from -5 to 5 on x and an
    // object from 4 to 7 give -5 to 7, so centre 1 and extent 6. Only this object's copy changes,
    // not the registry's box.
    MinMaxAABB grown(AABB(entry.boxCenter, entry.boxExtents));
    grown.Encapsulate(object.m_Min);
    grown.Encapsulate(object.m_Max);
    entry.boxCenter = grown.GetCenter();
    entry.boxExtents = grown.GetExtent();
  }
}

ReflectionProbeRegistry& GetReflectionProbeRegistry() {
  // Built on the first call; the constructor already rebuilds the arrays and so asks for the
  // default texture then.
  static ReflectionProbeRegistry registry;
  return registry;
}

void ClearReflectionProbeBlend(ReflectionProbeBlend& blend) { blend = ReflectionProbeBlend{}; }

void SetupRendererReflectionProbes(const BaseRenderer& renderer, const AABB& object, const ReflectionProbeBlend& defaults,
                                   ReflectionProbeBlend& out) {
  if (renderer.GetReflectionProbeUsage() > 0)
    GetReflectionProbeRegistry().GetBlendForObject(object, renderer.GetProbeAnchor(), renderer.GetReflectionProbeUsage(),
                                                   out);
  else
    out = defaults;
}

void SetReflectionProbeProperties(const ReflectionProbeBlend& blend, ShaderPassContext& state) {
  // The property names are looked up on the first call only, since this runs for each changed
  // blend.
  static const BlendNames names;
  // The vectors are built-in values: programs read those from the device, never from a sheet.
  Vector4f* builtins = HasGfxDevice() ? GetGfxDevice().GetBuiltinParamValues().vectors : nullptr;
  constexpr int kFirst[2] = {kBuiltinVectorSpecCube0HDR, kBuiltinVectorSpecCube1HDR};
  for (int e = 0; e < 2; ++e) {
    const ReflectionProbeEntry& entry = blend.probes[e];
    // Shaders receive corners, not centre and extents; the infinite extents of a default entry
    // become infinite corners.
    const Vector3f lo = entry.boxCenter - entry.boxExtents, hi = entry.boxCenter + entry.boxExtents;
    // The spare fourth components carry scalars: the blend weight travels in the first probe's box
    // minimum, and each probe's projection flag in its position.
    const Vector4f boxMin(lo.x, lo.y, lo.z, e == 0 ? blend.weight : 1.0f), boxMax(hi.x, hi.y, hi.z, 1.0f);
    const Vector4f position(entry.position.x, entry.position.y, entry.position.z, entry.boxProjection);
    state.properties->SetTextureID(names.cube[e], entry.textureID, kTexDimCube);
    state.properties->SetVector(names.hdr[e], entry.hdr, false);
    state.properties->SetVector(names.boxMin[e], boxMin, false);
    state.properties->SetVector(names.boxMax[e], boxMax, false);
    state.properties->SetVector(names.position[e], position, false);
    if (builtins != nullptr) {
      // Each probe's values lie in the order HDR, box max, box min, position.
      builtins[kFirst[e] + 0] = entry.hdr;
      builtins[kFirst[e] + 1] = boxMax;
      builtins[kFirst[e] + 2] = boxMin;
      builtins[kFirst[e] + 3] = position;
    }
  }
}

bool ApplyRendererReflectionProbes(const BaseRenderer& renderer, ShaderPassContext& state, DrawCallBatcher& batcher,
                                   ReflectionProbeBinding& binding) {
  ReflectionProbeBlend blend;
  const ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
  SetupRendererReflectionProbes(renderer, renderer.GetTransformInfo().worldAABB, registry.GetDefaultBlend(), blend);
  // Comparing bytes works because the blend consists of 4-byte members without padding, two
  // entries of 60 bytes and a weight. The written flag makes the first object write its blend even
  // if it equals the binding's zeroed start value. Skipping equal blends lets neighbouring objects
  // stay in one batch.
  if (binding.written && std::memcmp(&blend, &binding.blend, sizeof(blend)) == 0) return false;
  // The pending instances draw with the sheet as it is when they are flushed.
  batcher.Flush();
  SetReflectionProbeProperties(blend, state);
  // Remembered only after the properties are written, so the binding describes what the sheet
  // holds; anything else that writes these properties would make the comparison above wrong.
  binding.blend = blend;
  binding.written = true;
  return true;
}
