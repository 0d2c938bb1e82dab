/*
 * Converts a node's local rotation q to per-axis values and back, on the relation q = m_PreQ r
 * conj(m_PostQ), where r is the rotation inside the joint frame. RotationToAxesValue isolates r,
 * takes it apart by the kind of the axes and scales the angles by their limits; AxesValueRotation
 * builds r from a value and puts the two frame rotations back around it. Nodes without axes bypass
 * the joint frame and use half-angle tangents directly. PreserveBoneAxis corrects a finished
 * rotation and needs only m_PostQ.
 */
#include "Runtime/Animation/Kinemo/JointAxes.h"

#include <cassert>
#include <cmath>

#include "Runtime/Animation/Kinemo/FastTrig.h"
#include "Runtime/Animation/Kinemo/QuaternionLanes.h"

namespace kinemo {

namespace {

// Squared sine of the pitch above which the Euler decomposition counts as gimbal locked.
constexpr float kGimbalLimit = 0.99999595f;

// A negative m_AxesId means the node has no joint frame, and callers must handle the null this
// gives.
const Axes* AxesOf(const Skeleton& skeleton, int32_t node) {
  assert(node >= 0 && static_cast<uint32_t>(node) < skeleton.m_Count && "node inside the skeleton");
  const int32_t id = skeleton.m_Node[node].m_AxesId;
  return id < 0 ? nullptr : &skeleton.m_AxesArray[id];
}

// A zero scalar part is taken as 1e-6 so that a half turn gives a large tangent, not infinity.
float SafeScalar(float w) { return w == 0 ? 1e-6f : w; }

// A sign of 0 counts as positive; the lane path in AxesValueRotation tests the same way.
float Sign(float v, float sign) { return sign < 0 ? -v : v; }

// Solves the products AxesValueRotation forms for the three tangents. For kAxesTwistSwing,
// tangents (1, 0.5, 0) build h = (1, 0.5, -0.5); here d = 2, so y gives (0.5 + 0.5) / 2 = 0.5 and
// z gives (-0.5 + 0.5) / 2 = 0.
float4 ForwardHalfTangents(const float4& r, uint32_t kind) {
  const float w = SafeScalar(r.w);
  const float hx = r.x / w, hy = r.y / w, hz = r.z / w;
  const float d = 1.0f + hx * hx;
  switch (kind) {
    case kAxesTwistSwing:
      return {hx, (hy - hz * hx) / d, (hz + hy * hx) / d, 0};
    case kAxesSwingTwist:
      return {hx, (hy + hz * hx) / d, (hz - hy * hx) / d, 0};
    default:
      return {hx, hy, hz, 0};
  }
}

// Takes r as z times y times x, with x applied first; s is minus the sine of the y angle, so y
// stays within a quarter turn either way.
float4 EulerAngles(const float4& r) {
  float s = 2.0f * (r.x * r.z - r.w * r.y);
  if (s * s < kGimbalLimit) {
    return {Atan2Approx(2.0f * (r.y * r.z + r.w * r.x), r.w * r.w - r.x * r.x - r.y * r.y + r.z * r.z),
            -AsinApprox(s), Atan2Approx(2.0f * (r.x * r.y + r.w * r.z), r.w * r.w + r.x * r.x - r.y * r.y - r.z * r.z),
            0};
  }
  // At the lock x and z turn about the same axis: all of it goes into x.
  s = std::fmin(std::fmax(s, -1.0f), 1.0f);
  // Near the lock k is about 0.5. It is a positive factor of both arguments and leaves the angle
  // alone, which is twice the one whose tangent is x / w.
  const float k = r.y * r.y + r.z * r.z;
  return {Atan2Approx(8.0f * r.w * r.x * k, 4.0f * k * (r.w * r.w - r.x * r.x)), -AsinApprox(s), 0, 0};
}

// The radian angles are halved for the quaternion and converted to turns in one step. The products
// compose z times y times x, the order EulerAngles takes apart.
float4 EulerRotation(const float4& v) {
  const float tx = v.x * 0.5f * kRadiansToTurns, ty = v.y * 0.5f * kRadiansToTurns, tz = v.z * 0.5f * kRadiansToTurns;
  const float cx = CosTurns(tx), cy = CosTurns(ty), cz = CosTurns(tz);
  const float sx = SinTurns(tx), sy = SinTurns(ty), sz = SinTurns(tz);
  return {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
          cx * cy * cz + sx * sy * sz};
}

// The x axis of the rotation q.
float4 XAxis(const float4& q) {
  return {2.0f * (q.x * q.x + q.w * q.w) - 1.0f, 2.0f * (q.x * q.y + q.w * q.z), 2.0f * (q.x * q.z - q.w * q.y), 0};
}

}  // namespace

// The angle's sign picks the limit, so an asymmetric range still reaches -1 and 1 at its ends.
// With min -0.5 and max 2, -0.25 gives -0.5 and 1 gives 0.5. Nothing is clamped: 3 gives 1.5.
float LimitScale(float angle, float min, float max) {
  if (angle < 0) return min < 0 ? angle / -min : min > 0 ? angle : 0.0f;
  return max > 0 ? angle / max : max < 0 ? angle : 0.0f;
}

// The value has the sign of the angle it came from, so the same limit is picked again. With min
// -0.5, a value of -0.5 gives 0.5 * -0.5 = -0.25.
float LimitUnscale(float value, float min, float max) {
  if (value < 0) return min < 0 ? -value * min : min > 0 ? value : 0.0f;
  return max > 0 ? value * max : max < 0 ? value : 0.0f;
}

float4 RotationToAxesValue(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node) {
  const float4& q = pose.m_X[node].q;
  const Axes* axes = AxesOf(skeleton, node);
  if (axes == nullptr) {
    // Dividing by w gives q and -q the same value; AxesValueRotation undoes it by setting w to 1
    // and normalising.
    const float w = SafeScalar(q.w);
    return {q.x / w, q.y / w, q.z / w, 0};
  }
  // With unit frame rotations, conj(m_PreQ) on the left and m_PostQ on the right cancel and leave
  // r.
  const float4 r = NormalizedProduct(QuaternionMultiply(QuaternionConjugate(axes->m_PreQ), q), axes->m_PostQ);
  float4 angles;
  if (axes->m_Type == kAxesEuler) {
    angles = EulerAngles(r);
  } else {
    const float4 h = ForwardHalfTangents(r, axes->m_Type);
    angles = {2.0f * std::atan(Sign(h.x, axes->m_Sgn.x)), 2.0f * std::atan(Sign(h.y, axes->m_Sgn.y)),
              2.0f * std::atan(Sign(h.z, axes->m_Sgn.z)), 0};
  }
  const Limit& limit = axes->m_Limit;
  return {LimitScale(angles.x, limit.m_Min.x, limit.m_Max.x), LimitScale(angles.y, limit.m_Min.y, limit.m_Max.y),
          LimitScale(angles.z, limit.m_Min.z, limit.m_Max.z), 0};
}

void AxesValueToRotation(const Skeleton& skeleton, SkeletonPose& pose, const float4& value, int32_t node) {
  pose.m_X[node].q = AxesValueRotation(skeleton, value, node);
}

float4 AxesValueRotation(const Skeleton& skeleton, const float4& value, int32_t node) {
  const Axes* axes = AxesOf(skeleton, node);
  if (axes == nullptr) return Normalize({value.x, value.y, value.z, 1});
  float4 r;
  if (axes->m_Type == kAxesEuler) {
    r = EulerRotation(value);
  } else {
#if defined(__SSE2__)
    // Every retargeted joint passes here each frame: the whole conversion in four lanes, branch-free (the
    // signs of muscle values vary from joint to joint), with the scalar rules' operations in their order.
    using namespace lanes;
    const __m128 signBit = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps();
    const __m128 v = Load(value), lo = Load(axes->m_Limit.m_Min), hi = Load(axes->m_Limit.m_Max);
    // Both limit rules are computed for every lane and then masked. A limit of exactly 0 matches
    // neither compare and leaves 0. With v = -0.5 and lo = -0.8, the flipped v times lo gives
    // -0.4.
    const __m128 below = _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(lo, zero), _mm_mul_ps(_mm_xor_ps(v, signBit), lo)),
                                   _mm_and_ps(_mm_cmpgt_ps(lo, zero), v));
    const __m128 above = _mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(hi, zero), _mm_mul_ps(v, hi)),
                                   _mm_and_ps(_mm_cmplt_ps(hi, zero), v));
    const __m128 negative = _mm_cmplt_ps(v, zero);
    const __m128 angles = _mm_or_ps(_mm_and_ps(negative, below), _mm_andnot_ps(negative, above));
    __m128 t = HalfAngleTangents4(angles);
    t = _mm_xor_ps(t, _mm_and_ps(_mm_cmplt_ps(Load(axes->m_Sgn), zero), signBit));
    // Kind 1: (tx, ty + tx tz, tz - tx ty); kind 2: (tx, ty - tx tz, tz + tx ty); w 1 for every kind.
    const __m128 yz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, 0));
    const __m128 w1 = _mm_set_ps(1, 0, 0, 0);
    // The w lane is cleared so that the later or with w1 makes it exactly 1.
    __m128 h = _mm_andnot_ps(_mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0)), t);
    if (axes->m_Type == kAxesTwistSwing || axes->m_Type == kAxesSwingTwist) {
      // cross is tx times (tx, tz, ty, tw). flip negates its z lane for kind 1 and its y lane for
      // kind 2, and the yz mask keeps x and w of h out of the sum.
      const __m128 cross = _mm_mul_ps(_mm_shuffle_ps(t, t, _MM_SHUFFLE(0, 0, 0, 0)),
                                      _mm_shuffle_ps(t, t, _MM_SHUFFLE(3, 1, 2, 0)));
      const __m128 flip = axes->m_Type == kAxesTwistSwing ? _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0))
                                                          : _mm_castsi128_ps(_mm_set_epi32(0, 0, static_cast<int>(0x80000000u), 0));
      h = _mm_or_ps(_mm_and_ps(yz, _mm_add_ps(t, _mm_xor_ps(cross, flip))), _mm_andnot_ps(yz, h));
    }
    h = _mm_or_ps(h, w1);
    const __m128 conjugate = _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000u),
                                                            static_cast<int>(0x80000000u), static_cast<int>(0x80000000u)));
    const __m128 q = Multiply4(Multiply4(Load(axes->m_PreQ), Normalize4(h)), _mm_xor_ps(Load(axes->m_PostQ), conjugate));
    float4 out;
    Store(out, Normalize4(q));
    return out;
