/*
 * Converts between three axis angles and a quaternion for each of the six orders. One direction
 * multiplies half-angle axis quaternions; the other reads sines and cosines out of the products of
 * q's components. Both switches must agree case by case, or angles will not survive the round
 * trip.
 */
#include "Runtime/Foundation/Math/RotationOrder.h"

#include <cassert>
#include <cmath>

#include "Runtime/Foundation/Math/Angles.h"

namespace {

// asin of an argument that rounding may have pushed just outside [-1, 1].
float ClampedAsin(float v) {
  double d = v;
  // Without the clamp 1.0000001 would give NaN; with it the result is a quarter turn. A NaN input
  // fails both tests and stays NaN.
  if (d > 1.0) d = 1.0;
  if (d < -1.0) d = -1.0;
  return static_cast<float>(std::asin(d));
}

}  // namespace

Quaternionf EulerToQuaternion(const Vector3f& euler, RotationOrder order) {
  const float hx = euler.x * 0.5f, hy = euler.y * 0.5f, hz = euler.z * 0.5f;
  const Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
  const Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
  const Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
  switch (order) {
    // The rightmost factor acts first. Angles (pi/2, pi/2, 0) give (0.5, 0.5, -0.5, 0.5) here, but
    // z = +0.5 under kOrderZYX.
    case kOrderXYZ: return MultiplyQuaternions3(qz, qy, qx);
    case kOrderXZY: return MultiplyQuaternions3(qy, qz, qx);
    case kOrderYZX: return MultiplyQuaternions3(qx, qz, qy);
    case kOrderYXZ: return MultiplyQuaternions3(qz, qx, qy);
    case kOrderZXY: return MultiplyQuaternions3(qy, qx, qz);
    case kOrderZYX: return MultiplyQuaternions3(qx, qy, qz);
  }
  assert(false && "invalid rotation order");
  // Reached with asserts compiled out when order holds no listed value.
  return Quaternionf::identity();
}

Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
  const float xy = x * y, xz = x * z, xw = x * w, yz = y * z, yw = y * w, zw = z * w;
  // Past this the middle angle is within a hair of a quarter turn and the outer two axes line up.
  const float kGimbalLimit = 0.499999f;

  Vector3f e;
  switch (order) {
    case kOrderXYZ: {
      // For a unit q this is minus half the sine of the middle angle: 30 degrees about Y gives t =
      // -0.25, so e.y = asin(0.5).
      const float t = xz - yw;
      e.y = -ClampedAsin(2.0f * t);
      // Both atan2 arguments below scale with the cosine of the middle angle, which cancels in the
      // ratio but leaves mostly rounding error near the limit, about 0.002 radians from a quarter
      // turn.
      if (std::fabs(t) < kGimbalLimit) {
        e.x = std::atan2(2.0f * (yz + xw), ww + zz - yy - xx);
        e.z = std::atan2(2.0f * (xy + zw), ww + xx - zz - yy);
      } else {
        e.x = 0.0f;
        // The quaternion (0.5, 0.5, -0.5, 0.5) has t = -0.5 and yields atan2(-0.25, 0), so X =
        // pi/2 comes back as Z = -pi/2 before wrapping.
        e.z = std::atan2(t * (xw - yz) + (yz + xw) * (xz + yw), (yz + xw) * (xw - yz) - t * (xz + yw));
      }
      break;
    }
    case kOrderXZY: {
      const float t = xy + zw;
      e.z = ClampedAsin(2.0f * t);
      if (std::fabs(t) < kGimbalLimit) {
        e.x = std::atan2(2.0f * (xw - yz), ww + yy - zz - xx);
        e.y = std::atan2(2.0f * (yw - xz), ww + xx - zz - yy);
      } else {
        e.x = 0.0f;
        e.y = std::atan2(t * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - t * (xy - zw));
      }
      break;
    }
    case kOrderYZX: {
      const float t = xy - zw;
      // The sine is negated for the cyclic orders XYZ, YZX and ZXY, and positive for the other
      // three.
      e.z = -ClampedAsin(2.0f * t);
      if (std::fabs(t) < kGimbalLimit) {
        e.x = std::atan2(2.0f * (yz + xw), ww + yy - xx - zz);
        e.y = std::atan2(2.0f * (xz + yw), ww + xx - zz - yy);
      } else {
        e.y = 0.0f;
        e.x = std::atan2(t * (yw - xz) + (xz + yw) * (xy + zw), (xz + yw) * (yw - xz) - t * (xy + zw));
      }
      break;
    }
    case kOrderYXZ: {
      const float t = yz + xw;
      e.x = ClampedAsin(2.0f * t);
      if (std::fabs(t) < kGimbalLimit) {
        e.y = std::atan2(2.0f * (yw - xz), ww + zz - yy - xx);
        e.z = std::atan2(2.0f * (zw - xy), ww + yy - zz - xx);
      } else {
        e.y = 0.0f;
        e.z = std::atan2(t * (xz + yw) + (yw - xz) * (yz - xw), (yw - xz) * (xz + yw) - t * (yz - xw));
      }
      break;
    }
    case kOrderZXY: {
      const float t = yz - xw;
      e.x = -ClampedAsin(2.0f * t);
      if (std::fabs(t) < kGimbalLimit) {
        e.y = std::atan2(2.0f * (xz + yw), ww + zz - xx - yy);
        e.z = std::atan2(2.0f * (xy + zw), ww + yy - zz - xx);
      } else {
        e.z = 0.0f;
        // Here xw - yz equals -t, so its products carry the result while xy + zw fades towards
        // zero.
        e.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
      }
      break;
    }
    case kOrderZYX: {
      const float t = xz + yw;
      e.y = ClampedAsin(2.0f * t);
      if (std::fabs(t) < kGimbalLimit) {
        e.x = std::atan2(2.0f * (xw - yz), ww + zz - yy - xx);
        e.z = std::atan2(2.0f * (zw - xy), ww + xx - zz - yy);
      } else {
        e.z = 0.0f;
        e.x = std::atan2(t * (xy + zw) + (zw - xy) * (xz - yw), (zw - xy) * (xy + zw) - t * (xz - yw));
      }
      break;
    }
    default:
      assert(false && "invalid rotation order");
      return Vector3f::zero;
  }
  // asin and atan2 can return negative angles; -pi/2 becomes 3pi/2.
  return Vector3f(WrapAngle(e.x), WrapAngle(e.y), WrapAngle(e.z));
}
