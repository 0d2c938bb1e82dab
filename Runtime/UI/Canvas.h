#pragma once
// The component that owns a tree of UI geometry: every canvas renderer below it is drawn by the nearest
// enabled canvas above it. A root canvas drives its own RectTransform so that a screen-space canvas
// covers the screen (overlay) or the camera's view at the plane distance (camera mode); world-space
// canvases are placed by their transform. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/NamedPPtr.h"

class Camera;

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
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Listed with the canvas manager while enabled and active.
  void AddToManager() override;
  void RemoveFromManager() override;

  // Makes the canvas manager; the clean-up destroys it.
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

  // On the root: at least 0.0001; NaN or the stored value changes nothing. A change refits the root's
  // RectTransform and tells the root's subtree "OnRectTransformDimensionsChange".
  void SetScaleFactor(float scaleFactor);
  void SetReferencePixelsPerUnit(float pixelsPerUnit);
  // Ignored for a nested canvas that does not override sorting.
  void SetSortingOrder(int16_t order);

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

  uint16_t m_DirtyFlags = 0;
  Canvas* m_ParentCanvas = nullptr;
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
