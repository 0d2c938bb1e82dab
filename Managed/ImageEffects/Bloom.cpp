// Bloom at a quarter of the source size: a down-sample, a colour-weighted threshold, iterations of a
// directional blur (accumulated in high quality), optional ghost flares or anamorphic streaks, and the
// composite over the source. Every temporary comes from the pool and goes back within the frame.
#include <algorithm>
#include <cmath>
#include <limits>

#include "EffectSupport.h"

using namespace image_effects;

namespace {

using Bloom = OrvexEngine_ImageEffects_BloomEffect_o;
using BaseO = OrvexEngine_ImageEffects_CameraEffectBase_o;
using Colour = OrvexEngine_Color_t;



// Alpha is scaled along with the colour channels: {0.4, 0.4, 0.8, 0.75} with s = 0.5 gives {0.2,
// 0.2, 0.4, 0.375}.
V4 Scaled(const Colour& c, float s) { return V4{c.r * s, c.g * s, c.b * s, c.a * s}; }

// Makes the texture the target and clears its colour, not its depth, to black.
void ClearColour(RT* texture) {
  // The texture stays the active target on return; the earlier target is not put back.
  OrvexEngine_RenderTexture_set_active(nullptr, texture, nullptr);
  OrvexEngine_GL_Clear(nullptr, false, true, Colour{0, 0, 0, 0}, nullptr);
}

// Called ahead of the streak passes, where the target's old picture has already been read and is
// about to be replaced. Restore marks the opposite case, a target whose present contents still
// count, such as the bloom that flares are blended onto.
void Discard(RT* texture) { OrvexEngine_RenderTexture_DiscardContents(Checked(texture), nullptr); }
void Restore(RT* texture) { OrvexEngine_RenderTexture_MarkRestoreExpected(Checked(texture), nullptr); }

}  // namespace

void OrvexEngine_ImageEffects_BloomEffect_ctor(Bloom* self, const MethodInfo*) {
  Checked(self);
  self->optionMode = 0;
  self->screenBlendMode = 1;
  self->hdrMode = 0;
  self->useHdr = false;
  self->blurSpread = 2.5f;
  self->quality = 1;
  self->bloomIntensity = 0.5f;
  self->bloomThreshold = 0.5f;
  self->bloomThresholdColor = Colour{1, 1, 1, 1};
  self->bloomBlurIterations = 2;
  self->flareBlurIterations = 2;
  self->flareRotation = 0.0f;
  self->lensFlareMode = 1;
  self->flareStretchWidth = 2.5f;
  // Zero keeps the whole flare branch of OnRenderImage from running, so the flare mode, stretch
  // and colours take effect only once this is raised.
  self->lensFlareIntensity = 0.0f;
  self->lensFlareThreshold = 0.3f;
  self->streakSaturation = 0.75f;
  self->flareColorA = Colour{0.4f, 0.4f, 0.8f, 0.75f};
  self->flareColorB = Colour{0.4f, 0.8f, 0.8f, 0.75f};
  self->flareColorC = Colour{0.8f, 0.4f, 0.8f, 0.75f};
  self->flareColorD = Colour{0.8f, 0.4f, 0.0f, 0.75f};
  OrvexEngine_ImageEffects_CameraEffectBase_ctor(reinterpret_cast<BaseO*>(self), nullptr);
}

// Each acquired material is stored back in its field, so the fields follow whatever the base hands
// out. The support flag is read last, after all the base calls that may have changed it.
bool OrvexEngine_ImageEffects_BloomEffect_VerifyResources(Bloom* self, const MethodInfo*) {
  auto* base = reinterpret_cast<BaseO*>(Checked(self));
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_None(base, nullptr);
  self->screenBlendMaterial =
      OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->screenBlendShader, self->screenBlendMaterial, nullptr);
  self->lensFlareMaterial =
      OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->lensFlareShader, self->lensFlareMaterial, nullptr);
  self->blurFlareMaterial =
      OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->blurFlareShader, self->blurFlareMaterial, nullptr);
  self->brightPassMaterial =
      OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->brightPassShader, self->brightPassMaterial, nullptr);
  if (!self->effectSupported) OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(base, nullptr);
  return self->effectSupported;
}

