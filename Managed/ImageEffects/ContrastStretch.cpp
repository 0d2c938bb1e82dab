// The contrast stretch: the image reduced to a 1 x 1 range of its luminance, blended into the adapted
// range of the earlier frames at a frame-rate-independent rate, and the image stretched by that range.
// The two 1 x 1 adaptation textures alternate: each frame reads the older and writes the other.
#include <algorithm>
#include <cmath>

#include "EffectSupport.h"

using namespace image_effects;

namespace {

using Stretch = OrvexEngine_ImageEffects_ContrastStretchEffect_o;

// The slot is taken by reference, so the new material lands in the component's own field and the
// next call returns that same one. A reference whose object has been destroyed fails the Alive
// test as well, so a material lost to OnDisable is rebuilt at its next use. The shader is passed
// on untested here, as Start does that check.
Mat* LazyHidden(Mat*& slot, OrvexEngine_Shader_o* shader, TravikClass* materialClass) {
  if (!Alive(slot)) {
    auto* material = reinterpret_cast<Mat*>(travik_object_new(materialClass));
    OrvexEngine_Material_ctor(material, shader, nullptr);
    OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(material), kHideHidden, nullptr);
    slot = material;
  }
  return slot;
}

// Gives a pointer straight into the managed array, not a copy, so a write through it changes the
// component's own textures. Callers index only 0 and 1, which matches the length of 2 set in the
// constructor.
RT** Slots(Stretch* self) { return static_cast<RT**>(TravikArrayElements(Checked(self->adaptTextures))); }

// The order matters: support is asked only of a shader that is alive.
bool ShaderRuns(OrvexEngine_Shader_o* shader) { return Alive(shader) && OrvexEngine_Shader_get_isSupported(shader, nullptr); }

}  // namespace

void OrvexEngine_ImageEffects_ContrastStretchEffect_ctor(Stretch* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_ContrastStretchEffect_ctor_ResolveUsages();
  Checked(self);
  // The share of the way towards the new range that is covered in one thirtieth of a second;
  // CalculateAdaptation rescales it to the real frame time.
  self->adaptationSpeed = 0.02f;
  self->limitMinimum = 0.2f;
  self->limitMaximum = 0.6f;
  // Only the array is made here. Its two textures come from OnEnable, which must run before a
  // frame is rendered.
  self->adaptTextures = travik_array_new(OrvexEngine_ImageEffects_ContrastStretchEffect_ctor_use_textureClass, 2);
  self->currentAdaptIndex = 0;
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}

Mat* OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetLuminanceMaterial(Stretch* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetLuminanceMaterial_ResolveUsages();
  return LazyHidden(Checked(self)->luminanceMaterial, self->luminanceShader,
                    OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetLuminanceMaterial_use_materialClass);
}

Mat* OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetReduceMaterial(Stretch* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetReduceMaterial_ResolveUsages();
  return LazyHidden(Checked(self)->reduceMaterial, self->reduceShader,
                    OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetReduceMaterial_use_materialClass);
}

Mat* OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetAdaptMaterial(Stretch* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetAdaptMaterial_ResolveUsages();
  return LazyHidden(Checked(self)->adaptMaterial, self->adaptShader,
                    OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetAdaptMaterial_use_materialClass);
}

Mat* OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetApplyMaterial(Stretch* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetApplyMaterial_ResolveUsages();
  return LazyHidden(Checked(self)->applyMaterial, self->applyShader,
                    OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetApplyMaterial_use_materialClass);
}

void OrvexEngine_ImageEffects_ContrastStretchEffect_Start(Stretch* self, const MethodInfo*) {
  Checked(self);
  if (!OrvexEngine_SystemInfo_get_supportsImageEffects(nullptr, nullptr)) {
    SetEnabled(self, false);
    return;
  }
  // All four shaders must be assigned: a missing one counts as unsupported.
  if (!ShaderRuns(self->adaptShader) || !ShaderRuns(self->applyShader) || !ShaderRuns(self->luminanceShader) ||
      !ShaderRuns(self->reduceShader))
    SetEnabled(self, false);
}

void OrvexEngine_ImageEffects_ContrastStretchEffect_OnEnable(Stretch* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_ContrastStretchEffect_OnEnable_ResolveUsages();
  // Only slots without a live texture are filled, so a range already adapted survives a repeated
  // call. Each texture is a single pixel with no depth buffer, enough to hold one range.
  RT** slots = Slots(Checked(self));
  for (int i = 0; i < 2; ++i) {
    if (Alive(slots[i])) continue;
    auto* texture = reinterpret_cast<RT*>(travik_object_new(OrvexEngine_ImageEffects_ContrastStretchEffect_OnEnable_use_textureClass));
    OrvexEngine_RenderTexture_ctor(texture, 1, 1, 0, nullptr);
    OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(texture), kHideHidden, nullptr);
    slots[i] = texture;
  }
}

