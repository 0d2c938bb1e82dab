/*
 * Stores a parent link twice, as the child's m_Father and as an entry in the father's m_Children;
 * SetParent and MergeTransformInto update both sides, while RemoveChild edits the list alone.
 * Transforms without a father can instead hang in a scene's root list through m_SceneRootLink,
 * which is found through the installed hooks. Edits of a child list call
 * BumpObjectStructureVersion first. SetParent runs in a fixed order: checks, capture of the world
 * pose, relinking, restoring the pose, then messages and root list.
 */
#include "Runtime/Objects/Transform/Transform.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/TransformMessages.h"

// Parents, children and their order, the scene root lists, and merging two transforms of one game
// object.

namespace {

// The hooks start out null, so a hook is tested before it is called and scene root handling is
// skipped until SetSceneHooks has run.
SceneHooks gSceneHooks = {};

}  // namespace

void SetSceneHooks(const SceneHooks& hooks) { gSceneHooks = hooks; }
const SceneHooks& GetSceneHooks() { return gSceneHooks; }

void Transform::ReleaseBeforeDestroy() {
  Super::ReleaseBeforeDestroy();
  if (m_Father == nullptr) m_SceneRootLink.RemoveFromList();
}

// Without a hook or a root list nothing changes, and m_Scene keeps its value. The link is taken
// out of its present list before it is added, so calling this again moves the transform to the end
// of the roots.
void Transform::JoinSceneRoots(Scene* scene) {
  TransformList* roots = gSceneHooks.getRootTransforms != nullptr ? gSceneHooks.getRootTransforms(scene) : nullptr;
  if (roots == nullptr) return;
  m_SceneRootLink.RemoveFromList();
  roots->push_back(m_SceneRootLink);
  m_Scene = scene;
}

Transform::TransformComList::iterator Transform::FindChild(const Transform* child) {
  for (auto it = m_Children.begin(); it != m_Children.end(); ++it)
    if (*it == child) return it;
  return m_Children.end();
}

// Edits the list side only; the child's m_Father is left to the caller. A child that is not listed
// leaves the structure version untouched.
void Transform::RemoveChild(const Transform* child) {
  auto it = FindChild(child);
  if (it == m_Children.end()) return;
  BumpObjectStructureVersion();
  m_Children.erase(it);
}

Transform& Transform::GetRoot() {
  Transform* t = this;
  while (t->m_Father != nullptr) t = t->m_Father;
  return *t;
}

int Transform::GetDepth() const {
  int depth = 0;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father) ++depth;
  return depth;
}

// The walk starts at this transform, so a transform counts as a child of itself. SetParent relies
// on that to refuse both itself and its own descendants as the new parent.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t != nullptr; t = t->m_Father)
    if (t == &other) return true;
  return false;
}

// A root reports 0. If the father does not list this transform, the result is the number of
// siblings, one past the last valid index.
int Transform::GetSiblingIndex() const {
  if (m_Father == nullptr) return 0;
  const TransformComList& siblings = m_Father->m_Children;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == this) return static_cast<int>(i);
  return static_cast<int>(siblings.size());
}

