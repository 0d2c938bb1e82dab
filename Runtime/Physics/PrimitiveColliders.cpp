/*
 * Keeps physics shapes for boxes, spheres and capsules in step with their stored dimensions and
 * the scale and pose of their Transform. Setters store a value first, then, if a shape exists,
 * push new geometry or a new pose to it; without a shape the value waits for CreateShape. World
 * scale goes into the geometry, while position and rotation go into the pose. Transform and centre
 * changes meet in FollowTransform, which calls back into the collider to rebuild geometry, then
 * moves either the static actor or the shape inside its rigidbody.
 */
#include "Runtime/Physics/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/Rigidbody.h"

namespace {

// Floor for each box half extent, so a zero size or a flattened scale still yields a box with some
// thickness.
constexpr float kMinimumHalfExtent = 1.1920929e-7f;  // 2^-23
// Floor for the sphere radius and for the capsule's length, cylinder part and radius.
constexpr float kMinimumSize = 1e-5f;

// Multiplies world scale by the caller's factor per axis. Signs are kept, so a mirrored object
// gives negative components and the callers take absolute values.
Vector3f ScaleOf(const Collider& collider, const Vector3f& factor) {
  const Vector3f lossy = collider.GetGameObject().GetTransform()->GetLossyScale();
  return Vector3f(lossy.x * factor.x, lossy.y * factor.y, lossy.z * factor.z);
}

const Transform& TransformOf(const Collider& collider) { return *collider.GetGameObject().GetTransform(); }

// The shape pose of a collider with a centre: the centre's world position, the world rotation turned by
// the class's own rotation.
void CenterPose(const Transform& transform, const Vector3f& center, const Quaternionf& turn, Matrix4x4f& out) {
  // The centre passes through the full transform, so scale moves it, but the matrix receives only
  // translation and rotation. The turn is the right-hand factor, so it acts in the collider's
  // local frame before the world rotation.
  out.SetTR(transform.TransformPoint(center), transform.GetRotation() * turn);
}

// Without a rigidbody the actor itself is moved, not the shape within it. The shape must already
// be attached to an actor, since the pointer is used unchecked. The rotation is normalized because
// it is extracted from a matrix and can carry rounding error.
void PlaceStaticActor(kit3d::Shape& shape, const Matrix4x4f& pose) {
  Quaternionf rotation;
  MatrixToQuaternion(pose, rotation);
  shape.getActor()->setGlobalPose({ToKit(NormalizeSafe(rotation)), ToKit(pose.GetPosition())}, true);
}

// What every primitive does when its Transform (or its centre) changes, after the base's re-homing.
void FollowTransform(Collider& collider, int32_t mask) {
  kit3d::Shape* shape = collider.GetShape();
  if (shape == nullptr) return;
  // Scale lives in the geometry, so only a scale change needs a rebuild; it happens before the
  // mass update below, which then works with the new dimensions.
  if (mask & Collider::kChangedScale) collider.UpdateGeometry();
  Rigidbody* body = collider.GetRigidbody();
  if (body == nullptr) {
    collider.SetStaticActorPose();
    return;
  }
  Matrix4x4f relative;
  // On false the shape keeps its local pose and the body is not woken, but the mass check below
  // still runs.
  if (collider.CalculateRelativePose(*body->GetGameObject().GetTransform(), relative)) {
    Quaternionf rotation;
    MatrixToQuaternion(relative, rotation);
    shape->setLocalPose({ToKit(NormalizeSafe(rotation)), ToKit(relative.GetPosition())});
    kit3d::RigidDynamic* actor = body->GetActor();
    if (actor != nullptr && actor->getScene() != nullptr && !body->GetIsKinematic()) actor->wakeUp();
  }
  // A collider on the body's own game object moving with the body leaves its mass distribution alone.
  if ((mask & (Collider::kChangedScale | Collider::kChangedCenter)) != 0 || &body->GetGameObject() != &collider.GetGameObject())
    collider.UpdateRigidbodyMass();
}

// Exact comparison without tolerance. A NaN component counts as different even from itself, so
// such a value never takes the setters' early return.
bool Differs(const Vector3f& a, const Vector3f& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

// Flags for a moved centre. Scale is left out, so FollowTransform skips the geometry rebuild,
// while kChangedCenter makes it update the mass even for a collider on the body's own object.
constexpr int32_t kCenterMoved = Collider::kChangedPosition | Collider::kChangedRotation | Collider::kChangedCenter;

}  // namespace

// Box.

BoxCollider::BoxCollider(MemLabel label, CreationMode mode) : Collider(label, mode) {}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(BoxCollider)

void BoxCollider::Reset() {
  Super::Reset();
  m_Size = Vector3f(1.0f, 1.0f, 1.0f);
  m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

// Reset writes the fields directly; this goes through the setters so that an existing shape
// follows.
void BoxCollider::SmartReset() {
  // No renderer of this system offers local bounds to fit: the defaults, through the setters.
  SetSize(Vector3f(1.0f, 1.0f, 1.0f));
  SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void BoxCollider::AfterLoad(int mode) {
  if (m_Shape != nullptr) {
    const Vector3f size = m_Size, center = m_Center;
    // The setters compare with the stored values, which the load already replaced.
    m_Size = Vector3f(-1.0f, -1.0f, -1.0f);
    SetSize(size);
    // An infinite x differs from any finite centre, so SetCenter cannot return early and the pose
    // is applied again.
    m_Center = Vector3f(INFINITY, 0.0f, 0.0f);
    SetCenter(center);
  }
  Super::AfterLoad(mode);
}

// Half of size times scale per axis, made positive: size 2 under scale -3 gives |-3 * 2 * 0.5| =
// 3.
Vector3f BoxCollider::GetScaledHalfExtents(const Vector3f& factor) const {
  const Vector3f s = ScaleOf(*this, factor);
  Vector3f h(std::fabs(s.x * m_Size.x * 0.5f), std::fabs(s.y * m_Size.y * 0.5f), std::fabs(s.z * m_Size.z * 0.5f));
  // The negated test also catches NaN, which fails every comparison and so is replaced by the
  // minimum.
  for (int i = 0; i < 3; ++i)
    if (!(h[i] > kMinimumHalfExtent)) h[i] = kMinimumHalfExtent;
  return h;
}

void BoxCollider::SetSize(const Vector3f& size) {
  if (!Differs(size, m_Size)) return;
  // Stored before the geometry is built, because GetScaledHalfExtents reads the field.
  m_Size = size;
  if (m_Shape == nullptr) return;
  m_Shape->setGeometry(kit3d::Geometry::Box(ToKit(GetScaledHalfExtents(Vector3f(1.0f, 1.0f, 1.0f)))));
  UpdateRigidbodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center) {
  if (!Differs(center, m_Center)) return;
  m_Center = center;
  if (m_Shape != nullptr) TransformChanged(kCenterMoved);
}

void BoxCollider::CreateShape(Rigidbody* ignore) {
  Cleanup();
  CreateShapeFromGeometry(kit3d::Geometry::Box(ToKit(GetScaledHalfExtents(Vector3f(1.0f, 1.0f, 1.0f)))), ignore);
}

// Leaves the mass alone; on a scale change FollowTransform updates it after the new pose is set.
void BoxCollider::UpdateGeometry() {
  if (m_Shape != nullptr) m_Shape->setGeometry(kit3d::Geometry::Box(ToKit(GetScaledHalfExtents(Vector3f(1.0f, 1.0f, 1.0f)))));
}

void BoxCollider::CalculateShapePose(const Transform& transform, Matrix4x4f& out) const {
  CenterPose(transform, m_Center, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), out);
}

// The base call has to come first, because FollowTransform then reads the collider's shape and
// rigidbody.
void BoxCollider::TransformChanged(int32_t mask) {
  Collider::TransformChanged(mask);
  FollowTransform(*this, mask);
}

void BoxCollider::SetStaticActorPose() {
  if (m_Shape == nullptr) return;
  Matrix4x4f pose;
  CalculateShapePose(TransformOf(*this), pose);
  PlaceStaticActor(*m_Shape, pose);
}

// Sphere.

SphereCollider::SphereCollider(MemLabel label, CreationMode mode) : Collider(label, mode) {}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(SphereCollider)

void SphereCollider::Reset() {
  Super::Reset();
  m_Radius = 0.5f;
  m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::SmartReset() {
  SetRadius(0.5f);
  SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

void SphereCollider::AfterLoad(int mode) {
  if (m_Shape != nullptr) {
    const float radius = m_Radius;
    const Vector3f center = m_Center;
    // A placeholder that differs from any loaded non-negative radius, so SetRadius rebuilds the
    // geometry instead of returning early.
    m_Radius = -1.0f;
    SetRadius(radius);
    m_Center = Vector3f(INFINITY, 0.0f, 0.0f);
    SetCenter(center);
  }
  Super::AfterLoad(mode);
}

// A sphere cannot stretch, so the largest absolute axis scale applies to all directions: radius
// 0.5 under scale (1, -4, 2) gives 0.5 * 4 = 2.
float SphereCollider::GetScaledRadius(const Vector3f& factor) const {
  const Vector3f s = ScaleOf(*this, factor);
  const float r = std::fabs(m_Radius * std::max(std::max(std::fabs(s.x), std::fabs(s.y)), std::fabs(s.z)));
  return r < kMinimumSize ? kMinimumSize : r;
}

void SphereCollider::SetRadius(float radius) {
  if (radius == m_Radius) return;
  m_Radius = radius;
  if (m_Shape == nullptr) return;
  m_Shape->setGeometry(kit3d::Geometry::Sphere(GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f))));
  UpdateRigidbodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center) {
  if (!Differs(center, m_Center)) return;
  m_Center = center;
  if (m_Shape != nullptr) TransformChanged(kCenterMoved);
}

// Centre and half extents are worked out from the Transform and the scaled radius, not read from
// the shape. Rotation does not affect the extents. Without a shape the base class answers.
ColliderBounds SphereCollider::GetBounds() const {
  if (m_Shape == nullptr) return Collider::GetBounds();
  const float r = GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f));
  return {TransformOf(*this).TransformPoint(m_Center), Vector3f(r, r, r)};
}

