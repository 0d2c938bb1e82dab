/*
 * Computes vector, quaternion and matrix results for scripts with the engine's own math, so script
 * and native code agree on them. The functions hold no state; most build the result in a temporary
 * before writing it, so the output may be the same object as an input. Both Euler conversions use
 * one rotation order, and changing it for one alone would break the round trip.
 */
#include "Runtime/Mono/Bindings/MathBindings.h"

#include <cmath>

#include "Runtime/Foundation/Base/ReportSink.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/RotationOrder.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/VectorFunctions.h"
#include "Runtime/Mono/InternalCallRegistration.h"

namespace {

// The engine's default Euler order; scripts always convert with it.
constexpr RotationOrder kScriptRotationOrder = kOrderZXY;

// NaN fails both comparisons and is returned as it came; 1.5 gives 1 and -0.2 gives 0.
float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

}  // namespace

void Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f* from, const Vector3f* to, float t, Vector3f* out) {
  *out = Vector3Slerp(*from, *to, Clamp01(t));
}

void Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* out) {
  // Starts as the identity, which is the answer left standing when forward is too short to give a
  // direction.
  Quaternionf result = Quaternionf::identity();
  if (!LookRotationToQuaternion(*forward, *up, result)) {
    // Forward and up parallel, or a zero vector: without an up hint the rotation of +Z onto forward.
    const float length = Magnitude(*forward);
    // Guards the division below. For forward (0, 3, 0) and up (0, 1, 0) the length is 3, and +Z is
    // turned onto (0, 1, 0).
    if (length > 1e-5f) {
      Matrix3x3f m;
      m.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
      Matrix3x3ToQuaternion(m, result);
    } else {
      ORVEX_LOG_REPORT(kLogModeLog, "Look rotation viewing vector is zero", 0);
    }
  }
  *out = result;
}

void Quaternion_CUSTOM_INTERNAL_CALL_SlerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out) {
  *out = QuaternionSlerp(*a, *b, t);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out) {
  t = Clamp01(t);
  Quaternionf end = *b;
  // A quaternion and its negative are the same rotation, so flipping the end picks the shorter
  // arc. It also keeps the length above zero for unit inputs: from (0, 0, 0, 1) to (0, 0, 0, -1)
  // at t = 0.5 the unflipped sum would be zero, and the division below would fail.
  if (Dot(*a, end) < 0.0f) end = -end;
  const Quaternionf r = *a + (end - *a) * t;
  *out = r / Magnitude(r);
}

// Equals the true inverse for unit quaternions, so callers must pass a normalised one.
void Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* q, Quaternionf* out) {
  *out = Quaternionf(-q->x, -q->y, -q->z, q->w);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* q, Vector3f* out) {
  *out = QuaternionToEuler(NormalizeSafe(*q), kScriptRotationOrder);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* out) {
  *out = EulerToQuaternion(*euler, kScriptRotationOrder);
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f* m, Matrix4x4f* out) {
  // A copy: the result may be written over the argument.
  const Matrix4x4f copy = *m;
  InvertMatrix4x4Full(copy, *out);
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale, Matrix4x4f* out) {
  out->SetTRS(*position, *rotation, *scale);
}

// Copies the highest set bit into the bits below it, then adds one. For 5, 4 (100) becomes 7 (111)
// and gives 8; subtracting first keeps 8 at 8. Negative values give 0, and values above 2^30 wrap
// to the lowest int32.
int32_t Mathf_CUSTOM_NextPowerOfTwo(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value) - 1u;
  v |= v >> 16;
  v |= v >> 8;
  v |= v >> 4;
  v |= v >> 2;
  v |= v >> 1;
  return static_cast<int32_t>(v + 1u);
}

void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f*, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const Vector3f*, const Vector3f*) {}
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf*) {}

namespace {

const InternalCallEntry kMathCalls[] = {
#include "Runtime/Mono/Bindings/MathBindings.inc"
};
const InternalCallRegistrationUnit gMathCalls(kMathCalls);

}  // namespace