// Returns true without any message when the parent is already the requested one, and false when
// the move is refused. All refusals come before the first message and the first change, so a
// refused move leaves the hierarchy as it was.
bool Transform::SetParent(Transform* newParent, bool keepWorldPose) {
  if (newParent == m_Father) return true;
  GameObject* gameObject = GetGameObjectPtr();
  GameObject* newParentObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
  GameObject* oldParentObject = m_Father != nullptr ? m_Father->GetGameObjectPtr() : nullptr;
  if ((gameObject != nullptr && gameObject->IsDestroying()) || (newParentObject != nullptr && newParentObject->IsDestroying()))
    return false;
  if ((oldParentObject != nullptr && oldParentObject->IsActivating()) ||
      (newParentObject != nullptr && newParentObject->IsActivating())) {
    ORVEX_LOG_ERROR_OBJECT("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
    return false;
  }
  if (newParent != nullptr && newParent->IsChildOf(*this)) return false;

  BroadcastBeforeParentChanged();

  // The world pose has to be read while m_Father is still the old parent, because the getters
  // compose it through that chain.
  Vector3f worldPosition;
  Quaternionf worldRotation;
  Matrix3x3f worldRotationAndScale;
  if (keepWorldPose) {
    GetPositionAndRotation(worldPosition, worldRotation);
    worldRotationAndScale = GetWorldRotationAndScale();
  }
  RectTransform* rect = GetCachedClassID() == kClassIDRectTransform ? static_cast<RectTransform*>(this) : nullptr;
  Vector3f rectWorldPosition;
  Rectf rectBefore;
  if (rect != nullptr) rect->SaveForReparent(rectWorldPosition, rectBefore);

  Transform* oldParent = m_Father;
  BumpObjectStructureVersion();
  if (oldParent != nullptr) oldParent->RemoveChild(this);
  if (newParent != nullptr) newParent->m_Children.push_back(this);
  m_Father = newParent;

  // Keeping the local values under a new parent can move the transform in the world, so position,
  // rotation and scale are all reported. With the world pose kept, only the parent is reported.
  int32_t mask = kChangedPosition | kChangedRotation | kChangedScale | kChangedParent;
  if (keepWorldPose) {
    // These setters convert world values through m_Father, so the new link must be in place.
    // Rotation goes first because the scale is solved against the new local rotation.
    SetPositionAndRotationWithoutNotification(worldPosition, worldRotation);
    SetWorldRotationAndScale(worldRotationAndScale);
    if (rect != nullptr) rect->RestoreAfterReparent(rectWorldPosition, rectBefore);
    mask = kChangedParent;
  }

  NotifyChanged(mask);
  if (oldParent != nullptr) SendToGameObject(*oldParent, Messages::kOnTransformChildrenChanged);
  if (newParent != nullptr) SendToGameObject(*newParent, Messages::kOnTransformChildrenChanged);

  // Both parents cannot be null here, since equal parents returned at the top. A former root
  // leaves the root list; a transform that became a root joins the active scene unless it is
  // persistent.
  if (oldParent == nullptr) {
    m_SceneRootLink.RemoveFromList();
  } else if (newParent == nullptr) {
    Scene* scene = gSceneHooks.getActiveScene != nullptr ? gSceneHooks.getActiveScene() : nullptr;
    if (m_Father == nullptr && scene != nullptr && !IsPersistent()) JoinSceneRoots(scene);
  }

  InvalidateCachesRecursive();
  return true;
}

void Transform::SetSiblingIndex(int index, bool notify) {
  if (m_Father == nullptr) return;
  TransformComList& siblings = m_Father->m_Children;
  const int count = static_cast<int>(siblings.size());
  if (index >= 0 && index < count && siblings[static_cast<size_t>(index)] == this) return;
  // An index outside the list, negative ones included, means the last place. For example, moving A
  // to 2 in A B C D gives B C D after the erase, B C D A after the append, and B C A D after one
  // swap.
  const int target = index >= 0 && index <= count - 1 ? index : count - 1;
  auto it = m_Father->FindChild(this);
  if (it == siblings.end()) return;
  BumpObjectStructureVersion();
  siblings.erase(it);
  siblings.push_back(this);
  // Rotate the appended entry into place.
  for (int i = static_cast<int>(siblings.size()) - 1; i > target; --i)
    std::swap(siblings[static_cast<size_t>(i)], siblings[static_cast<size_t>(i - 1)]);
  if (notify) NotifyChanged(kChangedSiblingOrder);
}

void Transform::RemoveFromParent(bool notify) {
  if (m_Father == nullptr) return;
  // Messages need a game object as well as the notify flag. The first one goes out while the
  // parent still lists this transform.
  const bool tell = notify && GetGameObjectPtr() != nullptr;
  if (tell) BroadcastBeforeParentChanged();
  Transform* parent = m_Father;
  parent->RemoveChild(this);
  if (tell) {
    NotifyChanged(kChangedParent);
    SendToGameObject(*parent, Messages::kOnTransformChildrenChanged);
  }
}

// Merging transforms of one game object

void MergeTransformInto(Transform& source, Transform& target, bool copy) {
  // Moves the source's place in the hierarchy, and with copy also its local pose, to the target.
  BumpObjectStructureVersion();
  target.m_SendsChangeMessage = source.m_SendsChangeMessage;
  if (Transform* parent = source.m_Father) {
    source.m_Father = nullptr;
    if (target.m_Father == nullptr) {
      target.m_SceneRootLink.RemoveFromList();
      // The target takes over the source's slot in the parent's list, which keeps the order of the
      // siblings. It is appended only if the source was not listed.
      auto it = parent->FindChild(&source);
      if (it != parent->m_Children.end())
        *it = &target;
      else
        parent->m_Children.push_back(&target);
      target.m_Father = parent;
    } else {
      // A target that already has a father stays there, and the source merely leaves its own
      // parent's list.
      parent->RemoveChild(&source);
    }
  }
  for (Transform* child : source.m_Children) {
    // Children the target already lists are skipped, so none is listed twice; the others are
    // appended in their old order.
    if (target.FindChild(child) != target.m_Children.end()) continue;
    child->m_Father = &target;
    target.m_Children.push_back(child);
  }
  source.m_Children.clear();
  if (copy) {
    target.m_LocalPosition = source.m_LocalPosition;
    target.m_LocalRotation = source.m_LocalRotation;
    target.m_LocalScale = source.m_LocalScale;
    // The pose fields are written directly, so the change flags and the scale bits have to be
    // brought up to date by hand.
    target.m_PendingChanges |= kChangedPosition | kChangedRotation | kChangedScale;
    target.UpdateScaleBits();
  }
}
