/*
 * Fades flares by testing whether their source is visible from the current camera. Flare
 * components, and lights through the hooks set in InitializeClass, hold an integer handle to a
 * slot in one shared manager and push their state into it. A flare layer gives its camera a
 * brightness array that matches the slot array index for index. DrawFlares starts the work:
 * UpdateOcclusion splits the used slots into jobs, and the main thread waits until they have
 * stepped the brightness values.
 */
#include "Runtime/Camera/LensFlare.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/RaycastHit.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(LensFlare)
ORVEX_DEFINE_VIRTUAL_TRANSFERS(FlareLayer)

namespace {

LensFlareManager* gFlareManager = nullptr;

void HandleFlareTransformChanged(Object* receiver, int32_t, MessageData*) {
  static_cast<LensFlare*>(receiver)->UpdateFlare();
}

Camera* CameraOf(const Behaviour& behaviour) {
  GameObject* gameObject = behaviour.GetGameObjectPtr();
  return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentByExactClassID(kClassIDCamera)) : nullptr;
}

// One occlusion job's flares for the current camera.
struct OcclusionJob {
  Vector3f cameraPosition;
  float farPlane;
  int32_t count;
  // The pointers lead into the manager's slot and brightness arrays, so neither array may grow
  // while a job runs. The step is already scaled by the frame time.
  struct Item {
    const FlareSlot* slot;
    float* brightness;
    Vector3f viewport;
    float step;
  } items[LensFlareManager::kFlaresPerOcclusionJob];
};

// Reads shared slots and writes one brightness float per item. No two items share an index, so the
// jobs need no lock.
void OcclusionJobFunction(void* data) {
  auto* job = static_cast<OcclusionJob*>(data);
  IRaycast* raycast = GetIRaycast();
  for (int32_t i = 0; i < job->count; ++i) {
    const OcclusionJob::Item& item = job->items[i];
    const FlareSlot& slot = *item.slot;
    const Vector3f& v = item.viewport;
    // A point behind the camera projects mirrored, possibly into the view: it is not in view.
    const bool inDepth = v.z > 0.0f && (slot.directional || v.z < job->farPlane);
    // The edges are excluded: x = 0 or x = 1 counts as out of view. Rays are cast only for points
    // that pass, and without a raycast module being in view is enough.
    float target = inDepth && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f ? 1.0f : 0.0f;
    if (target == 1.0f && raycast != nullptr) {
      RaycastHit hit{};
      // Ignored layers become the zero bits of the ray mask: 6 (binary 110) gives 0xFFFFFFF9, so
      // layers 1 and 2 do not stop the ray.
      const uint32_t mask = ~slot.ignoreLayers;
      if (slot.directional) {
        const Vector3f d = -slot.positionOrDirection;
        if (raycast->Raycast(Ray(job->cameraPosition, d), mask, 0, hit, 10000.0f)) target = 0.0f;
      } else {
        const Vector3f towards = slot.positionOrDirection - job->cameraPosition;
        const float distance = Magnitude(towards);
        // The distance test comes first because it guards the division when the camera sits
        // exactly on the source. Limiting the ray to that distance keeps colliders behind the
        // source from hiding it.
        if (distance > 0.0f && raycast->Raycast(Ray(job->cameraPosition, towards / distance), mask, 0, hit, distance))
          target = 0.0f;
      }
    }
    *item.brightness = StepFlareBrightness(*item.brightness, target, item.step);
  }
}

}  // namespace

// With step 0.2, brightness 0.5 goes up to 0.7 or down to 0.4. The limits are 0 and 1, not the
// target, which suits the occlusion job because it passes just those two targets.
float StepFlareBrightness(float brightness, float target, float step) {
  if (target > brightness) return std::min(1.0f, brightness + step);
  if (target < brightness) return std::max(0.0f, brightness - step * 0.5f);
  return brightness;
}

// LensFlare

LensFlare::~LensFlare() = default;

void LensFlare::Reset() {
  Super::Reset();
  m_Color = ColorRGBAf(1, 1, 1, 0);
  m_Brightness = 1.0f;
  m_FadeSpeed = 3.0f;
  m_IgnoreLayers.m_Bits = 6;
  m_Directional = false;
}

void LensFlare::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  if ((mode & 1) == 0) UpdateFlare();
}

int32_t AddFlareHook() { return LensFlareManager::Instance().CreateSlot(); }
void UpdateFlareHook(int32_t index, int32_t flare, const Vector3f& positionOrDirection, bool directional,
                     const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float brightness, float fadeSpeed) {
  LensFlareManager::Instance().SetSlot(index, flare, positionOrDirection, directional, color, layerMask, ignoreLayers,
                                       brightness, fadeSpeed);
}
void DeleteFlareHook(int32_t index) { LensFlareManager::Instance().FreeSlot(index); }

