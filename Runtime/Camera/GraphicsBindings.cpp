// Shader, Material, Graphics, GL, Screen, QualitySettings and GeometryUtility natives: argument checks,
// the GL begin-mode mapping, the three GL matrix stacks and the pass record that immediate drawing uses.
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/RenderBindings.h"
#include "Runtime/Camera/TargetDrawing.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/RenderTexture.h"

using Orvex::Material;

namespace {

// For arguments that must resolve to a material. Optional arguments go through
// ScriptingObjectToNativeOrNull instead.
Material& SelfMaterial(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Material>(self); }

ScriptingObjectPtr WrapperOf(Object* object) {
  return object != nullptr ? GetScriptingWrapperForObject(object) : nullptr;
}

// Scripts name properties per call (SetColor by name each frame): a name of ordinary length is converted
// on the stack, with no allocation; a longer one goes through a converted copy.
int32_t PropertyID(ScriptingStringPtr name) {
  // A null name becomes -1, which callers hand on to the material like any other ID.
  if (name == nullptr) return -1;
  char text[256];
  size_t length = 0;
  if (ScriptingStringToUTF8Buffer(name, text, sizeof(text), &length)) return GetPropertyNameID(text, length);
  const EngineString converted = ScriptingStringToStdString(name);
  return GetPropertyNameID(converted.c_str());
}

// Written by Material_CUSTOM_SetPass and read by DrawMeshNow2 and GL_CUSTOM_Begin.
// GetImmediateModePassState hands out a reference, so code outside this file can change it as
// well.
ImmediateModePassState gPassState;

// The channels of the recorded pass while its shader still lives.
const ChannelAssigns* RecordedChannels() {
  // The channel pointer is borrowed from the shader's pass, so it is used only while no shader has
  // been destroyed since SetPass. The generation does not tell which shader went, so the pointer
  // is given up even when it was a different one.
  if (gPassState.shaderInstanceID == 0 || gPassState.shaderGeneration != Shader::GetDestructionGeneration())
    return nullptr;
  return static_cast<const ChannelAssigns*>(gPassState.channels);
}

bool HasRecordedShader() {
  if (gPassState.shaderInstanceID == 0) return false;
  if (gPassState.shaderGeneration != Shader::GetDestructionGeneration()) {
    // Unlike RecordedChannels, this also wipes the stale record, so later calls already stop at
    // the instance ID test. True means only that a shader is recorded; its channels can still be
    // null.
    gPassState = ImmediateModePassState();
    return false;
  }
  return true;
}

// Sixteen slots with slot 0 the identity: fifteen matrices can be saved.
class MatrixStack {
 public:
  static constexpr int kSlots = 16;
  MatrixStack() { Reset(); }
  void Reset() {
    m_Count = 1;
    m_Slots[0] = Matrix4x4f::identity;
  }
  // Saves into the current top slot and then moves up one, so right after a Push, Top() names a
  // slot that this call did not write. The saved matrix is on top again after the matching Pop: on
  // a fresh stack Push fills slot 0 and makes the count 2, and Pop brings the count back to 1 with
  // slot 0 on top.
  void Push(const Matrix4x4f& matrix) {
    // With 15 matrices saved the count is 16 and a further one is dropped, so the next Pop brings
    // back the fifteenth.
    if (m_Count >= kSlots) {
      ORVEX_LOG_ERROR("Matrix stack full depth reached");
      return;
    }
    m_Slots[m_Count - 1] = matrix;
    ++m_Count;
  }
  void Pop() {
    // A count of 1 means nothing is saved. Slot 0 stays readable and holds the identity after a
    // Reset, or else the matrix last saved there.
    if (m_Count <= 1) {
      ORVEX_LOG_ERROR("Matrix stack empty");
      return;
    }
    --m_Count;
  }
  const Matrix4x4f& Top() const { return m_Slots[m_Count - 1]; }
  int Count() const { return m_Count; }

 private:
  Matrix4x4f m_Slots[kSlots];
  int m_Count = 1;
};

// The three stacks are pushed, popped and reset together, so their counts stay equal.
MatrixStack gWorldStack;
MatrixStack gViewStack;
MatrixStack gProjectionStack;

// The array must have at least one element, because the address of element 0 is taken.
const Plane* PlaneElements(ScriptingArrayPtr planes) {
  return static_cast<const Plane*>(ScriptingArrayElementAddress(planes, 0, sizeof(Plane)));
}

}  // namespace

ImmediateModePassState& GetImmediateModePassState() { return gPassState; }

