// A camera's render: the re-entrancy guard, the per-render set-up of viewport, matrices, keywords and
// the built-in camera values, the call into the render loop, the callbacks around it and the clean-up.
// A camera with an enabled flare layer fades (and draws) the flares after its scene; a camera with a
// target texture draws into it, and its GUI layer draws
// through the hook the layer's class fills. The depth textures are prepared before the scene draws; image
// filters are not run yet.
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Meshes/BillboardParams.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/RenderPipeline/CameraEvents.h"
#include "Runtime/RenderPipeline/CameraRendering.h"

#include "Runtime/Camera/LensFlare.h"
#include "Runtime/RenderPipeline/DepthPasses.h"
#include "Runtime/RenderPipeline/RenderLoop.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/ShaderGlobals.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// The message to the camera's game object, then the script callback of the same moment.
void SendCameraMessage(Camera& camera, const MessageIdentifier& message, void (*fire)(Camera&)) {
  if (GameObject* gameObject = camera.GetGameObjectPtr()) {
    MessageData none;
    gameObject->SendMessageAny(message, none);
  }
  fire(camera);
}

// The camera's enabled GUI layer, drawn after the camera rendered.
void DrawGUILayerOf(Camera& camera) {
  const CameraGUILayerHook hook = GetCameraGUILayerHook();
  GameObject* gameObject = camera.GetGameObjectPtr();
  if (hook == nullptr || gameObject == nullptr) return;
  auto* layer = static_cast<Behaviour*>(gameObject->QueryComponentByExactClassID(kClassIDGUILayer));
  if (layer != nullptr && layer->GetEnabled()) hook(*layer);
}

float SRGBToLinear(float x) {
  if (x <= 0.04045f) return x / 12.92f;
  if (x < 1.0f) return std::pow((x + 0.055f) / 1.055f, 2.4f);
  if (x == 1.0f) return 1.0f;
  return std::pow(x, 2.2f);
}

// SetRenderTargets' flag 1: the camera sets its own viewport right after.
constexpr int kSetTargetKeepViewport = 1;

int KeywordIndex(const char* name) {
  return GetShaderKeywordIndex(name);
}

}  // namespace

void ComputeZBufferParams(float nearPlane, float farPlane, Vector4f& out) {
  const float r = nearPlane != 0.0f ? farPlane / nearPlane : farPlane;
  const float invFar = farPlane != 0.0f ? 1.0f / farPlane : 1.0f;
  out = Vector4f(1.0f - r, r, (1.0f - r) * invFar, r * invFar);
}

void Camera::RenderWithCullingResult(CameraCullingResult& results, ShaderPassContext& state, int32_t flags) {
  Render(results, state, nullptr, flags);
}

void Camera::Render(CameraCullingResult& results, ShaderPassContext& state, const CameraMatrices* matrices,
                    int32_t flags) {
  if (!CanRender() || !results.culled) return;
  if (m_RenderInProgress) {
    ORVEX_LOG_WARNING_OBJECT(
        "Attempting to render from a camera that is currently rendering. Create a copy of the camera "
        "(Camera.CopyFrom) if you wish to do this.",
        GetInstanceID());
    return;
  }
  GfxDevice& device = GetGfxDevice();
  if (!device.IsInsideFrame()) device.BeginFrame();
  m_RenderInProgress = true;
  const Vector3f position = GetPosition();
  const TimeManager* time = GetTimeManagerPtr();
  const float invDelta = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
  m_MeasuredVelocity = (position - m_PreviousRenderPosition) * invDelta;
  m_PreviousRenderPosition = position;
  if (CameraManager* manager = GetCameraManager()) manager->SetCurrentCamera(this);
  if ((flags & kRenderNoCallbacks) == 0) SendCameraMessage(*this, Messages::kOnPreRender, &FireCameraOnPreRender);
  CameraMatrices own;
  if (matrices == nullptr) {
    GetCameraMatrices(own);
    matrices = &own;
  }
  PrepareCameraDepthTextures(*this, results);
  PrepareRenderState(state, *matrices, flags | kRenderPrepareFilters);
  ExecuteRenderPath(results, state, flags);
  if (m_FilterSource != nullptr) {
    // The filters take the picture from the camera's temporary to its own target; the after-opaque ones
    // run here too, over the whole picture.
    RenderTexture* target = static_cast<RenderTexture*>(GetTargetTexture());
    RenderTexture* destination = target != nullptr ? RenderTexture::CreateIfNeeded(target) : nullptr;
    m_FilterSource = nullptr;
    m_ImageFilters.Run(destination, false, true, false, false);
    m_ImageFilters.Run(destination, false, false, false, false);
    RenderTexture::SetActive(destination, 0, -1, kSetTargetKeepViewport);
    device.SetViewport(RectfToPixelRect(destination == nullptr ? GetScreenViewportRect() : GetCurrentTargetRect()));
  }
  const bool enabled = (flags & kRenderEvenIfDisabled) != 0 || GetEnabled();
  m_CurrentTarget = GetTargetTexture();
  m_RenderInProgress = false;
  if (enabled && (flags & kRenderNoCallbacks) == 0) DrawGUILayerOf(*this);
  if (enabled) ExecuteCameraCommandBuffers(*this, kCameraEventAfterEverything);
  results.SyncJobs();
  if ((flags & kRenderKeepIntermediates) == 0) ClearIntermediateRenderers(0);
  FinishRender(&results);
}

