#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Player/PlayerLoop.h"

#include <cmath>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/PendingRenderers.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromWWW.h"
#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/RenderPipeline/CanvasHooks.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

PlayerLoopCallbacks& gCallbacks = GetPlayerLoopCallbacks();
PlayerLoopTimings gTimings = {};
PresentHook gPresentHook = nullptr;
bool gInPlayerLoop = false;
bool gFramePendingPresent = false;
bool gFirstFramePresented = false;
// Handed to the device's dynamic vertex buffer, which alternates its halves by its parity.
int gDeviceFrameIndex = 0;

inline void Call(PlayerLoopCallbacks::Hook hook) {
  if (hook != nullptr) hook();
}

// Frames a free temporary render texture is kept for reuse before the pool destroys it.
constexpr int kTemporaryRenderTextureMaxAge = 15;

inline void RunDirectorStage(DirectorManager* director, int stage) {
  if (director != nullptr) director->RunStage(stage);
}

// A frame reads the tick counter a dozen times or more; the processor's invariant time-stamp counter
// costs a few cycles where the system clock costs tens of nanoseconds.
inline uint64_t Ticks() {
#if defined(__x86_64__)
  return __rdtsc();
#else
  return static_cast<uint64_t>(GetMonotonicTimeSeconds() * 1e9);
#endif
}

// Adds the time from construction to destruction to one field of the timings. Only the present hook
// reads the timings: a frame without one runs the untimed form, which reads no tick and keeps nothing.
template <bool kTimed>
class TickScope {
 public:
  explicit TickScope(uint64_t& field) : m_Field(field), m_Start(Ticks()) {}
  ~TickScope() { m_Field += Ticks() - m_Start; }
  TickScope(const TickScope&) = delete;
  TickScope& operator=(const TickScope&) = delete;

 private:
  uint64_t& m_Field;
  uint64_t m_Start;
};

template <>
class TickScope<false> {
 public:
  explicit TickScope(uint64_t&) {}
  TickScope(const TickScope&) = delete;
  TickScope& operator=(const TickScope&) = delete;
};

// Cleared on every way out of the frame, an exception included.
class LoopGuard {
 public:
  LoopGuard() { gInPlayerLoop = true; }
  ~LoopGuard() { gInPlayerLoop = false; }
  LoopGuard(const LoopGuard&) = delete;
  LoopGuard& operator=(const LoopGuard&) = delete;
};

inline void RunDelayedCalls(int mode) {
  if (DelayedCallManager* calls = GetDelayedCallManager()) calls->Update(mode);
}

// A manager nothing ever joined has no pass to run; most frames of a small game meet several.
template <class Manager>
inline void RunBehaviours(Manager& manager) {
  if (!manager.IsEmpty()) manager.Update();
}

// The installed graphics device, or null before graphics start-up (and in tests without one).
inline GfxDevice* CurrentDevice() { return HasGfxDevice() ? &GetGfxDevice() : nullptr; }

// The GUI gives its colours as they are to be written: the device's sRGB write is off while it repaints,
// and back as it was after.
inline void RepaintGUI(GfxDevice* device, int display) {
  const bool sRGBWrite = device != nullptr && device->GetSRGBWrite();
  if (sRGBWrite) device->SetSRGBWrite(false);
  gCallbacks.guiRepaint(display);
  if (sRGBWrite) device->SetSRGBWrite(true);
}

// The bodies of the render step's public entry points, inlined into the frame. False when the device
// could not be brought back to a usable state, and nothing was rendered.
inline bool RenderPrimaryDisplay() {
  GfxDevice* device = CurrentDevice();
  if (device != nullptr) {
    while (!device->IsValidState()) {
      if (!device->HandleInvalidState()) {
        ORVEX_LOG_WARNING("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
        return false;
      }
    }
  }
  // The cameras exist from the graphics settings' class start-up to its clean-up.
  CameraManager* cameras = GetCameraManager();
  if (cameras != nullptr) cameras->RenderTextureTargetCameras();
  if (device != nullptr) {
    if (!device->IsInsideFrame()) device->BeginFrame();
    device->BeginDisplay(0);
  }
  ScreenManager* screen = GetScreenManagerPtr();
  if (screen != nullptr) screen->SetCurrentDisplay(0);
  if (cameras != nullptr) cameras->RenderDisplayCameras(0);
  if (gCallbacks.renderOverlayCanvases != nullptr) gCallbacks.renderOverlayCanvases(0);
  if (gCallbacks.guiRepaint != nullptr) RepaintGUI(device, 0);
  if (screen != nullptr) screen->SetCurrentDisplay(0);
  if (device != nullptr) device->EndAllGeometryJobs();
  gFramePendingPresent = true;
  return true;
}

inline void Present() {
  if (GfxDevice* device = CurrentDevice()) {
    device->SetInvertProjectionMatrix(false);
    device->PresentFrameWithTarget(nullptr);
  }
  if (gPresentHook != nullptr) gPresentHook(gTimings);
  // Shaders found unusable while drawing this frame are switched or trimmed once it is presented.
  ApplyPendingShaderChanges();
  gFramePendingPresent = false;
  gTimings = {};
}

void UpdateCursorInsideWindow(ScreenManager* screen, const InputManager* input) {
  if (screen == nullptr || input == nullptr) return;
  const float x = input->mousePosition.x;
  const float y = input->mousePosition.y;
  screen->SetCursorInsideWindow(x >= 0 && x <= screen->GetWidth() && y >= 0 && y <= screen->GetHeight());
}

}  // namespace

