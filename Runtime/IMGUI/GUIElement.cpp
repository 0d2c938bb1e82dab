/*
 * Queues an element's coming and going under its instance ID for the GUI layers, and tests points
 * against the rectangle its subclass reports.
 */
#include "Runtime/IMGUI/GUIElement.h"

#include "Runtime/IMGUI/GUILayer.h"

void GUIElement::AddToManager() { QueueGUIElementChange(true, GetInstanceID()); }

void GUIElement::RemoveFromManager() { QueueGUIElementChange(false, GetInstanceID()); }

bool GUIElement::HitTest(const Vector2f& screenPoint, const Rectf& cameraRect) {
  const Rectf r = GetScreenRect(cameraRect);
  return screenPoint.x >= r.x && screenPoint.x < r.x + r.width && screenPoint.y >= r.y &&
         screenPoint.y < r.y + r.height;
}
