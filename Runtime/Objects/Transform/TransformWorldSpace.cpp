/*
 * Computes world values from the local ones by walking m_Father, and turns world values back into
 * local ones through the inverse of the father's chain. Most getters recompute on each call;
 * CalculateLocalToWorld and its long-chain helper store a matrix per transform, which is reused as
 * long as m_HasCachedMatrix is set. m_ScaleBits stands for the class of m_LocalScale and decides
 * whether scaling is skipped, so UpdateScaleBits must follow a direct write of the scale. Setters
 * named WithoutNotification leave the call of NotifyChanged to their caller.
 */
#include "Runtime/Objects/Transform/Transform.h"

#include "Runtime/Foundation/Math/VectorFunctions.h"

// Where a transform is in the world: positions, rotations and scales composed through the parents,
// setters that take world values, and the cached local-to-world matrix with its scale class.

namespace {

// The parity of the mirrored bit over the transform and its ancestors replaces the ORed one; uniform
// never stands beside non-uniform.
uint8_t CombineScaleBits(uint32_t bits, const Transform* transform) {
  // Two mirrored levels cancel out: ORed they still give a set bit, while the XOR over the chain
  // gives 0. If the ORed bit is clear, no walk is needed.
  if (bits & kOddNegativeScaleTransform) {
    uint32_t parity = 0;
    for (const Transform* t = transform; t != nullptr; t = t->GetParent()) parity ^= t->GetLocalScaleBits() & kOddNegativeScaleTransform;
    bits = (bits & ~uint32_t{kOddNegativeScaleTransform}) | parity;
  }
  if (bits & kNonUniformScaleTransform) bits &= ~uint32_t{kUniformScaleTransform};
  return static_cast<uint8_t>(bits);
}

}  // namespace

// World space

Vector3f Transform::GetPosition() const {
  // Each ancestor applies its scale, then its rotation, then its position. A local position of (1,
  // 0, 0) under an unrotated father at (10, 0, 0) with scale 2 gives x = 10 + 2 * 1 = 12. The
  // transform's own rotation and scale do not affect its position.
  Vector3f v = m_LocalPosition;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father)
    v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
  return v;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const {
  // Same walk as GetPosition, but starting at this transform, so its own scale, rotation and
  // position are applied too.
  Vector3f v = point;
  for (const Transform* p = this; p != nullptr; p = p->m_Father)
    v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
  return v;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const {
  // The recursion undoes the root first and this transform last, and each level undoes position,
  // rotation and scale in that order, the reverse of TransformPoint. World x = 12 under a father
  // at x = 10 with scale 2 becomes (12 - 10) / 2 = 1 in the father's space.
  Vector3f v = m_Father != nullptr ? m_Father->InverseTransformPoint(point) : point;
  v = RotateVectorByQuat(Conjugate(m_LocalRotation), v - m_LocalPosition);
  if (m_ScaleBits != 0) v = Scale(v, InverseSafe(m_LocalScale));
  return v;
}

Quaternionf Transform::GetRotation() const {
  // Only rotations are multiplied, fathers on the left; a mirroring scale among the ancestors
  // leaves no trace in the result.
  Quaternionf q = m_LocalRotation;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father) q = p->m_LocalRotation * q;
  return q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const {
  Vector3f v = m_LocalPosition;
  Quaternionf q = m_LocalRotation;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father) {
    v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
    q = p->m_LocalRotation * q;
  }
  position = v;
  rotation = q;
}

TransformScaleBits Transform::GetPositionRotationAndScaleBits(Vector3f& position, Quaternionf& rotation) const {
  Vector3f v = m_LocalPosition;
  Quaternionf q = m_LocalRotation;
  uint32_t bits = m_ScaleBits;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father) {
    v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
    q = p->m_LocalRotation * q;
    // Uniform and non-uniform bits accumulate by OR, while the mirrored bit toggles by XOR, so an
    // even number of mirrored levels reports none. Non-uniform then wins over uniform after the
    // loop.
    bits = ((bits | p->m_ScaleBits) & (kUniformScaleTransform | kNonUniformScaleTransform)) |
           ((bits ^ p->m_ScaleBits) & kOddNegativeScaleTransform);
  }
  if (bits & kNonUniformScaleTransform) bits &= ~uint32_t{kUniformScaleTransform};
  position = v;
  rotation = q;
  return static_cast<TransformScaleBits>(bits);
}

