/*
 * Draws a camera's opaque objects with deferred shading: the items are sorted and drawn into a
 * G-buffer, the lights are drawn into its fourth target, and a final pass puts the result into the
 * camera target. The stencil ties the steps together: objects write a code that the light draws
 * test, and both sides take their layer bits from one LayerStencilTable. Items without a deferred
 * subshader go back to the caller as leftovers. Values reach the shaders through the pass
 * context's property sheet and keywords, so they have to be set before a pass is applied. The
 * lighting material is cached between frames until the cleanup call.
 */
#include "Runtime/RenderPipeline/DeferredShading.h"

#include <bit>
#include <cstdio>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/TargetDrawing.h"
#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Foundation/Jobs/ParallelSort.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/RenderPipeline/CameraEvents.h"
#include "Runtime/RenderPipeline/DrawCallBatcher.h"
#include "Runtime/RenderPipeline/ForwardShadows.h"
#include "Runtime/RenderPipeline/LightmapBindings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDevice.h"

using Orvex::Material;
using Shadeform::Pass;
using Shadeform::RuntimeShader;
using Shadeform::SubShader;

namespace {

constexpr int kGBufferCount = 4;
// Index into the context's built-in targets: the G-buffer takes 10 to 13, the depth copy slot 5.
constexpr int kGBufferFirstSlot = 10;
constexpr int kDepthCopySlot = 5;
// Render-texture formats: 8-bit RGBA, depth, 10-10-10-2.
constexpr int kFormatARGB32 = 0;
constexpr int kFormatDepth = 1;
constexpr int kFormatA2R10G10B10 = 8;

constinit const CachedPropertyID kLightPos("_LightPos");
constinit const CachedPropertyID kLightDir("_LightDir");
constinit const CachedPropertyID kLightColor("_LightColor");
constinit const CachedPropertyID kLightTexture0("_LightTexture0");
constinit const CachedPropertyID kLightTextureB0("_LightTextureB0");
constinit const CachedPropertyID kLightBuffer("_LightBuffer");
constinit const CachedPropertyID kLightAsQuad("_LightAsQuad");
constinit const CachedPropertyID kStencilNonBackground("_StencilNonBackground");
constinit const CachedPropertyID kCameraDepthTexture("_CameraDepthTexture");
constinit const CachedPropertyID kLastCameraDepthTexture("_LastCameraDepthTexture");
constinit const CachedPropertyID kCameraNormalsTexture("_CameraNormalsTexture");
constinit const CachedPropertyID kLastCameraNormalsTexture("_LastCameraNormalsTexture");
constinit const CachedPropertyID kSrcBlend("_SrcBlend");
constinit const CachedPropertyID kDstBlend("_DstBlend");
// In the order of the G-buffer's targets, so one index serves both.
constinit const CachedPropertyID kGBufferNames[kGBufferCount] = {
    CachedPropertyID("_CameraGBufferTexture0"), CachedPropertyID("_CameraGBufferTexture1"),
    CachedPropertyID("_CameraGBufferTexture2"), CachedPropertyID("_CameraGBufferTexture3")};

// The material of one built-in shader setting and the shader it was made of.
struct PathMaterial {
  Material* material = nullptr;
  int32_t shaderID = 0;
};
PathMaterial g_Lighting;

// Returns the cached material while the setting names the same shader. On a change the new shader
// is checked first; on failure the result is null and the slot stays as it was, so the next call
// tries again.
Material* PathMaterialOf(PathMaterial& slot, int32_t setting, int32_t minPasses) {
  GraphicsSettings* settings = GetGraphicsSettingsPtr();
  int32_t shaderID = settings != nullptr ? settings->GetBuiltinShaderSettings(setting).m_Shader.GetInstanceID() : 0;
  if (shaderID == slot.shaderID && slot.material != nullptr) return slot.material;
  Object* object = shaderID != 0 ? ResolvePPtr(&shaderID) : nullptr;
  Shader* shader = object != nullptr && object->GetCachedClassID() == kClassIDShader ? static_cast<Shader*>(object) : nullptr;
  if (shader == nullptr) return nullptr;
  const RuntimeShader* runtime = shader->GetRuntimeShader();
  // Only the first subshader is counted. A shader without a runtime form counts as having 0 passes
  // and is refused with the message.
  const int32_t passes = runtime != nullptr && !runtime->subShaders.empty()
                             ? static_cast<int32_t>(runtime->subShaders[0]->passes.size())
                             : 0;
  if (passes < minPasses) {
    char text[96];
    std::snprintf(text, sizeof(text), "This custom render path shader needs to have at least %i passes.", minPasses);
    LogMessageOnce(EngineString(text), kLogModeError, shader->GetInstanceID());
    return nullptr;
  }
  // An existing material is given the new shader instead of being replaced, so there is at most
  // one per slot to destroy.
  if (slot.material == nullptr)
    slot.material = Material::CreateMaterial(shader, Material::kEngineHideFlags);
  else
    slot.material->SetShader(shader);
  slot.shaderID = shaderID;
  return slot.material;
}

// A reference into the device's own table, so assigning to the result sets the shader constant.
Vector4f& GVec(GfxDevice& device, int slot) { return device.GetBuiltinParamValues().vectors[slot]; }

// The light-volume meshes, looked up again while missing.
int32_t g_VolumeMeshes[3] = {0, 0, 0};
// The index is the choice of shape: 0 for point lights small on screen, 1 for larger ones, 2 for
// spot lights.
constexpr const char* kVolumeMeshNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};

// IDs are kept instead of pointers, so a mesh that has since been destroyed shows up as an ID that
// no longer resolves and is fetched again.
void LoadLightVolumeMeshes() {
  for (int i = 0; i < 3; ++i) {
    if (g_VolumeMeshes[i] != 0) {
      int32_t id = g_VolumeMeshes[i];
      if (ResolvePPtr(&id) != nullptr) continue;
    }
    Object* mesh = GetBuiltinResourceTable().GetResource(kClassIDMesh, kVolumeMeshNames[i]);
    g_VolumeMeshes[i] = mesh != nullptr ? mesh->GetInstanceID() : 0;
  }
}

