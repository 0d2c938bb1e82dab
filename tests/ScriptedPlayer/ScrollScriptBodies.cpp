// The scroll scene's driver: a drag schedule on the scroll view's handlers, and a line a frame of what
// the frame before did and where the content ended.
#include <cstdio>
#include <string>

#include "PlayerScripts.h"
#include "TravikApi.h"

namespace {

enum Kind : int32_t { kNone = 0, kBegin, kDrag, kEnd };
// Indexed by the Kind kept in m_LastKind, so the names must stay in the order of the enumerators.
const char* const kKindNames[] = {"none", "begin", "drag", "end"};

// What the schedule does at a frame, and where the pointer is along x.
Kind Scheduled(int32_t frame, float* x) {
  *x = 0.0f;
  // Both drags begin with the pointer at x = 0, the value set above.
  if (frame == 3 || frame == 31) return kBegin;
  // Six steps of 30 to the left: frame 4 gives -30 and frame 9 gives -180.
  if (frame >= 4 && frame <= 9) {
    *x = -30.0f * static_cast<float>(frame - 3);
    return kDrag;
  }
  // The release repeats the last drag's x, so the pointer does not move between them. Frames 11 to
  // 30 then do nothing, which leaves the view to itself for 20 frames before the second drag.
  if (frame == 10) {
    *x = -180.0f;
    return kEnd;
  }
  // The second drag goes the other way in steps twice as long: frame 32 gives 60 and frame 37
  // gives 360, where frame 38 releases it.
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

// A target of 16 frames a second means a step of 0.0625 s, which a float holds exactly.
void Match_ScrollDriver_Awake(Match_ScrollDriver_o*, const MethodInfo*) { OrvexEngine_Application_set_targetFrameRate(nullptr, 16, nullptr); }

void Match_ScrollDriver_Update(Match_ScrollDriver_o* self, const MethodInfo*) {
  Match_ScrollDriver_Update_ResolveUsages();
  OrvexEngine_UI_ScrollRect_o* view = self->view;
  if (view == nullptr || view->m_Content == nullptr) return;
  const int32_t frame = OrvexEngine_Time_get_frameCount(nullptr, nullptr);
  // Read before this frame's handler is called, so position and velocity are still what the frame
  // before left behind.
  const OrvexEngine_Vector2_t at = OrvexEngine_RectTransform_get_anchoredPosition(view->m_Content, nullptr);
  // Pairs the inputs saved last time with the position they led to: the line printed in frame 5
  // says "drag" and -30, the input of frame 4. It must stay ahead of the assignments at the end,
  // which overwrite those inputs. Frame 1 has nothing saved to report.
  if (frame > 1)
    std::printf("scroll: %.9g %s %.9g %.9g %.9g\n", self->m_LastDelta, kKindNames[self->m_LastKind], self->m_LastX, at.x, view->m_Velocity.x);
  std::fflush(stdout);
  // Made once and kept in the script, so begin, drag and end of a gesture all receive the same
  // event object.
  if (self->m_Pointer == nullptr) {
    auto* pointer = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(travik_object_new(Match_ScrollDriver_Update_use_pointerClass));
    OrvexEngine_EventSystems_PointerEventData_ctor(pointer, nullptr, nullptr);
    self->m_Pointer = pointer;
  }
  float x = 0.0f;
  const Kind kind = Scheduled(frame, &x);
  // The view sits at the origin of a scene without a canvas: a screen point is its own local point.
  self->m_Pointer->m_Position = OrvexEngine_Vector2_t{x, 0.0f};
  // The position is already set at this point, since the handlers receive only the event. At most
  // one of the three calls runs in a frame.
  if (kind == kBegin) OrvexEngine_UI_ScrollRect_OnBeginDrag(view, self->m_Pointer, nullptr);
  if (kind == kDrag) OrvexEngine_UI_ScrollRect_OnDrag(view, self->m_Pointer, nullptr);
  if (kind == kEnd) OrvexEngine_UI_ScrollRect_OnEndDrag(view, self->m_Pointer, nullptr);
  // Saved for the next update's line. A frame without input is saved too, as "none" with x = 0, so
  // the log has no gaps in its time steps.
  self->m_LastDelta = OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr);
  self->m_LastKind = kind;
  self->m_LastX = x;
}

namespace {
std::string Text(TravikString* s) {
  if (s == nullptr) return "(null)";
  std::string out;
  for (int32_t i = 0; i < travik_string_length(s); ++i) out += static_cast<char>(travik_string_chars(s)[i]);
  return out;
}
}  // namespace

void Match_ControlReport_Start(Match_ControlReport_o* self, const MethodInfo*) {
  Match_ControlReport_Start_ResolveUsages();
  // This lookup goes by type, so the class is first turned into its managed type object.
  auto* buttonType = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(Match_ControlReport_Start_use_buttonClass)));
  auto* button = reinterpret_cast<OrvexEngine_UI_Button_o*>(
      OrvexEngine_Component_GetComponent_Type(reinterpret_cast<OrvexEngine_Component_o*>(self), buttonType, nullptr));
  if (button == nullptr) {
    std::printf("control: none\n");
    return;
  }
  const OrvexEngine_UI_ColorBlock_t& c = button->m_Colors;
  auto* group = button->m_OnClick != nullptr ? button->m_OnClick->m_PersistentCalls : nullptr;
  // -1 says that some link on the way to the list is null, while 0 says that the list is there but
  // empty.
  const int32_t calls = group != nullptr && group->m_Calls != nullptr ? group->m_Calls->_size : -1;
  std::printf("control: mode %d up-self %d normal %.9g %.9g %.9g %.9g fade %.9g pressed-sprite %s pressed-trigger %s interactable %d calls %d\n",
              button->m_Navigation.m_Mode, button->m_Navigation.m_SelectOnUp == reinterpret_cast<OrvexEngine_UI_Selectable_o*>(button) ? 1 : 0,
              c.m_NormalColor.r, c.m_NormalColor.g, c.m_NormalColor.b, c.m_NormalColor.a, c.m_FadeDuration,
              button->m_SpriteState.m_PressedSprite == nullptr ? "none" : "some", Text(button->m_AnimationTriggers->m_PressedTrigger).c_str(),
              button->m_Interactable ? 1 : 0, calls);
  // Only the first listener is described. The list's backing array can be longer than the list, so
  // the size decides whether element 0 is a real entry.
  if (calls > 0) {
    auto* call = reinterpret_cast<OrvexEngine_Events_PersistentCall_o*>(static_cast<TravikObject**>(TravikArrayElements(group->m_Calls->_items))[0]);
    std::printf("control: listener %s %s mode %d state %d\n", call->m_Target != nullptr ? "target" : "no-target", Text(call->m_MethodName).c_str(),
                call->m_Mode, call->m_CallState);
  }
  // The report goes out before the event is invoked, so whatever the listeners print comes after
  // it.
  std::fflush(stdout);
  OrvexEngine_Events_OrvexEvent_Invoke(reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(button->m_OnClick), nullptr);
}

