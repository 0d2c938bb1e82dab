/*
 * Rounds and clips rectangles, carries points between world space and viewport pixels, and turns
 * matrices into frustum planes, keeping no state between calls. ProjectWorldPoint and
 * UnprojectScreenPoint give z the same meaning, distance along the camera's forward axis, so with
 * inverse matrices one can undo the other. For planes, ExtractProjectionPlanes combines matrix
 * rows and NormalizedPlane scales each result.
 */
#include "Runtime/Camera/CameraUtility.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// floor(v) by truncation, the way the pixel rule has always computed it.
int32_t FloorByTruncation(float v) {
  // The cast truncates toward zero, so a negative value is pushed down first: -1.25 becomes about
  // -2.25 and gives -2, not -1.
  if (v < 0.0f) v -= 0.99999994f;
  return static_cast<int32_t>(v);
}

// The far edge converts through an unsigned integer: a negative edge gives 0.
int32_t FarEdge(float v) { return v < 0.0f ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v)); }

Vector4f Row(const Matrix4x4f& m, int row) { return Vector4f(m.Get(row, 0), m.Get(row, 1), m.Get(row, 2), m.Get(row, 3)); }

Vector4f Multiply(const Matrix4x4f& m, const Vector4f& v) {
  return Vector4f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3) * v.w,
                  m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3) * v.w,
                  m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z + m.Get(2, 3) * v.w,
                  m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3) * v.w);
}

Plane NormalizedPlane(const Vector4f& p) {
  const Vector3f n(p.x, p.y, p.z);
  const float length = Magnitude(n);
  // A zero normal cannot be scaled. Otherwise the distance is divided too, which keeps the same
  // plane: (0, 0, 2, 6) becomes normal (0, 0, 1), distance 3.
  if (length == 0.0f) return Plane(n, p.w);
  return Plane(n / length, p.w / length);
}

}  // namespace

RectInt RectfToPixelRect(const Rectf& rect) {
  RectInt r;
  r.x = FloorByTruncation(rect.x + 0.5f);
  r.y = FloorByTruncation(rect.y + 0.5f);
  // The size comes from rounded edges, not the float width: x 10.4 with width 5.2 spans pixels 10
  // to 16, so width 6, and a neighbour at 15.6 starts at 16.
  r.width = FarEdge(rect.x + rect.width + 0.5f) - r.x;
  r.height = FarEdge(rect.y + rect.height + 0.5f) - r.y;
  return r;
}

void ClipRectToRect(Rectf& rect, const Rectf& bounds) {
  const float x = std::max(rect.x, bounds.x);
  const float y = std::max(rect.y, bounds.y);
  const float width = std::max(0.0f, std::min(rect.x + rect.width, bounds.x + bounds.width) - x);
  const float height = std::max(0.0f, std::min(rect.y + rect.height, bounds.y + bounds.height) - y);
  rect = Rectf(x, y, width, height);
}

bool ProjectWorldPoint(const Vector3f& worldPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                       const RectInt& viewport, Vector3f& out) {
  const Vector4f clip = Multiply(worldToClip, Vector4f(worldPoint.x, worldPoint.y, worldPoint.z, 1.0f));
  if (std::fabs(clip.w) <= 1e-7f) {
    out = Vector3f(0.0f, 0.0f, 0.0f);
    return false;
  }
  const Vector3f position = cameraToWorld.GetPosition();
  const Vector3f forward = -cameraToWorld.GetAxis(2);
  out.x = static_cast<float>(viewport.x) + (clip.x / clip.w + 1.0f) * static_cast<float>(viewport.width) * 0.5f;
  out.y = static_cast<float>(viewport.y) + (clip.y / clip.w + 1.0f) * static_cast<float>(viewport.height) * 0.5f;
  // Depth is measured in world space, not taken from clip z; a point behind the camera can still
  // return true, with negative z.
  out.z = Dot(worldPoint - position, forward);
  return true;
}

bool UnprojectScreenPoint(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld,
                          const Matrix4x4f& clipToWorld, const RectInt& viewport, Vector3f& out) {
  // Cleared before the inputs are read, so out must not be the same object as screenPoint.
  out = Vector3f(0.0f, 0.0f, 0.0f);
  const float ndcX = (screenPoint.x - static_cast<float>(viewport.x)) * 2.0f / static_cast<float>(viewport.width) - 1.0f;
  const float ndcY = (screenPoint.y - static_cast<float>(viewport.y)) * 2.0f / static_cast<float>(viewport.height) - 1.0f;
  const Vector4f reference = Multiply(clipToWorld, Vector4f(ndcX, ndcY, 0.95f, 1.0f));
  if (std::fabs(reference.w) <= 1e-7f) return false;
  const Vector3f q = Vector3f(reference.x, reference.y, reference.z) / reference.w;
  const Vector3f position = cameraToWorld.GetPosition();
  const Vector3f forward = -cameraToWorld.GetAxis(2);
  const float t = Dot(q - position, forward);
  if (std::fabs(t) < 1e-6f) return false;
  const float depth = screenPoint.z;
  const Vector4f row3 = Row(clipToWorld, 3);
  // A bottom row of (0, 0, 0, 1) means parallel rays, so q slides along forward; otherwise the
  // rays meet at the camera and the offset is scaled. With t 20 and depth 5, q moves by -15 in the
  // first case and is scaled by 0.25 in the second.
  if (row3.x == 0.0f && row3.y == 0.0f && row3.z == 0.0f && row3.w == 1.0f)
    out = q + forward * (depth - t);
  else
    out = position + (q - position) * (depth / t);
  return true;
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[kPlaneFrustumCount]) {
  const Vector4f r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2), r3 = Row(m, 3);
  // Inside means -w <= x <= w, and likewise for y and z. Since x >= -w is (r3 + r0) dot p >= 0,
  // each row sum or difference faces inwards.
  planes[kPlaneLeft] = NormalizedPlane(r3 + r0);
  planes[kPlaneRight] = NormalizedPlane(r3 - r0);
  planes[kPlaneBottom] = NormalizedPlane(r3 + r1);
  planes[kPlaneTop] = NormalizedPlane(r3 - r1);
  planes[kPlaneNear] = NormalizedPlane(r3 + r2);
  planes[kPlaneFar] = NormalizedPlane(r3 - r2);
}

void SetupDeviceFrustumPlanes(GfxDevice& device) {
  static_assert(GfxDevice::kFrustumPlaneCount == kPlaneFrustumCount);
  Matrix4x4f worldToClip = device.GetDeviceProjectionMatrix();
  worldToClip.MultiplyInPlace(device.GetViewMatrix());
  Plane planes[kPlaneFrustumCount];
  ExtractProjectionPlanes(worldToClip, planes);
  device.SetFrustumPlanes(planes);
}
