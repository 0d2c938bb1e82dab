/*
 * Keeps a renderer's cached placement, bounds and sort key current and moves it in and out of the
 * renderer scene. Changes set dirty flags, and the next bounds query recomputes through
 * UpdateTransformInfo and clears them. Entry is queued on a pending list that
 * ProcessPendingRendererUpdates drains through UpdateSceneRegistration, while SetRenderable and
 * Deactivate take a renderer out at once. The scene handle tells whether an entry exists, so
 * methods that touch the scene test it first. The lists link nodes embedded in the renderers, so a
 * renderer must unlink itself before its memory goes.
 */
#include "Runtime/Camera/Renderer.h"

#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"

// BaseRenderer

BaseRenderer::BaseRenderer(RendererType type)
    : m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f),
      m_LightmapTilingOffsetDynamic(1.0f, 1.0f, 0.0f, 0.0f),
      m_LightmapIndex(kLightmapIndexNone),
      m_LightmapIndexDynamic(kLightmapIndexNone),
      m_RendererType(type),
      m_CastShadows(1),
      m_ReceiveShadows(true),
      m_IsVisibleInScene(false),
      m_ReflectionProbeUsage(0),
      m_TransformDirty(true),
      m_BoundsDirty(true),
      m_BatchRecord(-1),
      m_TransformInfo{},
      m_CustomProperties(nullptr),
      m_SortKey(PackSortKey(0, 0)),
      m_LightProbeUsage(0),
      m_LightProbeIndex(-1),
      m_ProbeAnchor(0) {}

BaseRenderer::~BaseRenderer() = default;

void BaseRenderer::GetWorldAABB(AABB& out) {
  if (m_TransformDirty || m_BoundsDirty) {
    UpdateTransformInfo();
    // Cleared after the update, not before: UpdateTransformInfo reads both flags to decide what to
    // recompute.
    m_TransformDirty = m_BoundsDirty = false;
  }
  out = m_TransformInfo.worldAABB;
}

void BaseRenderer::GetLocalAABB(AABB& out) {
  if (m_TransformDirty || m_BoundsDirty) {
    UpdateTransformInfo();
    m_TransformDirty = m_BoundsDirty = false;
  }
  out = m_TransformInfo.localAABB;
}

// The pending-update lists

namespace {

using PendingNode = IntrusiveListNode<Renderer>;

// Sentinel heads of two circular lists; constant-initialised to empty on first use.
struct PendingList {
  PendingNode head;
  PendingList() { head.previous = head.next = &head; }
  bool empty() const { return head.next == &head; }
  void LinkFront(PendingNode& node) {
    if (head.next == &node) return;
    // Unlinking first keeps a node in at most one list, so linking also moves it here from another
    // list.
    node.RemoveFromList();
    node.previous = &head;
    node.next = head.next;
    head.next->previous = &node;
    head.next = &node;
  }
  // Moves this list's whole chain to the end of target.
  void MoveChainTo(PendingList& target) {
    // Without this return an empty list would splice its own sentinel into target. Otherwise a
    // target of A, B and a chain of C, D give A, B, C, D, without visiting the nodes in between.
    if (empty()) return;
    PendingNode* first = head.next;
    PendingNode* last = head.previous;
    first->previous = target.head.previous;
    target.head.previous->next = first;
    last->next = &target.head;
    target.head.previous = last;
    head.previous = head.next = &head;
  }
  size_t size() const {
    size_t n = 0;
    for (const PendingNode* at = head.next; at != &head; at = at->next) ++n;
    return n;
  }
};

PendingList& PendingRenderers() {
  static PendingList list;
  return list;
}

PendingList& DeferredRenderers() {
  static PendingList list;
  return list;
}

// Instance ID of the shared placement's transform, not of its game object; 0 means none has been
// made.
int32_t gIdentityPlacement = 0;

void HandleTransformChanged(Object* receiver, int32_t, MessageData*) { static_cast<Renderer*>(receiver)->SetTransformDirty(); }
void HandleLayersChanged(Object* receiver, int32_t, MessageData*) { static_cast<Renderer*>(receiver)->OnLayersChanged(); }

}  // namespace

