// The lens depth of field, disc form: the circle of confusion of each pixel's depth written into the
// source's alpha, a disc blur at half or full size, and the composite by that alpha. The scatter form
// (bokeh sprites appended by a blit and drawn indirectly) needs compute resources this build does not
// make: with blur type 1 the disc blur runs, as it does on hardware without compute support.
#include <algorithm>

#include "EffectSupport.h"

using namespace image_effects;

using Dof = OrvexEngine_ImageEffects_LensDepthOfFieldEffect_o;

namespace {

// The shift drops an odd remainder, so 1919 becomes 959. The caller owns the result and has to
// release it.
RT* Half(RT* texture) { return Temporary(WidthOf(texture) >> 1, HeightOf(texture) >> 1, FormatOf(texture)); }

}  // namespace

void OrvexEngine_ImageEffects_LensDepthOfFieldEffect_ctor(Dof* self, const MethodInfo*) {
  Checked(self);
  self->visualizeFocus = false;
  self->focalLength = 10.0f;
  self->focalSize = 0.05f;
  self->aperture = 0.5f;
  self->maxBlurSize = 2.0f;
  self->highResolution = false;
  self->blurType = 0;
  self->blurSampleCount = 2;
  self->nearBlur = false;
  self->foregroundOverlap = 1.0f;
  self->bokehThreshold = 0.5f;
  self->bokehSpawnHeuristic = 0.0875f;
  self->bokehScale = 1.2f;
  self->bokehIntensity = 2.5f;
  // This and the next field are working values: OnRenderImage sets both anew on each frame before
  // the shader or WriteCoc uses them, so the numbers here are starting values, not settings.
  self->focalDepth01 = 10.0f;
  self->internalBlurWidth = 1.0f;
  OrvexEngine_ImageEffects_CameraEffectBase_ctor(reinterpret_cast<OrvexEngine_ImageEffects_CameraEffectBase_o*>(self), nullptr);
}

// The same order as in the other effects built on this base: support, then material, then the
// flag, which is read last so that it covers both steps.
bool OrvexEngine_ImageEffects_LensDepthOfFieldEffect_VerifyResources(Dof* self, const MethodInfo*) {
  auto* base = reinterpret_cast<OrvexEngine_ImageEffects_CameraEffectBase_o*>(Checked(self));
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport(base, true, nullptr);
  self->dofMaterial = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->dofShader, self->dofMaterial, nullptr);
  if (!self->effectSupported) OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(base, nullptr);
  return self->effectSupported;
}

void OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnEnable(Dof* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnEnable_ResolveUsages();
  // The lookup is made once here and kept, so a camera added later is not noticed until the effect
  // is enabled again. OnRenderImage copies the image through while there is none.
  Checked(self)->cachedCamera = reinterpret_cast<OrvexEngine_Camera_o*>(OrvexEngine_Component_GetComponent_Type(
      reinterpret_cast<OrvexEngine_Component_o*>(self),
      orvex_engine::TypeOf(OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnEnable_use_cameraClass), nullptr));
  // The depth bit is OR-ed into the current mode, so modes that other effects have asked for on
  // the same camera stay set.
  if (Alive(self->cachedCamera))
    OrvexEngine_Camera_set_depthTextureMode(self->cachedCamera, OrvexEngine_Camera_get_depthTextureMode(self->cachedCamera, nullptr) | 1,
                                            nullptr);
}

void OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnDisable(Dof* self, const MethodInfo*) {
  // Goes over the addresses of the fields, not their values, so that each field can be cleared as
  // well as its material destroyed.
  for (Mat** slot : {&Checked(self)->dofMaterial, &self->bokehMaterial}) {
    if (Alive(*slot)) DestroyNow(*slot);
    *slot = nullptr;
  }
}

