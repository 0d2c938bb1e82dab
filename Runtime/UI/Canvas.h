#pragma once
// The component that owns a tree of UI geometry: every canvas renderer below it is drawn by the nearest
// enabled canvas above it. A root canvas drives its own RectTransform so that a screen-space canvas
// covers the screen (overlay) or the camera's view at the plane distance (camera mode); world-space
// canvases are placed by their transform. Main thread only.
#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedPPtr.h"
#include "Runtime/UI/CanvasBatchGeneration.h"
#include "Runtime/UI/CanvasBatchSorting.h"
#include "Runtime/UI/CanvasElements.h"

#include "Runtime/Camera/IntermediateRenderer.h"

class Camera;
class CanvasRenderer;
class GfxBuffer;
class GfxDevice;
class ShaderPropertySheet;
struct VertexDeclaration;
class Transform;

// What fitting a screen-space canvas to its screen or camera gives: the RectTransform's size delta and
// the transform's local scale.
struct CanvasFit {
  Vector2f sizeDelta;
  Vector3f localScale;
};

// The view a root screen-space canvas covers: (width, height) in pixels, and for camera mode the camera's
// projection. scaleFactor is the root's, at least 0.0001 as its setter stores it.
struct CanvasFitInput {
  bool overlay;
  float width, height;
  float scaleFactor;
  bool orthographic;
  float orthographicSize;
  float fieldOfView;  // vertical, degrees
  float planeDistance;
};
CanvasFit ComputeCanvasFit(const CanvasFitInput& input);

// The sorting bucket size in pixels of a canvas whose RectTransform has the given size delta: the larger
// side times the normalized size (0 meaning 0.1), at least 1. Sizes read from files may be huge or not
// numbers: the result stays within [1, 2^30] and a NaN product gives 1.
int32_t CanvasSortingBucketSize(const Vector2f& sizeDelta, float normalizedSize);

