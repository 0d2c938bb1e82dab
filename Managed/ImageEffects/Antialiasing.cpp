// The antialiasing effect: seven shader methods, one material each, chosen by the mode. A missing or
// unsupported shader only leaves its mode's material empty (that mode then copies), except that the
// fifth mode's shader decides whether the effect runs at all.
#include "EffectSupport.h"

using namespace image_effects;

using Antialiasing = OrvexEngine_ImageEffects_AntialiasingEffect_o;

// Field defaults are stored before the base constructor runs, the order C# uses for field
// initialisers. A new effect starts in mode 1, with that mode's three parameters already set.
void OrvexEngine_ImageEffects_AntialiasingEffect_ctor(Antialiasing* self, const MethodInfo*) {
  Checked(self);
  self->antialiasingMode = 1;
  self->mode4UseSecondPass = false;
  self->mode4ParamA = 0.2f;
  self->mode4ParamB = 18.0f;
  self->mode1ParamA = 0.05f;
  self->mode1ParamB = 0.2f;
  self->mode1ParamC = 4.0f;
  self->mode6UseThirdPass = false;
  OrvexEngine_ImageEffects_CameraEffectBase_ctor(reinterpret_cast<OrvexEngine_ImageEffects_CameraEffectBase_o*>(self), nullptr);
}

// Returns null for a mode outside 0 to 6, and may also return an empty material when the mode's
// shader gave none, so test the result before drawing. OnRenderImage reads the material fields
// directly instead of calling this, so a new mode has to be added in both places.
Mat* OrvexEngine_ImageEffects_AntialiasingEffect_CurrentMaterial(Antialiasing* self, const MethodInfo*) {
  switch (Checked(self)->antialiasingMode) {
    case 0: return self->mode0Material;
    case 1: return self->mode1Material;
    case 2: return self->mode2Material;
    case 3: return self->mode3Material;
    case 4: return self->mode4Material;
    case 5: return self->mode5Material;
    case 6: return self->mode6Material;
    default: return nullptr;
  }
}

// Rebuilds the material set and reports whether the effect may draw. The result comes from
// effectSupported, which this method itself only ever lowers to false.
bool OrvexEngine_ImageEffects_AntialiasingEffect_VerifyResources(Antialiasing* self, const MethodInfo*) {
  auto* base = reinterpret_cast<OrvexEngine_ImageEffects_CameraEffectBase_o*>(Checked(self));
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_None(base, nullptr);
  // Each call hands in the material already held and stores whatever comes back in the same field,
  // so a shader and its material must stay paired by mode number.
  auto build = [&](OrvexEngine_Shader_o* shader, Mat* cached) {
    return OrvexEngine_ImageEffects_CameraEffectBase_BuildMaterial(base, shader, cached, nullptr);
  };
  self->mode2Material = build(self->mode2Shader, self->mode2Material);
  self->mode3Material = build(self->mode3Shader, self->mode3Material);
  self->mode0Material = build(self->mode0Shader, self->mode0Material);
  self->mode1Material = build(self->mode1Shader, self->mode1Material);
  self->mode4Material = build(self->mode4Shader, self->mode4Material);
  self->mode5Material = build(self->mode5Shader, self->mode5Material);
  self->mode6Material = build(self->mode6Shader, self->mode6Material);
  // The fifth mode's shader decides for every mode. (An unassigned one counts as unsupported: the
  // support test has no answer for it.)
  if (!Alive(self->mode5Shader) || !OrvexEngine_Shader_get_isSupported(self->mode5Shader, nullptr)) {
    // "Fifth" means mode number 5, not the fifth counting from 0. With antialiasingMode at 1 and a
    // working mode1Shader, an unsupported mode5Shader still switches the component off and makes
    // this return false.
    SetEnabled(self, false);
    self->effectSupported = false;
    OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(base, nullptr);
  }
  return self->effectSupported;
}