Mesh* VolumeMesh(int index) {
  int32_t id = g_VolumeMeshes[index];
  Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
  return object != nullptr && object->GetCachedClassID() == kClassIDMesh ? static_cast<Mesh*>(object) : nullptr;
}

// The shadow-fade vector of the camera's shadow distance (strength 1).
Vector4f LightmapFade(const Camera& camera) {
  float nearDistance = 0, d = 0;
  camera.GetShadowDistanceRange(nearDistance, d);
  // Without a shadow distance the divisions below would be by zero. A scale of 0 with an offset of
  // 1 makes the fade 1 at any distance.
  if (d <= 0.0f) return Vector4f(0.0f, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
  // The fade covers the last fifth of the distance. With d = 100 and a far plane of 1000 the
  // result is (0, 10, 0.05, -4): distance * 0.05 - 4 is 0 at 80 and 1 at 100.
  const float fadeStart = 0.8f * d;
  return Vector4f(0.0f, camera.GetFar() / d, 1.0f / (d - fadeStart), -fadeStart / (d - fadeStart));
}

// The sRGB curve up to 1 and a plain 2.2 power above it, because a colour scaled by its intensity
// can exceed 1: 0.5 gives about 0.214, and 2 gives about 4.59.
float GammaToLinear(float c) {
  if (c <= 0.04045f) return c / 12.92f;
  if (c < 1.0f) return std::pow((c + 0.055f) / 1.055f, 2.4f);
  if (c == 1.0f) return 1.0f;
  return std::pow(c, 2.2f);
}

struct GBuffer {
  RenderTexture* targets[kGBufferCount] = {};
};

RenderTexture* CameraTarget(const Camera& camera) { return static_cast<RenderTexture*>(camera.GetCurrentTarget()); }
// A null target stands for the back buffer.
RenderSurfaceBase* TargetDepth(GfxDevice& device, RenderTexture* target) {
  return target != nullptr ? target->GetDepthSurface() : device.GetBackBufferDepthSurface();
}

// Count must not exceed kGBufferCount, the length of the surface array. A null texture selects the
// back buffer's colour surface.
void BindTargets(GfxDevice& device, int count, RenderTexture* const* textures, RenderSurfaceBase* depth, int flags) {
  RenderSurfaceBase* colors[kGBufferCount];
  for (int i = 0; i < count; ++i) colors[i] = textures[i] != nullptr ? textures[i]->GetColorSurface() : device.GetBackBufferColorSurface();
  SetRenderTargets(count, colors, depth, textures, 0, -1, flags);
}

// With a null texture the name keeps its former value.
void SetGlobalGBufferTexture(ShaderPassContext& state, int32_t nameID, const RenderTexture* texture) {
  if (state.properties != nullptr && texture != nullptr)
    state.properties->SetTextureID(nameID, static_cast<int32_t>(texture->GetTextureID()), texture->GetDimension());
}

bool IsLightmappedOrProbeLit(const BaseRenderer& renderer, bool probeCells, bool probesExist) {
  const int32_t index = renderer.GetLightmapIndex();
  return index < kLightmapIndexReserved || UsesLightProbes(renderer, probeCells, probesExist);
}

// The G-buffer pass: returns the targets (the third G-buffer target is the lighting buffer).
void RenderGBufferPass(CameraDrawContext& context, RenderTexture* cameraTarget, const LayerStencilTable& table,
                       DrawItemList& opaque, DrawItemList& leftovers, GBuffer& gbuffer, ShaderPassContext& state) {
  // Expects the items already sorted, since neighbours that share their state are batched. It
  // leaves the G-buffer and the camera's depth bound, which the depth copy made right afterwards
  // relies on.
  GfxDevice& device = GetGfxDevice();
  Camera& camera = *context.camera;
  device.SetNegativeScaleBackface(false);
  StencilStateDesc stencilDesc;
  stencilDesc.stencilEnable = 1;
  stencilDesc.readMask = 0xFF;
  // Leaves out 0x10, the bit that marks light volumes, so drawing objects does not disturb it.
  stencilDesc.writeMask = 0xEF;
  // The test always passes and the code replaces the old value where the depth test passes too, so
  // a pixel ends up with the code of the object visible there.
  stencilDesc.stencilFuncFront = stencilDesc.stencilFuncBack = kFuncAlways;
  stencilDesc.stencilPassOpFront = stencilDesc.stencilPassOpBack = kStencilOpReplace;
  const DeviceStencilState* stencil = device.CreateStencilState(stencilDesc);

  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  const GraphicsCaps& caps = GetGraphicsCaps();
  // Targets 2 and 3, the normals and the lighting, get 10 bits per colour channel where the device
  // supports it and 8 otherwise.
  const int wideFormat = caps.supportsRenderTextureFormat[kFormatA2R10G10B10] ? kFormatA2R10G10B10 : kFormatARGB32;
  const int formats[kGBufferCount] = {kFormatARGB32, kFormatARGB32, wideFormat, wideFormat};
  const int readWrite[kGBufferCount] = {0, 0, 1, 1};
  for (int i = 0; i < kGBufferCount; ++i) {
    RenderTexture* target = pool != nullptr ? pool->GetTempBuffer(-1, -1, 0, formats[i], 0, readWrite[i], 1) : nullptr;
    if (target == nullptr) continue;
    target->SetName("Deferred GBuffer");
    target->SetFilterMode(0);
    target->Create();
    context.builtinTargets[kGBufferFirstSlot + i] = target;
    gbuffer.targets[i] = target;
  }
  RenderSurfaceBase* depth = TargetDepth(device, cameraTarget);
  const bool clearsNothing = camera.GetClearFlags() == Camera::kClearNothing;
  BindTargets(device, kGBufferCount, gbuffer.targets, depth, clearsNothing ? 4 : 12);
  // Colour is cleared even when the camera clears nothing, since pooled textures hold old
  // contents. In that case the depth and stencil already in the camera target are kept.
  device.Clear(clearsNothing ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
  device.SetViewMatrix(context.worldToCamera);
  ExecuteCameraCommandBuffers(camera, kCameraEventBeforeGBuffer);

  // Without shadow culling the distance is 0, so objects wholly in front of the camera count as
  // beyond it.
  const float shadowDistance = context.cullingResult != nullptr && context.cullingResult->shadowCull != nullptr
                                   ? context.cullingResult->shadowCull->cull.shadowDistance
                                   : 0.0f;
  const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
  const bool probeCells = lightmapSettings != nullptr && lightmapSettings->HasLightProbeTetrahedra();
  const bool probesExist = lightmapSettings != nullptr && lightmapSettings->HasLightProbes();
  const Matrix4x4f& view = context.worldToCamera;
  DrawCallBatcher batcher(&context);
  GetRenderSettings().SetupAmbient();
  DrawStateKey previousKey;
  bool havePrevious = false;
  int32_t lastPass = -1;
  // Codes are masked to 8 bits and pass indices start at 0, so neither starting value can match
  // and the first pass is sure to be applied.
  uint32_t lastCode = 0xFFFFFFFFu;
  const ChannelAssigns* applied = nullptr;
  leftovers.reserve(opaque.size() / 16);
  for (DrawItem& item : opaque) {
    const RuntimeShader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShader() : nullptr;
    // An item without a runtime shader is dropped altogether; it does not go to the leftovers
    // either.
    if (runtime == nullptr) continue;
    BaseRenderer& renderer = *item.node->renderer;
    // The constant is both the mask that strips the mirrored flag and the value that means no
    // choice yet; in that case the shader's own deferred subshader is taken.
    int32_t sub = item.subShader & kSubShaderNotChosen;
    if (sub == kSubShaderNotChosen) sub = runtime->groupSubShader[Shadeform::kPassGroupDeferred];
    // Beyond the shadow distance when even the bounds' nearest point along the view axis lies past it.
    const Vector3f& e = item.node->transform.worldAABB.m_Extent;
    // Half the length of the world bounds along the view axis. With axis (0, 0, -1) and extents
    // (1, 2, 3) it is 3: at a shadow distance of 50, an object at depth 52 reaches back to 49 and
    // is not beyond, while one at 54 reaches 51 and is.
    const float reach = std::fabs(view.Get(2, 0)) * e.x + std::fabs(view.Get(2, 1)) * e.y + std::fabs(view.Get(2, 2)) * e.z;
    const bool beyond = item.cameraDepth > shadowDistance && item.cameraDepth - reach > shadowDistance;
    // No deferred subshader: the item is handed back, in sorted order, for the caller to draw
    // another way.
    if (sub < 0 || sub >= static_cast<int32_t>(runtime->subShaders.size())) {
      leftovers.push_back(item);
      continue;
    }
    DrawStateKey key;
    key.material = item.material;
    key.shader = item.shader;
    key.customPropertiesHash = renderer.GetCustomProperties() != nullptr ? renderer.GetCustomProperties()->GetHash() : 0;
    key.subShader = item.subShader;
    key.lightmapIndices = item.lightmapIndices;
    key.lodFade = item.node->lodFade;
    bool changed = !havePrevious || key.Differs(previousKey);
    if (changed) {
      // Batched draws belong to the state they were added under, so they have to go out before any
      // of it changes.
      batcher.Flush();
      previousKey = key;
      havePrevious = true;
      SetLODFadeAndKeywords(device, state, item.node->lodFade);
      SetWorldTransformParamsSign(device, (item.subShader & kSubShaderMirroredBit) != 0);
    }
    const SubShader& subShader = *runtime->subShaders[static_cast<size_t>(sub)];
    // The code depends on layer, distance and lighting, which the key does not cover; that is why
    // it is compared separately below.
    const uint32_t code = DeferredStencilCode(IsLightmappedOrProbeLit(renderer, probeCells, probesExist), beyond,
                                              renderer.GetLayer(), table, static_cast<uint32_t>(device.GetStencilRefBits()));
    for (size_t k = 0; k < subShader.passes.size(); ++k) {
      Pass* pass = subShader.passes[k];
      if (pass->state.lightMode != Shadeform::kPassLightModeDeferred) continue;
      // Also taken between the passes of one item. Two items with the same material but different
      // codes are split here, since the stencil reference applies to a whole batch.
      if (static_cast<int32_t>(k) != lastPass || code != lastCode) {
        batcher.Flush();
        changed = true;
      }
      if (changed) {
        ApplyRendererLightmaps(renderer, state);
        applied = item.material->SetPassDirect(pass, state, item.shader, static_cast<int>(k));
        // Set after the pass, so this state and not the pass's own is in force; the code is the
        // reference value that the replace operation writes.
        device.SetStencilState(stencil, static_cast<int>(code));
        lastPass = static_cast<int32_t>(k);
        lastCode = code;
        changed = false;
      }
      // When a pass could not be applied, the following items that share its state are skipped
      // too, until the next change.
      if (applied != nullptr) batcher.Add(renderer, item.node->transform, item.submeshIndex, applied, 0);
    }
  }
  // The last batch must be out before the camera's after-G-buffer commands run.
  batcher.Flush();
  ExecuteCameraCommandBuffers(camera, kCameraEventAfterGBuffer);
}

// Copies the bound depth into a depth texture the lights read (OpenGL ES 3 and desktop OpenGL).
RenderTexture* CopyDeferredDepth(CameraDrawContext& context, int depthFormat) {
  GfxDevice& device = GetGfxDevice();
  const int renderer = device.GetRenderer();
  // On other renderers there is no copy, and the caller then leaves the depth texture names as
  // they are.
  if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore) return nullptr;
  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  RenderTexture* copy = pool != nullptr ? pool->GetTempBuffer(-1, -1, depthFormat, kFormatDepth, 4, 1, 1) : nullptr;
  if (copy == nullptr) return nullptr;
  copy->SetName("Deferred Depth");
  copy->SetFilterMode(0);
  copy->Create();
  context.builtinTargets[kDepthCopySlot] = copy;
  // Reads whatever depth is bound, so it has to run before another target is set. The lights keep
  // the camera's depth bound for their tests and sample this copy.
  device.CopyCurrentDepthInto(copy->GetColorSurface(), copy->GetDepthSurface());
  return copy;
}

const DeviceStencilState* LightStencil(GfxDevice& device, uint32_t readMask, bool marked) {
  StencilStateDesc desc;
  desc.stencilEnable = 1;
  // A marked light also requires the volume bit and may write nothing but that bit.
  desc.readMask = static_cast<uint8_t>(readMask | (marked ? static_cast<uint32_t>(kDeferredStencilLightVolume) : 0u));
  desc.writeMask = static_cast<uint8_t>(marked ? kDeferredStencilLightVolume : 0xFFu);
  desc.stencilFuncFront = desc.stencilFuncBack = kFuncEqual;
  // Zero is used for pass, stencil fail and depth fail alike, so the bit is cleared wherever the
  // shape is drawn, lit or not, and the next light does not inherit it.
  const uint8_t op = static_cast<uint8_t>(marked ? kStencilOpZero : kStencilOpKeep);
  desc.stencilPassOpFront = desc.stencilFailOpFront = desc.stencilZFailOpFront = op;
  desc.stencilPassOpBack = desc.stencilFailOpBack = desc.stencilZFailOpBack = op;
  return device.CreateStencilState(desc);
}

// A quad over a viewport rectangle (units 0..1) whose corners carry their camera-space points at that depth.
void DrawViewportQuadAtDepth(CameraDrawContext& context, const ChannelAssigns* channels, float x0, float x1, float y0,
                             float y1, float depth) {
  GfxDevice& device = GetGfxDevice();
  Camera& camera = *context.camera;
  // Keeps the camera's matrices for the scope of the function; the quad is drawn under an
  // orthographic projection.
  DeviceViewProjectionState saved(device);
  LoadFullScreenOrthoMatrix(true, device, 0.0f, camera.GetFar());
  device.ImmediateBegin(kPrimitiveQuads, channels);
  const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  for (const auto& c : corners) {
    // Taken from the camera and not from the device's current matrices, so the projection loaded
    // above does not affect it. As texture coordinates, the points are interpolated across the
    // quad for the shader.
    const Vector3f p = camera.ViewportToViewSpacePoint(Vector3f(c[0], c[1], depth));
    device.ImmediateTexCoordAll(p.x, p.y, p.z);
    device.ImmediateVertex(c[0], c[1], 0.0f);
  }
  device.ImmediateEnd();
}

void DrawLightShape(CameraDrawContext& context, const CulledLight& light, bool asQuad, const ChannelAssigns* channels) {
  const SharedLightData& data = *light.light;
  const float range = data.m_Range;
  // The mesh is scaled by the light's range. A light taller than a quarter of the viewport gets
  // the rounder mesh, and a missing mesh means that nothing is drawn.
  if (!asQuad && data.m_Type == kLightPoint) {
    Mesh* mesh = VolumeMesh(light.screenRect.height > 0.25f ? 1 : 0);
    if (mesh == nullptr) return;
    Matrix4x4f matrix;
    matrix.SetTranslate(light.position);
    matrix.Scale(Vector3f(range, range, range));
    DrawMeshNow(*channels, *mesh, matrix, -1, 0);
    return;
  }
  if (!asQuad && data.m_Type == kLightSpot) {
    Mesh* mesh = VolumeMesh(2);
    if (mesh == nullptr) return;
    // Dividing by the cotangent gives the half width at full range: range 10 with cotangent 2
    // scales the pyramid by 5, 5 and 10.
    const float c = data.m_SpotCotangent;
    Matrix4x4f matrix = data.m_LocalToWorld;
    matrix.Scale(Vector3f(range / c, range / c, range));
    DrawMeshNow(*channels, *mesh, matrix, -1, 0);
    return;
  }
  // The other lights cover their screen rectangle, just behind the near plane so that the quad's
  // points do not lie exactly on it.
  const Rectf& r = light.screenRect;
  DrawViewportQuadAtDepth(context, channels, r.x, r.x + r.width, r.y, r.y + r.height,
                          context.camera->GetEffectiveNearPlane() * 1.001f);
}

const DeviceRasterState* CullRaster(GfxDevice& device, int cull) {
  RasterStateDesc desc;
  desc.cullMode = cull;
  return device.CreateRasterState(desc);
}
const DeviceDepthState* TestDepth(GfxDevice& device, int func) {
  DepthStateDesc desc;
  // Lights test against the scene's depth but must not change it, since the lights after them test
  // against it too.
  desc.depthWrite = 0;
  desc.depthFunc = static_cast<uint8_t>(func);
  return device.CreateDepthState(desc);
}

void BindLightCookie(const SharedLightData& light, Material& material) {
  int32_t cookie = light.m_Cookie.GetInstanceID();
  Object* texture = cookie != 0 ? ResolvePPtr(&cookie) : nullptr;
  // A light without a cookie of its own gets the render settings' spot cookie, whatever its type.
  if (texture == nullptr) texture = GetRenderSettings().GetSpotCookie();
  if (texture != nullptr && IsDerivedFrom(texture->GetCachedClassID(), kClassIDTexture))
    material.SetTexture(kLightTexture0.Get(), static_cast<Texture*>(texture));
}

// Inverts bit 16 where the scene lies inside the light's volume (one of its faces fails the depth test);
// false when the volume mesh is missing.
bool MarkStencilVolume(CameraDrawContext& context, const CulledLight& light, uint32_t layerMask,
                       const ChannelAssigns* channels) {
  GfxDevice& device = GetGfxDevice();
  // Checked before any state is set, so a false result leaves the device as it was. The choice of
  // mesh has to match DrawLightShape.
  if (VolumeMesh(light.light->m_Type == kLightSpot ? 2 : (light.screenRect.height > 0.25f ? 1 : 0)) == nullptr) return false;
  BlendStateDesc noColor;
  noColor.renderTargetWriteMask = 0;
  device.SetBlendState(device.CreateBlendState(noColor));
  StencilStateDesc mark;
  mark.stencilEnable = 1;
  mark.writeMask = kDeferredStencilLightVolume;
  mark.stencilFuncFront = mark.stencilFuncBack = static_cast<uint8_t>(layerMask != 0 ? kFuncNotEqual : kFuncAlways);
  // The bit flips for each face that lies behind the scene. In front of the volume both faces fail
  // and two flips cancel out; behind it neither fails; inside it only the far face fails, so the
  // bit stays set.
  mark.stencilZFailOpFront = mark.stencilZFailOpBack = kStencilOpInvert;
  device.SetStencilState(device.CreateStencilState(mark), static_cast<int>(layerMask | 0xC0));
  // Both faces must be drawn, or the two flips could not cancel.
  device.SetRasterState(CullRaster(device, kCullOff));
  device.SetDepthState(TestDepth(device, kFuncLEqual));
  DrawLightShape(context, light, false, channels);
  // Turns colour writes back on for the drawing of the light itself.
  device.SetBlendState(device.CreateBlendState(BlendStateDesc()));
  return true;
}

void RenderDeferredLight(CameraDrawContext& context, const CulledLight& light, Material& material,
                         RenderTexture* lightingBuffer, RenderSurfaceBase* depth, const Vector4f& fade,
                         const LayerStencilTable& table, ShaderPassContext& state) {
  GfxDevice& device = GetGfxDevice();
  const SharedLightData& data = *light.light;
  const int32_t lightmapState = light.lightmapState;
  // Has to precede the SetPass calls below, which take their keywords and properties from this
  // state.
  SetDeferredLightValues(light, state);
  BindLightCookie(data, material);
  if (Texture2D* attenuation = GetBuiltinAttenuationTexture()) material.SetTexture(kLightTextureB0.Get(), attenuation);
  const bool local = data.m_Type == kLightPoint || data.m_Type == kLightSpot;
  // A light that crosses both the near and the far plane has neither its front nor its back faces
  // whole, so it is drawn as a rectangle instead.
  const bool asQuad = data.m_Type == kLightDirectional || !local || (light.crossesNearPlane && light.crossesFarPlane);
  state.properties->SetFloat(kLightAsQuad.Get(), false, asQuad ? 1.0f : 0.0f);
  ClearShadowKeywords(state.keywords);
  // The G-buffer pass leaves four targets bound, so the first light rebinds; later lights find the
  // lighting buffer in place unless something changed it.
  if (lightingBuffer != nullptr &&
      (device.GetActiveRenderColorSurface(0) != lightingBuffer->GetColorSurface() || device.GetActiveRenderDepthSurface() != depth))
    BindTargets(device, 1, &lightingBuffer, depth, 0);
  const uint32_t layerMask = GetLightStencilLayerMask(light.cullingMask, table);
  // Lights wholly between the planes mark the pixels inside their volume first, so each is lit once; a
  // light whose marking cannot be drawn (no default material) is drawn without it.
  bool marked = !light.crossesNearPlane && !light.crossesFarPlane && lightmapState == 0 && local;
  if (marked) {
    Material* plain = Material::GetDefaultMaterial();
    const ChannelAssigns* channels = plain != nullptr ? plain->SetPass(0, state, 0) : nullptr;
    marked = channels != nullptr && MarkStencilVolume(context, light, layerMask, channels);
  }
  const DeferredLightDraws draws = GetDeferredLightDraws(lightmapState);
  // With the near plane inside the volume the front faces may be clipped. The back faces are drawn
  // instead, with the depth test reversed, so pixels whose scene lies in front of them are lit.
  const bool inside = local && light.crossesNearPlane && !light.crossesFarPlane;
  for (int32_t i = 0; i < draws.count; ++i) {
    const bool first = lightmapState == 0 || i == 0;
    // The first draw carries the fade terms in the shadow data and zeros here; a baked light's
    // second draw has them the other way round.
    GVec(device, kBuiltinVectorLightmapFade) = first ? Vector4f(fade.x, fade.y, 0, 0) : fade;
    // Holds the share of light left in full shadow: a shadow strength of 0.75 gives 0.25.
    const float strength = 1.0f - data.m_Shadows.m_Strength;
    GVec(device, kBuiltinVectorLightShadowData) =
        first ? Vector4f(strength, fade.y, fade.z, fade.w) : Vector4f(strength, fade.y, 0, 0);
    // Without HDR the lighting buffer multiplies: destination colour times the light's encoding.
    material.SetFloat(kSrcBlend.Get(), 2.0f);
    material.SetFloat(kDstBlend.Get(), 0.0f);
    const ChannelAssigns* channels = material.SetPass(0, state, 0);
    if (channels == nullptr) continue;
    // A baked light's first draw lights the objects without lightmaps (reference 0xC0); a fully baked
    // light's second lights the lightmapped ones within the shadow distance (reference 0x80, bit 5 clear),
    // so that no pixel takes the light twice.
    uint32_t readMask = (lightmapState != 0 ? 0xC0u : 0x80u) | layerMask;
    if (lightmapState == 2 && i == 1) readMask = (readMask & 0xC0u) | 0x20u | layerMask;
    // The layer bits are in the read mask but not in the reference, so a pixel on a layer the
    // light excludes fails the equal test. A base of 64 gives 192, which is 0xC0, and a base of 0
    // gives 0x80.
    const int32_t reference = draws.base[i] + 128;
    device.SetStencilState(LightStencil(device, readMask, marked),
                           static_cast<int>(reference | (marked ? static_cast<uint32_t>(kDeferredStencilLightVolume) : 0u)));
    device.SetRasterState(CullRaster(device, inside ? kCullFront : kCullBack));
    device.SetDepthState(TestDepth(device, inside ? kFuncGreater : kFuncLEqual));
    DrawLightShape(context, light, asQuad, channels);
  }
}

void RenderDeferredLighting(CameraDrawContext& context, CameraCullingResult& results, Material& material,
                            RenderTexture* cameraTarget, GBuffer& gbuffer, const Vector4f& fade,
                            const LayerStencilTable& table, ShaderPassContext& state) {
  GfxDevice& device = GetGfxDevice();
  // The volume meshes have to be known before the first light chooses its shape.
  LoadLightVolumeMeshes();
  if (gbuffer.targets[2] != nullptr) {
    SetGlobalGBufferTexture(state, kCameraNormalsTexture.Get(), gbuffer.targets[2]);
    SetGlobalGBufferTexture(state, kLastCameraNormalsTexture.Get(), gbuffer.targets[2]);
  }
  const bool wireframe = device.GetWireframe();
  // The volumes and quads must be filled even when the scene is drawn as wireframe; the setting is
  // put back at the end.
  device.SetWireframe(false);
  device.SetNegativeScaleBackface(false);
  StencilStateDesc disabledDesc;
  const DeviceStencilState* disabled = device.CreateStencilState(disabledDesc);
  {
    DeviceMatricesState saved(device);
    device.SetWorldMatrix(Matrix4x4f::identity);
    ExecuteCameraCommandBuffers(*context.camera, kCameraEventBeforeLighting);
    RenderSurfaceBase* depth = TargetDepth(device, cameraTarget);
    const CulledLightSet& lights = results.activeLights;
    // The main light is skipped in the loop by its address and drawn after the others. The list
    // must not change in between, since this points into it.
    const CulledLight* main = lights.hasMainLight && !lights.lights.empty() ? &lights.lights[0] : nullptr;
    for (const CulledLight& light : lights.lights) {
      if (light.light == nullptr || &light == main) continue;
      RenderDeferredLight(context, light, material, gbuffer.targets[3], depth, fade, table, state);
    }
    if (main != nullptr && main->light != nullptr)
      RenderDeferredLight(context, *main, material, gbuffer.targets[3], depth, fade, table, state);
    ClearShadowKeywords(state.keywords);
    // Otherwise the after-lighting commands would still be limited by the last light's stencil
    // test.
    device.SetStencilState(disabled, 0);
    ExecuteCameraCommandBuffers(*context.camera, kCameraEventAfterLighting);
  }
  device.SetWireframe(wireframe);
}

void RenderDeferredFinalPass(CameraDrawContext& context, Material& material, RenderTexture* cameraTarget,
                             RenderTexture* lightingBuffer, ShaderPassContext& state) {
  GfxDevice& device = GetGfxDevice();
  Camera& camera = *context.camera;
  device.SetNegativeScaleBackface(false);
  // Also unbinds the lighting buffer, which this pass samples.
  RenderTexture::SetActive(cameraTarget, 0, -1, 0);
  const bool wireframe = device.GetWireframe();
  device.SetWireframe(false);
  // The same 128 that the light draws add to their stencil reference: the bit that tells drawn
  // pixels from the background.
  state.properties->SetFloat(kStencilNonBackground.Get(), false, 128.0f);
  camera.Clear(true);
  if (lightingBuffer != nullptr)
    material.SetTexture(kLightBuffer.Get(), lightingBuffer);
  else
    material.SetTexture(kLightBuffer.Get(), GetBuiltinWhiteTexture());
  material.SetTextureScaleAndOffset(kLightBuffer.Get(), Vector2f(1, 1), Vector2f(0, 0));
  ExecuteCameraCommandBuffers(camera, kCameraEventBeforeFinalPass);
  {
    // The braces end the saved state before the after-final-pass commands run, so these see the
    // camera's matrices and not the full-screen ones.
    DeviceViewProjectionState saved(device);
    LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // The material's second pass; the lights use the first, which is why two passes are demanded
    // of the shader.
    if (const ChannelAssigns* channels = material.SetPass(1, state, 0)) DrawBlitQuad(device, channels, false, 1.0f, 1.0f);
  }
  ExecuteCameraCommandBuffers(camera, kCameraEventAfterFinalPass);
  device.SetWireframe(wireframe);
}

}  // namespace

