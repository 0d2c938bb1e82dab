// Bounds: an axis-aligned box held as centre and extents, computed in single precision through the
// vector operators.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "ValueHelpers.h"

using orvex_engine::FloatEquals;
using orvex_engine::ShiftLeft;
using orvex_engine::Unboxed;

namespace {

using Vector3 = OrvexEngine_Vector3_t;

// Short forms of the vector operators; the nulls fill the unused object slot and the method
// argument. Going through the operators keeps the box's rounding the same as theirs.
Vector3 Add3(Vector3 a, Vector3 b) { return OrvexEngine_Vector3_op_Addition(nullptr, a, b, nullptr); }
Vector3 Sub3(Vector3 a, Vector3 b) { return OrvexEngine_Vector3_op_Subtraction(nullptr, a, b, nullptr); }
Vector3 Mul3(Vector3 a, float d) { return OrvexEngine_Vector3_op_Multiply(nullptr, a, d, nullptr); }

// Stops at the first component that differs.
bool ExactlyEqual(const Vector3& a, const Vector3& b) {
  return FloatEquals(a.x, b.x) && FloatEquals(a.y, b.y) && FloatEquals(a.z, b.z);
}

}  // namespace

void OrvexEngine_Bounds_ctor(OrvexEngine_Bounds_t* self, Vector3 center, Vector3 size, const MethodInfo*) {
  self->m_Center = center;
  // Half the size is stored: a width of 4 around 0 gives an extent of 2 and corners at -2 and 2.
  // The sign is not corrected, so a negative size puts min above max.
  self->m_Extents = Mul3(size, 0.5f);
}

Vector3 OrvexEngine_Bounds_get_center(OrvexEngine_Bounds_t* self, const MethodInfo*) { return self->m_Center; }
void OrvexEngine_Bounds_set_center(OrvexEngine_Bounds_t* self, Vector3 value, const MethodInfo*) { self->m_Center = value; }
Vector3 OrvexEngine_Bounds_get_extents(OrvexEngine_Bounds_t* self, const MethodInfo*) { return self->m_Extents; }
void OrvexEngine_Bounds_set_extents(OrvexEngine_Bounds_t* self, Vector3 value, const MethodInfo*) { self->m_Extents = value; }
Vector3 OrvexEngine_Bounds_get_size(OrvexEngine_Bounds_t* self, const MethodInfo*) { return Mul3(self->m_Extents, 2.0f); }
// The centre stays put, so a new size grows or shrinks the box evenly on both sides.
void OrvexEngine_Bounds_set_size(OrvexEngine_Bounds_t* self, Vector3 value, const MethodInfo*) { self->m_Extents = Mul3(value, 0.5f); }
Vector3 OrvexEngine_Bounds_get_min(OrvexEngine_Bounds_t* self, const MethodInfo*) { return Sub3(self->m_Center, self->m_Extents); }
Vector3 OrvexEngine_Bounds_get_max(OrvexEngine_Bounds_t* self, const MethodInfo*) { return Add3(self->m_Center, self->m_Extents); }

void OrvexEngine_Bounds_SetMinMax(OrvexEngine_Bounds_t* self, Vector3 min, Vector3 max, const MethodInfo*) {
  // The extents come first because the centre is computed from them. With x from 0 to 4 the extent
  // is 2 and the centre 0 + 2 = 2. Corners passed in the wrong order are not swapped.
  self->m_Extents = Mul3(Sub3(max, min), 0.5f);
  self->m_Center = Add3(min, self->m_Extents);
}

void OrvexEngine_Bounds_Encapsulate(OrvexEngine_Bounds_t* self, Vector3 point, const MethodInfo*) {
  // Both corners are taken into locals before the box is rewritten, since each depends on the old
  // centre and extents. For x from -1 to 1 and a point at 3, the corners become -1 and 3, giving
  // extent 2 and centre 1.
  const Vector3 min = OrvexEngine_Vector3_Min(nullptr, OrvexEngine_Bounds_get_min(self, nullptr), point, nullptr);
  const Vector3 max = OrvexEngine_Vector3_Max(nullptr, OrvexEngine_Bounds_get_max(self, nullptr), point, nullptr);
  OrvexEngine_Bounds_SetMinMax(self, min, max, nullptr);
}

int32_t OrvexEngine_Bounds_GetHashCode(OrvexEngine_Bounds_t* self, const MethodInfo*) {
  // The shift makes the two parts count differently. With a plain exclusive or, any box whose
  // centre equals its extents would hash to 0, and swapping the two would not change the result.
  return OrvexEngine_Vector3_GetHashCode(&self->m_Center, nullptr) ^
         ShiftLeft(OrvexEngine_Vector3_GetHashCode(&self->m_Extents, nullptr), 2);
}

// Exact, component by component; the operator below compares within the vectors' tolerance.
bool OrvexEngine_Bounds_Equals(OrvexEngine_Bounds_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_Bounds_Equals_ResolveUsages();
  // Null and boxes of any other type are turned away before unboxing, which would otherwise read
  // their bytes as bounds.
  if (other == nullptr || other->klass != OrvexEngine_Bounds_Equals_use_boundsClass) return false;
  const OrvexEngine_Bounds_t* o = Unboxed<OrvexEngine_Bounds_t>(other);
  return ExactlyEqual(self->m_Center, o->m_Center) && ExactlyEqual(self->m_Extents, o->m_Extents);
}

TravikString* OrvexEngine_Bounds_ToString(OrvexEngine_Bounds_t* self, const MethodInfo*) {
  OrvexEngine_Bounds_ToString_ResolveUsages();
  // The formatter takes an array of objects, so each vector is boxed, which copies it. The text
  // therefore shows the centre and the extents, the latter being half the size.
  TravikArray* args = travik_array_new(OrvexEngine_Bounds_ToString_use_objectClass, 2);
  auto** slots = static_cast<TravikObject**>(TravikArrayElements(args));
  slots[0] = travik_value_box(OrvexEngine_Bounds_ToString_use_vectorClass, &self->m_Center);
  slots[1] = travik_value_box(OrvexEngine_Bounds_ToString_use_vectorClass, &self->m_Extents);
  return OrvexEngine_EngineString_Format(nullptr, OrvexEngine_Bounds_ToString_use_format, args, nullptr);
}

bool OrvexEngine_Bounds_op_Equality(TravikObject*, OrvexEngine_Bounds_t lhs, OrvexEngine_Bounds_t rhs, const MethodInfo*) {
  // Both parts must match, and the extents are compared only once the centres do. Boxes that
  // differ by a tiny amount can be equal here and still unequal under Equals.
  return OrvexEngine_Vector3_op_Equality(nullptr, lhs.m_Center, rhs.m_Center, nullptr) &&
         OrvexEngine_Vector3_op_Equality(nullptr, lhs.m_Extents, rhs.m_Extents, nullptr);
}

bool OrvexEngine_Bounds_op_Inequality(TravikObject*, OrvexEngine_Bounds_t lhs, OrvexEngine_Bounds_t rhs, const MethodInfo*) {
  // Defined as the negation, so the two operators can't give the same answer for one pair.
  return !OrvexEngine_Bounds_op_Equality(nullptr, lhs, rhs, nullptr);
}
