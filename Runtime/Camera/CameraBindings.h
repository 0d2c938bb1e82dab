#pragma once
// The natives behind the managed Camera and ComputeBuffer, registered by CameraBindings.inc. Camera
// calls read and write the camera's settings, give its matrices and point conversions, list the
// cameras and give the mask and ray of the ray tests behind mouse events on colliders, which the
// physics areas' lists run. A managed compute buffer is a handle
// object whose handle field holds the native buffer. Main thread only, but for DestroyBuffer, which
// the managed finalizer calls on the collector's thread.
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct Matrix4x4f;
struct Rectf;
struct Vector3f;

float Camera_Get_Custom_PropFieldOfView(ScriptingObjectPtr self);
void Camera_Set_Custom_PropFieldOfView(ScriptingObjectPtr self, float value);
float Camera_Get_Custom_PropNearClipPlane(ScriptingObjectPtr self);
float Camera_Get_Custom_PropFarClipPlane(ScriptingObjectPtr self);
void Camera_Set_Custom_PropFarClipPlane(ScriptingObjectPtr self, float value);
bool Camera_Get_Custom_PropHdr(ScriptingObjectPtr self);
float Camera_Get_Custom_PropOrthographicSize(ScriptingObjectPtr self);
float Camera_Get_Custom_PropDepth(ScriptingObjectPtr self);
float Camera_Get_Custom_PropAspect(ScriptingObjectPtr self);
int32_t Camera_Get_Custom_PropCullingMask(ScriptingObjectPtr self);
void Camera_Set_Custom_PropCullingMask(ScriptingObjectPtr self, int32_t value);
int32_t Camera_Get_Custom_PropEventMask(ScriptingObjectPtr self);
void Camera_CUSTOM_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* out);
ScriptingObjectPtr Camera_Get_Custom_PropTargetTexture(ScriptingObjectPtr self);
void Camera_Set_Custom_PropTargetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f* out);
void Camera_CUSTOM_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* out);
int32_t Camera_Get_Custom_PropClearFlags(ScriptingObjectPtr self);
void Camera_Set_Custom_PropClearFlags(ScriptingObjectPtr self, int32_t value);
void Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out);
void Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out);
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* position, Ray* out);
// The enabled camera of the first "MainCamera"-tagged game object that has one, or null.
ScriptingObjectPtr Camera_Get_Custom_PropMain();
int32_t Camera_Get_Custom_PropAllCamerasCount();
// Fills the array (on-screen cameras, then off-screen ones, the rest null) and returns the count.
int32_t Camera_CUSTOM_GetAllCameras(ScriptingArrayPtr cameras);
void Camera_CUSTOM_CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other);
// Renders the camera now; with a shader, every material draws with its subshader matching the tag.
void Camera_CUSTOM_RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ScriptingStringPtr replacementTag);
int32_t Camera_Get_Custom_PropDepthTextureMode(ScriptingObjectPtr self);
void Camera_Set_Custom_PropDepthTextureMode(ScriptingObjectPtr self, int32_t value);
// The layers a camera's ray tests hit: those it culls and sends events for, never layer 2.
inline int32_t CameraRaycastMask(const Camera& camera) {
  return static_cast<int32_t>(camera.GetCullingMask() & camera.GetEventMask() & ~(1u << 2));
}

// The ray of a camera's pick, made unit length; false for distances below float epsilon and for
// directions of length 1e-5 or less. The physics areas run the picks.
inline bool CameraPickRay(const Ray& ray, float distance, Ray& out) {
  if (distance < 1.1920929e-7f) return false;
  const float length = Magnitude(ray.m_Direction);
  if (!(length > 1e-5f)) return false;
  out = Ray(ray.m_Origin, ray.m_Direction / length);
  return true;
}

void ComputeBuffer_CUSTOM_InitBuffer(ScriptingObjectPtr self, int32_t count, int32_t stride, int32_t type);
// Frees the native buffer and clears the handle field, so that a second release does nothing.
void ComputeBuffer_CUSTOM_DestroyBuffer(ScriptingObjectPtr self);
// Uploads at most the array's own bytes; an empty array does nothing.
void ComputeBuffer_CUSTOM_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr data, int32_t elementSize);
void ComputeBuffer_CUSTOM_CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int32_t destinationOffset);
