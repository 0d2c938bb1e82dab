// The canvas scaler: each frame its root canvas's scale factor and reference pixels per unit, from a
// fixed factor, the screen's size against a reference resolution (matched in log space, expanded or
// shrunk), or the screen's dots per inch against a physical unit; world canvases get the dynamic pixels
// per unit. The canvas is written only when a value differs from the last one written.
#include <cmath>

#include "UI/GraphicSupport.h"

using namespace orvex_engine::ui;

namespace {

using Scaler = OrvexEngine_UI_CanvasScaler_o;

constexpr int32_t kWorldSpace = 2;
constexpr int32_t kConstantPixelSize = 0;
constexpr int32_t kScaleWithScreenSize = 1;
constexpr int32_t kConstantPhysicalSize = 2;
constexpr int32_t kMatchWidthOrHeight = 0;
constexpr int32_t kExpand = 1;
constexpr int32_t kShrink = 2;
constexpr float kSmallestScaleFactor = 0.01f;
constexpr float kSmallestResolution = 0.00001f;
constexpr float kLogBase = 2.0f;

#define SCALER_VIRTUAL(self, name) ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "CanvasScaler", name, 0)

// A component too near 0 becomes the smallest resolution of its sign (a 0 becomes positive), so that no
// ratio against it divides by zero.
float AwayFromZero(float v) {
  if (v > -kSmallestResolution && v < kSmallestResolution) return v >= 0.0f ? kSmallestResolution : -kSmallestResolution;
  return v;
}

float UnitsPerInch(int32_t unit) {
  switch (unit) {
    case 0: return 2.54f;
    case 1: return 25.4f;
    case 2: return 1.0f;
    case 3: return 72.0f;
    case 4: return 6.0f;
    default: return 1.0f;
  }
}

}  // namespace

