#pragma once
// The component that places a game object in space and in the scene tree. A transform stores its pose
// relative to its parent and derives every world-space quantity from the chain of local poses; the
// local-to-world matrix is cached per transform and dropped by the change notification.
// Main thread only: even queries write the cache.
#include <algorithm>
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/TransformScaleBits.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/RotationOrder.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"

class Transform;
class Scene;
using TransformList = IntrusiveList<Transform>;

enum TransformChangeMask : int32_t {
  kChangedPosition = 1,
  kChangedRotation = 2,
  kChangedScale = 8,
  kChangedParent = 32,
  kChangedInternally = 64,
  kChangedSiblingOrder = 128,
  kChangedByAncestor = 0x100,
};

// The player's scenes, as far as transforms need them: which scene new roots join, and each scene's
// list of root transforms. All null until the scene manager fills the table: then no scene exists and
// no transform joins a root list.
struct SceneHooks {
  Scene* (*getActiveScene)();
  // The last entry of the loaded-scene list, or null.
  Scene* (*getLastLoadedScene)();
  TransformList* (*getRootTransforms)(Scene* scene);
};
void SetSceneHooks(const SceneHooks& hooks);
const SceneHooks& GetSceneHooks();

class Transform : public Component {
 public:
  using Super = Component;
  using TransformComList = dynamic_array<Transform*>;
  static constexpr int kStaticClassID = kClassIDTransform;
  // Chains of uncached transforms longer than this fall back to one iterative walk.
  static constexpr int kMaxStackChain = 31;
  static constexpr uint32_t kFatherMetaFlags = 0x10001;
  static constexpr uint32_t kPoseMetaFlags = 0x800;