void Camera::ExecuteRenderPath(CameraCullingResult& results, ShaderPassContext& state, int32_t flags) {
  if (!CanRender()) return;
  DrawCameraScene(m_DrawContext, results.renderingPath, results, state, false);
  if (results.replacementShader == nullptr && HasEnabledFlareLayer(*this)) LensFlareManager::Instance().DrawFlares();
  if ((flags & kRenderNoCallbacks) == 0) SendCameraMessage(*this, Messages::kOnPostRender, &FireCameraOnPostRender);
  GetGfxDevice().SetNegativeScaleBackface(false);
  ApplyPendingShaderChanges();
}

void Camera::PrepareRenderState(ShaderPassContext& state, int32_t flags) {
  CameraMatrices matrices;
  GetCameraMatrices(matrices);
  PrepareRenderState(state, matrices, flags);
}

void Camera::PrepareRenderState(ShaderPassContext& state, const CameraMatrices& matrices, int32_t flags) {
  GfxDevice& device = GetGfxDevice();
  // HDR needs render textures, which no target can be yet.
  m_HDRThisRender = false;
  static const int hdrKeyword = KeywordIndex("ORVEX_HDR_ON");
  static const int gammaKeyword = KeywordIndex("ORVEX_COLORSPACE_GAMMA");
  state.keywords.Disable(hdrKeyword);
  if (texture_device::GetActiveColorSpace() != 1)
    state.keywords.Enable(gammaKeyword);
  else
    state.keywords.Disable(gammaKeyword);
  // With image filters the camera draws into the first temporary of its filter chain; without, into its
  // target texture, if any.
  if ((flags & kRenderPrepareFilters) != 0 && (flags & kRenderSetTarget) != 0 && HasImageFilters()) {
    m_ImageFilters.PrepareTargets(false, m_HDRThisRender, 1);
    m_FilterSource = m_ImageFilters.firstTemporary;
  }
  if (m_FilterSource != nullptr && (flags & kRenderSetTarget) != 0) {
    m_CurrentTarget = m_FilterSource;
    RenderTexture::SetActive(m_FilterSource, 0, -1, kSetTargetKeepViewport);
    device.SetViewport({0, 0, m_FilterSource->GetWidth(), m_FilterSource->GetHeight()});
  }
  RenderTexture* target = m_FilterSource != nullptr ? m_FilterSource : static_cast<RenderTexture*>(GetTargetTexture());
  m_CurrentTarget = target;
  if ((flags & kRenderSetTarget) != 0 && m_FilterSource == nullptr) {
    // A target without surfaces (or render textures unsupported) leaves the camera on the back buffer.
    RenderTexture* created = target != nullptr ? RenderTexture::CreateIfNeeded(target) : nullptr;
    RenderTexture::SetActive(created, 0, -1, kSetTargetKeepViewport);
    device.SetViewport(RectfToPixelRect(created == nullptr ? GetScreenViewportRect() : GetCurrentTargetRect()));
  }
  device.SetProjectionMatrix(matrices.projection);
  device.SetViewMatrix(matrices.worldToCamera);
  WriteCameraShaderValues(state, matrices);
  const QualitySettings* quality = GetQualitySettingsPtr();
  const bool faceCameraPosition =
      quality != nullptr && !quality->m_QualitySettings.empty() && quality->GetCurrent().billboardsFaceCameraPosition;
  SetBillboardShaderParams(state.keywords, device.GetBuiltinParamValues(), faceCameraPosition, matrices.worldToCamera,
                           matrices.position);
}

