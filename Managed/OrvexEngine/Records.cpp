// Rect, Plane, Ray, RaycastHit, Hash128 and the TrackedReference handle base.
#include <cmath>

#include "OrvexEngine.h"
#include "ValueHelpers.h"

using namespace orvex_engine;

namespace {

// Aggregate initialisation fills the struct by position, so this relies on the fields being
// declared as x, y, width, height. A new field placed between them would shift the values of every
// rect built here.
OrvexEngine_Rect_t R(float x, float y, float width, float height) { return {x, y, width, height}; }

float Dot(OrvexEngine_Vector3_t a, OrvexEngine_Vector3_t b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Turns a rect with a negative size into the same area with a positive one, one axis at a time.
// With x 10 and width -4 the right edge is 6, which is less than 10, so the result has x 6 and
// width 4. A zero size fails the strict test and stays as it is.
OrvexEngine_Rect_t OrderMinMax(OrvexEngine_Rect_t r) {
  if (r.m_XMin > r.m_XMin + r.m_Width) {
    // The far edge is taken before either field changes, since both new values derive from the old
    // x and width.
    const float right = r.m_XMin + r.m_Width;
    r.m_Width = r.m_XMin - right;
    r.m_XMin = right;
  }
  if (r.m_YMin > r.m_YMin + r.m_Height) {
    const float bottom = r.m_YMin + r.m_Height;
    r.m_Height = r.m_YMin - bottom;
    r.m_YMin = bottom;
  }
  return r;
}

// Strict comparisons mean that rects which merely touch do not overlap: with a spanning 0 to 10
// and b starting at 10, the test 10 < 10 fails. A zero-size rect strictly inside the other does
// count. Sizes are used as stored, so negative ones must go through OrderMinMax first to be
// compared by area.
bool Overlaps(const OrvexEngine_Rect_t& a, const OrvexEngine_Rect_t& b) {
  return b.m_Width + b.m_XMin > a.m_XMin && b.m_XMin < a.m_Width + a.m_XMin && b.m_Height + b.m_YMin > a.m_YMin &&
         b.m_YMin < a.m_Height + a.m_YMin;
}

// The low edges are inside and the high edges outside, so of two rects side by side only one holds
// a point on the shared edge. For 0 to 10, x = 0 is in and x = 10 is out. A negative width or
// height leaves no value that meets both tests, so nothing is contained.
bool Contains(const OrvexEngine_Rect_t& r, float x, float y) {
  return x >= r.m_XMin && x < r.m_Width + r.m_XMin && y >= r.m_YMin && y < r.m_Height + r.m_YMin;
}

}  // namespace

// Rect.

void OrvexEngine_Rect_ctor(OrvexEngine_Rect_t* self, float x, float y, float width, float height, const MethodInfo*) {
  *self = R(x, y, width, height);
}
void OrvexEngine_Rect_ctor_Copy(OrvexEngine_Rect_t* self, OrvexEngine_Rect_t source, const MethodInfo*) { *self = source; }
// Static methods take an unused leading object pointer where instance methods take self. Edges (2,
// 3) and (10, 8) give x 2, y 3, width 8, height 5. A maximum below its minimum is kept as a
// negative size and not swapped.
OrvexEngine_Rect_t OrvexEngine_Rect_MinMaxRect(TravikObject*, float xmin, float ymin, float xmax, float ymax, const MethodInfo*) {
  return R(xmin, ymin, xmax - xmin, ymax - ymin);
}
float OrvexEngine_Rect_get_x(OrvexEngine_Rect_t* self, const MethodInfo*) { return self->m_XMin; }
// Moves the whole rect, because the width is stored and the right edge is derived from it.
// set_xMin differs: it keeps the right edge and changes the width.
void OrvexEngine_Rect_set_x(OrvexEngine_Rect_t* self, float value, const MethodInfo*) { self->m_XMin = value; }
float OrvexEngine_Rect_get_y(OrvexEngine_Rect_t* self, const MethodInfo*) { return self->m_YMin; }
void OrvexEngine_Rect_set_y(OrvexEngine_Rect_t* self, float value, const MethodInfo*) { self->m_YMin = value; }
OrvexEngine_Vector2_t OrvexEngine_Rect_get_position(OrvexEngine_Rect_t* self, const MethodInfo*) { return {self->m_XMin, self->m_YMin}; }
// Half the signed size is added, so the centre is also right for a rect with negative width or
// height: x 10 and width -4 give 8.
OrvexEngine_Vector2_t OrvexEngine_Rect_get_center(OrvexEngine_Rect_t* self, const MethodInfo*) {
  return {self->m_XMin + self->m_Width * 0.5f, self->m_YMin + self->m_Height * 0.5f};
}
// Keeps the size and moves the corner. With width 8 and a new centre x of 20, x becomes 16.
void OrvexEngine_Rect_set_center(OrvexEngine_Rect_t* self, OrvexEngine_Vector2_t value, const MethodInfo*) {
  self->m_XMin = value.x - self->m_Width * 0.5f;
  self->m_YMin = value.y - self->m_Height * 0.5f;
}
OrvexEngine_Vector2_t OrvexEngine_Rect_get_min(OrvexEngine_Rect_t* self, const MethodInfo*) { return {self->m_XMin, self->m_YMin}; }
// The maximum is not stored but added up from corner and size, so it follows any change to either.
// With a negative size it lies below get_min.
OrvexEngine_Vector2_t OrvexEngine_Rect_get_max(OrvexEngine_Rect_t* self, const MethodInfo*) {
  return {self->m_Width + self->m_XMin, self->m_Height + self->m_YMin};
}
float OrvexEngine_Rect_get_width(OrvexEngine_Rect_t* self, const MethodInfo*) { return self->m_Width; }
void OrvexEngine_Rect_set_width(OrvexEngine_Rect_t* self, float value, const MethodInfo*) { self->m_Width = value; }
float OrvexEngine_Rect_get_height(OrvexEngine_Rect_t* self, const MethodInfo*) { return self->m_Height; }
void OrvexEngine_Rect_set_height(OrvexEngine_Rect_t* self, float value, const MethodInfo*) { self->m_Height = value; }
OrvexEngine_Vector2_t OrvexEngine_Rect_get_size(OrvexEngine_Rect_t* self, const MethodInfo*) { return {self->m_Width, self->m_Height}; }
float OrvexEngine_Rect_get_xMin(OrvexEngine_Rect_t* self, const MethodInfo*) { return self->m_XMin; }
void OrvexEngine_Rect_set_xMin(OrvexEngine_Rect_t* self, float value, const MethodInfo*) {
  // The right edge stays where it is.
  self->m_Width = (self->m_Width + self->m_XMin) - value;
  // Must come after the width, which is worked out from the old x. For x 2, width 8 and value 5,
  // the width becomes 10 - 5 = 5 and the right edge stays at 10; storing x first would leave the
  // width at 8 and push the edge to 13.
  self->m_XMin = value;
}
float OrvexEngine_Rect_get_yMin(OrvexEngine_Rect_t* self, const MethodInfo*) { return self->m_YMin; }
// Vertical counterpart of set_xMin, with the same need to store the height first. A value beyond
// the far edge gives a negative height: y 0, height 4 and value 6 leave height -2.
void OrvexEngine_Rect_set_yMin(OrvexEngine_Rect_t* self, float value, const MethodInfo*) {
  self->m_Height = (self->m_Height + self->m_YMin) - value;
  self->m_YMin = value;
}
float OrvexEngine_Rect_get_xMax(OrvexEngine_Rect_t* self, const MethodInfo*) { return self->m_Width + self->m_XMin; }
// Only the width changes, so the left edge stays put. With x 2 and value 5 the width is 3; a value
// below x makes it negative.
void OrvexEngine_Rect_set_xMax(OrvexEngine_Rect_t* self, float value, const MethodInfo*) { self->m_Width = value - self->m_XMin; }
float OrvexEngine_Rect_get_yMax(OrvexEngine_Rect_t* self, const MethodInfo*) { return self->m_Height + self->m_YMin; }
void OrvexEngine_Rect_set_yMax(OrvexEngine_Rect_t* self, float value, const MethodInfo*) { self->m_Height = value - self->m_YMin; }
TravikString* OrvexEngine_Rect_ToString(OrvexEngine_Rect_t* self, const MethodInfo*) {
  return NewString("(x:" + FormatFloat(self->m_XMin, 2) + ", y:" + FormatFloat(self->m_YMin, 2) + ", width:" +
                   FormatFloat(self->m_Width, 2) + ", height:" + FormatFloat(self->m_Height, 2) + ")");
}
bool OrvexEngine_Rect_Contains(OrvexEngine_Rect_t* self, OrvexEngine_Vector2_t point, const MethodInfo*) {
  return Contains(*self, point.x, point.y);
}
// The z component is ignored, so this gives the same answer as the two-component form for equal x
// and y.
bool OrvexEngine_Rect_Contains_Vector3(OrvexEngine_Rect_t* self, OrvexEngine_Vector3_t point, const MethodInfo*) {
  return Contains(*self, point.x, point.y);
}
OrvexEngine_Rect_t OrvexEngine_Rect_OrderMinMax(TravikObject*, OrvexEngine_Rect_t rect, const MethodInfo*) { return OrderMinMax(rect); }
bool OrvexEngine_Rect_Overlaps(OrvexEngine_Rect_t* self, OrvexEngine_Rect_t other, const MethodInfo*) { return Overlaps(*self, other); }
// With allowInverse, both rects are reordered as copies, so the one behind self keeps its negative
// size. Take self as x 10, y 0, width -4, height 10 and other as x 7, y 0, width 1, height 1: the
// plain test fails on 8 > 10, while the reordered self spans 6 to 10 and overlaps.
bool OrvexEngine_Rect_Overlaps_AllowInverse(OrvexEngine_Rect_t* self, OrvexEngine_Rect_t other, bool allowInverse, const MethodInfo*) {
  if (!allowInverse) return Overlaps(*self, other);
  return Overlaps(OrderMinMax(*self), OrderMinMax(other));
}
int32_t OrvexEngine_Rect_GetHashCode(OrvexEngine_Rect_t* self, const MethodInfo*) {
  // Field order x, width, y, height.
  return HashOf4(self->m_XMin, self->m_Width, self->m_YMin, self->m_Height);
}
bool OrvexEngine_Rect_Equals(OrvexEngine_Rect_t* self, TravikObject* other, const MethodInfo*) {
  // Runs before the class pointer is read on the next line; keep that order.
  OrvexEngine_Rect_Equals_ResolveUsages();
  // The class must match exactly before the object is unboxed, since Unboxed would otherwise read
  // another type's data as four floats. Null and objects of other classes are simply unequal.
  if (other == nullptr || other->klass != OrvexEngine_Rect_Equals_use_rectClass) return false;
  const OrvexEngine_Rect_t* o = Unboxed<OrvexEngine_Rect_t>(other);
  return FloatEquals(self->m_XMin, o->m_XMin) && FloatEquals(self->m_YMin, o->m_YMin) && FloatEquals(self->m_Width, o->m_Width) &&
         FloatEquals(self->m_Height, o->m_Height);
}
// The exact opposite of op_Equality, also for NaN: a rect with a NaN field is unequal to itself
// here. No tolerance is applied to the floats.
bool OrvexEngine_Rect_op_Inequality(TravikObject*, OrvexEngine_Rect_t lhs, OrvexEngine_Rect_t rhs, const MethodInfo*) {
  return lhs.m_XMin != rhs.m_XMin || lhs.m_YMin != rhs.m_YMin || lhs.m_Width != rhs.m_Width || lhs.m_Height != rhs.m_Height;
}
bool OrvexEngine_Rect_op_Equality(TravikObject*, OrvexEngine_Rect_t lhs, OrvexEngine_Rect_t rhs, const MethodInfo*) {
  return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width && lhs.m_Height == rhs.m_Height;
}

// Plane.

void OrvexEngine_Plane_ctor(OrvexEngine_Plane_t* self, OrvexEngine_Vector3_t inNormal, OrvexEngine_Vector3_t inPoint, const MethodInfo*) {
  self->m_Normal = OrvexEngine_Vector3_Normalize_Static(nullptr, inNormal, nullptr);
  // The normal as passed, before normalisation.
  self->m_Distance = -Dot(inNormal, inPoint);
}
OrvexEngine_Vector3_t OrvexEngine_Plane_get_normal(OrvexEngine_Plane_t* self, const MethodInfo*) { return self->m_Normal; }
// This is the constant d in dot(normal, p) + d = 0, so it carries a sign. A plane with normal (0,
// 1, 0) through (0, 3, 0) holds -3, not 3.
float OrvexEngine_Plane_get_distance(OrvexEngine_Plane_t* self, const MethodInfo*) { return self->m_Distance; }
// Puts origin + t * direction into the plane equation and solves for t. With normal (0, 1, 0),
// distance 0, origin (0, 5, 0) and direction (0, -1, 0), a is -1, b is -5 and enter is 5. The
// result is written on both paths, so enter must point to valid storage.
bool OrvexEngine_Plane_Raycast(OrvexEngine_Plane_t* self, OrvexEngine_Ray_t ray, float* enter, const MethodInfo*) {
  const float a = Dot(ray.m_Direction, self->m_Normal);
  const float b = -Dot(ray.m_Origin, self->m_Normal) - self->m_Distance;
  // A ray parallel to the plane makes a nearly zero, and the division below would give a huge or
  // undefined result. A ray lying within the plane also ends here, with enter 0 and false.
  if (OrvexEngine_Mathf_Approximately(nullptr, a, 0.0f, nullptr)) {
    *enter = 0.0f;
    return false;
  }
  *enter = b / a;
  // False with a negative enter means that the plane lies behind the origin, and the value is
  // still left for the caller. Turning the ray in the example above to (0, 1, 0) gives -5. An
  // origin exactly on the plane gives 0 and also returns false.
  return *enter > 0.0f;
}

// Ray.

void OrvexEngine_Ray_ctor(OrvexEngine_Ray_t* self, OrvexEngine_Vector3_t origin, OrvexEngine_Vector3_t direction, const MethodInfo*) {
  self->m_Origin = origin;
  // The direction is normalised once here, so that the distance given to GetPoint is a length
  // along the ray. The address passed is that of this method's own copy.
  self->m_Direction = OrvexEngine_Vector3_get_normalized(&direction, nullptr);
}
OrvexEngine_Vector3_t OrvexEngine_Ray_get_origin(OrvexEngine_Ray_t* self, const MethodInfo*) { return self->m_Origin; }
OrvexEngine_Vector3_t OrvexEngine_Ray_get_direction(OrvexEngine_Ray_t* self, const MethodInfo*) { return self->m_Direction; }
// Passing the enter value from Plane_Raycast gives the point where the ray meets the plane. From
// (1, 0, 0) along (0, 0, 1), distance 4 gives (1, 0, 4); a negative distance gives a point behind
// the origin.
OrvexEngine_Vector3_t OrvexEngine_Ray_GetPoint(OrvexEngine_Ray_t* self, float distance, const MethodInfo*) {
  return {self->m_Origin.x + self->m_Direction.x * distance, self->m_Origin.y + self->m_Direction.y * distance,
          self->m_Origin.z + self->m_Direction.z * distance};
}
TravikString* OrvexEngine_Ray_ToString(OrvexEngine_Ray_t* self, const MethodInfo*) {
  // FormatTuple gets the address of x and a count of 3, so it depends on x, y and z lying next to
  // each other as floats.
  return NewString("Origin: " + FormatTuple(&self->m_Origin.x, 3, 1) + ", Dir: " + FormatTuple(&self->m_Direction.x, 3, 1));
}

// RaycastHit: filled by the physics queries, read here.

OrvexEngine_Vector3_t OrvexEngine_RaycastHit_get_point(OrvexEngine_RaycastHit_t* self, const MethodInfo*) { return self->m_Point; }
OrvexEngine_Vector3_t OrvexEngine_RaycastHit_get_normal(OrvexEngine_RaycastHit_t* self, const MethodInfo*) { return self->m_Normal; }
float OrvexEngine_RaycastHit_get_distance(OrvexEngine_RaycastHit_t* self, const MethodInfo*) { return self->m_Distance; }
// Returned as stored, with no test that the collider is still alive. The 2D rigid body and
// transform getters below do make that test.
OrvexEngine_Collider_o* OrvexEngine_RaycastHit_get_collider(OrvexEngine_RaycastHit_t* self, const MethodInfo*) { return self->m_Collider; }

// Hash128.

void OrvexEngine_Hash128_ctor(OrvexEngine_Hash128_t* self, uint32_t u32_0, uint32_t u32_1, uint32_t u32_2, uint32_t u32_3,
                              const MethodInfo*) {
  *self = {u32_0, u32_1, u32_2, u32_3};
}
bool OrvexEngine_Hash128_Equals(OrvexEngine_Hash128_t* self, TravikObject* obj, const MethodInfo*) {
  OrvexEngine_Hash128_Equals_ResolveUsages();
  if (obj == nullptr || obj->klass != OrvexEngine_Hash128_Equals_use_hashClass) return false;
  // Goes through the operator, so boxed and unboxed comparison cannot drift apart.
  return OrvexEngine_Hash128_op_Equality(nullptr, *self, *Unboxed<OrvexEngine_Hash128_t>(obj), nullptr);
}
// Exclusive or of the four words, which keeps equal values on equal hashes. The order of words
// does not affect it: (1, 2, 0, 0) and (2, 1, 0, 0) both give 3, though op_Equality tells them
// apart.
int32_t OrvexEngine_Hash128_GetHashCode(OrvexEngine_Hash128_t* self, const MethodInfo*) {
  return static_cast<int32_t>(self->m_u32_0 ^ self->m_u32_1 ^ self->m_u32_2 ^ self->m_u32_3);
}
bool OrvexEngine_Hash128_op_Equality(TravikObject*, OrvexEngine_Hash128_t a, OrvexEngine_Hash128_t b, const MethodInfo*) {
  return a.m_u32_0 == b.m_u32_0 && a.m_u32_1 == b.m_u32_1 && a.m_u32_2 == b.m_u32_2 && a.m_u32_3 == b.m_u32_3;
}
// The text is the engine's: the words' bytes in memory order, two hexadecimal digits each.
TravikString* OrvexEngine_Hash128_ToString(OrvexEngine_Hash128_t* self, const MethodInfo*) {
  // The words are passed in index order, which decides the order of the text.
  return OrvexEngine_Hash128_Internal_Hash128ToString(nullptr, self->m_u32_0, self->m_u32_1, self->m_u32_2, self->m_u32_3,
                                                      nullptr);
}

// RaycastHit2D: filled by the 2D physics queries, read here.

OrvexEngine_Vector2_t OrvexEngine_RaycastHit2D_get_point(OrvexEngine_RaycastHit2D_t* self, const MethodInfo*) { return self->m_Point; }
OrvexEngine_Vector2_t OrvexEngine_RaycastHit2D_get_normal(OrvexEngine_RaycastHit2D_t* self, const MethodInfo*) { return self->m_Normal; }
float OrvexEngine_RaycastHit2D_get_fraction(OrvexEngine_RaycastHit2D_t* self, const MethodInfo*) { return self->m_Fraction; }
OrvexEngine_Collider2D_o* OrvexEngine_RaycastHit2D_get_collider(OrvexEngine_RaycastHit2D_t* self, const MethodInfo*) {
  return self->m_Collider;
}
// The body is looked up through the collider at call time and is not part of the hit, so the
// answer can change after the query.
OrvexEngine_Rigidbody2D_o* OrvexEngine_RaycastHit2D_get_rigidbody(OrvexEngine_RaycastHit2D_t* self, const MethodInfo*) {
  OrvexEngine_Collider2D_o* collider = self->m_Collider;
  // Guards the call below: a collider that fails the engine's object test is not asked for its
  // body.
  if (!OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(collider), nullptr)) return nullptr;
  return OrvexEngine_Collider2D_get_attachedRigidbody(collider, nullptr);
}
// The rigid body's transform while it lives, else the collider's, else null.
OrvexEngine_Transform_o* OrvexEngine_RaycastHit2D_get_transform(OrvexEngine_RaycastHit2D_t* self, const MethodInfo*) {
  // Null here covers both a hit without a live collider and a collider with no body, so the
  // collider has to be tested again on its own below.
  OrvexEngine_Rigidbody2D_o* rigidbody = OrvexEngine_RaycastHit2D_get_rigidbody(self, nullptr);
  if (OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(rigidbody), nullptr))
    return OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(rigidbody), nullptr);
  if (OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->m_Collider), nullptr))
    return OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(self->m_Collider), nullptr);
  return nullptr;
}