  Transform(MemLabel label, CreationMode mode);
  ~Transform() override;

  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  // A batch of transforms just read, before any of them wakes (the loaders run no consistency check):
  // afterwards each lists only children that name it as their father, each child once, each names a
  // father that lists it, and no chain of fathers closes on itself (the link that would close it is
  // cut). A read list keeps children its father was read without, and a read father may list others:
  // destroying one hierarchy must free nothing another still points to.
  static void RepairReadLinks(Transform* const* transforms, size_t count);
  void Reset() override;
  int GetClassID() const override { return kClassIDTransform; }
  uint32_t GetSupportedMessages() override;
  void SupportedMessagesDidChange(uint32_t mask) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Local pose.
  const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
  const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
  const Vector3f& GetLocalScale() const { return m_LocalScale; }
  void SetLocalPosition(const Vector3f& position);
  void StoreLocalRotation(const Quaternionf& rotation);
  void SetLocalRotation(const Quaternionf& rotation);
  void SetLocalScale(const Vector3f& scale);
  void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
  void SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order);
  Vector3f GetLocalEulerAngles(RotationOrder order) const;
  void CopyLocalPoseFrom(const Transform& other);

  // World space.
  Vector3f GetPosition() const;
  Quaternionf GetRotation() const;
  void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
  TransformScaleBits GetPositionRotationAndScaleBits(Vector3f& position, Quaternionf& rotation) const;
  Vector3f TransformPoint(const Vector3f& point) const;
  Vector3f InverseTransformPoint(const Vector3f& point) const;
  Vector3f TransformDirection(const Vector3f& direction) const;
  Vector3f InverseTransformDirection(const Vector3f& direction) const;
  void SetPosition(const Vector3f& position);
  void SetRotation(const Quaternionf& rotation);
  void SetRotationNormalized(const Quaternionf& rotation);
  void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
  void SetPositionWithoutNotification(const Vector3f& position);
  void SetRotationWithoutNotification(const Quaternionf& rotation);
  void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
  void MoveLocalPointTo(const Vector3f& worldPoint, const Vector3f& localPoint);
  Matrix3x3f GetWorldRotationAndScale() const;
  Matrix3x3f GetWorldScaleMatrix3x3() const;
  Vector3f GetLossyScale() const;
  void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);

  // Matrices.
  TransformScaleBits CalculateLocalToWorld(Matrix4x4f& out);
  Matrix4x4f GetLocalToWorldMatrix();
  Matrix4x4f GetWorldToLocalMatrix() const;
  Matrix4x4f GetLocalToWorldMatrixNoScale() const;
  Matrix4x4f GetWorldToLocalMatrixNoScale() const;
  Matrix4x4f GetWorldScaleMatrix4x4();
  TransformScaleBits GetLocalMatrix(Matrix4x4f& out) const;
  TransformScaleBits GetLocalScaleBits() const { return static_cast<TransformScaleBits>(m_ScaleBits); }
  bool HasCachedMatrix() const { return m_HasCachedMatrix; }
  void UpdateScaleBits();

  // Hierarchy.
  Transform* GetParent() const { return m_Father; }
  int GetChildCount() const { return static_cast<int>(m_Children.size()); }
  Transform& GetChild(int index) const { return *m_Children[static_cast<size_t>(index)]; }
  const TransformComList& GetChildren() const { return m_Children; }
  bool SetParent(Transform* newParent, bool keepWorldPose);
  void RemoveFromParent(bool notify);
  void SetSiblingIndex(int index, bool notify);
  int GetSiblingIndex() const;
  Transform& GetRoot();
  int GetDepth() const;
  bool IsChildOf(const Transform& other) const;
  TransformComList::iterator FindChild(const Transform* child);
  void RemoveChild(const Transform* child);
  Transform* FindDescendantByPath(const char* path, bool activeOnly);
  EngineString GetRelativePath(const Transform* ancestor) const;
  // Links kept consistent by the loader's repairs and by the game object's transform merge. Whoever
  // takes them to change them moves the structure version (Object.h).
  void SetParentInternal(Transform* father) {
    BumpObjectStructureVersion();
    m_Father = father;
  }
  TransformComList& GetChildrenInternal() {
    BumpObjectStructureVersion();
    return m_Children;
  }

  // Change notification.
  void NotifyChanged(int32_t mask);
  void InvalidateCachesRecursive();
  void SetLocalPositionDeferred(const Vector3f& position);
  void SetLocalRotationDeferred(const Quaternionf& rotation);
  void SetLocalScaleDeferred(const Vector3f& scale);
  void FlushPendingChanges();
  void BroadcastBeforeParentChanged();
  void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
  int32_t GetPendingChanges() const { return m_PendingChanges; }
  uint8_t GetSendsChangeMessage() const { return m_SendsChangeMessage; }
  void SetSendsChangeMessage(uint8_t value);

  Scene* GetScene() const { return m_Scene; }
  bool IsInSceneRootList() const { return m_SceneRootLink.IsInList(); }
  // The scene manager's: a root joins the end of the scene's root list (leaving any other), or leaves
  // its list and belongs to no scene.
  void MoveToSceneRoots(Scene* scene) { JoinSceneRoots(scene); }
  void LeaveSceneRoots() {
    m_SceneRootLink.RemoveFromList();
    m_Scene = nullptr;
  }

 private:
  friend void MergeTransformInto(Transform& source, Transform& target, bool copy);
  // Its rectangle owns the local x and y, which it stores and reports itself.
  friend class RectTransform;
  // Tests record change bits as pending that no setter records, to follow each bit through a flush.
  friend struct TransformTestAccess;
  static TransformScaleBits CalculateLocalToWorldLongChain(Transform& transform);
  void JoinSceneRoots(Scene* scene);

  // What a change of position reads and writes (the child count, the position and the flags) sits in 24
  // adjacent bytes, so that moving many transforms touches one cache line of most; the cached matrix, read only by matrix queries, comes last.
  TransformComList m_Children;
  Vector3f m_LocalPosition;
  uint8_t m_SendsChangeMessage;
  bool m_HasCachedMatrix;
  // Wide enough for every change bit (by-ancestor is 0x100); the scale bits sit further down so that
  // the flags still take four bytes.
  uint16_t m_PendingChanges;
  Quaternionf m_LocalRotation;
  Vector3f m_LocalScale;
  uint8_t m_CachedWorldScaleBits;
  uint8_t m_ScaleBits;
  Transform* m_Father;
  IntrusiveListNode<Transform> m_SceneRootLink;
  Scene* m_Scene;
  Matrix4x4f m_CachedLocalToWorld;
};

// The active game object whose transform the path names, searched from the roots.
Transform* FindActiveTransformByPath(const char* path);

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_LocalRotation, "m_LocalRotation", kPoseMetaFlags);
  transfer.Transfer(m_LocalPosition, "m_LocalPosition", kPoseMetaFlags);
  transfer.Transfer(m_LocalScale, "m_LocalScale", kPoseMetaFlags);
  if constexpr (TransferFunction::IsReading()) UpdateScaleBits();

  if ((transfer_detail::Flags(transfer) & kTransferFlagNoStructuralLinks) != 0) return;

  dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
  children.reserve(m_Children.size());
  for (Transform* child : m_Children) children.push_back(PPtr<Transform>(child));
  transfer.Transfer(children, "m_Children", kStructuralReferenceMetaFlags);
  if constexpr (transfer_detail::StoresReferencesBack<TransferFunction>()) {
    if (transfer_detail::HandsReferencesBack(transfer)) {
      BumpObjectStructureVersion();
      m_Children.resize_initialized(children.size(), nullptr);
      for (size_t i = 0; i < children.size(); ++i) m_Children[i] = transfer_detail::ResolvePointer(transfer, children[i]);
      // A read transform keeps no child that did not load: its after-load step (a rectangle's layout
      // above all) walks the children, and the loaders run no repair before it.
      if constexpr (TransferFunction::IsReading())
        m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), nullptr), m_Children.end());
    }
  }
  transfer_detail::TransferPointer(transfer, m_Father, "m_Father", kFatherMetaFlags);
}