void OrvexEngine_UI_CanvasScaler_ctor(Scaler* self, const MethodInfo*) {
  Checked(self)->m_UiScaleMode = kConstantPixelSize;
  self->m_ReferencePixelsPerUnit = 100.0f;
  self->m_ScaleFactor = 1.0f;
  self->m_ReferenceResolution = OrvexEngine_Vector2_t{800.0f, 600.0f};
  self->m_ScreenMatchMode = kMatchWidthOrHeight;
  self->m_MatchWidthOrHeight = 0.0f;
  self->m_PhysicalUnit = 3;
  self->m_FallbackScreenDPI = 96.0f;
  self->m_DefaultSpriteDPI = 96.0f;
  self->m_DynamicPixelsPerUnit = 1.0f;
  self->m_PrevScaleFactor = 1.0f;
  self->m_PrevReferencePixelsPerUnit = 100.0f;
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

int32_t OrvexEngine_UI_CanvasScaler_get_uiScaleMode(Scaler* self, const MethodInfo*) { return Checked(self)->m_UiScaleMode; }
void OrvexEngine_UI_CanvasScaler_set_uiScaleMode(Scaler* self, int32_t value, const MethodInfo*) { Checked(self)->m_UiScaleMode = value; }
float OrvexEngine_UI_CanvasScaler_get_referencePixelsPerUnit(Scaler* self, const MethodInfo*) { return Checked(self)->m_ReferencePixelsPerUnit; }
void OrvexEngine_UI_CanvasScaler_set_referencePixelsPerUnit(Scaler* self, float value, const MethodInfo*) { Checked(self)->m_ReferencePixelsPerUnit = value; }
float OrvexEngine_UI_CanvasScaler_get_scaleFactor(Scaler* self, const MethodInfo*) { return Checked(self)->m_ScaleFactor; }
void OrvexEngine_UI_CanvasScaler_set_scaleFactor(Scaler* self, float value, const MethodInfo*) {
  Checked(self)->m_ScaleFactor = value > kSmallestScaleFactor ? value : kSmallestScaleFactor;
}
OrvexEngine_Vector2_t OrvexEngine_UI_CanvasScaler_get_referenceResolution(Scaler* self, const MethodInfo*) { return Checked(self)->m_ReferenceResolution; }
void OrvexEngine_UI_CanvasScaler_set_referenceResolution(Scaler* self, OrvexEngine_Vector2_t value, const MethodInfo*) {
  Checked(self)->m_ReferenceResolution = OrvexEngine_Vector2_t{AwayFromZero(value.x), AwayFromZero(value.y)};
}
int32_t OrvexEngine_UI_CanvasScaler_get_screenMatchMode(Scaler* self, const MethodInfo*) { return Checked(self)->m_ScreenMatchMode; }
void OrvexEngine_UI_CanvasScaler_set_screenMatchMode(Scaler* self, int32_t value, const MethodInfo*) { Checked(self)->m_ScreenMatchMode = value; }
float OrvexEngine_UI_CanvasScaler_get_matchWidthOrHeight(Scaler* self, const MethodInfo*) { return Checked(self)->m_MatchWidthOrHeight; }
void OrvexEngine_UI_CanvasScaler_set_matchWidthOrHeight(Scaler* self, float value, const MethodInfo*) { Checked(self)->m_MatchWidthOrHeight = value; }
int32_t OrvexEngine_UI_CanvasScaler_get_physicalUnit(Scaler* self, const MethodInfo*) { return Checked(self)->m_PhysicalUnit; }
void OrvexEngine_UI_CanvasScaler_set_physicalUnit(Scaler* self, int32_t value, const MethodInfo*) { Checked(self)->m_PhysicalUnit = value; }
float OrvexEngine_UI_CanvasScaler_get_fallbackScreenDPI(Scaler* self, const MethodInfo*) { return Checked(self)->m_FallbackScreenDPI; }
void OrvexEngine_UI_CanvasScaler_set_fallbackScreenDPI(Scaler* self, float value, const MethodInfo*) { Checked(self)->m_FallbackScreenDPI = value; }
float OrvexEngine_UI_CanvasScaler_get_defaultSpriteDPI(Scaler* self, const MethodInfo*) { return Checked(self)->m_DefaultSpriteDPI; }
void OrvexEngine_UI_CanvasScaler_set_defaultSpriteDPI(Scaler* self, float value, const MethodInfo*) { Checked(self)->m_DefaultSpriteDPI = value; }
float OrvexEngine_UI_CanvasScaler_get_dynamicPixelsPerUnit(Scaler* self, const MethodInfo*) { return Checked(self)->m_DynamicPixelsPerUnit; }
void OrvexEngine_UI_CanvasScaler_set_dynamicPixelsPerUnit(Scaler* self, float value, const MethodInfo*) { Checked(self)->m_DynamicPixelsPerUnit = value; }

void OrvexEngine_UI_CanvasScaler_OnEnable(Scaler* self, const MethodInfo*) {
  OrvexEngine_UI_CanvasScaler_OnEnable_ResolveUsages();
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  self->m_Canvas = reinterpret_cast<OrvexEngine_Canvas_o*>(FirstComponent(GameObjectOf(self), OrvexEngine_UI_CanvasScaler_OnEnable_use_canvasClass));
  SCALER_VIRTUAL(self, "Handle");
}

// The canvas goes back to what it has without a scaler.
void OrvexEngine_UI_CanvasScaler_OnDisable(Scaler* self, const MethodInfo*) {
  OrvexEngine_UI_CanvasScaler_SetScaleFactor(self, 1.0f, nullptr);
  OrvexEngine_UI_CanvasScaler_SetReferencePixelsPerUnit(self, 100.0f, nullptr);
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}

void OrvexEngine_UI_CanvasScaler_Update(Scaler* self, const MethodInfo*) { SCALER_VIRTUAL(self, "Handle"); }

void OrvexEngine_UI_CanvasScaler_Handle(Scaler* self, const MethodInfo*) {
  if (!Alive(Checked(self)->m_Canvas) || !OrvexEngine_Canvas_get_isRootCanvas(self->m_Canvas, nullptr)) return;
  if (OrvexEngine_Canvas_get_renderMode(self->m_Canvas, nullptr) == kWorldSpace) {
    SCALER_VIRTUAL(self, "HandleWorldCanvas");
    return;
  }
  switch (self->m_UiScaleMode) {
    case kConstantPixelSize: SCALER_VIRTUAL(self, "HandleConstantPixelSize"); break;
    case kScaleWithScreenSize: SCALER_VIRTUAL(self, "HandleScaleWithScreenSize"); break;
    case kConstantPhysicalSize: SCALER_VIRTUAL(self, "HandleConstantPhysicalSize"); break;
    default: break;
  }
}

void OrvexEngine_UI_CanvasScaler_HandleWorldCanvas(Scaler* self, const MethodInfo*) {
  OrvexEngine_UI_CanvasScaler_SetScaleFactor(self, Checked(self)->m_DynamicPixelsPerUnit, nullptr);
  OrvexEngine_UI_CanvasScaler_SetReferencePixelsPerUnit(self, self->m_ReferencePixelsPerUnit, nullptr);
}

void OrvexEngine_UI_CanvasScaler_HandleConstantPixelSize(Scaler* self, const MethodInfo*) {
  OrvexEngine_UI_CanvasScaler_SetScaleFactor(self, Checked(self)->m_ScaleFactor, nullptr);
  OrvexEngine_UI_CanvasScaler_SetReferencePixelsPerUnit(self, self->m_ReferencePixelsPerUnit, nullptr);
}

void OrvexEngine_UI_CanvasScaler_HandleScaleWithScreenSize(Scaler* self, const MethodInfo*) {
  const float width = static_cast<float>(OrvexEngine_Screen_get_width(nullptr, nullptr));
  const float height = static_cast<float>(OrvexEngine_Screen_get_height(nullptr, nullptr));
  const OrvexEngine_Vector2_t reference = Checked(self)->m_ReferenceResolution;
  float scaleFactor = 0.0f;
  switch (self->m_ScreenMatchMode) {
    case kMatchWidthOrHeight: {
      // Averaged in log space: twice as wide and half as high as the reference is 1 at a match of 0.5.
      const float logWidth = OrvexEngine_Mathf_Log(nullptr, width / reference.x, kLogBase, nullptr);
      const float logHeight = OrvexEngine_Mathf_Log(nullptr, height / reference.y, kLogBase, nullptr);
      scaleFactor = OrvexEngine_Mathf_Pow(nullptr, kLogBase, OrvexEngine_Mathf_Lerp(nullptr, logWidth, logHeight, self->m_MatchWidthOrHeight, nullptr), nullptr);
      break;
    }
    case kExpand: scaleFactor = std::fmin(width / reference.x, height / reference.y); break;
    case kShrink: scaleFactor = std::fmax(width / reference.x, height / reference.y); break;
    default: break;
  }
  OrvexEngine_UI_CanvasScaler_SetScaleFactor(self, scaleFactor, nullptr);
  OrvexEngine_UI_CanvasScaler_SetReferencePixelsPerUnit(self, self->m_ReferencePixelsPerUnit, nullptr);
}

void OrvexEngine_UI_CanvasScaler_HandleConstantPhysicalSize(Scaler* self, const MethodInfo*) {
  const float screenDpi = OrvexEngine_Screen_get_dpi(nullptr, nullptr);
  const float dpi = screenDpi == 0.0f ? Checked(self)->m_FallbackScreenDPI : screenDpi;
  const float unitsPerInch = UnitsPerInch(Checked(self)->m_PhysicalUnit);
  OrvexEngine_UI_CanvasScaler_SetScaleFactor(self, dpi / unitsPerInch, nullptr);
  OrvexEngine_UI_CanvasScaler_SetReferencePixelsPerUnit(self, self->m_ReferencePixelsPerUnit * unitsPerInch / self->m_DefaultSpriteDPI, nullptr);
}

void OrvexEngine_UI_CanvasScaler_SetScaleFactor(Scaler* self, float scaleFactor, const MethodInfo*) {
  if (scaleFactor == Checked(self)->m_PrevScaleFactor) return;
  OrvexEngine_Canvas_set_scaleFactor(Checked(self->m_Canvas), scaleFactor, nullptr);
  self->m_PrevScaleFactor = scaleFactor;
}

void OrvexEngine_UI_CanvasScaler_SetReferencePixelsPerUnit(Scaler* self, float referencePixelsPerUnit, const MethodInfo*) {
  if (referencePixelsPerUnit == Checked(self)->m_PrevReferencePixelsPerUnit) return;
  OrvexEngine_Canvas_set_referencePixelsPerUnit(Checked(self->m_Canvas), referencePixelsPerUnit, nullptr);
  self->m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
}