#else
    const Limit& limit = axes->m_Limit;
    const float tx = Sign(HalfAngleTangent(LimitUnscale(value.x, limit.m_Min.x, limit.m_Max.x)), axes->m_Sgn.x);
    const float ty = Sign(HalfAngleTangent(LimitUnscale(value.y, limit.m_Min.y, limit.m_Max.y)), axes->m_Sgn.y);
    const float tz = Sign(HalfAngleTangent(LimitUnscale(value.z, limit.m_Min.z, limit.m_Max.z)), axes->m_Sgn.z);
    float4 h;
    switch (axes->m_Type) {
      case kAxesTwistSwing:
        h = {tx, ty + tx * tz, tz - tx * ty, 1};
        break;
      case kAxesSwingTwist:
        h = {tx, ty - tx * tz, tz + tx * ty, 1};
        break;
      default:
        h = {tx, ty, tz, 1};
        break;
    }
    r = Normalize(h);
#endif
  }
  return Normalize(QuaternionMultiply(QuaternionMultiply(axes->m_PreQ, r), QuaternionConjugate(axes->m_PostQ)));
}

void PreserveBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node) {
  const Axes* axes = AxesOf(skeleton, node);
  if (axes == nullptr) return;
  // A rotation times m_PostQ is the joint frame seen from the parent, so its x axis is the bone's
  // direction there.
  const float4 a = XAxis(NormalizedProduct(reference, axes->m_PostQ));
  const float4 b = XAxis(NormalizedProduct(rotation, axes->m_PostQ));
  const float lengths = SqrtApprox(Dot(a, a) * Dot(b, b));
  // The cross product with the dot product plus both lengths as scalar part is the unnormalised
  // turn from b to a. Perpendicular unit axes give w = 1 and a unit vector part, a quarter turn.
  float4 s = Cross(b, a);
  s.w = Dot(a, b) + lengths;
  // Axes (within rounding) apart define no shortest rotation: what is left of s is rounding noise, which
  // would normalise to an arbitrary turn. The rotation stays.
  if (!(s.w > 1e-6f * lengths)) return;
  // Multiplied on the left, because a and b were measured in the parent's space.
  rotation = Normalize(QuaternionMultiply(s, rotation));
}

}  // namespace kinemo
