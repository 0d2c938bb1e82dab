// A camera's cull: the request with its pre-cull callbacks, the culling input of the camera's view, the
// culling groups, the pending renderer registrations and the scene culling itself.
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/PendingRenderers.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Shader.h"

// Leaves out kCullEvenIfDisabled, so a camera that its own pre-cull callbacks switch off is not
// culled, and the results' culled flag is not set for it.
void Camera::CullDefault(CameraCullingResult& results) {
  CameraCullRequest request;
  request.camera = this;
  request.flags = kCullLightsAndShadows | (m_OcclusionCulling ? static_cast<uint32_t>(kCullOcclusion) : 0u);
  CullWithRequest(request, results);
}

// Passes kCullEvenIfDisabled, so an explicit cull also goes through for a disabled camera. A
// replacement given here wins over the camera's own replacement shader, which CullWithRequest
// looks up only when the request has none. A null or empty tag becomes -1.
void Camera::Cull(Shader* replacement, const char* tag, CameraCullingResult& results) {
  CameraCullRequest request;
  request.camera = this;
  request.replacementShader = replacement;
  // Materials and subshaders key their tags by the shader tag table, so the request's tag must too.
  request.replacementTag = tag != nullptr && tag[0] != '\0' ? GetShaderTagID(tag) : -1;
  request.flags = kCullEvenIfDisabled | kCullLightsAndShadows | (m_OcclusionCulling ? static_cast<uint32_t>(kCullOcclusion) : 0u);
  CullWithRequest(request, results);
}

void Camera::GetCameraMatrices(CameraMatrices& out) {
  out.worldToCamera = GetWorldToCameraMatrix();
  out.projection = GetProjectionMatrix();
  out.position = GetPosition();
}

// Fills the view part of the input: matrix, position, planes and per-layer distances. The renderer
// lists are left to CullWithRequest, which adds them once the scene is up to date.
void Camera::ComputeCullInput(SceneCullInput& input) {
  const Matrix4x4f& worldToClip = GetViewProjectionMatrix();
  input.worldToClip = worldToClip;
  const Vector3f position = GetPosition();
  input.cameraPosition = position;
  Plane planes[kPlaneFrustumCount];
  ExtractProjectionPlanes(worldToClip, planes);
  float base;
  if (m_ViewFromTransform) {
    // Exact planes at the clip distances along the view axis, rather than the matrix's rounded ones.
    Vector3f forward = GetInverseViewMatrix().GetAxis(2) * -1.0f;
    // The view looks down its negative z axis. A degenerate matrix gives a zero vector here
    // instead of a division by a length near zero.
    const float length = Magnitude(forward);
    forward = length > 1e-5f ? forward / length : Vector3f(0, 0, 0);
    const float along = Dot(position, forward);
    // Both planes face inwards, so a point between them has a positive distance to each. With the
    // camera at z = 10 looking along +z, near 0.3 and far 100, along is 10 and the plane distances
    // are -10.3 and 110; a point at z = 50 gives 39.7 and 60.
    planes[kPlaneNear] = Plane(forward, -along - m_NearClip);
    planes[kPlaneFar] = Plane(-forward, along + m_FarClip);
    base = along;
  } else {
    // The far plane's distance is the position along the view axis plus the far clip, so
    // subtracting the far clip gives the same base as the other branch.
    base = planes[kPlaneFar].distance - m_FarClip;
  }
  input.SetPlanes(planes, kPlaneFrustumCount);
  input.cullingMask = m_CullingMask.m_Bits;
  input.farPlaneNormal = planes[kPlaneFar].normal;
  if (m_SphericalLayerCulling) {
    // Spherical distances are radii from the camera, so they are passed on without the base, and a
    // zero stays zero.
    for (int i = 0; i < 32; ++i) input.layerCullDistances[i] = m_PerLayerCullDistances[i];
    input.layerCullMode = kLayerCullSpherical;
  } else {
    // Planar distances are plane distances to be paired with farPlaneNormal, hence the added base.
    // With base 10 and far clip 100, a layer distance of 50 becomes 60, while 0 means no limit of
    // its own and becomes 110, the far plane itself.
    for (int i = 0; i < 32; ++i)
      input.layerCullDistances[i] = base + (m_PerLayerCullDistances[i] != 0.0f ? m_PerLayerCullDistances[i] : m_FarClip);
    input.layerCullMode = kLayerCullPlanar;
  }
}

