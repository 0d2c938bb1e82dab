#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Player/Settings/ScreenManager.h"
#include "Runtime/Textures/TextureDevice.h"
#include "Runtime/UI/CanvasBatchSorting.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"

namespace {

constexpr float kMinimumScale = 0.0001f;
constexpr int32_t kMaximumBucketSize = 1 << 30;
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
  if (a->GetRenderMode() != Canvas::kScreenSpaceOverlay && a->GetSortingLayerValue() != b->GetSortingLayerValue())
    return a->GetSortingLayerValue() < b->GetSortingLayerValue();
  if (a->GetSortingOrder() != b->GetSortingOrder()) return a->GetSortingOrder() < b->GetSortingOrder();
  if (a->GetNestedPosition() == -1.0f) return false;
  return a->GetNestedPosition() < b->GetNestedPosition() || b->GetNestedPosition() == -1.0f;
}

void Widen(Vector3f& min, Vector3f& max, const Vector3f& otherMin, const Vector3f& otherMax) {
  min = Vector3f(std::min(min.x, otherMin.x), std::min(min.y, otherMin.y), std::min(min.z, otherMin.z));
  max = Vector3f(std::max(max.x, otherMax.x), std::max(max.y, otherMax.y), std::max(max.z, otherMax.z));
}

bool IsLoadedMaterial(int32_t id) {
  if (id == 0) return false;
  Object* object = LookupObjectInMemory(id);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDMaterial);
}

}  // namespace

void SetCanvasElementWorldBounds(CanvasElement& e) {
  Vector3f min(kNoBound, kNoBound, kNoBound), max(-kNoBound, -kNoBound, -kNoBound);
  if (e.localMin.x <= e.localMax.x && e.localMin.y <= e.localMax.y && e.localMin.z <= e.localMax.z) {
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3f local((corner & 1) ? e.localMax.x : e.localMin.x, (corner & 2) ? e.localMax.y : e.localMin.y,
                           (corner & 4) ? e.localMax.z : e.localMin.z);
      const Vector3f world = e.matrix.MultiplyPoint3(local);
      Widen(min, max, world, world);
    }
  }
  e.worldMin = min;
  e.worldMax = max;
  const float lo[4] = {min.x, min.y, -max.x, -max.y}, hi[4] = {max.x, max.y, -min.x, -min.y};
  std::copy(lo, lo + 4, e.lo);
  std::copy(hi, hi + 4, e.hi);
  e.flat = std::fabs(min.z) <= 0.001f && std::fabs(max.z) <= 0.001f;
}

CanvasFit ComputeCanvasFit(const CanvasFitInput& in) {
  const float s = in.scaleFactor;
  float c = s;
  if (!in.overlay) {
    c = 1.0f;
    if (in.height != 0.0f && !std::isnan(in.height)) {
      const float extent = in.orthographic
                               ? 2.0f * in.orthographicSize
                               : 2.0f * in.planeDistance * std::tan(in.fieldOfView * 0.5f / 360.0f * 2.0f * 3.1415927f);
      c = extent / in.height;
    }
    c *= s;
  }
  return {Vector2f(in.width / s, in.height / s), Vector3f(c, c, in.overlay ? 1.0f : c)};
}

int32_t CanvasSortingBucketSize(const Vector2f& sizeDelta, float normalizedSize) {
  const float normalized = normalizedSize == 0.0f ? 0.1f : normalizedSize;
  const float product = std::max(sizeDelta.x, sizeDelta.y) * normalized;
  // A stored size may be huge, infinite or NaN: converting such a product to int is undefined.
  if (!(product >= 2.0f)) return 1;
  if (product >= static_cast<float>(kMaximumBucketSize)) return kMaximumBucketSize;
  return static_cast<int32_t>(product);
}

Canvas::~Canvas() = default;

Canvas& Canvas::GetSortingRoot() {
  Canvas* canvas = this;
  while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting) canvas = canvas->m_ParentCanvas;
  return *canvas;
}

void Canvas::MarkElementListDirtyUpToFilled() {
  for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas) {
    canvas->m_DirtyFlags |= kElementListDirty;
    if (!canvas->m_Elements.empty()) break;
  }
}

