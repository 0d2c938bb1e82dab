#pragma once
// The camera's geometric helpers that other code shares: the one rounding rule from float rectangles to
// pixels, rectangle clipping, projecting world points to the screen and back, and the six frustum planes
// of a matrix.
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// x and y round half up; the far edges round the same way and the sizes are what lies between, so
// adjacent rectangles share their edges. A far edge below 0 gives the size that reaches 0.
RectInt RectfToPixelRect(const Rectf& rect);
// Clips rect to bounds; a rectangle wholly outside keeps its clamped corner with size 0.
void ClipRectToRect(Rectf& rect, const Rectf& bounds);

// World point to screen pixels of the integer viewport, with z the distance in front of the camera.
// False (and (0, 0, 0)) when the point lies on the camera plane of the projection.
bool ProjectWorldPoint(const Vector3f& worldPoint, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                       const RectInt& viewport, Vector3f& out);
// Screen point (pixels, z = distance in front of the camera) back to the world. False (and (0, 0, 0))
// for a degenerate matrix.
bool UnprojectScreenPoint(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld,
                          const Matrix4x4f& clipToWorld, const RectInt& viewport, Vector3f& out);

enum FrustumPlane { kPlaneLeft = 0, kPlaneRight, kPlaneBottom, kPlaneTop, kPlaneNear, kPlaneFar, kPlaneFrustumCount };
// The planes of the clip cube of matrix m in m's source space, normals pointing inwards and unit length.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[kPlaneFrustumCount]);
class GfxDevice;
// The device's frustum planes from its projection as it applies it times its view matrix.
void SetupDeviceFrustumPlanes(GfxDevice& device);