void Camera::ComputeLightCullParams(LightCullParams& params) {
  const Matrix4x4f& worldToClip = GetViewProjectionMatrix();
  params.worldToClip = worldToClip;
  ExtractProjectionPlanes(worldToClip, params.planes);
  params.planeCount = kPlaneFrustumCount;
  params.cullingMask = m_CullingMask.m_Bits;
  params.cameraPosition = GetPosition();
  Vector3f forward = GetInverseViewMatrix().GetAxis(2) * -1.0f;
  const float length = Magnitude(forward);
  // Unlike ComputeCullInput, a degenerate view falls back to a unit vector, so cameraForward is
  // never zero.
  params.cameraForward = length > 1e-5f ? forward / length : Vector3f(0, 0, -1);
  params.nearClip = m_NearClip;
  params.farClip = m_FarClip;
  const QualitySettings* quality = GetQualitySettingsPtr();
  // The empty check must come before GetCurrent, which needs a quality level to return. Without
  // settings or levels, shadows are off and the distance is 0.
  const bool shadows = quality != nullptr && !quality->m_QualitySettings.empty() && quality->GetCurrent().shadows != 0;
  params.shadowDistance = shadows ? quality->GetCurrent().shadowDistance : 0.0f;
  params.shadowsRequested = shadows;
}

// Callbacks run first, then the view is computed, so that changes scripts make to the camera in
// OnPreCull count in this cull. The early returns all come before m_CullInProgress is set, so none
// of them has to clear it.
void Camera::CullWithRequest(const CameraCullRequest& request, CameraCullingResult& results) {
  if (m_CullInProgress) {
    ORVEX_LOG_ERROR_OBJECT("Recursive culling with the same camera is not possible.", GetInstanceID());
    return;
  }
  if (!CanRender()) return;
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject != nullptr) {
    MessageData none;
    gameObject->SendMessageAny(Messages::kOnPreCull, none);
  }
  FireCameraOnPreCull(*this);
  // The callbacks may have disabled or destroyed what this camera stands on.
  gameObject = GetGameObjectPtr();
  const bool live = gameObject != nullptr && gameObject->IsActive() && GetEnabled();
  if (!live && (request.flags & kCullEvenIfDisabled) == 0) return;
  m_CullInProgress = true;
  ComputeCullInput(results.input);
  if (CullingGroupRegistry* groups = GetCullingGroupRegistry()) groups->CullAndSendEvents(results.input, GetInstanceID(), JobFence{});
  // Pending registrations and dirty bounds are settled before the arrays are fetched below, so
  // that the cull sees the renderers and bounds as they now stand.
  ProcessPendingRendererUpdates(false);
  RendererScene& scene = GetRendererScene();
  scene.RefreshDirtyBounds();
  results.input.lists[kCullStatic] = scene.GetStaticArrays();
  results.input.lists[kCullDynamic] = scene.GetDynamicArrays();
  results.input.lists[kCullSceneIntermediate] = scene.GetIntermediateRenderers().GetArrays();
  results.input.lists[kCullCameraIntermediate] = m_QueuedRenderers->GetArrays();
  results.input.lists[kCullExternal] = RendererArrays{};
  results.input.lodTable = nullptr;
  results.input.lodTableCount = 0;
  results.replacementShader = request.replacementShader;
  results.replacementTag = request.replacementTag;
  if (results.replacementShader == nullptr && m_CameraReplacementShader.GetInstanceID() != 0) {
    int32_t id = m_CameraReplacementShader.GetInstanceID();
    // The stored ID may no longer resolve, or may name an object of another class; the class check
    // is what makes the cast valid. In either case the cull goes on without a replacement.
    Object* shader = ResolvePPtr(&id);
    if (shader != nullptr && IsDerivedFrom(shader->GetCachedClassID(), kClassIDShader)) {
      results.replacementShader = static_cast<Shader*>(shader);
      results.replacementTag = m_CameraReplacementTag.empty() ? -1 : GetShaderTagID(m_CameraReplacementTag.c_str());
    }
  }
  results.renderingPath = ResolveRenderingPath();
  CullScene(results.input, results, this);
  if ((request.flags & kCullLightsAndShadows) != 0) {
    LightCullParams params;
    ComputeLightCullParams(params);
    CullLights(params, results.activeLights);
    CullShadowCasters(*this, results, params.shadowsRequested);
  } else {
    // The results belong to the caller, so the lights are cleared explicitly rather than left from
    // an earlier use. The shadow step still runs, with shadows not requested.
    results.activeLights.Clear();
    CullShadowCasters(*this, results, false);
  }
  // Set last, as the sign of a complete cull: CameraManager::RenderOneCamera renders only a result
  // that has it.
  results.culled = true;
  m_CullInProgress = false;
}