// Finds the layers that at least one light leaves out. Masks 0xFFFFFFFF and 0xFFFFFFFB combine to
// 0xFFFFFFFB, whose inverse is 4: layer 2.
uint32_t GetLightsExcludedLayers() {
  const LightManager* manager = GetLightManager();
  if (manager == nullptr) return 0;
  uint32_t all = 0xFFFFFFFFu;
  bool any = false;
  manager->ForEach([&](const Light& light) {
    const uint32_t mask = light.GetCullingMask();
    // A light that lights no layer is ignored; counting it would mark all 32 as excluded.
    if (mask == 0) return;
    all &= mask;
    any = true;
  });
  return any ? ~all : 0u;
}

// Hands stencil bits 3 down to 0 to the lowest four excluded layers. For 0x104, layer 2 gets bit 3
// and layer 8 gets bit 2. Further excluded layers are counted but keep -1, so the stencil cannot
// tell them apart.
void BuildLayerStencilTable(LayerStencilTable& table, uint32_t excludedLayers) {
  table.excludedLayers = excludedLayers;
  table.excludedCount = 0;
  for (int layer = 0; layer < 32; ++layer) {
    table.bitOfLayer[layer] = -1;
    if ((excludedLayers & (1u << layer)) == 0) continue;
    if (table.excludedCount < 4) table.bitOfLayer[layer] = 3 - table.excludedCount;
    ++table.excludedCount;
  }
}

