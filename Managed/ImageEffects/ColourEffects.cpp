// The colour adjustments: the ramp remap, the unsharp-mask contrast enhance and the 3D lookup with its
// strip conversion.
#include <cmath>

#include "EffectSupport.h"

using namespace image_effects;

namespace {

using Ramp = OrvexEngine_ImageEffects_RampColorCorrectionEffect_o;
using Contrast = OrvexEngine_ImageEffects_ContrastEnhanceEffect_o;
using Lookup = OrvexEngine_ImageEffects_LookupColorCorrectionEffect_o;
using BaseO = OrvexEngine_ImageEffects_CameraEffectBase_o;
using Colour = OrvexEngine_Color_t;

// Accepts any pointer without a check by the compiler, so pass only effects whose layout begins
// with the base's.
BaseO* AsBase(void* self) { return static_cast<BaseO*>(self); }


// Expects n * n * n colours with red running fastest, then green, then blue. The pixels are set
// before Apply, which makes them take effect. The caller stores the texture and must drop the
// previous one first.
OrvexEngine_Texture3D_o* NewLookup(TravikClass* textureClass, int32_t n, TravikArray* colours) {
  auto* texture = reinterpret_cast<OrvexEngine_Texture3D_o*>(travik_object_new(textureClass));
  OrvexEngine_Texture3D_ctor(texture, n, n, n, kFormatARGB32, false, nullptr);
  OrvexEngine_Texture3D_SetPixels_All(texture, colours, nullptr);
  OrvexEngine_Texture3D_Apply_Default(texture, nullptr);
  return texture;
}

// Clearing the field makes a second call harmless and lets OnRenderImage see that it needs a new
// lookup.
void DropLookup(Lookup* self) {
  if (Alive(self->lookupTexture3D)) DestroyNow(self->lookupTexture3D);
  self->lookupTexture3D = nullptr;
}

}  // namespace

void OrvexEngine_ImageEffects_RampColorCorrectionEffect_ctor(Ramp* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_ShaderEffectBase_ctor(reinterpret_cast<OrvexEngine_ImageEffects_ShaderEffectBase_o*>(Checked(self)), nullptr);
}

// The ramp is set on every frame, so a change of rampTexture shows at the next one. The material
// comes from the base's getter, with no check of resources here.
void OrvexEngine_ImageEffects_RampColorCorrectionEffect_OnRenderImage(Ramp* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_RampColorCorrectionEffect_OnRenderImage_ResolveUsages();
  Mat* material = OrvexEngine_ImageEffects_ShaderEffectBase_get_effectMaterial(
      reinterpret_cast<OrvexEngine_ImageEffects_ShaderEffectBase_o*>(Checked(self)), nullptr);
  OrvexEngine_Material_SetTexture_Name(material, OrvexEngine_ImageEffects_RampColorCorrectionEffect_OnRenderImage_use_rampName,
                                       self->rampTexture, nullptr);
  BlitAll(source, destination, material);
}

void OrvexEngine_ImageEffects_ContrastEnhanceEffect_ctor(Contrast* self, const MethodInfo*) {
  Checked(self);
  self->intensity = 0.5f;
  self->threshold = 0.0f;
  self->blurSpread = 1.0f;
  OrvexEngine_ImageEffects_CameraEffectBase_ctor(AsBase(self), nullptr);
}

// Both materials are acquired before the support flag is read, so the result reflects whatever the
// base calls left in it.
bool OrvexEngine_ImageEffects_ContrastEnhanceEffect_VerifyResources(Contrast* self, const MethodInfo*) {
  BaseO* base = AsBase(Checked(self));
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_None(base, nullptr);
  self->compositeMaterial = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->compositeShader, self->compositeMaterial, nullptr);
  self->blurMaterial = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->blurShader, self->blurMaterial, nullptr);
  if (!self->effectSupported) OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(base, nullptr);
  return self->effectSupported;
}

