// The rendering classes' managed members: the constructors that make their native objects, the
// by-name forms of the material setters, the random-write slot's compute-buffer form and the render
// target setters over render buffers, and the gizmo calls, which hand their values to the natives by address.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

// Most members here are thin forwarders: they supply the fixed arguments a shorter overload leaves
// out, turn by-value structs into addresses, and call the engine's internal function. Results come
// back by the reverse route, with a zeroed local filled through its address and returned as a
// value. The steps beyond that are the render target setter's choice between a real and a null
// target, the frustum helper's matrix product and array allocation, and the UV setter's unpacking
// of a list. No state is kept here between calls. Constructors run the base constructor before
// asking for the native object.
void OrvexEngine_Mesh_ctor(OrvexEngine_Mesh_o* self, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  OrvexEngine_Mesh_Internal_Create(nullptr, self, nullptr);
}

void OrvexEngine_Material_ctor(OrvexEngine_Material_o* self, OrvexEngine_Shader_o* shader, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  // The shader is handed on unchecked, so a null one is dealt with by the internal call and not
  // here.
  OrvexEngine_Material_Internal_CreateWithShader(nullptr, self, shader, nullptr);
}

void OrvexEngine_Material__ctor_Copy(OrvexEngine_Material_o* self, OrvexEngine_Material_o* source, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  // The source material is also passed unchecked. Nothing is copied on the managed side, so
  // whatever the new material takes from it is taken inside this call.
  OrvexEngine_Material_Internal_CreateWithMaterial(nullptr, self, source, nullptr);
}

void OrvexEngine_Material_SetFloat_Name(OrvexEngine_Material_o* self, TravikString* propertyName, float value,
                                        const MethodInfo*) {
  // The name is turned into its property id on every call, and the id form does the setting. Code
  // that sets the same property often can keep the id and call that form directly, sparing the
  // lookup.
  OrvexEngine_Material_SetFloat(self, OrvexEngine_Shader_PropertyToID(nullptr, propertyName, nullptr), value, nullptr);
}

void OrvexEngine_Graphics_SetRandomWriteTarget(TravikObject*, int32_t index, OrvexEngine_ComputeBuffer_o* uav,
                                               const MethodInfo*) {
  OrvexEngine_Graphics_Internal_SetRandomWriteTargetBuffer(nullptr, index, uav, nullptr);
}

void OrvexEngine_Graphics_SetRenderTarget_Buffers(TravikObject*, OrvexEngine_RenderBuffer_t colorBuffer,
                                                  OrvexEngine_RenderBuffer_t depthBuffer, int32_t mipLevel, int32_t face,
                                                  const MethodInfo*) {
  // Both addresses point at this function's own copies of the buffers. They hold good only until
  // the call returns, and a write through them would not reach the caller's values.
  OrvexEngine_Graphics_Internal_SetRTSimple(nullptr, &colorBuffer, &depthBuffer, mipLevel, face, nullptr);
}

void OrvexEngine_Graphics_SetRenderTarget_TextureMipFace(TravikObject*, OrvexEngine_RenderTexture_o* rt, int32_t mipLevel,
                                                         int32_t face, const MethodInfo*) {
  // The engine's own object test is used rather than a comparison with nullptr, because a
  // destroyed object fails it while its managed reference is still non-null. Such a texture
  // selects the null target just as a null reference does, and mipLevel and face are then ignored.
  if (!OrvexEngine_Object_op_Implicit(nullptr, rt, nullptr)) {
    OrvexEngine_Graphics_Internal_SetNullRT(nullptr, nullptr);
    return;
  }
  // The two buffers are read only after the test above, since both getters need a live texture.
  // They are locals because the setter takes them by address.
  OrvexEngine_RenderBuffer_t color = OrvexEngine_RenderTexture_get_colorBuffer(rt, nullptr);
  OrvexEngine_RenderBuffer_t depth = OrvexEngine_RenderTexture_get_depthBuffer(rt, nullptr);
  OrvexEngine_Graphics_Internal_SetRTSimple(nullptr, &color, &depth, mipLevel, face, nullptr);
}

void OrvexEngine_Graphics_SetRenderTarget_Texture(TravikObject*, OrvexEngine_RenderTexture_o* rt, const MethodInfo*) {
  // The short form goes through the full one with mip level 0 and face -1, so it shares its
  // handling of a null or destroyed texture.
  OrvexEngine_Graphics_SetRenderTarget_TextureMipFace(nullptr, rt, 0, -1, nullptr);
}

// The frustum planes of a view: six planes, the engine's plane extraction fills them. A camera gives its
// view as its projection times its world-to-camera matrix, the order points are carried through.

