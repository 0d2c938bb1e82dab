// Quaternion and Matrix4x4: products, point transforms, comparisons and hashes in managed arithmetic; the
// conversions, interpolations and inverses through the engine's natives.
#include <cmath>

#include "OrvexEngine.h"
#include "ValueHelpers.h"

using namespace orvex_engine;

namespace {

// This is 180 divided by pi in float precision, and kDeg2Rad is its inverse, pi divided by 180.
// The natives work in radians and the public angles are in degrees, so each crossing needs exactly
// one of the two.
constexpr float kRad2Deg = 57.2957802f;
constexpr float kDeg2Rad = 0.0174532924f;
// 0.999999: rotations whose dot product is at or below this are !=.
constexpr float kQuaternionInequality = 0.999998987f;

// Computed in double and then rounded to float. The argument must lie within -1 to 1, as acos
// gives NaN outside it; Angle clamps before calling.
float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }

OrvexEngine_Quaternion_t Q(float x, float y, float z, float w) { return {x, y, z, w}; }

// For unit quaternions this is the cosine of half the angle between the two rotations, which Angle
// and the != operator both build on.
float Dot(const OrvexEngine_Quaternion_t& a, const OrvexEngine_Quaternion_t& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Angle(const OrvexEngine_Quaternion_t& a, const OrvexEngine_Quaternion_t& b) {
  // A quaternion and its negation describe the same rotation, and their dot product is -1. Taking
  // the absolute value makes their angle 0 instead of 360 degrees.
  float d = std::fabs(Dot(a, b));
  // Rounding can lift the dot product of two equal unit quaternions slightly above 1, where acos
  // would give NaN.
  d = d < 1.0f ? d : 1.0f;  // NaN gives 1
  // The arc cosine is half the angle, hence the doubling. A dot product of 0.7071 gives 0.7854
  // radians, doubled 1.5708, which is 90 degrees.
  return Acos(d) * 2.0f * kRad2Deg;
}

OrvexEngine_Quaternion_t SlerpUnclamped(OrvexEngine_Quaternion_t a, OrvexEngine_Quaternion_t b, float t) {
  OrvexEngine_Quaternion_t result{};
  // t goes over as given, so keeping it within 0 to 1 is up to the caller, as RotateTowards does
  // for its upper end.
  OrvexEngine_Quaternion_INTERNAL_CALL_SlerpUnclamped(nullptr, &a, &b, t, &result, nullptr);
  return result;
}

// Takes radians; the Euler forms convert from degrees before they call it.
OrvexEngine_Quaternion_t FromEulerRad(OrvexEngine_Vector3_t euler) {
  OrvexEngine_Quaternion_t result{};
  OrvexEngine_Quaternion_INTERNAL_CALL_Internal_FromEulerRad(nullptr, &euler, &result, nullptr);
  return result;
}

// Treats the matrix as sixteen consecutive floats from m00, stored column by column: m00, m10,
// m20, m30, then m01. Indexing, hashing, comparison and the product rely on this layout, so
// reordering the fields would break them all.
float* Elements(OrvexEngine_Matrix4x4_t* m) { return &m->m00; }

float GetLinear(OrvexEngine_Matrix4x4_t* m, int32_t index) {
  // The check guards the raw memory read below; an index of 16 would read past the matrix.
  if (index < 0 || index >= 16) RaiseIndexOutOfRange("Invalid matrix index!");
  return Elements(m)[index];
}
void SetLinear(OrvexEngine_Matrix4x4_t* m, int32_t index, float value) {
  if (index < 0 || index >= 16) RaiseIndexOutOfRange("Invalid matrix index!");
  Elements(m)[index] = value;
}
// Index arithmetic wraps in 32 bits, as the managed int arithmetic does.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Multiplying as unsigned avoids signed overflow, which is undefined in C++. A column of
// 1073741824 (2 to the 30th) wraps to 0.
int32_t Times4(int32_t a) { return static_cast<int32_t>(static_cast<uint32_t>(a) * 4u); }

OrvexEngine_Vector4_t Column(OrvexEngine_Matrix4x4_t* m, int32_t i) {
  // Column 2 starts at element 8 and covers 8 to 11. Column 4 starts at 16 and column -1 at -4, so
  // both raise in GetLinear without a separate check here.
  const int32_t base = Times4(i);
  return {GetLinear(m, base), GetLinear(m, Add(base, 1)), GetLinear(m, Add(base, 2)), GetLinear(m, Add(base, 3))};
}

// Reads four floats from each pointer, so both have to point at the start of a column.
bool ColumnEquals(const float* a, const float* b) {
  return FloatEquals(a[0], b[0]) && FloatEquals(a[1], b[1]) && FloatEquals(a[2], b[2]) && FloatEquals(a[3], b[3]);
}

}  // namespace