// Pass 1 of the bright-pass material takes a threshold for each channel, while ApplyThreshold uses
// pass 0 with one value for all. The vector has to be on the material before the blit that uses
// it.
void OrvexEngine_ImageEffects_BloomEffect_ApplyColorThreshold(Bloom* self, Colour threshold, RT* from, RT* to, const MethodInfo*) {
  OrvexEngine_ImageEffects_BloomEffect_ApplyColorThreshold_ResolveUsages();
  OrvexEngine_Material_SetVector(Checked(self)->brightPassMaterial, OrvexEngine_ImageEffects_BloomEffect_ApplyColorThreshold_use_thresholdName,
                                 V4{threshold.r, threshold.g, threshold.b, threshold.a}, nullptr);
  BlitPass(from, to, self->brightPassMaterial, 1);
}

void OrvexEngine_ImageEffects_BloomEffect_ApplyThreshold(Bloom* self, float threshold, RT* from, RT* to, const MethodInfo*) {
  OrvexEngine_ImageEffects_BloomEffect_ApplyThreshold_ResolveUsages();
  OrvexEngine_Material_SetVector(Checked(self)->brightPassMaterial, OrvexEngine_ImageEffects_BloomEffect_ApplyThreshold_use_thresholdName,
                                 V4{threshold, threshold, threshold, threshold}, nullptr);
  BlitPass(from, to, self->brightPassMaterial, 0);
}

// Accepts the same texture for both arguments. With a mask, the in-place call and the two-texture
// call use different passes; without one, the in-place call does nothing and the other becomes a
// plain copy, so the target ends up filled either way.
void OrvexEngine_ImageEffects_BloomEffect_ApplyVignette(Bloom* self, RT* from, RT* to, const MethodInfo*) {
  OrvexEngine_ImageEffects_BloomEffect_ApplyVignette_ResolveUsages();
  Checked(self);
  if (Alive(self->flareVignetteMask)) {
    OrvexEngine_Material_SetTexture_Name(self->screenBlendMaterial, OrvexEngine_ImageEffects_BloomEffect_ApplyVignette_use_colorBufferName,
                                         reinterpret_cast<OrvexEngine_Texture_o*>(self->flareVignetteMask), nullptr);
    Restore(to);
    // A texture cannot reliably be read while it is being drawn to, so the in-place call hands
    // over no source and uses a pass of its own.
    if (from == to)
      BlitPass(nullptr, to, self->screenBlendMaterial, 7);
    else
      BlitPass(from, to, self->screenBlendMaterial, 3);
  } else if (from != to) {
    ClearColour(to);
    Copy(from, to);
  }
}

// Blends onto what the target already holds, so the caller must have filled it. The intensity
// scales all four tints, alpha included: a red of 0.4 at intensity 2 is sent as 0.8.
void OrvexEngine_ImageEffects_BloomEffect_BlendFlares(Bloom* self, RT* from, RT* to, const MethodInfo*) {
  OrvexEngine_ImageEffects_BloomEffect_BlendFlares_ResolveUsages();
  Mat* material = Checked(self)->lensFlareMaterial;
  const float s = self->lensFlareIntensity;
  OrvexEngine_Material_SetVector(material, OrvexEngine_ImageEffects_BloomEffect_BlendFlares_use_colorAName, Scaled(self->flareColorA, s), nullptr);
  OrvexEngine_Material_SetVector(material, OrvexEngine_ImageEffects_BloomEffect_BlendFlares_use_colorBName, Scaled(self->flareColorB, s), nullptr);
  OrvexEngine_Material_SetVector(material, OrvexEngine_ImageEffects_BloomEffect_BlendFlares_use_colorCName, Scaled(self->flareColorC, s), nullptr);
  OrvexEngine_Material_SetVector(material, OrvexEngine_ImageEffects_BloomEffect_BlendFlares_use_colorDName, Scaled(self->flareColorD, s), nullptr);
  Restore(to);
  BlitAll(from, to, material);
}

