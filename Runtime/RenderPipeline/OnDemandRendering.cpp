// A camera rendered now, in the middle of other work (a script's render with or without a replacement
// shader, or the six faces of a cube map): the device, camera and global shader state it disturbs is
// saved and put back, and the device is inside a frame for the render.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/PendingRenderers.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderPipeline/CanvasHooks.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// What an on-demand render changes of the device, the camera manager and the global shader state.
struct CameraRenderStateBackup {
  // A global texture value that existed when the render began.
  struct SavedTexture {
    int32_t nameID = -1;
    bool present = false;
    TexturePropertyEntry entry{};
  };

  RectInt viewport{};
  int32_t currentCamera = 0;
  int32_t activeRenderTexture = 0;
  bool sRGBWrite = false;
  Matrix4x4f world, view, projection;
  SavedTexture depthTexture, depthNormalsTexture;

  static void SaveTexture(const ShaderPropertySheet* properties, int32_t nameID, SavedTexture& saved) {
    saved.nameID = nameID;
    const int32_t offset = properties != nullptr ? properties->FindTexture(nameID) : -1;
    saved.present = offset >= 0;
    if (saved.present) saved.entry = *properties->GetTextureEntry(offset);
  }
  static void RestoreTexture(ShaderPropertySheet* properties, const SavedTexture& saved) {
    if (saved.present && properties != nullptr) properties->CopyTextureEntry(saved.nameID, saved.entry);
  }

  void Save(const ShaderPassContext& state) {
    GfxDevice& device = GetGfxDevice();
    viewport = device.GetViewport();
    const CameraManager* manager = GetCameraManager();
    currentCamera = manager != nullptr ? manager->GetCurrentCameraID() : 0;
    const RenderTexture* active = RenderTexture::GetActive(0);
    activeRenderTexture = active != nullptr ? active->GetInstanceID() : 0;
    sRGBWrite = device.GetSRGBWrite();
    world = device.GetWorldMatrix();
    view = device.GetViewMatrix();
    projection = device.GetProjectionMatrix();
    static constinit const CachedPropertyID depthName("_CameraDepthTexture");
    static constinit const CachedPropertyID depthNormalsName("_CameraDepthNormalsTexture");
    SaveTexture(state.properties, depthName.Get(), depthTexture);
    SaveTexture(state.properties, depthNormalsName.Get(), depthNormalsTexture);
  }

  void Restore(ShaderPassContext& state) {
    GfxDevice& device = GetGfxDevice();
    CameraManager* manager = GetCameraManager();
    int32_t id = currentCamera;
    Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
    Camera* camera = object != nullptr && object->GetCachedClassID() == kClassIDCamera ? static_cast<Camera*>(object) : nullptr;
    if (manager != nullptr) manager->SetCurrentCamera(camera);
    // The camera that was rendering gets its built-in camera values back.
    if (camera != nullptr) camera->PrepareRenderState(state, 0);
    id = activeRenderTexture;
    object = id != 0 ? ResolvePPtr(&id) : nullptr;
    RenderTexture* texture = object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDRenderTexture)
                                 ? static_cast<RenderTexture*>(object)
                                 : nullptr;
    RenderTexture::SetActive(texture, 0, -1, 0);
    device.SetSRGBWrite(sRGBWrite);
    device.SetViewport(viewport);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    SetupDeviceFrustumPlanes(device);
    RestoreTexture(state.properties, depthTexture);
    RestoreTexture(state.properties, depthNormalsTexture);
  }
};

// The rotation rows of each face's view, +X, -X, +Y, -Y, +Z, -Z: the camera looks down the face's axis
// with y flipped, as cube faces are addressed.
constexpr float kCubeFaceRows[Cubemap::kFaceCount][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

constexpr int kTempDepthBuffer = 2;

}  // namespace

