/*
 * Tests screen points against rectangles and moves points or rectangles onto a canvas's pixel
 * grid. The hit test takes the four world corners, then either casts a camera ray at two triangles
 * or runs a flat polygon test. Both snapping calls share one path: GridOf decides whether there is
 * a grid, GetParentPixelOffset sums the ancestors' rounding, and a Snapper goes to canvas space,
 * rounds there and comes back. Nothing is kept between calls.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"

namespace {

// The rectangle's corners in world space: bottom left, top left, top right, bottom right.
void WorldCorners(RectTransform& rectTransform, Vector3f (&corners)[4]) {
  const Rectf rect = rectTransform.GetRect();
  const Vector3f local[4] = {Vector3f(rect.x, rect.y, 0.0f), Vector3f(rect.x, rect.y + rect.height, 0.0f),
                             Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f),
                             Vector3f(rect.x + rect.width, rect.y, 0.0f)};
  // TransformPoint applies rotation and scale, so the corners need not form an upright rectangle;
  // the hit test treats them as a general quad.
  for (int i = 0; i < 4; ++i) corners[i] = rectTransform.TransformPoint(local[i]);
}

// In double, and from the nearest point itself: a point a denormal away from an edge squares to 0 in
// float, and measured from the far end of its edge the difference rounds away.
double SquaredDistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double length = dx * dx + dy * dy;
  const double along = (static_cast<double>(p.x) - a.x) * dx + (static_cast<double>(p.y) - a.y) * dy;
  // Position along the edge, 0 at a and 1 at b; an edge of no length measures to a. For p (12, 5)
  // and the edge (10, 0) to (10, 10), t is 50 / 100 and the result 4.
  const double t = length > 0.0 ? along / length : 0.0;
  double nearestX = a.x, nearestY = a.y;
  if (t >= 1.0) {
    nearestX = b.x, nearestY = b.y;
  } else if (t > 0.0) {
    nearestX += t * dx, nearestY += t * dy;
  }
  const double ex = p.x - nearestX, ey = p.y - nearestY;
  return ex * ex + ey * ey;
}

// The full product with the homogeneous divide; a vanishing w gives the origin.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& v) {
  const float x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12];
  const float y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13];
  const float z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14];
  const float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
  if (std::fabs(w) > 1e-7f) return Vector3f(x / w, y / w, z / w);
  return Vector3f(0.0f, 0.0f, 0.0f);
}

// The grid a canvas snaps to: its RectTransform and root scale factor, when it has one.
struct PixelGrid {
  // Null means no grid; callers test this and not the scale.
  RectTransform* canvasRect = nullptr;
  float scale = 0.0f;
};

PixelGrid GridOf(Canvas* canvas) {
  PixelGrid grid;
  if (canvas == nullptr || canvas->GetRenderMode() == Canvas::kWorldSpace) return grid;
  const float scale = canvas->GetScaleFactor();
  if (scale == 0.0f) return grid;
  GameObject* gameObject = canvas->GetGameObjectPtr();
  RectTransform* rect = gameObject != nullptr ? AsRectTransform(gameObject->GetTransform()) : nullptr;
  if (rect == nullptr) return grid;
  // Set together and only past the checks above, so a non-null canvasRect implies a non-zero
  // scale, which the divisions in Snap and GetParentPixelOffset need.
  grid.canvasRect = rect;
  grid.scale = scale;
  return grid;
}

// Snaps points of one element's space to the canvas's grid.
class Snapper {
 public:
  Snapper(Transform& element, RectTransform& canvasRect, float scale) : m_Scale(scale) {
    m_ToCanvas = canvasRect.GetWorldToLocalMatrix();
    m_ToCanvas.MultiplyInPlace(element.GetLocalToWorldMatrix());
    // Inverted once here, so that the four snaps of PixelAdjustRect share the result.
    InvertMatrix4x4Full(m_ToCanvas, m_FromCanvas);
    const Rectf rect = canvasRect.GetRect();
    m_OriginX = rect.x;
    m_OriginY = rect.y;
  }

  Vector3f Snap(const Vector3f& q) const {
    Vector3f p = ProjectPoint(m_ToCanvas, q);
    // Rounds in scaled units, counted from the canvas rectangle's corner: scale 2, origin -400 and
    // x 10.3 give floor(20.6 + 400 + 0.5) = 421, then (421 - 400) / 2 = 10.5. z is left alone.
    p.x = (m_OriginX + std::floor(m_Scale * p.x - m_OriginX + 0.5f)) / m_Scale;
    p.y = (m_OriginY + std::floor(m_Scale * p.y - m_OriginY + 0.5f)) / m_Scale;
    return ProjectPoint(m_FromCanvas, p);
  }

 private:
  Matrix4x4f m_ToCanvas, m_FromCanvas;
  float m_Scale;
  float m_OriginX, m_OriginY;
};

}  // namespace

bool RectangleContainsScreenPoint(RectTransform* rectTransform, const Vector2f& screenPoint, Camera* camera) {
  if (rectTransform == nullptr) return false;
  Vector3f corners[4];
  WorldCorners(*rectTransform, corners);
  if (camera != nullptr) {
    const Ray ray = camera->ScreenPointToRay(screenPoint);
    return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
           IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
  }
  // Without a camera, world x and y are compared with the screen coordinates directly.
  const Vector2f flat[4] = {Vector2f(corners[0].x, corners[0].y), Vector2f(corners[1].x, corners[1].y),
                            Vector2f(corners[2].x, corners[2].y), Vector2f(corners[3].x, corners[3].y)};
  const Vector2f& p = screenPoint;
  bool inside = false;
  for (int i = 0; i < 4; ++i) {
    const Vector2f& a = flat[(i + 1) % 4];
    const Vector2f& b = flat[i];
    // Counts the edges crossed to the right of the point; an odd count is inside. The y test
    // passes only edges with ends on different sides of p.y, so a level edge never reaches the
    // division by b.y - a.y.
    if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  if (inside) return true;
  // A point on an edge may have crossed an even number of times: only lying on it counts then.
  double nearest = SquaredDistanceToSegment(p, flat[0], flat[1]);
  for (int i = 1; i < 4; ++i) {
    const double d = SquaredDistanceToSegment(p, flat[i], flat[(i + 1) % 4]);
    if (d < nearest) nearest = d;
  }
  // For a rectangle from (0, 0) to (10, 10), the point (10, 5) crosses no edge, yet its distance
  // is 0 and it counts as inside.
  return nearest == 0.0f;
}

Vector3f GetParentPixelOffset(Transform& transform, const Transform* canvasTransform, float scale) {
  float x = 0.0f, y = 0.0f;
  for (Transform* a = transform.GetParent(); a != nullptr && a != canvasTransform; a = a->GetParent()) {
    const Vector3f& local = a->GetLocalPosition();
    // 0.4999 rounds an exact half down. With scale 2, a local x of 10.3 is 20.6, rounds to 21 and
    // adds 0.4, which the return turns into 0.2 canvas units.
    x += std::floor(local.x * scale + 0.4999f) - local.x * scale;
    y += std::floor(local.y * scale + 0.4999f) - local.y * scale;
  }
  return Vector3f(x / scale, y / scale, 0.0f);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas) {
  if (element == nullptr) return point;
  const PixelGrid grid = GridOf(canvas);
  if (grid.canvasRect == nullptr) return point;
  const Vector3f offset = GetParentPixelOffset(*element, grid.canvasRect, grid.scale);
  const Snapper snapper(*element, *grid.canvasRect, grid.scale);
  const Vector3f snapped = snapper.Snap(Vector3f(point.x + offset.x, point.y + offset.y, offset.z));
  return Vector2f(snapped.x, snapped.y);
}

Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas) {
  if (rectTransform == nullptr) return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
  const Rectf rect = rectTransform->GetRect();
  const PixelGrid grid = GridOf(canvas);
  if (grid.canvasRect == nullptr) return rect;
  const Vector3f offset = GetParentPixelOffset(*rectTransform, grid.canvasRect, grid.scale);
  const Snapper snapper(*rectTransform, *grid.canvasRect, grid.scale);
  auto snap = [&](float x, float y) { return snapper.Snap(Vector3f(x + offset.x, y + offset.y, offset.z)); };
  const Vector3f left = snap(rect.x, rect.y + rect.height / 2.0f);
  const Vector3f bottom = snap(rect.x + rect.width / 2.0f, rect.y);
  const Vector3f right = snap(rect.x + rect.width, rect.y + rect.height / 2.0f);
  const Vector3f top = snap(rect.x + rect.width / 2.0f, rect.y + rect.height);
  // Each side is rounded on its own, so the size can change: on a whole-unit grid with no offset,
  // x 0.4 and width 10.2 become 0 and 11.
  return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
