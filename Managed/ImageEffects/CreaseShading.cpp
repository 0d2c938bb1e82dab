// Crease shading: the depth copied into a colour texture at full size, a blurred half-size copy of it,
// and the composite that darkens where the two differ.
#include "EffectSupport.h"

using namespace image_effects;

using Crease = OrvexEngine_ImageEffects_CreaseShadingEffect_o;

namespace {
using BaseO = OrvexEngine_ImageEffects_CameraEffectBase_o;

}  // namespace

void OrvexEngine_ImageEffects_CreaseShadingEffect_ctor(Crease* self, const MethodInfo*) {
  Checked(self);
  self->intensity = 0.5f;
  // Counts the blur rounds in OnRenderImage. At 0 the loop is skipped and the low image stays a
  // plain half-size copy.
  self->softness = 1;
  self->spread = 1.0f;
  OrvexEngine_ImageEffects_CameraEffectBase_ctor(reinterpret_cast<BaseO*>(self), nullptr);
}

bool OrvexEngine_ImageEffects_CreaseShadingEffect_VerifyResources(Crease* self, const MethodInfo*) {
  // VerifySupport goes first because it resets effectSupported to true, and a later unsupported
  // shader must be able to clear it again. Its true argument requests the depth texture this
  // effect reads. A shader that isn't assigned disables the component and yields a null material
  // without clearing effectSupported, which is why OnRenderImage tests the three materials as well
  // as the result.
  auto* base = reinterpret_cast<BaseO*>(Checked(self));
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport(base, true, nullptr);
  self->blurMaterial = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->blurShader, self->blurMaterial, nullptr);
  self->depthFetchMaterial =
      OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->depthFetchShader, self->depthFetchMaterial, nullptr);
  self->creaseApplyMaterial =
      OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->creaseApplyShader, self->creaseApplyMaterial, nullptr);
  if (!self->effectSupported) OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(base, nullptr);
  return self->effectSupported;
}

void OrvexEngine_ImageEffects_CreaseShadingEffect_OnRenderImage(Crease* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_CreaseShadingEffect_OnRenderImage_ResolveUsages();
  // The check is made through the virtual table, so an override in a derived class is the one that
  // runs. On failure the source is copied, so the destination still receives a picture.
  if (!classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)),
                                   OrvexEngine_ImageEffects_CreaseShadingEffect_OnRenderImage_use_verify) ||
      !Alive(self->blurMaterial) || !Alive(self->depthFetchMaterial) || !Alive(self->creaseApplyMaterial)) {
    Copy(source, destination);
    return;
  }
  TravikString* offsets = OrvexEngine_ImageEffects_CreaseShadingEffect_OnRenderImage_use_offsetsName;
  const int32_t w = WidthOf(source), h = HeightOf(source);
  const float aspect = static_cast<float>(w) / static_cast<float>(h);
  RT* full = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w, h, 0, nullptr);
  RT* low = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w / 2, h / 2, 0, nullptr);
  BlitAll(source, full, self->depthFetchMaterial);
  Copy(full, low);
  // One round is a vertical pass into low2 and a horizontal pass back into a fresh low, so low
  // holds the finished blur after any number of rounds. Each input is released once it has been
  // read.
  for (int32_t i = 0; i < self->softness; ++i) {
    RT* low2 = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w / 2, h / 2, 0, nullptr);
    OrvexEngine_Material_SetVector(self->blurMaterial, offsets, V4{0, self->spread * kUnit, 0, 0}, nullptr);
    BlitAll(low, low2, self->blurMaterial);
    Release(low);
    low = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w / 2, h / 2, 0, nullptr);
    // Dividing by the aspect evens out the two directions. At 1920 x 1080 the aspect is about
    // 1.78, and a fraction u of 1080 rows spans as many pixels as u / 1.78 of 1920 columns.
    OrvexEngine_Material_SetVector(self->blurMaterial, offsets, V4{self->spread * kUnit / aspect, 0, 0, 0}, nullptr);
    BlitAll(low2, low, self->blurMaterial);
    Release(low2);
  }
  Mat* apply = self->creaseApplyMaterial;
  OrvexEngine_Material_SetTexture_Name(apply, OrvexEngine_ImageEffects_CreaseShadingEffect_OnRenderImage_use_fullName, AsTexture(full), nullptr);
  OrvexEngine_Material_SetTexture_Name(apply, OrvexEngine_ImageEffects_CreaseShadingEffect_OnRenderImage_use_lowName, AsTexture(low), nullptr);
  OrvexEngine_Material_SetFloat_Name(apply, OrvexEngine_ImageEffects_CreaseShadingEffect_OnRenderImage_use_intensityName, self->intensity,
                                     nullptr);
  // The material refers to full and low by texture, so both must stay allocated until this blit is
  // done.
  BlitAll(source, destination, apply);
  Release(full);
  Release(low);
}