void Camera::RenderOnDemand(uint32_t flags, Shader* replacement, const char* tag) {
  UpdatePendingRenderers();
  const CanvasHooks& canvases = GetCanvasHooks();
  if (canvases.updateCanvasScales != nullptr) canvases.updateCanvasScales();
  if (canvases.willRenderCanvases != nullptr) canvases.willRenderCanvases();
  // The per-camera preparations (the canvases drawn by this camera) before anything is culled.
  GetGlobalCallbacks().BeforeCameraRenderCallbacks.Invoke(*this);
  if (!HasGfxDevice()) return;
  ShaderPassContext& state = GetDefaultPassContext();
  const bool keepState = (flags & kRenderNoStateSave) == 0;
  CameraRenderStateBackup backup;
  if (keepState) backup.Save(state);
  if (CameraManager* manager = GetCameraManager()) manager->SetCurrentCamera(this);
  if (m_AspectFromRect) RecomputeAspect();
  CameraCullingResult results;
  Cull(replacement, tag, results);
  GfxDevice& device = GetGfxDevice();
  const bool beganFrame = !device.IsInsideFrame();
  if (beganFrame) {
    device.BeginFrame();
    if (!device.IsValidState()) {
      results.SyncJobs();
      device.EndFrame();
      return;
    }
  }
  // A replacement render runs no script callbacks around it.
  const int32_t renderFlags = static_cast<int32_t>(flags) | kRenderEvenIfDisabled |
                              (replacement != nullptr ? kRenderNoCallbacks : 0);
  Render(results, state, nullptr, renderFlags);
  if (keepState) backup.Restore(state);
  results.SyncJobs();
  if (beganFrame) device.EndFrame();
}

