/*
 * Keeps a camera's placement, lens and viewport state and derives its matrices, point conversions
 * and rendering path from it. Setters and transform messages mostly just mark matrices dirty; the
 * getters rebuild them on the next request, and the view-projection getter pulls the other two
 * through their own getters. A pair of flags tells whether the view and projection follow the
 * transform and the settings or were set by hand, in which case they are returned as given. The
 * pixel viewport, taken from the target texture, display or screen, feeds both the aspect ratio
 * and the point conversions. The camera is listed with the CameraManager when added, taken out on
 * removal or destruction, and listed anew when a load or a new target may change its place.
 */
#include "Runtime/Camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Displays.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/RenderTexture.h"

namespace {

// Matches the message handler signature, so the index and the message data go unused.
// InitializeClass registers it for the camera's class, which is why the receiver can be cast
// without a check.
void HandleTransformChanged(Object* receiver, int32_t, MessageData*) {
  static_cast<Camera*>(receiver)->OnTransformChanged();
}

// Treats v as a column vector and keeps the resulting w, so the caller can do the perspective
// divide itself.
Vector4f MultiplyVector4(const Matrix4x4f& m, const Vector4f& v) {
  Vector4f r;
  for (int row = 0; row < 4; ++row)
    r[row] = m.Get(row, 0) * v.x + m.Get(row, 1) * v.y + m.Get(row, 2) * v.z + m.Get(row, 3) * v.w;
  return r;
}

// One hook shared by all cameras; null until one is set.
CameraGUILayerHook gGUILayerHook = nullptr;

}  // namespace

void SetCameraGUILayerHook(CameraGUILayerHook hook) { gGUILayerHook = hook; }
CameraGUILayerHook GetCameraGUILayerHook() { return gGUILayerHook; }

// The dirty flags start true, so the first call of each matrix getter builds from the transform
// and the settings.
Camera::Camera(MemLabel label, CreationMode mode)
    : Behaviour(label, mode),
      m_ClearFlags(kClearSkybox),
      m_BackGroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f),
      m_NormalizedViewPortRect(0.0f, 0.0f, 1.0f, 1.0f),
      m_NearClip(0.3f),
      m_FarClip(1000.0f),
      m_FieldOfView(60.0f),
      m_Orthographic(false),
      m_OrthographicSize(5.0f),
      m_Depth(0.0f),
      m_RenderingPath(kPathUsePlayerSettings),
      m_TargetDisplay(0),
      m_TargetEye(3),
      m_HDR(false),
      m_OcclusionCulling(true),
      m_StereoConvergence(10.0f),
      m_StereoSeparation(0.022f),
      m_StereoMirrorMode(false),
      m_EventMask(0xFFFFFFFFu),
      m_MeasuredVelocity(0.0f, 0.0f, 0.0f),
      m_PreviousRenderPosition(0.0f, 0.0f, 0.0f),
      m_PerLayerCullDistances{},
      m_SphericalLayerCulling(false),
      m_Aspect(1.0f),
      m_TransparentSortKind(0),
      m_DepthTextureMode(0),
      m_CameraKind(1),
      m_WorldToCameraDirty(true),
      m_ProjectionDirty(true),
      m_ViewProjectionDirty(true),
      m_NonObliqueProjectionDirty(true),
      m_ViewFromTransform(true),
      m_ProjectionFromSettings(true),
      m_NonObliqueFromSettings(true),
      m_AspectFromRect(true),
      m_RenderInProgress(false),
      m_CullInProgress(false),
      m_QueuedRenderers(NewObjectWithLabel<IntermediateRendererList>(kMemRenderer, __FILE__, __LINE__)) {
  // All 32 bits set: the camera starts out seeing every layer.
  m_CullingMask.m_Bits = 0xFFFFFFFFu;
  // SaveMatrices copies the fields without rebuilding them, so they need defined values even
  // before the first getter runs.
  for (Matrix4x4f* m : {&m_WorldToCameraMatrix, &m_ProjectionMatrix, &m_ViewProjectionMatrix,
                        &m_NonObliqueProjectionMatrix, &m_StereoViewMatrices[0], &m_StereoViewMatrices[1],
                        &m_StereoProjectionMatrices[0], &m_StereoProjectionMatrices[1]})
    m->SetIdentity();
}

