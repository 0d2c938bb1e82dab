// The rendering classes' managed members: the constructors that make their native objects, the
// by-name forms of the material setters, the random-write slot's compute-buffer form and the render
// target setters over render buffers, and the gizmo calls, which hand their values to the natives by address.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

void OrvexEngine_Mesh_ctor(OrvexEngine_Mesh_o* self, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  OrvexEngine_Mesh_Internal_Create(nullptr, self, nullptr);
}

void OrvexEngine_Material_ctor(OrvexEngine_Material_o* self, OrvexEngine_Shader_o* shader, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  OrvexEngine_Material_Internal_CreateWithShader(nullptr, self, shader, nullptr);
}

void OrvexEngine_Material__ctor_Copy(OrvexEngine_Material_o* self, OrvexEngine_Material_o* source, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  OrvexEngine_Material_Internal_CreateWithMaterial(nullptr, self, source, nullptr);
}

void OrvexEngine_Material_SetFloat_Name(OrvexEngine_Material_o* self, TravikString* propertyName, float value,
                                        const MethodInfo*) {
  OrvexEngine_Material_SetFloat(self, OrvexEngine_Shader_PropertyToID(nullptr, propertyName, nullptr), value, nullptr);
}

void OrvexEngine_Graphics_SetRandomWriteTarget(TravikObject*, int32_t index, OrvexEngine_ComputeBuffer_o* uav,
                                               const MethodInfo*) {
  OrvexEngine_Graphics_Internal_SetRandomWriteTargetBuffer(nullptr, index, uav, nullptr);
}

void OrvexEngine_Graphics_SetRenderTarget_Buffers(TravikObject*, OrvexEngine_RenderBuffer_t colorBuffer,
                                                  OrvexEngine_RenderBuffer_t depthBuffer, int32_t mipLevel, int32_t face,
                                                  const MethodInfo*) {
  OrvexEngine_Graphics_Internal_SetRTSimple(nullptr, &colorBuffer, &depthBuffer, mipLevel, face, nullptr);
}

void OrvexEngine_Graphics_SetRenderTarget_TextureMipFace(TravikObject*, OrvexEngine_RenderTexture_o* rt, int32_t mipLevel,
                                                         int32_t face, const MethodInfo*) {
  if (!OrvexEngine_Object_op_Implicit(nullptr, rt, nullptr)) {
    OrvexEngine_Graphics_Internal_SetNullRT(nullptr, nullptr);
    return;
  }
  OrvexEngine_RenderBuffer_t color = OrvexEngine_RenderTexture_get_colorBuffer(rt, nullptr);
  OrvexEngine_RenderBuffer_t depth = OrvexEngine_RenderTexture_get_depthBuffer(rt, nullptr);
  OrvexEngine_Graphics_Internal_SetRTSimple(nullptr, &color, &depth, mipLevel, face, nullptr);
}

void OrvexEngine_Graphics_SetRenderTarget_Texture(TravikObject*, OrvexEngine_RenderTexture_o* rt, const MethodInfo*) {
  OrvexEngine_Graphics_SetRenderTarget_TextureMipFace(nullptr, rt, 0, -1, nullptr);
}

// The frustum planes of a view: six planes, the engine's plane extraction fills them. A camera gives its
// view as its projection times its world-to-camera matrix, the order points are carried through.

TravikArray* OrvexEngine_GeometryUtility_CalculateFrustumPlanes(TravikObject*, OrvexEngine_Camera_o* camera, const MethodInfo*) {
  if (camera == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_Matrix4x4_t projection, worldToCamera;
  OrvexEngine_Camera_INTERNAL_get_projectionMatrix(camera, &projection, nullptr);
  OrvexEngine_Camera_INTERNAL_get_worldToCameraMatrix(camera, &worldToCamera, nullptr);
  return OrvexEngine_GeometryUtility_CalculateFrustumPlanes_Matrix(
      nullptr, OrvexEngine_Matrix4x4_op_Multiply(nullptr, projection, worldToCamera, nullptr), nullptr);
}
TravikArray* OrvexEngine_GeometryUtility_CalculateFrustumPlanes_Matrix(TravikObject*, OrvexEngine_Matrix4x4_t worldToProjectionMatrix,
                                                                      const MethodInfo*) {
  OrvexEngine_GeometryUtility_CalculateFrustumPlanes_Matrix_ResolveUsages();
  TravikArray* planes = travik_array_new(OrvexEngine_GeometryUtility_CalculateFrustumPlanes_Matrix_use_planeClass, 6);
  OrvexEngine_GeometryUtility_Internal_ExtractPlanes(nullptr, planes, worldToProjectionMatrix, nullptr);
  return planes;
}
void OrvexEngine_GeometryUtility_Internal_ExtractPlanes(TravikObject*, TravikArray* planes, OrvexEngine_Matrix4x4_t worldToProjectionMatrix,
                                                      const MethodInfo*) {
  OrvexEngine_GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(nullptr, planes, &worldToProjectionMatrix, nullptr);
}

void OrvexEngine_Gizmos_DrawLine(TravikObject*, OrvexEngine_Vector3_t from, OrvexEngine_Vector3_t to, const MethodInfo*) {
  OrvexEngine_Gizmos_INTERNAL_CALL_DrawLine(nullptr, &from, &to, nullptr);
}
void OrvexEngine_Gizmos_DrawWireSphere(TravikObject*, OrvexEngine_Vector3_t center, float radius, const MethodInfo*) {
  OrvexEngine_Gizmos_INTERNAL_CALL_DrawWireSphere(nullptr, &center, radius, nullptr);
}
void OrvexEngine_Gizmos_DrawSphere(TravikObject*, OrvexEngine_Vector3_t center, float radius, const MethodInfo*) {
  OrvexEngine_Gizmos_INTERNAL_CALL_DrawSphere(nullptr, &center, radius, nullptr);
}
void OrvexEngine_Gizmos_DrawWireCube(TravikObject*, OrvexEngine_Vector3_t center, OrvexEngine_Vector3_t size, const MethodInfo*) {
  OrvexEngine_Gizmos_INTERNAL_CALL_DrawWireCube(nullptr, &center, &size, nullptr);
}
void OrvexEngine_Gizmos_DrawCube(TravikObject*, OrvexEngine_Vector3_t center, OrvexEngine_Vector3_t size, const MethodInfo*) {
  OrvexEngine_Gizmos_INTERNAL_CALL_DrawCube(nullptr, &center, &size, nullptr);
}
void OrvexEngine_Gizmos_set_color(TravikObject*, OrvexEngine_Color_t value, const MethodInfo*) {
  OrvexEngine_Gizmos_INTERNAL_set_color(nullptr, &value, nullptr);
}
