// The two bases of the camera image effects. CameraEffectBase re-checks support and re-acquires its
// materials on every frame (a cached material is returned while its shader is unchanged, so steady frames
// make nothing); a failed check disables the component, and the effect then copies its source.
#include "EffectSupport.h"

using namespace image_effects;

namespace {

using Base = OrvexEngine_ImageEffects_CameraEffectBase_o;
using ShaderBase = OrvexEngine_ImageEffects_ShaderEffectBase_o;

// Always returns false, so a check can disable the component, record the failure and leave in one
// statement.
bool Fail(Base* self) {
  SetEnabled(self, false);
  self->effectSupported = false;
  return false;
}

void Log(TravikString* text) { OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(text), nullptr); }
void LogWarning(TravikString* text) { OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(text), nullptr); }

// A new material of the shader, hidden from saving and unloading; null when it did not come alive.
Mat* NewMaterial(OrvexEngine_Shader_o* shader, TravikClass* materialClass, int32_t hideFlags) {
  auto* material = reinterpret_cast<Mat*>(travik_object_new(materialClass));
  OrvexEngine_Material_ctor(material, shader, nullptr);
  OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(material), hideFlags, nullptr);
  return Alive(material) ? material : nullptr;
}

// Doesn't test whether the shader is alive, so callers do that first.
bool Supported(OrvexEngine_Shader_o* shader) { return OrvexEngine_Shader_get_isSupported(shader, nullptr); }

// A material counts as cached only while it is alive and still uses this very shader. Assigning
// another shader to the effect makes this false, and the caller then builds a new material.
bool IsCachedFor(Mat* cached, OrvexEngine_Shader_o* shader) {
  return Alive(cached) && SameObject(OrvexEngine_Material_get_shader(cached, nullptr), shader);
}

void LogUnsupportedShader(Base* self, OrvexEngine_Shader_o* shader, TravikString* lead, TravikString* middle, TravikString* tail,
                          const MethodInfo* toString) {
  // The message is put together as lead, shader, middle, component, tail.
  Log(Join(Join(Join(Join(lead, TextOf(shader, toString)), middle), TextOf(self, toString)), tail));
}

// Texture coordinates are set before each vertex, because a vertex takes the coordinate current
// when it is sent. The corners go round the rectangle in order, and the whole texture is spread
// over it whatever its size, with v = 1 at y0 and v = 0 at y1.
void Quad(float x0, float y0, float x1, float y1) {
  OrvexEngine_GL_TexCoord2(nullptr, 0, 1, nullptr);
  OrvexEngine_GL_Vertex3(nullptr, x0, y0, 0.1f, nullptr);
  OrvexEngine_GL_TexCoord2(nullptr, 1, 1, nullptr);
  OrvexEngine_GL_Vertex3(nullptr, x1, y0, 0.1f, nullptr);
  OrvexEngine_GL_TexCoord2(nullptr, 1, 0, nullptr);
  OrvexEngine_GL_Vertex3(nullptr, x1, y1, 0.1f, nullptr);
  OrvexEngine_GL_TexCoord2(nullptr, 0, 0, nullptr);
  OrvexEngine_GL_Vertex3(nullptr, x0, y1, 0.1f, nullptr);
}

}  // namespace

void OrvexEngine_ImageEffects_CameraEffectBase_ctor(Base* self, const MethodInfo*) {
  Checked(self);
  // Starting values only; VerifySupport overwrites all three flags each time it runs.
  self->hdrTextureSupport = true;
  self->computeSupport = false;
  self->effectSupported = true;
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}

void OrvexEngine_ImageEffects_CameraEffectBase_Start(Base* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_CameraEffectBase_Start_ResolveUsages();
  // A virtual call, so the derived effect's own resource check runs at start. The result can be
  // dropped because a failure is already recorded in the component's state.
  classlib::CallVirtual<bool>(reinterpret_cast<TravikObject*>(Checked(self)), OrvexEngine_ImageEffects_CameraEffectBase_Start_use_verify);
}

// Gives a component that was disabled by an earlier failure a fresh start when it is enabled
// again; the next check decides anew.
void OrvexEngine_ImageEffects_CameraEffectBase_OnEnable(Base* self, const MethodInfo*) { Checked(self)->effectSupported = true; }

// The fallback for an effect that doesn't override the check. It acquires nothing, logs a warning
// that names the component and reports the flag as it stands.
bool OrvexEngine_ImageEffects_CameraEffectBase_VerifyResources(Base* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_CameraEffectBase_VerifyResources_ResolveUsages();
  LogWarning(Join(Join(OrvexEngine_ImageEffects_CameraEffectBase_VerifyResources_use_lead,
                       TextOf(self, OrvexEngine_ImageEffects_CameraEffectBase_VerifyResources_use_toString)),
                  OrvexEngine_ImageEffects_CameraEffectBase_VerifyResources_use_tail));
  return self->effectSupported;
}

bool OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_None(Base* self, const MethodInfo*) {
  return OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport(self, false, nullptr);
}

