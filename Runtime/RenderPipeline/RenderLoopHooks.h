#pragma once
// What the render loops hand to the parts of the pipeline that are not built yet: lightmaps and probes
// per drawn object, shadow maps before the forward pass, command buffers at the camera events, the
// image filters after the opaque part and after the whole draw, and the depth textures before it. Every
// slot is empty until its part exists; the loops then draw unlit, unshadowed and unfiltered, straight
// to the camera's target. Main thread only.
#include <cstdint>

class BaseRenderer;
class Camera;
class DrawCallBatcher;
struct CameraCullingResult;
struct CameraDrawContext;
struct ReflectionProbeBinding;
struct CulledLight;
struct ShaderPassContext;

// The camera events the loops reach (command buffers run at them).
enum CameraEvent : int32_t {
  kCameraEventBeforeForwardOpaque = 10,
  kCameraEventAfterForwardOpaque = 11,
  kCameraEventBeforeSkybox = 14,
  kCameraEventAfterSkybox = 15,
  kCameraEventBeforeForwardAlpha = 16,
  kCameraEventAfterForwardAlpha = 17,
  kCameraEventAfterEverything = 20,
};

struct RenderLoopHooks {
  // The object's lightmaps before its pass is applied.
  void (*applyObjectLightmaps)(const BaseRenderer& renderer, ShaderPassContext& state) = nullptr;
  // The object's reflection probes before its pass is applied, when they differ from the binding's last
  // ones (the batcher flushed first); true then: a program takes the built-in values when its pass is
  // applied, so the pass is applied anew.
  bool (*applyReflectionProbes)(const BaseRenderer& renderer, ShaderPassContext& state, DrawCallBatcher& batcher,
                                ReflectionProbeBinding& binding) = nullptr;
  // The shadow maps of the pass's shadowed lights, before the pass draws, and the main light's shadow
  // values and keywords in state.
  void (*produceShadowMaps)(CameraDrawContext& context, bool opaque, ShaderPassContext& state) = nullptr;
  // The shadow values and keywords of a light's draw of an object that receives shadows (the keywords
  // cleared for one that does not, for a light without a map and for a null light).
  void (*applyLightShadows)(CameraDrawContext& context, const CulledLight* light, bool receives,
                            ShaderPassContext& state) = nullptr;
  void (*executeCommandBuffers)(Camera& camera, CameraEvent event) = nullptr;
  // The camera's image filters: after the opaque part (opaque true) and after the whole draw.
  void (*runImageFilters)(CameraDrawContext& context, bool opaque) = nullptr;
  // The camera's depth and depth-normals textures before the scene draws.
  void (*prepareDepthTextures)(Camera& camera, CameraCullingResult& results) = nullptr;
};
void SetRenderLoopHooks(const RenderLoopHooks& hooks);
const RenderLoopHooks& GetRenderLoopHooks();