// Leaves its intensity on the shared screen-blend material. OnRenderImage sets the composite's own
// value after the flares for that reason.
void OrvexEngine_ImageEffects_BloomEffect_AddBlurred(Bloom* self, float intensity, RT* from, RT* to, const MethodInfo*) {
  OrvexEngine_ImageEffects_BloomEffect_AddBlurred_ResolveUsages();
  OrvexEngine_Material_SetFloat_Name(Checked(self)->screenBlendMaterial, OrvexEngine_ImageEffects_BloomEffect_AddBlurred_use_intensityName,
                                     intensity, nullptr);
  Restore(to);
  BlitPass(from, to, self->screenBlendMaterial, 9);
}

// The bloom itself travels in "second". "quarter" changes roles: first the down-sample, then the
// sum of the blur iterations in high quality, and at last scratch space for the flares. The early
// return comes before the first temporary is taken, so it has nothing to give back.
void OrvexEngine_ImageEffects_BloomEffect_OnRenderImage(Bloom* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_ResolveUsages();
  // The check has to come first, because it is what fills the material fields tested after it. On
  // failure the source is still copied, so the destination gets a picture.
  if (!classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)), OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_use_verify) ||
      !Alive(self->screenBlendMaterial) || !Alive(self->lensFlareMaterial) || !Alive(self->blurFlareMaterial) ||
      !Alive(self->brightPassMaterial)) {
    Copy(source, destination);
    return;
  }
  TravikString* offsets = OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_use_offsetsName;
  Mat* screen = self->screenBlendMaterial;
  Mat* blur = self->blurFlareMaterial;
  // Mode 0 decides by itself and wants all three: a half-float source, a live camera and HDR
  // turned on in that camera. Mode 1 asks for HDR outright, and other values refuse it.
  if (self->hdrMode == 0) {
    auto* camera = reinterpret_cast<OrvexEngine_Camera_o*>(OrvexEngine_Component_GetComponent_Type(
        reinterpret_cast<OrvexEngine_Component_o*>(self), orvex_engine::TypeOf(OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_use_cameraClass),
        nullptr));
    self->useHdr = FormatOf(source) == kFormatHalfARGB && Alive(camera) && OrvexEngine_Camera_get_hdr(camera, nullptr);
  } else {
    self->useHdr = self->hdrMode == 1;
  }
  // Even a forced HDR mode gives way when the half-float format is not supported, so the
  // temporaries below are not requested in it.
  self->useHdr = self->useHdr && self->hdrTextureSupport;
  // HDR overrides the chosen blend mode with pass 1. Otherwise the mode number is used directly as
  // the pass index, so the two numberings must stay in step.
  const int32_t finalPass = self->useHdr ? 1 : self->screenBlendMode;
  const int32_t format = self->useHdr ? kFormatHalfARGB : kFormatDefault;
  const int32_t w = WidthOf(source), h = HeightOf(source);
  // Integer division rounds down: 1366 x 768 gives 683 x 384 and 341 x 192.
  const int32_t w2 = w / 2, h2 = h / 2, w4 = w / 4, h4 = h / 4;
  // The casts keep the fraction: 1920 x 1080 gives about 1.78, where integer division would give
  // 1.
  const float aspect = static_cast<float>(w) / static_cast<float>(h);
  const bool highQuality = self->quality > 0;

  RT* quarter = Temporary(w4, h4, format);
  RT* half = Temporary(w2, h2, format);
  // Both branches leave a filtered picture of the same size in "quarter". High quality filters at
  // each step and adds one more at quarter size; low quality makes a plain copy to half size and
  // filters once.
  if (highQuality) {
    BlitPass(source, half, screen, 2);
    RT* down4 = Temporary(w4, h4, format);
    BlitPass(half, down4, screen, 2);
    BlitPass(down4, quarter, screen, 6);
    Release(down4);
  } else {
    Copy(source, half);
    BlitPass(half, quarter, screen, 6);
  }
  Release(half);

  RT* second = Temporary(w4, h4, format);
  const Colour tc = self->bloomThresholdColor;
  const float t = self->bloomThreshold;
  // The scalar threshold scales the colour: white at 0.5 gives a threshold of 0.5 in each channel.
  OrvexEngine_ImageEffects_BloomEffect_ApplyColorThreshold(self, Colour{tc.r * t, tc.g * t, tc.b * t, tc.a * t}, quarter, second, nullptr);

  // The clamped value is written back to the field: 0 becomes 1 and 25 becomes 10. The lower bound
  // matters in high quality, since the first iteration is what replaces the down-sample in
  // "quarter"; with none, the picture before the threshold would be taken for the bloom.
  self->bloomBlurIterations = std::clamp(self->bloomBlurIterations, 1, 10);
  for (int32_t i = 0; i < self->bloomBlurIterations; ++i) {
    // Each iteration reaches further: a blurSpread of 2.5 gives 2.5, 3.125, 3.75 and so on.
    const float spread = (1.0f + static_cast<float>(i) * 0.25f) * self->blurSpread;
    RT* blurred = Temporary(w4, h4, format);
    OrvexEngine_Material_SetVector(blur, offsets, V4{0, spread * kUnit, 0, 0}, nullptr);
    BlitPass(second, blurred, blur, 4);
    // Released only after the vertical blit has read it; the horizontal blit then writes into a
    // newly taken one.
    Release(second);
    second = Temporary(w4, h4, format);
    // Dividing by the aspect keeps the blur as wide as it is high in pixels: at 16:9 a spread of
    // 2.5 becomes about 1.41 across.
    OrvexEngine_Material_SetVector(blur, offsets, V4{spread / aspect * kUnit, 0, 0, 0}, nullptr);
    BlitPass(blurred, second, blur, 4);
    Release(blurred);
    if (highQuality) {
      // The first result replaces the old contents of "quarter", and later ones are combined with
      // it through pass 10, so those contents must be kept.
      if (i == 0) {
        ClearColour(quarter);
        Copy(second, quarter);
      } else {
        Restore(quarter);
        BlitPass(second, quarter, screen, 10);
      }
    }
  }
  // Moves the accumulated iterations back into "second", which the flares and the composite read.
  // It also frees "quarter" for reuse.
  if (highQuality) {
    ClearColour(second);
    BlitPass(quarter, second, screen, 6);
  }

  // Compares with the smallest positive float, so zero and negative intensities skip the flares.
  if (self->lensFlareIntensity > std::numeric_limits<float>::denorm_min()) {
    RT* flares = Temporary(w4, h4, format);
    if (self->lensFlareMode == 0) {
      OrvexEngine_ImageEffects_BloomEffect_ApplyThreshold(self, self->lensFlareThreshold, second, flares, nullptr);
      // Softens the extracted flares with a vertical and then a horizontal blur of 1.5 texels,
      // ending back in "flares". At a height of 270 the step is 1.5 / 270, about 0.0056.
      if (highQuality) {
        OrvexEngine_Material_SetVector(blur, offsets, V4{0, 1.5f / static_cast<float>(HeightOf(quarter)), 0, 0}, nullptr);
        ClearColour(quarter);
        BlitPass(flares, quarter, blur, 4);
        OrvexEngine_Material_SetVector(blur, offsets, V4{1.5f / static_cast<float>(WidthOf(quarter)), 0, 0, 0}, nullptr);
        ClearColour(flares);
        BlitPass(quarter, flares, blur, 4);
      }
      OrvexEngine_ImageEffects_BloomEffect_ApplyVignette(self, flares, flares, nullptr);
      OrvexEngine_ImageEffects_BloomEffect_BlendFlares(self, flares, second, nullptr);
    } else {
      // The rotation is in radians, as it goes straight into cos and sin. The default of 0 gives
      // the direction {1, 0}, a horizontal streak.
      const float c = std::cos(self->flareRotation), s = std::sin(self->flareRotation);
      const float stretch = self->flareStretchWidth / aspect * kUnit;
      OrvexEngine_Material_SetVector(blur, offsets, V4{c, s, 0, 0}, nullptr);
      OrvexEngine_Material_SetVector(blur, OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_use_thresholdName,
                                     V4{self->lensFlareThreshold, 1, 0, 0}, nullptr);
      // The tint's alpha enters the scale and is then scaled itself: at intensity 1, an alpha of
      // 0.75 turns a red of 0.4 into 0.3 and the alpha into 0.5625.
      OrvexEngine_Material_SetVector(blur, OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_use_tintName,
                                     Scaled(self->flareColorA, self->flareColorA.a * self->lensFlareIntensity), nullptr);
      OrvexEngine_Material_SetFloat_Name(blur, OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_use_saturationName, self->streakSaturation,
                                         nullptr);
      // The streaks come from the bloom: the fresh flares temporary holds nothing to extract them from.
      Discard(quarter);
      BlitPass(second, quarter, blur, 2);
      Discard(flares);
      BlitPass(quarter, flares, blur, 3);
      OrvexEngine_Material_SetVector(blur, offsets, V4{c * stretch, s * stretch, 0, 0}, nullptr);
      TravikString* stretchName = OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_use_stretchName;
      // Three blits stretch the streaks by one, two and four times the width, so 2.5, 5 and 10 by
      // default. They swap the two textures each time and finish in "quarter".
      OrvexEngine_Material_SetFloat_Name(blur, stretchName, self->flareStretchWidth, nullptr);
      Discard(quarter);
      BlitPass(flares, quarter, blur, 1);
      OrvexEngine_Material_SetFloat_Name(blur, stretchName, self->flareStretchWidth * 2.0f, nullptr);
      Discard(flares);
      BlitPass(quarter, flares, blur, 1);
      OrvexEngine_Material_SetFloat_Name(blur, stretchName, self->flareStretchWidth * 4.0f, nullptr);
      Discard(quarter);
      BlitPass(flares, quarter, blur, 1);
      // A round makes two blits, there and back, so the streaks are in "quarter" whatever the
      // count. A count of zero or less skips the blur.
      for (int32_t i = 0; i < self->flareBlurIterations; ++i) {
        const float width = (2.0f * self->flareStretchWidth / aspect) * kUnit;
        OrvexEngine_Material_SetVector(blur, offsets, V4{width * c, width * s, 0, 0}, nullptr);
        Discard(flares);
        BlitPass(quarter, flares, blur, 4);
        Discard(quarter);
        BlitPass(flares, quarter, blur, 4);
      }
      // Mode 1 adds the streaks alone. Otherwise a masked copy of them feeds the ghosts, which are
      // blended over the streaks in "quarter" before both are added to the bloom together.
      if (self->lensFlareMode == 1) {
        OrvexEngine_ImageEffects_BloomEffect_AddBlurred(self, 1.0f, quarter, second, nullptr);
      } else {
        OrvexEngine_ImageEffects_BloomEffect_ApplyVignette(self, quarter, flares, nullptr);
        OrvexEngine_ImageEffects_BloomEffect_BlendFlares(self, flares, quarter, nullptr);
        OrvexEngine_ImageEffects_BloomEffect_AddBlurred(self, 1.0f, quarter, second, nullptr);
      }
    }
    Release(flares);
  }

  // Intensity and texture are set here, after the flares, because AddBlurred and ApplyVignette put
  // values of their own on this same material.
  OrvexEngine_Material_SetFloat_Name(screen, OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_use_intensityName, self->bloomIntensity, nullptr);
  OrvexEngine_Material_SetTexture_Name(screen, OrvexEngine_ImageEffects_BloomEffect_OnRenderImage_use_colorBufferName, AsTexture(source),
                                       nullptr);
  // High quality enlarges in two steps, so the composite samples a half-size picture instead of a
  // quarter-size one.
  if (highQuality) {
    RT* up = Temporary(w2, h2, format);
    Copy(second, up);
    BlitPass(up, destination, screen, finalPass);
    Release(up);
  } else {
    BlitPass(second, destination, screen, finalPass);
  }
  Release(quarter);
  Release(second);
}