// The order is world, view, projection; a count of 1 means that nothing is saved.
void GetGLMatrixStackCounts(int counts[3]) {
  counts[0] = gWorldStack.Count();
  counts[1] = gViewStack.Count();
  counts[2] = gProjectionStack.Count();
}

// Forgets the saved matrices only; the matrices set on the device stay as they are.
void ResetGLMatrixStacks() {
  gWorldStack.Reset();
  gViewStack.Reset();
  gProjectionStack.Reset();
}

// Shader.

ScriptingObjectPtr Shader_CUSTOM_Find(ScriptingStringPtr name) {
  ScriptMapper* mapper = GetScriptMapper();
  // A missing mapper or a null name gives a null result, not an exception, the same answer as a
  // shader that is not found.
  if (mapper == nullptr || name == nullptr) return nullptr;
  const EngineString text = ScriptingStringToStdString(name);
  return WrapperOf(mapper->FindShader(text.view()));
}

bool Shader_Get_Custom_PropIsSupported(ScriptingObjectPtr self) {
  return ScriptingObjectToNative<Shader>(self)->IsSupported();
}

void Shader_Set_Custom_PropMaximumLOD(ScriptingObjectPtr self, int32_t lod) {
  ScriptingObjectToNative<Shader>(self)->SetMaximumLOD(lod);
}

void Shader_Set_Custom_PropGlobalMaximumLOD(int32_t lod) { Shader::SetGlobalMaximumLOD(lod); }

int32_t Shader_CUSTOM_PropertyToID(ScriptingStringPtr name) { return PropertyID(name); }

// Material.

ScriptingObjectPtr Material_Get_Custom_PropShader(ScriptingObjectPtr self) {
  return WrapperOf(SelfMaterial(self).GetShader());
}

void Material_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int32_t nameID, const ColorRGBAf* color) {
  SelfMaterial(self).SetColor(nameID, *color);
}

void Material_CUSTOM_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, int32_t nameID, ColorRGBAf* out) {
  *out = SelfMaterial(self).GetColor(nameID);
}

void Material_CUSTOM_SetTexture(ScriptingObjectPtr self, int32_t nameID, ScriptingObjectPtr texture) {
  // A null texture is allowed and reaches the material as null.
  SelfMaterial(self).SetTexture(nameID, ScriptingObjectToNativeOrNull<Texture>(texture));
}

ScriptingObjectPtr Material_CUSTOM_GetTexture(ScriptingObjectPtr self, int32_t nameID) {
  return WrapperOf(SelfMaterial(self).GetTexture(nameID));
}

void Material_CUSTOM_Internal_GetTextureScaleAndOffset(ScriptingObjectPtr self, ScriptingStringPtr name, Vector4f* out) {
  *out = SelfMaterial(self).GetTextureScaleAndOffset(PropertyID(name));
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                    const Vector2f* offset) {
  Material& material = SelfMaterial(self);
  const int32_t id = PropertyID(name);
  // The material keeps scale in xy and offset in zw and sets both at once, so the current scale is
  // read and written back. With (2, 2, 0, 0) stored, an offset of (0.5, 0) leaves (2, 2, 0.5, 0).
  const Vector4f current = material.GetTextureScaleAndOffset(id);
  material.SetTextureScaleAndOffset(id, Vector2f(current.x, current.y), *offset);
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                   const Vector2f* scale) {
  Material& material = SelfMaterial(self);
  const int32_t id = PropertyID(name);
  // The mirror case: zw is written back, so the offset survives a change of scale.
  const Vector4f current = material.GetTextureScaleAndOffset(id);
  material.SetTextureScaleAndOffset(id, *scale, Vector2f(current.z, current.w));
}

void Material_CUSTOM_INTERNAL_CALL_SetMatrix(ScriptingObjectPtr self, int32_t nameID, const Matrix4x4f* matrix) {
  SelfMaterial(self).SetMatrix(nameID, *matrix);
}

void Material_CUSTOM_SetFloat(ScriptingObjectPtr self, int32_t nameID, float value) {
  SelfMaterial(self).SetFloat(nameID, value);
}

bool Material_CUSTOM_HasProperty(ScriptingObjectPtr self, int32_t nameID) { return SelfMaterial(self).HasProperty(nameID); }

int32_t Material_Get_Custom_PropPassCount(ScriptingObjectPtr self) { return SelfMaterial(self).GetPassCount(); }