float Canvas::GetInheritedGroupAlpha() const {
  Transform* own = TransformOf(*this);
  if (m_ParentCanvas == nullptr) return AccumulateCanvasGroupAlpha(own, nullptr, 1.0f);
  return AccumulateCanvasGroupAlpha(own, TransformOf(*m_ParentCanvas), m_ParentCanvas->GetInheritedGroupAlpha());
}

int32_t Canvas::AttachSlot(CanvasElementSlot& slot) {
  slot.store = this;
  slot.elementIndex = static_cast<int32_t>(m_Elements.size());
  slot.slotIndex = static_cast<int32_t>(m_Slots.size());
  m_Elements.emplace_back();
  m_Slots.push_back(&slot);
  m_DirtyFlags |= kBothCanvasFlags;
  return slot.elementIndex;
}

void Canvas::DetachSlot(CanvasElementSlot& slot) {
  if (slot.store != this) return;
  WaitForBatches();
  CanvasElement& element = m_Elements[static_cast<size_t>(slot.elementIndex)];
  ThreadSharedObject::Release(element.meshData, kMemVertexData);
  element.meshData = nullptr;
  m_Slots[static_cast<size_t>(slot.slotIndex)] = nullptr;
  slot.Reset();
  m_DirtyFlags |= kBothCanvasFlags;
}

void Canvas::AddToTotals(int64_t vertices, int64_t indices) {
  m_VertexTotal = static_cast<uint32_t>(static_cast<int64_t>(m_VertexTotal) + vertices);
  m_IndexTotal = static_cast<uint32_t>(static_cast<int64_t>(m_IndexTotal) + indices);
}

void Canvas::ClearElementStore() {
  WaitForBatches();
  for (CanvasElementSlot* slot : m_Slots)
    if (slot != nullptr && slot->store == this) slot->Reset();
  m_Slots.clear();
  for (CanvasElement& element : m_Elements) ThreadSharedObject::Release(element.meshData, kMemVertexData);
  m_Elements.clear();
  m_VertexTotal = 0;
  m_IndexTotal = 0;
}

void Canvas::RefreshRootWorldToLocal() {
  Transform* root = TransformOf(GetRootCanvas());
  m_RootWorldToLocal = root != nullptr ? root->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

void Canvas::RefreshSortingLayerValue() {
  TagManager* tags = GetTagManager();
  const int index = tags != nullptr ? tags->GetSortingLayerIndexFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)) : 0;
  m_SortingLayerValue = static_cast<int16_t>(index);
}

void Canvas::MarkBoundsDirtyUpChain() {
  for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas) canvas->m_BoundsDirty = true;
}

void Canvas::BroadcastHierarchyChanged() {
  Transform* transform = TransformOf(*this);
  if (transform == nullptr) return;
  MessageData empty;
  transform->BroadcastMessageAny(Messages::kOnCanvasHierarchyChanged, empty);
}

// Leaves the manager's list (a sorting root) or the parent's nested list.
void Canvas::LeavePlace() {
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
  if (std::find(nested.begin(), nested.end(), this) == nested.end()) nested.push_back(this);
  m_ParentCanvas->m_DirtyFlags |= kElementListDirty;
}