// TrackedReference: a handle whose native record is gone equals null.

void OrvexEngine_TrackedReference_ctor(OrvexEngine_TrackedReference_o* self, const MethodInfo*) {
  // Sets no handle: m_Ptr is not assigned here.
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
bool OrvexEngine_TrackedReference_Equals(OrvexEngine_TrackedReference_o* self, TravikObject* o, const MethodInfo*) {
  OrvexEngine_TrackedReference_Equals_ResolveUsages();
  // An object of another class becomes null from here on, so the comparison then rests on whether
  // self still has a native record.
  auto* other = IsInstanceOf(o, OrvexEngine_TrackedReference_Equals_use_referenceClass)
                    ? reinterpret_cast<OrvexEngine_TrackedReference_o*>(o)
                    : nullptr;
  return OrvexEngine_TrackedReference_op_Equality(nullptr, self, other, nullptr);
}
int32_t OrvexEngine_TrackedReference_GetHashCode(OrvexEngine_TrackedReference_o* self, const MethodInfo*) {
  // Built from the same field that op_Equality compares, so two handles to one record share a
  // hash. It changes when m_Ptr does, which matters for a handle used as a hash key.
  return static_cast<int32_t>(self->m_Ptr);
}
bool OrvexEngine_TrackedReference_op_Equality(TravikObject*, OrvexEngine_TrackedReference_o* x, OrvexEngine_TrackedReference_o* y,
                                              const MethodInfo*) {
  // Both-null is settled first, so that each of the next two lines can read the other handle's
  // m_Ptr without a further null test.
  if (x == nullptr && y == nullptr) return true;
  if (x == nullptr) return y->m_Ptr == 0;
  if (y == nullptr) return x->m_Ptr == 0;
  // Compares the records and not the handle objects: two separate handles with the same m_Ptr are
  // equal, and so are two whose m_Ptr is 0.
  return x->m_Ptr == y->m_Ptr;
}
bool OrvexEngine_TrackedReference_op_Inequality(TravikObject*, OrvexEngine_TrackedReference_o* x, OrvexEngine_TrackedReference_o* y,
                                                const MethodInfo*) {
  // Negates the operator above, so the null and zero m_Ptr rules live in one place.
  return !OrvexEngine_TrackedReference_op_Equality(nullptr, x, y, nullptr);
}
