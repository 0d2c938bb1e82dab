// The canvas renderer's colour and clipping and RectTransformUtility's questions: value records cross to
// the engine by address, so each public member hands its argument to the internal call that takes it by
// reference and returns what the call wrote.
#include "OrvexEngine.h"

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
