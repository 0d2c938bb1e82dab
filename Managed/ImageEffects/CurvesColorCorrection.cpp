// The curves colour correction: each channel's curve baked into a row of a 256-wide lookup texture that
// the shaders sample, the far pixels' curves and the depth blend in two more, saturation, and the
// selective replacement of one colour.
#include <algorithm>
#include <cmath>

#include "EffectSupport.h"

using namespace image_effects;

namespace {

using Curves = OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_o;
using BaseO = OrvexEngine_ImageEffects_CameraEffectBase_o;
using Curve = OrvexEngine_AnimationCurve_o;
using Colour = OrvexEngine_Color_t;


// A straight line through (0, 0) and (1, 1).
Curve* NewLine(TravikClass* curveClass, TravikClass* keyClass) {
  // The keys are given as time, value, incoming tangent and outgoing tangent. A slope of 1 at both
  // ends makes the curve return its input, so an unedited channel passes through unchanged. Each
  // call builds its own keys and curve, so editing one channel can't alter another.
  TravikArray* keys = travik_array_new(keyClass, 2);
  auto* slots = static_cast<OrvexEngine_Keyframe_t*>(TravikArrayElements(keys));
  OrvexEngine_Keyframe_ctor_Tangents(&slots[0], 0, 0, 1, 1, nullptr);
  OrvexEngine_Keyframe_ctor_Tangents(&slots[1], 1, 1, 1, 1, nullptr);
  auto* curve = reinterpret_cast<Curve*>(travik_object_new(curveClass));
  OrvexEngine_AnimationCurve_ctor(curve, keys, nullptr);
  return curve;
}

// Returns a live texture as it is, or else builds one of 256 columns without mipmaps and with
// linear data, so that sampling applies no sRGB conversion to the curve values. The caller must
// store the result in its field, or the next check would build another.
OrvexEngine_Texture2D_o* EnsureLookup(OrvexEngine_Texture2D_o* texture, TravikClass* textureClass, int32_t height) {
  if (Alive(texture)) return texture;
  auto* made = reinterpret_cast<OrvexEngine_Texture2D_o*>(travik_object_new(textureClass));
  OrvexEngine_Texture2D_ctor_Linear(made, 256, height, kFormatARGB32, false, true, nullptr);
  return made;
}

// A curve can overshoot between its keys or be drawn beyond the unit range, so the value is
// limited before it becomes a pixel.
float Sampled(Curve* curve, float t) { return std::clamp(OrvexEngine_AnimationCurve_Evaluate(curve, t, nullptr), 0.0f, 1.0f); }

// Writes the value to all three colour channels, so a shader can read it from any of them.
// SetPixel changes only the copy in main memory; the graphics card sees it after Apply.
void Grey(OrvexEngine_Texture2D_o* texture, int32_t x, int32_t y, float value) {
  OrvexEngine_Texture2D_SetPixel(texture, x, y, Colour{value, value, value, 1.0f}, nullptr);
}

}  // namespace

void OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_ctor(Curves* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_ctor_ResolveUsages();
  Checked(self);
  TravikClass* curveClass = OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_ctor_use_curveClass;
  TravikClass* keyClass = OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_ctor_use_keyClass;
  // The loop walks over pointers to the fields, so the assignment replaces the fields themselves.
  // All seven start as separate identity lines.
  for (Curve** slot : {&self->redCurve, &self->greenCurve, &self->blueCurve, &self->depthCurve, &self->depthRedCurve,
                       &self->depthGreenCurve, &self->depthBlueCurve})
    *slot = NewLine(curveClass, keyClass);
  self->useDepthCorrection = false;
  self->saturation = 1.0f;
  self->selectiveCorrection = false;
  self->selectiveFromColor = Colour{1, 1, 1, 1};
  self->selectiveToColor = Colour{1, 1, 1, 1};
  self->curvesMode = 0;
  self->autoUpdateTextures = true;
  // The lookup textures don't exist yet, so baking is left to the first OnRenderImage that passes
  // its checks.
  self->rebuildPending = true;
  OrvexEngine_ImageEffects_CameraEffectBase_ctor(reinterpret_cast<BaseO*>(self), nullptr);
}

void OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_Start(Curves* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_CameraEffectBase_Start(reinterpret_cast<BaseO*>(Checked(self)), nullptr);
  // Asks for a new bake even when the flag had already been cleared. The base Start has by then
  // run the virtual resource check.
  self->rebuildPending = true;
}

bool OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_VerifyResources(Curves* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_VerifyResources_ResolveUsages();
  auto* base = reinterpret_cast<BaseO*>(Checked(self));
  // Depth is a condition of support only in curvesMode 1. In the other modes useDepthCorrection
  // can still request the depth texture, but that happens in OnRenderImage and doesn't affect
  // support.
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport(base, self->curvesMode == 1, nullptr);
  self->curvesMaterial = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->curvesShader, self->curvesMaterial, nullptr);
  self->depthCurvesMaterial =
      OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->depthCurvesShader, self->depthCurvesMaterial, nullptr);
  self->selectiveMaterial =
      OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, self->selectiveShader, self->selectiveMaterial, nullptr);
  TravikClass* textureClass = OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_VerifyResources_use_textureClass;
  // Each colour texture keeps red in row 0, green in row 1 and blue in row 2. The depth blend is
  // one curve and needs a single row. RebuildLookupTextures relies on this layout.
  self->rgbLookupTexture = EnsureLookup(self->rgbLookupTexture, textureClass, 4);
  self->depthLookupTexture = EnsureLookup(self->depthLookupTexture, textureClass, 1);
  self->rgbDepthLookupTexture = EnsureLookup(self->rgbDepthLookupTexture, textureClass, 4);
  // The settings are applied on every call, to kept and new textures alike. Clamping matters at
  // the ends: with repeat, filtering near full brightness would mix in column 0, the value for
  // black.
  for (OrvexEngine_Texture2D_o* texture : {self->rgbLookupTexture, self->depthLookupTexture, self->rgbDepthLookupTexture}) {
    OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(texture), kHideAndDontSave, nullptr);
    OrvexEngine_Texture_set_wrapMode(reinterpret_cast<OrvexEngine_Texture_o*>(texture), kWrapClamp, nullptr);
  }
  if (!self->effectSupported) OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(base, nullptr);
  return self->effectSupported;
}

void OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_RebuildLookupTextures(Curves* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_RebuildLookupTextures_ResolveUsages();
  // Called for its effect, since it makes sure the three lookup textures exist before pixels are
  // written. The result is ignored, so baking goes on even when the effect is unsupported.
  classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)),
                              OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_RebuildLookupTextures_use_verify);
  // A missing main curve ends the bake quietly and leaves the textures as they were. The depth
  // curve and the three far curves have no such exit and go through Checked in the loop.
  if (self->redCurve == nullptr || self->greenCurve == nullptr || self->blueCurve == nullptr) return;
  // Accumulated in single precision: 256 steps, columns 0 to 255.
  const float step = 1.0f / 255.0f;
  for (float t = 0.0f; t <= 1.0f; t += step) {
    // The same t picks the column and the point on the curve, so a shader that samples at a
    // channel's brightness gets the corrected brightness back. On an identity curve, column 128
    // holds about 128 / 255, or 0.5.
    const int32_t x = static_cast<int32_t>(std::floor(t * 255.0f));
    Grey(self->rgbLookupTexture, x, 0, Sampled(self->redCurve, t));
    Grey(self->rgbLookupTexture, x, 1, Sampled(self->greenCurve, t));
    Grey(self->rgbLookupTexture, x, 2, Sampled(self->blueCurve, t));
    Grey(self->depthLookupTexture, x, 0, Sampled(Checked(self->depthCurve), t));
    Grey(self->rgbDepthLookupTexture, x, 0, Sampled(Checked(self->depthRedCurve), t));
    Grey(self->rgbDepthLookupTexture, x, 1, Sampled(Checked(self->depthGreenCurve), t));
    Grey(self->rgbDepthLookupTexture, x, 2, Sampled(Checked(self->depthBlueCurve), t));
  }
  // One upload per texture after the loop. Without it the pixels written above would never reach
  // the shaders.
  for (OrvexEngine_Texture2D_o* texture : {self->rgbLookupTexture, self->depthLookupTexture, self->rgbDepthLookupTexture})
    OrvexEngine_Texture2D_Apply_Default(texture, nullptr);
}

