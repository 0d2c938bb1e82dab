/*
 * Exposes cameras and compute buffers to scripts as free functions that the table at the end hands
 * to the internal call registration. A camera call turns the script wrapper into its native
 * Camera, forwards to one method and converts the result back, with structs written through an out
 * pointer. The camera list calls read the camera manager instead and treat a missing manager as
 * having no cameras. Compute buffer calls keep a raw native pointer in the wrapper's handle field:
 * InitBuffer fills it, DestroyBuffer empties it, and the calls in between read it.
 */
#include "Runtime/Camera/CameraBindings.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Shader.h"

namespace {

// Gives a reference, so callers have no null to test. Arguments that may legitimately be null go
// through ScriptingObjectToNativeOrNull instead.
Camera& Self(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Camera>(self); }

// Reinterprets the pointer without checking the class, so pass only wrappers that are laid out
// with a nativeHandle field.
ScriptingHandleObject* HandleOf(ScriptingObjectPtr object) { return reinterpret_cast<ScriptingHandleObject*>(object); }

ScriptingObjectPtr WrapperOfCamera(int32_t instanceID) {
  return GetScriptingWrapperForObject(PPtr<Object>(instanceID).Resolve());
}

}  // namespace

float Camera_Get_Custom_PropFieldOfView(ScriptingObjectPtr self) { return Self(self).GetFov(); }
void Camera_Set_Custom_PropFieldOfView(ScriptingObjectPtr self, float value) { Self(self).SetFov(value); }
float Camera_Get_Custom_PropNearClipPlane(ScriptingObjectPtr self) { return Self(self).GetNear(); }
float Camera_Get_Custom_PropFarClipPlane(ScriptingObjectPtr self) { return Self(self).GetFar(); }
void Camera_Set_Custom_PropFarClipPlane(ScriptingObjectPtr self, float value) { Self(self).SetFar(value); }
// The device reports no HDR limits yet: the camera's own flag answers.
bool Camera_Get_Custom_PropHdr(ScriptingObjectPtr self) { return Self(self).GetHDR(); }
float Camera_Get_Custom_PropOrthographicSize(ScriptingObjectPtr self) { return Self(self).GetOrthographicSize(); }
float Camera_Get_Custom_PropDepth(ScriptingObjectPtr self) { return Self(self).GetDepth(); }
float Camera_Get_Custom_PropAspect(ScriptingObjectPtr self) { return Self(self).GetAspect(); }
// The cast keeps the bit pattern: a mask with all 32 layers set reads as -1 in the script, and the
// setter turns -1 back into 0xFFFFFFFF.
int32_t Camera_Get_Custom_PropCullingMask(ScriptingObjectPtr self) {
  return static_cast<int32_t>(Self(self).GetCullingMask());
}
void Camera_Set_Custom_PropCullingMask(ScriptingObjectPtr self, int32_t value) {
  Self(self).SetCullingMask(static_cast<uint32_t>(value));
}
int32_t Camera_Get_Custom_PropEventMask(ScriptingObjectPtr self) { return static_cast<int32_t>(Self(self).GetEventMask()); }
void Camera_CUSTOM_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* out) { *out = Self(self).GetScreenViewportRect(); }

ScriptingObjectPtr Camera_Get_Custom_PropTargetTexture(ScriptingObjectPtr self) {
  return GetScriptingWrapperForObject(Self(self).GetTargetTexture());
}
// A null texture is a valid argument and means the screen. This must go through SetTargetTexture:
// SetTargetTextureID only stores the reference and would leave a listed camera in its old manager
// list.
void Camera_Set_Custom_PropTargetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture) {
  Self(self).SetTargetTexture(ScriptingObjectToNativeOrNull<Object>(texture));
}

void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f* out) {
  *out = Self(self).GetWorldToCameraMatrix();
}
void Camera_CUSTOM_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* out) {
  *out = Self(self).GetProjectionMatrix();
}
int32_t Camera_Get_Custom_PropClearFlags(ScriptingObjectPtr self) { return static_cast<int32_t>(Self(self).GetClearFlags()); }
void Camera_Set_Custom_PropClearFlags(ScriptingObjectPtr self, int32_t value) {
  Self(self).SetClearFlags(static_cast<uint32_t>(value));
}

void Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out) {
  *out = Self(self).WorldToViewportPoint(*position);
}
void Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out) {
  *out = Self(self).ScreenToViewportPoint(*position);
}
// Only x and y are used, so (320, 240, 5) gives the same ray as (320, 240, 0).
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* position, Ray* out) {
  *out = Self(self).ScreenPointToRay(Vector2f(position->x, position->y));
}

ScriptingObjectPtr Camera_Get_Custom_PropMain() { return GetScriptingWrapperForObject(FindMainCamera()); }

int32_t Camera_Get_Custom_PropAllCamerasCount() {
  const CameraManager* manager = GetCameraManager();
  return manager != nullptr ? manager->GetCameraCount() : 0;
}