void SphereCollider::CreateShape(Rigidbody* ignore) {
  Cleanup();
  CreateShapeFromGeometry(kit3d::Geometry::Sphere(GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f))), ignore);
}

void SphereCollider::UpdateGeometry() {
  if (m_Shape != nullptr) m_Shape->setGeometry(kit3d::Geometry::Sphere(GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f))));
}

void SphereCollider::CalculateShapePose(const Transform& transform, Matrix4x4f& out) const {
  CenterPose(transform, m_Center, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), out);
}

void SphereCollider::TransformChanged(int32_t mask) {
  Collider::TransformChanged(mask);
  FollowTransform(*this, mask);
}

void SphereCollider::SetStaticActorPose() {
  if (m_Shape == nullptr) return;
  Matrix4x4f pose;
  CalculateShapePose(TransformOf(*this), pose);
  PlaceStaticActor(*m_Shape, pose);
}

// Capsule.

CapsuleCollider::CapsuleCollider(MemLabel label, CreationMode mode) : Collider(label, mode) {}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(CapsuleCollider)

void CapsuleCollider::Reset() {
  Super::Reset();
  m_Radius = 0.5f;
  m_Height = 1.0f;
  m_Direction = 1;
  m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::SmartReset() {
  SetRadius(0.5f);
  SetHeight(1.0f);
  SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
  m_Direction = 1;
  // The direction was written directly, after the setters had run, so this pass brings the axis
  // rotation into the pose. With no shape, FollowTransform returns at once.
  TransformChanged(kChangedCenter);
}

void CapsuleCollider::AfterLoad(int mode) {
  if (m_Shape != nullptr) {
    const float radius = m_Radius, height = m_Height;
    const Vector3f center = m_Center;
    // SetRadius replaces only the radius in the geometry and SetHeight only the half height, so
    // both must run. Each placeholder is written just before its own setter, which lets SetHeight
    // derive the half height from the loaded radius rather than from -1.
    m_Radius = -1.0f;
    SetRadius(radius);
    m_Height = -1.0f;
    SetHeight(height);
    m_Center = Vector3f(INFINITY, 0.0f, 0.0f);
    SetCenter(center);
    TransformChanged(kChangedCenter);
  }
  Super::AfterLoad(mode);
}

// Height scales along the capsule's axis, radius by the larger of the other two. The cylinder is
// what remains after both end caps: direction 1, height 2, radius 0.5 and scale (1, 3, 2) give
// length 6, radius 1 and cylinder 6 - 2 = 4.
void CapsuleCollider::GetScaledRadiusAndHeight(const Vector3f& factor, float& radius, float& cylinder) const {
  const Vector3f s = ScaleOf(*this, factor);
  const int a = m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 1;
  float length = std::fabs(m_Height * s[a]);
  if (length < kMinimumSize) length = kMinimumSize;
  // The modulo picks the two axes across the capsule: for axis 1 these are 2 and 0.
  const float r = m_Radius * std::max(std::fabs(s[(a + 1) % 3]), std::fabs(s[(a + 2) % 3]));
  cylinder = length - 2.0f * r;
  // When the caps use up the whole length, as with height 1 and radius 0.5 at unit scale, the
  // cylinder shrinks to the minimum and the shape is nearly a sphere.
  if (cylinder < kMinimumSize) cylinder = kMinimumSize;
  radius = r < kMinimumSize ? kMinimumSize : r;
}

// Turns the geometry's own x axis onto the chosen one: a quarter turn about y for direction 2,
// about z for direction 1. k is the sine and cosine of 45 degrees, half the turn angle. The sign
// of the turn is irrelevant because a capsule is symmetric end to end.
Quaternionf CapsuleCollider::GetAxisRotation() const {
  constexpr float k = 0.70710677f;
  if (m_Direction == 2) return Quaternionf(0.0f, k, 0.0f, k);
  if (m_Direction == 1) return Quaternionf(0.0f, 0.0f, -k, k);
  return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

kit3d::Geometry CapsuleCollider::ScaledGeometry() const {
  float radius = 0.0f, cylinder = 0.0f;
  GetScaledRadiusAndHeight(Vector3f(1.0f, 1.0f, 1.0f), radius, cylinder);
  // The geometry takes half the cylinder length, without the caps; size.x then holds the radius
  // and size.y this half height.
  return kit3d::Geometry::Capsule(radius, cylinder * 0.5f);
}

void CapsuleCollider::SetRadius(float radius) {
  if (radius == m_Radius) return;
  m_Radius = radius;
  if (m_Shape == nullptr) return;
  // The radius changes, the half height stays.
  kit3d::Geometry geometry = m_Shape->getGeometry();
  geometry.size.x = ScaledGeometry().size.x;
  m_Shape->setGeometry(geometry);
  UpdateRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height) {
  if (height == m_Height) return;
  m_Height = height;
  if (m_Shape == nullptr) return;
  // The counterpart of SetRadius: the current geometry is copied and only its half height
  // replaced, so the radius already in the shape is kept.
  kit3d::Geometry geometry = m_Shape->getGeometry();
  geometry.size.y = ScaledGeometry().size.y;
  m_Shape->setGeometry(geometry);
  UpdateRigidbodyMass();
}

void CapsuleCollider::SetDirection(int32_t direction) { m_Direction = direction; }

void CapsuleCollider::SetCenter(const Vector3f& center) {
  if (!Differs(center, m_Center)) return;
  m_Center = center;
  if (m_Shape != nullptr) TransformChanged(kCenterMoved);
}

// Rotates the half segment between the cap centres into world space and adds the radius on each
// axis. Half length 2 and radius 1 along y give extents (1, 3, 1) unrotated, and (3, 1, 1) after a
// quarter turn about z.
ColliderBounds CapsuleCollider::GetBounds() const {
  if (m_Shape == nullptr) return Collider::GetBounds();
  float radius = 0.0f, cylinder = 0.0f;
  GetScaledRadiusAndHeight(Vector3f(1.0f, 1.0f, 1.0f), radius, cylinder);
  const Transform& transform = TransformOf(*this);
  Vector3f axis(0.0f, 0.0f, 0.0f);
  // The cylinder length is already scaled, so this vector needs only the rotation.
  axis[m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 1] = cylinder * 0.5f;
  const Vector3f v = transform.TransformDirection(axis);
  return {transform.TransformPoint(m_Center),
          Vector3f(std::fabs(v.x) + radius, std::fabs(v.y) + radius, std::fabs(v.z) + radius)};
}

void CapsuleCollider::CreateShape(Rigidbody* ignore) {
  Cleanup();
  CreateShapeFromGeometry(ScaledGeometry(), ignore);
}

void CapsuleCollider::UpdateGeometry() {
  if (m_Shape != nullptr) m_Shape->setGeometry(ScaledGeometry());
}

void CapsuleCollider::CalculateShapePose(const Transform& transform, Matrix4x4f& out) const {
  // Unlike the box and sphere, the capsule passes its own turn, so a pose computed after a change
  // of m_Direction has the new axis.
  CenterPose(transform, m_Center, GetAxisRotation(), out);
}

void CapsuleCollider::TransformChanged(int32_t mask) {
  Collider::TransformChanged(mask);
  FollowTransform(*this, mask);
}

void CapsuleCollider::SetStaticActorPose() {
  if (m_Shape == nullptr) return;
  Matrix4x4f pose;
  CalculateShapePose(TransformOf(*this), pose);
  PlaceStaticActor(*m_Shape, pose);
}
