// The scroll scene's driver: a drag schedule on the scroll view's handlers, and a line a frame of what
// the frame before did and where the content ended.
#include <cstdio>

#include "PlayerScripts.h"
#include "TravikApi.h"

namespace {

enum Kind : int32_t { kNone = 0, kBegin, kDrag, kEnd };
const char* const kKindNames[] = {"none", "begin", "drag", "end"};

// What the schedule does at a frame, and where the pointer is along x.
Kind Scheduled(int32_t frame, float* x) {
  *x = 0.0f;
  if (frame == 3 || frame == 31) return kBegin;
  if (frame >= 4 && frame <= 9) {
    *x = -30.0f * static_cast<float>(frame - 3);
    return kDrag;
  }
  if (frame == 10) {
    *x = -180.0f;
    return kEnd;
  }
  if (frame >= 32 && frame <= 37) {
    *x = 60.0f * static_cast<float>(frame - 31);
    return kDrag;
  }
  if (frame == 38) {
    *x = 360.0f;
    return kEnd;
  }
  return kNone;
}

}  // namespace

void Match_ScrollDriver_Awake(Match_ScrollDriver_o*, const MethodInfo*) { OrvexEngine_Application_set_targetFrameRate(nullptr, 16, nullptr); }

void Match_ScrollDriver_Update(Match_ScrollDriver_o* self, const MethodInfo*) {
  Match_ScrollDriver_Update_ResolveUsages();
  OrvexEngine_UI_ScrollRect_o* view = self->view;
  if (view == nullptr || view->m_Content == nullptr) return;
  const int32_t frame = OrvexEngine_Time_get_frameCount(nullptr, nullptr);
  const OrvexEngine_Vector2_t at = OrvexEngine_RectTransform_get_anchoredPosition(view->m_Content, nullptr);
  if (frame > 1)
    std::printf("scroll: %.9g %s %.9g %.9g %.9g\n", self->m_LastDelta, kKindNames[self->m_LastKind], self->m_LastX, at.x, view->m_Velocity.x);
  std::fflush(stdout);
  if (self->m_Pointer == nullptr) {
    auto* pointer = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(travik_object_new(Match_ScrollDriver_Update_use_pointerClass));
    OrvexEngine_EventSystems_PointerEventData_ctor(pointer, nullptr, nullptr);
    self->m_Pointer = pointer;
  }
  float x = 0.0f;
  const Kind kind = Scheduled(frame, &x);
  // The view sits at the origin of a scene without a canvas: a screen point is its own local point.
  self->m_Pointer->m_Position = OrvexEngine_Vector2_t{x, 0.0f};
  if (kind == kBegin) OrvexEngine_UI_ScrollRect_OnBeginDrag(view, self->m_Pointer, nullptr);
  if (kind == kDrag) OrvexEngine_UI_ScrollRect_OnDrag(view, self->m_Pointer, nullptr);
  if (kind == kEnd) OrvexEngine_UI_ScrollRect_OnEndDrag(view, self->m_Pointer, nullptr);
  self->m_LastDelta = OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr);
  self->m_LastKind = kind;
  self->m_LastX = x;
}