// Bakes at once and leaves rebuildPending alone, so if the flag is still set, the next rendered
// frame bakes again.
void OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_UpdateTextures(Curves* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_RebuildLookupTextures(self, nullptr);
}

void OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage(Curves* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage_ResolveUsages();
  if (!classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)),
                                   OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage_use_verify) ||
      !Alive(self->curvesMaterial) || !Alive(self->depthCurvesMaterial) || !Alive(self->selectiveMaterial)) {
    Copy(source, destination);
    return;
  }
  // This stands after the check, which has created the textures. Once the flag is cleared, steady
  // frames skip the bake, so a curve edited later shows only after UpdateTextures is called or the
  // flag is set again.
  if (self->rebuildPending) {
    OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_RebuildLookupTextures(self, nullptr);
    self->rebuildPending = false;
  }
  if (self->useDepthCorrection) {
    auto* camera = reinterpret_cast<OrvexEngine_Camera_o*>(OrvexEngine_Component_GetComponent_Type(
        reinterpret_cast<OrvexEngine_Component_o*>(self),
        orvex_engine::TypeOf(OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage_use_cameraClass), nullptr));
    // The bit is added with OR because the mode belongs to the camera and other effects may have
    // set bits of their own: a mode of 2 becomes 3, and a mode of 1 stays 1.
    OrvexEngine_Camera_set_depthTextureMode(Checked(camera), OrvexEngine_Camera_get_depthTextureMode(camera, nullptr) | 1, nullptr);
  }
  // Selective correction is a second pass that reads the result of the first, so it needs a
  // temporary in between. Without it the curves are drawn straight into the destination.
  RT* target = self->selectiveCorrection
                   ? OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, WidthOf(source), HeightOf(source), 0, nullptr)
                   : destination;
  TravikString* rgbName = OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage_use_rgbName;
  Mat* material;
  if (self->useDepthCorrection) {
    material = self->depthCurvesMaterial;
    OrvexEngine_Material_SetTexture_Name(material, rgbName, reinterpret_cast<OrvexEngine_Texture_o*>(self->rgbLookupTexture), nullptr);
    OrvexEngine_Material_SetTexture_Name(material, OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage_use_depthCurveName,
                                         reinterpret_cast<OrvexEngine_Texture_o*>(self->depthLookupTexture), nullptr);
    OrvexEngine_Material_SetTexture_Name(material, OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage_use_rgbDepthName,
                                         reinterpret_cast<OrvexEngine_Texture_o*>(self->rgbDepthLookupTexture), nullptr);
  } else {
    material = self->curvesMaterial;
    OrvexEngine_Material_SetTexture_Name(material, rgbName, reinterpret_cast<OrvexEngine_Texture_o*>(self->rgbLookupTexture), nullptr);
  }
  // Set on whichever material was chosen above, so both paths apply the same saturation.
  OrvexEngine_Material_SetFloat_Name(material, OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage_use_saturationName,
                                     self->saturation, nullptr);
  BlitAll(source, target, material);
  if (self->selectiveCorrection) {
    OrvexEngine_Material_SetColor_Name(self->selectiveMaterial, OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage_use_fromName,
                                       self->selectiveFromColor, nullptr);
    OrvexEngine_Material_SetColor_Name(self->selectiveMaterial, OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_OnRenderImage_use_toName,
                                       self->selectiveToColor, nullptr);
    // The temporary is released only in this branch. In the other case target is the destination
    // itself, which belongs to the caller.
    BlitAll(target, destination, self->selectiveMaterial);
    Release(target);
  }
}