// The camera owns this list. The label must be the one it was allocated with in the constructor.
Camera::~Camera() { DeleteObjectWithLabel(m_QueuedRenderers, kMemRenderer); }

void Camera::ClearIntermediateRenderers(size_t firstIndex) { m_QueuedRenderers->Clear(firstIndex); }

// A component and callback pair is accepted once across both lists. A filter already registered as
// opaque is therefore ignored when added again as a final one; to move it, remove it first.
void Camera::AddImageFilter(const ImageFilterEntry& entry) {
  for (const dynamic_array<ImageFilterEntry>* list : {&m_ImageFilters.opaqueFilters, &m_ImageFilters.finalFilters})
    for (const ImageFilterEntry& existing : *list)
      if (existing.component == entry.component && existing.callback == entry.callback) return;
  (entry.afterOpaque ? m_ImageFilters.opaqueFilters : m_ImageFilters.finalFilters).push_back(entry);
}

// Looks through both lists, as the caller does not say which one holds the filter. AddImageFilter
// keeps a pair unique, so the first match is enough, and returning right after the erase avoids
// going on with a shifted index.
void Camera::RemoveImageFilter(Object* component, ImageFilterEntry::Callback callback) {
  for (dynamic_array<ImageFilterEntry>* list : {&m_ImageFilters.opaqueFilters, &m_ImageFilters.finalFilters})
    for (size_t i = 0; i < list->size(); ++i)
      if ((*list)[i].component == component && (*list)[i].callback == callback) {
        list->erase(list->begin() + i);
        return;
      }
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Camera)

void Camera::InitializeClass() {
  // Without this message a moved camera would keep its old view matrix, since
  // GetWorldToCameraMatrix rebuilds only when marked dirty.
  GameObject::RegisterMessageHandler(kClassIDCamera, Messages::kOnTransformChanged, &HandleTransformChanged,
                                     kMessageParamInt);
}

// Repeats the constructor's defaults for the fields it touches; change a default in both places.
void Camera::Reset() {
  Super::Reset();
  m_ClearFlags = kClearSkybox;
  m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
  m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
  m_NearClip = 0.3f;
  m_FarClip = 1000.0f;
  m_FieldOfView = 60.0f;
  m_Orthographic = false;
  m_OrthographicSize = 5.0f;
  m_Depth = 0.0f;
  m_RenderingPath = kPathUsePlayerSettings;
  m_TargetTexture = {};
  m_TargetDisplay = 0;
  m_TargetEye = 3;
  m_HDR = false;
  m_Aspect = 1.0f;
  // The marks lead to a rebuild only while the view follows the transform and the projection
  // follows the settings. A matrix set by hand stays.
  m_WorldToCameraDirty = m_ProjectionDirty = m_ViewProjectionDirty = true;
}

void Camera::CheckConsistency() {
  Super::CheckConsistency();
  m_RenderingPath = std::clamp(m_RenderingPath, static_cast<int32_t>(kPathUsePlayerSettings),
                               static_cast<int32_t>(kPathDeferredShading));
  // A perspective projection needs a near plane in front of the eye; an orthographic one may have
  // it at zero or behind. The near plane is settled first because the far plane is measured from
  // it: near 0 and far 0 become 0.01 and 0.02.
  if (!m_Orthographic && m_NearClip < 0.01f) m_NearClip = 0.01f;
  if (m_FarClip < m_NearClip + 0.01f) m_FarClip = m_NearClip + 0.01f;
}

void Camera::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // A live camera's depth or target may have changed: it takes its place again.
  if ((mode & 1) == 0 && IsAddedToManager()) {
    if (CameraManager* manager = GetCameraManager()) {
      manager->UnregisterCamera(*this);
      manager->RegisterCamera(*this);
    }
  }
  // Loading writes the fields directly, without the setters that would mark the matrices.
  m_WorldToCameraDirty = m_ProjectionDirty = m_ViewProjectionDirty = true;
  m_NonObliqueProjectionDirty = true;
  // An aspect ratio fixed through SetAspect is left alone.
  if (m_AspectFromRect) RecomputeAspect();
}

