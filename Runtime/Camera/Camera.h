#pragma once
// The component that looks at the scene: its stored viewing settings, the matrices derived from them
// lazily (or set explicitly), its pixel rectangle, the conversions between world, screen and viewport
// points, and its membership in the camera manager while it is live. Main thread only.
#include <cstdint>

#include "Runtime/Camera/CameraDrawContext.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/NamedPPtr.h"

// A layer mask as stored: a record of one "m_Bits" word.
struct BitField {
  uint32_t m_Bits = 0;
  static constexpr uint32_t kBitsMetaFlags = 0x400001;
  static const char* GetTypeString() { return "BitField"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Bits, "m_Bits", kBitsMetaFlags);
  }
};

class Shader;
class Texture;
namespace Orvex {
class Material;
}
struct CameraCullingResult;
class IntermediateRendererList;
struct ShaderPassContext;
struct SceneCullInput;
struct LightCullParams;

// A camera's view copied once per render.
struct CameraMatrices {
  Matrix4x4f worldToCamera;
  Matrix4x4f projection;
  Vector3f position;
};

// What one cull asks for: bit 0 cull a disabled camera too, bit 1 occlusion culling, bit 2 lights and
// shadows.
struct CameraCullRequest {
  Camera* camera = nullptr;
  Shader* replacementShader = nullptr;
  int32_t replacementTag = -1;
  uint32_t flags = 0;
  int32_t reserved[2] = {0, 0};
};

// The script callbacks around each camera's culling and rendering, fired right after the matching message
// to the camera's game object: the managed Camera's static fire method with the camera's wrapper. Nothing
// fires while the managed runtime is not running; a script's exception is the invocation's to report, and
// the render goes on. Main thread only.
void FireCameraOnPreCull(Camera& camera);
void FireCameraOnPreRender(Camera& camera);
void FireCameraOnPostRender(Camera& camera);

// Draws a camera's enabled GUI layer (a Behaviour of class GUILayer on the camera's game object) after the
// camera rendered. Filled by the GUI layer's class set-up; null, the default, draws nothing. Main thread
// only.
using CameraGUILayerHook = void (*)(Behaviour& layer);
void SetCameraGUILayerHook(CameraGUILayerHook hook);
CameraGUILayerHook GetCameraGUILayerHook();

