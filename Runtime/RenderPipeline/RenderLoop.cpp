/*
 * Turns the visible nodes of a camera's culling results into two lists of draw items and draws
 * them in a fixed order: opaque, skybox, transparent. DrawCameraScene drives it: BeginCameraDraw
 * stores the camera's values in the shared CameraDrawContext, BuildDrawItems computes sort
 * distances from them, and the drawing loops then read the lists. The items point into the culling
 * results rather than copying them, so the results must stay in place until the last list is
 * drawn.
 */
#include "Runtime/RenderPipeline/RenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Geometry/TransformScaleBits.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderPipeline/DeferredShading.h"
#include "Runtime/RenderPipeline/ForwardLights.h"
#include "Runtime/RenderPipeline/ForwardRenderLoop.h"
#include "Runtime/RenderPipeline/ReplacementPasses.h"
#include "Runtime/RenderPipeline/SkyboxRendering.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Textures/TextureDevice.h"

using Orvex::Material;
using Shadeform::RuntimeShader;

namespace {

// Falls back to the default material when the ID is zero, resolves to nothing or names an object
// of another class, so a broken slot still draws. Callers still check for null.
Material* ResolveMaterial(int32_t instanceID) {
  if (instanceID != 0) {
    Object* object = ResolvePPtr(&instanceID);
    if (object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDMaterial))
      return static_cast<Material*>(object);
  }
  return Material::GetDefaultMaterial();
}

void Append(DrawItemList& list, const DrawItem& item) {
  if (list.size() == list.capacity()) list.reserve(list.capacity() == 0 ? 1 : list.capacity() * 2);
  list.push_back(item);
}

}  // namespace

// Must run before BuildDrawItems, which appends to the lists emptied here and reads the view
// matrix, camera position and sort choice set here.
void BeginCameraDraw(CameraDrawContext& context, bool skipRenderables, bool hasReplacement) {
  Camera& camera = *context.camera;
  context.worldToCamera = camera.GetWorldToCameraMatrix();
  const Rectf rect = camera.GetScreenViewportRect();
  context.viewport[0] = rect.x;
  context.viewport[1] = rect.y;
  context.viewport[2] = rect.width;
  context.viewport[3] = rect.height;
  context.cameraPosition = camera.GetPosition();
  const int32_t sortKind = camera.GetTransparentSortKind();
  // Kind 2 forces sorting by depth along the view axis, kind 0 does so for an orthographic camera,
  // and other kinds sort by distance from the camera position.
  context.orthographicSort = sortKind == 2 || (sortKind == 0 && camera.GetOrthographic());
  context.skipRenderables = skipRenderables;
  context.hasReplacement = hasReplacement;
  context.opaqueItems.resize_uninitialized(0);
  context.transparentItems.resize_uninitialized(0);
  for (Object*& slot : context.builtinTargets) slot = nullptr;
}