// With two displays, indices 0 and 1 pass while 2 and -1 fail. AddToManager switches off a camera
// that fails.
bool Camera::HasExistingDisplay() const {
  // A stored index below 0 names no display: such a camera must not render anywhere.
  return m_TargetDisplay >= 0 && m_TargetDisplay < GetDisplayCount();
}

void Camera::AddToManager() {
  if (CameraManager* manager = GetCameraManager()) manager->RegisterCamera(*this);
  if (m_AspectFromRect) RecomputeAspect();
  // Movement is measured from where the camera stands now, so that being added far from the origin
  // does not count as a jump.
  m_PreviousRenderPosition = GetPosition();
  m_MeasuredVelocity = Vector3f(0.0f, 0.0f, 0.0f);
  if (!HasExistingDisplay()) SetEnabled(false);
}

// A camera destroyed without being disabled first must not stay listed.
void Camera::ReleaseBeforeDestroy() {
  m_CommandBuffers.RemoveAll();
  if (CameraManager* manager = GetCameraManager()) manager->UnregisterCamera(*this);
  Super::ReleaseBeforeDestroy();
}

void Camera::RemoveFromManager() {
  if (CameraManager* manager = GetCameraManager()) manager->UnregisterCamera(*this);
}

// Returns null when no texture is set, when the ID resolves to nothing, and when it names an
// object of another class. GetScreenViewportRect relies on that last check for its cast to
// RenderTexture.
Object* Camera::GetTargetTexture() const {
  const int32_t id = m_TargetTexture.GetInstanceID();
  if (id == 0) return nullptr;
  Object* target = ResolvePPtr(&id);
  return target != nullptr && IsDerivedFrom(target->GetCachedClassID(), kClassIDRenderTexture) ? target : nullptr;
}

// Slots 1 and 2 are answered from live state before the range check; the others come from the draw
// context's table. A slot outside the table gives null.
Object* Camera::GetBuiltinTarget(int32_t slot) const {
  if (slot == 2) return m_CurrentTarget;
  if (slot == 1) return RenderTexture::GetActive(0);
  if (slot < 0 || slot >= kBuiltinTargetSlotCount) return nullptr;
  return m_DrawContext.builtinTargets[slot];
}

// Setting the current target again does nothing, which spares the camera a new registration. The
// aspect is recomputed first because the pixel viewport now has the new target's size.
void Camera::SetTargetTexture(Object* renderTexture) {
  const int32_t id = renderTexture != nullptr ? renderTexture->GetInstanceID() : 0;
  if (id == m_TargetTexture.GetInstanceID()) return;
  m_TargetTexture = NamedPPtr<"PPtr<RenderTexture>">(id);
  if (m_AspectFromRect) RecomputeAspect();
  // A camera that is not listed yet is registered with this target later, by AddToManager.
  if (!IsAddedToManager()) return;
  if (CameraManager* manager = GetCameraManager()) {
    manager->UnregisterCamera(*this);
    manager->RegisterCamera(*this);
  }
}

// Matrices