void LensFlare::InitializeClass() {
  // Lights that carry a flare hold slots of the same manager.
  LightEffectHooks hooks = GetLightEffectHooks();
  // Starting from the current hooks keeps the halo entries, because SetLightEffectHooks replaces
  // the whole set.
  hooks.addFlare = &AddFlareHook;
  hooks.updateFlare = &UpdateFlareHook;
  hooks.deleteFlare = &DeleteFlareHook;
  SetLightEffectHooks(hooks);
  GameObject::RegisterMessageHandler(kClassIDLensFlare, Messages::kOnTransformChanged, &HandleFlareTransformChanged,
                                     kMessageParamInt);
}

// An existing handle is reused, so a second call does not take another slot. UpdateFlare must come
// after, since it needs the handle.
void LensFlare::AddToManager() {
  if (m_Handle == -1) m_Handle = LensFlareManager::Instance().CreateSlot();
  UpdateFlare();
}

void LensFlare::RemoveFromManager() {
  if (m_Handle == -1) return;
  LensFlareManager::Instance().FreeSlot(m_Handle);
  // Clearing the handle matters because the manager may give the same index to another flare.
  m_Handle = -1;
}

void LensFlare::UpdateFlare() {
  if (m_Handle == -1) return;
  GameObject* gameObject = GetGameObjectPtr();
  Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  Vector3f where(0, 0, 0);
  if (transform != nullptr) where = m_Directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
  // The modulo keeps the shift below 32: layer 5 gives 0x20, and 33 would give the same bit as
  // layer 1.
  const uint32_t layerBit = 1u << ((gameObject != nullptr ? gameObject->GetLayer() : 0) % 32);
  LensFlareManager::Instance().SetSlot(m_Handle, m_Flare.GetInstanceID(), where, m_Directional, m_Color, layerBit,
                                       m_IgnoreLayers.m_Bits, m_Brightness, m_FadeSpeed);
}

// FlareLayer

FlareLayer::~FlareLayer() = default;

void FlareLayer::AddToManager() {
  if (Camera* camera = CameraOf(*this)) LensFlareManager::Instance().AttachCamera(*camera);
}

void FlareLayer::RemoveFromManager() {
  if (Camera* camera = CameraOf(*this)) LensFlareManager::Instance().DetachCamera(*camera);
}

bool HasEnabledFlareLayer(const Camera& camera) {
  GameObject* gameObject = camera.GetGameObjectPtr();
  if (gameObject == nullptr) return false;
  auto* layer = static_cast<FlareLayer*>(gameObject->QueryComponentByExactClassID(kClassIDFlareLayer));
  return layer != nullptr && layer->GetEnabled();
}

// LensFlareManager

LensFlareManager::LensFlareManager() : m_Slots(kMemRenderer) {}

LensFlareManager::~LensFlareManager() {
  if (m_Material != nullptr) DestroySingleObject(m_Material);
}

LensFlareManager& LensFlareManager::Instance() {
  // There is no lock, so the first call must not race with another thread. A call after
  // CleanupLensFlareManager makes a new, empty manager.
  if (gFlareManager == nullptr) gFlareManager = NewObjectWithLabel<LensFlareManager>(kMemRenderer, __FILE__, __LINE__);
  return *gFlareManager;
}

void CleanupLensFlareManager() {
  DeleteObjectWithLabel(gFlareManager, kMemRenderer);
  gFlareManager = nullptr;
}

// Takes the lowest free index before growing the array. Either way every attached camera gets a
// zero at that index, which keeps the arrays equally long and stops a new flare from inheriting an
// old one's fade.
int32_t LensFlareManager::CreateSlot() {
  for (size_t i = 0; i < m_Slots.size(); ++i) {
    if (m_Slots[i].used) continue;
    m_Slots[i] = FlareSlot();
    for (auto& [camera, brightness] : m_CameraBrightness) brightness[i] = 0.0f;
    return static_cast<int32_t>(i);
  }
  m_Slots.push_back(FlareSlot());
  for (auto& [camera, brightness] : m_CameraBrightness) brightness.push_back(0.0f);
  return static_cast<int32_t>(m_Slots.size() - 1);
}

