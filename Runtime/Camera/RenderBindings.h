/*
 * Declares the native side of script calls on meshes, renderers, materials and immediate-mode
 * drawing. Instance calls take the managed object as self, static ones have no self; math types
 * cross as pointers, const for input and plain for results the native writes. Immediate-mode
 * drawing spans several calls: a successful Material SetPass leaves its shader and channels in
 * ImmediateModePassState, which DrawMeshNow and GL Begin then rely on, so SetPass has to come
 * first. The GL matrix stacks are likewise state kept between calls.
 */
#pragma once
// The natives of the rendering classes of the engine assembly: Mesh, MeshFilter and Renderer; Shader and
// Material; Graphics, GL, Screen, QualitySettings and GeometryUtility, registered by
// MeshBindings.inc and GraphicsBindings.inc. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// Forward declarations are enough because these types appear below only behind pointers; passing
// one by value would need its full header here.
struct ColorRGBAf;
struct Matrix4x4f;
struct Vector2f;
struct Vector4f;
struct AABB;

// Mesh.
void Mesh_CUSTOM_Internal_Create(ScriptingObjectPtr mono);
void Mesh_CUSTOM_Clear(ScriptingObjectPtr self, bool keepVertexLayout);
ScriptingArrayPtr Mesh_Get_Custom_PropVertices(ScriptingObjectPtr self);
void Mesh_Set_Custom_PropVertices(ScriptingObjectPtr self, ScriptingArrayPtr value);
// Takes the managed list object itself, where the property setter above takes an array. Normals,
// tangents and 32-bit colours have only this list form here.
void Mesh_CUSTOM_SetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
ScriptingArrayPtr Mesh_Get_Custom_PropNormals(ScriptingObjectPtr self);
void Mesh_CUSTOM_SetNormalsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
ScriptingArrayPtr Mesh_Get_Custom_PropTangents(ScriptingObjectPtr self);
void Mesh_CUSTOM_SetTangentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
ScriptingArrayPtr Mesh_Get_Custom_PropUv(ScriptingObjectPtr self);
void Mesh_Set_Custom_PropUv(ScriptingObjectPtr self, ScriptingArrayPtr value);
ScriptingArrayPtr Mesh_Get_Custom_PropUv2(ScriptingObjectPtr self);
void Mesh_Set_Custom_PropUv2(ScriptingObjectPtr self, ScriptingArrayPtr value);
ScriptingArrayPtr Mesh_CUSTOM_ExtractListData(ScriptingObjectPtr self, ScriptingObjectPtr list);
// One entry point serves every UV channel and vector width: channel and dimension select them at
// run time. The count comes in arraySize, apart from the array's own length, and the data is an
// array, not a list as in the other SetXInternal calls.
void Mesh_CUSTOM_SetUVsInternal(ScriptingObjectPtr self, ScriptingArrayPtr uvs, int32_t channel, int32_t dimension,
                                int32_t arraySize);
void Mesh_Set_Custom_PropColors(ScriptingObjectPtr self, ScriptingArrayPtr value);
ScriptingArrayPtr Mesh_Get_Custom_PropColors32(ScriptingObjectPtr self);
void Mesh_CUSTOM_SetColors32Internal(ScriptingObjectPtr self, ScriptingObjectPtr list);
void Mesh_CUSTOM_RecalculateBounds(ScriptingObjectPtr self);
void Mesh_Set_Custom_PropTriangles(ScriptingObjectPtr self, ScriptingArrayPtr value);
// Addresses one submesh, as GetIndices does, while the triangles property above has no submesh
// argument.
void Mesh_CUSTOM_SetTrianglesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list, int32_t submesh);
ScriptingArrayPtr Mesh_CUSTOM_GetIndices(ScriptingObjectPtr self, int32_t submesh);

// MeshFilter and Renderer.
void MeshFilter_Set_Custom_PropMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
ScriptingObjectPtr MeshFilter_Get_Custom_PropSharedMesh(ScriptingObjectPtr self);
bool Renderer_Get_Custom_PropEnabled(ScriptingObjectPtr self);
void Renderer_Set_Custom_PropEnabled(ScriptingObjectPtr self, bool enabled);
ScriptingObjectPtr Renderer_Get_Custom_PropMaterial(ScriptingObjectPtr self);
void Renderer_Set_Custom_PropMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material);
ScriptingObjectPtr Renderer_Get_Custom_PropSharedMaterial(ScriptingObjectPtr self);
ScriptingArrayPtr Renderer_Get_Custom_PropMaterials(ScriptingObjectPtr self);
// The bounds are written through out, so the caller supplies the storage; the void return leaves
// no way to report failure.
void Renderer_CUSTOM_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out);
int32_t Renderer_Get_Custom_PropSortingLayerID(ScriptingObjectPtr self);
int32_t Renderer_Get_Custom_PropSortingOrder(ScriptingObjectPtr self);
void Renderer_Set_Custom_PropSortingOrder(ScriptingObjectPtr self, int32_t order);

