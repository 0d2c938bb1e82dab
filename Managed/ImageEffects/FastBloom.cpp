// The one-material bloom: a thresholded down-sample, separable blur iterations at that size, and the
// composite that adds the blurred texture over the source.
#include "EffectSupport.h"

using namespace image_effects;

using FastBloom = OrvexEngine_ImageEffects_FastBloomEffect_o;

void OrvexEngine_ImageEffects_FastBloomEffect_ctor(FastBloom* self, const MethodInfo*) {
  Checked(self);
  self->threshold = 0.25f;
  self->intensity = 0.75f;
  self->blurSize = 1.0f;
  // 0 chooses the quarter-size blur in OnRenderImage; any other value chooses half size.
  self->resolution = 0;
  self->blurIterations = 1;
  self->blurVariant = 0;
  OrvexEngine_ImageEffects_CameraEffectBase_ctor(reinterpret_cast<OrvexEngine_ImageEffects_CameraEffectBase_o*>(self), nullptr);
}

// Support is checked first and the material fetched second; effectSupported is read after both, so
// the result includes whatever either step recorded. The current material is passed in and the
// returned one stored back.
bool OrvexEngine_ImageEffects_FastBloomEffect_VerifyResources(FastBloom* self, const MethodInfo*) {
  auto* base = reinterpret_cast<OrvexEngine_ImageEffects_CameraEffectBase_o*>(Checked(self));
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_None(base, nullptr);
  self->fastBloomMaterial =
      OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->fastBloomShader, self->fastBloomMaterial, nullptr);
  if (!self->effectSupported) OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(base, nullptr);
  return self->effectSupported;
}

void OrvexEngine_ImageEffects_FastBloomEffect_OnDisable(FastBloom* self, const MethodInfo*) {
  // The field keeps its old address after this. OnRenderImage tests it with Alive, and
  // VerifyResources runs before that test on each frame.
  if (Alive(Checked(self)->fastBloomMaterial)) DestroyNow(self->fastBloomMaterial);
}

void OrvexEngine_ImageEffects_FastBloomEffect_OnRenderImage(FastBloom* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_FastBloomEffect_OnRenderImage_ResolveUsages();
  // The check is a virtual call, so an override in a derived class takes effect. When it fails the
  // source is copied through, since the destination must still receive an image.
  if (!classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)), OrvexEngine_ImageEffects_FastBloomEffect_OnRenderImage_use_verify) ||
      !Alive(self->fastBloomMaterial)) {
    Copy(source, destination);
    return;
  }
  TravikString* parameter = OrvexEngine_ImageEffects_FastBloomEffect_OnRenderImage_use_parameterName;
  Mat* material = self->fastBloomMaterial;
  // Keeps the blur's reach alike at both sizes: a blurSize of 1 gives 1.0 at half size and 0.5 at
  // quarter size, and 1.0 * 2 equals 0.5 * 4.
  const float widthMod = self->resolution != 0 ? 1.0f : 0.5f;
  const int32_t divider = self->resolution != 0 ? 2 : 4;
  OrvexEngine_Material_SetVector(material, parameter, V4{self->blurSize * widthMod, 0, self->threshold, self->intensity}, nullptr);
  SetBilinear(source);
  // Integer division drops the remainder: 1366 x 768 with a divider of 4 gives 341 x 192.
  const int32_t w = WidthOf(source) / divider;
  const int32_t h = HeightOf(source) / divider;
  const int32_t format = FormatOf(source);
  RT* rt = BilinearTemporary(w, h, format);
  BlitPass(source, rt, material, 1);
  // The two blur directions are neighbouring passes: variant 0 uses 2 and 3, any other variant 4
  // and 5.
  const int32_t first = self->blurVariant == 0 ? 2 : 4;
  // Each round widens the offset by one: blurSize 1 at quarter size gives 0.5, 1.5, 2.5. With no
  // iterations the thresholded down-sample goes straight to the composite.
  for (int32_t i = 0; i < self->blurIterations; ++i) {
    OrvexEngine_Material_SetVector(material, parameter,
                                   V4{self->blurSize * widthMod + static_cast<float>(i), 0, self->threshold, self->intensity}, nullptr);
    RT* rt2 = BilinearTemporary(w, h, format);
    BlitPass(rt, rt2, material, first);
    // Released as soon as it has been read, so the loop holds at most two temporaries however many
    // iterations run.
    Release(rt);
    rt = BilinearTemporary(w, h, format);
    BlitPass(rt2, rt, material, first + 1);
    Release(rt2);
  }
  OrvexEngine_Material_SetTexture_Name(material, OrvexEngine_ImageEffects_FastBloomEffect_OnRenderImage_use_bloomName, AsTexture(rt), nullptr);
  BlitPass(source, destination, material, 0);
  // The material still refers to rt during the composite, so the release has to come after that
  // blit.
  Release(rt);
}