// Builds a point straight ahead of the camera and takes its view depth as a fraction of the clip
// range. With near 0.3, far 1000.3 and a distance of 10, the point lies 9.7 ahead and the result
// is 9.7 / 1000 = 0.0097. The camera has to be cached already; without one this raises a
// null-reference exception.
float OrvexEngine_ImageEffects_LensDepthOfFieldEffect_FocalDepth01(Dof* self, float worldDistance, const MethodInfo*) {
  OrvexEngine_Camera_o* camera = Checked(Checked(self)->cachedCamera);
  const float nearClip = OrvexEngine_Camera_get_nearClipPlane(camera, nullptr);
  const float farClip = OrvexEngine_Camera_get_farClipPlane(camera, nullptr);
  OrvexEngine_Transform_o* transform = OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(camera), nullptr);
  const OrvexEngine_Vector3_t position = OrvexEngine_Transform_get_position(transform, nullptr);
  const OrvexEngine_Vector3_t forward = OrvexEngine_Transform_get_forward(transform, nullptr);
  const float along = worldDistance - nearClip;
  const OrvexEngine_Vector3_t point{position.x + forward.x * along, position.y + forward.y * along, position.z + forward.z * along};
  return OrvexEngine_Camera_WorldToViewportPoint(camera, point, nullptr).z / (farClip - nearClip);
}

void OrvexEngine_ImageEffects_LensDepthOfFieldEffect_WriteCoc(Dof* self, RT* fromTo, bool dilateForeground, const MethodInfo*) {
  OrvexEngine_ImageEffects_LensDepthOfFieldEffect_WriteCoc_ResolveUsages();
  Mat* material = Checked(self)->dofMaterial;
  TravikString* foreground = OrvexEngine_ImageEffects_LensDepthOfFieldEffect_WriteCoc_use_foregroundName;
  // An earlier call may have left its texture bound here, and that texture has since been
  // released. Clearing the name first keeps the passes below from sampling it.
  OrvexEngine_Material_SetTexture_Name(material, foreground, nullptr, nullptr);
  // Without foreground spreading a single pass is enough. It reads and writes the same texture, so
  // the existing contents are declared as wanted before the blit.
  if (!self->nearBlur || !dilateForeground) {
    OrvexEngine_RenderTexture_MarkRestoreExpected(fromTo, nullptr);
    BlitPass(fromTo, fromTo, material, 0);
    return;
  }
  TravikString* offsets = OrvexEngine_ImageEffects_LensDepthOfFieldEffect_WriteCoc_use_offsetsName;
  const int32_t format = FormatOf(fromTo);
  // The foreground is worked out at half size in t2, then blurred into t1 and back into t2. The
  // variable t2 is used for two textures in turn, the first being released before the second is
  // requested.
  RT* t2 = Temporary(WidthOf(fromTo) / 2, HeightOf(fromTo) / 2, format);
  BlitPass(fromTo, t2, material, 4);
  // Reads the internalBlurWidth of the current frame, so the caller must have set it. With a blur
  // width of 2 and an overlap of 1 the offset is 2.
  const float w = self->internalBlurWidth * self->foregroundOverlap;
  // The first two components carry the direction: this round offsets along y, the second one along
  // x.
  OrvexEngine_Material_SetVector(material, offsets, V4{0, w, 0, w}, nullptr);
  RT* t1 = Temporary(WidthOf(t2), HeightOf(t2), format);
  BlitPass(t2, t1, material, 2);
  Release(t2);
  OrvexEngine_Material_SetVector(material, offsets, V4{w, 0, 0, w}, nullptr);
  t2 = Temporary(WidthOf(t1), HeightOf(t1), format);
  BlitPass(t1, t2, material, 2);
  Release(t1);
  // The blurred foreground must be bound before pass 13, which merges it into fromTo, and t2 may
  // be released only after that blit.
  OrvexEngine_Material_SetTexture_Name(material, foreground, AsTexture(t2), nullptr);
  OrvexEngine_RenderTexture_MarkRestoreExpected(fromTo, nullptr);
  BlitPass(fromTo, fromTo, material, 13);
  Release(t2);
}

void OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnRenderImage(Dof* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnRenderImage_ResolveUsages();
  // The camera is part of the test because both ways of finding the focal depth below call it.
  if (!classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)),
                                   OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnRenderImage_use_verify) ||
      !Alive(self->dofMaterial) || !Alive(self->cachedCamera)) {
    Copy(source, destination);
    return;
  }
  Mat* material = self->dofMaterial;
  TravikString* offsets = OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnRenderImage_use_offsetsName;
  if (self->aperture < 0.0f) self->aperture = 0.0f;
  if (self->maxBlurSize < 0.1f) self->maxBlurSize = 0.1f;
  self->focalSize = std::clamp(self->focalSize, 0.0f, 2.0f);
  // Starts again from maxBlurSize on each frame. Without this the doubling for high resolution
  // further down would build up from frame to frame.
  self->internalBlurWidth = std::max(self->maxBlurSize, 0.0f);
  // A living focus object takes precedence, and focalLength is then ignored; otherwise the
  // distance is turned into a depth by FocalDepth01.
  if (Alive(self->focalTransform)) {
    const OrvexEngine_Vector3_t at = OrvexEngine_Transform_get_position(self->focalTransform, nullptr);
    self->focalDepth01 = OrvexEngine_Camera_WorldToViewportPoint(self->cachedCamera, at, nullptr).z /
                         OrvexEngine_Camera_get_farClipPlane(self->cachedCamera, nullptr);
  } else {
    self->focalDepth01 = OrvexEngine_ImageEffects_LensDepthOfFieldEffect_FocalDepth01(self, self->focalLength, nullptr);
  }
  // The third component rises ever faster with the aperture: 0 gives 0, 0.5 gives 1 and 0.75 gives
  // 3.
  OrvexEngine_Material_SetVector(material, OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnRenderImage_use_curveName,
                                 V4{1.0f, self->focalSize, 1.0f / (1.0f - self->aperture) - 1.0f, self->focalDepth01}, nullptr);
  // Leaves before any half-size texture is taken, so there is nothing to release on this path.
  if (self->visualizeFocus) {
    OrvexEngine_ImageEffects_LensDepthOfFieldEffect_WriteCoc(self, source, true, nullptr);
    BlitPass(source, destination, material, 16);
    return;
  }
  SetBilinear(source);
  // The doubling has to happen before WriteCoc, which reads the field for its foreground blur; ibw
  // then holds the same value for the passes here. A maxBlurSize of 2 becomes 4.
  if (self->highResolution) self->internalBlurWidth *= 2.0f;
  const float ibw = self->internalBlurWidth;
  OrvexEngine_ImageEffects_LensDepthOfFieldEffect_WriteCoc(self, source, true, nullptr);
  // Both textures are released at the end of the method, after either branch. A return added
  // between here and there would have to release them itself.
  RT* s1 = Half(source);
  RT* s2 = Half(source);
  // Sample counts 1 and 2 share one blur pass and any other count takes the other. The composite
  // below divides them differently: only 2 gets pass 18.
  const int32_t blurPass = self->blurSampleCount == 1 || self->blurSampleCount == 2 ? 17 : 11;
  if (self->highResolution) {
    OrvexEngine_Material_SetVector(material, offsets, V4{0, ibw, 0.025f, ibw}, nullptr);
    // At full size the blur writes straight to the destination, with no separate composite.
    BlitPass(source, destination, material, blurPass);
  } else {
    OrvexEngine_Material_SetVector(material, offsets, V4{0, ibw, 0.1f, ibw}, nullptr);
    // Pass 6 brings the source down to s1 and the disc blur goes from s1 to s2; a second texture
    // is needed because the blur cannot read the one it writes.
    BlitPass(source, s1, material, 6);
    BlitPass(s1, s2, material, blurPass);
    OrvexEngine_Material_SetTexture_Name(material, OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnRenderImage_use_lowName, AsTexture(s2),
                                         nullptr);
    // WriteCoc may have left its foreground texture bound although it has been released, so the
    // name is cleared before the composite.
    OrvexEngine_Material_SetTexture_Name(material, OrvexEngine_ImageEffects_LensDepthOfFieldEffect_OnRenderImage_use_foregroundName, nullptr,
                                         nullptr);
    // Converts the blur width from half-size to full-size pixels: 1920 / 960 * 2 = 4. Using the
    // real widths also covers odd sizes, where the ratio is slightly above 2.
    const float scale = static_cast<float>(WidthOf(source)) / static_cast<float>(WidthOf(s2)) * ibw;
    OrvexEngine_Material_SetVector(material, offsets, V4{scale, scale, scale, scale}, nullptr);
    BlitPass(source, destination, material, self->blurSampleCount == 2 ? 18 : 12);
  }
  Release(s1);
  Release(s2);
}