// Collects the bits of the layers the light leaves out. With layer 2 on bit 3, a mask of
// 0xFFFFFFFB gives 8; layers without a bit add nothing.
uint32_t GetLightStencilLayerMask(uint32_t cullingMask, const LayerStencilTable& table) {
  if (cullingMask == 0xFFFFFFFFu) return 0;
  uint32_t mask = 0;
  for (int layer = 0; layer < 32; ++layer)
    if ((cullingMask & (1u << layer)) == 0 && table.bitOfLayer[layer] >= 0) mask |= 1u << table.bitOfLayer[layer];
  return mask;
}

// An object without lightmaps, within the shadow distance and on a layer with bit 3, gets 0xC8. A
// realtime light excluding that layer compares under 0x88 with 0x80: 0xC8 & 0x88 is 0x88, so the
// pixel stays unlit.
uint32_t DeferredStencilCode(bool lightmappedOrProbeLit, bool beyondShadowDistance, int32_t layer,
                             const LayerStencilTable& table, uint32_t extraBits) {
  uint32_t code = kDeferredStencilDrawn;
  if (!lightmappedOrProbeLit) code |= kDeferredStencilNotLightmapped;
  if (beyondShadowDistance) code |= kDeferredStencilBeyondShadows;
  if (layer >= 0 && layer < 32 && table.bitOfLayer[layer] >= 0) code |= 1u << table.bitOfLayer[layer];
  return (code | extraBits) & 0xFF;
}