class Canvas : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDCanvas;
  static constexpr int kSerializedVersion = 2;
  static constexpr uint32_t kCameraMetaFlags = 2048;
  static constexpr uint32_t kSortingMetaFlags = 1;

  enum RenderMode : int32_t { kScreenSpaceOverlay = 0, kScreenSpaceCamera = 1, kWorldSpace = 2 };
  // The dirty flags.
  static constexpr uint16_t kBatchesDirty = 2;
  static constexpr uint16_t kElementListDirty = 4;

  Canvas(MemLabel label, CreationMode mode) : Behaviour(label, mode) {}
  ~Canvas() override;

  int GetClassID() const override { return kClassIDCanvas; }
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void ReleaseBeforeDestroy() override;
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Listed with the canvas manager while enabled and active.
  void AddToManager() override;
  void RemoveFromManager() override;

  // Registers the message handlers and makes the canvas manager; the clean-up destroys it.
  static void InitializeClass();
  static void CleanupClass();

  Canvas* GetParentCanvas() const { return m_ParentCanvas; }
  Canvas& GetRootCanvas();
  const Canvas& GetRootCanvas() const;
  // The root's mode, except that camera mode without a live camera counts as overlay.
  int32_t GetRenderMode() const;
  Camera* GetCamera() const;
  bool GetPixelPerfect() const;
  int32_t GetSortingLayerID() const;
  int32_t GetSortingOrder() const;
  int32_t GetTargetDisplay() const { return GetRootCanvas().m_TargetDisplay; }
  float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
  float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
  uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
  void MarkDirty(uint16_t flags) { m_DirtyFlags |= flags; }
  // The nearest canvas up the chain, this one included, that has no parent or overrides sorting.
  Canvas& GetSortingRoot();
  // Sets element-list-dirty on this canvas and each one up the chain, stopping after the first that
  // has at least one element record.
  void MarkElementListDirtyUpToFilled();
  const std::vector<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
  float GetNestedPosition() const { return m_NestedPosition; }
  float GetInheritedGroupAlpha() const;
  int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }

  // The element store: renderers attach their slots during the rebuild and write their records while
  // the canvas syncs them.
  int32_t AttachSlot(CanvasElementSlot& slot);
  void DetachSlot(CanvasElementSlot& slot);
  CanvasElement& GetElement(int32_t index) { return m_Elements[static_cast<size_t>(index)]; }
  int32_t GetElementCount() const { return static_cast<int32_t>(m_Elements.size()); }
  int32_t GetSlotCount() const { return static_cast<int32_t>(m_Slots.size()); }
  void AddToTotals(int64_t vertices, int64_t indices);
  uint32_t GetVertexTotal() const { return m_VertexTotal; }
  uint32_t GetIndexTotal() const { return m_IndexTotal; }
  const Matrix4x4f& GetRootWorldToLocal() const { return m_RootWorldToLocal; }

  // The bounds of everything drawn under this canvas, nested canvases included (empty: +infinity and
  // -infinity corners).
  void GetBounds(Vector3f& min, Vector3f& max);
  // These wait for a generation still running on jobs.
  const CanvasBatches& GetBatches() {
    WaitForGeometryJob();
    return m_Batches;
  }
  // The written vertices and indices of a canvas generating without a graphics device (with one, they
  // go straight into its buffers and these stay empty).
  const std::vector<uint8_t>& GetVertexBytes() {
    WaitForGeometryJob();
    return m_VertexBytes;
  }
  const std::vector<uint8_t>& GetIndexBytes() {
    WaitForGeometryJob();
    return m_IndexBytes;
  }
  // Waits for the generation's jobs and the device's geometry job (which unmaps the buffers), then gives
  // the draw calls their property sheets. Every change of the records or the batch data comes after it.
  void WaitForGeometryJob();
  // One property sheet per draw call: "_MainTex", "_TextureSampleAdd", "_UseClipRect", "_ClipRect".
  const ShaderPropertySheet* GetDrawCallProperties(size_t drawCall) {
    WaitForGeometryJob();
    return m_DrawCallSheets[drawCall];
  }
  GfxBuffer* GetVertexBuffer() {
    WaitForGeometryJob();
    return m_VertexBuffer;
  }
  GfxBuffer* GetIndexBuffer() {
    WaitForGeometryJob();
    return m_IndexBuffer;
  }

  // Drawing. An overlay draws its ranges itself in screen pixels, its nested canvases at their markers;
  // camera and world canvases hand each range to the camera as a batch renderer.
  void RenderOverlay();
  void PrepareForCamera(Camera* camera, int32_t& counter, bool allCameras);
  // The orthographic projection of the screen times the root canvas's local-to-world matrix.
  Matrix4x4f GetOverlayProjection() const;
  // Deletes the device buffers and sheets; the canvas rebuilds everything next frame.
  void ReleaseGfxResources();
  static void ReleaseAllGfxResources();

  // On the root: at least 0.0001; NaN or the stored value changes nothing. A change refits the root's
  // RectTransform and tells the root's subtree "OnRectTransformDimensionsChange".
  void SetScaleFactor(float scaleFactor);
  void SetReferencePixelsPerUnit(float pixelsPerUnit);
  // Ignored for a nested canvas that does not override sorting.
  void SetSortingOrder(int16_t order);
  // Ignored for an overlay and for a nested canvas that does not override sorting; an unknown layer
  // is stored as 0.
  void SetSortingLayerID(int32_t id);
  // Ignored for a root canvas: moves a nested canvas between its parent's nested list and the
  // manager's list.
  void SetOverrideSorting(bool value);

  void UpdateParentCanvas();
  void OnTransformChanged(int32_t mask);
  void OnCanvasHierarchyChanged();
  // The per-frame step: fit, rebuild the element list when it is dirty, sync the dirty renderers and
  // generate the batches when they are dirty; then the nested canvases.
  void UpdateBatches(bool refit);
  void RebuildRenderElements();

  // Fits a root screen-space canvas's RectTransform to its screen or camera; nested and world canvases
  // are left as they are.
  void UpdateCanvasRectTransform();
  // A root camera-mode canvas moves to plane distance along its camera's forward axis and takes the
  // camera's rotation, unless the camera sits below the canvas.
  void PlaceInFrontOfCamera();
  int32_t GetSortingBucketSize() const;

  int32_t m_RenderMode = kWorldSpace;
  NamedPPtr<"PPtr<Camera>"> m_Camera;
  float m_PlaneDistance = 100.0f;
  bool m_PixelPerfect = false;
  bool m_ReceivesEvents = true;
  bool m_OverrideSorting = false;
  bool m_OverridePixelPerfect = false;
  float m_SortingBucketNormalizedSize = 0.0f;
  int32_t m_SortingLayerID = 0;
  int16_t m_SortingOrder = 0;
  int8_t m_TargetDisplay = 0;

 private:
  void BroadcastFromRoot(const MessageIdentifier& message);
  void BroadcastHierarchyChanged();
  void RefreshRootWorldToLocal();
  void RefreshSortingLayerValue();
  void ClearElementStore();
  void CollectRenderElements(Transform& transform, int32_t& counter);
  static void AssignRenderOrder(Canvas& root);
  static void NumberCanvas(Canvas& canvas, int32_t& counter);
  void LeavePlace();
  void TakePlace();
  void MarkBoundsDirtyUpChain();
  // Schedules the generation: preparation ranges with their combine step, the sort, the batches, and
  // the device's geometry job writing into the mapped buffers once the batches are built.
  void ScheduleBatchGeneration(float alpha);
  void EnsureGeometryBuffers(GfxDevice& device);
  void FinishGeometryJob();
  void WriteGeometryOnMainThread();
  void BuildDrawCallProperties();
  void DrawBatchRange(const CanvasBatchRange& range);
  void CreateBatchRenderer(const CanvasBatchRange& range, const Matrix4x4f& matrix, int32_t layer, Camera* camera);
  void ReleaseBatchData();

  uint16_t m_DirtyFlags = 0;
  Matrix4x4f m_RootWorldToLocal = Matrix4x4f::identity;
  dynamic_array<CanvasElementSlot*> m_Slots{kMemRenderer};
  std::vector<CanvasElement> m_Elements;
  uint32_t m_VertexTotal = 0, m_IndexTotal = 0;
  CanvasBatches m_Batches;
  // The written vertices and indices of the last generation when there is no device to write into.
  std::vector<uint8_t> m_VertexBytes, m_IndexBytes;
  // Eight slots per element: a preparation range writes its items from its first element's slot on, and
  // the combine step moves them to the front. Uninitialised, so that a large canvas pays only for the
  // slots it fills.
  dynamic_array<CanvasBatchItem> m_Items{kMemRenderer};
  dynamic_array<CanvasSortItem> m_SortItems{kMemRenderer};
  dynamic_array<CanvasMeshView> m_MeshViews{kMemRenderer};
  std::vector<CanvasSortRecord> m_SortRecords;
  std::vector<const CanvasBatchItem*> m_Sorted;
  Vector3f m_BatchMin{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::infinity()};
  Vector3f m_BatchMax{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()};
  // The generation's record: what its jobs read besides the element records, taken on the main thread
  // when it is scheduled, and what each step hands the next.
  struct RangeResult {
    uint32_t visible;
    Vector3f min, max;
  };
  enum GeometryTarget : uint8_t {
    kOwnBytes,      // no device: the build step writes into the canvas's own bytes
    kDeviceJob,     // the device's geometry job writes into the buffers it mapped
    kMappedByMain,  // behind a client that runs the device elsewhere: written after the wait
  };
  struct GenerationJob {
    float alpha = 1.0f;
    bool screenSpace = false;
    bool linear = false;
    int32_t pixelBucketSize = 1;
    float normalizedBucketSize = 0.1f;
    bool pending = false;
    bool unmapped = false;
    GeometryTarget target = kOwnBytes;
    int32_t rangeCount = 0;
    uint32_t visible = 0;
    JobRange ranges[kMaxJobRanges];
    // Where each range's items start: after every item the ranges before it could make, so that when
    // all are drawn the ranges' items already lie one after another.
    uint32_t firstSlots[kMaxJobRanges];
    RangeResult results[kMaxJobRanges];
    GeometryJobData geometry{};
    GeometryJobOutput output{};
  };
  friend struct CanvasGenerationSteps;
  GenerationJob m_Job;
  std::vector<uint8_t> m_LoadedMaterials;  // per element, bit k for its submesh k
  JobFence m_PrepareFence, m_SortFence;
  JobFence m_BatchFence;  // the build step's: the last of the chain on the job threads
  // The device's geometry job in flight (0: none), from that device's handle allocator.
  uint32_t m_GeometryJobHandle = 0;
  GfxDevice* m_GeometryJobDevice = nullptr;
  Canvas* m_ParentCanvas = nullptr;
  float m_NestedPosition = 0.0f;
  Vector3f m_BoundsMin, m_BoundsMax;
  bool m_BoundsDirty = true;
  int16_t m_SortingLayerValue = 0;
  std::vector<Canvas*> m_NestedCanvases;
  GfxBuffer* m_VertexBuffer = nullptr;
  GfxBuffer* m_IndexBuffer = nullptr;
  size_t m_VertexBufferSize = 0, m_IndexBufferSize = 0;
  VertexDeclaration* m_Declaration = nullptr;
  // Reused by later generations; only grows.
  std::vector<ShaderPropertySheet*> m_DrawCallSheets;
  AssetUserList m_BatchRenderers;
  float m_ScaleFactor = 1.0f;
  float m_ReferencePixelsPerUnit = 100.0f;
  bool m_RefitRectTransform = false;
};

template <class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_RenderMode, "m_RenderMode");
  transfer.Transfer(m_Camera, "m_Camera", kCameraMetaFlags);
  transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
  transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
  transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
  transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
  transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
  transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
  transfer.Align();
  transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kSortingMetaFlags);
  transfer.Transfer(m_SortingOrder, "m_SortingOrder", kSortingMetaFlags);
  transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kSortingMetaFlags);
}