// Blurs a quarter-size copy vertically and then horizontally, and hands it to the composite along
// with the untouched source. The difference between the two is what an unsharp mask works from,
// with threshold and intensity as its controls.
void OrvexEngine_ImageEffects_ContrastEnhanceEffect_OnRenderImage(Contrast* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_ContrastEnhanceEffect_OnRenderImage_ResolveUsages();
  // The check comes first because it fills the two material fields tested after it. If anything is
  // missing, the source passes through unchanged.
  if (!classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)),
                                   OrvexEngine_ImageEffects_ContrastEnhanceEffect_OnRenderImage_use_verify) ||
      !Alive(self->blurMaterial) || !Alive(self->compositeMaterial)) {
    Copy(source, destination);
    return;
  }
  TravikString* offsets = OrvexEngine_ImageEffects_ContrastEnhanceEffect_OnRenderImage_use_offsetsName;
  const int32_t w = WidthOf(source), h = HeightOf(source);
  RT* half = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w / 2, h / 2, 0, nullptr);
  // Shrinks in two plain copies, so 1920 x 1080 passes through 960 x 540 on its way to 480 x 270.
  Copy(source, half);
  RT* quarterA = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w / 4, h / 4, 0, nullptr);
  Copy(half, quarterA);
  Release(half);
  // The spread is counted in texels of the small texture: 1.0 at a height of 270 gives an offset
  // of about 0.0037. The division is in floating point because blurSpread is a float.
  OrvexEngine_Material_SetVector(self->blurMaterial, offsets, V4{0, self->blurSpread / HeightOf(quarterA), 0, 0}, nullptr);
  RT* quarterB = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w / 4, h / 4, 0, nullptr);
  BlitAll(quarterA, quarterB, self->blurMaterial);
  // Read before the release below, since the texture should not be touched once it is back in the
  // pool.
  const float quarterWidth = static_cast<float>(WidthOf(quarterA));
  Release(quarterA);
  OrvexEngine_Material_SetVector(self->blurMaterial, offsets, V4{self->blurSpread / quarterWidth, 0, 0, 0}, nullptr);
  // Taken anew as the target of the horizontal blur. It may or may not be the texture just
  // released, so nothing relies on its contents.
  quarterA = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, w / 4, h / 4, 0, nullptr);
  BlitAll(quarterB, quarterA, self->blurMaterial);
  Release(quarterB);
  Mat* composite = self->compositeMaterial;
  // The material only refers to the blurred texture, so it has to stay out of the pool until the
  // composite blit is done; that is why its release comes last.
  OrvexEngine_Material_SetTexture_Name(composite, OrvexEngine_ImageEffects_ContrastEnhanceEffect_OnRenderImage_use_blurredName,
                                       AsTexture(quarterA), nullptr);
  OrvexEngine_Material_SetFloat_Name(composite, OrvexEngine_ImageEffects_ContrastEnhanceEffect_OnRenderImage_use_intensityName,
                                     self->intensity, nullptr);
  OrvexEngine_Material_SetFloat_Name(composite, OrvexEngine_ImageEffects_ContrastEnhanceEffect_OnRenderImage_use_thresholdName,
                                     self->threshold, nullptr);
  BlitAll(source, destination, composite);
  Release(quarterA);
}

void OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ctor(Lookup* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ctor_ResolveUsages();
  Checked(self)->lookupSourceName = OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ctor_use_empty;
  OrvexEngine_ImageEffects_CameraEffectBase_ctor(AsBase(self), nullptr);
}

// The result reports effectSupported alone. Missing 3D textures do not turn it false, so
// OnRenderImage tests for them itself.
bool OrvexEngine_ImageEffects_LookupColorCorrectionEffect_VerifyResources(Lookup* self, const MethodInfo*) {
  BaseO* base = AsBase(Checked(self));
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_None(base, nullptr);
  self->lookupMaterial = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->lookupShader, self->lookupMaterial, nullptr);
  // Without 3D textures it only warns: nothing is disabled.
  if (!self->effectSupported || !OrvexEngine_SystemInfo_get_supports3DTextures(nullptr, nullptr))
    OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(base, nullptr);
  return self->effectSupported;
}

