// Vector2, Vector3 and Vector4: value arithmetic in single precision, allocation-free except for text.
#include <cmath>

#include "OrvexEngine.h"
#include "ValueHelpers.h"

using namespace orvex_engine;

namespace {

// 1e-5: at or below this length a vector normalises to zero.
constexpr float kNormalizeThreshold = 9.99999975e-06f;
// 1e-5 squared: vectors closer than this are ==.
constexpr float kEqualityThreshold = 9.99999944e-11f;
// 180 divided by pi. A right angle is about 1.5708 radians, and 1.5708 * 57.29578 gives 90
// degrees.
constexpr float kRad2Deg = 57.2957802f;

// NaN fails both comparisons and comes back as NaN, so an interpolation with a NaN t yields NaN
// components.
float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

OrvexEngine_Vector2_t V2(float x, float y) { return {x, y}; }
OrvexEngine_Vector3_t V3(float x, float y, float z) { return {x, y, z}; }
OrvexEngine_Vector4_t V4(float x, float y, float z, float w) { return {x, y, z, w}; }

// Computed in double and rounded once to float. Input outside -1 to 1 would give NaN, which is why
// both Angle methods pass it through ClampUnit first.
float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
// Rounding can leave the dot product of two unit vectors slightly beyond 1, such as 1.0000001.
// Clamping turns that into an angle of 0 or 180 degrees instead of NaN.
float ClampUnit(float f) { return f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f); }

// For (2, 3, 6) the squares sum to 49 and the length is 7.
float Length3(OrvexEngine_Vector3_t v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Leaves out the square root. Distance adds it, while == and != compare the square directly with
// the squared threshold.
float SqrDistance3(OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}
// (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The threshold test comes before the division,
// so a zero vector gives zero rather than NaN. A NaN length also fails the test and gives the zero
// vector.
OrvexEngine_Vector3_t Normalized3(OrvexEngine_Vector3_t v) {
  const float length = Length3(v);
  if (length > kNormalizeThreshold) return V3(v.x / length, v.y / length, v.z / length);
  return V3(0.0f, 0.0f, 0.0f);
}
// Same rule as Normalized3, for two components: (3, 4) becomes (0.6, 0.8), and a vector too short
// to have a reliable direction becomes zero.
OrvexEngine_Vector2_t Normalized2(OrvexEngine_Vector2_t v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  if (length > kNormalizeThreshold) return V2(v.x / length, v.y / length);
  return V2(0.0f, 0.0f);
}

}  // namespace

// Vector2.

float OrvexEngine_Vector2_get_Item(OrvexEngine_Vector2_t* self, int32_t index, const MethodInfo*) {
  switch (index) {
    case 0: return self->x;
    case 1: return self->y;
    // Negative indexes land here too. The raise does not return, so this path needs no return
    // value.
    default: RaiseIndexOutOfRange("Invalid Vector2 index!");
  }
}
// An index other than 0 or 1 raises before anything is written, leaving the vector as it was.
void OrvexEngine_Vector2_set_Item(OrvexEngine_Vector2_t* self, int32_t index, float value, const MethodInfo*) {
  switch (index) {
    case 0: self->x = value; break;
    case 1: self->y = value; break;
    default: RaiseIndexOutOfRange("Invalid Vector2 index!");
  }
}
void OrvexEngine_Vector2_ctor(OrvexEngine_Vector2_t* self, float x, float y, const MethodInfo*) { *self = V2(x, y); }
void OrvexEngine_Vector2_Set(OrvexEngine_Vector2_t* self, float newX, float newY, const MethodInfo*) { *self = V2(newX, newY); }
OrvexEngine_Vector2_t OrvexEngine_Vector2_Lerp(TravikObject*, OrvexEngine_Vector2_t a, OrvexEngine_Vector2_t b, float t, const MethodInfo*) {
  // Keeps the result between a and b. From (0, 10) to (10, 20), t = 0.25 gives (2.5, 12.5), and t
  // = -3 gives a itself.
  t = Clamp01(t);
  return V2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}