bool Camera::RenderOnDemandToCubemap(Texture* texture, uint32_t faceMask, SceneCullCallback cullCallback,
                                     void* callbackData) {
  const int classID = texture != nullptr ? texture->GetCachedClassID() : 0;
  Cubemap* cubemap = IsDerivedFrom(classID, kClassIDCubemap) ? static_cast<Cubemap*>(texture) : nullptr;
  RenderTexture* cubeTarget = IsDerivedFrom(classID, kClassIDRenderTexture) ? static_cast<RenderTexture*>(texture) : nullptr;
  if (cubemap == nullptr && cubeTarget == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("A valid Cubemap texture or render texture must be provided", GetInstanceID());
    return false;
  }
  if (!HasGfxDevice()) return false;
  GfxDevice& device = GetGfxDevice();
  int format = 0, antiAliasing = 1;
  if (cubemap != nullptr) {
    if (!cubemap->IsReadable()) {
      ORVEX_LOG_ERROR_OBJECT("Unable to render to cubemap, make sure it's marked as'Readable'", GetInstanceID());
      return false;
    }
    const int stored = cubemap->GetCurrentFormat();
    if (stored != kTexFormatARGB32 && stored != kTexFormatRGB24) {
      ORVEX_LOG_ERROR_OBJECT("Unsupported cubemap format - needs to be ARGB32 or RGB24", GetInstanceID());
      return false;
    }
    format = static_cast<int>(device.GetDefaultRTFormat());
  } else {
    if (cubeTarget->GetDimension() != kTexDimCube) {
      ORVEX_LOG_ERROR_OBJECT("Render texture must be a cubemap", GetInstanceID());
      return false;
    }
    format = cubeTarget->GetColorFormat();
    antiAliasing = cubeTarget->GetAntiAliasing();
  }
  const GraphicsCaps& caps = GetGraphicsCaps();
  if (!caps.supportsRenderTextures || !caps.supportsRenderToCubemap) return false;
  const bool beganFrame = !device.IsInsideFrame();
  if (beganFrame) {
    device.BeginFrame();
    if (!device.IsValidState()) {
      device.EndFrame();
      return false;
    }
  }
  UpdatePendingRenderers();
  const int size = texture->GetDataWidth();
  // A cube render texture's faces are targets themselves: each face is drawn straight into, with the
  // target's own depth buffer, and nothing is drawn a second time. That needs the depth a temporary would
  // have, a single sample (an antialiased face would resolve into one surface) and the sRGB writes a
  // temporary would make; a Cubemap is read back to memory and so always renders through a temporary.
  const bool direct = cubeTarget != nullptr && antiAliasing <= 1 && cubeTarget->GetDepthFormat() >= kTempDepthBuffer &&
                      (texture_device::GetActiveColorSpace() != 1 || cubeTarget->GetSRGBReadWrite());
  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  RenderTexture* temporary = nullptr;
  if (!direct) {
    temporary = pool != nullptr ? pool->GetTempBuffer(size, size, kTempDepthBuffer, format, 0, 0, antiAliasing) : nullptr;
    if (temporary == nullptr) {
      ORVEX_LOG_ERROR_OBJECT("Error while rendering to cubemap - failed to get temporary render texture", GetInstanceID());
      if (beganFrame) device.EndFrame();
      return false;
    }
  }
  ShaderPassContext& state = GetDefaultPassContext();
  CameraRenderStateBackup backup;
  backup.Save(state);
  if (CameraManager* manager = GetCameraManager()) manager->SetCurrentCamera(this);

  const int32_t savedPath = m_RenderingPath;
  const float savedFov = m_FieldOfView, savedAspect = m_Aspect;
  const bool savedAspectFromRect = m_AspectFromRect;
  const NamedPPtr<"PPtr<RenderTexture>"> savedTarget = m_TargetTexture;
  m_FieldOfView = 90.0f;
  m_TargetTexture = NamedPPtr<"PPtr<RenderTexture>">(direct ? cubeTarget->GetInstanceID() : temporary->GetInstanceID());
  m_Aspect = 1.0f;
  m_AspectFromRect = false;
  MarkProjectionDirty();
  const int32_t resolved = ResolveRenderingPath();
  // The deferred paths draw into targets of their own; a face renders forward.
  if (resolved == kPathLegacyDeferred || resolved == kPathDeferredShading) m_RenderingPath = kPathForward;
  // The face views are mirrored, so front faces wind the other way while they draw.
  device.SetUserBackfaceMode(true);
  const Vector3f position = GetPosition();
  for (int face = 0; face < Cubemap::kFaceCount; ++face) {
    if ((faceMask & (1u << face)) == 0) continue;
    if (direct) {
      // The camera's own target set-up would bind every face at once; the face is bound here instead.
      RenderTexture::SetActive(cubeTarget, 0, face, 0);
      device.SetViewport(RectfToPixelRect(GetCurrentTargetRect()));
    } else {
      RenderTexture::SetActive(temporary, 0, -1, 0);
    }
    const float(&rows)[3][3] = kCubeFaceRows[face];
    Matrix4x4f view, translate;
    view.SetRowAxes(Vector3f(rows[0][0], rows[0][1], rows[0][2]), Vector3f(rows[1][0], rows[1][1], rows[1][2]),
                    Vector3f(rows[2][0], rows[2][1], rows[2][2]));
    translate.SetTranslate(-position);
    view.MultiplyInPlace(translate);
    SetWorldToCameraMatrix(view);
    CameraCullingResult results;
    results.input.cullCallback = cullCallback;
    results.input.cullCallbackUserData = callbackData;
    Cull(nullptr, "", results);
    Render(results, state, nullptr, kRenderEvenIfDisabled | (direct ? 0 : kRenderSetTarget));
    if (cubemap != nullptr) {
      cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetInvertProjectionMatrix() ? Texture2D::kReadPixelsFlip : 0);
    } else if (!direct) {
      RenderTexture::SetActive(cubeTarget, 0, face, 0);
      BlitWithMaterial(temporary, cubeTarget, GetBlitCopyMaterial(), -1, false, face, Vector2f(1, 1), Vector2f(0, 0));
    }
    results.SyncJobs();
  }
  m_RenderingPath = savedPath;
  m_FieldOfView = savedFov;
  ResetWorldToCameraMatrix();
  m_Aspect = savedAspect;
  m_AspectFromRect = savedAspectFromRect;
  MarkProjectionDirty();
  m_TargetTexture = savedTarget;

  backup.Restore(state);
  device.SetUserBackfaceMode(false);
  if (temporary != nullptr) pool->ReleaseTempBuffer(temporary);
  if (cubemap != nullptr) {
    cubemap->SetStoredColorSpace(1);
    cubemap->Apply(false, false);
  }
  if (beganFrame) device.EndFrame();
  return true;
}
