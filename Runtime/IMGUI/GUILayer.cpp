/*
 * Draws and hit-tests the GUI elements through the camera on the same game object. Elements reach
 * it as instance IDs in one shared queue, which a draw folds into the shared enabled set before it
 * filters by culling mask and sorts by local z. A hit test reads that set without touching the
 * queue. The class set-up must run first: until the set exists, changes are dropped and nothing is
 * drawn or hit.
 */
#include "Runtime/IMGUI/GUILayer.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/ScreenManager.h"

namespace {

GUIElementSet* gElements = nullptr;

// The layer no hit test sees ("Ignore Raycast"): its elements draw, but the pointer passes through them.
constexpr int kIgnoreRaycastLayer = 2;

// The set holds IDs, not pointers, so an element destroyed since it was listed comes back as null
// here; the class check must precede the static cast.
GUIElement* LiveElement(int32_t instanceID) {
  Object* object = LookupObjectInMemory(instanceID);
  return object != nullptr && IsDerivedFrom(object->GetClassID(), kClassIDGUIElement) ? static_cast<GUIElement*>(object)
                                                                                       : nullptr;
}

float LocalZ(const GUIElement& element) {
  const GameObject* gameObject = element.GetGameObjectPtr();
  const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

bool LayerInMask(const GUIElement& element, uint32_t mask) {
  const GameObject* gameObject = element.GetGameObjectPtr();
  // The & 31 keeps the shift within the 32-bit mask: layer 5 tests bit 5, 0x20. An element without
  // a game object is in no mask.
  return gameObject != nullptr && (mask & (1u << (gameObject->GetLayer() & 31))) != 0;
}

void DrawLayer(Behaviour& layer) { static_cast<GUILayer&>(layer).RenderGUILayer(); }

}  // namespace

ORVEX_DEFINE_VIRTUAL_TRANSFERS(GUILayer)

GUIElementSet* GetGUIElementSet() { return gElements; }

void QueueGUIElementChange(bool add, int32_t instanceID) {
  if (gElements != nullptr) gElements->pending.emplace_back(static_cast<uint8_t>(add ? 1 : 0), instanceID);
}

void GUILayer::InitializeClass() {
  if (gElements == nullptr) gElements = new GUIElementSet();
  SetCameraGUILayerHook(&DrawLayer);
}

// The hook goes before the set, so no camera is left calling into the layers once the set is
// deleted.
void GUILayer::CleanupClass() {
  SetCameraGUILayerHook(nullptr);
  delete gElements;
  gElements = nullptr;
}

Camera* GUILayer::GetCamera() const {
  const GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentByExactClassID(kClassIDCamera)) : nullptr;
}

void GUILayer::CollectElementsToDraw(dynamic_array<GUIElement*>& out) {
  out.clear();
  if (gElements == nullptr) return;
  // The queue is shared by all layers, so it is drained before the camera check: a layer without a
  // camera still applies it for the others.
  for (const auto& [add, instanceID] : gElements->pending) {
    if (add != 0)
      gElements->enabled.insert(instanceID);
    else
      gElements->enabled.erase(instanceID);
  }
  gElements->pending.clear();
  if (gElements->enabled.empty()) return;
  const Camera* camera = GetCamera();
  if (camera == nullptr) return;
  const uint32_t mask = camera->GetCullingMask();
  for (int32_t instanceID : gElements->enabled)
    if (GUIElement* element = LiveElement(instanceID); element != nullptr && LayerInMask(*element, mask))
      out.push_back(element);
  // Ascending z paints the greatest last, on top: 2, 0, 1 draws as 0, 1, 2. This agrees with
  // HitTest, which prefers the greatest.
  std::sort(out.begin(), out.end(), [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
}

void GUILayer::RenderGUILayer() {
  dynamic_array<GUIElement*> elements(kMemTempAlloc);
  CollectElementsToDraw(elements);
  if (elements.empty()) return;
  // GetCamera cannot be null here, since the list is filled only after a camera was found.
  const Rectf rect = GetCamera()->GetScreenViewportRect();
  GfxDevice& device = GetGfxDevice();
  const bool sRGBWrite = device.GetSRGBWrite();
  device.SetSRGBWrite(false);
  for (GUIElement* element : elements) element->RenderGUIElement(rect);
  device.SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint) {
  Camera* camera = GetCamera();
  if (camera == nullptr || gElements == nullptr) return nullptr;
  const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, 0));
  // Written as a negated conjunction so that a NaN coordinate, which fails every comparison, is
  // rejected too.
  if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f)) return nullptr;
  const ScreenManager* screen = GetScreenManagerPtr();
  if (screen == nullptr) return nullptr;
  const Vector2f point(static_cast<float>(screen->GetWidth()) * viewport.x,
                       static_cast<float>(screen->GetHeight()) * viewport.y);
  const Rectf rect = camera->GetScreenViewportRect();
  // Clears bit 2, so a full mask 0xFFFFFFFF becomes 0xFFFFFFFB.
  const uint32_t mask = camera->GetCullingMask() & ~(1u << kIgnoreRaycastLayer);
  GUIElement* best = nullptr;
  float bestZ = 0.0f;
  // Queued changes wait for the next draw: a hit test sees what was last drawn.
  for (int32_t instanceID : gElements->enabled) {
    GUIElement* element = LiveElement(instanceID);
    if (element == nullptr || !LayerInMask(*element, mask) || !element->HitTest(point, rect)) continue;
    const float z = LocalZ(*element);
    // The null test lets the first hit win even with a negative z. The strict comparison keeps the
    // earlier of equals, which is the lower instance ID because the set iterates in ascending
    // order.
    if (best == nullptr || z > bestZ) {
      best = element;
      bestZ = z;
    }
  }
  return best;
}
