/*
 * Declares the plain functions that script calls land on, in groups for canvas, canvas group,
 * canvas renderer and rectangle helpers. Each takes script objects as ScriptingObjectPtr and small
 * values directly, while vectors, colours and rectangles travel by pointer in both directions. The
 * member functions take the object they act on as self, which must have a live native object
 * behind it. The signatures must agree with the script declarations, since the runtime calls them
 * through a table.
 */
#pragma once
// The natives of the canvas module's script classes, registered by UIBindings.inc: Canvas, CanvasGroup,
// CanvasRenderer with the UI's vertex streams, and RectTransformUtility.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// Forward declarations are enough because these types appear below only behind pointers.
struct ColorRGBAf;
struct Rectf;
struct Vector2f;

// The enum value travels as a plain int32_t, so its numbering has to match the script enum.
int32_t Canvas_Get_Custom_PropRenderMode(ScriptingObjectPtr self);
bool Canvas_Get_Custom_PropIsRootCanvas(ScriptingObjectPtr self);
ScriptingObjectPtr Canvas_Get_Custom_PropWorldCamera(ScriptingObjectPtr self);
float Canvas_Get_Custom_PropScaleFactor(ScriptingObjectPtr self);
void Canvas_Set_Custom_PropScaleFactor(ScriptingObjectPtr self, float value);
float Canvas_Get_Custom_PropReferencePixelsPerUnit(ScriptingObjectPtr self);
void Canvas_Set_Custom_PropReferencePixelsPerUnit(ScriptingObjectPtr self, float value);
bool Canvas_Get_Custom_PropPixelPerfect(ScriptingObjectPtr self);
// The canvas's index in the canvas manager, or 0 when no manager exists.
int32_t Canvas_Get_Custom_PropRenderOrder(ScriptingObjectPtr self);
bool Canvas_Get_Custom_PropOverrideSorting(ScriptingObjectPtr self);
void Canvas_Set_Custom_PropOverrideSorting(ScriptingObjectPtr self, bool value);
int32_t Canvas_Get_Custom_PropSortingOrder(ScriptingObjectPtr self);
// The stored order is 16 bits: the value keeps its low half.
void Canvas_Set_Custom_PropSortingOrder(ScriptingObjectPtr self, int32_t value);
int32_t Canvas_Get_Custom_PropSortingLayerID(ScriptingObjectPtr self);
void Canvas_Set_Custom_PropSortingLayerID(ScriptingObjectPtr self, int32_t value);
// Gives the canvas itself a wrapper when it is its own root, as GetRootCanvas decides; the result
// is not limited to ancestors.
ScriptingObjectPtr Canvas_Get_Custom_PropRootCanvas(ScriptingObjectPtr self);
// Has no self: the material is shared by the whole process and made on first use.
ScriptingObjectPtr Canvas_CUSTOM_GetDefaultCanvasMaterial();

float CanvasGroup_Get_Custom_PropAlpha(ScriptingObjectPtr self);
void CanvasGroup_Set_Custom_PropAlpha(ScriptingObjectPtr self, float value);
bool CanvasGroup_Get_Custom_PropInteractable(ScriptingObjectPtr self);
void CanvasGroup_Set_Custom_PropInteractable(ScriptingObjectPtr self, bool value);
bool CanvasGroup_Get_Custom_PropBlocksRaycasts(ScriptingObjectPtr self);
void CanvasGroup_Set_Custom_PropBlocksRaycasts(ScriptingObjectPtr self, bool value);
bool CanvasGroup_Get_Custom_PropIgnoreParentGroups(ScriptingObjectPtr self);

void CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBAf* color);
// The colour is written to out, which must point to storage the caller owns.
void CanvasRenderer_CUSTOM_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, ColorRGBAf* out);
void CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, const Rectf* rect);
void CanvasRenderer_CUSTOM_DisableRectClipping(ScriptingObjectPtr self);
void CanvasRenderer_Set_Custom_PropHasPopInstruction(ScriptingObjectPtr self, bool value);
int32_t CanvasRenderer_Get_Custom_PropMaterialCount(ScriptingObjectPtr self);
void CanvasRenderer_Set_Custom_PropMaterialCount(ScriptingObjectPtr self, int32_t value);
// A null material is accepted and stored as instance ID 0. The count is set by its own call, not
// by this one.
void CanvasRenderer_CUSTOM_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index);
void CanvasRenderer_Set_Custom_PropPopMaterialCount(ScriptingObjectPtr self, int32_t value);
void CanvasRenderer_CUSTOM_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index);
// Null is accepted here and for the mesh below, and reaches the renderer as a null pointer.
void CanvasRenderer_CUSTOM_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
void CanvasRenderer_CUSTOM_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
void CanvasRenderer_CUSTOM_Clear(ScriptingObjectPtr self);
bool CanvasRenderer_Get_Custom_PropCull(ScriptingObjectPtr self);
void CanvasRenderer_Set_Custom_PropCull(ScriptingObjectPtr self, bool value);
int32_t CanvasRenderer_Get_Custom_PropAbsoluteDepth(ScriptingObjectPtr self);
bool CanvasRenderer_Get_Custom_PropHasMoved(ScriptingObjectPtr self);

// The vertex streams: each argument is a List of its element type (UIVertex, Vector3 positions and
// normals, Color32, Vector2 uv0s and uv1s, Vector4 tangents, int indices). A null list, a list of another
// element type and an index outside any stream it picks from raise an argument exception before anything
// is written.
void CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                        ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents);
// Only the length of vertices matters: indices is resized to it and filled with 0, 1, 2 and so on.
void CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices);
// The reverse of the split: vertices is the output and ends with one element per index, not one
// per position. The attribute lists may differ in length as long as each holds every index used;
// an empty index list gives an empty vertex list.
void CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                        ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents, ScriptingObjectPtr indices);

// screenPoint must not be null, whereas rectTransform and camera may be.
bool RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rectTransform,
                                                                            const Vector2f* screenPoint,
                                                                            ScriptingObjectPtr camera);
// out is written on each call; with a null element or canvas it receives the point unchanged.
void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr elementTransform,
                                                                ScriptingObjectPtr canvas, Vector2f* out);
// With a null rectTransform out receives an all-zero rectangle, and with a null canvas the
// unsnapped one.
void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustRect(ScriptingObjectPtr rectTransform, ScriptingObjectPtr canvas,
                                                               Rectf* out);