void Canvas::UpdateParentCanvas() {
  Canvas* parent = nullptr;
  Transform* own = TransformOf(*this);
  for (Transform* t = own != nullptr ? own->GetParent() : nullptr; t != nullptr;) {
    auto* found = static_cast<Canvas*>(FindComponentInParents(t->GetGameObject(), kClassIDCanvas));
    if (found == nullptr) break;
    if (found->GetEnabled() && found->IsAddedToManager()) {
      parent = found;
      break;
    }
    Transform* at = TransformOf(*found);
    t = at != nullptr ? at->GetParent() : nullptr;
  }
  if (parent == m_ParentCanvas) return;
  m_BoundsDirty = true;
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
  ClearElementStore();
  ReleaseBatchData();
  // The batch renderers still queued draw from buffers that are gone.
  NotifyAssetUsers(m_BatchRenderers, kAssetDeleted);
  while (IntrusiveListNode<IntermediateRenderer>* node = m_BatchRenderers.front()) node->RemoveFromList();
  Super::ReleaseBeforeDestroy();
}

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
  LeavePlace();
  m_OverrideSorting = value;
  TakePlace();
  BroadcastHierarchyChanged();
  RefreshRootWorldToLocal();
  m_DirtyFlags |= kBothCanvasFlags;
}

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
      Canvas* nested = nearest;
      while (nested->m_ParentCanvas != nullptr && nested->m_ParentCanvas != this) nested = nested->m_ParentCanvas;
      if (nested->m_NestedPosition == -1.0f) {
        CanvasElement placeholder;
        placeholder.placeholder = true;
        placeholder.elementIndex = static_cast<int32_t>(m_Elements.size()) - 1;
        Transform* nestedTransform = TransformOf(*nested);
        if (nestedTransform != nullptr) {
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
      return;
    }
  }
  for (int i = 0; i < transform.GetChildCount(); ++i) CollectRenderElements(transform.GetChild(i), counter);
  if (attached != nullptr && attached->GetHasPopInstruction() && gameObject.IsActive())
    attached->AttachToCanvas(*this, true);
}

void Canvas::NumberCanvas(Canvas& canvas, int32_t& counter) {
  size_t nextNested = 0;
  int32_t p = -1;
  for (CanvasElementSlot* slot : canvas.m_Slots) {
    ++p;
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
  for (Canvas* nested : m_NestedCanvases) nested->m_NestedPosition = -1.0f;
  int32_t counter = 0;
  if (Transform* own = TransformOf(*this)) CollectRenderElements(*own, counter);
  if (!m_NestedCanvases.empty()) std::sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &CompareNestedCanvases);
  AssignRenderOrder(GetSortingRoot());
  m_DirtyFlags = static_cast<uint16_t>((m_DirtyFlags & ~kBothCanvasFlags) | kBatchesDirty);
}

void Canvas::UpdateBatches(bool refit) {
  WaitForBatches();
  if (refit || m_RefitRectTransform) {
    UpdateCanvasRectTransform();
    m_RefitRectTransform = false;
    refit = true;
  }
  const float alpha = GetInheritedGroupAlpha();
  RebuildRenderElements();
  if (CanvasManager* manager = GetCanvasManagerPtr()) manager->SyncDirtyRenderers(*this);
  if ((m_DirtyFlags & kBatchesDirty) != 0) {
    // Cleared first: a generation whose buffers could not be written asks for another one.
    m_DirtyFlags &= static_cast<uint16_t>(~kBatchesDirty);
    GenerateBatches(alpha);
    MarkBoundsDirtyUpChain();
  }
  // A copy: a nested update cannot change the list, but a handler of its fitting might.
  const std::vector<Canvas*> nested = m_NestedCanvases;
  for (Canvas* canvas : nested) canvas->UpdateBatches(refit);
}

namespace {

void GenerateCanvasBatchesJob(void* data) { static_cast<Canvas*>(data)->GenerateOnJob(); }

}  // namespace

void Canvas::GenerateBatches(float alpha) {
  m_BatchMin = Vector3f(kNoBound, kNoBound, kNoBound);
  m_BatchMax = Vector3f(-kNoBound, -kNoBound, -kNoBound);
  m_Batches.ranges.clear();
  m_Batches.drawCalls.clear();
  m_Batches.subBatches.clear();
  m_Batches.vertexCount = m_Batches.indexCount = 0;
  if (alpha <= 0.0f || m_Elements.empty() || m_VertexTotal == 0 || m_IndexTotal == 0) return;
  // What the job needs of the hierarchy is read here: the job touches only the records and the
  // canvas's own generation state.
  m_Job.alpha = alpha;
  m_Job.screenSpace = GetRenderMode() != kWorldSpace;
  m_Job.pixelBucketSize = GetSortingBucketSize();
  const float normalized = GetRootCanvas().m_SortingBucketNormalizedSize;
  m_Job.normalizedBucketSize = normalized == 0.0f ? 0.1f : normalized;
  m_Job.linear = texture_device::GetActiveColorSpace() == 1;
  // Resolved here: a lookup takes the object registry's lock, which the main thread holds while it
  // destroys objects, and a destruction may wait for this very job.
  m_LoadedMaterials.resize(m_Elements.size());
  for (size_t index = 0; index < m_Elements.size(); ++index) {
    const CanvasElement& e = m_Elements[index];
    uint8_t loaded = 0;
    for (int32_t k = 0; k < std::min(e.subMeshCount, kCanvasElementSubMeshes); ++k)
      if (IsLoadedMaterial(e.materials[k])) loaded |= static_cast<uint8_t>(1u << k);
    m_LoadedMaterials[index] = loaded;
  }
  m_Job.pending = true;
  if (IsJobSystemCreated())
    ScheduleJob(m_BatchFence, &GenerateCanvasBatchesJob, this);
  else
    GenerateOnJob();
}