// Multiplies component by component and returns a vector, unlike Dot: (2, 3) and (4, 5) give (8,
// 15).
OrvexEngine_Vector2_t OrvexEngine_Vector2_Scale(TravikObject*, OrvexEngine_Vector2_t a, OrvexEngine_Vector2_t b, const MethodInfo*) {
  return V2(a.x * b.x, a.y * b.y);
}
// Overwrites the vector in place, whereas get_normalized returns the unit vector and leaves self
// unchanged.
void OrvexEngine_Vector2_Normalize(OrvexEngine_Vector2_t* self, const MethodInfo*) { *self = Normalized2(*self); }
OrvexEngine_Vector2_t OrvexEngine_Vector2_get_normalized(OrvexEngine_Vector2_t* self, const MethodInfo*) { return Normalized2(*self); }
TravikString* OrvexEngine_Vector2_ToString(OrvexEngine_Vector2_t* self, const MethodInfo*) {
  // Reads x and y as an array of two floats, so the fields must stay adjacent and in this order.
  // One decimal is printed: (1, 2.5) becomes "(1.0, 2.5)", and smaller differences do not show.
  return NewString(FormatTuple(&self->x, 2, 1));
}
int32_t OrvexEngine_Vector2_GetHashCode(OrvexEngine_Vector2_t* self, const MethodInfo*) {
  // The shift makes the order of components count. (1, 0) hashes to 0x3F800000, while (0, 1)
  // hashes to 0xFE000000.
  return FloatBits(self->x) ^ ShiftLeft(FloatBits(self->y), 2);
}
bool OrvexEngine_Vector2_Equals(OrvexEngine_Vector2_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_Vector2_Equals_ResolveUsages();
  // The null test must precede the class read. The class has to match exactly, because the payload
  // is then read as a Vector2; a boxed Vector3 is therefore unequal whatever its values.
  if (other == nullptr || other->klass != OrvexEngine_Vector2_Equals_use_vectorClass) return false;
  const OrvexEngine_Vector2_t* o = Unboxed<OrvexEngine_Vector2_t>(other);
  // Exact comparison without the tolerance of ==. (1, 0) and (1.000001, 0) are == but not Equals,
  // while two NaN components in the same place count as equal here.
  return FloatEquals(self->x, o->x) && FloatEquals(self->y, o->y);
}
float OrvexEngine_Vector2_Dot(TravikObject*, OrvexEngine_Vector2_t lhs, OrvexEngine_Vector2_t rhs, const MethodInfo*) {
  return lhs.x * rhs.x + lhs.y * rhs.y;
}
float OrvexEngine_Vector2_get_magnitude(OrvexEngine_Vector2_t* self, const MethodInfo*) {
  return std::sqrt(self->x * self->x + self->y * self->y);
}
// Saves the square root where only the order of lengths matters. It must be compared with a
// squared limit: a length under 5 means a result under 25.
float OrvexEngine_Vector2_get_sqrMagnitude(OrvexEngine_Vector2_t* self, const MethodInfo*) {
  return self->x * self->x + self->y * self->y;
}
// The angle is unsigned, from 0 to 180 degrees, so swapping the arguments changes nothing. Both
// vectors are normalised first, which keeps their lengths out of the result. A zero vector stays
// zero, its dot product is 0, and the angle comes out as 90.
float OrvexEngine_Vector2_Angle(TravikObject*, OrvexEngine_Vector2_t from, OrvexEngine_Vector2_t to, const MethodInfo*) {
  const OrvexEngine_Vector2_t a = Normalized2(from), b = Normalized2(to);
  return Acos(ClampUnit(a.x * b.x + a.y * b.y)) * kRad2Deg;
}
float OrvexEngine_Vector2_SqrMagnitude_Static(TravikObject*, OrvexEngine_Vector2_t a, const MethodInfo*) {
  return a.x * a.x + a.y * a.y;
}
OrvexEngine_Vector2_t OrvexEngine_Vector2_get_zero(TravikObject*, const MethodInfo*) { return V2(0.0f, 0.0f); }
OrvexEngine_Vector2_t OrvexEngine_Vector2_get_one(TravikObject*, const MethodInfo*) { return V2(1.0f, 1.0f); }
OrvexEngine_Vector2_t OrvexEngine_Vector2_get_up(TravikObject*, const MethodInfo*) { return V2(0.0f, 1.0f); }
OrvexEngine_Vector2_t OrvexEngine_Vector2_get_right(TravikObject*, const MethodInfo*) { return V2(1.0f, 0.0f); }
OrvexEngine_Vector2_t OrvexEngine_Vector2_op_Addition(TravikObject*, OrvexEngine_Vector2_t a, OrvexEngine_Vector2_t b, const MethodInfo*) {
  return V2(a.x + b.x, a.y + b.y);
}
OrvexEngine_Vector2_t OrvexEngine_Vector2_op_Subtraction(TravikObject*, OrvexEngine_Vector2_t a, OrvexEngine_Vector2_t b, const MethodInfo*) {
  return V2(a.x - b.x, a.y - b.y);
}
OrvexEngine_Vector2_t OrvexEngine_Vector2_op_UnaryNegation(TravikObject*, OrvexEngine_Vector2_t a, const MethodInfo*) {
  return V2(-a.x, -a.y);
}
OrvexEngine_Vector2_t OrvexEngine_Vector2_op_Multiply(TravikObject*, OrvexEngine_Vector2_t a, float d, const MethodInfo*) {
  return V2(a.x * d, a.y * d);
}
OrvexEngine_Vector2_t OrvexEngine_Vector2_op_Multiply_Scalar(TravikObject*, float d, OrvexEngine_Vector2_t a, const MethodInfo*) {
  return V2(a.x * d, a.y * d);
}
// No check for zero: a zero divisor gives infinities, or NaN for a zero component, and raises
// nothing.
OrvexEngine_Vector2_t OrvexEngine_Vector2_op_Division(TravikObject*, OrvexEngine_Vector2_t a, float d, const MethodInfo*) {
  return V2(a.x / d, a.y / d);
}
// Compares the squared distance, so no square root is needed. A gap of 0.000005 squares to 2.5e-11
// and counts as equal; a gap of 0.00002 squares to 4e-10 and does not.
bool OrvexEngine_Vector2_op_Equality(TravikObject*, OrvexEngine_Vector2_t lhs, OrvexEngine_Vector2_t rhs, const MethodInfo*) {
  const float dx = lhs.x - rhs.x, dy = lhs.y - rhs.y;
  return dx * dx + dy * dy < kEqualityThreshold;
}
bool OrvexEngine_Vector2_op_Inequality(TravikObject*, OrvexEngine_Vector2_t lhs, OrvexEngine_Vector2_t rhs, const MethodInfo*) {
  const float dx = lhs.x - rhs.x, dy = lhs.y - rhs.y;
  // Tested with >= rather than as the negation of ==. When a component is NaN the sum is NaN, and
  // both operators return false.
  return dx * dx + dy * dy >= kEqualityThreshold;
}
// Drops z, so converting to Vector2 and back gives a vector with z = 0.
OrvexEngine_Vector2_t OrvexEngine_Vector2_op_Implicit(TravikObject*, OrvexEngine_Vector3_t v, const MethodInfo*) { return V2(v.x, v.y); }
OrvexEngine_Vector3_t OrvexEngine_Vector2_op_Implicit_ToVector3(TravikObject*, OrvexEngine_Vector2_t v, const MethodInfo*) {
  return V3(v.x, v.y, 0.0f);
}