// Applies a pass and records it for the immediate drawing calls that follow. The two early returns
// come before the record is touched, so after a bad index or a missing runtime shader the
// previously recorded pass is still the one in use.
bool Material_CUSTOM_SetPass(ScriptingObjectPtr self, int32_t pass) {
  Material& material = SelfMaterial(self);
  const int passCount = material.GetPassCount();
  // With 3 passes, 0 to 2 are valid; no negative index has a special meaning here.
  if (pass < 0 || pass >= passCount) {
    const EngineString message =
        FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                     material.GetName(), passCount);
    ORVEX_LOG_ERROR(message.c_str());
    return false;
  }
  Shader* shader = material.GetShader();
  if (shader == nullptr || shader->GetRuntimeShader() == nullptr) return false;
  gPassState.shaderInstanceID = shader->GetInstanceID();
  gPassState.shaderGeneration = Shader::GetDestructionGeneration();
  const ChannelAssigns* channels = material.SetPass(pass, GetDefaultPassContext(), shader->GetActiveSubShaderIndex());
  // Stored even when null, so channels of an earlier pass are never paired with the newly recorded
  // shader. Such a record makes DrawMeshNow2 return without drawing and gives GL_CUSTOM_Begin null
  // channels.
  gPassState.channels = channels;
  return channels != nullptr;
}

void Material_CUSTOM_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader) {
  // The managed object already exists when this is called, so the new native material is bound to
  // it afterwards. A null shader is passed on as null.
  Material* material = Material::CreateMaterial(ScriptingObjectToNativeOrNull<Shader>(shader), 0);
  if (material != nullptr && self != nullptr) BindScriptingWrapper(self, material);
}

void Material_CUSTOM_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source) {
  // The source is dereferenced for the copy, so it is resolved as a required argument, unlike the
  // shader above.
  Material* material = Material::CreateMaterialCopy(*ScriptingObjectToNative<Material>(source), 0);
  if (material != nullptr && self != nullptr) BindScriptingWrapper(self, material);
}

void Material_CUSTOM_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword) {
  const EngineString text = ScriptingStringToStdString(keyword);
  SelfMaterial(self).EnableKeyword(text.view());
}

void Material_CUSTOM_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword) {
  const EngineString text = ScriptingStringToStdString(keyword);
  SelfMaterial(self).DisableKeyword(text.view());
}

// Graphics.

void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, const Matrix4x4f* matrix,
                                                         int32_t subsetIndex) {
  Mesh& native = *ScriptingObjectToNative<Mesh>(mesh);
  // Logs an error only when no live pass is recorded. A recorded pass whose channels are null
  // passes this test and ends silently at the one below.
  if (!HasRecordedShader()) {
    ORVEX_LOG_ERROR("DrawMesh requires material.SetPass before!");
    return;
  }
  const ChannelAssigns* channels = RecordedChannels();
  if (channels == nullptr) return;
  DrawMeshNow(*channels, native, *matrix, subsetIndex, 0);
}

void Graphics_CUSTOM_Blit(ScriptingObjectPtr source, ScriptingObjectPtr destination) {
  BlitTexture(ScriptingObjectToNativeOrNull<Texture>(source), ScriptingObjectToNativeOrNull<RenderTexture>(destination));
}

void Graphics_CUSTOM_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                           ScriptingObjectPtr material, int32_t pass, bool setTarget) {
  Material* native = ScriptingObjectToNativeOrNull<Material>(material);
  // Checked before anything is drawn, so a missing material leaves the render target alone. Scale
  // (1, 1) and offset (0, 0) below take the source's coordinates unchanged.
  if (native == nullptr) RaiseArgumentException("material is null");
  BlitWithMaterial(ScriptingObjectToNativeOrNull<Texture>(source),
                   ScriptingObjectToNativeOrNull<RenderTexture>(destination), native, pass, setTarget, -1,
                   Vector2f(1, 1), Vector2f(0, 0));
}

void Graphics_CUSTOM_Internal_BlitMultiTap(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                           ScriptingObjectPtr material, ScriptingArrayPtr offsets) {
  Material* native = ScriptingObjectToNativeOrNull<Material>(material);
  if (native == nullptr) RaiseArgumentException("material is null");
  if (offsets == nullptr) RaiseArgumentException("offsets is null");
  // An empty array is accepted: the count is then 0 and the pointer null, as there is no first
  // element to point at. The element size of 8 bytes is that of a vector of two floats.
  const uint32_t count = ScriptingArrayLength(offsets);
  BlitMultiTap(ScriptingObjectToNativeOrNull<Texture>(source),
               ScriptingObjectToNativeOrNull<RenderTexture>(destination), native, static_cast<int32_t>(count),
               count != 0 ? static_cast<const Vector2f*>(ScriptingArrayElementAddress(offsets, 0, 8)) : nullptr);
}

