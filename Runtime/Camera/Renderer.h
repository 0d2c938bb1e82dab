#pragma once
// The abstract scene component every concrete renderer derives from: the material list, the static-batch
// subset indices, the sorting layer and order, the layout shared by every renderer class, and the
// renderer's membership in the renderer scene. An enabled renderer does not enter the scene at once: it
// waits on a pending list that is brought up to date once per frame and before every camera culls.
// Main thread only.
#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/PendingRenderers.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"
#include "Runtime/Objects/NamedPPtr.h"

class Transform;

using MaterialRef = NamedPPtr<"PPtr<Material>">;

class Renderer : public Component, public BaseRenderer {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDRenderer;
  static constexpr int kSerializedVersion = 1;
  // The bit a script component sets in the game object's message mask when it implements
  // "OnWillRenderObject".
  static constexpr uint32_t kWillRenderObjectMessageBit = 0x10;

  Renderer(RendererType type, MemLabel label, CreationMode mode);
  ~Renderer() override;

  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void SmartReset() override;
  void ReleaseBeforeDestroy() override;
  int GetClassID() const override { return kClassIDRenderer; }
  void SupportedMessagesDidChange(uint32_t mask) override;
  void Deactivate(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Class set-up: the transform and layer handlers, and the hidden identity placement transform.
  static void InitializeClass();
  static void PostInitializeClass();
  static void CleanupClass();

  // The BaseRenderer operations.
  void BecameVisible() override;
  void BecameInvisible() override;
  int32_t GetLayer() const override;
  int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
  int32_t GetMaterial(int32_t slot) const override { return m_Materials[static_cast<size_t>(slot)].GetInstanceID(); }
  int32_t GetSubsetIndex(int32_t slot) const override;
  void UpdateTransformInfo() override;

  // Local bounds: the subclass computes them.
  virtual void UpdateLocalAABB() {}

  // Scene membership.
  void SetEnabled(bool enabled);
  bool GetEnabled() const { return m_Enabled; }
  void SetRenderable(bool renderable);
  bool ShouldBeInScene() const;
  void SetPendingUpdate(bool pending);
  bool IsPendingUpdate() const { return m_PendingNode.IsInList(); }
  virtual void UpdateSceneRegistration();
  virtual void AddToScene();
  virtual void RemoveFromScene();
  void RefreshSceneNode();
  void UpdateLODInScene();
  SceneHandle GetSceneHandle() const { return m_SceneHandle; }
  void SetSceneHandle(SceneHandle handle) { m_SceneHandle = handle; }
  bool IsInScene() const { return m_SceneHandle != kInvalidSceneHandle; }

  // Dirty marking and placement.
  void SetDirtyInScene();
  void SetTransformDirty();
  Transform* GetPlacementTransform() const;
  void OnLayersChanged();

  // Materials and subsets.
  void SetMaterialCount(int32_t count);
  void SetMaterial(int32_t materialInstanceID, int32_t slot) {
    m_Materials[static_cast<size_t>(slot)] = MaterialRef(materialInstanceID);
  }
  virtual void SetSubsetIndex(int32_t slot, int32_t value);
  void SyncSubsetIndicesToMaterials();
  void ClearSubsetIndices();
  const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
  bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }
  void SetStaticBatchRoot(int32_t transformInstanceID) { m_StaticBatchRoot = transformInstanceID; }

  // Per-renderer shader property overrides, shared copy-on-write with render nodes in flight.
  ShaderPropertySheet& GetOrCreateCustomProperties();
  void ClearCustomProperties();

  void SetSortingOrder(int16_t order);
  int16_t GetSortingOrder() const { return m_SortingOrder; }
  int32_t GetSortingLayerID() const { return m_SortingLayerID; }
  void SetSortingLayerID(int32_t id) { m_SortingLayerID = id; }
  int16_t GetSortingLayer() const { return m_SortingLayer; }
  void SetLightProbeUsage(int32_t usage) { m_LightProbeUsage = usage; }

  IntrusiveListNode<Renderer>& GetPendingNode() { return m_PendingNode; }

 private:
  bool HasActiveGameObject() const;

  SceneHandle m_SceneHandle;
  dynamic_array<MaterialRef> m_Materials;
  dynamic_array<uint32_t> m_SubsetIndices;
  int32_t m_StaticBatchRoot;
  void* m_LODGroup;
  IntrusiveListNode<Renderer> m_PendingNode;
  bool m_Enabled;
  bool m_IsRenderable;
  int32_t m_SortingLayerID;
  int16_t m_SortingOrder;
  int16_t m_SortingLayer;
};

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Enabled, "m_Enabled", 1);
  transfer.Align();
  transfer.Transfer(m_CastShadows, "m_CastShadows");
  transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
  transfer.Align();
  transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
  transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
  transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0xA00001);
  transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", 0xA00001);
  transfer.Transfer(m_Materials, "m_Materials");
  transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
  NamedPPtr<"PPtr<Transform>"> staticBatchRoot(m_StaticBatchRoot);
  transfer.Transfer(staticBatchRoot, "m_StaticBatchRoot", 1);
  m_StaticBatchRoot = staticBatchRoot.GetInstanceID();
  // Stored as a flag: usage 1 (interpolated probes) or not.
  bool useLightProbes = m_LightProbeUsage == 1;
  transfer.Transfer(useLightProbes, "m_UseLightProbes");
  if constexpr (transfer_detail::StoresReferencesBack<TransferFunction>()) m_LightProbeUsage = useLightProbes ? 1 : 0;
  transfer.Align();
  transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
  NamedPPtr<"PPtr<Transform>"> probeAnchor(m_ProbeAnchor);
  transfer.Transfer(probeAnchor, "m_ProbeAnchor");
  m_ProbeAnchor = probeAnchor.GetInstanceID();
  transfer.Align();
  transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
  transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
  transfer.Align();
}
