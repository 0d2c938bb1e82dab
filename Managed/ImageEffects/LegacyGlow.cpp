// The older glow: a tinted quarter-size down-sample, cone blurs of four-tap blits, and an additive
// composite over the unchanged image. Its three materials are made on first use.
#include <algorithm>

#include "EffectSupport.h"

using namespace image_effects;

namespace {

using Glow = OrvexEngine_ImageEffects_LegacyGlowEffect_o;
using Colour = OrvexEngine_Color_t;

// The slot is a reference to the effect's own field, so a new material is kept for the next call.
// Alive makes this work after OnDisable too, when the field still holds the address of a destroyed
// material. The shader is used at creation only: assigning another shader to the effect does not
// change a living material.
Mat* Lazy(Mat*& slot, OrvexEngine_Shader_o* shader, TravikClass* materialClass) {
  if (!Alive(slot)) {
    auto* material = reinterpret_cast<Mat*>(travik_object_new(materialClass));
    OrvexEngine_Material_ctor(material, shader, nullptr);
    // These flags keep the material from being unloaded by the engine, which leaves its removal to
    // OnDisable.
    OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(material), kHideHidden, nullptr);
    slot = material;
  }
  return slot;
}

bool ShaderOfSupported(Mat* material) {
  return OrvexEngine_Shader_get_isSupported(OrvexEngine_Material_get_shader(material, nullptr), nullptr);
}

}  // namespace

void OrvexEngine_ImageEffects_LegacyGlowEffect_ctor(Glow* self, const MethodInfo*) {
  Checked(self);
  self->glowIntensity = 1.5f;
  self->blurIterations = 3;
  self->blurSpread = 0.7f;
  self->glowTint = Colour{1, 1, 1, 0};
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}

Mat* OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetCompositeMaterial(Glow* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetCompositeMaterial_ResolveUsages();
  return Lazy(Checked(self)->compositeMaterial, self->compositeShader,
              OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetCompositeMaterial_use_materialClass);
}

Mat* OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetBlurMaterial(Glow* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetBlurMaterial_ResolveUsages();
  return Lazy(Checked(self)->blurMaterial, self->blurShader, OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetBlurMaterial_use_materialClass);
}

Mat* OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetDownsampleMaterial(Glow* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetDownsampleMaterial_ResolveUsages();
  return Lazy(Checked(self)->downsampleMaterial, self->downsampleShader,
              OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetDownsampleMaterial_use_materialClass);
}

void OrvexEngine_ImageEffects_LegacyGlowEffect_OnDisable(Glow* self, const MethodInfo*) {
  // The list holds copies of the three pointers, so the fields keep their old addresses; the
  // getters see them as dead and make new materials when next asked.
  for (Mat* material : {Checked(self)->compositeMaterial, self->blurMaterial, self->downsampleMaterial})
    if (Alive(material)) DestroyNow(material);
}

void OrvexEngine_ImageEffects_LegacyGlowEffect_Start(Glow* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_LegacyGlowEffect_Start_ResolveUsages();
  Checked(self);
  // This test and the next come before the getters are called, so no material is made when the
  // effect cannot run anyway.
  if (!OrvexEngine_SystemInfo_get_supportsImageEffects(nullptr, nullptr)) {
    SetEnabled(self, false);
    return;
  }
  if (!Alive(self->downsampleShader)) {
    OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_ImageEffects_LegacyGlowEffect_Start_use_missingShader),
                          nullptr);
    SetEnabled(self, false);
    return;
  }
  // Calling a getter creates its material, so this check also does the first-use setup. The chain
  // stops at the first unsupported shader, and the materials after it are then not made here.
  if (!ShaderOfSupported(OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetBlurMaterial(self, nullptr)) ||
      !ShaderOfSupported(OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetCompositeMaterial(self, nullptr)) ||
      !ShaderOfSupported(OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetDownsampleMaterial(self, nullptr)))
    SetEnabled(self, false);
}

