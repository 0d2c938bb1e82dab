#pragma once
// The base of the screen-space GUI elements (textures and texts): components placed by their transform in
// the viewport of the camera that draws them. While an element is live it is listed for the GUI layers of
// the cameras (GUILayer.h); a layer draws the listed elements after its camera rendered. Main thread only.
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"

class GUIElement : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDGUIElement;

  GUIElement(MemLabel label, CreationMode mode) : Behaviour(label, mode) {}
  int GetClassID() const override { return kClassIDGUIElement; }

  // Draws the element into the camera's pixel rectangle (only its size is used).
  virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
  // Where the element lies in screen pixels (y up) for that rectangle.
  virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

  // Queued for the layers: the change applies at the next layer draw.
  void AddToManager() override;
  void RemoveFromManager() override;

  // Whether the point lies in GetScreenRect (left and bottom edges inside, right and top outside).
  bool HitTest(const Vector2f& screenPoint, const Rectf& cameraRect);
};
