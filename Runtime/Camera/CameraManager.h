#pragma once
// The registry of live cameras, in the order they render each frame: cameras that draw into a render
// texture first, then, display by display, those that draw to the screen, each list by depth (ties in
// the order added). Lists hold instance IDs and every walk resolves them; changes requested while a walk
// runs wait in two pending lists until it ends. Main thread only.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Camera;
struct CameraCullingResult;

// Custom drawers placed into the render queues (halos register at queue 3000).
class Renderable {
 public:
  virtual ~Renderable() = default;
  virtual void AddRenderQueueEntries(void* queue, int32_t queueValue) = 0;
  virtual void RenderQueueEntries() = 0;
};

// Camera rendering's share of the per-frame walk: culling a camera into a result and rendering that
// result, and the work due once the off-screen cameras have rendered (the realtime reflection probes).
// All null until camera rendering installs them; the walk then makes each camera current and builds its
// empty result without culling or drawing.
struct CameraRenderHooks {
  void (*cull)(Camera& camera, CameraCullingResult& result) = nullptr;
  void (*render)(Camera& camera, CameraCullingResult& result, int32_t renderFlags) = nullptr;
  void (*afterOffscreenCameras)() = nullptr;
};
void SetCameraRenderHooks(const CameraRenderHooks& hooks);

class CameraManager {
 public:
  // The flag the walk hands to the render step.
  static constexpr int32_t kRenderFlagStandard = 2;

  CameraManager();
  ~CameraManager();

  void RegisterCamera(Camera& camera);
  void UnregisterCamera(Camera& camera);
  void RenderTextureTargetCameras();
  void RenderDisplayCameras(int32_t display);
  void ApplyPendingCameraChanges();
  void ReleaseCameraIntermediates();
  void ResetAspectOfOnScreenCameras();

  void RegisterQueueDrawer(int32_t renderQueue, Renderable& renderable);
  void UnregisterQueueDrawer(Renderable& renderable);
  const std::multimap<int32_t, Renderable*>& GetQueueDrawers() const { return m_Renderables; }

  // The camera rendering now or last; null when none (or it no longer exists).
  Camera* GetCurrentCamera() const;
  int32_t GetCurrentCameraID() const { return m_CurrentCamera; }
  void SetCurrentCamera(Camera* camera);
  // The first live on-screen camera: the script side's main camera candidate list starts here.
  const dynamic_array<int32_t>& GetOnscreenCameras() const { return m_OnscreenCameras; }
  const dynamic_array<int32_t>& GetOffscreenCameras() const { return m_OffscreenCameras; }
  // Script access: on-screen cameras first, then off-screen ones, each in render order.
  int32_t GetCameraCount() const;
  bool IsRendering() const { return m_Rendering; }

 private:
  using CameraList = dynamic_array<int32_t>;
  void RenderOneCamera(Camera& camera);

  int32_t m_CurrentCamera = 0;
  CameraList m_OnscreenCameras;
  CameraList m_OffscreenCameras;
  CameraList m_PendingAdditions;
  CameraList m_PendingRemovals;
  bool m_Rendering = false;
  std::multimap<int32_t, Renderable*> m_Renderables;
};

// Null before creation and after destruction.
CameraManager* GetCameraManager();
struct RenderTextureCameraHooks;
// What the cameras answer render textures; installed with the graphics settings class.
const RenderTextureCameraHooks& CameraRenderTextureHookTable();
void CreateCameraManager();
void DestroyCameraManager();
