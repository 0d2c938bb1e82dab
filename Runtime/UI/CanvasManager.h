#pragma once
// The process-wide list of the canvases that are sorting roots, in drawing order: overlay canvases by
// sorting order (equal orders keep the order they were enabled in), the others as enabled. It exists
// from the Canvas class's initialisation to its clean-up and fills the canvases' frame steps: fitting
// screen-space canvases, placing camera canvases in front of their cameras, and the will-render step
// (the managed "SendWillRenderCanvases" first). Main thread only.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class Camera;
class Canvas;
class CanvasRenderer;

class CanvasManager {
 public:
  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);
  // Overlay canvases by sorting order, camera canvases farther plane distance first.
  void SortCanvases();
  // The canvas's position, or the list length when it is not listed.
  int32_t GetCanvasIndex(const Canvas& canvas) const;
  const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }
  // Element-list-dirty on every listed canvas and on all canvases nested in them.
  void MarkAllElementListsDirty();

  // Renderers whose state changed since their canvas last synced; a canvas whose game object is not
  // active receives none (its renderers keep their bits until they are recorded again).
  void AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
  void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
  void RemoveDirtySet(Canvas& canvas);
  // Syncs every recorded renderer of the canvas into its element records, in set order, and empties
  // the set.
  void SyncDirtyRenderers(Canvas& canvas);
  size_t GetDirtyRendererCount(Canvas& canvas) const;
  size_t GetDirtySetCount() const { return m_DirtyRenderers.size(); }

 private:
  std::vector<Canvas*> m_Canvases;
  std::map<Canvas*, std::set<CanvasRenderer*>> m_DirtyRenderers;
};

// Null outside the Canvas class's lifetime.
CanvasManager* GetCanvasManagerPtr();
// Makes the manager and fills the canvas hooks of the render pipeline; the clean-up empties them.
void InitializeCanvasManager();
void DestroyCanvasManager();

// The frame steps: every listed canvas fitted; camera canvases placed in front of their cameras; the
// managed will-render event. The player loop's canvas slot takes the first (the manager's set-up fills it).
void UpdateCanvasRectTransformsHook();
void PlaceCameraCanvasesHook();
void WillRenderCanvasesHook();
// The drawing steps: world canvases prepared for every off-screen and on-screen camera, camera canvases
// for their cameras (both with "orvex_GUIZTestMode" 4); the overlays of one display drawn (with 8).
// The manager's set-up gives them to the loop's slots.
void PrepareWorldSpaceCanvasesHook();
void PrepareCameraCanvasesHook();
void RenderOverlayCanvasesHook(int display);
// A camera rendered on demand: its world canvases and the camera canvases it shows.
void PrepareCanvasesForCamera(Camera& camera);
// The depth comparison UI shaders read, in the global shader properties.
void SetGUIZTestMode(float mode);

// The sorting key of a canvas's batches among a camera's renderers: the sorting layer's position and the
// order, each moved into 0..65535.
uint32_t CanvasSortingKey(int32_t sortingLayerPosition, int32_t sortingOrder);
