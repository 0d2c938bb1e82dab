/*
 * Translates script arguments into native ones and passes them on to materials, indirect draws,
 * the graphics device and the sorting layers. Compute buffers are reduced to their buffer IDs
 * before they go further. Render buffers instead pass through a check that compares the pointer
 * from script with surfaces the engine itself looks up, and only the looked-up surface is bound.
 * The functions keep no state between calls; a table filled from the .inc file feeds a static
 * registration unit.
 */
#include "Runtime/Meshes/ComputeBufferUseBindings.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureBindings.h"

namespace {

// The native buffer of a managed one; null for a null object or one already disposed.
ComputeBuffer* NativeOrNull(ScriptingObjectPtr buffer) {
  if (buffer == nullptr) return nullptr;
  return static_cast<ComputeBuffer*>(reinterpret_cast<ScriptingHandleObject*>(buffer)->nativeHandle);
}

// A render buffer is only as good as what it names: the device's back buffer, or a surface of the render
// texture whose instance ID it carries. Anything else (a pointer a script made up, or one of a texture
// since destroyed) is refused before it is used.
struct CheckedBuffer {
  // Null means the buffer was refused; the other two fields then keep their defaults.
  RenderSurfaceBase* surface = nullptr;
  // Set only for a render texture's surface, so it stays null for the back buffer.
  RenderTexture* texture = nullptr;
  bool fromScreen = false;
};

// The pointer from script is compared but never dereferenced. The color flag selects which surface
// it must match, so a texture's depth surface passed as colour is refused.
CheckedBuffer CheckBuffer(const ScriptingRenderBuffer& buffer, bool color) {
  CheckedBuffer checked;
  if (buffer.surface == nullptr || !HasGfxDevice()) return checked;
  GfxDevice& device = GetGfxDevice();
  RenderSurfaceBase* screen = color ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
  if (buffer.surface == screen) {
    checked.surface = screen;
    checked.fromScreen = true;
    return checked;
  }
  // An ID that resolves to nothing and one that names another kind of object both end as null
  // here, because dynamic_cast of null is null.
  auto* texture = dynamic_cast<RenderTexture*>(PPtr<Object>(buffer.renderTextureInstanceID).Resolve());
  if (texture == nullptr) return checked;
  RenderSurfaceBase* own = color ? texture->GetColorSurface() : texture->GetDepthSurface();
  if (own != nullptr && own == buffer.surface) {
    checked.surface = own;
    checked.texture = texture;
  }
  return checked;
}

}  // namespace

// A null property name becomes ID -1, and a null or disposed buffer becomes buffer ID 0; the
// material is called in either case.
void Material_CUSTOM_SetBuffer(ScriptingObjectPtr self, ScriptingStringPtr propertyName, ScriptingObjectPtr buffer) {
  Material& material = *ScriptingObjectToNative<Material>(self);
  const EngineString name = propertyName != nullptr ? ScriptingStringToStdString(propertyName) : EngineString();
  const int32_t nameID = propertyName != nullptr ? GetPropertyNameID(name.c_str()) : -1;
  const ComputeBuffer* native = NativeOrNull(buffer);
  material.SetBuffer(nameID, native != nullptr ? static_cast<int32_t>(native->GetBufferID()) : 0);
}

// A null or disposed argument buffer is logged and the draw skipped, with no exception raised to
// the script.
void Graphics_CUSTOM_DrawProceduralIndirect(int32_t topology, ScriptingObjectPtr argumentBuffer, int32_t argumentOffset) {
  const ComputeBuffer* native = NativeOrNull(argumentBuffer);
  if (native == nullptr) {
    ORVEX_LOG_ERROR("Graphics.DrawProceduralIndirect with null buffer");
    return;
  }
  DrawProceduralIndirect(static_cast<GfxPrimitiveType>(topology), native->GetBufferID(), argumentOffset);
}

void Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer(int32_t index, ScriptingObjectPtr buffer) {
  const ComputeBuffer* native = ScriptingHandleToNative<ComputeBuffer>(buffer);
  GetGfxDevice().SetRandomWriteTargetBuffer(index, native->GetBufferID());
}

// The binding below needs both surfaces non-null, which the checks establish first. The two mixing
// checks skip a refused depth buffer, so that case gets its own message at the end.
void Graphics_CUSTOM_Internal_SetRTSimple(ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth, int32_t mipLevel,
                                         int32_t face) {
  const CheckedBuffer colorBuffer = CheckBuffer(*color, true);
  const CheckedBuffer depthBuffer = CheckBuffer(*depth, false);
  if (colorBuffer.surface == nullptr) RaiseArgumentException("Graphics.SetRenderTarget called with bad color RenderBuffer.");
  if (depthBuffer.surface != nullptr && colorBuffer.fromScreen && !depthBuffer.fromScreen)
    RaiseArgumentException("Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture");
  if (depthBuffer.surface != nullptr && depthBuffer.fromScreen && !colorBuffer.fromScreen)
    RaiseArgumentException("Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture");
  if (depthBuffer.surface == nullptr) RaiseArgumentException("Graphics.SetRenderTarget called with bad depth RenderBuffer.");
  RenderSurfaceBase* colors[1] = {colorBuffer.surface};
  RenderTexture* textures[1] = {colorBuffer.texture};
  // The requested level counts only for a render texture with mipmaps: mipLevel 3 on the back
  // buffer or on a texture without mipmaps binds level 0.
  const int mip = colorBuffer.texture != nullptr && colorBuffer.texture->HasMipMap() ? mipLevel : 0;
  SetRenderTargets(1, colors, depthBuffer.surface, textures, mip, face, 0);
}

// Gives the layer's index for its unique ID, or 0 while there is no tag manager. The ID is
// reinterpreted as unsigned, so -1 is looked up as 4294967295.
int32_t SortingLayer_CUSTOM_GetLayerValueFromID(int32_t id) {
  const TagManager* tags = GetTagManager();
  return tags != nullptr ? tags->GetSortingLayerIndexFromUniqueID(static_cast<uint32_t>(id)) : 0;
}

namespace {

const InternalCallEntry kComputeBufferUseCalls[] = {
#include "Runtime/Meshes/ComputeBufferUseBindings.inc"
};
const InternalCallRegistrationUnit gComputeBufferUseCalls(kComputeBufferUseCalls);

}  // namespace
