#pragma once
// The flat mirror of every renderer that can be drawn: one node, one world box and one visibility byte
// per renderer, addressed by a scene handle (the index). Removal moves the last node into the hole so
// the arrays stay dense. While callbacks run over visible nodes the scene is "iterating": removals are
// deferred and additions refused. Main thread only; culling jobs read it while the main thread waits.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"

class BaseRenderer;
class IntermediateRendererList;
class Renderer;
struct CameraCullingResult;

using SceneHandle = int32_t;
inline constexpr SceneHandle kInvalidSceneHandle = -1;

struct RendererSceneEntry {
  BaseRenderer* renderer;
  int32_t layer;
  int32_t staticIndex;
  uint16_t lodSource;
  uint16_t lodGroup;
  uint32_t lodMask;
  uint8_t needsCullCallback;
  uint8_t boundsDirty;
  uint8_t pendingRemoval;
};

struct VisibleIndexArray;
// A culling pass's extra filter over one node range: it may drop indices from the visible list.
using SceneCullCallback = void (*)(const RendererSceneEntry* nodes, const AABB* bounds, VisibleIndexArray& visible,
                                   void* userData);

// A view over one node range handed to culling.
struct RendererArrays {
  const AABB* bounds = nullptr;
  const RendererSceneEntry* nodes = nullptr;
  size_t count = 0;
};

// Bits of a node's visibility byte.
enum : uint8_t { kVisibleThisFrame = 1, kVisiblePreviousFrame = 2, kBecameVisibleSent = 4 };

class RendererScene {
 public:
  RendererScene();
  ~RendererScene();

  // -1 while iterating; otherwise appends a node for the renderer and returns its handle.
  SceneHandle InsertEntry(Renderer& renderer);
  // The removed renderer, or null for an invalid handle ("Invalid SceneHandle").
  BaseRenderer* EraseEntry(SceneHandle handle);
  void RefreshDirtyBounds();
  void SetIterating(bool iterating) { m_IterationDepth += iterating ? 1 : -1; }
  bool IsIterating() const { return m_IterationDepth > 0; }
  void ApplyDeferredRemovals();
  // The renderers queued for every camera of the frame; the player loop releases them after it.
  IntermediateRendererList& GetIntermediateRenderers() { return *m_Intermediates; }
  void ReleaseIntermediates(size_t firstIndex);

  // The scene-culled callback: marks the culled camera's visible nodes and sends "OnBecameVisible" to
  // those that just appeared.
  void SendBecameVisible(const CameraCullingResult& result);
  // Frame start: "OnBecameInvisible" to those that left, then this frame becomes the previous one.
  void SendBecameInvisible();

  // Node fields the renderer writes.
  RendererSceneEntry& GetNode(SceneHandle handle) { return m_Nodes[static_cast<size_t>(handle)]; }
  AABB& GetBounds(SceneHandle handle) { return m_Bounds[static_cast<size_t>(handle)]; }
  uint8_t GetVisibility(SceneHandle handle) const { return m_Visibility[static_cast<size_t>(handle)]; }
  // Lists the node's handle for a bounds refresh, once.
  void MarkBoundsDirty(SceneHandle handle);

  size_t GetNodeCount() const { return m_Nodes.size(); }
  // No precomputed-visibility data exists on this platform: the static prefix is always empty.
  size_t GetStaticNodeCount() const { return 0; }
  size_t GetDynamicNodeCount() const { return m_Nodes.size() - GetStaticNodeCount(); }
  RendererArrays GetStaticArrays() const { return {m_Bounds.data(), m_Nodes.data(), 0}; }
  RendererArrays GetDynamicArrays() const {
    return {m_Bounds.data() + GetStaticNodeCount(), m_Nodes.data() + GetStaticNodeCount(), GetDynamicNodeCount()};
  }
  size_t GetDeferredRemovalCount() const { return m_DeferredRemovals.size(); }

 private:
  void RemoveNow(SceneHandle handle);

  dynamic_array<SceneHandle> m_DeferredRemovals;
  dynamic_array<RendererSceneEntry> m_Nodes;
  dynamic_array<AABB> m_Bounds;
  dynamic_array<uint8_t> m_Visibility;
  dynamic_array<SceneHandle> m_DirtyList;
  int32_t m_IterationDepth = 0;
  IntermediateRendererList* m_Intermediates;
};

// Made by a start-up static initialiser, so it exists whenever the engine runs.
RendererScene& GetRendererScene();