TravikArray* OrvexEngine_GeometryUtility_CalculateFrustumPlanes(TravikObject*, OrvexEngine_Camera_o* camera, const MethodInfo*) {
  // The null check comes before the first engine call, so a missing camera raises the managed null
  // reference exception and no matrix is asked for.
  if (camera == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Both matrices start uninitialised. The two getters below must fill them before the product
  // reads them.
  OrvexEngine_Matrix4x4_t projection, worldToCamera;
  OrvexEngine_Camera_INTERNAL_get_projectionMatrix(camera, &projection, nullptr);
  OrvexEngine_Camera_INTERNAL_get_worldToCameraMatrix(camera, &worldToCamera, nullptr);
  // The operand order matters, because matrix multiplication does not commute: with the projection
  // on the left, a point is first taken from world to camera space and then projected. Swapping
  // them would give planes for a different transform.
  return OrvexEngine_GeometryUtility_CalculateFrustumPlanes_Matrix(
      nullptr, OrvexEngine_Matrix4x4_op_Multiply(nullptr, projection, worldToCamera, nullptr), nullptr);
}
TravikArray* OrvexEngine_GeometryUtility_CalculateFrustumPlanes_Matrix(TravikObject*, OrvexEngine_Matrix4x4_t worldToProjectionMatrix,
                                                                      const MethodInfo*) {
  // This must run before the next line, which reads the plane class it resolves.
  OrvexEngine_GeometryUtility_CalculateFrustumPlanes_Matrix_ResolveUsages();
  // The array is allocated here at its full length of 6 and filled in place by the extraction, so
  // the caller gets a new array from each call. Calling this every frame therefore allocates every
  // frame.
  TravikArray* planes = travik_array_new(OrvexEngine_GeometryUtility_CalculateFrustumPlanes_Matrix_use_planeClass, 6);
  OrvexEngine_GeometryUtility_Internal_ExtractPlanes(nullptr, planes, worldToProjectionMatrix, nullptr);
  return planes;
}
void OrvexEngine_GeometryUtility_Internal_ExtractPlanes(TravikObject*, TravikArray* planes, OrvexEngine_Matrix4x4_t worldToProjectionMatrix,
                                                      const MethodInfo*) {
  // The array is a reference and is passed as it is, while the matrix is a by-value copy and goes
  // by address. The results appear in the caller's array, which is why nothing is returned.
  OrvexEngine_GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(nullptr, planes, &worldToProjectionMatrix, nullptr);
}

void OrvexEngine_Gizmos_DrawLine(TravikObject*, OrvexEngine_Vector3_t from, OrvexEngine_Vector3_t to, const MethodInfo*) {
  // The addresses are those of the by-value parameters, which live until this function returns.
  // The other gizmo calls rely on the same lifetime.
  OrvexEngine_Gizmos_INTERNAL_CALL_DrawLine(nullptr, &from, &to, nullptr);
}
void OrvexEngine_Gizmos_DrawWireSphere(TravikObject*, OrvexEngine_Vector3_t center, float radius, const MethodInfo*) {
  // Only the struct goes by address; the scalar radius is passed directly, as in the solid sphere
  // below.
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

// The true argument is what makes this form keep the layout. Call the full Clear with false to
// drop it.
void OrvexEngine_Mesh_Clear_KeepLayout(OrvexEngine_Mesh_o* self, const MethodInfo*) { OrvexEngine_Mesh_Clear(self, true, nullptr); }

void OrvexEngine_Mesh_SetVertices(OrvexEngine_Mesh_o* self, System_Collections_Generic_List_1_OrvexEngine_Vector3_o* inVertices,
                                  const MethodInfo*) {
  OrvexEngine_Mesh_SetVerticesInternal(self, inVertices, nullptr);
}
void OrvexEngine_Mesh_SetNormals(OrvexEngine_Mesh_o* self, System_Collections_Generic_List_1_OrvexEngine_Vector3_o* inNormals,
                                 const MethodInfo*) {
  OrvexEngine_Mesh_SetNormalsInternal(self, inNormals, nullptr);
}
void OrvexEngine_Mesh_SetTangents(OrvexEngine_Mesh_o* self, System_Collections_Generic_List_1_OrvexEngine_Vector4_o* inTangents,
                                  const MethodInfo*) {
  OrvexEngine_Mesh_SetTangentsInternal(self, inTangents, nullptr);
}
void OrvexEngine_Mesh_SetColors(OrvexEngine_Mesh_o* self, System_Collections_Generic_List_1_OrvexEngine_Color32_o* inColors,
                                const MethodInfo*) {
  // The list holds Color32 elements, so it goes to the 32-bit colour setter and needs no
  // conversion.
  OrvexEngine_Mesh_SetColors32Internal(self, inColors, nullptr);
}
// The backing array is taken first, then the count: a null list gets past the first and fails at the second.
void OrvexEngine_Mesh_SetUVs(OrvexEngine_Mesh_o* self, int32_t channel, System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uvs,
                             const MethodInfo*) {
  // This runs before the null check on the list, so the helper must accept a null list. Moving the
  // check above it would change which call comes first for a null list.
  System_Array_o* data = OrvexEngine_Mesh_ExtractListData(self, uvs, nullptr);
  if (uvs == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // The count is passed beside the array because a list's backing array can be longer than its
  // contents. With 3 items in an array of capacity 4, the count is 3 and the spare slot is left
  // out.
  OrvexEngine_Mesh_SetUVsInternal(self, data, channel, 2, uvs->_size, nullptr);
}
void OrvexEngine_Mesh_SetTriangles(OrvexEngine_Mesh_o* self, System_Collections_Generic_List_1_System_Int32_o* inTriangles,
                                   int32_t submesh, const MethodInfo*) {
  OrvexEngine_Mesh_SetTrianglesInternal(self, inTriangles, submesh, nullptr);
}

OrvexEngine_Bounds_t OrvexEngine_Renderer_get_bounds(OrvexEngine_Renderer_o* self, const MethodInfo*) {
  // The zeroed local is the output slot that the getter writes through its address, so the caller
  // receives an independent copy of the bounds.
  OrvexEngine_Bounds_t value{};
  OrvexEngine_Renderer_INTERNAL_get_bounds(self, &value, nullptr);
  return value;
}

bool OrvexEngine_GeometryUtility_TestPlanesAABB(TravikObject*, TravikArray* planes, OrvexEngine_Bounds_t bounds, const MethodInfo*) {
  // The planes can be the array CalculateFrustumPlanes returns, which allows one extraction to
  // serve many bounds tests. The array is not checked for null here.
  return OrvexEngine_GeometryUtility_INTERNAL_CALL_TestPlanesAABB(nullptr, planes, &bounds, nullptr);
}

// Material index -1 draws every submesh; pass -1 runs every pass, with the render target set.
void OrvexEngine_Graphics_DrawMeshNow(TravikObject*, OrvexEngine_Mesh_o* mesh, OrvexEngine_Matrix4x4_t matrix, const MethodInfo*) {
  OrvexEngine_Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(nullptr, mesh, &matrix, -1, nullptr);
}
void OrvexEngine_Graphics_Blit_Material(TravikObject*, OrvexEngine_Texture_o* source, OrvexEngine_RenderTexture_o* dest,
                                        OrvexEngine_Material_o* mat, const MethodInfo*) {
  // Passing -1 here is the only difference from the pass form below. A caller giving that form
  // pass -1 makes the same internal call, while pass 0 runs just the first pass.
  OrvexEngine_Graphics_Internal_BlitMaterial(nullptr, source, dest, mat, -1, true, nullptr);
}
void OrvexEngine_Graphics_Blit_Pass(TravikObject*, OrvexEngine_Texture_o* source, OrvexEngine_RenderTexture_o* dest,
                                    OrvexEngine_Material_o* mat, int32_t pass, const MethodInfo*) {
  OrvexEngine_Graphics_Internal_BlitMaterial(nullptr, source, dest, mat, pass, true, nullptr);
}
void OrvexEngine_Graphics_BlitMultiTap(TravikObject*, OrvexEngine_Texture_o* source, OrvexEngine_RenderTexture_o* dest,
                                       OrvexEngine_Material_o* mat, TravikArray* offsets, const MethodInfo*) {
  // The offsets array goes on as given, with neither its length nor null checked at this level.
  OrvexEngine_Graphics_Internal_BlitMultiTap(nullptr, source, dest, mat, offsets, nullptr);
}

void OrvexEngine_GL_LoadProjectionMatrix(TravikObject*, OrvexEngine_Matrix4x4_t mat, const MethodInfo*) {
  OrvexEngine_GL_INTERNAL_CALL_LoadProjectionMatrix(nullptr, &mat, nullptr);
}
OrvexEngine_Matrix4x4_t OrvexEngine_GL_GetGPUProjectionMatrix(TravikObject*, OrvexEngine_Matrix4x4_t proj, bool renderIntoTexture,
                                                              const MethodInfo*) {
  OrvexEngine_Matrix4x4_t value{};
  // The input matrix and the result have separate storage, so proj stays intact while value is
  // written.
  OrvexEngine_GL_INTERNAL_CALL_GetGPUProjectionMatrix(nullptr, &proj, renderIntoTexture, &value, nullptr);
  return value;
}
void OrvexEngine_GL_Internal_Clear(TravikObject*, bool clearDepth, bool clearColor, OrvexEngine_Color_t backgroundColor, float depth,
                                   const MethodInfo*) {
  // Both clear forms below end here. The colour is passed even when clearColor is false, so the
  // flags and not the values say what is cleared.
  OrvexEngine_GL_INTERNAL_CALL_Internal_Clear(nullptr, clearDepth, clearColor, &backgroundColor, depth, nullptr);
}
void OrvexEngine_GL_Clear_Depth(TravikObject*, bool clearDepth, bool clearColor, OrvexEngine_Color_t backgroundColor, float depth,
                                const MethodInfo*) {
  OrvexEngine_GL_Internal_Clear(nullptr, clearDepth, clearColor, backgroundColor, depth, nullptr);
}
void OrvexEngine_GL_Clear(TravikObject*, bool clearDepth, bool clearColor, OrvexEngine_Color_t backgroundColor, const MethodInfo*) {
  // Without a depth argument the depth value is 1.0. For example, Clear(true, false, c) becomes
  // Internal_Clear(true, false, c, 1.0).
  OrvexEngine_GL_Internal_Clear(nullptr, clearDepth, clearColor, backgroundColor, 1.0f, nullptr);
}