// The texture slots are cleared after destruction, while the four material fields keep their dead
// references. Both are replaced on demand, the textures by OnEnable and the materials by
// LazyHidden, because each tests Alive and not merely null.
void OrvexEngine_ImageEffects_ContrastStretchEffect_OnDisable(Stretch* self, const MethodInfo*) {
  RT** slots = Slots(Checked(self));
  for (int i = 0; i < 2; ++i) {
    if (Alive(slots[i])) DestroyNow(slots[i]);
    slots[i] = nullptr;
  }
  for (Mat* material : {self->luminanceMaterial, self->reduceMaterial, self->adaptMaterial, self->applyMaterial})
    if (Alive(material)) DestroyNow(material);
}

void OrvexEngine_ImageEffects_ContrastStretchEffect_CalculateAdaptation(Stretch* self, RT* current, const MethodInfo*) {
  OrvexEngine_ImageEffects_ContrastStretchEffect_CalculateAdaptation_ResolveUsages();
  Checked(self);
  // The index names the slot written last. It flips 0, 1, 0, so the slot at the old value holds
  // the newest adapted range and the one at the new value holds the range from the call before
  // that, which can be overwritten.
  const int32_t previous = self->currentAdaptIndex;
  self->currentAdaptIndex = (previous + 1) % 2;
  const float frameTime = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  // The power turns a step per thirtieth of a second into a step for this frame. With a speed of
  // 0.02, a frame of 1/30 s gives 1 - 0.98 = 0.02, and one of 1/15 s gives 1 - 0.98 squared, about
  // 0.04. At 1/120 s the result of about 0.005 is raised to 0.01, and a frame time of zero also
  // gives 0.01, so adaptation never stands still.
  const float rate = std::clamp(1.0f - std::pow(1.0f - self->adaptationSpeed, 30.0f * frameTime), 0.01f, 1.0f);
  Mat* adapt = OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetAdaptMaterial(self, nullptr);
  OrvexEngine_Material_SetTexture_Name(adapt, OrvexEngine_ImageEffects_ContrastStretchEffect_CalculateAdaptation_use_currentName,
                                       AsTexture(current), nullptr);
  // The components are packed by position: rate in x, the lower limit in y, the upper limit in z.
  // Any change of order has to be matched in the adapt shader.
  OrvexEngine_Material_SetVector(adapt, OrvexEngine_ImageEffects_ContrastStretchEffect_CalculateAdaptation_use_parameterName,
                                 V4{rate, self->limitMinimum, self->limitMaximum, 0}, nullptr);
  RT** slots = Slots(self);
  // GL_Clear works on the active target, so the slot has to be made active first. The clear
  // touches colour only and wipes the older range to opaque black.
  OrvexEngine_RenderTexture_set_active(nullptr, slots[self->currentAdaptIndex], nullptr);
  OrvexEngine_GL_Clear(nullptr, false, true, OrvexEngine_Color_t{0, 0, 0, 1}, nullptr);
  // Reads the previous range and writes the current one. Two textures are needed because a pass
  // can't dependably sample the texture it is rendering into.
  BlitAll(slots[previous], slots[self->currentAdaptIndex], adapt);
}

void OrvexEngine_ImageEffects_ContrastStretchEffect_OnRenderImage(Stretch* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_ContrastStretchEffect_OnRenderImage_ResolveUsages();
  Checked(self);
  RT* work = OrvexEngine_RenderTexture_GetTemporary_Default(nullptr, WidthOf(source), HeightOf(source), nullptr);
  BlitAll(source, work, OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetLuminanceMaterial(self, nullptr));
  // Each pass halves both sides, rounding down, until one pixel is left. A 1920 x 1080 image takes
  // ten passes: 960 x 540, 480 x 270, 240 x 135, 120 x 67 and so on down to 3 x 2 and 1 x 1. The
  // floor of 1 keeps the shorter side valid while the longer one still shrinks, as in 4 x 1, 2 x
  // 1, 1 x 1.
  while (WidthOf(work) > 1 || HeightOf(work) > 1) {
    const int32_t w = std::max(WidthOf(work) / 2, 1), h = std::max(HeightOf(work) / 2, 1);
    RT* next = OrvexEngine_RenderTexture_GetTemporary_Default(nullptr, w, h, nullptr);
    BlitAll(work, next, OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetReduceMaterial(self, nullptr));
    // The larger image goes back to the pool as soon as it has been read, so the chain never holds
    // more than two temporaries.
    Release(work);
    work = next;
  }
  OrvexEngine_ImageEffects_ContrastStretchEffect_CalculateAdaptation(self, work, nullptr);
  Mat* apply = OrvexEngine_ImageEffects_ContrastStretchEffect_get_GetApplyMaterial(self, nullptr);
  // This has to follow CalculateAdaptation, which moves currentAdaptIndex to the slot just
  // written. Bound earlier, the texture would be the previous frame's range.
  OrvexEngine_Material_SetTexture_Name(apply, OrvexEngine_ImageEffects_ContrastStretchEffect_OnRenderImage_use_adaptName,
                                       AsTexture(Slots(self)[self->currentAdaptIndex]), nullptr);
  // The stretch starts again from the untouched source; the reduced chain supplies only the range.
  BlitAll(source, destination, apply);
  Release(work);
}