// How often a light is drawn and what is added to 128 for the reference. State 0 draws once for
// all objects, state 1 once for those without lightmaps, and state 2 once for each kind.
DeferredLightDraws GetDeferredLightDraws(int32_t lightmapState) {
  if (lightmapState == 1) return {1, {64, 0}};
  if (lightmapState == 2) return {2, {64, 0}};
  return {1, {0, 0}};
}

// 0 is a realtime light, 1 one that is both baked and realtime, 2 a fully baked one. Area lights
// count as 2 without a look at their baking flag.
int32_t DeferredLightmapState(const SharedLightData& light) {
  if (light.m_Type == kLightArea) return 2;
  if (!light.m_ActuallyLightmapped) return 0;
  return light.m_Lightmapping == kLightmappingBakedAndRealtime ? 1 : 2;
}

void SetDeferredLightValues(const CulledLight& light, ShaderPassContext& state) {
  GfxDevice& device = GetGfxDevice();
  const SharedLightData& data = *light.light;
  const LightRenderData& r = data.m_RenderData;
  const float range = data.m_Range;
  ShaderPropertySheet& sheet = *state.properties;
  sheet.SetVector(kLightPos.Get(), Vector4f(r.positionOrDirection.x, r.positionOrDirection.y, r.positionOrDirection.z,
                                            range > 0.0f ? 1.0f / (range * range) : 0.0f), false);
  sheet.SetVector(kLightDir.Get(), Vector4f(r.spotDirection.x, r.spotDirection.y, r.spotDirection.z, 0.0f), false);
  sheet.SetVector(kLightColor.Get(), r.color, false);
  // Switches off the whole run of light keywords, so the previous light's type does not linger.
  // This relies on their numbers being consecutive from spot to point cookie.
  for (int bit = kShaderKeywordSpot; bit <= kShaderKeywordPointCookie; ++bit) state.keywords.Disable(bit);
  const bool cookie = light.hasCookie;
  Matrix4x4f matrix;
  switch (data.m_Type) {
    case kLightSpot: {
      state.keywords.Enable(kShaderKeywordSpot);
      Matrix4x4f perspective, scale;
      perspective.SetPerspectiveCotan(data.m_SpotCotangent, 0.0f, range);
      scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
      // Read from right to left: world to light space, a mirrored halving, the projection, then
      // the shift. After the divide the light's axis lands at (0.5, 0.5), the middle of the
      // cookie.
      matrix.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
      matrix.MultiplyInPlace(perspective);
      matrix.MultiplyInPlace(scale);
      matrix.MultiplyInPlace(data.m_WorldToLocal);
      device.GetBuiltinParamValues().matrices[kBuiltinMatrixLightMatrix0] = matrix;
      break;
    }
    case kLightDirectional: {
      state.keywords.Enable(cookie ? kShaderKeywordDirectionalCookie : kShaderKeywordDirectional);
      // One cookie spans m_CookieSize units: with size 10, a point 5 units to the side maps to 0.5
      // + 0.1 * 5 = 1, the cookie's edge.
      const float s = 1.0f / data.m_CookieSize;
      matrix.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
      matrix.Scale(Vector3f(s, s, 0.0f));
      matrix.MultiplyInPlace(data.m_WorldToLocal);
      device.GetBuiltinParamValues().matrices[kBuiltinMatrixLightMatrix0] = matrix;
      break;
    }
    case kLightPoint:
      state.keywords.Enable(cookie ? kShaderKeywordPointCookie : kShaderKeywordPoint);
      device.GetBuiltinParamValues().matrices[kBuiltinMatrixLightMatrix0] = data.m_WorldToLocal;
      break;
    default: break;
  }
}