const Matrix4x4f& Camera::GetWorldToCameraMatrix() {
  // With a view set by hand the dirty mark is left standing and the stored matrix returned; the
  // mark takes effect once ResetWorldToCameraMatrix gives control back to the transform.
  if (m_WorldToCameraDirty && m_ViewFromTransform) {
    Matrix4x4f flip;
    // View space looks down negative Z while the transform looks along positive Z, so a point 5
    // units ahead gets view z = -5.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // The variant without scale keeps a scaled object from stretching the view. With no transform
    // the flip alone remains, which is a camera at the origin.
    if (transform != nullptr) flip.MultiplyInPlace(transform->GetWorldToLocalMatrixNoScale());
    m_WorldToCameraMatrix = flip;
    m_WorldToCameraDirty = false;
  }
  return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() {
  if (m_ProjectionDirty && m_ProjectionFromSettings) {
    BuildProjectionMatrix(m_ProjectionMatrix, m_NearClip, m_FarClip, m_FieldOfView, m_Aspect);
    m_ProjectionDirty = false;
  }
  return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetViewProjectionMatrix() {
  // The product has its own mark, so whatever changes the view or the projection must set it too.
  // Going through both getters refreshes stale factors first; the order projection times view
  // takes a world point to view space and then to clip space.
  if (m_ViewProjectionDirty) {
    Matrix4x4f product = GetProjectionMatrix();
    product.MultiplyInPlace(GetWorldToCameraMatrix());
    m_ViewProjectionMatrix = product;
    m_ViewProjectionDirty = false;
  }
  return m_ViewProjectionMatrix;
}

// Uses the general inverse because a view set by hand need not be a plain rotation and
// translation. A matrix that cannot be inverted gives identity.
Matrix4x4f Camera::GetInverseViewMatrix() {
  Matrix4x4f inverse;
  if (!InvertMatrix4x4Full(GetWorldToCameraMatrix(), inverse)) inverse.SetIdentity();
  return inverse;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() { return GetInverseViewMatrix(); }

// From here on the transform no longer moves the view, until ResetWorldToCameraMatrix is called.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix) {
  m_WorldToCameraMatrix = matrix;
  m_ViewFromTransform = false;
  m_ViewProjectionDirty = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix) {
  m_ProjectionMatrix = matrix;
  m_ProjectionFromSettings = false;
  m_ViewProjectionDirty = true;
  // An oblique near plane tilts row 2; only a straight projection serves as the non-oblique one.
  if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f) {
    // After an oblique matrix the earlier straight projection, or the one built from the settings,
    // goes on serving GetNonObliqueProjectionForNear.
    m_NonObliqueProjectionMatrix = matrix;
    m_NonObliqueFromSettings = false;
  }
}

void Camera::ResetWorldToCameraMatrix() {
  m_ViewFromTransform = true;
  m_WorldToCameraDirty = m_ViewProjectionDirty = true;
}

// Both flags go back, since SetProjectionMatrix may have cleared both.
void Camera::ResetProjectionMatrix() {
  m_ProjectionFromSettings = true;
  m_NonObliqueFromSettings = true;
  MarkProjectionDirty();
}

// Copies the stored matrices without refreshing them. A stale one does no harm: it follows the
// transform or the settings, so RestoreMatrices has it rebuilt, while one set by hand is exact as
// stored.
void Camera::SaveMatrices(SavedMatrices& out) const {
  out.worldToCamera = m_WorldToCameraMatrix;
  out.projection = m_ProjectionMatrix;
  out.nonObliqueProjection = m_NonObliqueProjectionMatrix;
  out.viewFromTransform = m_ViewFromTransform;
  out.projectionFromSettings = m_ProjectionFromSettings;
  out.nonObliqueFromSettings = m_NonObliqueFromSettings;
}

void Camera::RestoreMatrices(const SavedMatrices& saved) {
  m_WorldToCameraMatrix = saved.worldToCamera;
  m_ProjectionMatrix = saved.projection;
  m_NonObliqueProjectionMatrix = saved.nonObliqueProjection;
  m_ViewFromTransform = saved.viewFromTransform;
  m_ProjectionFromSettings = saved.projectionFromSettings;
  m_NonObliqueFromSettings = saved.nonObliqueFromSettings;
  // The transform or the settings may have changed since the save, and the view-projection product
  // was not saved at all.
  m_WorldToCameraDirty = m_ProjectionDirty = m_ViewProjectionDirty = m_NonObliqueProjectionDirty = true;
}

// The orthographic size is half the view's height: size 5 at an aspect of 16:9 spans -5 to 5
// vertically and about -8.89 to 8.89 horizontally. The field of view plays no part there.
void Camera::BuildProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fov, float aspect) const {
  if (m_Orthographic) {
    const float s = m_OrthographicSize;
    out.SetOrtho(-s * m_Aspect, s * m_Aspect, -s, s, nearPlane, farPlane);
  } else {
    out.SetPerspective(fov, aspect, nearPlane, farPlane);
  }
}