// Drops only the material, which VerifyResources acquires again. The 3D texture stays until
// OnDestroy, so a converted lookup outlives a disable and enable.
void OrvexEngine_ImageEffects_LookupColorCorrectionEffect_OnDisable(Lookup* self, const MethodInfo*) {
  if (Alive(Checked(self)->lookupMaterial)) DestroyNow(self->lookupMaterial);
  self->lookupMaterial = nullptr;
}

void OrvexEngine_ImageEffects_LookupColorCorrectionEffect_OnDestroy(Lookup* self, const MethodInfo*) { DropLookup(Checked(self)); }

// Builds a lookup that returns each colour unchanged and makes it the current one. OnRenderImage
// falls back on it when no live lookup exists.
void OrvexEngine_ImageEffects_LookupColorCorrectionEffect_SetIdentityLookup(Lookup* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_LookupColorCorrectionEffect_SetIdentityLookup_ResolveUsages();
  constexpr int32_t n = 16;
  // Sixteen entries have fifteen gaps between them, so the last index reaches 1: 15 * (1 / 15).
  constexpr float step = 1.0f / 15.0f;
  TravikArray* colours = travik_array_new(OrvexEngine_ImageEffects_LookupColorCorrectionEffect_SetIdentityLookup_use_colorClass, n * n * n);
  // The slot index has red running fastest and blue slowest: i = 15, j = 0, k = 1 lands in slot 15
  // + 256 = 271 and holds full red, no green and a blue of about 0.067.
  auto* slots = static_cast<Colour*>(TravikArrayElements(colours));
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) slots[i + j * n + k * n * n] = Colour{i * step, j * step, k * step, 1.0f};
  // The old texture must go before the field is overwritten, or nothing would be left to destroy
  // it by.
  DropLookup(Checked(self));
  self->lookupTexture3D = NewLookup(OrvexEngine_ImageEffects_LookupColorCorrectionEffect_SetIdentityLookup_use_textureClass, n, colours);
  self->lookupSourceName = OrvexEngine_ImageEffects_LookupColorCorrectionEffect_SetIdentityLookup_use_empty;
}

// A strip holds n slices of n x n side by side, so its width is the square of its height. 256 x 16
// and 1024 x 32 pass; 512 x 16 fails, because the root of 512 rounds down to 22. A missing texture
// fails too.
bool OrvexEngine_ImageEffects_LookupColorCorrectionEffect_HasValidDimensions(Lookup*, OrvexEngine_Texture2D_o* strip, const MethodInfo*) {
  if (!Alive(strip)) return false;
  auto* texture = reinterpret_cast<OrvexEngine_Texture_o*>(strip);
  const int32_t width = OrvexEngine_Texture_get_width(texture, nullptr);
  return OrvexEngine_Texture_get_height(texture, nullptr) ==
         OrvexEngine_Mathf_FloorToInt(nullptr, std::sqrt(static_cast<float>(width)), nullptr);
}