// Earlier criteria outrank later ones. Equal items compare false both ways, as a sort's ordering
// requires.
bool CompareDrawItemsDeferred(const DrawItem& a, const DrawItem& b, bool distanceSort) {
  if (a.layerAndOrderKey != b.layerAndOrderKey) return a.layerAndOrderKey < b.layerAndOrderKey;
  if (a.queue != b.queue) return a.queue < b.queue;
  if (distanceSort) {
    // The top byte of a float holds the sign and seven exponent bits, so distances are compared in
    // steps of a factor of 4: 2 up to 8 share 0x40, and 8 starts 0x41. Items in one step can then
    // be grouped by state.
    const uint32_t ta = std::bit_cast<uint32_t>(a.sortDistance) >> 24, tb = std::bit_cast<uint32_t>(b.sortDistance) >> 24;
    if (ta != tb) return ta < tb;
  }
  if (a.lightmapIndices != b.lightmapIndices) return a.lightmapIndices < b.lightmapIndices;
  if (a.staticBatchKey != b.staticBatchKey) return a.staticBatchKey > b.staticBatchKey;
  if (a.material != b.material) {
    // Instance IDs are compared instead of addresses; a missing material counts as 0.
    const int32_t ia = a.material != nullptr ? a.material->GetInstanceID() : 0;
    const int32_t ib = b.material != nullptr ? b.material->GetInstanceID() : 0;
    return ia < ib;
  }
  return a.sortDistance > b.sortDistance;
}

