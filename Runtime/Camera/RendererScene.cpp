/*
 * Keeps the drawable renderers in parallel arrays and turns culling results into became-visible
 * and became-invisible calls. InsertEntry and RemoveNow change m_Nodes, m_Bounds and m_Visibility
 * together, so one handle indexes all three. SendBecameInvisible ages the visibility bytes at
 * frame start; after that, culling results arrive through the SceneCulled callback and reach
 * SendBecameVisible. Both raise the iteration depth around their calls into renderers, so an
 * EraseEntry made from inside one is queued in m_DeferredRemovals and carried out later by
 * ApplyDeferredRemovals.
 */
#include "Runtime/Camera/RendererScene.h"

#include <algorithm>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

RendererScene* gRendererScene = nullptr;

void SceneCulled(void* cullingResult, void*) {
  if (gRendererScene != nullptr) gRendererScene->SendBecameVisible(*static_cast<CameraCullingResult*>(cullingResult));
}

void CreateRendererScene(void*) {
  gRendererScene = NewObjectWithLabel<RendererScene>(kMemRenderer, __FILE__, __LINE__);
  GetGlobalCallbacks().CullingResultsCallbacks.Register(&SceneCulled);
}

void DestroyRendererScene(void*) {
  // The callback goes before the scene does, so no culling result can arrive while the scene is
  // being deleted.
  GetGlobalCallbacks().CullingResultsCallbacks.Unregister(&SceneCulled);
  DeleteObjectWithLabel(gRendererScene, kMemRenderer);
  gRendererScene = nullptr;
}

const StaticInitRegistrar gRendererSceneRegistrar(&CreateRendererScene, &DestroyRendererScene, 0, nullptr);

// The downcast holds because InsertEntry, which fills a node's renderer, accepts only a Renderer.
Renderer* AsRenderer(BaseRenderer* renderer) { return static_cast<Renderer*>(renderer); }

}  // namespace

RendererScene& GetRendererScene() {
  // Lazily for code that runs before the static initialisers (and for tools that never run them).
  if (gRendererScene == nullptr) CreateRendererScene(nullptr);
  return *gRendererScene;
}

RendererScene::RendererScene()
    : m_DeferredRemovals(kMemRenderer),
      m_Nodes(kMemRenderer),
      m_Bounds(kMemRenderer),
      m_Visibility(kMemRenderer),
      m_DirtyList(kMemRenderer),
      m_Intermediates(NewObjectWithLabel<IntermediateRendererList>(kMemRenderer, __FILE__, __LINE__)) {}

RendererScene::~RendererScene() { DeleteObjectWithLabel(m_Intermediates, kMemRenderer); }

void RendererScene::ReleaseIntermediates(size_t firstIndex) { m_Intermediates->Clear(firstIndex); }

SceneHandle RendererScene::InsertEntry(Renderer& renderer) {
  if (m_IterationDepth > 0) return kInvalidSceneHandle;
  AABB box;
  renderer.GetWorldAABB(box);
  RendererSceneEntry node = {};
  node.renderer = &renderer;
  node.layer = renderer.GetLayer();
  node.staticIndex = -1;
  // The three pushes belong together, since the returned handle must name the same renderer in
  // every array. The box was read just now, so boundsDirty can start at 0.
  m_Nodes.push_back(node);
  m_Bounds.push_back(box);
  m_Visibility.push_back(0);
  return static_cast<SceneHandle>(m_Nodes.size() - 1);
}

BaseRenderer* RendererScene::EraseEntry(SceneHandle handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= m_Nodes.size()) {
    ORVEX_LOG_ERROR("Invalid SceneHandle");
    return nullptr;
  }
  BaseRenderer* renderer = m_Nodes[static_cast<size_t>(handle)].renderer;
  if (m_IterationDepth > 0) {
    // A second erase of the same handle must not queue it twice: the duplicate would later remove
    // whichever node had moved into the slot.
    if (m_Nodes[static_cast<size_t>(handle)].pendingRemoval == 0) m_DeferredRemovals.push_back(handle);
    m_Nodes[static_cast<size_t>(handle)].pendingRemoval = 1;
    return renderer;
  }
  // Removals deferred earlier go first: an immediate removal moves the last node, which may be one of
  // them, and would leave the deferred list naming the wrong slot.
  if (!m_DeferredRemovals.empty()) {
    // Read before the flush, because a node that was itself pending is gone afterwards and its
    // slot may belong to another renderer.
    const bool alreadyPending = m_Nodes[static_cast<size_t>(handle)].pendingRemoval != 0;
    ApplyDeferredRemovals();
    if (alreadyPending) return renderer;
    // The flush may have moved this renderer. With five nodes and handle 1 deferred, erasing
    // handle 4 first moves node 4 into slot 1, so the handle is now 1 and the old 4 is out of
    // range.
    handle = AsRenderer(renderer)->GetSceneHandle();
  }
  RemoveNow(handle);
  return renderer;
}

