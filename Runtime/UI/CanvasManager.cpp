/*
 * Keeps the list of canvases and the renderers waiting to be synced for each, and drives them
 * through hooks installed in the render pipeline, the player loop and the camera callbacks.
 * WillRenderCanvasesHook lets managed code make its last changes and then updates the batches. The
 * prepare hooks queue those batches for cameras, and the overlay hook draws them straight to the
 * device. Nested canvases are reached by recursion from their parents. Hooks that may run foreign
 * handlers iterate over a copy of the list.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/RenderPipeline/CanvasHooks.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace {

CanvasManager* gCanvasManager = nullptr;

// The managed "SendWillRenderCanvases", looked up once per scripting domain: the scripting manager's
// cache callbacks forget it when the domain is rebuilt or freed.
ScriptingMethodPtr gSendWillRenderCanvases = nullptr;
// Separate from the pointer because null is a valid result: a missing method is remembered too and
// not searched for again on each frame.
bool gSendWillRenderCanvasesLookedUp = false;
// Not reset by ForgetUIScriptingClasses, so the callbacks are registered once however often the
// domain is rebuilt.
bool gCacheCallbacksRegistered = false;

void ForgetUIScriptingClasses() {
  gSendWillRenderCanvases = nullptr;
  gSendWillRenderCanvasesLookedUp = false;
}

ScriptingMethodPtr SendWillRenderCanvasesMethod() {
  if (!gSendWillRenderCanvasesLookedUp) {
    gSendWillRenderCanvases =
        FindOptionalScriptingMethod("OrvexEngine.dll", "OrvexEngine", "Canvas", "SendWillRenderCanvases");
    gSendWillRenderCanvasesLookedUp = true;
    if (!gCacheCallbacksRegistered) {
      gCacheCallbacksRegistered = true;
      RegisterScriptingClassCacheCallbacks(&ForgetUIScriptingClasses, &ForgetUIScriptingClasses);
    }
  }
  return gSendWillRenderCanvases;
}

bool CompareManagerCanvases(const Canvas* a, const Canvas* b) {
  const int32_t mode = a->GetRenderMode();
  if (mode != b->GetRenderMode()) return false;
  // The farther plane comes first: a canvas at distance 100 is listed before one at 50, so nearer
  // ones follow it.
  if (mode == Canvas::kScreenSpaceCamera) return a->m_PlaneDistance > b->m_PlaneDistance;
  if (mode == Canvas::kWorldSpace) return false;
  return a->GetSortingOrder() < b->GetSortingOrder();
}

}  // namespace

void CanvasManager::AddCanvas(Canvas& canvas) {
  // Adding a listed canvas again changes nothing, not even its position.
  if (std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) != m_Canvases.end()) return;
  if (canvas.GetRenderMode() != Canvas::kScreenSpaceOverlay) {
    m_Canvases.push_back(&canvas);
    return;
  }
  const int32_t order = canvas.GetSortingOrder();
  // Inserts before the first greater order, so equal orders keep their order of arrival. Adding
  // order 1 to 0, 1, 1, 5 places it just before the 5.
  auto at = std::find_if(m_Canvases.begin(), m_Canvases.end(),
                         [order](const Canvas* listed) { return listed->GetSortingOrder() > order; });
  m_Canvases.insert(at, &canvas);
}

void CanvasManager::RemoveCanvas(Canvas& canvas) {
  auto at = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
  if (at != m_Canvases.end()) m_Canvases.erase(at);
  // The dirty set is keyed by the canvas pointer and must not outlive the canvas.
  m_DirtyRenderers.erase(&canvas);
}

namespace {

void MarkElementListsDirty(Canvas& canvas) {
  canvas.MarkDirty(Canvas::kElementListDirty);
  for (Canvas* nested : canvas.GetNestedCanvases()) MarkElementListsDirty(*nested);
}

}  // namespace

void CanvasManager::MarkAllElementListsDirty() {
  for (Canvas* canvas : m_Canvases) MarkElementListsDirty(*canvas);
}

// Only canvases on active game objects collect dirty renderers. The set keeps a single entry
// however often a renderer reports itself before the next sync.
void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer) {
  if (canvas == nullptr) return;
  GameObject* gameObject = canvas->GetGameObjectPtr();
  if (gameObject == nullptr || !gameObject->IsActive()) return;
  m_DirtyRenderers[canvas].insert(&renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer) {
  if (canvas == nullptr) return;
  // A look-up, not an insert: the canvas may already have left, and a set made for it now would
  // outlive it.
  auto at = m_DirtyRenderers.find(canvas);
  if (at != m_DirtyRenderers.end()) at->second.erase(&renderer);
}

void CanvasManager::RemoveDirtySet(Canvas& canvas) { m_DirtyRenderers.erase(&canvas); }

void CanvasManager::SyncDirtyRenderers(Canvas& canvas) {
  // Creates an empty set when the canvas has none. SyncToElements must not add to or remove from
  // this canvas's set, because erasing the renderer being visited would invalidate the loop's
  // iterator.
  std::set<CanvasRenderer*>& renderers = m_DirtyRenderers[&canvas];
  for (CanvasRenderer* renderer : renderers) renderer->SyncToElements();
  // The set is emptied but its map entry stays until RemoveDirtySet or RemoveCanvas.
  renderers.clear();
}

size_t CanvasManager::GetDirtyRendererCount(Canvas& canvas) const {
  auto at = m_DirtyRenderers.find(&canvas);
  return at != m_DirtyRenderers.end() ? at->second.size() : 0;
}

void CanvasManager::SortCanvases() {
  // Stable, so that canvases the comparison cannot tell apart keep the order they were listed in.
  std::stable_sort(m_Canvases.begin(), m_Canvases.end(), &CompareManagerCanvases);
}

int32_t CanvasManager::GetCanvasIndex(const Canvas& canvas) const {
  auto at = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
  // A canvas that is not listed yields the list's size, not -1.
  return static_cast<int32_t>(at - m_Canvases.begin());
}

CanvasManager* GetCanvasManagerPtr() { return gCanvasManager; }

void InitializeCanvasManager() {
  // A repeated call keeps the existing manager and its list. It is created before the hooks are
  // installed, so they find it from their first call.
  if (gCanvasManager == nullptr) gCanvasManager = NewObjectWithLabel<CanvasManager>(kMemRenderer, __FILE__, __LINE__);
  CanvasHooks& hooks = GetCanvasHooks();
  hooks.updateCanvasScales = &PlaceCameraCanvasesHook;
  hooks.willRenderCanvases = &WillRenderCanvasesHook;
  GetGlobalCallbacks().BeforeCameraRenderCallbacks.Register(&PrepareCanvasesForCamera);
  // The loop fits, prepares and draws the canvases.
  PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
  loop.updateCanvasRectTransforms = &UpdateCanvasRectTransformsHook;
  loop.prepareWorldSpaceCanvases = &PrepareWorldSpaceCanvasesHook;
  loop.prepareCameraCanvases = &PrepareCameraCanvasesHook;
  loop.renderOverlayCanvases = &RenderOverlayCanvasesHook;
}

void DestroyCanvasManager() {
  // Everything is unhooked before the manager is deleted, so no callback reaches a canvas list
  // that is being destroyed. This part also runs when there is no manager.
  CanvasHooks& hooks = GetCanvasHooks();
  hooks.updateCanvasScales = nullptr;
  hooks.willRenderCanvases = nullptr;
  GetGlobalCallbacks().BeforeCameraRenderCallbacks.Unregister(&PrepareCanvasesForCamera);
  PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
  loop.updateCanvasRectTransforms = nullptr;
  loop.prepareWorldSpaceCanvases = nullptr;
  loop.prepareCameraCanvases = nullptr;
  loop.renderOverlayCanvases = nullptr;
  if (gCanvasManager == nullptr) return;
  DeleteObjectWithLabel(gCanvasManager, kMemRenderer);
  gCanvasManager = nullptr;
}

void UpdateCanvasRectTransformsHook() {
  if (gCanvasManager == nullptr) return;
  // A copy: fitting broadcasts messages whose handlers may enable or disable canvases.
  const std::vector<Canvas*> canvases = gCanvasManager->GetCanvases();
  for (Canvas* canvas : canvases) canvas->UpdateCanvasRectTransform();
}

void PlaceCameraCanvasesHook() {
  if (gCanvasManager == nullptr) return;
  // Copied for the same reason as in UpdateCanvasRectTransformsHook; moving a canvas may set off
  // handlers too.
  const std::vector<Canvas*> canvases = gCanvasManager->GetCanvases();
  for (Canvas* canvas : canvases)
    if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera) canvas->PlaceInFrontOfCamera();
}

void WillRenderCanvasesHook() {
  // The managed event, found by name: without the managed side (no domain, or an engine API without
  // the method) there is nothing to tell. A throwing handler is logged by the invocation.
  if (GetScriptingManagerPtr() != nullptr) {
    if (ScriptingMethodPtr method = SendWillRenderCanvasesMethod()) {
      ScriptingInvocation invocation(method);
      ScriptingExceptionPtr exception = nullptr;
      invocation.Invoke(&exception);
    }
  }
  if (gCanvasManager == nullptr) return;
  // Taken after the managed event, so canvases its handlers enabled are updated in this frame and
  // removed ones are not touched.
  const std::vector<Canvas*> canvases = gCanvasManager->GetCanvases();
  for (Canvas* canvas : canvases) canvas->UpdateBatches(false);
}

namespace {

// Camera lists hold instance IDs, so one that has gone since the list was copied gives null and is
// skipped by the caller.
Camera* CameraOf(int32_t id) {
  Object* object = id != 0 ? LookupObjectInMemory(id) : nullptr;
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDCamera) ? static_cast<Camera*>(object)
                                                                                          : nullptr;
}

}  // namespace

void PrepareWorldSpaceCanvasesHook() {
  if (gCanvasManager == nullptr) return;
  // Camera and world canvases use 4 while overlays use 8. The value persists between hooks, so
  // each one sets its own.
  SetGUIZTestMode(4.0f);
  CameraManager* cameras = GetCameraManager();
  if (cameras == nullptr) return;
  // Copies: preparing never changes the lists, but a camera may go between the steps.
  const dynamic_array<int32_t> offscreen = cameras->GetOffscreenCameras();
  const dynamic_array<int32_t> onscreen = cameras->GetOnscreenCameras();
  int32_t counter = 0;
  for (Canvas* canvas : gCanvasManager->GetCanvases()) {
    if (canvas->GetRenderMode() != Canvas::kWorldSpace) continue;
    // A world canvas is visible to any camera, so it is prepared once for each, offscreen cameras
    // first. Two offscreen and one onscreen camera make three calls per canvas.
    for (const dynamic_array<int32_t>* list : {&offscreen, &onscreen})
      for (int32_t id : *list)
        if (Camera* camera = CameraOf(id)) canvas->PrepareForCamera(camera, counter, false);
  }
}

void PrepareCameraCanvasesHook() {
  if (gCanvasManager == nullptr) return;
  SetGUIZTestMode(4.0f);
  int32_t counter = 0;
  // Each canvas is prepared for its own camera only, and PrepareForCamera turns away one that is
  // disabled or inactive.
  for (Canvas* canvas : gCanvasManager->GetCanvases())
    if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera) canvas->PrepareForCamera(canvas->GetCamera(), counter, false);
}

void RenderOverlayCanvasesHook(int display) {
  if (gCanvasManager == nullptr || !HasGfxDevice()) return;
  if (ScreenManager* screen = GetScreenManagerPtr()) {
    GfxDevice& device = GetGfxDevice();
    const int width = screen->GetWidth(), height = screen->GetHeight();
    // The cameras leave their own viewport behind, while GetOverlayProjection assumes the full
    // screen.
    device.SetViewport(RectInt{0, 0, width, height});
    // Overlays draw after the cameras, whose last one left its own viewport's size here; shaders of the
    // overlay's materials read the screen's.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // For 1920 by 1080 this is (1920, 1080, 1.00052, 1.00093); the last two are one plus the size
    // of a pixel.
    device.GetBuiltinParamValues().vectors[kBuiltinVectorScreenParams] = Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h);
  }
  SetGUIZTestMode(8.0f);
  // List order is drawing order, so overlays with a higher sorting order cover the lower ones.
  for (Canvas* canvas : gCanvasManager->GetCanvases())
    if (canvas->GetTargetDisplay() == display && canvas->GetRenderMode() == Canvas::kScreenSpaceOverlay)
      canvas->RenderOverlay();
}

// Serves a single camera that is about to render. World canvases always take part, camera canvases
// only when this is their camera. Passing true skips the enabled and active test, so a disabled
// camera rendered on demand still shows them.
void PrepareCanvasesForCamera(Camera& camera) {
  if (gCanvasManager == nullptr) return;
  SetGUIZTestMode(4.0f);
  int32_t counter = 0;
  for (Canvas* canvas : gCanvasManager->GetCanvases()) {
    const int32_t mode = canvas->GetRenderMode();
    if (mode == Canvas::kWorldSpace || (mode == Canvas::kScreenSpaceCamera && canvas->GetCamera() == &camera))
      canvas->PrepareForCamera(&camera, counter, true);
  }
}

// Packs the layer into the upper 16 bits and the order into the lower 16, both shifted by 32768 so
// that negative values sort below positive ones. Layer 0 with order 0 gives 2147516416; layer -1
// with order 5 gives 2147450885, which is lower despite its higher order.
uint32_t CanvasSortingKey(int32_t sortingLayerPosition, int32_t sortingOrder) {
  const uint32_t layer = static_cast<uint32_t>(sortingLayerPosition + 32768) & 0xFFFFu;
  // The order must lie in -32768..32767. It is added without a mask, so a larger one would carry
  // into the layer bits.
  return layer * 65536u + static_cast<uint32_t>(sortingOrder + 32768);
}
