#pragma once
// The natives behind the managed math value types and the gizmo calls, registered by
// MathBindings.inc. Value records arrive by address in the layouts of the native math records
// (Vector3f, Quaternionf, Matrix4x4f, ColorRGBAf); results are written through the last address.
#include <cstdint>

struct ColorRGBAf;
struct Matrix4x4f;
struct Quaternionf;
struct Vector3f;

// t clamped to 0..1, then the engine's vector slerp.
void Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f* from, const Vector3f* to, float t, Vector3f* out);

// The rotation looking along forward with its up axis towards up; a zero forward gives the identity and
// logs "Look rotation viewing vector is zero".
void Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* out);
// The engine's quaternion slerp, t not clamped.
void Quaternion_CUSTOM_INTERNAL_CALL_SlerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out);
// Normalised lerp along the shorter arc, t clamped to 0..1.
void Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out);
// The conjugate: the vector part's sign bits flipped, not divided by the squared length.
void Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* q, Quaternionf* out);
// Radians in the default rotation order, of q normalised (the identity when shorter than 1e-5).
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* q, Vector3f* out);
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* out);

// A singular matrix inverts to the all-zero matrix.
void Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f* m, Matrix4x4f* out);
void Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale, Matrix4x4f* out);

// The smallest power of two not below value, by smearing the bits of value - 1 (0 gives 0).
int32_t Mathf_CUSTOM_NextPowerOfTwo(int32_t value);

// A player draws no gizmos: these accept their arguments and do nothing.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f* from, const Vector3f* to);
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f* center, float radius);
void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const Vector3f* center, const Vector3f* size);
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf* color);