// Fills the caller's array and returns the number of cameras, not the array length. With two
// on-screen cameras, one off-screen camera and an array of five, slots 0 to 2 get cameras, slots 3
// and 4 get null, and the result is 3.
int32_t Camera_CUSTOM_GetAllCameras(ScriptingArrayPtr cameras) {
  if (cameras == nullptr) RaiseNullException("(null)");
  const CameraManager* manager = GetCameraManager();
  const int32_t count = manager != nullptr ? manager->GetCameraCount() : 0;
  const int32_t length = static_cast<int32_t>(ScriptingArrayGetLength(cameras));
  // An array of exactly the right length passes. The store loop below has no bounds test of its
  // own, so it relies on this check and on GetCameraCount matching the two lists together.
  if (length < count)
    RaiseArgumentException(
        "Passed in array to fill with cameras is to small to hold the number of cameras. Use "
        "Camera.allCamerasCount to get the needed size.");
  int32_t at = 0;
  if (manager != nullptr) {
    // The index runs on across both lists, so off-screen cameras follow directly after the
    // on-screen ones.
    for (const dynamic_array<int32_t>* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
      for (int32_t id : *list) ScriptingArrayStoreRef(cameras, at++, WrapperOfCamera(id));
  }
  // Clears the tail, so an array reused after cameras went away keeps no stale references.
  for (; at < length; ++at) ScriptingArrayStoreRef(cameras, at, nullptr);
  return count;
}

// A null source is logged and leaves this camera unchanged.
void Camera_CUSTOM_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other) {
  Camera* source = ScriptingObjectToNativeOrNull<Camera>(other);
  if (source == nullptr) {
    ORVEX_LOG_ERROR("Camera to copy from must not be null");
    return;
  }
  Self(self).CopyFrom(*source);
}

void Camera_CUSTOM_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr replacementTag) {
  Camera& camera = Self(self);
  // A null tag becomes an empty string, so RenderOnDemand gets a valid pointer. The local copy
  // must stay alive until that call returns, because only its c_str is passed.
  const EngineString tag = replacementTag != nullptr ? ScriptingStringToStdString(replacementTag) : EngineString();
  // Only the set-target flag is passed. Without flag 8 the device and camera state is saved and
  // restored around the render.
  camera.RenderOnDemand(Camera::kRenderSetTarget, ScriptingObjectToNativeOrNull<Shader>(shader), tag.c_str());
}

int32_t Camera_Get_Custom_PropDepthTextureMode(ScriptingObjectPtr self) { return Self(self).GetDepthTextureMode(); }
void Camera_Set_Custom_PropDepthTextureMode(ScriptingObjectPtr self, int32_t value) {
  Self(self).SetDepthTextureMode(value);
}

// The wrapper's field is the owner of the new buffer until DestroyBuffer takes it out. Going
// through uint32_t first prevents sign extension: a count of -1 arrives as 4294967295, not as a
// 64-bit value with all bits set.
void ComputeBuffer_CUSTOM_InitBuffer(ScriptingObjectPtr self, int32_t count, int32_t stride, int32_t type) {
  HandleOf(self)->nativeHandle = new ComputeBuffer(static_cast<uint64_t>(static_cast<uint32_t>(count)),
                                                   static_cast<uint64_t>(static_cast<uint32_t>(stride)),
                                                   static_cast<uint32_t>(type));
}

void ComputeBuffer_CUSTOM_DestroyBuffer(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  // Taken out of the field before it is freed: a second dispose then finds nothing, and a later
  // SetData raises instead of writing into freed memory.
  void* native = __atomic_exchange_n(&HandleOf(self)->nativeHandle, nullptr, __ATOMIC_ACQ_REL);
  // Deleting null does nothing, so an already emptied field needs no test.
  delete static_cast<ComputeBuffer*>(native);
}

void ComputeBuffer_CUSTOM_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t elementSize) {
  ComputeBuffer* buffer = ScriptingHandleToNative<ComputeBuffer>(self);
  const uint32_t length = ScriptingArrayLength(data);
  // The sign has to be tested before the cast below, where a negative size would turn into a huge
  // unsigned one and the minimum would then pick the whole array.
  if (length == 0 || elementSize <= 0) return;
  // The script's element size may claim more than the array holds: never read past the array.
  const uint64_t ownSize = ScriptingClassArrayElementSize(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(data)));
  // Ten 4-byte elements with a claimed size of 16 give 4 * 10 = 40 bytes; a claimed size of 2
  // gives 20. The product is 64-bit, so large arrays don't wrap.
  const uint64_t bytes = std::min(static_cast<uint64_t>(elementSize), ownSize) * length;
  buffer->SetData(ScriptingArrayElementAddress(data, 0, static_cast<int>(ownSize)), bytes);
}

void ComputeBuffer_CUSTOM_CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int32_t destinationOffset) {
  // Reads the field directly rather than through ScriptingHandleToNative, so a null wrapper or a
  // destroyed buffer reaches CopyCount as null.
  auto native = [](ScriptingObjectPtr object) {
    return object != nullptr ? static_cast<ComputeBuffer*>(HandleOf(object)->nativeHandle) : nullptr;
  };
  ComputeBuffer::CopyCount(native(source), native(destination), destinationOffset);
}

namespace {

// The included file is expanded inside the braces, so it may hold only initializer entries, and
// the functions they name must be declared above this point.
const InternalCallEntry kCameraCalls[] = {
#include "Runtime/Camera/CameraBindings.inc"
};
// Constructed during static initialization. It has to stay below the table, since objects in one
// source file are initialized in order of definition.
const InternalCallRegistrationUnit gCameraCalls(kCameraCalls);

}  // namespace