class Camera : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDCamera;
  static constexpr int kSerializedVersion = 2;
  static constexpr uint32_t kEditorVisibleMetaFlags = 0x800;

  enum ClearMode : uint32_t { kClearSkybox = 1, kClearSolidColor = 2, kClearDepthOnly = 3, kClearNothing = 4 };
  enum RenderingPath : int32_t {
    kPathUsePlayerSettings = -1,
    kPathVertexLit = 0,
    kPathForward = 1,
    kPathLegacyDeferred = 2,
    kPathDeferredShading = 3,
  };

  Camera(MemLabel label, CreationMode mode);
  ~Camera() override;

  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void Reset() override;
  void ReleaseBeforeDestroy() override;
  int GetClassID() const override { return kClassIDCamera; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void AddToManager() override;
  void RemoveFromManager() override;

  // Class set-up: the transform-change handler.
  static void InitializeClass();

  // Matrices.
  const Matrix4x4f& GetWorldToCameraMatrix();
  const Matrix4x4f& GetProjectionMatrix();
  const Matrix4x4f& GetViewProjectionMatrix();
  // General inverse of the world-to-camera matrix.
  Matrix4x4f GetInverseViewMatrix();
  void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
  void SetProjectionMatrix(const Matrix4x4f& matrix);
  void ResetWorldToCameraMatrix();
  void ResetProjectionMatrix();
  struct SavedMatrices {
    Matrix4x4f worldToCamera, projection, nonObliqueProjection;
    bool viewFromTransform, projectionFromSettings, nonObliqueFromSettings;
  };
  void SaveMatrices(SavedMatrices& out) const;
  void RestoreMatrices(const SavedMatrices& saved);
  float GetEffectiveNearPlane() const;
  float GetEffectiveFarPlane() const;
  void GetNonObliqueProjectionForNear(Matrix4x4f& out, float nearPlane);
  void BuildProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fov, float aspect) const;
  // The transform changed: the view matrix and the product must be rebuilt.
  void OnTransformChanged();

  // Settings.
  Vector3f GetPosition() const;
  float GetFov() const { return m_FieldOfView; }
  void SetFov(float fov);
  float GetNear() const { return m_NearClip; }
  float GetFar() const { return m_FarClip; }
  void SetNear(float value);
  void SetFar(float value);
  bool GetOrthographic() const { return m_Orthographic; }
  void SetOrthographic(bool value);
  float GetOrthographicSize() const { return m_OrthographicSize; }
  void SetOrthographicSize(float value);
  float GetAspect() const { return m_Aspect; }
  void SetAspect(float aspect);
  void RecomputeAspect();
  float GetDepth() const { return m_Depth; }
  void SetDepth(float depth) { m_Depth = depth; }
  uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
  void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
  uint32_t GetEventMask() const { return m_EventMask; }
  uint32_t GetClearFlags() const { return m_ClearFlags; }
  void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
  const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
  void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
  const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
  void SetNormalizedViewportRect(const Rectf& rect);
  int32_t GetRenderingPath() const { return m_RenderingPath; }
  void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
  int32_t GetTargetDisplay() const { return m_TargetDisplay; }
  void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
  int32_t GetTargetEye() const { return m_TargetEye; }
  bool GetHDR() const { return m_HDR; }
  void SetHDR(bool hdr) { m_HDR = hdr; }
  bool GetOcclusionCulling() const { return m_OcclusionCulling; }
  int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
  void SetDepthTextureMode(int32_t mode) { m_DepthTextureMode = mode; }
  int32_t GetTargetTextureID() const { return m_TargetTexture.GetInstanceID(); }
  void SetTargetTextureID(int32_t instanceID) { m_TargetTexture = NamedPPtr<"PPtr<RenderTexture>">(instanceID); }
  // The target texture's object when it resolves to a render texture; null otherwise (no render
  // texture class can be produced yet, so every camera draws to the screen).
  Object* GetTargetTexture() const;
  // Draws into the render texture from the next frame on (null: the screen); a listed camera moves
  // between the manager's on-screen and off-screen lists. The camera keeps no surfaces of its own: the
  // texture's surfaces are looked up when it renders.
  void SetTargetTexture(Object* renderTexture);
  const float* GetLayerCullDistances() const { return m_PerLayerCullDistances; }
  void SetLayerCullDistances(const float distances[32]);
  bool GetLayerCullSpherical() const { return m_SphericalLayerCulling; }
  void SetLayerCullSpherical(bool spherical) { m_SphericalLayerCulling = spherical; }
  int32_t GetCameraKind() const { return m_CameraKind; }
  bool IsStereoActive() const { return false; }
  bool IsCurrentlyRendering() const { return m_RenderInProgress; }
  bool IsAspectFromRect() const { return m_AspectFromRect; }

  // Rectangles and points.
  Rectf GetScreenViewportRect() const;
  RectInt GetScreenViewportRectInt() const { return RectfToPixelRect(GetScreenViewportRect()); }
  Rectf GetCurrentTargetRect() const { return GetScreenViewportRect(); }
  Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr);
  Vector3f ScreenToWorldPoint(const Vector3f& point);
  Vector3f WorldToViewportPoint(const Vector3f& point);
  Vector3f ScreenToViewportPoint(const Vector3f& point) const;
  Vector3f ViewportToWorldPoint(const Vector3f& point);
  Vector3f ViewportToViewSpacePoint(const Vector3f& point);
  Ray ScreenPointToRay(const Vector2f& point);
  float GetFarPlaneWorldWidth();

  // (min(far, the quality level's shadow distance), far); the far plane alone without quality settings.
  void GetShadowDistanceRange(float& nearDistance, float& farDistance) const;

  bool CanRender() const;
  // The material the sky is drawn with: the custom one of an enabled Skybox component on this camera's
  // game object when it resolves, else the render settings' one (null when neither resolves).
  Orvex::Material* ResolveSkyboxMaterial() const;
  int32_t ResolveRenderingPath();
  void CopyFrom(Camera& other);

  // Render flags of Render, PrepareRenderState and ExecuteRenderPath.
  enum RenderFlag : int32_t {
    kRenderEvenIfDisabled = 1,
    kRenderSetTarget = 2,
    kRenderPrepareFilters = 4,
    kRenderNoStateSave = 8,
    kRenderIntoFilterTarget = 16,
    kRenderNoCallbacks = 32,
    kRenderKeepIntermediates = 64,
    kRenderNoTargetCopy = 128,
  };
  enum CullFlag : uint32_t { kCullEvenIfDisabled = 1, kCullOcclusion = 2, kCullLightsAndShadows = 4 };

  // Culling (this library): the request with its pre-cull callbacks, the culling input of the view.
  void CullDefault(CameraCullingResult& results);
  void Cull(Shader* replacement, const char* tag, CameraCullingResult& results);
  void CullWithRequest(const CameraCullRequest& request, CameraCullingResult& results);
  void ComputeCullInput(SceneCullInput& input);
  // What the light step of culling reads of this camera.
  void ComputeLightCullParams(LightCullParams& params);
  void GetCameraMatrices(CameraMatrices& out);

  // Rendering: defined by the render pipeline, which draws through the device and the render loops.
  void RenderWithCullingResult(CameraCullingResult& results, ShaderPassContext& state, int32_t flags);
  void Render(CameraCullingResult& results, ShaderPassContext& state, const CameraMatrices* matrices, int32_t flags);
  void PrepareRenderState(ShaderPassContext& state, const CameraMatrices& matrices, int32_t flags);
  void PrepareRenderState(ShaderPassContext& state, int32_t flags);
  void WriteCameraShaderValues(ShaderPassContext& state, const CameraMatrices& matrices);
  void Clear(bool colorOnly);
  void ExecuteRenderPath(CameraCullingResult& results, ShaderPassContext& state, int32_t flags);
  void FinishRender(CameraCullingResult* results);
  // Culls and renders now (a script's render; replacement shader and tag may be null), saving and
  // restoring the device and camera state around it unless flag 8 is set.
  void RenderOnDemand(uint32_t flags, Shader* replacement, const char* tag);
  // Renders the faces whose bit is set in faceMask (bit i face i, +X -X +Y -Y +Z -Z) from the camera's
  // position into a readable ARGB32 or RGB24 Cubemap or a cube render texture; the callback joins each
  // face's culling. False, with a message, for an unsuitable texture or no temporary target.
  bool RenderOnDemandToCubemap(Texture* texture, uint32_t faceMask, SceneCullCallback cullCallback, void* callbackData);

  CameraDrawContext& GetDrawContext() { return m_DrawContext; }
  // The renderers queued for this camera alone; they live until the end of its render.
  IntermediateRendererList& GetIntermediateRenderers() { return *m_QueuedRenderers; }
  void ClearIntermediateRenderers(size_t firstIndex);
  int32_t GetTransparentSortKind() const { return m_TransparentSortKind; }
  void SetTransparentSortKind(int32_t kind) { m_TransparentSortKind = kind; }
  const Vector3f& GetMeasuredVelocity() const { return m_MeasuredVelocity; }
  bool IsCullInProgress() const { return m_CullInProgress; }
  Object* GetCurrentTarget() const { return m_CurrentTarget; }
  // What command buffers name by built-in type: 1 the active colour target, 2 the current target, the
  // draw context's slots otherwise (null when nothing is there).
  Object* GetBuiltinTarget(int32_t slot) const;

  // Command buffers by camera event, run in attachment order when the pipeline reaches the event.
  CommandBufferEvents& GetCommandBuffers() { return m_CommandBuffers; }
  bool AddCommandBuffer(int32_t event, RenderingCommandBuffer* buffer) { return m_CommandBuffers.Add(event, buffer); }
  void RemoveCommandBuffer(int32_t event, const RenderingCommandBuffer* buffer) { m_CommandBuffers.Remove(event, buffer); }
  void RemoveCommandBuffers(int32_t event) { m_CommandBuffers.RemoveEvent(event); }
  void RemoveAllCommandBuffers() { m_CommandBuffers.RemoveAll(); }

  // Image filters: components whose image callback post-processes the picture once the camera has drawn
  // it (a script's OnRenderImage), in the order they joined; those marked after-opaque run first. A
  // component with that callback joins once. While a camera has filters, its standard render draws into
  // a temporary of its own and the last filter writes the camera's target.
  void AddImageFilter(const ImageFilterEntry& entry);
  void RemoveImageFilter(Object* component, ImageFilterEntry::Callback callback);
  bool HasImageFilters() const { return !m_ImageFilters.opaqueFilters.empty() || !m_ImageFilters.finalFilters.empty(); }
  ImageFilterLists& GetImageFilters() { return m_ImageFilters; }

  // The replacement shader culling uses when a request carries none.
  int32_t GetCameraReplacementShaderID() const { return m_CameraReplacementShader.GetInstanceID(); }
  const EngineString& GetCameraReplacementTag() const { return m_CameraReplacementTag; }

 private:
  Matrix4x4f GetCameraToWorldMatrix();
  void MarkProjectionDirty() {
    m_ProjectionDirty = true;
    m_ViewProjectionDirty = true;
    m_NonObliqueProjectionDirty = true;
  }
  bool HasExistingDisplay() const;

  // Stored settings, in their serialized order.
  uint32_t m_ClearFlags;
  ColorRGBAf m_BackGroundColor;
  Rectf m_NormalizedViewPortRect;
  float m_NearClip;
  float m_FarClip;
  float m_FieldOfView;
  bool m_Orthographic;
  float m_OrthographicSize;
  float m_Depth;
  BitField m_CullingMask;
  int32_t m_RenderingPath;
  NamedPPtr<"PPtr<RenderTexture>"> m_TargetTexture;
  int32_t m_TargetDisplay;
  int32_t m_TargetEye;
  bool m_HDR;
  bool m_OcclusionCulling;
  float m_StereoConvergence;
  float m_StereoSeparation;
  bool m_StereoMirrorMode;

  // Runtime state.
  Matrix4x4f m_WorldToCameraMatrix;
  Matrix4x4f m_ProjectionMatrix;
  Matrix4x4f m_ViewProjectionMatrix;
  Matrix4x4f m_NonObliqueProjectionMatrix;
  Matrix4x4f m_StereoViewMatrices[2];
  Matrix4x4f m_StereoProjectionMatrices[2];
  uint32_t m_EventMask;
  Vector3f m_MeasuredVelocity;
  Vector3f m_PreviousRenderPosition;
  float m_PerLayerCullDistances[32];
  bool m_SphericalLayerCulling;
  float m_Aspect;
  int32_t m_TransparentSortKind;
  int32_t m_DepthTextureMode;
  int32_t m_CameraKind;
  bool m_WorldToCameraDirty;
  bool m_ProjectionDirty;
  bool m_ViewProjectionDirty;
  bool m_NonObliqueProjectionDirty;
  bool m_ViewFromTransform;
  bool m_ProjectionFromSettings;
  bool m_NonObliqueFromSettings;
  bool m_AspectFromRect;
  bool m_RenderInProgress;
  bool m_CullInProgress;
  bool m_HDRThisRender = false;
  Object* m_CurrentTarget = nullptr;
  CameraDrawContext m_DrawContext{this};
  NamedPPtr<"PPtr<Shader>"> m_CameraReplacementShader;
  EngineString m_CameraReplacementTag;
  CommandBufferEvents m_CommandBuffers{CommandBufferEvents::kCameraEventCount, kMemRenderer};
  IntermediateRendererList* m_QueuedRenderers;
  ImageFilterLists m_ImageFilters;
  // The temporary this render draws into for its filters (none without filters).
  RenderTexture* m_FilterSource = nullptr;
};

// The camera's pixel rectangle, or the whole screen without a camera.
Rectf GetCameraOrScreenPixelRect(const Camera* camera);

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_ClearFlags, "m_ClearFlags", kEditorVisibleMetaFlags);
  transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kEditorVisibleMetaFlags);
  transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
  transfer.Transfer(m_NearClip, "near clip plane");
  transfer.Transfer(m_FarClip, "far clip plane");
  transfer.Transfer(m_FieldOfView, "field of view", kEditorVisibleMetaFlags);
  transfer.Transfer(m_Orthographic, "orthographic");
  transfer.Align();
  transfer.Transfer(m_OrthographicSize, "orthographic size");
  transfer.Transfer(m_Depth, "m_Depth");
  transfer.Transfer(m_CullingMask, "m_CullingMask");
  transfer.Transfer(m_RenderingPath, "m_RenderingPath");
  transfer.Transfer(m_TargetTexture, "m_TargetTexture");
  transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
  transfer.Transfer(m_TargetEye, "m_TargetEye");
  transfer.Transfer(m_HDR, "m_HDR");
  transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
  transfer.Align();
  transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
  transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
  transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}