void OrvexEngine_ImageEffects_AntialiasingEffect_OnRenderImage(Antialiasing* self, RT* source, RT* destination, const MethodInfo*) {
  OrvexEngine_ImageEffects_AntialiasingEffect_OnRenderImage_ResolveUsages();
  // The check goes through virtual dispatch, so a subclass's override is honoured. It runs on
  // every render call, before any material is read, because it is what fills the material fields.
  if (!classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)),
                                   OrvexEngine_ImageEffects_AntialiasingEffect_OnRenderImage_use_verify)) {
    // The destination still needs an image when the effect can't run, so the source is passed
    // through unchanged.
    Copy(source, destination);
    return;
  }
  auto* texture = AsTexture(source);
  const int32_t mode = self->antialiasingMode;
  // Every branch tests both the mode and its material. If the material is empty, no later branch
  // matches the same mode, and control drops to the plain copy at the end.
  if (mode == 1 && Alive(self->mode1Material)) {
    Mat* material = self->mode1Material;
    OrvexEngine_Material_SetFloat_Name(material, OrvexEngine_ImageEffects_AntialiasingEffect_OnRenderImage_use_paramAName, self->mode1ParamA, nullptr);
    OrvexEngine_Material_SetFloat_Name(material, OrvexEngine_ImageEffects_AntialiasingEffect_OnRenderImage_use_paramBName, self->mode1ParamB, nullptr);
    OrvexEngine_Material_SetFloat_Name(material, OrvexEngine_ImageEffects_AntialiasingEffect_OnRenderImage_use_paramCName, self->mode1ParamC, nullptr);
    BlitAll(source, destination, material);
  } else if (mode == 3 && Alive(self->mode3Material)) {
    BlitAll(source, destination, self->mode3Material);
  } else if (mode == 2 && Alive(self->mode2Material)) {
    // Anisotropic filtering is raised to 4 on the source for this one blit. Afterwards it is set
    // to 0, not to the value it had before; modes 6 and 4 also leave the source at 0.
    OrvexEngine_Texture_set_anisoLevel(texture, 4, nullptr);
    BlitAll(source, destination, self->mode2Material);
    OrvexEngine_Texture_set_anisoLevel(texture, 0, nullptr);
  } else if (mode == 0 && Alive(self->mode0Material)) {
    BlitAll(source, destination, self->mode0Material);
  } else if (mode == 5 && Alive(self->mode5Material)) {
    BlitAll(source, destination, self->mode5Material);
  } else if (mode == 6 && Alive(self->mode6Material)) {
    OrvexEngine_Texture_set_anisoLevel(texture, 0, nullptr);
    // Mode 6 needs two draws, so the first result goes into a temporary target of the source's
    // size with no depth buffer. It must be released after the second draw has read it.
    RT* temporary = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, WidthOf(source), HeightOf(source), 0, nullptr);
    BlitPass(source, temporary, self->mode6Material, 0);
    // The flag picks pass 2 in place of pass 1, not in addition to it: the sequence is 0 then 1,
    // or 0 then 2.
    BlitPass(temporary, destination, self->mode6Material, self->mode6UseThirdPass ? 2 : 1);
    Release(temporary);
  } else if (mode == 4 && Alive(self->mode4Material)) {
    OrvexEngine_Texture_set_anisoLevel(texture, 0, nullptr);
    Mat* material = self->mode4Material;
    // Mode 4 uses the same first two property names as mode 1 but with its own values, by default
    // 0.2 and 18 against 0.05 and 0.2. They are set on separate materials.
    OrvexEngine_Material_SetFloat_Name(material, OrvexEngine_ImageEffects_AntialiasingEffect_OnRenderImage_use_paramAName, self->mode4ParamA, nullptr);
    OrvexEngine_Material_SetFloat_Name(material, OrvexEngine_ImageEffects_AntialiasingEffect_OnRenderImage_use_paramBName, self->mode4ParamB, nullptr);
    // A single pass is drawn either way; the flag selects pass 1 instead of pass 0.
    BlitPass(source, destination, material, self->mode4UseSecondPass ? 1 : 0);
  } else {
    // Reached when the chosen mode's material is empty or the mode is out of range, such as 7.
    Copy(source, destination);
  }
}