// Replaces the lookup only when the strip is usable. A missing strip logs an error and changes
// nothing; one of the wrong shape logs a warning and resets the source name, but the current 3D
// texture stays in use.
void OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup(Lookup* self, OrvexEngine_Texture2D_o* strip, TravikString* sourceName,
                                                                       const MethodInfo*) {
  OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup_ResolveUsages();
  Checked(self);
  if (!Alive(strip)) {
    OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup_use_missing),
                               nullptr);
    return;
  }
  // The strip's height is the edge of the cube. It is relied on only after the shape check below.
  const int32_t n = OrvexEngine_Texture_get_height(reinterpret_cast<OrvexEngine_Texture_o*>(strip), nullptr);
  if (!OrvexEngine_ImageEffects_LookupColorCorrectionEffect_HasValidDimensions(self, strip, nullptr)) {
    TravikString* name = OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(strip), nullptr);
    OrvexEngine_Debug_LogWarning(
        nullptr,
        reinterpret_cast<TravikObject*>(Join(Join(OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup_use_invalidLead, name),
                                             OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup_use_invalidTail)),
        nullptr);
    self->lookupSourceName = OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup_use_empty;
    return;
  }
  TravikArray* pixels = OrvexEngine_Texture2D_GetPixels_All(strip, nullptr);
  const auto* source = static_cast<const Colour*>(TravikArrayElements(Checked(pixels)));
  // As large as the strip itself: 256 x 16 pixels are 4096 colours, the same as 16 cubed.
  TravikArray* result = travik_array_new(OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup_use_colorClass, pixels->length);
  // Blue picks the slice, red the column within it and green the row, and a strip row is n * n
  // pixels long. With n = 16, i = 2, j = 0 and k = 1, slot 258 takes source pixel 16 + 2 + 15 *
  // 256 = 3858.
  auto* slots = static_cast<Colour*>(TravikArrayElements(result));
  // The strip's rows run bottom-up; green counts from its top row.
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) slots[i + j * n + k * n * n] = source[k * n + i + (n - 1 - j) * n * n];
  // The old lookup is kept until the new colours are complete, and the source name is recorded
  // only after the new texture is in place.
  DropLookup(self);
  self->lookupTexture3D = NewLookup(OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup_use_textureClass, n, result);
  self->lookupSourceName = sourceName;
}

void OrvexEngine_ImageEffects_LookupColorCorrectionEffect_OnRenderImage(Lookup* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_LookupColorCorrectionEffect_OnRenderImage_ResolveUsages();
  // Support for 3D textures is asked for separately, since the check can succeed without it. The
  // material comes last because the check is what acquires it.
  if (!classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)),
                                   OrvexEngine_ImageEffects_LookupColorCorrectionEffect_OnRenderImage_use_verify) ||
      !OrvexEngine_SystemInfo_get_supports3DTextures(nullptr, nullptr) || !Alive(self->lookupMaterial)) {
    Copy(source, destination);
    return;
  }
  // Covers the first frame and any frame after the texture was dropped or destroyed; from here on
  // the lookup can be used without a further test.
  if (!Alive(self->lookupTexture3D)) OrvexEngine_ImageEffects_LookupColorCorrectionEffect_SetIdentityLookup(self, nullptr);
  auto* lookup = reinterpret_cast<OrvexEngine_Texture_o*>(self->lookupTexture3D);
  const float size = static_cast<float>(OrvexEngine_Texture_get_width(lookup, nullptr));
  // Without clamping, filtering at the faces of the cube could mix in colours from the opposite
  // side, such as black into white.
  OrvexEngine_Texture_set_wrapMode(lookup, kWrapClamp, nullptr);
  Mat* material = self->lookupMaterial;
  // Scale and offset map 0 to 1 onto the centres of the first and last texels. With a size of 16
  // they are 0.9375 and 0.03125, so 0 is looked up at 0.03125 and 1 at 0.96875.
  OrvexEngine_Material_SetFloat_Name(material, OrvexEngine_ImageEffects_LookupColorCorrectionEffect_OnRenderImage_use_scaleName,
                                     (size - 1) / size, nullptr);
  OrvexEngine_Material_SetFloat_Name(material, OrvexEngine_ImageEffects_LookupColorCorrectionEffect_OnRenderImage_use_offsetName,
                                     1.0f / (2.0f * size), nullptr);
  OrvexEngine_Material_SetTexture_Name(material, OrvexEngine_ImageEffects_LookupColorCorrectionEffect_OnRenderImage_use_lookupName, lookup,
                                       nullptr);
  // The pass follows the project's colour space, which is read on each frame: pass 1 for linear,
  // pass 0 otherwise.
  const bool linear = OrvexEngine_QualitySettings_get_activeColorSpace(nullptr, nullptr) == 1;
  BlitPass(source, destination, material, linear ? 1 : 0);
}