// Shader and Material.
ScriptingObjectPtr Shader_CUSTOM_Find(ScriptingStringPtr name);
bool Shader_Get_Custom_PropIsSupported(ScriptingObjectPtr self);
void Shader_Set_Custom_PropMaximumLOD(ScriptingObjectPtr self, int32_t lod);
// Has no self, so the limit belongs to no single shader, unlike the per-shader maximum LOD above.
void Shader_Set_Custom_PropGlobalMaximumLOD(int32_t lod);
// Turns a property name into the integer that the Material calls below take as nameID, so that a
// script can look the name up once and reuse the number.
int32_t Shader_CUSTOM_PropertyToID(ScriptingStringPtr name);
ScriptingObjectPtr Material_Get_Custom_PropShader(ScriptingObjectPtr self);
void Material_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int32_t nameID, const ColorRGBAf* color);
void Material_CUSTOM_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, int32_t nameID, ColorRGBAf* out);
void Material_CUSTOM_SetTexture(ScriptingObjectPtr self, int32_t nameID, ScriptingObjectPtr texture);
ScriptingObjectPtr Material_CUSTOM_GetTexture(ScriptingObjectPtr self, int32_t nameID);
// Scale and offset come back together in one Vector4f but are set separately below, each as a
// Vector2f. These three calls take the property's name as a string, not a nameID.
void Material_CUSTOM_Internal_GetTextureScaleAndOffset(ScriptingObjectPtr self, ScriptingStringPtr name, Vector4f* out);
void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                    const Vector2f* offset);
void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                   const Vector2f* scale);
void Material_CUSTOM_INTERNAL_CALL_SetMatrix(ScriptingObjectPtr self, int32_t nameID, const Matrix4x4f* matrix);
void Material_CUSTOM_SetFloat(ScriptingObjectPtr self, int32_t nameID, float value);
bool Material_CUSTOM_HasProperty(ScriptingObjectPtr self, int32_t nameID);
int32_t Material_Get_Custom_PropPassCount(ScriptingObjectPtr self);
// Check the result before drawing: only a successful call replaces the state that DrawMeshNow and
// GL Begin use, so after a failure they would not be working with the pass just asked for.
bool Material_CUSTOM_SetPass(ScriptingObjectPtr self, int32_t pass);
// The managed material exists before either creation call and is handed in as self; the second
// argument is what the new material starts from, a shader here and another material below.
void Material_CUSTOM_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader);
void Material_CUSTOM_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source);
void Material_CUSTOM_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword);
void Material_CUSTOM_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword);

// Graphics.
void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, const Matrix4x4f* matrix,
                                                         int32_t subsetIndex);
void Graphics_CUSTOM_Blit(ScriptingObjectPtr source, ScriptingObjectPtr destination);
// Unlike the plain Blit, this names a material and one of its passes, and setTarget is a separate
// choice from the destination itself.
void Graphics_CUSTOM_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                           ScriptingObjectPtr material, int32_t pass, bool setTarget);
void Graphics_CUSTOM_Internal_BlitMultiTap(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                           ScriptingObjectPtr material, ScriptingArrayPtr offsets);
void Graphics_CUSTOM_Internal_SetNullRT();
void Graphics_CUSTOM_ClearRandomWriteTargets();

// GL.
void GL_CUSTOM_Vertex3(float x, float y, float z);
void GL_CUSTOM_TexCoord2(float x, float y);
void GL_CUSTOM_MultiTexCoord2(int32_t unit, float x, float y);
// Takes no material or shader: what it draws with comes from the last successful SetPass.
void GL_CUSTOM_Begin(int32_t mode);
void GL_CUSTOM_End();
void GL_CUSTOM_LoadOrtho();
void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix);
void GL_CUSTOM_LoadIdentity();
// Pair each push with a pop: a saved matrix that is never popped keeps the stack depth reported by
// GetGLMatrixStackCounts raised.
void GL_CUSTOM_PushMatrix();
void GL_CUSTOM_PopMatrix();
// The projection is const and the converted matrix goes to out, so the caller's own matrix stays
// as it was.
void GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, bool renderIntoTexture,
                                                    Matrix4x4f* out);
void GL_CUSTOM_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBAf* color, float depth);

// Screen, QualitySettings and GeometryUtility.
int32_t Screen_Get_Custom_PropWidth();
int32_t Screen_Get_Custom_PropHeight();
float Screen_Get_Custom_PropDpi();
int32_t Screen_Get_Custom_PropOrientation();
void Screen_Set_Custom_PropOrientation(int32_t orientation);
void Screen_Set_Custom_PropSleepTimeout(int32_t timeout);
int32_t QualitySettings_CUSTOM_GetQualityLevel();
void QualitySettings_CUSTOM_SetQualityLevel(int32_t index, bool applyExpensiveChanges);
int32_t QualitySettings_Get_Custom_PropAntiAliasing();
void QualitySettings_Set_Custom_PropAntiAliasing(int32_t samples);
int32_t QualitySettings_Get_Custom_PropActiveColorSpace();
// The planes are returned in the array the script passes in, which must therefore exist before the
// call; the same array can then go to TestPlanesAABB for each box to be tested.
void GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes(ScriptingArrayPtr planes, const Matrix4x4f* matrix);
bool GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB(ScriptingArrayPtr planes, const AABB* bounds);

// For native plug-ins that changed the graphics API's state behind the device: the GL matrices survive
// the device forgetting its cached state.
void InvalidateGfxDeviceState();

// What the last successful Material.SetPass left for DrawMeshNow and GL.Begin: the shader (by instance
// ID) and the channel bindings of the applied pass; empty once that shader is gone.
struct ImmediateModePassState {
  // Zero means that no pass is in effect. An ID is kept instead of a pointer so that a destroyed
  // shader can be noticed rather than dereferenced.
  int32_t shaderInstanceID = 0;
  // Borrowed from the applied pass, not owned: it is valid only while that shader lives, so check
  // the shader before using it.
  const void* channels = nullptr;
  uint32_t shaderGeneration = 0;
};
// Returns the one shared, writable state. A copy taken from it goes stale at the next successful
// SetPass.
ImmediateModePassState& GetImmediateModePassState();
// The three GL matrix stacks' depths (saved matrices + 1), for tests: world, view, projection.
void GetGLMatrixStackCounts(int counts[3]);
// Concerns the matrix stacks only; the pass state above is kept separately.
void ResetGLMatrixStacks();