// Uses the rotation alone, so scale and position along the chain have no influence on the
// direction.
Vector3f Transform::TransformDirection(const Vector3f& direction) const { return RotateVectorByQuat(GetRotation(), direction); }

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const {
  return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position) {
  m_LocalPosition = m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position;
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation) {
  // World rotation is father times local, so the local one is the father's inverse times the world
  // one. The conjugate is that inverse only for unit quaternions.
  m_LocalRotation = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation) {
  SetPositionWithoutNotification(position);
  // The rotation is normalized here, unlike in SetRotationWithoutNotification, so rounding from
  // the product does not build up in the stored value.
  m_LocalRotation = NormalizeSafe(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation);
}

void Transform::SetPosition(const Vector3f& position) {
  SetLocalPosition(m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation) {
  StoreLocalRotation(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation);
}

void Transform::SetRotationNormalized(const Quaternionf& rotation) {
  StoreLocalRotation(NormalizeSafe(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation));
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation) {
  // Both values are stored before the single notification, so listeners see the finished pose
  // rather than a half-changed one.
  SetPositionAndRotationWithoutNotification(position, rotation);
  NotifyChanged(kChangedPosition | kChangedRotation);
}

void Transform::MoveLocalPointTo(const Vector3f& worldPoint, const Vector3f& localPoint) {
  // Shifts the transform by a fixed offset without turning it. With the position at x = 5 and the
  // point at x = 7, a goal of x = 10 puts the position at 10 - (7 - 5) = 8.
  SetPosition(worldPoint - (TransformPoint(localPoint) - GetPosition()));
}

Matrix3x3f Transform::GetWorldRotationAndScale() const {
  Matrix3x3f rotation, scale;
  QuaternionToMatrix3x3(m_LocalRotation, rotation);
  scale.SetScale(m_LocalScale);
  const Matrix3x3f local = rotation * scale;
  // Products of rotations and non-uniform scales can contain shear, which the matrix keeps and a
  // separate rotation and scale could not express.
  return m_Father != nullptr ? m_Father->GetWorldRotationAndScale() * local : local;
}

Matrix3x3f Transform::GetWorldScaleMatrix3x3() const {
  Matrix3x3f inverseRotation;
  QuaternionToMatrix3x3(Conjugate(GetRotation()), inverseRotation);
  // Taking the world rotation off the left leaves scale plus any shear, so entries off the
  // diagonal need not be zero.
  return inverseRotation * GetWorldRotationAndScale();
}

Vector3f Transform::GetLossyScale() const {
  const Matrix3x3f m = GetWorldScaleMatrix3x3();
  // Only the diagonal is returned; shear from rotated, non-uniformly scaled ancestors is dropped.
  return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale) {
  // With the local scale set to one, the getter returns the father's part times the local
  // rotation, and inverting that isolates the local scale. Under a father with scale 2, a wanted
  // world scale of 6 gives 3. The local rotation must be final before this call, and only the
  // diagonal of the result is kept.
  m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
  Matrix3x3f inverse = GetWorldRotationAndScale();
  inverse.Invert();
  const Matrix3x3f local = inverse * worldRotationAndScale;
  m_LocalScale = Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));
  UpdateScaleBits();
}

// Matrices

TransformScaleBits Transform::GetLocalMatrix(Matrix4x4f& out) const {
  // Bits of zero mean there is no scale to apply, so the matrix is built from position and
  // rotation alone.
  if (m_ScaleBits == 0)
    out.SetTR(m_LocalPosition, m_LocalRotation);
  else
    out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
  return static_cast<TransformScaleBits>(m_ScaleBits);
}