void BuildDrawItems(CameraDrawContext& context, const CameraCullingResult& results) {
  const Matrix4x4f& view = context.worldToCamera;
  Shader* replacement = results.replacementShader;
  const RuntimeShader* replacementRuntime = replacement != nullptr ? replacement->GetRuntimeShader() : nullptr;
  // A replacement shader that did not load draws nothing: no subshader of it can match.
  if (replacement != nullptr && replacementRuntime == nullptr) return;
  const int32_t tag = results.replacementTag;
  for (const VisibleNode& node : results.visibleNodes) {
    BaseRenderer* renderer = node.renderer;
    // Renderers with the cast-shadows value 3 get no draw item here, whereas
    // ReplacementPass::CollectFromNodes keeps them.
    if (renderer == nullptr || renderer->GetCastShadows() == 3) continue;
    const Vector3f& c = node.transform.worldAABB.m_Center;
    // Only the third row of the view matrix is needed, as it gives the view-space z of the bounds'
    // centre.
    const float viewDepth = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
    // The distance is squared and negated, so farther items get smaller values: a centre 5 units
    // away gives -25, one 10 units away gives -100. A positive bias, subtracted next, makes an
    // item count as farther: a bias of 3 turns -25 into -28.
    float sort = context.orthographicSort ? viewDepth : -SqrMagnitude(c - context.cameraPosition);
    sort -= renderer->GetSortDistanceBias().x;
    const bool mirrored = (node.transform.transformType & kOddNegativeScaleTransform) != 0;
    const int32_t count = renderer->GetMaterialCount();
    for (int32_t slot = 0; slot < count; ++slot) {
      const int32_t materialID = renderer->GetMaterial(slot);
      Material* material = ResolveMaterial(materialID);
      if (material == nullptr) continue;
      Shader* shader = material->GetShader();
      if (shader == nullptr || shader->GetRuntimeShader() == nullptr) continue;
      const int32_t customQueue = material->GetCustomRenderQueue();
      // A custom queue of zero or more on the material wins over the shader's queue, and below it
      // also over the queue of the replacement's subshader.
      int32_t queue = customQueue >= 0 ? customQueue : shader->GetRuntimeShader()->renderQueue;
      uint16_t subShader = kSubShaderNotChosen;
      if (replacement != nullptr) {
        // The default material of an empty slot carries no tag value of its own.
        const bool ownMaterial = material->GetInstanceID() == materialID;
        const int32_t sub = FindReplacementSubShader(shader, replacement, tag, ownMaterial ? material->GetTag(tag) : -1);
        if (sub < 0) continue;
        subShader = static_cast<uint16_t>(sub);
        shader = replacement;
        if (customQueue < 0) queue = replacementRuntime->GetRenderQueue(sub);
      }
      DrawItem item;
      item.material = material;
      item.queue = static_cast<int16_t>(queue);
      item.submeshIndex = static_cast<uint16_t>(renderer->GetSubsetIndex(slot));
      item.subShader = static_cast<uint16_t>(subShader | (mirrored ? kSubShaderMirroredBit : 0));
      item.materialIndex = static_cast<uint16_t>(slot);
      // The static index takes the low 16 bits and the dynamic one the high 16: indices 2 and 1
      // give 0x00010002.
      item.lightmapIndices = static_cast<uint32_t>(renderer->GetLightmapIndex()) |
                             (static_cast<uint32_t>(renderer->GetLightmapIndexDynamic()) << 16);
      item.staticBatchKey = renderer->GetStaticBatchKey();
      item.sortDistance = sort;
      item.cameraDepth = -viewDepth;
      // Keeps the address of the array element, so visibleNodes must not grow or be freed while
      // the items are in use.
      item.node = &node;
      item.shader = shader;
      item.drawOrderHint = 0;
      item.layerAndOrderKey = renderer->GetSortKey();
      // An item whose queue equals kGeometryQueueLast still counts as opaque.
      Append(queue <= kGeometryQueueLast ? context.opaqueItems : context.transparentItems, item);
    }
  }
}

void DrawCameraScene(CameraDrawContext& context, int32_t renderingPath, CameraCullingResult& results,
                     ShaderPassContext& state, bool skipRenderables) {
  GfxDevice& device = GetGfxDevice();
  context.cullingResult = &results;
  // Saved before any drawing and put back at the end, so the draws in between cannot leave the
  // device in another wireframe state.
  const bool wireframe = device.GetWireframe();
  BeginCameraDraw(context, skipRenderables, results.replacementShader != nullptr);
  BuildDrawItems(context, results);
  ScheduleObjectLightListJobs(results, renderingPath);
  device.SetSRGBWrite(texture_device::GetActiveColorSpace() == 1);
  // The opaque and transparent ranges meet at kTransparentQueueFirst: it ends this one and starts
  // the one set after the skybox.
  context.queueRange[0] = 0;
  context.queueRange[1] = kTransparentQueueFirst;
  // With a replacement shader, even a deferred camera takes the forward branch.
  if (renderingPath == Camera::kPathDeferredShading && !context.hasReplacement) {
    // The items without a deferred pass are drawn forward over the lit scene, with the camera's depth kept.
    DrawItemList leftovers(kMemTempAlloc);
    DrawDeferredShading(context, context.opaqueItems, leftovers, results, state);
    if (!leftovers.empty())
      ForwardPrepareAndDraw(context, leftovers, Camera::kPathForward, true, true, false, 0, state);
  } else {
    // The legacy deferred path is not built: it draws forward.
    ForwardPrepareAndDraw(context, context.opaqueItems, renderingPath, true, false, true, 0, state);
  }
  // Drawn after the opaque items and before the transparent ones, which have to blend over the
  // sky.
  DrawCameraSkybox(*context.camera);
  context.queueRange[0] = kTransparentQueueFirst;
  context.queueRange[1] = kQueueRangeEnd;
  ForwardPrepareAndDraw(context, context.transparentItems, renderingPath, false, false, false, 0, state);
  // The results belong to the caller, so the context drops its pointer to them before returning.
  context.cullingResult = nullptr;
  device.SetWireframe(wireframe);
}