// Deferred renderers join behind the pending ones when asked for, otherwise they stay where they
// are. With A pending and B deferred, a full run updates A, then B; if A is queued again
// meanwhile, it ends up deferred and waits for a later run with includeDeferred set.
void ProcessPendingRendererUpdates(bool includeDeferred) {
  PendingList& pending = PendingRenderers();
  if (includeDeferred) DeferredRenderers().MoveChainTo(pending);
  // Renderers linked again during the walk go in front of the cursor's successor only if linked at the
  // front, so the walk is bounded by a cut: the chain is detached first and walked on its own.
  PendingList walk;
  pending.MoveChainTo(walk);
  while (!walk.empty()) {
    // The head is read afresh each round, so an update that unlinks other renderers leaves no
    // stale cursor. The node is unlinked before its update so that the update can queue the same
    // renderer again.
    PendingNode* node = walk.head.next;
    node->RemoveFromList();
    node->owner->UpdateSceneRegistration();
  }
  // What was queued during the walk is parked instead of being processed now, which keeps one call
  // from looping on renderers that requeue themselves.
  if (!pending.empty()) pending.MoveChainTo(DeferredRenderers());
}

size_t GetPendingRendererCount() { return PendingRenderers().size(); }
size_t GetDeferredRendererCount() { return DeferredRenderers().size(); }

// Renderer

Renderer::Renderer(RendererType type, MemLabel label, CreationMode mode)
    : Component(label, mode),
      BaseRenderer(type),
      m_SceneHandle(kInvalidSceneHandle),
      m_Materials(label),
      m_SubsetIndices(label),
      m_StaticBatchRoot(0),
      m_LODGroup(nullptr),
      m_PendingNode(this),
      m_Enabled(true),
      m_IsRenderable(true),
      m_SortingLayerID(0),
      m_SortingOrder(0),
      m_SortingLayer(0) {
  // BaseRenderer starts both at 0. A light probe usage of 1 is also the value that Transfer stores
  // as a true m_UseLightProbes.
  m_ReflectionProbeUsage = 1;
  m_LightProbeUsage = 1;
}

Renderer::~Renderer() {
  m_PendingNode.RemoveFromList();
  ThreadSharedObject::Release(m_CustomProperties, kMemShader);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Renderer)

void Renderer::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDRenderer, Messages::kOnTransformChanged, &HandleTransformChanged,
                                     kMessageParamInt);
  GameObject::RegisterMessageHandler(kClassIDRenderer, Messages::kOnLayersChanged, &HandleLayersChanged,
                                     kMessageParamNone);
}

// Made on first use rather than at start-up: only a statically batched renderer whose root is gone
// needs it, and a start-up object would show up in every scene query.
// Kept by instance ID: a scene change may destroy it, and it is made again when next needed.
static Transform* IdentityPlacement() {
  // The ID may outlive the object, so a failed lookup falls through and makes a new placement.
  Object* known = gIdentityPlacement != 0 ? ResolvePPtr(&gIdentityPlacement) : nullptr;
  if (known != nullptr) return static_cast<Transform*>(known);
  GameObject* placement = CreateGameObject("Renderer Placement");
  placement->SetHideFlags(61);
  gIdentityPlacement = placement->GetTransform()->GetInstanceID();
  return placement->GetTransform();
}

void Renderer::PostInitializeClass() {}

void Renderer::CleanupClass() {
  Object* known = gIdentityPlacement != 0 ? ResolvePPtr(&gIdentityPlacement) : nullptr;
  if (known != nullptr) DestroyGameObjectHierarchy(static_cast<Transform*>(known)->GetGameObject());
  // Back to 0, so that a later IdentityPlacement call starts afresh instead of looking up a
  // destroyed object.
  gIdentityPlacement = 0;
}

bool Renderer::HasActiveGameObject() const {
  GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr && gameObject->IsActive();
}

bool Renderer::ShouldBeInScene() const { return m_Enabled && m_IsRenderable && HasActiveGameObject(); }

void Renderer::SetEnabled(bool enabled) {
  m_Enabled = enabled;
  // Passing the unchanged value reuses the membership comparison in SetRenderable, which takes
  // m_Enabled into account.
  SetRenderable(m_IsRenderable);
}

