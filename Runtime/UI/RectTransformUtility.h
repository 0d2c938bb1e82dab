#pragma once
// The rectangle questions the managed UI asks of the canvas module: whether a screen point falls on a
// RectTransform's rectangle, and where a point or rectangle lands once snapped to the canvas's pixel grid
// (pixel-perfect drawing). Main thread only.
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Canvas;
class RectTransform;
class Transform;

// With a camera, the camera's ray through the point against the rectangle's two world triangles; without
// one, the point against the rectangle's world corners projected onto x and y (its edges count as inside).
// A null rectangle contains nothing.
bool RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& screenPoint, Camera* camera);

// How far the ancestors' local positions (from the transform's parent up to, not including, the canvas's
// transform) lie from whole pixels at scale factor `scale`, summed and given back in canvas units.
Vector3f GetParentPixelOffset(Transform& transform, const Transform* canvasTransform, float scale);

// The point in the element's space moved onto the canvas's pixel grid; unchanged when there is no element
// or canvas, the canvas is in world space, its scale factor is 0 or it has no RectTransform.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);

// The rectangle with its four edge midpoints snapped as PixelAdjustPoint snaps a point; (0, 0, 0, 0) for no
// rectangle, the rectangle itself when the canvas gives no grid.
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
