/*
 * Turns a tree of UI canvases into sorted, merged geometry and draw calls. UpdateBatches is the
 * main path: it finishes the previous generation, refits the canvas when asked, rebuilds stale
 * element records, has dirty renderers synced, schedules a new generation and goes on to the
 * nested canvases. A generation prepares, combines, sorts and builds, on jobs or in turn on the
 * calling thread, and then writes its geometry. Jobs read the element records, so these must not
 * change before WaitForGeometryJob has returned. A canvas is listed either by the manager, as a
 * sorting root, or by its parent canvas.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Textures/TextureDevice.h"
#include "Runtime/UI/CanvasBatchSorting.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"

namespace {

// Floor that the two setters apply. The scale factor is a divisor in ComputeCanvasFit, so zero
// must not get through.
constexpr float kMinimumScale = 0.0001f;
// A power of two, which a float holds exactly, so the range check before the conversion to int is
// exact as well.
constexpr int32_t kMaximumBucketSize = 1 << 30;
// Bounds start with min at plus and max at minus infinity. Such an empty box takes on the first
// real box it is widened by, and leaves another box unchanged when that one is widened by it.
constexpr float kNoBound = std::numeric_limits<float>::infinity();
constexpr uint16_t kBothCanvasFlags = Canvas::kBatchesDirty | Canvas::kElementListDirty;

Transform* TransformOf(const Component& component) {
  GameObject* gameObject = component.GetGameObjectPtr();
  return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void HandleCanvasTransformChanged(Object* receiver, int32_t, MessageData* data) {
  static_cast<Canvas*>(receiver)->OnTransformChanged(data->intValue);
}

void HandleCanvasHierarchyChanged(Object* receiver, int32_t, MessageData*) {
  static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

// Strict less-than of nested canvases: sorting layers (off overlays), orders, then placement; a canvas
// never placed sorts after every placed one.
bool CompareNestedCanvases(const Canvas* a, const Canvas* b) {
  // Asking one of the two for the mode is enough: nested canvases of one parent share a root, and
  // the mode is read from the root.
  if (a->GetRenderMode() != Canvas::kScreenSpaceOverlay && a->GetSortingLayerValue() != b->GetSortingLayerValue())
    return a->GetSortingLayerValue() < b->GetSortingLayerValue();
  if (a->GetSortingOrder() != b->GetSortingOrder()) return a->GetSortingOrder() < b->GetSortingOrder();
  // Positions -1, 4 and 2 sort as 2, 4, -1. Two unplaced canvases compare as equal, because this
  // returns false both ways round, as std::sort requires.
  if (a->GetNestedPosition() == -1.0f) return false;
  return a->GetNestedPosition() < b->GetNestedPosition() || b->GetNestedPosition() == -1.0f;
}

void Widen(Vector3f& min, Vector3f& max, const Vector3f& otherMin, const Vector3f& otherMax) {
  min = Vector3f(std::min(min.x, otherMin.x), std::min(min.y, otherMin.y), std::min(min.z, otherMin.z));
  max = Vector3f(std::max(max.x, otherMax.x), std::max(max.y, otherMax.y), std::max(max.z, otherMax.z));
}

// Zero is answered before the lookup, and an id that names an object of another class counts as
// not loaded.
bool IsLoadedMaterial(int32_t id) {
  if (id == 0) return false;
  Object* object = LookupObjectInMemory(id);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDMaterial);
}

}  // namespace

// Boxes the eight transformed corners of the local bounds. A placeholder's matrix leads into the
// root canvas's space, so "world" means that space and not the scene's.
void SetCanvasElementWorldBounds(CanvasElement& e) {
  Vector3f min(kNoBound, kNoBound, kNoBound), max(-kNoBound, -kNoBound, -kNoBound);
  // A local box with min above max on some axis, or with a NaN, skips the corners and keeps the
  // empty infinite bounds. Equal values pass, so an element without depth still counts.
  if (e.localMin.x <= e.localMax.x && e.localMin.y <= e.localMax.y && e.localMin.z <= e.localMax.z) {
    for (int corner = 0; corner < 8; ++corner) {
      // Each bit of the number picks one axis: corner 5 is binary 101, which takes max x, min y
      // and max z.
      const Vector3f local((corner & 1) ? e.localMax.x : e.localMin.x, (corner & 2) ? e.localMax.y : e.localMin.y,
                           (corner & 4) ? e.localMax.z : e.localMin.z);
      const Vector3f world = e.matrix.MultiplyPoint3(local);
      Widen(min, max, world, world);
    }
  }
  e.worldMin = min;
  e.worldMax = max;
  // The opposite edges are stored negated, so that two boxes can be tested for overlap with four
  // comparisons in one direction, one box's lo against the other's hi. An x extent from 10 to 30
  // gives lo values 10 and -30, and hi values 30 and -10.
  const float lo[4] = {min.x, min.y, -max.x, -max.y}, hi[4] = {max.x, max.y, -min.x, -min.y};
  std::copy(lo, lo + 4, e.lo);
  std::copy(hi, hi + 4, e.hi);
  // Both faces must lie within 0.001 of the canvas plane; the infinite bounds of an empty box
  // therefore never count as flat.
  e.flat = std::fabs(min.z) <= 0.001f && std::fabs(max.z) <= 0.001f;
}

// Gives the canvas size in its own units and the scale that makes this size fill the view. An
// overlay of 1920 by 1080 with scale factor 2 becomes 960 by 540 with scale (2, 2, 1). An
// orthographic camera of size 5 with a viewport 1000 high and factor 2 gives height 500 and scale
// 10 / 1000 * 2 = 0.02, and 500 * 0.02 is the camera's 10 units again.
CanvasFit ComputeCanvasFit(const CanvasFitInput& in) {
  const float s = in.scaleFactor;
  float c = s;
  if (!in.overlay) {
    c = 1.0f;
    // A viewport without a usable height keeps the scale at 1 before the factor, which avoids
    // dividing by zero.
    if (in.height != 0.0f && !std::isnan(in.height)) {
      // The height the camera sees at the canvas plane. The field of view is in degrees, and half
      // of it goes into the tangent: 60 degrees become 0.5236 radians, so a plane at distance 100
      // sees about 115.5 units.
      const float extent = in.orthographic
                               ? 2.0f * in.orthographicSize
                               : 2.0f * in.planeDistance * std::tan(in.fieldOfView * 0.5f / 360.0f * 2.0f * 3.1415927f);
      c = extent / in.height;
    }
    c *= s;
  }
  return {Vector2f(in.width / s, in.height / s), Vector3f(c, c, in.overlay ? 1.0f : c)};
}

// The longer side times the normalised size, kept between 1 and kMaximumBucketSize. A size of 800
// by 600 with a stored 0 uses 0.1 and gives 80.
int32_t CanvasSortingBucketSize(const Vector2f& sizeDelta, float normalizedSize) {
  const float normalized = normalizedSize == 0.0f ? 0.1f : normalizedSize;
  const float product = std::max(sizeDelta.x, sizeDelta.y) * normalized;
  // A stored size may be huge, infinite or NaN: converting such a product to int is undefined.
  if (!(product >= 2.0f)) return 1;
  if (product >= static_cast<float>(kMaximumBucketSize)) return kMaximumBucketSize;
  return static_cast<int32_t>(product);
}

Canvas::~Canvas() = default;

// Climbs to the first canvas that overrides sorting or has no parent, which may be this one.
Canvas& Canvas::GetSortingRoot() {
  Canvas* canvas = this;
  while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting) canvas = canvas->m_ParentCanvas;
  return *canvas;
}

// The first canvas that holds element records is marked too, since its flag is set before the walk
// stops.
void Canvas::MarkElementListDirtyUpToFilled() {
  for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas) {
    canvas->m_DirtyFlags |= kElementListDirty;
    if (!canvas->m_Elements.empty()) break;
  }
}

// Recurses up to the root, which starts from 1. Each level hands on only the stretch between its
// own transform and its parent canvas's, so a group is not counted on two levels.
float Canvas::GetInheritedGroupAlpha() const {
  Transform* own = TransformOf(*this);
  if (m_ParentCanvas == nullptr) return AccumulateCanvasGroupAlpha(own, nullptr, 1.0f);
  return AccumulateCanvasGroupAlpha(own, TransformOf(*m_ParentCanvas), m_ParentCanvas->GetInheritedGroupAlpha());
}

// The canvas keeps the slot's address, so the slot must stay in place until DetachSlot or
// ClearElementStore lets go of it. The two indices part once placeholders exist, because those
// take a record but no slot: after an element and a placeholder, the next slot has elementIndex 2
// and slotIndex 1. Growing the records may move them, so no reference to one may be kept across
// this call.
int32_t Canvas::AttachSlot(CanvasElementSlot& slot) {
  slot.store = this;
  slot.elementIndex = static_cast<int32_t>(m_Elements.size());
  slot.slotIndex = static_cast<int32_t>(m_Slots.size());
  m_Elements.emplace_back();
  m_Slots.push_back(&slot);
  m_DirtyFlags |= kBothCanvasFlags;
  return slot.elementIndex;
}

// Leaves the record in place and a null among the slots instead of erasing both, so that the
// indices held by the other slots stay valid until the next rebuild.
void Canvas::DetachSlot(CanvasElementSlot& slot) {
  if (slot.store != this) return;
  // A running generation may still be reading this record and the mesh data released next.
  WaitForGeometryJob();
  CanvasElement& element = m_Elements[static_cast<size_t>(slot.elementIndex)];
  ThreadSharedObject::Release(element.meshData, kMemVertexData);
  element.meshData = nullptr;
  m_Slots[static_cast<size_t>(slot.slotIndex)] = nullptr;
  slot.Reset();
  m_DirtyFlags |= kBothCanvasFlags;
}

// Takes signed differences, summed in 64 bits so that a decrease works: 100 vertices and a change
// of -40 leave 60. The totals size the geometry buffers, and a zero total stops the generation.
void Canvas::AddToTotals(int64_t vertices, int64_t indices) {
  m_VertexTotal = static_cast<uint32_t>(static_cast<int64_t>(m_VertexTotal) + vertices);
  m_IndexTotal = static_cast<uint32_t>(static_cast<int64_t>(m_IndexTotal) + indices);
}

void Canvas::ClearElementStore() {
  WaitForGeometryJob();
  // A slot that names another canvas as its store by now keeps that place.
  for (CanvasElementSlot* slot : m_Slots)
    if (slot != nullptr && slot->store == this) slot->Reset();
  m_Slots.clear();
  // Each record's reference to its mesh data is given back before the record goes; the jobs that
  // read it have ended with the wait above.
  for (CanvasElement& element : m_Elements) ThreadSharedObject::Release(element.meshData, kMemVertexData);
  m_Elements.clear();
  m_VertexTotal = 0;
  m_IndexTotal = 0;
}

// The matrix is cached for CollectRenderElements, so callers refresh it after this canvas has
// moved or changed its parent.
void Canvas::RefreshRootWorldToLocal() {
  Transform* root = TransformOf(GetRootCanvas());
  m_RootWorldToLocal = root != nullptr ? root->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

// The id names a layer, while sorting needs the layer's place in the order. That place is cached
// here and must be refreshed whenever the id changes.
void Canvas::RefreshSortingLayerValue() {
  TagManager* tags = GetTagManager();
  const int index = tags != nullptr ? tags->GetSortingLayerIndexFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)) : 0;
  m_SortingLayerValue = static_cast<int16_t>(index);
}

// A canvas's bounds enclose those of its nested canvases, so a change in one makes the cached
// bounds of its ancestors stale.
void Canvas::MarkBoundsDirtyUpChain() {
  for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas) canvas->m_BoundsDirty = true;
}

// This canvas receives the message as well, and its handler may change m_ParentCanvas before the
// call returns.
void Canvas::BroadcastHierarchyChanged() {
  Transform* transform = TransformOf(*this);
  if (transform == nullptr) return;
  MessageData empty;
  transform->BroadcastMessageAny(Messages::kOnCanvasHierarchyChanged, empty);
}

// Leaves the manager's list (a sorting root) or the parent's nested list.
void Canvas::LeavePlace() {
  // The list is chosen by the parent and the override flag as they stand, so both must keep their
  // old values until this has run and change only before TakePlace.
  if (m_ParentCanvas == nullptr || m_OverrideSorting) {
    if (CanvasManager* manager = GetCanvasManagerPtr()) manager->RemoveCanvas(*this);
    return;
  }
  std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
  nested.erase(std::remove(nested.begin(), nested.end(), this), nested.end());
  m_ParentCanvas->m_DirtyFlags |= kElementListDirty;
}

void Canvas::TakePlace() {
  if (m_ParentCanvas == nullptr || m_OverrideSorting) {
    if (CanvasManager* manager = GetCanvasManagerPtr()) manager->AddCanvas(*this);
    return;
  }
  std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
  // Entered once at most: a second entry would have the canvas updated and numbered twice.
  if (std::find(nested.begin(), nested.end(), this) == nested.end()) nested.push_back(this);
  m_ParentCanvas->m_DirtyFlags |= kElementListDirty;
}

// Finds the nearest enabled, registered canvas above this one and moves this canvas over to it.
// With A above a disabled B above C, the parent of C is A.
void Canvas::UpdateParentCanvas() {
  Canvas* parent = nullptr;
  Transform* own = TransformOf(*this);
  // The search starts at the parent transform, because FindComponentInParents also looks at the
  // object it is given and would find this canvas itself.
  for (Transform* t = own != nullptr ? own->GetParent() : nullptr; t != nullptr;) {
    auto* found = static_cast<Canvas*>(FindComponentInParents(t->GetGameObject(), kClassIDCanvas));
    if (found == nullptr) break;
    if (found->GetEnabled() && found->IsAddedToManager()) {
      parent = found;
      break;
    }
    // Goes on above the canvas just turned down; starting from the same transform would find it
    // again.
    Transform* at = TransformOf(*found);
    t = at != nullptr ? at->GetParent() : nullptr;
  }
  if (parent == m_ParentCanvas) return;
  m_BoundsDirty = true;
  // The old chain loses this canvas's bounds and must be marked while m_ParentCanvas still leads
  // to it; the new chain gains them.
  if (m_ParentCanvas != nullptr) m_ParentCanvas->MarkBoundsDirtyUpChain();
  if (parent != nullptr) parent->MarkBoundsDirtyUpChain();
  LeavePlace();
  m_ParentCanvas = parent;
  TakePlace();
  RefreshRootWorldToLocal();
  m_DirtyFlags |= kBothCanvasFlags;
}

void Canvas::OnTransformChanged(int32_t mask) {
  if (!GetEnabled() || !IsAddedToManager()) return;
  // Settled first, because the sibling mark and the matrix refresh below depend on the new parent.
  if ((mask & kChangedParent) != 0) UpdateParentCanvas();
  if ((mask & kChangedSiblingOrder) != 0 && m_ParentCanvas != nullptr) m_ParentCanvas->m_DirtyFlags |= kElementListDirty;
  // The renderers of this canvas (not those of canvases below it) check on their next change whether
  // the move concerns them.
  if (Transform* own = TransformOf(*this)) {
    std::vector<Transform*> pending{own};
    while (!pending.empty()) {
      Transform* t = pending.back();
      pending.pop_back();
      GameObject& gameObject = t->GetGameObject();
      if (t != own && gameObject.QueryComponent<Canvas>() != nullptr) continue;
      if (auto* renderer = gameObject.QueryComponent<CanvasRenderer>()) renderer->MarkForRecheck();
      // Pushed from last to first, so that the stack hands the children back in sibling order.
      for (int i = t->GetChildCount() - 1; i >= 0; --i) pending.push_back(&t->GetChild(i));
    }
  }
  RefreshRootWorldToLocal();
  m_DirtyFlags |= kBothCanvasFlags;
}

void Canvas::OnCanvasHierarchyChanged() {
  if (CanvasManager* manager = GetCanvasManagerPtr()) manager->MarkAllElementListsDirty();
  if (GetEnabled() && IsAddedToManager()) UpdateParentCanvas();
}

void Canvas::ReleaseBeforeDestroy() {
  // Comes first because it waits for the running jobs, which may still be writing the data that
  // ReleaseBatchData frees.
  ClearElementStore();
  ReleaseBatchData();
  // The batch renderers still queued draw from buffers that are gone.
  NotifyAssetUsers(m_BatchRenderers, kAssetDeleted);
  while (IntrusiveListNode<IntermediateRenderer>* node = m_BatchRenderers.front()) node->RemoveFromList();
  Super::ReleaseBeforeDestroy();
}

// Only a sorting root outside overlay mode takes a layer, since other nested canvases read that of
// their sorting root. An id the tag manager does not know becomes 0 before it is compared with the
// stored one, so setting one unknown id after another changes nothing.
void Canvas::SetSortingLayerID(int32_t id) {
  if (GetRenderMode() == kScreenSpaceOverlay) return;
  if (m_ParentCanvas != nullptr && !m_OverrideSorting) return;
  TagManager* tags = GetTagManager();
  if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id))) id = 0;
  if (id == m_SortingLayerID) return;
  m_SortingLayerID = id;
  RefreshSortingLayerValue();
}

void Canvas::SetOverrideSorting(bool value) {
  if (m_ParentCanvas == nullptr || value == m_OverrideSorting) return;
  // The flag changes between leaving and taking a place, because both pick the list from it. With
  // the flag already changed, LeavePlace would search the wrong list.
  LeavePlace();
  m_OverrideSorting = value;
  TakePlace();
  BroadcastHierarchyChanged();
  RefreshRootWorldToLocal();
  m_DirtyFlags |= kBothCanvasFlags;
}

// Walks depth first, so the records follow the order of the hierarchy. A renderer whose nearest
// canvas is this one gets a record. Where the walk meets a renderer of a nested canvas, that
// canvas gets a placeholder and the branch is left. The counter numbers the placeholders only.
void Canvas::CollectRenderElements(Transform& transform, int32_t& counter) {
  GameObject& gameObject = transform.GetGameObject();
  CanvasRenderer* attached = nullptr;
  auto* renderer = gameObject.QueryComponent<CanvasRenderer>();
  if (renderer != nullptr && gameObject.IsActive()) {
    auto* nearest = static_cast<Canvas*>(FindComponentInParents(gameObject, kClassIDCanvas));
    if (nearest == this) {
      renderer->AttachToCanvas(*this, false);
      attached = renderer;
    } else if (nearest != nullptr) {
      // Climbs to the canvas directly below this one, as only that one is in the nested list. If C
      // lies in B and B in this canvas, a renderer first met on C still places B.
      Canvas* nested = nearest;
      while (nested->m_ParentCanvas != nullptr && nested->m_ParentCanvas != this) nested = nested->m_ParentCanvas;
      // RebuildRenderElements has reset the positions to -1, so a nested canvas gets a single
      // placeholder however many of its renderers the walk meets.
      if (nested->m_NestedPosition == -1.0f) {
        CanvasElement placeholder;
        placeholder.placeholder = true;
        placeholder.elementIndex = static_cast<int32_t>(m_Elements.size()) - 1;
        Transform* nestedTransform = TransformOf(*nested);
        if (nestedTransform != nullptr) {
          // Brings the nested canvas's rectangle into the space of the root canvas, so that
          // sorting can weigh the area it covers against the elements around it.
          MatrixProduct4x4(m_RootWorldToLocal, nestedTransform->GetLocalToWorldMatrix(), placeholder.matrix);
          if (RectTransform* rect = AsRectTransform(nestedTransform)) {
            const Rectf r = rect->GetRect();
            placeholder.localMin = Vector3f(r.x, r.y, 0.0f);
            placeholder.localMax = Vector3f(r.x + r.width, r.y + r.height, 0.0f);
          }
        }
        SetCanvasElementWorldBounds(placeholder);
        m_Elements.push_back(placeholder);
        nested->m_NestedPosition = static_cast<float>(counter);
        ++counter;
      }
      // What lies below belongs to the nested canvas, which collects it in its own rebuild.
      return;
    }
  }
  for (int i = 0; i < transform.GetChildCount(); ++i) CollectRenderElements(transform.GetChild(i), counter);
  // The renderer is attached a second time after its children, so that its pop instruction follows
  // all that was collected between.
  if (attached != nullptr && attached->GetHasPopInstruction() && gameObject.IsActive())
    attached->AttachToCanvas(*this, true);
}

// Numbers the slots in drawing order through the whole tree. Placeholders have no slot and show as
// a gap between the expected index p and a slot's elementIndex; each gap takes the next nested
// canvas. With slots at records 0 and 2, and a nested canvas of three slots at record 1, the first
// slot gets 0, the nested ones 1 to 3 and the last one 4.
void Canvas::NumberCanvas(Canvas& canvas, int32_t& counter) {
  size_t nextNested = 0;
  int32_t p = -1;
  for (CanvasElementSlot* slot : canvas.m_Slots) {
    ++p;
    // A detached slot gets no number, but p has already counted its record, so it is not mistaken
    // for a placeholder.
    if (slot == nullptr) continue;
    while (p < slot->elementIndex && nextNested < canvas.m_NestedCanvases.size()) {
      NumberCanvas(*canvas.m_NestedCanvases[nextNested++], counter);
      ++p;
    }
    slot->renderOrder = counter++;
  }
  while (nextNested < canvas.m_NestedCanvases.size()) NumberCanvas(*canvas.m_NestedCanvases[nextNested++], counter);
}

void Canvas::AssignRenderOrder(Canvas& root) {
  int32_t counter = 0;
  NumberCanvas(root, counter);
}

void Canvas::RebuildRenderElements() {
  if ((m_DirtyFlags & kElementListDirty) == 0) return;
  ClearElementStore();
  // Must precede the walk, which places only canvases whose position is -1.
  for (Canvas* nested : m_NestedCanvases) nested->m_NestedPosition = -1.0f;
  int32_t counter = 0;
  if (Transform* own = TransformOf(*this)) CollectRenderElements(*own, counter);
  // Sorted after the walk, because the comparison falls back on the positions it has just given
  // out.
  if (!m_NestedCanvases.empty()) std::sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &CompareNestedCanvases);
  // A changed list shifts the numbers of all that is drawn after it, so the sorting root's whole
  // tree is numbered again.
  AssignRenderOrder(GetSortingRoot());
  // The list flag is cleared last, since AttachSlot raises both flags during the walk. The batches
  // stay marked because they were made from the old records.
  m_DirtyFlags = static_cast<uint16_t>((m_DirtyFlags & ~kBothCanvasFlags) | kBatchesDirty);
}

void Canvas::UpdateBatches(bool refit) {
  // Done before the flags are tested: finishing a generation whose buffers could not be written
  // marks the batches dirty again, and this update then picks that up.
  WaitForGeometryJob();
  if (refit || m_RefitRectTransform) {
    UpdateCanvasRectTransform();
    m_RefitRectTransform = false;
    // A canvas that refits itself makes its nested canvases refit too, through the argument passed
    // on below.
    refit = true;
  }
  const float alpha = GetInheritedGroupAlpha();
  RebuildRenderElements();
  // Follows the rebuild, which replaces the records that the renderers are synced into.
  if (CanvasManager* manager = GetCanvasManagerPtr()) manager->SyncDirtyRenderers(*this);
  if ((m_DirtyFlags & kBatchesDirty) != 0) {
    // Cleared first: a generation whose buffers could not be written asks for another one.
    m_DirtyFlags &= static_cast<uint16_t>(~kBatchesDirty);
    ScheduleBatchGeneration(alpha);
    MarkBoundsDirtyUpChain();
  }
  // A copy: a nested update cannot change the list, but a handler of its fitting might.
  const std::vector<Canvas*> nested = m_NestedCanvases;
  for (Canvas* canvas : nested) canvas->UpdateBatches(refit);
}

// The steps of a canvas's generation, each a job of the chain (or called in turn where no job system
// exists). They read the element records and write only the canvas's generation state, which the main
// thread touches again only after WaitForGeometryJob.
struct CanvasGenerationSteps {
  static constexpr int32_t kElementsPerRange = 1024;

  // One range of elements: its visible items from slot (first element x 8) on, their count and bounds.
  static void PrepareRange(Canvas& canvas, int32_t r) {
    Canvas::GenerationJob& job = canvas.m_Job;
    const size_t first = static_cast<size_t>(job.ranges[r].startIndex);
    const size_t end = first + static_cast<size_t>(job.ranges[r].itemCount);
    const bool screenSpace = job.screenSpace;
    // The range's first slot is a running count of one slot per submesh and at least one per
    // element: submesh counts 2, 0 and 3 ahead of the range give slot 6. Ranges thus write to
    // separate stretches and need no lock.
    CanvasBatchItem* const items = canvas.m_Items.data() + job.firstSlots[r];
    CanvasSortItem* const sortItems = canvas.m_SortItems.data() + job.firstSlots[r];
    CanvasMeshView* const views = canvas.m_MeshViews.data();
    uint32_t visible = 0;
    Vector3f min(kNoBound, kNoBound, kNoBound), max(-kNoBound, -kNoBound, -kNoBound);
    // Elements sharing one mesh's data share its view: it is made once, and the geometry write, which
    // asks what a mesh has whenever the view changes, asks once per run of them.
    const SharedMeshData* lastData = nullptr;
    const CanvasMeshView* lastView = nullptr;
    for (size_t index = first; index < end; ++index) {
      const CanvasElement& e = canvas.m_Elements[index];
      const CanvasMeshView* shared = nullptr;
      if (e.meshData != nullptr && e.meshData == lastData) {
        shared = lastView;
      } else {
        views[index] = e.meshData != nullptr ? CanvasMeshViewOf(*e.meshData) : CanvasMeshView();
        shared = &views[index];
        if (e.meshData != nullptr) {
          lastData = e.meshData;
          lastView = shared;
        }
      }
      // An element without submeshes still makes one item, otherwise placeholders would be lost
      // here.
      const int32_t count = std::max(e.subMeshCount, 1);
      for (int32_t k = 0; k < count; ++k) {
        // Made in the next free slot: an item left out is written over by the next one.
        // Every field is set below: a cleared item first would write its lines twice.
        CanvasBatchItem& item = items[visible];
        item.placeholder = e.placeholder;
        const bool has = k < e.subMeshCount;
        item.materialID = has ? e.materials[k] : 0;
        item.textureID = e.textureID;
        item.texelSizeX = e.texelSizeX;
        item.texelSizeY = e.texelSizeY;
        item.dataWidth = e.dataWidth;
        item.dataHeight = e.dataHeight;
        item.alphaOnly = e.alphaOnly;
        item.clipping = e.clipping;
        std::copy(e.clipRect, e.clipRect + 4, item.clipRect);
        item.mesh = e.meshData != nullptr ? shared : nullptr;
        if (has) {
          const SubMesh& sub = e.subMeshes[k];
          item.firstVertex = sub.firstVertex;
          item.vertexCount = sub.vertexCount;
          // Indices take two bytes each, so a submesh that starts at byte 12 starts at index 6.
          item.firstIndex = sub.firstByte / 2;
          item.indexCount = sub.indexCount;
        } else {
          item.firstVertex = item.vertexCount = item.firstIndex = item.indexCount = 0;
        }
        item.matrix = e.matrix;
        item.color = e.color;
        item.groupAlpha = e.groupAlpha;
        item.culled = e.cull;
        // Holds for a placeholder, which skips the checks below and has no material to look up.
        item.loadedMaterial = true;
        if (!e.placeholder) {
          // Written as a negation so that NaN bounds drop the item as well as empty ones.
          // World-space canvases are not tested.
          if (screenSpace && !(e.worldMin.x < e.worldMax.x && e.worldMin.y < e.worldMax.y)) continue;
          // Bit k stands for submesh k, as ScheduleBatchGeneration packed it: a byte of 5, binary
          // 101, means that submeshes 0 and 2 have loaded materials.
          item.loadedMaterial = (canvas.m_LoadedMaterials[index] >> k) & 1u;
          // The view must hold what the submesh names: a mesh edited since the record was synced could
          // otherwise be read past its end.
          const CanvasMeshView& view = *shared;
          // The sums are made in 64 bits, because in 32 bits a start near the maximum plus a count
          // would wrap to a small number and pass.
          if (item.mesh == nullptr || uint64_t(item.firstVertex) + item.vertexCount > view.vertexCount ||
              uint64_t(item.firstIndex) + item.indexCount > view.indexCount)
            continue;
        }
        // Items above 65535 vertices go here, before sorting: no draw call could reach their vertices.
        if (!CanvasItemIsDrawn(item)) continue;
        CanvasSortItem& sortItem = sortItems[visible];
        sortItem = CanvasSortItem{};
        sortItem.materialID = item.materialID;
        sortItem.textureID = item.textureID;
        sortItem.alphaOnly = item.alphaOnly;
        sortItem.clipping = item.clipping;
        sortItem.flat = e.flat;
        sortItem.placeholder = e.placeholder;
        std::copy(e.clipRect, e.clipRect + 4, sortItem.clipRect);
        std::copy(e.lo, e.lo + 4, sortItem.lo);
        std::copy(e.hi, e.hi + 4, sortItem.hi);
        ++visible;
        // Only items that are kept widen the bounds, so hidden elements affect neither the bucket
        // size nor the canvas's bounds.
        Widen(min, max, e.worldMin, e.worldMax);
      }
    }
    job.results[r] = {visible, min, max};
  }

  // The ranges' items moved to the front in range order (the first range's are there already), the
  // bounds united, and each sort item numbered by its place.
  static void Combine(Canvas& canvas) {
    Canvas::GenerationJob& job = canvas.m_Job;
    CanvasBatchItem* const items = canvas.m_Items.data();
    CanvasSortItem* const sortItems = canvas.m_SortItems.data();
    uint32_t at = 0;
    Vector3f min = canvas.m_BatchMin, max = canvas.m_BatchMax;
    // With first slots 0, 10 and 20 and visible counts 4, 0 and 5, the first range stays, the
    // second adds nothing and the third moves from 20 to 4, which leaves 9 items in a row.
    for (int32_t r = 0; r < job.rangeCount; ++r) {
      const Canvas::RangeResult& result = job.results[r];
      const size_t from = job.firstSlots[r];
      if (from != at && result.visible != 0) {
        // The target never lies past the source, so going through the ranges in order overwrites
        // no item still to be moved. The two stretches may overlap, hence memmove.
        std::memmove(static_cast<void*>(items + at), items + from, result.visible * sizeof(CanvasBatchItem));
        std::memmove(static_cast<void*>(sortItems + at), sortItems + from, result.visible * sizeof(CanvasSortItem));
      }
      at += result.visible;
      if (result.visible != 0) Widen(min, max, result.min, result.max);
    }
    // Numbered only after the move, because Sort uses the number as an index into the closed-up
    // items.
    for (uint32_t k = 0; k < at; ++k) sortItems[k].sequenceIndex = static_cast<int32_t>(k);
    job.visible = at;
    canvas.m_BatchMin = min;
    canvas.m_BatchMax = max;
  }

  static void Sort(Canvas& canvas) {
    Canvas::GenerationJob& job = canvas.m_Job;
    if (job.visible == 0) return;
    const Vector3f& min = canvas.m_BatchMin;
    const Vector3f& max = canvas.m_BatchMax;
    // Needs the united bounds, so it can run only after Combine.
    const int32_t bucket =
        CanvasSortBucketSize(job.pixelBucketSize, job.normalizedBucketSize, max.x - min.x, max.y - min.y);
    // Into the canvas's own storage: a warm frame takes nothing from the heap.
    SortRenderItems(std::span<const CanvasSortItem>(canvas.m_SortItems.data(), job.visible), bucket,
                    canvas.m_SortRecords);
    // Resized rather than cleared and refilled: a push per item costs a capacity check and a size store.
    canvas.m_Sorted.resize(canvas.m_SortRecords.size());
    // The sorted list points into the item array, which must therefore not be resized while the
    // generation runs.
    const CanvasBatchItem* const items = canvas.m_Items.data();
    for (size_t k = 0; k < canvas.m_SortRecords.size(); ++k)
      canvas.m_Sorted[k] = &items[static_cast<size_t>(canvas.m_SortRecords[k].sequenceIndex)];
  }

  static void Build(Canvas& canvas) {
    Canvas::GenerationJob& job = canvas.m_Job;
    if (job.visible == 0) return;
    BuildCanvasBatches(canvas.m_Sorted, job.alpha, job.linear, canvas.m_Batches);
    // Without a device the geometry goes into the canvas's own arrays right here, sized by what
    // the batches hold. The two device targets are written later, from the same batches.
    if (job.target != Canvas::kOwnBytes) return;
    canvas.m_VertexBytes.resize(static_cast<size_t>(canvas.m_Batches.vertexCount) * sizeof(CanvasVertex));
    canvas.m_IndexBytes.resize(static_cast<size_t>(canvas.m_Batches.indexCount) * 2);
    job.unmapped = CommitCanvasGeometry(canvas.m_Batches, job.linear,
                                        canvas.m_VertexBytes.empty() ? nullptr : canvas.m_VertexBytes.data(),
                                        canvas.m_IndexBytes.empty() ? nullptr : canvas.m_IndexBytes.data());
  }

  // Into what the device mapped. Nothing is written when a pointer is null or a range too small; the
  // main thread then empties the batches after its wait, so that nothing stale is drawn.
  static void WriteGeometry(Canvas& canvas, const GeometryJobOutput& output) {
    Canvas::GenerationJob& job = canvas.m_Job;
    const CanvasBatches& batches = canvas.m_Batches;
    if (job.visible == 0 || batches.vertexCount == 0) return;
    if (output.vertexData == nullptr || output.indexData == nullptr ||
        uint64_t(batches.vertexCount) * sizeof(CanvasVertex) > output.vertexCapacity ||
        uint64_t(batches.indexCount) * 2 > output.indexCapacity) {
      job.unmapped = true;
      return;
    }
    WriteCanvasGeometry(batches, job.linear, output.vertexData, output.indexData);
  }
};

namespace {

void PrepareRenderItemsJob(void* data, unsigned index) {
  CanvasGenerationSteps::PrepareRange(*static_cast<Canvas*>(data), static_cast<int32_t>(index));
}
void CombineRenderItemsJob(void* data) { CanvasGenerationSteps::Combine(*static_cast<Canvas*>(data)); }
void SortRenderItemsJob(void* data) { CanvasGenerationSteps::Sort(*static_cast<Canvas*>(data)); }
void BuildBatchesJob(void* data) { CanvasGenerationSteps::Build(*static_cast<Canvas*>(data)); }
// Unlike the jobs above, this one is handed the device's job record: the canvas is its user data,
// and the mapped pointers and capacities are read from its output when the job runs.
void WriteCanvasGeometryJob(void* data) {
  const auto* job = static_cast<const GeometryJobData*>(data);
  CanvasGenerationSteps::WriteGeometry(*static_cast<Canvas*>(job->userData), *job->output);
}

}  // namespace

void Canvas::ScheduleBatchGeneration(float alpha) {
  WaitForGeometryJob();
  // Bounds and batches are emptied ahead of the early return, so a canvas that is fully
  // transparent or has nothing to draw keeps neither from its last generation.
  m_BatchMin = Vector3f(kNoBound, kNoBound, kNoBound);
  m_BatchMax = Vector3f(-kNoBound, -kNoBound, -kNoBound);
  m_Batches.ranges.clear();
  m_Batches.drawCalls.clear();
  m_Batches.subBatches.clear();
  m_Batches.vertexCount = m_Batches.indexCount = 0;
  if (alpha <= 0.0f || m_Elements.empty() || m_VertexTotal == 0 || m_IndexTotal == 0) return;
  // What the jobs need of the hierarchy is read here: they touch only the records and the canvas's own
  // generation state.
  m_Job.alpha = alpha;
  m_Job.screenSpace = GetRenderMode() != kWorldSpace;
  m_Job.pixelBucketSize = GetSortingBucketSize();
  const float normalized = GetRootCanvas().m_SortingBucketNormalizedSize;
  m_Job.normalizedBucketSize = normalized == 0.0f ? 0.1f : normalized;
  m_Job.linear = texture_device::GetActiveColorSpace() == 1;
  // Resolved here: a lookup takes the object registry's lock, which the main thread holds while it
  // destroys objects, and a destruction may wait for these very jobs.
  const size_t elementCount = m_Elements.size();
  // Without workers the steps run here in turn: as jobs they would only wait for this thread's sync.
  const bool onJobs = IsJobSystemCreated() && GetJobWorkerThreadCount() > 0;
  if (onJobs) {
    m_Job.rangeCount = ConfigureJobRanges(m_Job.ranges, static_cast<int32_t>(elementCount),
                                          CanvasGenerationSteps::kElementsPerRange);
  } else {
    m_Job.rangeCount = 1;
    m_Job.ranges[0] = JobRange{0, static_cast<int64_t>(elementCount), 1};
  }
  // A canvas draws with a few materials, often taking turns (a text's, an image's): each lookup takes the
  // lock, so the last few answers are kept and a material is looked up only when it is not among them.
  m_LoadedMaterials.resize(elementCount);
  struct Answer {
    int32_t material;
    bool loaded;
  };
  constexpr uint32_t kKeptAnswers = 4;
  Answer answers[kKeptAnswers] = {{0, false}, {0, false}, {0, false}, {0, false}};
  // Tells an unused entry from a kept answer for material 0.
  bool answered[kKeptAnswers] = {};
  uint32_t nextAnswer = 0;
  uint32_t slots = 0;
  int32_t nextRange = 0;
  for (size_t index = 0; index < elementCount; ++index) {
    const CanvasElement& e = m_Elements[index];
    // Noted before this element's own slots are added, so a range starts at the sum of those ahead
    // of it.
    while (nextRange < m_Job.rangeCount && static_cast<size_t>(m_Job.ranges[nextRange].startIndex) <= index)
      m_Job.firstSlots[nextRange++] = slots;
    // As many as the preparation makes of it: one for a placeholder or an element without submeshes.
    slots += static_cast<uint32_t>(std::max(e.subMeshCount, 1));
    uint8_t loaded = 0;
    for (int32_t k = 0; k < std::min(e.subMeshCount, kCanvasElementSubMeshes); ++k) {
      const int32_t material = e.materials[k];
      uint32_t at = 0;
      while (at < kKeptAnswers && !(answered[at] && answers[at].material == material)) ++at;
      // Not among the kept answers: the oldest one gives way, in turn. Materials 7, 9, 7, 9 cost
      // two lookups instead of four.
      if (at == kKeptAnswers) {
        at = nextAnswer;
        nextAnswer = (nextAnswer + 1) % kKeptAnswers;
        answers[at] = {material, IsLoadedMaterial(material)};
        answered[at] = true;
      }
      if (answers[at].loaded) loaded |= static_cast<uint8_t>(1u << k);
    }
    m_LoadedMaterials[index] = loaded;
  }
  GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  const uint64_t vertexBytes = uint64_t(m_VertexTotal) * sizeof(CanvasVertex), indexBytes = uint64_t(m_IndexTotal) * 2;
  if (device == nullptr) {
    m_Job.target = kOwnBytes;
  } else {
    EnsureGeometryBuffers(*device);
    // A client in front of the device hands the job to the thread that runs the device, which this
    // thread cannot wait for: there the geometry is written into the mapped ranges after the wait.
    m_Job.target = &GetRealGfxDevice() == device && vertexBytes <= UINT32_MAX ? kDeviceJob : kMappedByMain;
  }
  // Items point into the views, and ranges write their own slots: the arrays are sized before any job.
  m_MeshViews.resize_uninitialized(elementCount);
  // Sized as if each submesh were visible; Combine closes the gaps that dropped items leave.
  m_Items.resize_uninitialized(slots);
  m_SortItems.resize_uninitialized(slots);
  // The steps write the first two of these fields, so the reset has to come before any step
  // starts. The pending mark tells WaitForGeometryJob that there is a generation to finish.
  m_Job.unmapped = false;
  m_Job.visible = 0;
  m_Job.pending = true;
  if (onJobs) {
    // Combine runs once, after the last range. Each later job depends on the fence before it, so
    // no two steps work on the canvas's state at the same time.
    ScheduleJobForEachDepends(m_PrepareFence, &PrepareRenderItemsJob, this, m_Job.rangeCount, JobFence(),
                              &CombineRenderItemsJob);
    ScheduleJobDepends(m_SortFence, &SortRenderItemsJob, this, m_PrepareFence);
    ScheduleJobDepends(m_BatchFence, &BuildBatchesJob, this, m_SortFence);
  } else {
    CanvasGenerationSteps::PrepareRange(*this, 0);
    CanvasGenerationSteps::Combine(*this);
    CanvasGenerationSteps::Sort(*this);
    CanvasGenerationSteps::Build(*this);
  }
  // For the other targets the work is done in Build or left to WaitForGeometryJob.
  if (m_Job.target != kDeviceJob) return;
  // The device maps both buffers now, from 0 for the totals, and runs the write once the batches are
  // built; the jobs before it never touch the device.
  m_GeometryJobDevice = device;
  m_GeometryJobHandle = device->GetGeometryJobHandles().Allocate();
  GeometryJobData& geometry = m_Job.geometry;
  geometry = GeometryJobData{};
  geometry.jobID = m_GeometryJobHandle;
  m_Job.output = GeometryJobOutput{};
  // The device holds pointers to this output and to the canvas, so both must stay in place until
  // FinishGeometryJob has ended the job.
  geometry.output = &m_Job.output;
  geometry.vertexBuffer = m_VertexBuffer;
  geometry.vertexSize = static_cast<uint32_t>(vertexBytes);
  geometry.indexBuffer = m_IndexBuffer;
  geometry.indexSize = static_cast<uint32_t>(indexBytes);
  geometry.userData = this;
  geometry.dependsOn = m_BatchFence;
  device->AddGeometryJobs(&WriteCanvasGeometryJob, &geometry, 1);
}

void Canvas::FinishGeometryJob() {
  // Zero means that no device job was started.
  if (m_GeometryJobHandle == 0) return;
  // The device it came from ends it (a device that went away ended its jobs as it went).
  if (HasGfxDevice() && &GetGfxDevice() == m_GeometryJobDevice) {
    GfxDevice& device = GetGfxDevice();
    // Ended before its handle is freed, so the handle cannot be given to another job while this
    // one still runs. The check after it keeps a handle the allocator no longer knows from being
    // freed again.
    device.EndGeometryJob(m_GeometryJobHandle);
    HandleAllocator& handles = device.GetGeometryJobHandles();
    if (handles.IsValid(m_GeometryJobHandle)) handles.Free(m_GeometryJobHandle);
  }
  m_GeometryJobHandle = 0;
  m_GeometryJobDevice = nullptr;
}

void Canvas::WaitForGeometryJob() {
  // The last job of the chain is awaited first; it depends on the others, so their waits end at
  // once.
  if (IsFenceArmed(m_BatchFence)) SyncFence(m_BatchFence);
  // Done with the build, which depended on them.
  if (IsFenceArmed(m_SortFence)) SyncFence(m_SortFence);
  if (IsFenceArmed(m_PrepareFence)) SyncFence(m_PrepareFence);
  FinishGeometryJob();
  if (!m_Job.pending) return;
  // Cleared so that what follows runs once per generation; further calls return above.
  m_Job.pending = false;
  // Must precede the test below, as this write too may find its buffers unmapped.
  if (m_Job.target == kMappedByMain) WriteGeometryOnMainThread();
  if (m_Job.unmapped) {
    // The buffers hold another generation's bytes or none: draw nothing and generate again.
    m_Batches.ranges.clear();
    m_Batches.drawCalls.clear();
    m_Batches.subBatches.clear();
    m_DirtyFlags |= kBatchesDirty;
    return;
  }
  if (m_Batches.ranges.empty()) return;
  BuildDrawCallProperties();
}

// Unites the canvas's own batch bounds with those of its nested canvases and caches the result.
// The wait comes first because Combine writes the batch bounds. A tree with nothing visible
// returns min at plus and max at minus infinity, which callers must expect.
void Canvas::GetBounds(Vector3f& min, Vector3f& max) {
  WaitForGeometryJob();
  if (m_BoundsDirty) {
    m_BoundsMin = m_BatchMin;
    m_BoundsMax = m_BatchMax;
    for (Canvas* nested : m_NestedCanvases) {
      Vector3f nestedMin, nestedMax;
      nested->GetBounds(nestedMin, nestedMax);
      Widen(m_BoundsMin, m_BoundsMax, nestedMin, nestedMax);
    }
    m_BoundsDirty = false;
  }
  min = m_BoundsMin;
  max = m_BoundsMax;
}

Canvas& Canvas::GetRootCanvas() {
  Canvas* canvas = this;
  while (canvas->m_ParentCanvas != nullptr) canvas = canvas->m_ParentCanvas;
  return *canvas;
}

const Canvas& Canvas::GetRootCanvas() const { return const_cast<Canvas*>(this)->GetRootCanvas(); }

Camera* Canvas::GetCamera() const {
  const int32_t id = GetRootCanvas().m_Camera.GetInstanceID();
  if (id == 0) return nullptr;
  // Looked up anew on each call, so a camera that has been destroyed yields null and not a stale
  // pointer. The class check turns down an id that names something else.
  Object* object = LookupObjectInMemory(id);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDCamera) ? static_cast<Camera*>(object)
                                                                                          : nullptr;
}

int32_t Canvas::GetRenderMode() const {
  const int32_t mode = GetRootCanvas().m_RenderMode;
  // Camera mode without a camera acts as overlay, so code that meets another mode on a camera
  // canvas can count on GetCamera finding one.
  if (mode == kScreenSpaceCamera && GetCamera() == nullptr) return kScreenSpaceOverlay;
  return mode;
}

// Read from the nearest canvas up the chain that overrides it, else from the root. The two sorting
// getters below climb the same way by the sorting override.
bool Canvas::GetPixelPerfect() const {
  const Canvas* canvas = this;
  while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect) canvas = canvas->m_ParentCanvas;
  return canvas->m_PixelPerfect;
}

int32_t Canvas::GetSortingLayerID() const {
  const Canvas* canvas = this;
  while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting) canvas = canvas->m_ParentCanvas;
  return canvas->m_SortingLayerID;
}

int32_t Canvas::GetSortingOrder() const {
  const Canvas* canvas = this;
  while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting) canvas = canvas->m_ParentCanvas;
  return canvas->m_SortingOrder;
}

void Canvas::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  m_DirtyFlags |= kBatchesDirty | kElementListDirty;
  if ((mode & 5) != 0 && GetEnabled() && IsAddedToManager()) {
    // Only requested here; the next UpdateBatches does the fitting.
    m_RefitRectTransform = true;
    BroadcastFromRoot(Messages::kOnRectTransformDimensionsChange);
  }
  if ((mode & 13) != 0) RefreshSortingLayerValue();
}

void Canvas::CheckConsistency() {
  Super::CheckConsistency();
  // NaN is raised as well: a stored NaN would divide every size by it.
  if (!(m_ScaleFactor >= 0.001f)) m_ScaleFactor = 0.001f;
  CanvasManager* manager = GetCanvasManagerPtr();
  // Loaded data can change the override flag without SetOverrideSorting having moved the canvas,
  // so its real presence in the parent's list is compared with the flag and the canvas moved where
  // they disagree.
  if (m_ParentCanvas != nullptr) {
    std::vector<Canvas*>& nested = m_ParentCanvas->m_NestedCanvases;
    const bool listed = std::find(nested.begin(), nested.end(), this) != nested.end();
    if (listed && m_OverrideSorting) {
      nested.erase(std::remove(nested.begin(), nested.end(), this), nested.end());
      if (manager != nullptr) manager->AddCanvas(*this);
    } else if (!listed && !m_OverrideSorting) {
      nested.push_back(this);
      if (manager != nullptr) manager->RemoveCanvas(*this);
    }
  }
  if (manager != nullptr && GetRenderMode() == kScreenSpaceOverlay) manager->SortCanvases();
  GameObject* gameObject = GetGameObjectPtr();
  // Without a RectTransform, UpdateCanvasRectTransform returns before it fits anything.
  if (gameObject != nullptr && AsRectTransform(gameObject->GetTransform()) == nullptr)
    AddComponent(*gameObject, kClassIDRectTransform, nullptr, nullptr);
  BroadcastHierarchyChanged();
  m_DirtyFlags |= kBatchesDirty | kElementListDirty;
}

void Canvas::BroadcastFromRoot(const MessageIdentifier& message) {
  GameObject* gameObject = GetRootCanvas().GetGameObjectPtr();
  Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  if (transform == nullptr) return;
  MessageData empty;
  transform->BroadcastMessageAny(message, empty);
}

void Canvas::SetScaleFactor(float scaleFactor) {
  Canvas& root = GetRootCanvas();
  // A NaN passes through this clamp, since std::max returns its first argument when the comparison
  // fails; the next line turns it away. Comparing after the clamp means that setting 0 twice does
  // the work once, as both become 0.0001.
  scaleFactor = std::max(scaleFactor, kMinimumScale);
  if (std::isnan(scaleFactor) || scaleFactor == root.m_ScaleFactor) return;
  root.m_ScaleFactor = scaleFactor;
  // Fitted before the broadcast, so that the receivers find the new size.
  root.UpdateCanvasRectTransform();
  BroadcastFromRoot(Messages::kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit) {
  Canvas& root = GetRootCanvas();
  pixelsPerUnit = std::max(pixelsPerUnit, kMinimumScale);
  if (pixelsPerUnit == root.m_ReferencePixelsPerUnit) return;
  // No refit is needed, as ComputeCanvasFit does not use this value; the tree is only told of the
  // change.
  root.m_ReferencePixelsPerUnit = pixelsPerUnit;
  BroadcastFromRoot(Messages::kOnRectTransformDimensionsChange);
}

void Canvas::SetSortingOrder(int16_t order) {
  // A nested canvas that does not override sorting reads its sorting root's order, so a value
  // stored here would have no effect.
  if (m_ParentCanvas != nullptr && !m_OverrideSorting) return;
  m_SortingOrder = order;
  CanvasManager* manager = GetCanvasManagerPtr();
  if (manager != nullptr && GetRenderMode() == kScreenSpaceOverlay) manager->SortCanvases();
}

void Canvas::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDCanvas, Messages::kOnTransformChanged, &HandleCanvasTransformChanged,
                                     kMessageParamInt);
  GameObject::RegisterMessageHandler(kClassIDCanvas, Messages::kOnCanvasHierarchyChanged,
                                     &HandleCanvasHierarchyChanged, kMessageParamNone);
  InitializeCanvasManager();
  GetGraphicsCallbackArray().Register(&Canvas::ReleaseAllGfxResources);
}

void Canvas::CleanupClass() {
  // Undoes InitializeClass in reverse order, so the device callback is gone before the manager is.
  GetGraphicsCallbackArray().Unregister(&Canvas::ReleaseAllGfxResources);
  DestroyCanvasManager();
  ForgetDefaultCanvasMaterial();
}

void Canvas::AddToManager() {
  // Joins the manager's list first, where LeavePlace will look for it if the broadcast finds it a
  // parent canvas.
  if (CanvasManager* manager = GetCanvasManagerPtr()) manager->AddCanvas(*this);
  // Its handler moves the canvas under its parent canvas when it has one.
  BroadcastHierarchyChanged();
  RefreshRootWorldToLocal();
  m_DirtyFlags |= kBothCanvasFlags;
  if (m_ParentCanvas != nullptr) m_ParentCanvas->m_DirtyFlags |= kBothCanvasFlags;
}

void Canvas::RemoveFromManager() {
  LeavePlace();
  BroadcastHierarchyChanged();
  // Forgotten only after LeavePlace, which needs the parent to find the right list.
  m_ParentCanvas = nullptr;
  ClearElementStore();
  m_Elements.shrink_to_fit();
}

void Canvas::PlaceInFrontOfCamera() {
  Camera* camera = GetCamera();
  GameObject* gameObject = GetGameObjectPtr();
  Transform* canvasTransform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  GameObject* cameraObject = camera != nullptr ? camera->GetGameObjectPtr() : nullptr;
  Transform* cameraTransform = cameraObject != nullptr ? cameraObject->GetTransform() : nullptr;
  if (canvasTransform == nullptr || cameraTransform == nullptr || m_ParentCanvas != nullptr) return;
  // A camera below the canvas would move along with it, so each placement would push both further
  // away.
  if (cameraTransform->IsChildOf(*canvasTransform)) return;
  const Quaternionf rotation = cameraTransform->GetRotation();
  // The plane distance runs along the camera's own forward axis: an unrotated camera at the origin
  // with distance 100 puts the canvas at (0, 0, 100).
  const Vector3f target =
      cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, m_PlaneDistance));
  const Vector3f position = canvasTransform->GetPosition();
  // Set only when different, because a transform change reported to OnTransformChanged makes the
  // canvas rebuild its records and batches.
  if (position.x != target.x || position.y != target.y || position.z != target.z) canvasTransform->SetPosition(target);
  const Quaternionf current = canvasTransform->GetRotation();
  if (current.x != rotation.x || current.y != rotation.y || current.z != rotation.z || current.w != rotation.w)
    canvasTransform->SetRotation(rotation);
}

void Canvas::UpdateCanvasRectTransform() {
  // The unsigned comparison turns away negative modes too, as -1 becomes 4294967295. Nested
  // canvases and those with a mode above 1 keep the rectangle they have.
  if (static_cast<uint32_t>(m_RenderMode) > 1 || m_ParentCanvas != nullptr) return;
  GameObject* gameObject = GetGameObjectPtr();
  RectTransform* rect = gameObject != nullptr ? AsRectTransform(gameObject->GetTransform()) : nullptr;
  if (rect == nullptr) return;
  // With both anchors in one point the size delta is the size itself, which is what
  // ComputeCanvasFit returns.
  rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
  rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
  rect->SetPivot(Vector2f(0.5f, 0.5f));

  CanvasFitInput input{};
  input.overlay = GetRenderMode() == kScreenSpaceOverlay;
  input.scaleFactor = m_ScaleFactor;
  input.planeDistance = m_PlaneDistance;
  if (input.overlay) {
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr) return;
    input.width = static_cast<float>(screen->GetWidth());
    input.height = static_cast<float>(screen->GetHeight());
  } else {
    // Not null here, because GetRenderMode reports overlay when the camera mode has no camera.
    Camera* camera = GetCamera();
    const Rectf viewport = camera->GetScreenViewportRect();
    input.width = viewport.width;
    input.height = viewport.height;
    input.orthographic = camera->GetOrthographic();
    input.orthographicSize = camera->GetOrthographicSize();
    input.fieldOfView = camera->GetFov();
  }
  const CanvasFit fit = ComputeCanvasFit(input);
  if (rect->GetSizeDelta().x != fit.sizeDelta.x || rect->GetSizeDelta().y != fit.sizeDelta.y)
    rect->SetSizeDelta(fit.sizeDelta);
  const Vector3f& scale = rect->GetLocalScale();
  if (scale.x != fit.localScale.x || scale.y != fit.localScale.y || scale.z != fit.localScale.z)
    rect->SetLocalScale(fit.localScale);
  if (input.overlay) {
    // In pixels, not divided by the scale factor: with the pivot in the middle, a 1920 by 1080
    // screen puts the canvas at (960, 540).
    rect->SetAnchoredPosition(Vector2f(input.width * 0.5f, input.height * 0.5f));
    const Quaternionf rotation = rect->GetRotation();
    if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f || rotation.w != 1.0f)
      rect->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
  }
}

int32_t Canvas::GetSortingBucketSize() const {
  GameObject* gameObject = GetGameObjectPtr();
  RectTransform* rect = gameObject != nullptr ? AsRectTransform(gameObject->GetTransform()) : nullptr;
  if (rect == nullptr) return 120;
  // The rectangle is this canvas's own, while the normalised size comes from the root, so one
  // setting serves the whole tree.
  return CanvasSortingBucketSize(rect->GetSizeDelta(), GetRootCanvas().m_SortingBucketNormalizedSize);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Canvas)