bool OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport(Base* self, bool needsDepth, const MethodInfo*) {
  OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_ResolveUsages();
  Checked(self);
  // Every check starts from true, so an old failure doesn't linger. For the same reason an effect
  // must call this before acquiring its materials, or it would erase a failure they had recorded.
  self->effectSupported = true;
  // Missing half-float support is only noted here and isn't a failure; VerifySupport_Hdr turns it
  // into one for effects that need it.
  self->hdrTextureSupport = OrvexEngine_SystemInfo_SupportsRenderTextureFormat(nullptr, kFormatHalfARGB, nullptr);
  // The compute query is not made below shader level 50.
  self->computeSupport = OrvexEngine_SystemInfo_get_graphicsShaderLevel(nullptr, nullptr) >= 50 &&
                         OrvexEngine_SystemInfo_get_supportsComputeShaders(nullptr, nullptr);
  if (!OrvexEngine_SystemInfo_get_supportsImageEffects(nullptr, nullptr) ||
      !OrvexEngine_SystemInfo_get_supportsRenderTextures(nullptr, nullptr))
    return Fail(self);
  // The depth format is tested before the camera is touched, so an unsupported system leaves the
  // camera's mode unchanged. The OR keeps bits set by other effects, and repeating it every frame
  // changes nothing.
  if (needsDepth) {
    if (!OrvexEngine_SystemInfo_SupportsRenderTextureFormat(nullptr, kFormatDepth, nullptr)) return Fail(self);
    auto* camera = reinterpret_cast<OrvexEngine_Camera_o*>(OrvexEngine_Component_GetComponent_Type(
        reinterpret_cast<OrvexEngine_Component_o*>(self),
        orvex_engine::TypeOf(OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_use_cameraClass), nullptr));
    OrvexEngine_Camera_set_depthTextureMode(Checked(camera), OrvexEngine_Camera_get_depthTextureMode(camera, nullptr) | 1, nullptr);
  }
  return true;
}

bool OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_Hdr(Base* self, bool needsDepth, bool needsHdr, const MethodInfo*) {
  // The general check runs first because it refreshes hdrTextureSupport, which is read below. If
  // it fails, the component is already disabled and nothing more is tested.
  const bool supported = OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport(self, needsDepth, nullptr);
  if (!supported || !needsHdr) return supported;
  if (self->hdrTextureSupport) return true;
  return Fail(self);
}

// Reports what the last VerifySupport found, and false before the first one.
bool OrvexEngine_ImageEffects_CameraEffectBase_HasComputeSupport(Base* self, const MethodInfo*) { return Checked(self)->computeSupport; }

Mat* OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(Base* self, OrvexEngine_Shader_o* shader, Mat* cached, const MethodInfo*) {
  OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial_ResolveUsages();
  const MethodInfo* toString = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial_use_toString;
  // A missing shader disables the component but leaves effectSupported as it was. Callers can't
  // rely on that flag alone and must also test the returned material.
  if (!Alive(shader)) {
    Log(Join(OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial_use_noShaderLead, TextOf(self, toString)));
    SetEnabled(self, false);
    return nullptr;
  }
  const bool supported = Supported(shader);
  // The normal path on a steady frame: the caller gets its own material back and stores it again.
  if (supported && IsCachedFor(cached, shader)) return cached;
  // Unlike a missing shader, an unsupported one also clears effectSupported, so the caller's check
  // returns false.
  if (!supported) {
    OrvexEngine_ImageEffects_CameraEffectBase_MarkUnsupported(self, nullptr);
    LogUnsupportedShader(self, shader, OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial_use_shaderLead,
                         OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial_use_shaderMiddle,
                         OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial_use_shaderTail, toString);
    return nullptr;
  }
  return NewMaterial(shader, OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial_use_materialClass, kHideAndDontSave);
}

// Follows the same caching rule as AcquireMaterial but never disables the component or changes
// effectSupported. It suits a material the effect can do without: an unsupported shader gives null
// without a message, and the caller has to handle that.
Mat* OrvexEngine_ImageEffects_CameraEffectBase_BuildMaterial(Base* self, OrvexEngine_Shader_o* shader, Mat* cached, const MethodInfo*) {
  OrvexEngine_ImageEffects_CameraEffectBase_BuildMaterial_ResolveUsages();
  if (!Alive(shader)) {
    Log(Join(OrvexEngine_ImageEffects_CameraEffectBase_BuildMaterial_use_noShaderLead,
             TextOf(self, OrvexEngine_ImageEffects_CameraEffectBase_BuildMaterial_use_toString)));
    return nullptr;
  }
  const bool supported = Supported(shader);
  if (supported && IsCachedFor(cached, shader)) return cached;
  if (!supported) return nullptr;
  return NewMaterial(shader, OrvexEngine_ImageEffects_CameraEffectBase_BuildMaterial_use_materialClass, kHideAndDontSave);
}