namespace {
// These two fix the flag, because the sort takes its comparison as a template argument with this
// signature.
bool LessDeferredWithDistance(const DrawItem& a, const DrawItem& b, const void*) { return CompareDrawItemsDeferred(a, b, true); }
bool LessDeferredNoDistance(const DrawItem& a, const DrawItem& b, const void*) { return CompareDrawItemsDeferred(a, b, false); }
}  // namespace

Material* GetDeferredLightingMaterial() {
  return PathMaterialOf(g_Lighting, GraphicsSettings::kDeferredShading, 2);
}

// Empties the slot as well, so the next request creates a new material. The volume meshes are only
// forgotten, not destroyed, as they are built-in resources.
void CleanupDeferredMaterials() {
  if (g_Lighting.material != nullptr) DestroySingleObject(g_Lighting.material);
  g_Lighting = PathMaterial();
  for (int32_t& id : g_VolumeMeshes) id = 0;
}

void DrawDeferredShading(CameraDrawContext& context, DrawItemList& opaque, DrawItemList& leftovers,
                         CameraCullingResult& results, ShaderPassContext& state) {
  Material* material = GetDeferredLightingMaterial();
  // Nothing is drawn or added to the leftovers in this case. The steps below use the property
  // sheet without testing it again.
  if (material == nullptr || state.properties == nullptr) return;
  GfxDevice& device = GetGfxDevice();
  Camera& camera = *context.camera;
  // The camera keeps no opaque sort mode: distance sorting is on, as no device here makes it unnecessary.
  const bool distanceSort = true;
  // The sort may still be running after this call, so the list must not be touched before the
  // fence is waited for; the setup in between does not need it.
  JobFence sorted = distanceSort ? ParallelSort<DrawItem, &LessDeferredWithDistance>(opaque.data(), opaque.size(), nullptr)
                                 : ParallelSort<DrawItem, &LessDeferredNoDistance>(opaque.data(), opaque.size(), nullptr);

  const Vector4f fade = LightmapFade(camera);
  const RenderSettings& settings = GetRenderSettings();
  const float k = settings.m_AmbientIntensity;
  // Intensity scales the colour before the conversion to linear and leaves alpha alone.
  ColorRGBAf ambient(settings.m_AmbientSkyColor.r * k, settings.m_AmbientSkyColor.g * k, settings.m_AmbientSkyColor.b * k,
                     settings.m_AmbientSkyColor.a);
  if (texture_device::GetActiveColorSpace() == 1) {
    ambient.r = GammaToLinear(ambient.r);
    ambient.g = GammaToLinear(ambient.g);
    ambient.b = GammaToLinear(ambient.b);
  }
  GVec(device, kBuiltinVectorAmbient) = Vector4f(ambient.r, ambient.g, ambient.b, ambient.a);
  RenderTexture* cameraTarget = CameraTarget(camera);
  // The target's surfaces are used from the G-buffer pass on, so it has to exist by now.
  if (cameraTarget != nullptr) RenderTexture::CreateIfNeeded(cameraTarget);
  LayerStencilTable table;
  // Built once for the frame's objects and lights, so both sides agree on which bit stands for
  // which layer.
  BuildLayerStencilTable(table, GetLightsExcludedLayers());
  // Off through the G-buffer and the lights, which set the stencil state themselves, and on again
  // for the final pass.
  state.stencilEnabled = false;
  GVec(device, kBuiltinVectorLightmapFade) = Vector4f(fade.x, fade.y, 1.0f, 1.0f);
  // The G-buffer pass walks the list in order, so the sort has to be finished here.
  if (IsFenceArmed(sorted)) SyncFence(sorted);

  GBuffer gbuffer;
  RenderGBufferPass(context, cameraTarget, table, opaque, leftovers, gbuffer, state);
  const int depthFormat = cameraTarget != nullptr ? cameraTarget->GetDepthFormat() : 2;
  RenderTexture* depthCopy = CopyDeferredDepth(context, depthFormat);
  if (depthCopy != nullptr) {
    SetGlobalGBufferTexture(state, kCameraDepthTexture.Get(), depthCopy);
    SetGlobalGBufferTexture(state, kLastCameraDepthTexture.Get(), depthCopy);
  }
  // Published only after the G-buffer pass, when the targets hold their contents.
  for (int i = 0; i < kGBufferCount; ++i) SetGlobalGBufferTexture(state, kGBufferNames[i].Get(), gbuffer.targets[i]);

  // Replaces the constant value that was in force during the G-buffer pass.
  GVec(device, kBuiltinVectorLightmapFade) = fade;
  RenderDeferredLighting(context, results, *material, cameraTarget, gbuffer, fade, table, state);
  state.stencilEnabled = true;
  RenderDeferredFinalPass(context, *material, cameraTarget, gbuffer.targets[3], state);
  // The passes and the camera's command buffers may have changed all of this, so the target, view
  // matrix and facing are set again for whatever is drawn next.
  RenderTexture::SetActive(cameraTarget, 0, -1, 0);
  device.SetViewMatrix(context.worldToCamera);
  device.SetNegativeScaleBackface(false);
  SetWorldTransformParamsSign(device, false);
}