void Graphics_CUSTOM_Internal_SetNullRT() { RenderTexture::SetActive(nullptr, 0, -1, 0); }

void Graphics_CUSTOM_ClearRandomWriteTargets() { GetGfxDevice().ClearRandomWriteTargets(); }

// GL.

void GL_CUSTOM_Vertex3(float x, float y, float z) { GetGfxDevice().ImmediateVertex(x, y, z); }
// Sets the coordinate for all units at once, whereas the call below names a single unit. Both pass
// 0 as the third component.
void GL_CUSTOM_TexCoord2(float x, float y) { GetGfxDevice().ImmediateTexCoordAll(x, y, 0); }
void GL_CUSTOM_MultiTexCoord2(int32_t unit, float x, float y) { GetGfxDevice().ImmediateTexCoord(unit, x, y, 0); }

void GL_CUSTOM_Begin(int32_t mode) {
  // Modes 1 lines, 4 triangles, 5 strip, 7 quads: bits 0, 3, 4 and 6 of mode - 1.
  const uint32_t bit = static_cast<uint32_t>(mode - 1);
  if (bit >= 7 || ((0x59u >> bit) & 1u) == 0) RaiseOrvexException("Invalid mode for GL.Begin");
  // Indexed by mode - 1. Entries 1, 2 and 5 only fill the gaps, since the mask has already turned
  // those modes away.
  static constexpr GfxPrimitiveType kPrimitives[7] = {kPrimitiveLines, kPrimitiveLines, kPrimitiveLines,
                                                      kPrimitiveTriangles, kPrimitiveTriangleStrip,
                                                      kPrimitiveTriangles, kPrimitiveQuads};
  // Without a live recorded pass the channels are null and the primitive is still begun.
  GetGfxDevice().ImmediateBegin(kPrimitives[bit], RecordedChannels());
}

void GL_CUSTOM_End() { GetGfxDevice().ImmediateEnd(); }

void GL_CUSTOM_LoadOrtho() { LoadFullScreenOrthoMatrix(false, GetGfxDevice(), -1.0f, 100.0f); }

void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix) { GetGfxDevice().SetProjectionMatrix(*matrix); }

// Sets the view matrix only; world and projection keep their values.
void GL_CUSTOM_LoadIdentity() { GetGfxDevice().SetViewMatrix(Matrix4x4f::identity); }

// Copies the device's current matrices and leaves them in force, so drawing after this call is
// unaffected until a matrix is changed.
void GL_CUSTOM_PushMatrix() {
  GfxDevice& device = GetGfxDevice();
  gViewStack.Push(device.GetViewMatrix());
  gWorldStack.Push(device.GetWorldMatrix());
  gProjectionStack.Push(device.GetProjectionMatrix());
}

void GL_CUSTOM_PopMatrix() {
  // All three stacks are popped before any is read, since a saved matrix becomes the top only
  // after its Pop. An unmatched call logs one error per stack and still loads slot 0, which on
  // freshly reset stacks sets all three device matrices to the identity.
  gWorldStack.Pop();
  gViewStack.Pop();
  gProjectionStack.Pop();
  GfxDevice& device = GetGfxDevice();
  device.SetViewMatrix(gViewStack.Top());
  device.SetWorldMatrix(gWorldStack.Top());
  device.SetProjectionMatrix(gProjectionStack.Top());
}

void GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, bool renderIntoTexture,
                                                    Matrix4x4f* out) {
  // The conversion edits its argument in place, so it works on a copy and the caller's matrix
  // stays unchanged.
  Matrix4x4f copy = *projection;
  const bool openGL = GetGraphicsCaps().isGLES;
  // When the caps report GLES, the render-into-texture flag is passed as false whatever the caller
  // asked for.
  GetGfxDevice().CalculateDeviceProjectionMatrix(copy, openGL, renderIntoTexture && !openGL);
  *out = copy;
}

void GL_CUSTOM_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBAf* color, float depth) {
  uint32_t flags = 0;
  if (clearColor) flags |= kGfxClearColor;
  // Stencil has no switch of its own: it is cleared whenever depth is.
  if (clearDepth) flags |= kGfxClearDepth | kGfxClearStencil;
  // The colour is dereferenced even when clearColor is false, so it must never be null.
  ClearCurrentRenderTarget(flags, *color, depth, 0, GetDefaultPassContext());
}