// Vector3.

void OrvexEngine_Vector3_ctor(OrvexEngine_Vector3_t* self, float x, float y, float z, const MethodInfo*) { *self = V3(x, y, z); }
// The two-argument constructor, which puts the point in the z = 0 plane.
void OrvexEngine_Vector3_ctor_XY(OrvexEngine_Vector3_t* self, float x, float y, const MethodInfo*) { *self = V3(x, y, 0.0f); }
OrvexEngine_Vector3_t OrvexEngine_Vector3_Lerp(TravikObject*, OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b, float t, const MethodInfo*) {
  // Clamped before use, so no t extrapolates past either end; t = 2 gives the same result as t =
  // 1.
  t = Clamp01(t);
  return V3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
// The engine does the interpolation. Arguments go by address and the answer comes back through
// result, which starts as zero. Unlike Lerp, t is passed on without being clamped here.
OrvexEngine_Vector3_t OrvexEngine_Vector3_Slerp(TravikObject*, OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b, float t, const MethodInfo*) {
  OrvexEngine_Vector3_t result{};
  OrvexEngine_Vector3_INTERNAL_CALL_Slerp(nullptr, &a, &b, t, &result, nullptr);
  return result;
}
// Steps along the straight line towards target by at most maxDistanceDelta. From the origin to (3,
// 0, 4) the length is 5, so a step of 2.5 gives (1.5, 0, 2). A negative step moves away from
// target.
OrvexEngine_Vector3_t OrvexEngine_Vector3_MoveTowards(TravikObject*, OrvexEngine_Vector3_t current, OrvexEngine_Vector3_t target,
                                                     float maxDistanceDelta, const MethodInfo*) {
  const OrvexEngine_Vector3_t d = V3(target.x - current.x, target.y - current.y, target.z - current.z);
  const float length = Length3(d);
  // Returning target itself makes arrival exact, with no overshoot or rounding left over. The zero
  // test matters for a negative step when current already equals target: the first test fails
  // then, and the division below would be by zero.
  if (length <= maxDistanceDelta || length == 0.0f) return target;
  return V3(current.x + d.x / length * maxDistanceDelta, current.y + d.y / length * maxDistanceDelta,
            current.z + d.z / length * maxDistanceDelta);
}
float OrvexEngine_Vector3_get_Item(OrvexEngine_Vector3_t* self, int32_t index, const MethodInfo*) {
  switch (index) {
    case 0: return self->x;
    case 1: return self->y;
    case 2: return self->z;
    // Reached for a negative index or one above 2; the raise does not return.
    default: RaiseIndexOutOfRange("Invalid Vector3 index!");
  }
}
// Writes one component and leaves the other two alone. A bad index raises before any write.
void OrvexEngine_Vector3_set_Item(OrvexEngine_Vector3_t* self, int32_t index, float value, const MethodInfo*) {
  switch (index) {
    case 0: self->x = value; break;
    case 1: self->y = value; break;
    case 2: self->z = value; break;
    default: RaiseIndexOutOfRange("Invalid Vector3 index!");
  }
}
void OrvexEngine_Vector3_Set(OrvexEngine_Vector3_t* self, float newX, float newY, float newZ, const MethodInfo*) {
  *self = V3(newX, newY, newZ);
}
OrvexEngine_Vector3_t OrvexEngine_Vector3_Scale(TravikObject*, OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b, const MethodInfo*) {
  return V3(a.x * b.x, a.y * b.y, a.z * b.z);
}
int32_t OrvexEngine_Vector3_GetHashCode(OrvexEngine_Vector3_t* self, const MethodInfo*) {
  // x and y mix as in Vector2, and z joins shifted right by two with its sign bit copied. A z of 1
  // contributes 0x0FE00000 and a z of -1 contributes 0xEFE00000.
  return FloatBits(self->x) ^ ShiftLeft(FloatBits(self->y), 2) ^ ShiftRight(FloatBits(self->z), 2);
}
bool OrvexEngine_Vector3_Equals(OrvexEngine_Vector3_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_Vector3_Equals_ResolveUsages();
  // Rules out null before reading the class, and accepts only a boxed Vector3, whose three floats
  // can then be read after the header.
  if (other == nullptr || other->klass != OrvexEngine_Vector3_Equals_use_vectorClass) return false;
  const OrvexEngine_Vector3_t* o = Unboxed<OrvexEngine_Vector3_t>(other);
  // Bases equality on exact values, with NaN equal to NaN, so vectors that == accepts as close
  // enough can still differ here.
  return FloatEquals(self->x, o->x) && FloatEquals(self->y, o->y) && FloatEquals(self->z, o->z);
}
// Takes the vector by value and returns the unit vector, so the caller's own copy is untouched.
// The instance Normalize below writes back to self.
OrvexEngine_Vector3_t OrvexEngine_Vector3_Normalize_Static(TravikObject*, OrvexEngine_Vector3_t value, const MethodInfo*) {
  return Normalized3(value);
}
void OrvexEngine_Vector3_Normalize(OrvexEngine_Vector3_t* self, const MethodInfo*) { *self = Normalized3(*self); }
OrvexEngine_Vector3_t OrvexEngine_Vector3_get_normalized(OrvexEngine_Vector3_t* self, const MethodInfo*) { return Normalized3(*self); }
TravikString* OrvexEngine_Vector3_ToString(OrvexEngine_Vector3_t* self, const MethodInfo*) {
  // Relies on x, y and z lying next to each other in that order, since they are read as an array
  // of three floats.
  return NewString(FormatTuple(&self->x, 3, 1));
}
// (1, 2, 3) and (4, 5, 6) give 4 + 10 + 18 = 32. The result is 0 for perpendicular vectors and
// negative when they point more than 90 degrees apart.
float OrvexEngine_Vector3_Dot(TravikObject*, OrvexEngine_Vector3_t lhs, OrvexEngine_Vector3_t rhs, const MethodInfo*) {
  return lhs.x * rhs.x + lhs.y * rhs.y + lhs.z * rhs.z;
}
float OrvexEngine_Vector3_Angle(TravikObject*, OrvexEngine_Vector3_t from, OrvexEngine_Vector3_t to, const MethodInfo*) {
  const OrvexEngine_Vector3_t a = Normalized3(from), b = Normalized3(to);
  // Clamping has to come between the dot product and the arc cosine. As in Vector2, a vector too
  // short to normalise yields 90 degrees against any finite vector.
  return Acos(ClampUnit(a.x * b.x + a.y * b.y + a.z * b.z)) * kRad2Deg;
}
float OrvexEngine_Vector3_Distance(TravikObject*, OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b, const MethodInfo*) {
  // The difference is squared and summed first: (1, 2, 3) and (4, 6, 3) give 9 + 16 + 0, hence 5.
  return std::sqrt(SqrDistance3(a, b));
}
float OrvexEngine_Vector3_Magnitude(TravikObject*, OrvexEngine_Vector3_t a, const MethodInfo*) { return Length3(a); }
float OrvexEngine_Vector3_get_magnitude(OrvexEngine_Vector3_t* self, const MethodInfo*) { return Length3(*self); }
float OrvexEngine_Vector3_SqrMagnitude(TravikObject*, OrvexEngine_Vector3_t a, const MethodInfo*) {
  return a.x * a.x + a.y * a.y + a.z * a.z;
}
float OrvexEngine_Vector3_get_sqrMagnitude(OrvexEngine_Vector3_t* self, const MethodInfo*) {
  return self->x * self->x + self->y * self->y + self->z * self->z;
}
// Chosen per component, so the result may equal neither input: (1, 5, 3) and (4, 2, 3) give (1, 2,
// 3). A comparison with NaN is false and takes the component from b.
OrvexEngine_Vector3_t OrvexEngine_Vector3_Min(TravikObject*, OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b, const MethodInfo*) {
  return V3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
// The same inputs as in Min's example give (4, 5, 3). Here too a NaN on either side selects b's
// component.
OrvexEngine_Vector3_t OrvexEngine_Vector3_Max(TravikObject*, OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b, const MethodInfo*) {
  return V3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
OrvexEngine_Vector3_t OrvexEngine_Vector3_get_zero(TravikObject*, const MethodInfo*) { return V3(0.0f, 0.0f, 0.0f); }
OrvexEngine_Vector3_t OrvexEngine_Vector3_get_one(TravikObject*, const MethodInfo*) { return V3(1.0f, 1.0f, 1.0f); }
// Forward is positive z, up positive y and right positive x; back, down and left are their
// negations.
OrvexEngine_Vector3_t OrvexEngine_Vector3_get_forward(TravikObject*, const MethodInfo*) { return V3(0.0f, 0.0f, 1.0f); }
OrvexEngine_Vector3_t OrvexEngine_Vector3_get_back(TravikObject*, const MethodInfo*) { return V3(0.0f, 0.0f, -1.0f); }
OrvexEngine_Vector3_t OrvexEngine_Vector3_get_up(TravikObject*, const MethodInfo*) { return V3(0.0f, 1.0f, 0.0f); }
OrvexEngine_Vector3_t OrvexEngine_Vector3_get_down(TravikObject*, const MethodInfo*) { return V3(0.0f, -1.0f, 0.0f); }
OrvexEngine_Vector3_t OrvexEngine_Vector3_get_left(TravikObject*, const MethodInfo*) { return V3(-1.0f, 0.0f, 0.0f); }
OrvexEngine_Vector3_t OrvexEngine_Vector3_get_right(TravikObject*, const MethodInfo*) { return V3(1.0f, 0.0f, 0.0f); }
OrvexEngine_Vector3_t OrvexEngine_Vector3_op_Addition(TravikObject*, OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b, const MethodInfo*) {
  return V3(a.x + b.x, a.y + b.y, a.z + b.z);
}
OrvexEngine_Vector3_t OrvexEngine_Vector3_op_Subtraction(TravikObject*, OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b, const MethodInfo*) {
  return V3(a.x - b.x, a.y - b.y, a.z - b.z);
}
// A zero component becomes negative zero. It still compares equal to zero but prints as "-0.0".
OrvexEngine_Vector3_t OrvexEngine_Vector3_op_UnaryNegation(TravikObject*, OrvexEngine_Vector3_t a, const MethodInfo*) {
  return V3(-a.x, -a.y, -a.z);
}
OrvexEngine_Vector3_t OrvexEngine_Vector3_op_Multiply(TravikObject*, OrvexEngine_Vector3_t a, float d, const MethodInfo*) {
  return V3(a.x * d, a.y * d, a.z * d);
}
OrvexEngine_Vector3_t OrvexEngine_Vector3_op_Multiply_Scalar(TravikObject*, float d, OrvexEngine_Vector3_t a, const MethodInfo*) {
  return V3(a.x * d, a.y * d, a.z * d);
}
// Divides each component directly. A zero d follows floating-point rules, giving infinities or NaN
// instead of raising.
OrvexEngine_Vector3_t OrvexEngine_Vector3_op_Division(TravikObject*, OrvexEngine_Vector3_t a, float d, const MethodInfo*) {
  return V3(a.x / d, a.y / d, a.z / d);
}
// Closeness does not carry over: with x at 0, 0.000008 and 0.000016, each neighbouring pair is
// equal but the outer two are not. Equals is the exact test.
bool OrvexEngine_Vector3_op_Equality(TravikObject*, OrvexEngine_Vector3_t lhs, OrvexEngine_Vector3_t rhs, const MethodInfo*) {
  return SqrDistance3(lhs, rhs) < kEqualityThreshold;
}
// Complements == for ordinary values. A NaN distance, which also arises from subtracting equal
// infinities, makes both return false.
bool OrvexEngine_Vector3_op_Inequality(TravikObject*, OrvexEngine_Vector3_t lhs, OrvexEngine_Vector3_t rhs, const MethodInfo*) {
  return SqrDistance3(lhs, rhs) >= kEqualityThreshold;
}

// Vector4.

void OrvexEngine_Vector4_ctor(OrvexEngine_Vector4_t* self, float x, float y, float z, float w, const MethodInfo*) {
  *self = V4(x, y, z, w);
}
float OrvexEngine_Vector4_get_Item(OrvexEngine_Vector4_t* self, int32_t index, const MethodInfo*) {
  switch (index) {
    case 0: return self->x;
    case 1: return self->y;
    case 2: return self->z;
    case 3: return self->w;
    // Valid indexes run from 0 to 3, with 3 standing for w; anything else raises.
    default: RaiseIndexOutOfRange("Invalid Vector4 index!");
  }
}
// The vector stays unchanged when the index is out of range, as the raise happens instead of a
// write.
void OrvexEngine_Vector4_set_Item(OrvexEngine_Vector4_t* self, int32_t index, float value, const MethodInfo*) {
  switch (index) {
    case 0: self->x = value; break;
    case 1: self->y = value; break;
    case 2: self->z = value; break;
    case 3: self->w = value; break;
    default: RaiseIndexOutOfRange("Invalid Vector4 index!");
  }
}
int32_t OrvexEngine_Vector4_GetHashCode(OrvexEngine_Vector4_t* self, const MethodInfo*) {
  // Uses the Vector3 mix and adds w shifted right by one. A w of positive zero adds no bits, so
  // (x, y, z, 0) has the same hash as the Vector3 (x, y, z).
  return HashOf4(self->x, self->y, self->z, self->w);
}
bool OrvexEngine_Vector4_Equals(OrvexEngine_Vector4_t* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_Vector4_Equals_ResolveUsages();
  // Only a boxed Vector4 gets past this line, so the four floats read below lie within the
  // object's payload.
  if (other == nullptr || other->klass != OrvexEngine_Vector4_Equals_use_vectorClass) return false;
  const OrvexEngine_Vector4_t* o = Unboxed<OrvexEngine_Vector4_t>(other);
  return FloatEquals(self->x, o->x) && FloatEquals(self->y, o->y) && FloatEquals(self->z, o->z) && FloatEquals(self->w, o->w);
}
TravikString* OrvexEngine_Vector4_ToString(OrvexEngine_Vector4_t* self, const MethodInfo*) {
  // Reads four consecutive floats starting at x, so w must directly follow z in the record.
  return NewString(FormatTuple(&self->x, 4, 1));
}
float OrvexEngine_Vector4_Dot(TravikObject*, OrvexEngine_Vector4_t a, OrvexEngine_Vector4_t b, const MethodInfo*) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// All four components count, w included: (1, 2, 2, 4) gives 1 + 4 + 4 + 16 = 25.
float OrvexEngine_Vector4_SqrMagnitude_Static(TravikObject*, OrvexEngine_Vector4_t a, const MethodInfo*) {
  return a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w;
}
float OrvexEngine_Vector4_get_sqrMagnitude(OrvexEngine_Vector4_t* self, const MethodInfo*) {
  return self->x * self->x + self->y * self->y + self->z * self->z + self->w * self->w;
}
OrvexEngine_Vector4_t OrvexEngine_Vector4_get_zero(TravikObject*, const MethodInfo*) { return V4(0.0f, 0.0f, 0.0f, 0.0f); }
OrvexEngine_Vector4_t OrvexEngine_Vector4_get_one(TravikObject*, const MethodInfo*) { return V4(1.0f, 1.0f, 1.0f, 1.0f); }
OrvexEngine_Vector4_t OrvexEngine_Vector4_op_Subtraction(TravikObject*, OrvexEngine_Vector4_t a, OrvexEngine_Vector4_t b, const MethodInfo*) {
  return V4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
OrvexEngine_Vector4_t OrvexEngine_Vector4_op_Multiply(TravikObject*, OrvexEngine_Vector4_t a, float d, const MethodInfo*) {
  return V4(a.x * d, a.y * d, a.z * d, a.w * d);
}
OrvexEngine_Vector4_t OrvexEngine_Vector4_op_Multiply_Scalar(TravikObject*, float d, OrvexEngine_Vector4_t a, const MethodInfo*) {
  return V4(a.x * d, a.y * d, a.z * d, a.w * d);
}
// Scales w along with the rest, so this is not a perspective divide unless d is the vector's own
// w. A zero d gives infinities or NaN.
OrvexEngine_Vector4_t OrvexEngine_Vector4_op_Division(TravikObject*, OrvexEngine_Vector4_t a, float d, const MethodInfo*) {
  return V4(a.x / d, a.y / d, a.z / d, a.w / d);
}
// w weighs as much as the other components: two vectors with the same x, y and z are unequal once
// w differs by more than about 0.00001.
bool OrvexEngine_Vector4_op_Equality(TravikObject*, OrvexEngine_Vector4_t lhs, OrvexEngine_Vector4_t rhs, const MethodInfo*) {
  const float dx = lhs.x - rhs.x, dy = lhs.y - rhs.y, dz = lhs.z - rhs.z, dw = lhs.w - rhs.w;
  return dx * dx + dy * dy + dz * dz + dw * dw < kEqualityThreshold;
}
OrvexEngine_Vector4_t OrvexEngine_Vector4_op_Implicit(TravikObject*, OrvexEngine_Vector3_t v, const MethodInfo*) {
  // With w at 0, a 4x4 matrix's translation has no effect on the result. Code that converts a
  // position has to set w to 1 itself.
  return V4(v.x, v.y, v.z, 0.0f);
}
OrvexEngine_Vector4_t OrvexEngine_Vector4_op_Implicit_FromVector2(TravikObject*, OrvexEngine_Vector2_t v, const MethodInfo*) {
  // Both missing components become 0, the same result as going through Vector3 first.
  return V4(v.x, v.y, 0.0f, 0.0f);
}
