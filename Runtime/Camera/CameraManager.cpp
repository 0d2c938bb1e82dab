/*
 * Keeps the instance IDs of live cameras in two depth-sorted lists and walks them to cull and
 * render each camera through the installed hooks. While a walk runs, m_Rendering sends register
 * and unregister requests to the pending lists, so the indices of the walk stay valid. Each walk
 * ends by lowering that flag and then replaying the requests through the same two methods. IDs are
 * resolved at each use, so an entry whose camera is gone is skipped instead of dereferenced.
 */
#include "Runtime/Camera/CameraManager.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Displays.h"
#include "Runtime/Camera/Halos.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

CameraManager* gCameraManager = nullptr;
CameraRenderHooks gRenderHooks = {};

// Compacts in place and keeps the order of the rest: removing 5 from 5, 7, 5, 9 leaves 7, 9. The
// resize only ever shrinks, so it exposes no uninitialised elements.
void RemoveAll(dynamic_array<int32_t>& list, int32_t id) {
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] != id) list[kept++] = list[i];
  list.resize_uninitialized(kept);
}

// Gives null for 0, for an ID that no longer resolves and for an object that is not a camera, so
// callers need only one test.
Camera* ResolveCamera(int32_t id) {
  if (id == 0) return nullptr;
  Object* object = ResolvePPtr(&id);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDCamera) ? static_cast<Camera*>(object)
                                                                                        : nullptr;
}

// Live: enabled on an active game object, so the manager's lists hold it.
bool IsLive(const Camera& camera) { return camera.GetEnabled() && camera.IsAddedToManager(); }

}  // namespace

void SetCameraRenderHooks(const CameraRenderHooks& hooks) { gRenderHooks = hooks; }

CameraManager* GetCameraManager() { return gCameraManager; }

void CreateCameraManager() {
  // A second call keeps the existing manager, and with it the registered cameras.
  if (gCameraManager == nullptr) gCameraManager = NewObjectWithLabel<CameraManager>(kMemRenderer, __FILE__, __LINE__);
  InitializeHaloManager();
}

void DestroyCameraManager() {
  // The reverse of creation: the halo manager is cleaned up while the camera manager still exists.
  CleanupHaloManager();
  DeleteObjectWithLabel(gCameraManager, kMemRenderer);
  gCameraManager = nullptr;
}

CameraManager::CameraManager()
    : m_OnscreenCameras(kMemRenderer),
      m_OffscreenCameras(kMemRenderer),
      m_PendingAdditions(kMemRenderer),
      m_PendingRemovals(kMemRenderer) {}

CameraManager::~CameraManager() = default;

Camera* CameraManager::GetCurrentCamera() const { return ResolveCamera(m_CurrentCamera); }

void CameraManager::SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0; }

int32_t CameraManager::GetCameraCount() const {
  return static_cast<int32_t>(m_OnscreenCameras.size() + m_OffscreenCameras.size());
}

void CameraManager::RegisterCamera(Camera& camera) {
  const int32_t id = camera.GetInstanceID();
  if (m_Rendering) {
    // The latest request wins, so a waiting removal is cancelled. An ID queued twice does no harm,
    // since the replay takes out the earlier entry before inserting again.
    RemoveAll(m_PendingRemovals, id);
    m_PendingAdditions.push_back(id);
    return;
  }
  // Clearing the ID everywhere first makes a repeated call a move: a camera whose depth or target
  // texture changed lands in its new place without a duplicate.
  for (CameraList* list : {&m_OnscreenCameras, &m_OffscreenCameras, &m_PendingAdditions, &m_PendingRemovals})
    RemoveAll(*list, id);
  CameraList& list = camera.GetTargetTexture() != nullptr ? m_OffscreenCameras : m_OnscreenCameras;
  const float depth = camera.GetDepth();
  size_t at = 0;
  for (; at < list.size(); ++at) {
    const Camera* other = ResolveCamera(list[at]);
    // Stops at the first greater depth, so equal depths keep the order of registration. With
    // depths -1, 0, 0, 5, a new camera of depth 0 goes in at index 3. Entries that no longer
    // resolve are passed over.
    if (other != nullptr && other->GetDepth() > depth) break;
  }
  list.push_back(id);
  // Moves the ID just appended to its index and shifts the later ones back by one.
  std::rotate(list.begin() + at, list.end() - 1, list.end());
}

void CameraManager::UnregisterCamera(Camera& camera) {
  const int32_t id = camera.GetInstanceID();
  RemoveAll(m_PendingAdditions, id);
  RemoveAll(m_PendingRemovals, id);
  if (m_Rendering) {
    // The entry stays in its list until the walk ends, because removing it now would shift the
    // next camera into an index already visited.
    m_PendingRemovals.push_back(id);
  } else {
    RemoveAll(m_OnscreenCameras, id);
    RemoveAll(m_OffscreenCameras, id);
  }
  if (m_CurrentCamera == id) m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras[0];
}

