/*
 * Carries word of a changed pose or hierarchy from a transform down to its descendants and their
 * game objects. Immediate setters call NotifyChanged, which drops the cached matrix, sends
 * messages and recurses. Deferred setters only store the value and a pending bit, so a matrix
 * cached earlier stays in use until FlushPendingChanges or another notification reaches the
 * transform.
 */
#include "Runtime/Objects/Transform/Transform.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/TransformMessages.h"

// Telling a transform, its children and their game objects that a pose or the hierarchy changed: at
// once, or collected by the deferred setters and flushed later.

namespace {

// Compared with squared lengths, so it stands for a distance of 1e-5: a move of 5e-6 squares to
// 2.5e-11 and is dropped.
constexpr float kDeferredSqrEpsilon = 1e-10f;

}  // namespace

uint32_t Transform::GetSupportedMessages() {
  GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr && gameObject->WillHandleMessage(Messages::kOnTransformChanged) ? 8u : 0u;
}

void Transform::SupportedMessagesDidChange(uint32_t mask) { SetSendsChangeMessage(static_cast<uint8_t>(mask & 8u)); }

// Caches of whether a hierarchy's changes reach anybody hold while the structure version stays.
void Transform::SetSendsChangeMessage(uint8_t value) {
  if (value == m_SendsChangeMessage) return;
  m_SendsChangeMessage = value;
  BumpObjectStructureVersion();
}

void Transform::NotifyChanged(int32_t mask) {
  const int32_t pending = m_PendingChanges;
  // Cleared before any message goes out, so a handler that changes this transform again does not
  // report the same bits twice.
  m_PendingChanges = 0;
  // Example: an ancestor's move arrives as 0x101 while a rotation (2) is pending. Combined is
  // 0x103, the game object is told 3, and the children get 0x103.
  const int32_t combined = mask | pending;
  // A transform with changes of its own reports them as its own, not as its ancestor's.
  const int32_t delivered = pending != 0 ? (combined & ~kChangedByAncestor) : combined;
  m_HasCachedMatrix = false;

  GameObject* gameObject = GetGameObjectPtr();
  if ((m_SendsChangeMessage != 0 || (delivered & kChangedParent) != 0) && gameObject != nullptr) {
    if (m_SendsChangeMessage != 0) {
      MessageData data = MessageData::Int(delivered);
      gameObject->SendMessageAny(Messages::kOnTransformChanged, data);
    }
    if (delivered & (kChangedParent | kChangedSiblingOrder)) {
      gameObject->ReevaluateActivation();
      MessageData empty;
      gameObject->SendMessageAny(Messages::kOnTransformParentChanged, empty);
    }
  }

  // Indexed, with the size read again each round, because a handler may change the child list and
  // invalidate iterators.
  for (size_t i = 0; i < m_Children.size(); ++i)
    m_Children[i]->NotifyChanged(combined | kChangedPosition | kChangedByAncestor);
}

void Transform::InvalidateCachesRecursive() {
  m_HasCachedMatrix = false;
  for (Transform* child : m_Children) child->InvalidateCachesRecursive();
}

void Transform::SetLocalPositionDeferred(const Vector3f& position) {
  if (SqrMagnitude(position - m_LocalPosition) <= kDeferredSqrEpsilon) return;
  m_LocalPosition = position;
  m_PendingChanges |= kChangedPosition;
}

void Transform::SetLocalRotationDeferred(const Quaternionf& rotation) {
  const Quaternionf difference = rotation - m_LocalRotation;
  // A quaternion and its negation are the same rotation, so a sum near zero also means no change.
  const Quaternionf sum = rotation + m_LocalRotation;
  if (Dot(difference, difference) <= kDeferredSqrEpsilon || Dot(sum, sum) <= kDeferredSqrEpsilon) return;
  m_LocalRotation = rotation;
  m_PendingChanges |= kChangedRotation;
}

void Transform::SetLocalScaleDeferred(const Vector3f& scale) {
  if (SqrMagnitude(scale - m_LocalScale) <= kDeferredSqrEpsilon) return;
  m_LocalScale = scale;
  m_PendingChanges |= kChangedScale;
  UpdateScaleBits();
}

void Transform::FlushPendingChanges() {
  if (m_PendingChanges != 0) {
    // This already visits the whole subtree and merges each descendant's pending bits, so no
    // further descent is needed.
    NotifyChanged(m_PendingChanges);
    return;
  }
  for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->FlushPendingChanges();
}

void Transform::BroadcastBeforeParentChanged() {
  SendToGameObject(*this, Messages::kOnBeforeTransformParentChanged);
  for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->BroadcastBeforeParentChanged();
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data) {
  if (GameObject* gameObject = GetGameObjectPtr()) gameObject->SendMessageAny(message, data);
  for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->BroadcastMessageAny(message, data);
}
