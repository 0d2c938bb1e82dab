// The canvas's will-render event, the group's raycast filter, the canvas renderer's value forms and
// stream functions, and RectTransformUtility's questions. Value records cross to the engine by address,
// so each public member hands its argument to the internal call that takes it by reference and returns
// what the call wrote.
#include <algorithm>

#include "OrvexEngine.h"
#include "mscorlib/System/DelegateChain.h"
#include "TravikApi.h"
#include "vm/Exception.h"

namespace {

using WillRender = OrvexEngine_Canvas_WillRenderCanvases_o;

OrvexEngine_Canvas_StaticFields* CanvasStatics(TravikClass* canvasClass) {
  return static_cast<OrvexEngine_Canvas_StaticFields*>(canvasClass->staticFields);
}

// A delegate of another type than the event's is refused as a cast would be.
WillRender* CheckedCallback(System_Delegate_o* result, TravikClass* callbackClass) {
  if (result != nullptr && result->klass != callbackClass)
    travik::vm::Exception::RaiseInvalidCastException(
        travik::vm::Exception::FormatInvalidCastMessage(result->klass, callbackClass).c_str());
  return reinterpret_cast<WillRender*>(result);
}

}  // namespace

void OrvexEngine_Canvas_add_willRenderCanvases(TravikObject*, WillRender* value, const MethodInfo*) {
  OrvexEngine_Canvas_add_willRenderCanvases_ResolveUsages();
  auto* statics = CanvasStatics(OrvexEngine_Canvas_add_willRenderCanvases_use_canvasClass);
  statics->s_WillRenderCanvases =
      CheckedCallback(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_WillRenderCanvases),
                                              reinterpret_cast<System_Delegate_o*>(value), nullptr),
                      OrvexEngine_Canvas_add_willRenderCanvases_use_callbackClass);
}

void OrvexEngine_Canvas_remove_willRenderCanvases(TravikObject*, WillRender* value, const MethodInfo*) {
  OrvexEngine_Canvas_remove_willRenderCanvases_ResolveUsages();
  auto* statics = CanvasStatics(OrvexEngine_Canvas_remove_willRenderCanvases_use_canvasClass);
  statics->s_WillRenderCanvases =
      CheckedCallback(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_WillRenderCanvases),
                                             reinterpret_cast<System_Delegate_o*>(value), nullptr),
                      OrvexEngine_Canvas_remove_willRenderCanvases_use_callbackClass);
}

// The engine calls this by name before the canvases update for rendering; a subscriber's exception ends
// the chain there and reaches the caller.
void OrvexEngine_Canvas_SendWillRenderCanvases(TravikObject*, const MethodInfo*) {
  OrvexEngine_Canvas_SendWillRenderCanvases_ResolveUsages();
  if (WillRender* callback = CanvasStatics(OrvexEngine_Canvas_SendWillRenderCanvases_use_canvasClass)->s_WillRenderCanvases)
    OrvexEngine_Canvas_WillRenderCanvases_Invoke(callback, nullptr);
}

void OrvexEngine_Canvas_ForceUpdateCanvases(TravikObject*, const MethodInfo*) {
  OrvexEngine_Canvas_SendWillRenderCanvases(nullptr, nullptr);
}

void OrvexEngine_Canvas_WillRenderCanvases_Invoke(WillRender* self, const MethodInfo*) {
  classlib::ForEachInvocation(self, [](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry);
  });
}

bool OrvexEngine_CanvasGroup_IsRaycastLocationValid(OrvexEngine_CanvasGroup_o* self, OrvexEngine_Vector2_t,
                                                    OrvexEngine_Camera_o*, const MethodInfo*) {
  return OrvexEngine_CanvasGroup_get_blocksRaycasts(self, nullptr);
}

void OrvexEngine_CanvasRenderer_SetMaterial_Texture(OrvexEngine_CanvasRenderer_o* self, OrvexEngine_Material_o* material,
                                                    OrvexEngine_Texture_o* texture, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_set_materialCount(
      self, std::max(1, OrvexEngine_CanvasRenderer_get_materialCount(self, nullptr)), nullptr);
  OrvexEngine_CanvasRenderer_SetMaterial(self, material, 0, nullptr);
  OrvexEngine_CanvasRenderer_SetTexture(self, texture, nullptr);
}