// Uses the GL matrix stacks as storage, so that the view, world and projection matrices are in
// force again after the device state is invalidated. It needs one free slot in each stack.
void InvalidateGfxDeviceState() {
  GL_CUSTOM_PushMatrix();
  GetGfxDevice().InvalidateState();
  GL_CUSTOM_PopMatrix();
}

// Screen.

int32_t Screen_Get_Custom_PropWidth() { return GetScreenManager().GetWidth(); }
int32_t Screen_Get_Custom_PropHeight() { return GetScreenManager().GetHeight(); }
float Screen_Get_Custom_PropDpi() { return GetScreenManager().GetDPI(); }
int32_t Screen_Get_Custom_PropOrientation() { return GetScreenManager().GetScreenOrientation(); }
void Screen_Set_Custom_PropOrientation(int32_t orientation) { GetScreenManager().RequestOrientation(orientation); }
void Screen_Set_Custom_PropSleepTimeout(int32_t timeout) { GetScreenManager().SetSleepTimeout(timeout); }

// QualitySettings.

int32_t QualitySettings_CUSTOM_GetQualityLevel() { return GetQualitySettings().GetCurrentIndex(); }

void QualitySettings_CUSTOM_SetQualityLevel(int32_t index, bool applyExpensiveChanges) {
  GetQualitySettings().SetCurrentIndex(index, applyExpensiveChanges);
}

int32_t QualitySettings_Get_Custom_PropAntiAliasing() {
  const QualitySettings& settings = GetQualitySettings();
  // GetCurrent needs an existing level, so an empty list of settings answers 0.
  return settings.GetQualitySettingsCount() > 0 ? settings.GetCurrent().antiAliasing : 0;
}

void QualitySettings_Set_Custom_PropAntiAliasing(int32_t samples) { GetQualitySettings().SetAntiAliasing(samples); }

int32_t QualitySettings_Get_Custom_PropActiveColorSpace() {
  // Without sRGB read and write support the answer is 0, whatever the player settings ask for.
  return GetGraphicsCaps().hasSRGBReadWrite ? GetPlayerSettings().m_ActiveColorSpace : 0;
}

// GeometryUtility.

void GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes(ScriptingArrayPtr planes, const Matrix4x4f* matrix) {
  // Six planes are written: a shorter array would be written past its end.
  if (planes == nullptr || ScriptingArrayLength(planes) < kPlaneFrustumCount)
    RaiseArgumentException("planes array must hold %d planes", static_cast<int>(kPlaneFrustumCount));
  Plane extracted[kPlaneFrustumCount];
  ExtractProjectionPlanes(*matrix, extracted);
  // Only the first planes are replaced; a longer array keeps its remaining elements.
  auto* out = static_cast<Plane*>(ScriptingArrayElementAddress(planes, 0, sizeof(Plane)));
  for (int i = 0; i < kPlaneFrustumCount; ++i) out[i] = extracted[i];
}

// Returns false as soon as the box lies wholly behind one plane. The test is conservative: a box
// outside the volume near a corner, yet not wholly behind any single plane, still gives true. With
// an empty array nothing can reject the box, so the result is true.
bool GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB(ScriptingArrayPtr planes, const AABB* bounds) {
  const uint32_t count = ScriptingArrayLength(planes);
  // At most 32 planes are tested and the rest are ignored.
  const uint32_t tested = count == kPlaneFrustumCount ? static_cast<uint32_t>(kPlaneFrustumCount) : std::min<uint32_t>(count, 32);
  const Plane* p = count != 0 ? PlaneElements(planes) : nullptr;
  for (uint32_t i = 0; i < tested; ++i) {
    const Vector3f& n = p[i].normal;
    const float distance = p[i].distance + n.x * bounds->m_Center.x + n.y * bounds->m_Center.y + n.z * bounds->m_Center.z;
    // Half the box's size measured along the normal; the absolute values pick the corner that lies
    // farthest in front of the plane.
    const float reach = std::fabs(n.x) * bounds->m_Extent.x + std::fabs(n.y) * bounds->m_Extent.y +
                        std::fabs(n.z) * bounds->m_Extent.z;
    // For normal (1, 0, 0), plane distance 0 and an extent of 2, a centre at x = -3 gives -3 + 2 =
    // -1 and fails, while x = -1 gives 1 and passes. A box that just touches the plane gives 0 and
    // also passes.
    if (distance + reach < 0) return false;
  }
  return true;
}

namespace {

const InternalCallEntry kGraphicsCalls[] = {
#include "Runtime/Camera/GraphicsBindings.inc"
};
const InternalCallRegistrationUnit gGraphicsCalls(kGraphicsCalls);

}  // namespace