void Camera::WriteCameraShaderValues(ShaderPassContext& state, const CameraMatrices& matrices) {
  SetShaderTimeValues(-1.0f);
  GfxDevice& device = GetGfxDevice();
  BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
  Matrix4x4f flip;
  flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
  Matrix4x4f worldToCamera = flip;
  worldToCamera.MultiplyInPlace(matrices.worldToCamera);
  Matrix4x4f cameraToWorld;
  if (!InvertAffineMatrix(worldToCamera, cameraToWorld)) cameraToWorld.SetIdentity();
  values.matrices[kBuiltinMatrixWorldToCamera] = worldToCamera;
  // The view's rotation with y mirrored, for planar reflections.
  Matrix4x4f reflection = worldToCamera;
  reflection.Get(0, 3) = reflection.Get(1, 3) = reflection.Get(2, 3) = 0.0f;
  Matrix4x4f mirrorY;
  mirrorY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
  reflection.MultiplyInPlace(mirrorY);
  static constinit const CachedPropertyID reflectionName("_Reflection");
  if (state.properties != nullptr) state.properties->SetMatrix(reflectionName.Get(), reflection);
  values.matrices[kBuiltinMatrixCameraToWorld] = cameraToWorld;
  values.matrices[kBuiltinMatrixCameraProjection] = matrices.projection;
  Matrix4x4f inverseProjection;
  if (!InvertMatrix4x4Full(matrices.projection, inverseProjection)) inverseProjection.SetIdentity();
  values.matrices[kBuiltinMatrixCameraInvProjection] = inverseProjection;
  SetupDeviceFrustumPlanes(device);
  values.vectors[kBuiltinVectorWorldSpaceCameraPos] =
      Vector4f(matrices.position.x, matrices.position.y, matrices.position.z, 0);
  const float nearPlane = GetEffectiveNearPlane();
  const float farPlane = GetEffectiveFarPlane();
  const float invFar = farPlane != 0.0f ? 1.0f / farPlane : 1.0f;
  values.vectors[kBuiltinVectorProjectionParams] =
      Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearPlane, farPlane, invFar);
  const Rectf rect = GetScreenViewportRect();
  const float w = rect.width, h = rect.height;
  values.vectors[kBuiltinVectorScreenParams] = Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h);
  ComputeZBufferParams(nearPlane, farPlane, values.vectors[kBuiltinVectorZBufferParams]);
  const Matrix4x4f& p = matrices.projection;
  const bool orthographic = p.Get(3, 0) == 0.0f && p.Get(3, 1) == 0.0f && p.Get(3, 2) == 0.0f && p.Get(3, 3) == 1.0f;
  values.vectors[kBuiltinVectorOrthoParams] =
      Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographic ? 1.0f : 0.0f);
}

void Camera::Clear(bool colorOnly) {
  static constexpr uint32_t kFlagsByMode[] = {7, 7, 6, 0};
  uint32_t flags = m_ClearFlags >= 1 && m_ClearFlags <= 4 ? kFlagsByMode[m_ClearFlags - 1] : 7;
  if (colorOnly) flags &= 1;
  if (flags == 0) return;
  ColorRGBAf color = m_BackGroundColor;
  if (texture_device::GetActiveColorSpace() == 1) {
    color.r = SRGBToLinear(color.r);
    color.g = SRGBToLinear(color.g);
    color.b = SRGBToLinear(color.b);
  }
  GfxDevice& device = GetGfxDevice();
  device.SetScissorRect(RectfToPixelRect(GetCurrentTargetRect()));
  device.Clear(flags, color, 1.0f, 0);
  device.DisableScissor();
}

void Camera::FinishRender(CameraCullingResult* results) {
  (void)results;
  // Lights' buffers run only at their shadow events, which nothing fires yet: only the camera's own
  // buffers can hold temporaries here.
  m_CommandBuffers.ReleaseTemporaries();
  for (Object*& slot : m_DrawContext.builtinTargets) slot = nullptr;
}

void ExecuteCameraCommandBuffers(Camera& camera, CameraEvent event) {
  camera.GetCommandBuffers().Execute(event, GetDefaultPassContext());
}