// Compares wanted with actual membership. Leaving happens here, while entering only queues the
// renderer for the next pending run.
void Renderer::SetRenderable(bool renderable) {
  m_IsRenderable = renderable;
  const bool should = ShouldBeInScene();
  const bool in = IsInScene();
  // A renderer disabled while still waiting to enter also returns here with its node linked;
  // UpdateSceneRegistration checks ShouldBeInScene again and does not add it.
  if (should == in) return;
  if (!should) {
    RemoveFromScene();
    m_PendingNode.RemoveFromList();
    InvokeEvent(1);
    return;
  }
  if (!m_PendingNode.IsInList()) PendingRenderers().LinkFront(m_PendingNode);
}

void Renderer::SetPendingUpdate(bool pending) {
  // A renderer on the deferred list counts as pending too, so asking again does not move it
  // forward.
  if (m_PendingNode.IsInList() == pending) return;
  if (pending)
    PendingRenderers().LinkFront(m_PendingNode);
  else
    m_PendingNode.RemoveFromList();
}

// The state may have changed while the renderer waited, so membership is decided anew. For one
// already in the scene AddToScene does nothing and the refresh alone updates its entry.
void Renderer::UpdateSceneRegistration() {
  if (!ShouldBeInScene()) {
    RemoveFromScene();
    return;
  }
  AddToScene();
  RefreshSceneNode();
}

void Renderer::AddToScene() {
  if (m_SceneHandle == kInvalidSceneHandle) m_SceneHandle = GetRendererScene().InsertEntry(*this);
}

void Renderer::RemoveFromScene() {
  if (m_SceneHandle == kInvalidSceneHandle) return;
  // Visibility is noted first and the handle dropped before the notification, so handlers run by
  // BecameInvisible already find the renderer out of the scene and a nested removal returns early.
  const bool wasVisible = m_IsVisibleInScene;
  const SceneHandle handle = m_SceneHandle;
  GetRendererScene().EraseEntry(handle);
  m_SceneHandle = kInvalidSceneHandle;
  if (wasVisible) BecameInvisible();
}

void Renderer::RefreshSceneNode() {
  if (m_SceneHandle == kInvalidSceneHandle) return;
  RendererScene& scene = GetRendererScene();
  AABB box;
  GetWorldAABB(box);
  scene.GetBounds(m_SceneHandle) = box;
  RendererSceneEntry& node = scene.GetNode(m_SceneHandle);
  // The stored box was brought up to date just above, so the entry no longer needs a bounds
  // update.
  node.boundsDirty = 0;
  GameObject* gameObject = GetGameObjectPtr();
  node.needsCullCallback =
      gameObject != nullptr && (gameObject->GetSupportedMessages() & kWillRenderObjectMessageBit) != 0 ? 1 : 0;
  node.layer = GetLayer();
  UpdateLODInScene();
}

void Renderer::UpdateLODInScene() {
  if (m_SceneHandle == kInvalidSceneHandle) return;
  RendererSceneEntry& node = GetRendererScene().GetNode(m_SceneHandle);
  // No LOD group ever lists a renderer yet.
  node.lodSource = 0;
  node.lodGroup = 0;
  node.lodMask = 0;
}

void Renderer::SetDirtyInScene() {
  // Set even outside the scene, so that the next bounds query recomputes the box.
  m_BoundsDirty = true;
  if (m_SceneHandle != kInvalidSceneHandle) GetRendererScene().MarkBoundsDirty(m_SceneHandle);
}

void Renderer::SetTransformDirty() {
  m_TransformDirty = true;
  // The world box depends on the matrix, so a move dirties the bounds as well; the local box is
  // therefore recomputed too.
  SetDirtyInScene();
}

void Renderer::OnLayersChanged() {
  // Outside the scene there is nothing to write: RefreshSceneNode copies the layer when the
  // renderer enters.
  if (m_SceneHandle != kInvalidSceneHandle) GetRendererScene().GetNode(m_SceneHandle).layer = GetLayer();
}