TransformScaleBits Transform::CalculateLocalToWorldLongChain(Transform& transform) {
  if (transform.m_HasCachedMatrix) return static_cast<TransformScaleBits>(transform.m_CachedWorldScaleBits);
  Matrix4x4f m, level;
  transform.GetLocalMatrix(m);
  uint32_t bits = transform.m_ScaleBits;
  for (const Transform* p = transform.m_Father; p != nullptr; p = p->m_Father) {
    // A cached ancestor already covers everything above it, so the walk ends there.
    if (p->m_HasCachedMatrix) {
      MultiplyMatrices3x4(p->m_CachedLocalToWorld, m, m);
      bits |= p->m_CachedWorldScaleBits;
      break;
    }
    p->GetLocalMatrix(level);
    MultiplyMatrices3x4(level, m, m);
    bits |= p->m_ScaleBits;
  }
  // Only the starting transform gets a cache entry; the ancestors passed on the way stay uncached.
  transform.m_CachedLocalToWorld = m;
  transform.m_CachedWorldScaleBits = CombineScaleBits(bits, &transform);
  transform.m_HasCachedMatrix = true;
  return static_cast<TransformScaleBits>(bits);
}

TransformScaleBits Transform::CalculateLocalToWorld(Matrix4x4f& out) {
  if (!m_HasCachedMatrix) {
    Transform* chain[kMaxStackChain];
    int count = 0;
    Transform* stop = this;
    // Collects uncached transforms from here upwards until it meets a cached one, the root or the
    // end of the array. If the array fills first, the long-chain helper gives the next ancestor a
    // cache, so base is either null or cached afterwards.
    while (stop != nullptr && !stop->m_HasCachedMatrix && count < kMaxStackChain) {
      chain[count++] = stop;
      stop = stop->m_Father;
    }
    const Transform* base = stop;
    uint32_t bits = 0;
    if (count == kMaxStackChain && stop != nullptr) bits = CalculateLocalToWorldLongChain(*stop);

    Matrix4x4f local;
    // Goes from the topmost collected transform down, because each one multiplies onto its
    // father's finished matrix. For uncached A, B, C from the root, a request on C fills A, then
    // B, then C, and later requests for any of them need no walk.
    for (int i = count - 1; i >= 0; --i) {
      Transform& t = *chain[i];
      t.GetLocalMatrix(local);
      if (base != nullptr) {
        MultiplyMatrices3x4(base->m_CachedLocalToWorld, local, t.m_CachedLocalToWorld);
        bits |= t.m_ScaleBits | base->m_CachedWorldScaleBits;
      } else {
        t.m_CachedLocalToWorld = local;
        bits |= t.m_ScaleBits;
      }
      t.m_CachedWorldScaleBits = CombineScaleBits(bits, &t);
      t.m_HasCachedMatrix = true;
      base = &t;
    }
  }
  out = m_CachedLocalToWorld;
  return static_cast<TransformScaleBits>(m_CachedWorldScaleBits);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() {
  Matrix4x4f m;
  CalculateLocalToWorld(m);
  return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const {
  Matrix4x4f m;
  m.SetTRInverse(m_LocalPosition, m_LocalRotation);
  if (m_ScaleBits != 0) {
    const Vector3f inverse = InverseSafe(m_LocalScale);
    // The inverse applies scale last, so whole rows are multiplied, the translation column
    // included.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r) m.Get(r, c) *= inverse[r];
  }
  if (m_Father != nullptr) {
    const Matrix4x4f parent = m_Father->GetWorldToLocalMatrix();
    // World to father runs first and father to local second, which puts the father's matrix on the
    // right.
    MultiplyMatrices3x4(m, parent, m);
  }
  return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const {
  Vector3f position;
  Quaternionf rotation;
  GetPositionAndRotation(position, rotation);
  Matrix4x4f m;
  m.SetTR(position, rotation);
  return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const {
  Vector3f position;
  Quaternionf rotation;
  GetPositionAndRotation(position, rotation);
  Matrix4x4f m;
  m.SetTRInverse(position, rotation);
  return m;
}

Matrix4x4f Transform::GetWorldScaleMatrix4x4() {
  Matrix4x4f localToWorld;
  const TransformScaleBits bits = CalculateLocalToWorld(localToWorld);
  Matrix4x4f m;
  // A chain without scale needs no product, and identity also avoids the rounding of one.
  if ((bits & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0) return m.SetIdentity();
  m = GetWorldToLocalMatrixNoScale();
  MultiplyMatrices3x4(m, localToWorld, m);
  // Both matrices share the same world position, so the translation should cancel; clearing it
  // removes what rounding leaves.
  m[12] = m[13] = m[14] = 0.0f;
  return m;
}