// Needs m_Rendering to be false, or the replayed requests would only be queued again. Register and
// unregister each cancel the other's waiting request, so an ID is never in both pending lists.
void CameraManager::ApplyPendingCameraChanges() {
  // Taken out first: each request edits the pending lists themselves.
  CameraList removals(kMemTempAlloc), additions(kMemTempAlloc);
  removals.assign(m_PendingRemovals.begin(), m_PendingRemovals.end());
  m_PendingRemovals.clear();
  for (const int32_t id : removals) {
    if (Camera* camera = ResolveCamera(id)) {
      UnregisterCamera(*camera);
    } else {
      // Destroyed during the walk: nothing to resolve, only the entries to drop.
      RemoveAll(m_OnscreenCameras, id);
      RemoveAll(m_OffscreenCameras, id);
      if (m_CurrentCamera == id) m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras[0];
    }
  }
  additions.assign(m_PendingAdditions.begin(), m_PendingAdditions.end());
  m_PendingAdditions.clear();
  for (const int32_t id : additions)
    if (Camera* camera = ResolveCamera(id)) RegisterCamera(*camera);
}

void CameraManager::RenderOneCamera(Camera& camera) {
  m_CurrentCamera = camera.GetInstanceID();
  CameraCullingResult result;
  if (IsLive(camera) && gRenderHooks.cull != nullptr) gRenderHooks.cull(camera, result);
  // Liveness is tested again because pre-cull callbacks may have disabled the camera. The culled
  // flag covers a cull that returned early.
  if (IsLive(camera) && gRenderHooks.render != nullptr && result.culled)
    gRenderHooks.render(camera, result, kRenderFlagStandard);
  // Runs on every path, rendered or not, before the result goes out of scope.
  result.SyncJobs();
}

void CameraManager::RenderTextureTargetCameras() {
  m_Rendering = true;
  // Cameras added during the walk wait in the pending list, so the list does not change under it.
  for (size_t i = 0; i < m_OffscreenCameras.size(); ++i) {
    Camera* camera = ResolveCamera(m_OffscreenCameras[i]);
    if (camera == nullptr) {
      m_CurrentCamera = 0;
      continue;
    }
    RenderOneCamera(*camera);
    // Renderers removed while this camera's callbacks ran leave the scene before the next camera.
    GetRendererScene().ApplyDeferredRemovals();
  }
  // Lowered before the replay so that the requests take effect. The hook after it therefore sees
  // updated lists, and cameras it registers are inserted at once.
  m_Rendering = false;
  ApplyPendingCameraChanges();
  if (gRenderHooks.afterOffscreenCameras != nullptr) gRenderHooks.afterOffscreenCameras();
}

void CameraManager::RenderDisplayCameras(int32_t display) {
  m_Rendering = true;
  for (size_t i = 0; i < m_OnscreenCameras.size(); ++i) {
    // A camera destroyed by an earlier camera's callbacks stays listed until the walk ends.
    Camera* camera = ResolveCamera(m_OnscreenCameras[i]);
    if (camera == nullptr) continue;
    // Cameras of other displays are skipped but stay listed, waiting for the call for their own
    // display.
    if (camera->GetTargetDisplay() != display || !IsDisplayActive(display)) continue;
    RenderOneCamera(*camera);
    GetRendererScene().ApplyDeferredRemovals();
  }
  m_Rendering = false;
  ApplyPendingCameraChanges();
}

void CameraManager::ReleaseCameraIntermediates() {
  GetRendererScene().RefreshDirtyBounds();
  for (const CameraList* list : {&m_OffscreenCameras, &m_OnscreenCameras})
    for (const int32_t id : *list)
      if (Camera* camera = ResolveCamera(id)) camera->ClearIntermediateRenderers(0);
}

void CameraManager::ResetAspectOfOnScreenCameras() {
  for (const int32_t id : m_OnscreenCameras)
    if (Camera* camera = ResolveCamera(id); camera != nullptr && camera->IsAspectFromRect()) camera->RecomputeAspect();
}

// Drawers may share a queue, and one drawer may be registered more than once. Only the pointer is
// kept, so a drawer must be unregistered before it is destroyed.
void CameraManager::RegisterQueueDrawer(int32_t renderQueue, Renderable& renderable) {
  m_Renderables.emplace(renderQueue, &renderable);
}

void CameraManager::UnregisterQueueDrawer(Renderable& renderable) {
  // The map is keyed by queue, not by drawer, so all of it is searched and every entry of the
  // drawer goes. Taking the iterator that erase returns keeps the loop valid.
  for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
    it = it->second == &renderable ? m_Renderables.erase(it) : std::next(it);
}