// Expects a handle in range. Removing 1 of five nodes copies node 4 into slot 1 in all three
// arrays, tells that renderer its handle is now 1, and drops the last slot. A dirty node is listed
// again under its new handle, as its old entry no longer finds it.
void RendererScene::RemoveNow(SceneHandle handle) {
  const size_t index = static_cast<size_t>(handle);
  const size_t last = m_Nodes.size() - 1;
  if (index != last && m_Nodes[last].renderer != nullptr) {
    m_Nodes[index] = m_Nodes[last];
    m_Bounds[index] = m_Bounds[last];
    // The whole byte moves: collapsing it to "visible or not" would lose the notified bit and send a
    // second "OnBecameVisible" for the same appearance.
    m_Visibility[index] = m_Visibility[last];
    if (m_Nodes[index].boundsDirty != 0) m_DirtyList.push_back(handle);
    AsRenderer(m_Nodes[index].renderer)->SetSceneHandle(handle);
  }
  m_Nodes.pop_back();
  m_Bounds.pop_back();
  m_Visibility.pop_back();
}

void RendererScene::ApplyDeferredRemovals() {
  if (m_DeferredRemovals.empty()) return;
  std::sort(m_DeferredRemovals.begin(), m_DeferredRemovals.end());
  // Highest first, so moving the last node never moves one that is still to be removed.
  for (size_t i = m_DeferredRemovals.size(); i-- > 0;) {
    const SceneHandle handle = m_DeferredRemovals[i];
    if (handle >= 0 && static_cast<size_t>(handle) < m_Nodes.size()) RemoveNow(handle);
  }
  m_DeferredRemovals = dynamic_array<SceneHandle>(kMemRenderer);
}

void RendererScene::MarkBoundsDirty(SceneHandle handle) {
  RendererSceneEntry& node = m_Nodes[static_cast<size_t>(handle)];
  if (node.boundsDirty != 0) return;
  node.boundsDirty = 1;
  m_DirtyList.push_back(handle);
}

void RendererScene::RefreshDirtyBounds() {
  for (const SceneHandle handle : m_DirtyList) {
    // Removals leave old handles in the list. One past the end is skipped here; one whose slot now
    // holds a clean node, or that is listed twice, is skipped by the boundsDirty test below.
    if (handle < 0 || static_cast<size_t>(handle) >= m_Nodes.size()) continue;
    RendererSceneEntry& node = m_Nodes[static_cast<size_t>(handle)];
    if (node.boundsDirty == 0) continue;
    node.renderer->GetWorldAABB(m_Bounds[static_cast<size_t>(handle)]);
    node.boundsDirty = 0;
  }
  m_DirtyList.clear();
}

// Runs once per culling result, so a node may be marked several times in a frame. Only a byte of
// exactly 1 gets the call: 3 means it was also visible last frame, and 5 means an earlier camera
// already caused the call.
void RendererScene::SendBecameVisible(const CameraCullingResult& result) {
  const size_t staticCount = GetStaticNodeCount();
  for (const int list : {kCullStatic, kCullDynamic}) {
    const VisibleIndexArray& visible = result.visible[list];
    const size_t offset = list == kCullDynamic ? staticCount : 0;
    for (int32_t i = 0; i < visible.size; ++i) {
      const size_t index = offset + static_cast<size_t>(visible.indices[i]);
      if (index < m_Visibility.size()) m_Visibility[index] |= kVisibleThisFrame;
    }
  }
  // Callbacks may erase renderers. Deferring that keeps the array length and the indices fixed for
  // the whole loop.
  SetIterating(true);
  for (size_t i = 0; i < m_Visibility.size(); ++i) {
    // A node removed during culling may have lost its renderer already.
    if (m_Visibility[i] != kVisibleThisFrame || m_Nodes[i].pendingRemoval != 0) continue;
    m_Visibility[i] |= kBecameVisibleSent;
    m_Nodes[i].renderer->BecameVisible();
  }
  SetIterating(false);
}

void RendererScene::SendBecameInvisible() {
  SetIterating(true);
  for (size_t i = 0; i < m_Visibility.size(); ++i)
    if (m_Visibility[i] == kVisiblePreviousFrame && m_Nodes[i].pendingRemoval == 0) m_Nodes[i].renderer->BecameInvisible();
  SetIterating(false);
  // This frame's bit becomes the previous frame's and the other bits drop out: 1, 3 and 5 become
  // 2, while 2 becomes 0. A node that stays unseen therefore gets one BecameInvisible at the next
  // frame start, not one every frame.
  for (uint8_t& v : m_Visibility) v = static_cast<uint8_t>((v & kVisibleThisFrame) << 1);
  ApplyDeferredRemovals();
}