// Quaternion.

void OrvexEngine_Quaternion_ctor(OrvexEngine_Quaternion_t* self, float x, float y, float z, float w, const MethodInfo*) {
  *self = Q(x, y, z, w);
}
float OrvexEngine_Quaternion_get_Item(OrvexEngine_Quaternion_t* self, int32_t index, const MethodInfo*) {
  switch (index) {
    case 0: return self->x;
    case 1: return self->y;
    case 2: return self->z;
    case 3: return self->w;
    // No return follows this call, so it must not come back; any index outside 0 to 3 ends here.
    default: RaiseIndexOutOfRange("Invalid Quaternion index!");
  }
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_get_identity(TravikObject*, const MethodInfo*) { return Q(0.0f, 0.0f, 0.0f, 1.0f); }
float OrvexEngine_Quaternion_Dot(TravikObject*, OrvexEngine_Quaternion_t a, OrvexEngine_Quaternion_t b, const MethodInfo*) {
  return Dot(a, b);
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_LookRotation(TravikObject*, OrvexEngine_Vector3_t forward, OrvexEngine_Vector3_t upwards,
                                                            const MethodInfo*) {
  OrvexEngine_Quaternion_t result{};
  OrvexEngine_Quaternion_INTERNAL_CALL_LookRotation(nullptr, &forward, &upwards, &result, nullptr);
  return result;
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_SlerpUnclamped(TravikObject*, OrvexEngine_Quaternion_t a, OrvexEngine_Quaternion_t b,
                                                              float t, const MethodInfo*) {
  return SlerpUnclamped(a, b, t);
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_Lerp(TravikObject*, OrvexEngine_Quaternion_t a, OrvexEngine_Quaternion_t b, float t,
                                                    const MethodInfo*) {
  OrvexEngine_Quaternion_t result{};
  // t is not clamped on this side; whatever limit applies is the native's.
  OrvexEngine_Quaternion_INTERNAL_CALL_Lerp(nullptr, &a, &b, t, &result, nullptr);
  return result;
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_RotateTowards(TravikObject*, OrvexEngine_Quaternion_t from, OrvexEngine_Quaternion_t to,
                                                             float maxDegreesDelta, const MethodInfo*) {
  const float angle = Angle(from, to);
  // Avoids a division by zero. It returns the target itself, so when the two are negations of each
  // other the result takes the target's signs.
  if (angle == 0.0f) return to;
  const float k = maxDegreesDelta / angle;
  // The fraction is capped at 1 so that a step never passes the target: 90 degrees apart with a
  // step of 30 gives one third, with a step of 120 it gives 1. There is no lower cap, so a
  // negative step passes a negative fraction.
  return SlerpUnclamped(from, to, 1.0f < k ? 1.0f : k);
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_Inverse(TravikObject*, OrvexEngine_Quaternion_t rotation, const MethodInfo*) {
  OrvexEngine_Quaternion_t result{};
  OrvexEngine_Quaternion_INTERNAL_CALL_Inverse(nullptr, &rotation, &result, nullptr);
  return result;
}
// FormatTuple gets a pointer to x and a count of 4, so x, y, z and w must stay adjacent and in
// that order.
TravikString* OrvexEngine_Quaternion_ToString(OrvexEngine_Quaternion_t* self, const MethodInfo*) {
  // The same text as Vector4's.
  return NewString(FormatTuple(&self->x, 4, 1));
}
float OrvexEngine_Quaternion_Angle(TravikObject*, OrvexEngine_Quaternion_t a, OrvexEngine_Quaternion_t b, const MethodInfo*) {
  return Angle(a, b);
}
OrvexEngine_Vector3_t OrvexEngine_Quaternion_get_eulerAngles(OrvexEngine_Quaternion_t* self, const MethodInfo*) {
  // The native answers in radians, so the components are converted below; Internal_ToEulerRad
  // hands out the radians themselves.
  const OrvexEngine_Vector3_t radians = OrvexEngine_Quaternion_Internal_ToEulerRad(nullptr, *self, nullptr);
  return {radians.x * kRad2Deg, radians.y * kRad2Deg, radians.z * kRad2Deg};
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_Euler(TravikObject*, float x, float y, float z, const MethodInfo*) {
  // An x of 90 degrees goes to the native as about 1.5708 radians.
  return FromEulerRad({x * kDeg2Rad, y * kDeg2Rad, z * kDeg2Rad});
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_Euler_Vector3(TravikObject*, OrvexEngine_Vector3_t euler, const MethodInfo*) {
  return FromEulerRad({euler.x * kDeg2Rad, euler.y * kDeg2Rad, euler.z * kDeg2Rad});
}
OrvexEngine_Vector3_t OrvexEngine_Quaternion_Internal_ToEulerRad(TravikObject*, OrvexEngine_Quaternion_t rotation, const MethodInfo*) {
  OrvexEngine_Vector3_t result{};
  OrvexEngine_Quaternion_INTERNAL_CALL_Internal_ToEulerRad(nullptr, &rotation, &result, nullptr);
  return result;
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_Internal_FromEulerRad(TravikObject*, OrvexEngine_Vector3_t euler, const MethodInfo*) {
  return FromEulerRad(euler);
}
int32_t OrvexEngine_Quaternion_GetHashCode(OrvexEngine_Quaternion_t* self, const MethodInfo*) {
  return HashOf4(self->x, self->y, self->z, self->w);
}
bool OrvexEngine_Quaternion_Equals(OrvexEngine_Quaternion_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_Quaternion_Equals_ResolveUsages();
  // The null test comes first because the class is read through the pointer. The class must match
  // exactly, since otherwise Unboxed would read another type's bytes as a quaternion.
  if (other == nullptr || other->klass != OrvexEngine_Quaternion_Equals_use_quaternionClass) return false;
  const OrvexEngine_Quaternion_t* o = Unboxed<OrvexEngine_Quaternion_t>(other);
  // Compares component by component, so a quaternion and its negation are unequal here although
  // they rotate alike. This is a different test from the != operator, which goes by the dot
  // product.
  return FloatEquals(self->x, o->x) && FloatEquals(self->y, o->y) && FloatEquals(self->z, o->z) && FloatEquals(self->w, o->w);
}
OrvexEngine_Quaternion_t OrvexEngine_Quaternion_op_Multiply(TravikObject*, OrvexEngine_Quaternion_t l, OrvexEngine_Quaternion_t r,
                                                           const MethodInfo*) {
  // The quaternion product depends on order: used on a point, the result rotates by r first and
  // then by l. With l as the identity (0, 0, 0, 1) each line reduces to the matching component of
  // r.
  return Q(l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
           l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z);
}
OrvexEngine_Vector3_t OrvexEngine_Quaternion_op_Multiply_Point(TravikObject*, OrvexEngine_Quaternion_t q, OrvexEngine_Vector3_t p,
                                                              const MethodInfo*) {
  // Doubling once here lets the nine matrix terms below be built from shared products. The formula
  // holds for unit quaternions only, and nothing normalises q.
  const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  // The rows of the rotation matrix times p. A quarter turn about z, q = (0, 0, 0.7071, 0.7071),
  // gives zz = 1 and wz = 1, so p = (1, 0, 0) becomes (0, 1, 0).
  return {(1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
          (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
          (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z};
}
bool OrvexEngine_Quaternion_op_Inequality(TravikObject*, OrvexEngine_Quaternion_t lhs, OrvexEngine_Quaternion_t rhs, const MethodInfo*) {
  // For unit quaternions the limit corresponds to roughly 0.16 degrees, so rotations closer than
  // that are not unequal. The sign is kept: a quaternion and its negation have dot product -1 and
  // count as unequal.
  return Dot(lhs, rhs) <= kQuaternionInequality;
}

// Matrix4x4.

float OrvexEngine_Matrix4x4_get_Item_RowColumn(OrvexEngine_Matrix4x4_t* self, int32_t row, int32_t column, const MethodInfo*) {
  // Row 1, column 2 gives 1 + 8 = 9. Only the combined index is checked, so row 5, column 0 reads
  // element 5, which is row 1, column 1.
  return GetLinear(self, Add(row, Times4(column)));
}
void OrvexEngine_Matrix4x4_set_Item_RowColumn(OrvexEngine_Matrix4x4_t* self, int32_t row, int32_t column, float value, const MethodInfo*) {
  // Must use the same mapping as the getter, or a value written at a row and column would be read
  // back from elsewhere.
  SetLinear(self, Add(row, Times4(column)), value);
}
float OrvexEngine_Matrix4x4_get_Item(OrvexEngine_Matrix4x4_t* self, int32_t index, const MethodInfo*) { return GetLinear(self, index); }
void OrvexEngine_Matrix4x4_set_Item(OrvexEngine_Matrix4x4_t* self, int32_t index, float value, const MethodInfo*) {
  SetLinear(self, index, value);
}
int32_t OrvexEngine_Matrix4x4_GetHashCode(OrvexEngine_Matrix4x4_t* self, const MethodInfo*) {
  const float* e = Elements(self);
  int32_t c[4];
  // Each group of four consecutive elements is one column, hashed in x, y, z, w order.
  for (int i = 0; i < 4; ++i) c[i] = HashOf4(e[4 * i], e[4 * i + 1], e[4 * i + 2], e[4 * i + 3]);
  // The columns are shifted by different amounts before the xor, so that swapping columns usually
  // changes the hash and equal columns do not simply cancel out.
  return c[0] ^ ShiftLeft(c[1], 2) ^ ShiftRight(c[2], 2) ^ ShiftRight(c[3], 1);
}
bool OrvexEngine_Matrix4x4_Equals(OrvexEngine_Matrix4x4_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_Matrix4x4_Equals_ResolveUsages();
  // An exact class match is needed before unboxing, because the sixteen floats are read straight
  // from the object's payload.
  if (other == nullptr || other->klass != OrvexEngine_Matrix4x4_Equals_use_matrixClass) return false;
  const float* a = Elements(self);
  const float* b = &Unboxed<OrvexEngine_Matrix4x4_t>(other)->m00;
  // Stops at the first column that differs; with i = 2 it compares elements 8 to 11.
  for (int i = 0; i < 4; ++i)
    if (!ColumnEquals(a + 4 * i, b + 4 * i)) return false;
  return true;
}
OrvexEngine_Matrix4x4_t OrvexEngine_Matrix4x4_Inverse(TravikObject*, OrvexEngine_Matrix4x4_t m, const MethodInfo*) {
  OrvexEngine_Matrix4x4_t result{};
  // The result starts zeroed, and no test for a singular matrix is made on this side.
  OrvexEngine_Matrix4x4_INTERNAL_CALL_Inverse(nullptr, &m, &result, nullptr);
  return result;
}
OrvexEngine_Matrix4x4_t OrvexEngine_Matrix4x4_get_inverse(OrvexEngine_Matrix4x4_t* self, const MethodInfo*) {
  // Works on a copy of the matrix, so reading the inverse leaves the original unchanged.
  return OrvexEngine_Matrix4x4_Inverse(nullptr, *self, nullptr);
}
OrvexEngine_Vector4_t OrvexEngine_Matrix4x4_GetColumn(OrvexEngine_Matrix4x4_t* self, int32_t i, const MethodInfo*) { return Column(self, i); }
void OrvexEngine_Matrix4x4_SetRow(OrvexEngine_Matrix4x4_t* self, int32_t i, OrvexEngine_Vector4_t v, const MethodInfo*) {
  // Elements of one row lie four apart: row 1 is written at 1, 5, 9 and 13. The range test applies
  // to each linear index and not to i, so callers must keep i within 0 to 3.
  SetLinear(self, i, v.x);
  SetLinear(self, Add(i, 4), v.y);
  SetLinear(self, Add(i, 8), v.z);
  SetLinear(self, Add(i, 12), v.w);
}
OrvexEngine_Vector3_t OrvexEngine_Matrix4x4_MultiplyPoint(OrvexEngine_Matrix4x4_t* self, OrvexEngine_Vector3_t p, const MethodInfo*) {
  const OrvexEngine_Matrix4x4_t& m = *self;
  const float x = m.m00 * p.x + m.m01 * p.y + m.m02 * p.z + m.m03;
  const float y = m.m10 * p.x + m.m11 * p.y + m.m12 * p.z + m.m13;
  const float z = m.m20 * p.x + m.m21 * p.y + m.m22 * p.z + m.m23;
  const float w = m.m30 * p.x + m.m31 * p.y + m.m32 * p.z + m.m33;
  // The division by w makes projective matrices work: a w of 2 halves each coordinate. With a w of
  // 0 the factor is infinite and the result is infinite or NaN; no exception is raised.
  const float k = 1.0f / w;
  return {x * k, y * k, z * k};
}
OrvexEngine_Vector3_t OrvexEngine_Matrix4x4_MultiplyPoint3x4(OrvexEngine_Matrix4x4_t* self, OrvexEngine_Vector3_t p, const MethodInfo*) {
  const OrvexEngine_Matrix4x4_t& m = *self;
  // The bottom row is ignored and nothing is divided, so this matches MultiplyPoint only when that
  // row is 0, 0, 0, 1. For a projection matrix use MultiplyPoint.
  return {m.m00 * p.x + m.m01 * p.y + m.m02 * p.z + m.m03, m.m10 * p.x + m.m11 * p.y + m.m12 * p.z + m.m13,
          m.m20 * p.x + m.m21 * p.y + m.m22 * p.z + m.m23};
}
OrvexEngine_Matrix4x4_t OrvexEngine_Matrix4x4_get_identity(TravikObject*, const MethodInfo*) {
  // The braces zero the matrix, so only the diagonal needs setting.
  OrvexEngine_Matrix4x4_t m{};
  m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
  return m;
}
void OrvexEngine_Matrix4x4_SetTRS(OrvexEngine_Matrix4x4_t* self, OrvexEngine_Vector3_t pos, OrvexEngine_Quaternion_t q,
                                  OrvexEngine_Vector3_t s, const MethodInfo*) {
  *self = OrvexEngine_Matrix4x4_TRS(nullptr, pos, q, s, nullptr);
}
OrvexEngine_Matrix4x4_t OrvexEngine_Matrix4x4_TRS(TravikObject*, OrvexEngine_Vector3_t pos, OrvexEngine_Quaternion_t q,
                                                  OrvexEngine_Vector3_t s, const MethodInfo*) {
  OrvexEngine_Matrix4x4_t result{};
  // The result is a separate local, so SetTRS can assign it over its own matrix in one step,
  // replacing all sixteen elements.
  OrvexEngine_Matrix4x4_INTERNAL_CALL_TRS(nullptr, &pos, &q, &s, &result, nullptr);
  return result;
}
TravikString* OrvexEngine_Matrix4x4_ToString(OrvexEngine_Matrix4x4_t* self, const MethodInfo*) {
  const float* e = Elements(self);
  std::string text;
  // The text runs row by row while storage runs by column, hence the step of 4 per column: the
  // first line shows elements 0, 4, 8 and 12.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      text += FormatFloat(e[row + 4 * column], 5);
      // A tab follows the first three values of a row and a newline the fourth, so the text also
      // ends with a newline.
      text += column < 3 ? "\t" : "\n";
    }
  return NewString(text);
}
OrvexEngine_Matrix4x4_t OrvexEngine_Matrix4x4_op_Multiply(TravikObject*, OrvexEngine_Matrix4x4_t lhs, OrvexEngine_Matrix4x4_t rhs,
                                                          const MethodInfo*) {
  const float* a = Elements(&lhs);
  const float* b = Elements(&rhs);
  // Left without an initialiser because the loops assign each of the sixteen elements. It must
  // stay separate from the operands, since later elements still need the original values.
  OrvexEngine_Matrix4x4_t result;
  float* r = Elements(&result);
  // Element (i, j) is row i of lhs times column j of rhs. For i = 1, j = 2, r[9] is a[1]*b[8] +
  // a[5]*b[9] + a[9]*b[10] + a[13]*b[11]. Applied to a point, the product therefore acts with rhs
  // first and lhs second.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i + 4 * j] = a[i] * b[4 * j] + a[i + 4] * b[4 * j + 1] + a[i + 8] * b[4 * j + 2] + a[i + 12] * b[4 * j + 3];
  return result;
}
