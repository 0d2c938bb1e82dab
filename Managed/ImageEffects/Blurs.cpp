// The two full-screen blurs: the cone blur of four-tap blits at a quarter size, with one material for
// every instance, and the separable blur of one material at the source size shifted down.
#include <cmath>

#include "EffectSupport.h"

using namespace image_effects;

namespace {

using Blur = OrvexEngine_ImageEffects_BlurEffect_o;
using FastBlur = OrvexEngine_ImageEffects_FastBlurEffect_o;

// The class handle must already be resolved; both callers run their ResolveUsages first.
OrvexEngine_ImageEffects_BlurEffect_StaticFields* BlurStatics(TravikClass* klass) {
  return static_cast<OrvexEngine_ImageEffects_BlurEffect_StaticFields*>(klass->staticFields);
}

// One four-tap blit of the shared material with the offsets in that order.
void MultiTap(Blur* self, RT* source, RT* dest, TravikClass* vectorClass, const V2 (&offsets)[4]) {
  TravikArray* taps = travik_array_new(vectorClass, 4);
  V2* slots = static_cast<V2*>(TravikArrayElements(taps));
  for (int i = 0; i < 4; ++i) slots[i] = offsets[i];
  // Going through the getter means that the material is made on demand, even if it was destroyed
  // since the last blit.
  OrvexEngine_Graphics_BlitMultiTap(nullptr, AsTexture(source), dest, OrvexEngine_ImageEffects_BlurEffect_get_material(self, nullptr),
                                    taps, nullptr);
}

}  // namespace

// With these defaults the three iterations use tap offsets of 0.5, 1.1 and 1.7.
void OrvexEngine_ImageEffects_BlurEffect_ctor(Blur* self, const MethodInfo*) {
  Checked(self);
  self->iterations = 3;
  self->blurSpread = 0.6f;
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}

// The instance that asks while no live material exists supplies the shader, and the others then
// share the result whatever shader they hold themselves.
Mat* OrvexEngine_ImageEffects_BlurEffect_get_material(Blur* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_BlurEffect_get_material_ResolveUsages();
  auto* statics = BlurStatics(OrvexEngine_ImageEffects_BlurEffect_get_material_use_selfClass);
  // Tests for a live object and not just for null, since OnDisable destroys the material but
  // leaves the reference in the static field.
  if (!Alive(statics->sharedBlurMaterial)) {
    auto* material = reinterpret_cast<Mat*>(travik_object_new(OrvexEngine_ImageEffects_BlurEffect_get_material_use_materialClass));
    OrvexEngine_Material_ctor(material, Checked(self)->blurShader, nullptr);
    OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(material), kHideAndDontSave, nullptr);
    statics->sharedBlurMaterial = material;
  }
  return statics->sharedBlurMaterial;
}

void OrvexEngine_ImageEffects_BlurEffect_OnDisable(Blur*, const MethodInfo*) {
  OrvexEngine_ImageEffects_BlurEffect_OnDisable_ResolveUsages();
  // Every instance's: the next use makes it again.
  auto* statics = BlurStatics(OrvexEngine_ImageEffects_BlurEffect_OnDisable_use_selfClass);
  if (Alive(statics->sharedBlurMaterial)) DestroyNow(statics->sharedBlurMaterial);
}

// The order of the tests matters: the last one builds the material from blurShader, so it is
// reached only when image effects are supported and that shader is alive. Failing any of them
// disables the component.
void OrvexEngine_ImageEffects_BlurEffect_Start(Blur* self, const MethodInfo*) {
  Checked(self);
  if (!OrvexEngine_SystemInfo_get_supportsImageEffects(nullptr, nullptr) || !Alive(self->blurShader) ||
      !OrvexEngine_Shader_get_isSupported(
          OrvexEngine_Material_get_shader(OrvexEngine_ImageEffects_BlurEffect_get_material(self, nullptr), nullptr), nullptr))
    SetEnabled(self, false);
}

void OrvexEngine_ImageEffects_BlurEffect_ConeTap(Blur* self, RT* source, RT* dest, int32_t iteration, const MethodInfo*) {
  OrvexEngine_ImageEffects_BlurEffect_ConeTap_ResolveUsages();
  // The half unit keeps the first iteration from sampling one point four times: with a spread of
  // 0.6, iteration 0 gives 0.5 and iteration 2 gives 1.7.
  const float offset = static_cast<float>(iteration) * Checked(self)->blurSpread + 0.5f;
  MultiTap(self, source, dest, OrvexEngine_ImageEffects_BlurEffect_ConeTap_use_vectorClass,
           {{-offset, -offset}, {-offset, offset}, {offset, offset}, {offset, -offset}});
}

// The taps sit at a fixed distance of one unit, so blurSpread affects only the iterations that
// follow.
void OrvexEngine_ImageEffects_BlurEffect_DownSampleQuarter(Blur* self, RT* source, RT* dest, const MethodInfo*) {
  OrvexEngine_ImageEffects_BlurEffect_DownSampleQuarter_ResolveUsages();
  MultiTap(self, source, dest, OrvexEngine_ImageEffects_BlurEffect_DownSampleQuarter_use_vectorClass,
           {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}});
}