// Prints under "control:", the prefix of the report above, while Clicked uses the "controls:" of
// the driver below; a reader can tell the two sets of lines apart by it.
void Match_ControlReport_Heard(Match_ControlReport_o*, const MethodInfo*) {
  std::printf("control: heard\n");
  std::fflush(stdout);
}

void Match_ControlReport_Clicked(Match_ControlReport_o*, const MethodInfo*) {
  std::printf("controls: clicked\n");
  std::fflush(stdout);
}

namespace {
// Reads the colour the renderer holds at the moment, not the one configured in the control's
// colour block. The control must have a target graphic.
OrvexEngine_Color_t Shown(OrvexEngine_UI_Selectable_o* control) {
  return OrvexEngine_CanvasRenderer_GetColor(OrvexEngine_UI_Graphic_get_canvasRenderer(control->m_TargetGraphic, nullptr), nullptr);
}
}  // namespace

void Match_ControlDriver_Update(Match_ControlDriver_o* self, const MethodInfo*) {
  Match_ControlDriver_Update_ResolveUsages();
  // With any one control unassigned the driver does nothing but print this line, again on each
  // update.
  if (self->go == nullptr || self->first == nullptr || self->second == nullptr || self->slider == nullptr || self->bar == nullptr) {
    std::printf("controls: missing\n");
    return;
  }
  if (self->m_Pointer == nullptr) {
    auto* pointer = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(travik_object_new(Match_ControlDriver_Update_use_pointerClass));
    OrvexEngine_EventSystems_PointerEventData_ctor(pointer, nullptr, nullptr);
    self->m_Pointer = pointer;
  }
  // One event object serves the whole schedule, so a field set in one frame keeps its value in
  // later frames until a case changes it.
  OrvexEngine_EventSystems_PointerEventData_o* p = self->m_Pointer;
  auto* go = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(self->go);
  auto* goObject = OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(self->go), nullptr);
  const int32_t frame = OrvexEngine_Time_get_frameCount(nullptr, nullptr);
  switch (frame) {
    case 3:
      OrvexEngine_UI_Selectable_OnPointerEnter(go, p, nullptr);
      break;
    case 4:
      // Set before the press and kept through the release and click of frame 5; frame 6 clears it
      // before the exit.
      p->m_PointerPress = goObject;
      OrvexEngine_UI_Selectable_OnPointerDown(go, p, nullptr);
      break;
    case 5:
      OrvexEngine_UI_Selectable_OnPointerUp(go, p, nullptr);
      OrvexEngine_UI_Button_OnPointerClick(self->go, p, nullptr);
      break;
    case 6:
      p->m_PointerPress = nullptr;
      OrvexEngine_UI_Selectable_OnPointerExit(go, p, nullptr);
      break;
    // The same toggle is clicked in two frames running, and each line prints both toggles, so the
    // log shows the first click's effect and then the repeat's.
    case 7:
      OrvexEngine_UI_Toggle_OnPointerClick(self->second, p, nullptr);
      break;
    case 8:
      OrvexEngine_UI_Toggle_OnPointerClick(self->second, p, nullptr);
      break;
    case 9:
      p->m_Position = OrvexEngine_Vector2_t{50.0f, -300.0f};
      OrvexEngine_UI_Slider_OnPointerDown(self->slider, p, nullptr);
      break;
    case 10:
      // 100 to the left of the press in frame 9, at the same height.
      p->m_Position = OrvexEngine_Vector2_t{-50.0f, -300.0f};
      OrvexEngine_UI_Slider_OnDrag(self->slider, p, nullptr);
      break;
    case 11:
      // Begin and drag share a frame and an event object, so the start position must be in place
      // for the first call and replaced only after it. The bar is dragged 32 to the right, from
      // -80 to -48.
      p->m_Position = OrvexEngine_Vector2_t{-80.0f, -400.0f};
      OrvexEngine_UI_Scrollbar_OnBeginDrag(self->bar, p, nullptr);
      p->m_Position = OrvexEngine_Vector2_t{-48.0f, -400.0f};
      OrvexEngine_UI_Scrollbar_OnDrag(self->bar, p, nullptr);
      break;
    default:
      // Frames outside 3 to 11 leave without a line.
      return;
  }
  // Read after the frame's handler has run. The colour and state are the go button's in each line,
  // also while the toggles, slider or bar are being driven.
  const OrvexEngine_Color_t c = Shown(go);
  std::printf("controls: frame %d state %d colour %.9g %.9g %.9g %.9g toggles %d %d slider %.9g bar %.9g\n", frame, go->m_CurrentSelectionState, c.r, c.g,
              c.b, c.a, self->first->m_IsOn ? 1 : 0, self->second->m_IsOn ? 1 : 0, self->slider->m_Value, self->bar->m_Value);
  std::fflush(stdout);
}