void LensFlareManager::SetSlot(int32_t handle, int32_t flare, const Vector3f& positionOrDirection, bool directional,
                               const ColorRGBAf& color, uint32_t layerBit, uint32_t ignoreLayers, float brightness,
                               float fadeSpeed) {
  // Rejects -1 and indices past the end. The used flag is not written below, so setting a freed
  // slot does not bring it back.
  if (handle < 0 || static_cast<size_t>(handle) >= m_Slots.size()) return;
  FlareSlot& slot = m_Slots[static_cast<size_t>(handle)];
  slot.flare = flare;
  slot.positionOrDirection = positionOrDirection;
  slot.directional = directional;
  slot.color = color;
  slot.layerBit = layerBit;
  slot.ignoreLayers = ignoreLayers;
  slot.brightness = brightness;
  slot.fadeSpeed = fadeSpeed;
}

// The slot is only marked free; removing it would shift the indices that other flares hold as
// handles.
void LensFlareManager::FreeSlot(int32_t handle) {
  if (handle >= 0 && static_cast<size_t>(handle) < m_Slots.size()) m_Slots[static_cast<size_t>(handle)].used = false;
}

void LensFlareManager::AttachCamera(const Camera& camera) {
  dynamic_array<float>& brightness = m_CameraBrightness.try_emplace(&camera, kMemRenderer).first->second;
  // Shrinking to zero first makes the next call write 0 to each element; an array kept from an
  // earlier attach would otherwise keep its old values.
  brightness.resize_initialized(0);
  brightness.resize_initialized(m_Slots.size(), 0.0f);
}

void LensFlareManager::DetachCamera(const Camera& camera) { m_CameraBrightness.erase(&camera); }

const dynamic_array<float>* LensFlareManager::GetBrightness(const Camera& camera) const {
  const auto found = m_CameraBrightness.find(&camera);
  return found != m_CameraBrightness.end() ? &found->second : nullptr;
}

void LensFlareManager::UpdateOcclusion() {
  CameraManager* cameras = GetCameraManager();
  Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
  if (camera == nullptr) return;
  const auto found = m_CameraBrightness.find(camera);
  if (found == m_CameraBrightness.end()) return;
  dynamic_array<float>& brightness = found->second;
  const TimeManager* time = GetTimeManagerPtr();
  // Outside play mode a step counts as one full second, so the default fade speed of 3 takes a
  // flare from 0 to 1 in one call.
  const float delta = IsPlaying() && time != nullptr ? time->GetDeltaTime() : 1.0f;
  const Vector3f position = camera->GetPosition();
  const float farPlane = camera->GetFar();
  dynamic_array<OcclusionJob> jobs(kMemTempJobAlloc);
  // Room for the largest case: 25 used slots need 25 / 10 + 1 = 3 jobs. Unused slots only lower
  // the number.
  jobs.reserve(m_Slots.size() / kFlaresPerOcclusionJob + 1);
  for (size_t i = 0; i < m_Slots.size() && i < brightness.size(); ++i) {
    const FlareSlot& slot = m_Slots[i];
    if (!slot.used) continue;
    if (jobs.empty() || jobs.back().count == kFlaresPerOcclusionJob) {
      OcclusionJob& job = jobs.emplace_back();
      job.cameraPosition = position;
      job.farPlane = farPlane;
      job.count = 0;
    }
    OcclusionJob& job = jobs.back();
    const Vector3f point = slot.directional ? position + slot.positionOrDirection : slot.positionOrDirection;
    job.items[job.count++] =
        OcclusionJob::Item{&slot, &brightness[i], camera->WorldToViewportPoint(point), slot.fadeSpeed * delta};
  }
  if (jobs.empty()) return;
  if (!IsJobSystemCreated()) {
    for (OcclusionJob& job : jobs) OcclusionJobFunction(&job);
    return;
  }
  dynamic_array<JobFunctionAndData> work(kMemTempJobAlloc);
  // Job addresses are taken only now, when the array has stopped growing.
  for (OcclusionJob& job : jobs) work.push_back(JobFunctionAndData{&OcclusionJobFunction, &job});
  JobFence fence;
  ScheduleMultipleJobsNoDepends(fence, work.data(), static_cast<int32_t>(work.size()));
  // Waiting here is required: the jobs point into local arrays that are freed when this method
  // returns.
  SyncFence(fence);
}

void LensFlareManager::DrawFlares() {
  if (!m_MaterialLooked) {
    // Set before the lookup, so a failed search is not repeated on each call.
    m_MaterialLooked = true;
    ScriptMapper* mapper = GetScriptMapper();
    if (Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Flare") : nullptr)
      m_Material = Orvex::Material::CreateMaterial(shader, Orvex::Material::kEngineHideFlags);
  }
  if (m_Material == nullptr || m_Material->GetShader() == nullptr) return;
  CameraManager* cameras = GetCameraManager();
  if (cameras == nullptr || cameras->GetCurrentCamera() == nullptr) return;
  UpdateOcclusion();
  // No flare asset resolves in this engine (the flare class is not one of its classes): there is nothing
  // to draw, the brightness alone goes on fading.
}