void Canvas::WaitForBatches() {
  if (IsFenceArmed(m_BatchFence)) SyncFence(m_BatchFence);
  if (!m_Job.pending) return;
  m_Job.pending = false;
  if (m_Job.unmapped) {
    m_DirtyFlags |= kBatchesDirty;
    return;
  }
  if (m_Batches.ranges.empty()) return;
  BuildDrawCallProperties();
  UploadGeometry();
}

void Canvas::GenerateOnJob() {
  m_Job.unmapped = false;
  const bool screenSpace = m_Job.screenSpace;
  // The views are made first: items point into the array, which must not grow afterwards.
  m_MeshViews.clear();
  m_MeshViews.reserve(m_Elements.size());
  for (const CanvasElement& e : m_Elements)
    m_MeshViews.push_back(e.meshData != nullptr ? CanvasMeshViewOf(*e.meshData) : CanvasMeshView());
  m_Items.clear();
  m_SortItems.clear();
  Vector3f min = m_BatchMin, max = m_BatchMax;
  for (size_t index = 0; index < m_Elements.size(); ++index) {
    const CanvasElement& e = m_Elements[index];
    const int32_t count = std::max(e.subMeshCount, 1);
    for (int32_t k = 0; k < count; ++k) {
      CanvasBatchItem item;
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
      item.mesh = e.meshData != nullptr ? &m_MeshViews[index] : nullptr;
      if (has) {
        const SubMesh& sub = e.subMeshes[k];
        item.firstVertex = sub.firstVertex;
        item.vertexCount = sub.vertexCount;
        item.firstIndex = sub.firstByte / 2;
        item.indexCount = sub.indexCount;
      }
      item.matrix = e.matrix;
      item.color = e.color;
      item.groupAlpha = e.groupAlpha;
      item.culled = e.cull;
      if (!e.placeholder) {
        if (screenSpace && !(e.worldMin.x < e.worldMax.x && e.worldMin.y < e.worldMax.y)) continue;
        item.loadedMaterial = (m_LoadedMaterials[index] >> k) & 1u;
        // The view must hold what the submesh names: a mesh edited since the record was synced could
        // otherwise be read past its end.
        const CanvasMeshView& view = m_MeshViews[index];
        if (item.mesh == nullptr || uint64_t(item.firstVertex) + item.vertexCount > view.vertexCount ||
            uint64_t(item.firstIndex) + item.indexCount > view.indexCount)
          continue;
      }
      if (!CanvasItemIsDrawn(item)) continue;
      CanvasSortItem sortItem{};
      sortItem.sequenceIndex = static_cast<int32_t>(m_Items.size());
      sortItem.materialID = item.materialID;
      sortItem.textureID = item.textureID;
      sortItem.alphaOnly = item.alphaOnly;
      sortItem.clipping = item.clipping;
      sortItem.flat = e.flat;
      sortItem.placeholder = e.placeholder;
      std::copy(e.clipRect, e.clipRect + 4, sortItem.clipRect);
      std::copy(e.lo, e.lo + 4, sortItem.lo);
      std::copy(e.hi, e.hi + 4, sortItem.hi);
      m_SortItems.push_back(sortItem);
      m_Items.push_back(item);
      Widen(min, max, e.worldMin, e.worldMax);
    }
  }
  if (m_Items.empty()) return;
  const int32_t bucket =
      CanvasSortBucketSize(m_Job.pixelBucketSize, m_Job.normalizedBucketSize, max.x - min.x, max.y - min.y);
  // Into the canvas's own storage: a warm frame takes nothing from the heap.
  SortRenderItems(m_SortItems, bucket, m_SortRecords);
  // Resized rather than cleared and refilled: a push per item costs a capacity check and a size store.
  m_Sorted.resize(m_SortRecords.size());
  for (size_t k = 0; k < m_SortRecords.size(); ++k)
    m_Sorted[k] = &m_Items[static_cast<size_t>(m_SortRecords[k].sequenceIndex)];
  const bool linear = m_Job.linear;
  BuildCanvasBatches(m_Sorted, m_Job.alpha, linear, m_Batches);
  m_BatchMin = min;
  m_BatchMax = max;
  m_VertexBytes.resize(static_cast<size_t>(m_Batches.vertexCount) * sizeof(CanvasVertex));
  m_IndexBytes.resize(static_cast<size_t>(m_Batches.indexCount) * 2);
  m_Job.unmapped = CommitCanvasGeometry(m_Batches, linear, m_VertexBytes.empty() ? nullptr : m_VertexBytes.data(),
                                        m_IndexBytes.empty() ? nullptr : m_IndexBytes.data());
}

