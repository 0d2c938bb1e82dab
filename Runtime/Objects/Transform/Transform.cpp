#include "Runtime/Objects/Transform/Transform.h"

#include <cmath>

#include "Runtime/Foundation/Math/Angles.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

// A transform's own pose: rotation, position and scale relative to its parent, and the scale class
// its other parts branch on. World space, the hierarchy, path lookup, change notification and repair
// after loading each have a file of their own beside this one.

namespace {

constexpr float kScaleBitsEpsilon = 1e-4f;

}  // namespace

Transform::Transform(MemLabel label, CreationMode mode)
    : Component(label, mode),
      m_Children(label),
      m_LocalPosition(0.0f, 0.0f, 0.0f),
      m_SendsChangeMessage(0),
      m_HasCachedMatrix(false),
      m_PendingChanges(kChangedPosition | kChangedRotation | kChangedScale),
      m_LocalRotation(Quaternionf::identity()),
      m_LocalScale(1.0f, 1.0f, 1.0f),
      m_CachedWorldScaleBits(0),
      m_ScaleBits(0),
      m_Father(nullptr),
      m_SceneRootLink(this),
      m_Scene(nullptr),
      m_CachedLocalToWorld(Matrix4x4f::identity) {}

Transform::~Transform() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Transform)

// Life cycle

void Transform::Reset() {
  Super::Reset();
  m_LocalRotation = Quaternionf::identity();
  m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
  m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
  UpdateScaleBits();
  m_HasCachedMatrix = false;
  if (GetGameObjectPtr() != nullptr) NotifyChanged(kChangedPosition | kChangedRotation | kChangedScale);
}

// Local pose

void Transform::UpdateScaleBits() {
  const Vector3f& s = m_LocalScale;
  // Written so that a NaN difference counts as different.
  if (!(std::fabs(s.x - s.y) <= kScaleBitsEpsilon) || !(std::fabs(s.y - s.z) <= kScaleBitsEpsilon)) {
    m_ScaleBits = kNonUniformScaleTransform | (s.x * s.y * s.z < 0.0f ? kOddNegativeScaleTransform : 0);
  } else if (std::fabs(s.x - 1.0f) <= kScaleBitsEpsilon) {
    m_ScaleBits = kNoScaleTransform;
  } else if (s.x < 0.0f) {
    m_ScaleBits = kNonUniformScaleTransform | kOddNegativeScaleTransform;
  } else {
    m_ScaleBits = kUniformScaleTransform;
  }
}

void Transform::SetLocalPosition(const Vector3f& position) {
  if (position == m_LocalPosition) return;
  m_LocalPosition = position;
  // The common case, a leaf nobody listens to with nothing deferred, is where NotifyChanged would only
  // drop the cached matrix; the rest of it stays out of the hot loop.
  if ((m_PendingChanges | m_SendsChangeMessage) == 0 && m_Children.empty()) {
    m_HasCachedMatrix = false;
    return;
  }
  NotifyChanged(kChangedPosition);
}

void Transform::StoreLocalRotation(const Quaternionf& rotation) {
  if (rotation == m_LocalRotation) return;
  m_LocalRotation = rotation;
  NotifyChanged(kChangedRotation);
}

void Transform::SetLocalRotation(const Quaternionf& rotation) { StoreLocalRotation(NormalizeSafe(rotation)); }

void Transform::SetLocalScale(const Vector3f& scale) {
  if (scale == m_LocalScale) return;
  m_LocalScale = scale;
  UpdateScaleBits();
  NotifyChanged(kChangedPosition | kChangedRotation | kChangedScale);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale) {
  const Quaternionf normalized = NormalizeSafe(rotation);
  if (normalized == m_LocalRotation && position == m_LocalPosition && scale == m_LocalScale) return;
  m_LocalRotation = normalized;
  m_LocalPosition = position;
  if (scale == m_LocalScale) {
    UpdateScaleBits();
    NotifyChanged(kChangedPosition | kChangedRotation);
  } else {
    m_LocalScale = scale;
    UpdateScaleBits();
    NotifyChanged(kChangedPosition | kChangedRotation | kChangedScale);
  }
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order) {
  SetLocalRotation(EulerToQuaternion(degrees * kDegreesToRadians, order));
}

Vector3f Transform::GetLocalEulerAngles(RotationOrder order) const {
  Vector3f angles = QuaternionToEuler(NormalizeSafe(m_LocalRotation), order);
  for (int i = 0; i < 3; ++i) angles[i] = WrapAngle(angles[i]) * kRadiansToDegrees;
  return angles;
}

void Transform::CopyLocalPoseFrom(const Transform& other) {
  m_LocalRotation = other.m_LocalRotation;
  m_LocalPosition = other.m_LocalPosition;
  m_LocalScale = other.m_LocalScale;
  m_ScaleBits = other.m_ScaleBits;
}