// The message is logged on every call, whether or not the shader is supported, and the result is
// always false. Only an unsupported shader also disables the component.
bool OrvexEngine_ImageEffects_CameraEffectBase_ReportShader(Base* self, OrvexEngine_Shader_o* shader, const MethodInfo*) {
  OrvexEngine_ImageEffects_CameraEffectBase_ReportShader_ResolveUsages();
  LogUnsupportedShader(self, shader, OrvexEngine_ImageEffects_CameraEffectBase_ReportShader_use_shaderLead,
                       OrvexEngine_ImageEffects_CameraEffectBase_ReportShader_use_shaderMiddle,
                       OrvexEngine_ImageEffects_CameraEffectBase_ReportShader_use_shaderTail,
                       OrvexEngine_ImageEffects_CameraEffectBase_ReportShader_use_toString);
  if (!Supported(Checked(shader))) OrvexEngine_ImageEffects_CameraEffectBase_MarkUnsupported(self, nullptr);
  return false;
}

// Leaves the same state as Fail, but checks the component first and returns nothing.
void OrvexEngine_ImageEffects_CameraEffectBase_MarkUnsupported(Base* self, const MethodInfo*) {
  SetEnabled(Checked(self), false);
  self->effectSupported = false;
}

// Only logs. The disabling has already happened where the check failed.
void OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled(Base* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled_ResolveUsages();
  LogWarning(Join(Join(OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled_use_lead,
                       TextOf(self, OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled_use_toString)),
                  OrvexEngine_ImageEffects_CameraEffectBase_WarnAutoDisabled_use_tail));
}

void OrvexEngine_ImageEffects_CameraEffectBase_DrawBorderQuads(Base*, RT* destination, Mat* material, const MethodInfo*) {
  OrvexEngine_RenderTexture_set_active(nullptr, destination, nullptr);
  // LoadOrtho replaces the current matrices, so they are saved here and restored at the end; the
  // push and pop must stay paired. Under it both axes run from 0 to 1, which makes 1 / w the width
  // of one pixel, about 0.0005 at 1920.
  OrvexEngine_GL_PushMatrix(nullptr, nullptr);
  OrvexEngine_GL_LoadOrtho(nullptr, nullptr);
  const float w = static_cast<float>(WidthOf(destination));
  const float h = static_cast<float>(HeightOf(destination));
  for (int32_t i = 0; i < OrvexEngine_Material_get_passCount(Checked(material), nullptr); ++i) {
    // The pass must be selected before Begin, as it sets the state the vertices are drawn with.
    // Every pass of the material draws all four strips.
    OrvexEngine_Material_SetPass(material, i, nullptr);
    OrvexEngine_GL_Begin(nullptr, 7, nullptr);
    // One-pixel strips along x = 0, x = 1, y = 0 and y = 1, in that order. Each runs the full
    // length of its side, so the corner pixels are covered twice in a pass, which shows if the
    // material blends.
    Quad(0, 0, 1 / w, 1);
    Quad(1 - 1 / w, 0, 1, 1);
    Quad(0, 0, 1, 1 / h);
    Quad(0, 1 - 1 / h, 1, 1);
    OrvexEngine_GL_End(nullptr, nullptr);
  }
  OrvexEngine_GL_PopMatrix(nullptr, nullptr);
}

void OrvexEngine_ImageEffects_ShaderEffectBase_ctor(ShaderBase* self, const MethodInfo*) {
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(Checked(self)), nullptr);
}

void OrvexEngine_ImageEffects_ShaderEffectBase_Start(ShaderBase* self, const MethodInfo*) {
  Checked(self);
  if (!OrvexEngine_SystemInfo_get_supportsImageEffects(nullptr, nullptr)) {
    SetEnabled(self, false);
    return;
  }
  // The support query is reached only with a live shader, so an unassigned one disables the effect
  // without being asked.
  if (!Alive(self->effectShader) || !Supported(self->effectShader)) SetEnabled(self, false);
}

// The material is made on first read and kept for later ones. A cached material is reused without
// comparing its shader, so a new effectShader takes effect only after the old material has been
// destroyed, for example by OnDisable.
Mat* OrvexEngine_ImageEffects_ShaderEffectBase_get_effectMaterial(ShaderBase* self, const MethodInfo*) {
  OrvexEngine_ImageEffects_ShaderEffectBase_get_effectMaterial_ResolveUsages();
  Checked(self);
  if (!Alive(self->cachedMaterial)) {
    auto* material = reinterpret_cast<Mat*>(travik_object_new(OrvexEngine_ImageEffects_ShaderEffectBase_get_effectMaterial_use_materialClass));
    OrvexEngine_Material_ctor(material, self->effectShader, nullptr);
    self->cachedMaterial = material;
    OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(material), kHideHidden, nullptr);
  }
  return self->cachedMaterial;
}

// Destroys what get_effectMaterial built. Reading the property while the component is disabled
// makes another material, which then lives until the next OnDisable.
void OrvexEngine_ImageEffects_ShaderEffectBase_OnDisable(ShaderBase* self, const MethodInfo*) {
  // The dead reference stays: the property then makes a fresh material.
  if (Alive(Checked(self)->cachedMaterial)) DestroyNow(self->cachedMaterial);
}