PlayerLoopTimings& GetPlayerLoopTimings() { return gTimings; }
void SetPresentHook(PresentHook hook) { gPresentHook = hook; }
bool IsInPlayerLoop() { return gInPlayerLoop; }
bool IsFramePendingPresent() { return gFramePendingPresent; }
bool IsFirstFramePresented() { return gFirstFramePresented; }

void WaitOneTick() { Thread::Sleep(0.01); }

void RenderFrame() { RenderPrimaryDisplay(); }

void EndOfFrame() { RunDelayedCalls(kDelayedCallEndOfFrame); }

void PresentFrame() { Present(); }

namespace {

// The frame after the recursion guard.
template <bool kTimed>
void RunFrame() {
  using Scope = TickScope<kTimed>;
  TimeManager* time = GetTimeManagerPtr();
  InputManager* input = GetInputManagerPtr();
  ScreenManager* screen = GetScreenManagerPtr();
  // The device's frame starts with its upload slice and its answer whether frames are presented at the
  // end of the step that rendered them; a frame still pending from the step before is presented first.
  GfxDevice* device = CurrentDevice();
  bool renderingAllowed = true;
  if (device != nullptr) {
    UpdateAsyncUploadFromQualitySettings(*device);
    renderingAllowed = device->IsRenderingAllowed();
    if (!renderingAllowed) {
      if (gFramePendingPresent) Present();
      device->ResetFrameStats();
    }
  }
  if (time != nullptr && std::fabs(time->GetTimeScale()) <= 1e-6f) Call(gCallbacks.physicsZeroTimeScale);
  if (time != nullptr) time->Update();
  // The renderer scene's steps run while the cameras exist, as the cameras' own do.
  const bool rendering = GetCameraManager() != nullptr;
  if (renderingAllowed && rendering) GetRendererScene().SendBecameInvisible();

  Call(gCallbacks.cloudWebServicesUpdate);
  UpdateCursorInsideWindow(screen, input);
  // Made by the first asynchronous load: until then there is nothing to integrate.
  if (PreloadManager* preload = GetPreloadManagerPtr()) preload->UpdatePreloading();
  Call(gCallbacks.textGeneratorCacheCleanup);
  Call(gCallbacks.updateCanvasRectTransforms);
  if (input != nullptr) input->Update();
  {
    Scope scope(gTimings.coroutineTicks);
    RunDelayedCalls(kDelayedCallEarlyFrame);
  }

  // Made with the runtime statics; absent only in tests that run the loop without them.
  DirectorManager* director = GetDirectorManagerPtr();
  if (director != nullptr) director->AdvanceFrameTime();
  int32_t fixedSteps = 0;
  while (time != nullptr && time->StepFixedTime()) {
    if (director != nullptr) director->AdvanceFixedTime();
    if (fixedSteps == 0) Call(gCallbacks.physicsFirstFixedStep);
    Call(gCallbacks.audioFixedUpdate);
    {
      Scope scope(gTimings.fixedBehaviourTicks);
      RunBehaviours(GetFixedBehaviourManager());
      RunDirectorStage(director, 0);
    }
    {
      Scope scope(gTimings.fixedPhysicsTicks);
      Call(gCallbacks.physicsFixedUpdate);
      Call(gCallbacks.physics2DFixedUpdate);
    }
    RunDirectorStage(director, 1);
    {
      Scope scope(gTimings.coroutineTicks);
      RunDelayedCalls(kDelayedCallFixedStep);
    }
    ++fixedSteps;
  }
  gTimings.fixedUpdateCount = fixedSteps;
  Call(gCallbacks.physicsAfterFixedLoop);
  Call(gCallbacks.physics2DAfterFixedLoop);

  const bool textFieldInputBefore = input != nullptr && input->textFieldInput;
  Call(gCallbacks.guiInputEvents);
  Call(gCallbacks.scriptMouseEvents);
  Call(gCallbacks.speedTreeWindUpdate);
  {
    Scope scope(gTimings.behaviourTicks);
    RunBehaviours(GetBehaviourManager());
    RunDirectorStage(director, 2);
  }
  {
    Scope scope(gTimings.coroutineTicks);
    RunDelayedCalls(kDelayedCallFrame);
  }
  {
    Scope scope(gTimings.animationTicks);
    RunDirectorStage(director, 3);
    RunDirectorStage(director, 4);
  }
  // The network manager, then the master server's client, when their slots hold them.
  if (GameManager* network = GameManagerPtrByIndex(kManagerSlotNetworkManager)) network->NetworkUpdate();
  if (GameManager* master = GameManagerPtrByIndex(kManagerSlotMasterServerInterface)) master->NetworkUpdate();
  Call(gCallbacks.particleSystemBeginUpdateAll);
  {
    Scope scope(gTimings.behaviourTicks);
    RunBehaviours(GetLateBehaviourManager());
    RunDirectorStage(director, 5);
  }
  // Every device of this system reports a valid state.
  Call(gCallbacks.physicsLateFrame);
  {
    Scope scope(gTimings.coroutineTicks);
    RunDelayedCalls(kDelayedCallFrame);
  }
  Call(gCallbacks.pluginMessages);
  Call(gCallbacks.deferredPlatformEvents);
  // Bundles streamed from downloads whose data are complete become ready (their requests done) here.
  ProcessAssetBundleLoadsFromWWW();
  Call(gCallbacks.updateCanvasRectTransforms);
  const CanvasHooks& canvases = GetCanvasHooks();
  if (canvases.updateCanvasScales != nullptr) canvases.updateCanvasScales();
  if (canvases.willRenderCanvases != nullptr) canvases.willRenderCanvases();
  // After the late update and what follows it, before the particles finish their frame.
  Call(gCallbacks.audioUpdate);
  Call(gCallbacks.particleSystemEndUpdateAll);
  Call(gCallbacks.globalIlluminationUpdate);
  // Work other threads handed to this one (a finalized coroutine handle's release among it).
  if (MainThreadMessageQueue* queue = GetMainThreadMessageQueue()) ProcessMainThreadMessages(*queue);
  RunBehaviours(GetUpdateManager());
  RunDirectorStage(director, 6);
  Call(gCallbacks.prepareWorldSpaceCanvases);
  Call(gCallbacks.prepareCameraCanvases);

  if (rendering) {
    UpdatePendingRenderers();
    // Skinned meshes deform after the renderers are up to date, while the device can draw.
    if (device != nullptr && device->IsValidState()) SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    // The step that handles pending scene objects also ages the player's temporary render textures.
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool()) pool->GarbageCollect(kTemporaryRenderTextureMaxAge);
  }
  {
    const uint64_t start = kTimed ? Ticks() : 0;
    const bool rendered = RenderPrimaryDisplay();
    if (!rendered) {
      if (CameraManager* cameras = GetCameraManager()) cameras->ReleaseCameraIntermediates();
    }
    if (rendering) GetRendererScene().ReleaseIntermediates(0);
    RunDelayedCalls(kDelayedCallEndOfFrame);
    if (device != nullptr) device->EndFrame();
    // Without a device, or when the device presents at the end of the step, the frame goes out now; a
    // device that presents later still shows the first frame (and the first after a resolution change).
    if (rendered && (device == nullptr || renderingAllowed || !gFirstFramePresented)) {
      Present();
      gFirstFramePresented = true;
    }
    if (kTimed) gTimings.renderTicks += Ticks() - start;
  }

  if (screen != nullptr && screen->ApplyPendingResolution()) {
    gFramePendingPresent = false;
    gFirstFramePresented = false;
  }
  if (input != nullptr) {
    input->EndFrame();
    if (!textFieldInputBefore && input->textFieldInput) input->ResetInput();
  }
  // GUI events no OnGUI used were there for scripts to pop during this frame only.
  if (GUIEventManager* guiEvents = GetGUIEventManager()) guiEvents->Clear();
  if (device != nullptr) {
    device->BeginDynamicVBOFrame(gDeviceFrameIndex++);
    if (renderingAllowed) device->ResetFrameStats();
  }
  GetMemoryManager().FrameMaintenance(false);
  Call(gCallbacks.gameCenterCallbacks);
}

}  // namespace

void PlayerLoop() {
  // Tested before anything moves: a refused recursive call must leave the clock and the loaders as
  // they were.
  if (gInPlayerLoop) {
    ORVEX_LOG_ERROR(
        "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
        "Please contact Customer Support with a sample project so that we can reproduce the problem and "
        "troubleshoot it.");
    return;
  }
  LoopGuard guard;
  if (gPresentHook != nullptr)
    RunFrame<true>();
  else
    RunFrame<false>();
}