void Canvas::GetBounds(Vector3f& min, Vector3f& max) {
  WaitForBatches();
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
  Object* object = LookupObjectInMemory(id);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDCamera) ? static_cast<Camera*>(object)
                                                                                          : nullptr;
}

int32_t Canvas::GetRenderMode() const {
  const int32_t mode = GetRootCanvas().m_RenderMode;
  if (mode == kScreenSpaceCamera && GetCamera() == nullptr) return kScreenSpaceOverlay;
  return mode;
}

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
  scaleFactor = std::max(scaleFactor, kMinimumScale);
  if (std::isnan(scaleFactor) || scaleFactor == root.m_ScaleFactor) return;
  root.m_ScaleFactor = scaleFactor;
  root.UpdateCanvasRectTransform();
  BroadcastFromRoot(Messages::kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit) {
  Canvas& root = GetRootCanvas();
  pixelsPerUnit = std::max(pixelsPerUnit, kMinimumScale);
  if (pixelsPerUnit == root.m_ReferencePixelsPerUnit) return;
  root.m_ReferencePixelsPerUnit = pixelsPerUnit;
  BroadcastFromRoot(Messages::kOnRectTransformDimensionsChange);
}

void Canvas::SetSortingOrder(int16_t order) {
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
  GetGraphicsCallbackArray().Unregister(&Canvas::ReleaseAllGfxResources);
  DestroyCanvasManager();
  ForgetDefaultCanvasMaterial();
}

void Canvas::AddToManager() {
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
  if (cameraTransform->IsChildOf(*canvasTransform)) return;
  const Quaternionf rotation = cameraTransform->GetRotation();
  const Vector3f target =
      cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, m_PlaneDistance));
  const Vector3f position = canvasTransform->GetPosition();
  if (position.x != target.x || position.y != target.y || position.z != target.z) canvasTransform->SetPosition(target);
  const Quaternionf current = canvasTransform->GetRotation();
  if (current.x != rotation.x || current.y != rotation.y || current.z != rotation.z || current.w != rotation.w)
    canvasTransform->SetRotation(rotation);
}

void Canvas::UpdateCanvasRectTransform() {
  if (static_cast<uint32_t>(m_RenderMode) > 1 || m_ParentCanvas != nullptr) return;
  GameObject* gameObject = GetGameObjectPtr();
  RectTransform* rect = gameObject != nullptr ? AsRectTransform(gameObject->GetTransform()) : nullptr;
  if (rect == nullptr) return;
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
  return CanvasSortingBucketSize(rect->GetSizeDelta(), GetRootCanvas().m_SortingBucketNormalizedSize);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Canvas)