void OrvexEngine_CanvasRenderer_SplitUIVertexStreams(
    TravikObject*, System_Collections_Generic_List_1_OrvexEngine_UIVertex_o* verts,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* positions,
    System_Collections_Generic_List_1_OrvexEngine_Color32_o* colors,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv0S,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv1S,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* normals,
    System_Collections_Generic_List_1_OrvexEngine_Vector4_o* tangents,
    System_Collections_Generic_List_1_System_Int32_o* indicies, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_SplitUIVertexStreams_WithoutIndices(nullptr, verts, positions, colors, uv0S, uv1S, normals,
                                                                 tangents, nullptr);
  OrvexEngine_CanvasRenderer_SplitIndiciesStreamsInternal(nullptr, reinterpret_cast<TravikObject*>(verts),
                                                          reinterpret_cast<TravikObject*>(indicies), nullptr);
}

void OrvexEngine_CanvasRenderer_SplitUIVertexStreams_WithoutIndices(
    TravikObject*, System_Collections_Generic_List_1_OrvexEngine_UIVertex_o* verts,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* positions,
    System_Collections_Generic_List_1_OrvexEngine_Color32_o* colors,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv0S,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv1S,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* normals,
    System_Collections_Generic_List_1_OrvexEngine_Vector4_o* tangents, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_SplitUIVertexStreamsInternal(
      nullptr, reinterpret_cast<TravikObject*>(verts), reinterpret_cast<TravikObject*>(positions),
      reinterpret_cast<TravikObject*>(colors), reinterpret_cast<TravikObject*>(uv0S), reinterpret_cast<TravikObject*>(uv1S),
      reinterpret_cast<TravikObject*>(normals), reinterpret_cast<TravikObject*>(tangents), nullptr);
}

void OrvexEngine_CanvasRenderer_CreateUIVertexStream(
    TravikObject*, System_Collections_Generic_List_1_OrvexEngine_UIVertex_o* verts,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* positions,
    System_Collections_Generic_List_1_OrvexEngine_Color32_o* colors,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv0S,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv1S,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* normals,
    System_Collections_Generic_List_1_OrvexEngine_Vector4_o* tangents,
    System_Collections_Generic_List_1_System_Int32_o* indicies, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_CreateUIVertexStreamInternal(
      nullptr, reinterpret_cast<TravikObject*>(verts), reinterpret_cast<TravikObject*>(positions),
      reinterpret_cast<TravikObject*>(colors), reinterpret_cast<TravikObject*>(uv0S), reinterpret_cast<TravikObject*>(uv1S),
      reinterpret_cast<TravikObject*>(normals), reinterpret_cast<TravikObject*>(tangents),
      reinterpret_cast<TravikObject*>(indicies), nullptr);
}

void OrvexEngine_CanvasRenderer_SetColor(OrvexEngine_CanvasRenderer_o* self, OrvexEngine_Color_t color, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_INTERNAL_CALL_SetColor(nullptr, self, &color, nullptr);
}

OrvexEngine_Color_t OrvexEngine_CanvasRenderer_GetColor(OrvexEngine_CanvasRenderer_o* self, const MethodInfo*) {
  OrvexEngine_Color_t value{};
  OrvexEngine_CanvasRenderer_INTERNAL_CALL_GetColor(nullptr, self, &value, nullptr);
  return value;
}

void OrvexEngine_CanvasRenderer_EnableRectClipping(OrvexEngine_CanvasRenderer_o* self, OrvexEngine_Rect_t rect,
                                                   const MethodInfo*) {
  OrvexEngine_CanvasRenderer_INTERNAL_CALL_EnableRectClipping(nullptr, self, &rect, nullptr);
}

bool OrvexEngine_RectTransformUtility_RectangleContainsScreenPoint(TravikObject*, OrvexEngine_RectTransform_o* rect,
                                                                   OrvexEngine_Vector2_t screenPoint,
                                                                   OrvexEngine_Camera_o* cam, const MethodInfo*) {
  return OrvexEngine_RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(nullptr, rect, &screenPoint, cam,
                                                                                      nullptr);
}

OrvexEngine_Vector2_t OrvexEngine_RectTransformUtility_PixelAdjustPoint(TravikObject*, OrvexEngine_Vector2_t point,
                                                                        OrvexEngine_Transform_o* elementTransform,
                                                                        OrvexEngine_Canvas_o* canvas, const MethodInfo*) {
  OrvexEngine_Vector2_t value{};
  OrvexEngine_RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(nullptr, &point, elementTransform, canvas, &value,
                                                                  nullptr);
  return value;
}

OrvexEngine_Rect_t OrvexEngine_RectTransformUtility_PixelAdjustRect(TravikObject*, OrvexEngine_RectTransform_o* rectTransform,
                                                                    OrvexEngine_Canvas_o* canvas, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_RectTransformUtility_INTERNAL_CALL_PixelAdjustRect(nullptr, rectTransform, canvas, &value, nullptr);
  return value;
}