void OrvexEngine_ImageEffects_LegacyGlowEffect_ConeTap(Glow* self, RT* source, RT* dest, int32_t iteration, const MethodInfo*) {
  OrvexEngine_ImageEffects_LegacyGlowEffect_ConeTap_ResolveUsages();
  // The taps move outwards with each iteration: with a blurSpread of 0.7 the offsets are 0.5, 1.2,
  // 1.9 and so on. The 0.5 keeps the four taps apart at iteration 0.
  const float offset = static_cast<float>(iteration) * Checked(self)->blurSpread + 0.5f;
  // The engine call takes a managed array. Its elements are plain vectors stored in place, so they
  // can be written directly; the four offsets are the corners of a square round the pixel.
  TravikArray* taps = travik_array_new(OrvexEngine_ImageEffects_LegacyGlowEffect_ConeTap_use_vectorClass, 4);
  V2* slots = static_cast<V2*>(TravikArrayElements(taps));
  const V2 offsets[4] = {{offset, offset}, {-offset, offset}, {offset, -offset}, {-offset, -offset}};
  for (int i = 0; i < 4; ++i) slots[i] = offsets[i];
  OrvexEngine_Graphics_BlitMultiTap(nullptr, AsTexture(source), dest, OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetBlurMaterial(self, nullptr),
                                    taps, nullptr);
}

void OrvexEngine_ImageEffects_LegacyGlowEffect_DownSampleQuarter(Glow* self, RT* source, RT* dest, const MethodInfo*) {
  Mat* material = OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetDownsampleMaterial(Checked(self), nullptr);
  const Colour tint = self->glowTint;
  // Only the copy given to the material has its alpha divided, a tint alpha of 1 becoming 0.25;
  // the glowTint field stays as set.
  OrvexEngine_Material_set_color(material, Colour{tint.r, tint.g, tint.b, tint.a / 4.0f}, nullptr);
  BlitAll(source, dest, material);
}

void OrvexEngine_ImageEffects_LegacyGlowEffect_CompositeGlow(Glow* self, RT* source, RT* dest, const MethodInfo*) {
  Mat* material = OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetCompositeMaterial(Checked(self), nullptr);
  // Intensity up to 1 acts here, as the composite's alpha. What lies above 1 is cut off at this
  // point and acts through the boost in OnRenderImage: the default 1.5 gives 1 here.
  OrvexEngine_Material_set_color(material, Colour{1, 1, 1, std::clamp(self->glowIntensity, 0.0f, 1.0f)}, nullptr);
  BlitAll(source, dest, material);
}

void OrvexEngine_ImageEffects_LegacyGlowEffect_OnRenderImage(Glow* self, RT* source, RT* destination, const MethodInfo*) {
  Checked(self);
  // The limits are written back to the fields, so a value out of range is corrected for good and
  // the steps below, which read the same fields, see the limited one. The cap of 30 also bounds
  // the blits of one frame.
  self->glowIntensity = std::clamp(self->glowIntensity, 0.0f, 10.0f);
  self->blurIterations = std::clamp(self->blurIterations, 0, 30);
  self->blurSpread = std::clamp(self->blurSpread, 0.5f, 1.0f);
  const int32_t w = WidthOf(source) / 4, h = HeightOf(source) / 4;
  RT* buffer = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w, h, 0, nullptr);
  OrvexEngine_ImageEffects_LegacyGlowEffect_DownSampleQuarter(self, source, buffer, nullptr);
  // Turns intensity from 1 to 5 into 0 to 1: 1.5 gives 0.125, so the blur colour's alpha is 0.375.
  // At 1 or below the boost is 0 and the alpha 0.25; at 5 or above the alpha stays at 1.25.
  const float boost = std::clamp((self->glowIntensity - 1.0f) / 4.0f, 0.0f, 1.0f);
  // ConeTap fetches this same material from the getter, so setting the colour once before the loop
  // serves each iteration.
  OrvexEngine_Material_set_color(OrvexEngine_ImageEffects_LegacyGlowEffect_get_GetBlurMaterial(self, nullptr), Colour{1, 1, 1, 0.25f + boost},
                                 nullptr);
  // Each round reads buffer, writes next, then releases what it read, so one texture is left at
  // the end. With 0 iterations that is the tinted down-sample itself.
  for (int32_t i = 0; i < self->blurIterations; ++i) {
    RT* next = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w, h, 0, nullptr);
    OrvexEngine_ImageEffects_LegacyGlowEffect_ConeTap(self, buffer, next, i, nullptr);
    Release(buffer);
    buffer = next;
  }
  // The copy must come first, because the glow is laid over what is already in the destination; in
  // the other order it would be overwritten.
  Copy(source, destination);
  OrvexEngine_ImageEffects_LegacyGlowEffect_CompositeGlow(self, buffer, destination, nullptr);
  Release(buffer);
}
