#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Player/Settings/ScreenManager.h"
#include "Runtime/UI/CanvasManager.h"

namespace {

constexpr float kMinimumScale = 0.0001f;
constexpr int32_t kMaximumBucketSize = 1 << 30;

}  // namespace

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
}

void Canvas::CheckConsistency() {
  Super::CheckConsistency();
  // NaN is raised as well: a stored NaN would divide every size by it.
  if (!(m_ScaleFactor >= 0.001f)) m_ScaleFactor = 0.001f;
  CanvasManager* manager = GetCanvasManagerPtr();
  if (manager != nullptr && GetRenderMode() == kScreenSpaceOverlay) manager->SortCanvases();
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

void Canvas::InitializeClass() { InitializeCanvasManager(); }

void Canvas::CleanupClass() { DestroyCanvasManager(); }

void Canvas::AddToManager() {
  if (CanvasManager* manager = GetCanvasManagerPtr()) manager->AddCanvas(*this);
  m_DirtyFlags |= kBatchesDirty | kElementListDirty;
}

void Canvas::RemoveFromManager() {
  if (CanvasManager* manager = GetCanvasManagerPtr()) manager->RemoveCanvas(*this);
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