// For a projection set by hand the near clip setting may not match, so the distance is read back
// from the matrix.
float Camera::GetEffectiveNearPlane() const {
  if (m_ProjectionFromSettings) return m_NearClip;
  const Matrix4x4f& m = m_ProjectionMatrix;
  // The formula below holds for a centred, straight projection; a shifted, skewed or oblique one
  // falls back to the setting.
  if (m.Get(0, 1) != 0.0f || m.Get(0, 2) != 0.0f || m.Get(1, 0) != 0.0f || m.Get(1, 2) != 0.0f ||
      m.Get(2, 0) != 0.0f || m.Get(2, 1) != 0.0f)
    return m_NearClip;
  // The near plane is row 3 plus row 2. For a perspective matrix with near 1 and far 3, row 2 ends
  // in (-2, -3) and row 3 in (-1, 0); the sum (-3, -3) gives 3 / 3 = 1.
  const Vector3f n(m.Get(3, 0) + m.Get(2, 0), m.Get(3, 1) + m.Get(2, 1), m.Get(3, 2) + m.Get(2, 2));
  return -(m.Get(3, 3) + m.Get(2, 3)) / Magnitude(n);
}

float Camera::GetEffectiveFarPlane() const {
  if (m_ProjectionFromSettings) return m_FarClip;
  const Matrix4x4f& m = m_ProjectionMatrix;
  if (m.Get(0, 1) != 0.0f || m.Get(0, 2) != 0.0f || m.Get(1, 0) != 0.0f || m.Get(1, 2) != 0.0f ||
      m.Get(2, 0) != 0.0f || m.Get(2, 1) != 0.0f)
    return m_FarClip;
  // The far plane is row 3 minus row 2. With near 1 and far 3 the rows ending in (-1, 0) and (-2,
  // -3) differ by (1, 3), which gives 3 / 1 = 3.
  const Vector3f f(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
  return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(f);
}

// Gives the same view with another near plane, free of any oblique tilt.
void Camera::GetNonObliqueProjectionForNear(Matrix4x4f& out, float nearPlane) {
  if (m_NonObliqueFromSettings) {
    if (m_NonObliqueProjectionDirty) {
      BuildProjectionMatrix(m_NonObliqueProjectionMatrix, m_NearClip, m_FarClip, m_FieldOfView, m_Aspect);
      m_NonObliqueProjectionDirty = false;
    }
    BuildProjectionMatrix(out, nearPlane, m_FarClip, m_FieldOfView, m_Aspect);
    return;
  }
  // Recovers the frustum's edges from the matrix and places them at the new near distance, so the
  // opening angles stay the same. With scale 1, offset 0 and near 0.5, left and right become -0.5
  // and 0.5.
  const Matrix4x4f& m = m_NonObliqueProjectionMatrix;
  const float left = nearPlane * (m.Get(0, 2) - 1.0f) / m.Get(0, 0);
  const float right = nearPlane * (m.Get(0, 2) + 1.0f) / m.Get(0, 0);
  const float bottom = nearPlane * (m.Get(1, 2) - 1.0f) / m.Get(1, 1);
  const float top = nearPlane * (m.Get(1, 2) + 1.0f) / m.Get(1, 1);
  out.SetFrustum(left, right, top, bottom, nearPlane, m_FarClip);
}

// The projection does not depend on placement, so its mark is left alone.
void Camera::OnTransformChanged() {
  m_WorldToCameraDirty = true;
  m_ViewProjectionDirty = true;
}

// Settings

Vector3f Camera::GetPosition() const {
  GameObject* gameObject = GetGameObjectPtr();
  Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::SetFov(float fov) {
  m_FieldOfView = fov;
  MarkProjectionDirty();
}

// Stored as given, zero and negative values included; CanRender then refuses a perspective camera
// whose near plane is not above 0.
void Camera::SetNear(float value) {
  m_NearClip = value;
  MarkProjectionDirty();
}

void Camera::SetFar(float value) {
  m_FarClip = value;
  MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value) {
  m_Orthographic = value;
  MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value) {
  m_OrthographicSize = value;
  MarkProjectionDirty();
}

// Clearing the flag keeps later viewport, target and load changes from overwriting this value. A
// direct call of RecomputeAspect hands control back to the viewport.
void Camera::SetAspect(float aspect) {
  m_Aspect = aspect;
  MarkProjectionDirty();
  m_AspectFromRect = false;
}

void Camera::RecomputeAspect() {
  const Rectf r = GetScreenViewportRect();
  // A left half viewport on a 1920 by 1080 screen gives 960 / 1080, about 0.89. An empty viewport
  // gives 1 instead of a division by zero.
  m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
  MarkProjectionDirty();
  m_AspectFromRect = true;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect) {
  m_NormalizedViewPortRect = rect;
  if (m_AspectFromRect) RecomputeAspect();
}

// The caller must pass 32 values, one for each layer.
void Camera::SetLayerCullDistances(const float distances[32]) {
  for (int i = 0; i < 32; ++i) m_PerLayerCullDistances[i] = distances[i];
}

// Rectangles and points

Rectf Camera::GetScreenViewportRect() const {
  float width = 0.0f, height = 0.0f;
  DisplayInfo display;
  // The display is asked even for display 0, whose answer the screen's size replaces.
  const bool hasDisplay = GetDisplayInfo(m_TargetDisplay, display);
  if (const auto* target = static_cast<const RenderTexture*>(GetTargetTexture())) {
    width = static_cast<float>(target->GetWidth());
    height = static_cast<float>(target->GetHeight());
  } else if (m_TargetDisplay != 0 && hasDisplay) {
    width = static_cast<float>(display.renderingWidth);
    height = static_cast<float>(display.renderingHeight);
  } else if (const ScreenManager* screen = GetScreenManagerPtr()) {
    width = static_cast<float>(screen->GetWidth());
    height = static_cast<float>(screen->GetHeight());
  }
  const Rectf& v = m_NormalizedViewPortRect;
  Rectf r(v.x * width, v.y * height, v.width * width, v.height * height);
  // A viewport may reach past the target: x -0.5 and width 1 on 800 pixels runs from -400 to 400
  // and is cut to 0 to 400.
  ClipRectToRect(r, Rectf(0.0f, 0.0f, width, height));
  return r;
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok) {
  Vector3f out;
  const bool projected =
      ProjectWorldPoint(point, GetInverseViewMatrix(), GetViewProjectionMatrix(), GetScreenViewportRectInt(), out);
  if (ok != nullptr) *ok = projected;
  return out;
}

// The z of the point is a distance from the camera, not a depth buffer value. A view-projection
// that cannot be inverted gives the origin.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) {
  Matrix4x4f clipToWorld;
  if (!InvertMatrix4x4Full(GetViewProjectionMatrix(), clipToWorld)) return Vector3f(0.0f, 0.0f, 0.0f);
  Vector3f out;
  UnprojectScreenPoint(point, GetInverseViewMatrix(), clipToWorld, GetScreenViewportRectInt(), out);
  return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) {
  return ScreenToViewportPoint(WorldToScreenPoint(point));
}

// In a viewport starting at pixel 400 and 400 wide, pixel 600 becomes 0.5. The z passes through
// unchanged.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const {
  const Rectf r = GetScreenViewportRect();
  return Vector3f((point.x - r.x) / r.width, (point.y - r.y) / r.height, point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) {
  const Rectf r = GetScreenViewportRect();
  return ScreenToWorldPoint(Vector3f(r.x + point.x * r.width, r.y + point.y * r.height, point.z));
}

Vector3f Camera::ViewportToViewSpacePoint(const Vector3f& point) {
  Matrix4x4f inverse;
  if (!InvertMatrix4x4Full(GetProjectionMatrix(), inverse)) return Vector3f(0.0f, 0.0f, point.z);
  const Vector4f ndc(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * (point.z - m_NearClip) / m_FarClip - 1.0f,
                     1.0f);
  const Vector4f v = MultiplyVector4(inverse, ndc);
  // Only x and y come from the unprojection; z is handed back as given. A w near zero would send
  // them towards infinity, so the point falls on the view axis instead.
  if (std::fabs(v.w) > 1e-7f) return Vector3f(v.x / v.w, v.y / v.w, point.z);
  return Vector3f(0.0f, 0.0f, point.z);
}

// The ray starts on the near plane, not at the camera. When a matrix cannot be inverted or a point
// cannot be unprojected, the result is a ray from the camera's position along world +Z.
Ray Camera::ScreenPointToRay(const Vector2f& point) {
  const Matrix4x4f cameraToWorld = GetInverseViewMatrix();
  const Vector3f position = cameraToWorld.GetPosition();
  const Ray fallback(position, Vector3f(0.0f, 0.0f, 1.0f));
  Matrix4x4f clipToWorld;
  if (!InvertMatrix4x4Full(GetViewProjectionMatrix(), clipToWorld)) return fallback;
  const RectInt viewport = GetScreenViewportRectInt();
  Vector3f origin;
  if (!UnprojectScreenPoint(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld, viewport, origin))
    return fallback;
  // Orthographic rays are parallel, so they all take the camera's viewing direction, the negative
  // Z axis of view space.
  if (m_Orthographic) return Ray(origin, Normalize(-cameraToWorld.GetAxis(2)));
  Vector3f further;
  // A perspective ray's direction comes from a second point under the same pixel, 1000 units
  // further out.
  if (!UnprojectScreenPoint(Vector3f(point.x, point.y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, viewport,
                            further))
    return fallback;
  return Ray(origin, Normalize(further - origin));
}

// Measured between the viewport's two corners at r.y, both unprojected at the far distance.
float Camera::GetFarPlaneWorldWidth() {
  const Rectf r = GetScreenViewportRect();
  const Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
  const Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
  return Magnitude(b - a);
}

// The near value is the shadow distance, capped at the far plane: far 1000 with shadows to 150
// gives 150 and 1000, far 100 gives 100 twice. Without quality settings both are the far plane, an
// empty range.
void Camera::GetShadowDistanceRange(float& nearDistance, float& farDistance) const {
  farDistance = m_FarClip;
  nearDistance = m_FarClip;
  const QualitySettings* quality = GetQualitySettingsPtr();
  if (quality != nullptr && !quality->m_QualitySettings.empty())
    nearDistance = std::min(m_FarClip, quality->GetCurrentShadowDistance());
}

Rectf GetCameraOrScreenPixelRect(const Camera* camera) {
  if (camera != nullptr) return camera->GetScreenViewportRect();
  const ScreenManager* screen = GetScreenManagerPtr();
  return screen != nullptr ? Rectf(0.0f, 0.0f, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()))
                           : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

// Refuses a viewport with no area or wholly off the target, and a lens that gives no usable
// projection. A viewport from -0.5 to 0 is off the target, as touching the edge does not count.
bool Camera::CanRender() const {
  const Rectf& v = m_NormalizedViewPortRect;
  if (v.width <= 1e-5f || v.height <= 1e-5f) return false;
  if (v.x >= 1.0f || v.x + v.width <= 0.0f) return false;
  if (v.y >= 1.0f || v.y + v.height <= 0.0f) return false;
  if (m_FarClip <= m_NearClip) return false;
  // A negative size passes, since only one close to zero collapses the projection. The near plane
  // need not be positive here.
  if (m_Orthographic) return std::fabs(m_OrthographicSize) >= 1e-6f;
  return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

// An enabled Skybox on the camera's own object wins if it has a material; otherwise the scene-wide
// render settings decide.
Orvex::Material* Camera::ResolveSkyboxMaterial() const {
  GameObject* owner = GetGameObjectPtr();
  Skybox* skybox = owner != nullptr ? owner->QueryComponent<Skybox>() : nullptr;
  if (skybox != nullptr && skybox->GetEnabled())
    if (Orvex::Material* custom = skybox->GetMaterial()) return custom;
  return PPtr<Orvex::Material>(GetRenderSettings().m_SkyboxMaterial.GetInstanceID()).Get();
}

int32_t Camera::ResolveRenderingPath() {
  int32_t path = m_RenderingPath;
  if (path == kPathUsePlayerSettings) {
    const PlayerSettings* player = GetPlayerSettingsPtr();
    path = player != nullptr ? player->m_RenderingPath : kPathForward;
  }
  // Just the two deferred paths have requirements; other paths are returned unchecked.
  if (path != kPathLegacyDeferred && path != kPathDeferredShading) return path;
  const GraphicsCaps& caps = GetGraphicsCaps();
  const bool supported = path == kPathLegacyDeferred ? caps.supportsLegacyDeferred : caps.supportsDeferredShading;
  // Goes through the getter so that the tilt test sees the current projection. Either deferred
  // path falls back to forward for an oblique or orthographic camera, or when the device lacks
  // support.
  const Matrix4x4f& projection = GetProjectionMatrix();
  const bool oblique = projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
  if (supported && !m_Orthographic && caps.supportsRenderTextures && !oblique) return path;
  return kPathForward;
}

void Camera::CopyFrom(Camera& other) {
  GameObject* gameObject = GetGameObjectPtr();
  GameObject* otherObject = other.GetGameObjectPtr();
  Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  Transform* otherTransform = otherObject != nullptr ? otherObject->GetTransform() : nullptr;
  if (transform != nullptr && otherTransform != nullptr) {
    transform->SetLocalScale(otherTransform->GetLocalScale());
    transform->SetPosition(otherTransform->GetPosition());
    // Normalizing keeps rounding drift in the other rotation from being carried over.
    transform->SetRotation(NormalizeSafe(otherTransform->GetRotation()));
  }
  if (gameObject != nullptr && otherObject != nullptr) gameObject->SetLayer(otherObject->GetLayer());
  m_ClearFlags = other.m_ClearFlags;
  m_BackGroundColor = other.m_BackGroundColor;
  m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
  m_CullingMask = other.m_CullingMask;
  m_EventMask = other.m_EventMask;
  m_Depth = other.m_Depth;
  m_MeasuredVelocity = other.m_MeasuredVelocity;
  m_PreviousRenderPosition = other.m_PreviousRenderPosition;
  m_OrthographicSize = other.m_OrthographicSize;
  m_FieldOfView = other.m_FieldOfView;
  m_NearClip = other.m_NearClip;
  m_FarClip = other.m_FarClip;
  m_Aspect = other.m_Aspect;
  // The cached matrices travel with their dirty marks and source flags, so each is as current here
  // as in the other camera. This comes after the transform was moved, so marks set by that move
  // are replaced by the copied ones.
  m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
  m_ProjectionMatrix = other.m_ProjectionMatrix;
  m_ViewProjectionMatrix = other.m_ViewProjectionMatrix;
  m_WorldToCameraDirty = other.m_WorldToCameraDirty;
  m_ProjectionDirty = other.m_ProjectionDirty;
  m_ViewProjectionDirty = other.m_ViewProjectionDirty;
  m_ViewFromTransform = other.m_ViewFromTransform;
  m_AspectFromRect = other.m_AspectFromRect;
  m_Orthographic = other.m_Orthographic;
  m_TargetTexture = other.m_TargetTexture;
  m_CameraReplacementShader = other.m_CameraReplacementShader;
  m_CameraReplacementTag = other.m_CameraReplacementTag;
  m_DepthTextureMode = other.m_DepthTextureMode;
  m_StereoSeparation = other.m_StereoSeparation;
  m_StereoConvergence = other.m_StereoConvergence;
  m_StereoMirrorMode = other.m_StereoMirrorMode;
  m_TargetDisplay = other.m_TargetDisplay;
  m_TargetEye = other.m_TargetEye;
  m_RenderingPath = other.m_RenderingPath;
  for (int i = 0; i < 32; ++i) m_PerLayerCullDistances[i] = other.m_PerLayerCullDistances[i];
  m_TransparentSortKind = other.m_TransparentSortKind;
  m_SphericalLayerCulling = other.m_SphericalLayerCulling;
  m_OcclusionCulling = other.m_OcclusionCulling;
  m_ProjectionFromSettings = other.m_ProjectionFromSettings;
  m_CameraKind = other.m_CameraKind;
}
