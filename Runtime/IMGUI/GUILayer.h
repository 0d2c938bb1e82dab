#pragma once
// The camera component that draws the screen-space GUI elements after its camera rendered, deepest
// first, each only when the camera sees its layer, and answers which element lies under a screen point.
// The elements it knows are one process-wide set of the live elements' instance IDs; elements that go
// live or stop being live queue the change, and the next layer draw applies the queue in order, so an
// element enabled and disabled again between two draws is never drawn. Main thread only.
#include <cstdint>
#include <set>
#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

class Camera;
class GUIElement;

struct GUIElementSet {
  // Single tree nodes come from the node pool, so elements going live and back stay off the heap.
  std::set<int32_t, std::less<int32_t>, TempBufferNodeAllocator<int32_t>> enabled;
  // (add, instance ID), in the order the elements asked.
  dynamic_array<std::pair<uint8_t, int32_t>> pending{kMemRenderer};
};
// Null outside the layer class's life (between its class set-up and clean-up).
GUIElementSet* GetGUIElementSet();
// Queues one element's change; nothing while there is no set.
void QueueGUIElementChange(bool add, int32_t instanceID);

class GUILayer : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDGUILayer;

  GUILayer(MemLabel label, CreationMode mode) : Behaviour(label, mode) {}
  int GetClassID() const override { return kClassIDGUILayer; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  void AddToManager() override {}
  void RemoveFromManager() override {}

  // Makes the element set and fills the cameras' GUI layer hook; the clean-up takes both back.
  static void InitializeClass();
  static void CleanupClass();

  // Applies the queued changes, then draws the elements the camera sees, smaller local z first, with the
  // device's sRGB writes off.
  void RenderGUILayer();
  // The first two steps of RenderGUILayer: the queue applied, and the elements to draw in their order.
  void CollectElementsToDraw(dynamic_array<GUIElement*>& out);
  // The element under the screen point with the greatest local z (the first met among equal ones), or
  // null; elements on layer 2 are never hit, and a point outside the camera's viewport hits nothing.
  GUIElement* HitTest(const Vector2f& screenPoint);

  Camera* GetCamera() const;
};