// One buffer is held between iterations: each round reads it, releases it and keeps the new one.
// With zero or fewer iterations the result is just the quarter-size picture, enlarged to the
// destination.
void OrvexEngine_ImageEffects_BlurEffect_OnRenderImage(Blur* self, RT* source, RT* destination, const MethodInfo*) {
  Checked(self);
  const int32_t w = WidthOf(source) / 4;
  const int32_t h = HeightOf(source) / 4;
  RT* buffer = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w, h, 0, nullptr);
  OrvexEngine_ImageEffects_BlurEffect_DownSampleQuarter(self, source, buffer, nullptr);
  for (int32_t i = 0; i < self->iterations; ++i) {
    RT* next = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w, h, 0, nullptr);
    OrvexEngine_ImageEffects_BlurEffect_ConeTap(self, buffer, next, i, nullptr);
    // Must follow the blit that reads this buffer; once back in the pool, it may be handed out
    // again by the next request.
    Release(buffer);
    buffer = next;
  }
  Copy(buffer, destination);
  Release(buffer);
}

void OrvexEngine_ImageEffects_FastBlurEffect_ctor(FastBlur* self, const MethodInfo*) {
  Checked(self);
  self->downsample = 1;
  self->blurSize = 3.0f;
  self->blurIterations = 2;
  self->blurVariant = 0;
  OrvexEngine_ImageEffects_CameraEffectBase_ctor(reinterpret_cast<OrvexEngine_ImageEffects_CameraEffectBase_o*>(self), nullptr);
}

// The material is stored back on the instance, so unlike the cone blur's it is not shared through
// a static field.
bool OrvexEngine_ImageEffects_FastBlurEffect_VerifyResources(FastBlur* self, const MethodInfo*) {
  auto* base = reinterpret_cast<OrvexEngine_ImageEffects_CameraEffectBase_o*>(Checked(self));
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_None(base, nullptr);
  self->blurMaterial = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->blurShader, self->blurMaterial, nullptr);
  if (!self->effectSupported) OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(base, nullptr);
  return self->effectSupported;
}

void OrvexEngine_ImageEffects_FastBlurEffect_OnDisable(FastBlur* self, const MethodInfo*) {
  // The reference is left in place after the destruction, so later uses have to test it with
  // Alive, as OnRenderImage does.
  if (Alive(Checked(self)->blurMaterial)) DestroyNow(self->blurMaterial);
}

void OrvexEngine_ImageEffects_FastBlurEffect_OnRenderImage(FastBlur* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_FastBlurEffect_OnRenderImage_ResolveUsages();
  // The check runs before the material is tested because it is what acquires it. A failure copies
  // the source through unchanged.
  if (!classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)), OrvexEngine_ImageEffects_FastBlurEffect_OnRenderImage_use_verify) ||
      !Alive(self->blurMaterial)) {
    Copy(source, destination);
    return;
  }
  TravikString* parameter = OrvexEngine_ImageEffects_FastBlurEffect_OnRenderImage_use_parameterName;
  Mat* material = self->blurMaterial;
  // One over two to the power of downsample, to match the shifts below: 1 gives 0.5, so a blurSize
  // of 3 becomes 1.5 on the smaller texture.
  const float widthMod = 1.0f / std::ldexp(1.0f, self->downsample);
  OrvexEngine_Material_SetVector(material, parameter, V4{self->blurSize * widthMod, -self->blurSize * widthMod, 0, 0}, nullptr);
  SetBilinear(source);
  const int32_t w = WidthOf(source) >> self->downsample;
  const int32_t h = HeightOf(source) >> self->downsample;
  const int32_t format = FormatOf(source);
  RT* rt = BilinearTemporary(w, h, format);
  // Shrinks the source with pass 0, using the parameter set above. If there are no iterations,
  // this picture is the result.
  BlitPass(source, rt, material, 0);
  // Each variant owns a pair of neighbouring passes, one for each direction: 1 and 2 for variant
  // 0, 3 and 4 for any other.
  const int32_t first = self->blurVariant == 0 ? 1 : 3;
  for (int32_t i = 0; i < self->blurIterations; ++i) {
    const float step = static_cast<float>(i);
    // The size grows by one each round: with the defaults, 1.5 and then 2.5. The second component
    // mirrors the first with its sign reversed.
    OrvexEngine_Material_SetVector(material, parameter, V4{self->blurSize * widthMod + step, -self->blurSize * widthMod - step, 0, 0},
                                   nullptr);
    RT* rt2 = BilinearTemporary(w, h, format);
    BlitPass(rt, rt2, material, first);
    // The roles swap twice in a round, so the picture is in "rt" again at the end and a single
    // temporary is left to release after the loop.
    Release(rt);
    rt = BilinearTemporary(w, h, format);
    BlitPass(rt2, rt, material, first + 1);
    Release(rt2);
  }
  Copy(rt, destination);
  Release(rt);
}