void Renderer::SupportedMessagesDidChange(uint32_t mask) {
  if (m_SceneHandle != kInvalidSceneHandle)
    GetRendererScene().GetNode(m_SceneHandle).needsCullCallback = (mask & kWillRenderObjectMessageBit) != 0 ? 1 : 0;
}

// A statically batched renderer is placed by its batch root, or by the shared identity placement
// if the root is missing or not a transform. Others use their own transform, and the result is
// null without a game object.
Transform* Renderer::GetPlacementTransform() const {
  if (!m_SubsetIndices.empty()) {
    const int32_t id = m_StaticBatchRoot;
    Object* root = id != 0 ? ResolvePPtr(&id) : nullptr;
    if (root != nullptr && IsDerivedFrom(root->GetCachedClassID(), kClassIDTransform)) return static_cast<Transform*>(root);
    return IdentityPlacement();
  }
  GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

// Recomputes the matrix and the local box only where their flags are set, then the world box from
// both. After a material count change, for example, the matrix is kept and UpdateLocalAABB runs.
// The flags are left for the caller to clear.
void Renderer::UpdateTransformInfo() {
  Transform* placement = GetPlacementTransform();
  if (m_TransformDirty) {
    if (placement != nullptr) {
      m_TransformInfo.transformType = placement->CalculateLocalToWorld(m_TransformInfo.worldMatrix);
    } else {
      m_TransformInfo.worldMatrix.SetIdentity();
      m_TransformInfo.transformType = 0;
    }
  }
  if (m_BoundsDirty) UpdateLocalAABB();
  TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

int32_t Renderer::GetLayer() const {
  GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr ? static_cast<int32_t>(gameObject->GetLayer()) : 0;
}

void Renderer::BecameVisible() {
  m_IsVisibleInScene = true;
  InvokeEvent(0);
  MessageData data;
  SendMessageAny(Messages::kOnBecameVisible, data);
}

void Renderer::BecameInvisible() {
  // The flag changes before anyone is told, so handlers read the new state. Here the message
  // precedes the event; BecameVisible sends them the other way round.
  m_IsVisibleInScene = false;
  MessageData data;
  SendMessageAny(Messages::kOnBecameInvisible, data);
  InvokeEvent(1);
}

// Materials and subsets

void Renderer::SetMaterialCount(int32_t count) {
  if (count < 0 || static_cast<size_t>(count) == m_Materials.size()) return;
  if (static_cast<size_t>(count) > m_Materials.capacity()) m_Materials.reserve(static_cast<size_t>(count));
  m_Materials.resize_initialized(static_cast<size_t>(count));
  SyncSubsetIndicesToMaterials();
  SetDirtyInScene();
}

void Renderer::SyncSubsetIndicesToMaterials() {
  const size_t count = m_Materials.size();
  // An empty array means not statically batched and must stay empty, since filling it would make
  // IsStaticBatched true.
  if (m_SubsetIndices.empty() || m_SubsetIndices.size() == count) return;
  const size_t old = m_SubsetIndices.size();
  if (count > m_SubsetIndices.capacity()) m_SubsetIndices.reserve(count);
  m_SubsetIndices.resize_initialized(count);
  // Added slots map to themselves: indices 4, 7 grown to four materials become 4, 7, 2, 3.
  // Shrinking just drops the tail.
  for (size_t i = old; i < count; ++i) m_SubsetIndices[i] = static_cast<uint32_t>(i);
  SetDirtyInScene();
}

void Renderer::SetSubsetIndex(int32_t slot, int32_t value) {
  // The first call writes out the implicit slot-to-itself mapping, which marks the renderer as
  // statically batched. With three materials, slot 1 set to 5 gives 0, 5, 2. Without materials the
  // array stays empty and the value is dropped.
  if (m_SubsetIndices.empty()) {
    const size_t count = m_Materials.size();
    m_SubsetIndices.reserve(count);
    for (size_t i = 0; i < count; ++i) m_SubsetIndices.push_back(static_cast<uint32_t>(i));
  }
  if (slot >= 0 && static_cast<size_t>(slot) < m_SubsetIndices.size())
    m_SubsetIndices[static_cast<size_t>(slot)] = static_cast<uint32_t>(value);
  SetDirtyInScene();
}

void Renderer::ClearSubsetIndices() {
  m_SubsetIndices = dynamic_array<uint32_t>(GetMemoryLabel());
  SetDirtyInScene();
}

int32_t Renderer::GetSubsetIndex(int32_t slot) const {
  // Once indices exist, slot must lie within them.
  return m_SubsetIndices.empty() ? slot : static_cast<int32_t>(m_SubsetIndices[static_cast<size_t>(slot)]);
}

// Custom properties

ShaderPropertySheet& Renderer::GetOrCreateCustomProperties() {
  // A count of 1 means no draw record shares the sheet, so it can be edited in place.
  // AppendDrawRecord retains it, after which the next call here clones it and the record keeps the
  // old values. Callers should fetch the sheet anew for each edit instead of keeping the
  // reference.
  if (m_CustomProperties != nullptr && m_CustomProperties->GetRefCount() == 1) return *m_CustomProperties;
  ShaderPropertySheet* sheet =
      m_CustomProperties != nullptr
          ? NewObjectWithLabel<ShaderPropertySheet>(kMemShader, __FILE__, __LINE__, GetMemoryLabel(), *m_CustomProperties)
          : NewObjectWithLabel<ShaderPropertySheet>(kMemShader, __FILE__, __LINE__, GetMemoryLabel());
  // Released after the copy, which still reads from the old sheet.
  ThreadSharedObject::Release(m_CustomProperties, kMemShader);
  m_CustomProperties = sheet;
  return *sheet;
}

void Renderer::ClearCustomProperties() {
  ThreadSharedObject::Release(m_CustomProperties, kMemShader);
  // Nulled so that the destructor does not release the same reference twice.
  m_CustomProperties = nullptr;
}

// Sorting

void Renderer::SetSortingOrder(int16_t order) {
  if (order == m_SortingOrder) return;
  m_SortingOrder = order;
  // The key packs layer and order together, so a change to either needs a repack.
  m_SortKey = PackSortKey(m_SortingLayer, m_SortingOrder);
}

// Object slots

void Renderer::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Mode 1 skips this step but resolves the sorting layer below, mode 2 does the reverse, and mode
  // 4 does both.
  if ((mode & 1) == 0) SetRenderable(m_IsRenderable);
  if ((mode & 0xD) != 0) {
    const TagManager* tags = GetTagManager();
    m_SortingLayer = static_cast<int16_t>(tags != nullptr ? tags->GetSortingLayerIndexFromUniqueID(
                                                                static_cast<uint32_t>(m_SortingLayerID))
                                                          : 0);
  }
  // Queues even a disabled renderer if its game object is active, as the pending run decides on
  // membership. One already in the scene thus gets its entry refreshed with the loaded values;
  // with an inactive object the node is unlinked.
  SetPendingUpdate(HasActiveGameObject());
  // Transfer writes the sorting order straight into its field, bypassing SetSortingOrder, so the
  // key is rebuilt here.
  m_SortKey = PackSortKey(m_SortingLayer, m_SortingOrder);
}

void Renderer::CheckConsistency() {
  Super::CheckConsistency();
  // Materials and subset indices are stored separately and may load with different lengths.
  SyncSubsetIndicesToMaterials();
}

void Renderer::SmartReset() {
  Super::SmartReset();
  SetMaterialCount(1);
}

void Renderer::Deactivate(int mode) {
  Super::Deactivate(mode);
  RemoveFromScene();
  // Comes after RemoveFromScene, whose notifications might queue the renderer again.
  m_PendingNode.RemoveFromList();
}

void Renderer::ReleaseBeforeDestroy() {
  m_PendingNode.RemoveFromList();
  // A renderer destroyed without being deactivated first must not leave its node behind.
  if (m_SceneHandle != kInvalidSceneHandle) {
    // Erased directly: RemoveFromScene could send the invisible message and event while the object
    // is being destroyed.
    GetRendererScene().EraseEntry(m_SceneHandle);
    m_SceneHandle = kInvalidSceneHandle;
  }
  // No LOD group ever lists a renderer yet, so there is no membership to drop.
  Super::ReleaseBeforeDestroy();
}
