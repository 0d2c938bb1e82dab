// The UI graphics' test classes: what the recording element and the tween sinks heard goes to
// UIGraphicScriptState.h.
#include "BridgeScripts.h"
#include "UIGraphicScriptState.h"
#include "vm/Exception.h"

using bridge_test::g_ElementCalls;

void Bridge_UI_RecordingElement_ctor(Bridge_UI_RecordingElement_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// The order matters: the call is logged first, then the requeue result, and the throw comes last,
// so an element that throws still leaves its line. Neither flag is cleared here, so both act again
// at each stage.
void Bridge_UI_RecordingElement_Rebuild(Bridge_UI_RecordingElement_o* self, int32_t executing, const MethodInfo*) {
  Bridge_UI_RecordingElement_Rebuild_ResolveUsages();
  // The stage goes in as its bare number: a layout pass gives 0 to 2 and a graphic pass 3 and 4,
  // so element 7 queued for graphics logs "7 rebuild 3", then "7 rebuild 4".
  g_ElementCalls.push_back(std::to_string(self->m_Id) + " rebuild " + std::to_string(executing));
  if (self->m_RequeueInRebuild) {
    // The Try form reports a refusal as false, which becomes part of the log: element 3, asking
    // from inside stage 3, adds "3 refused".
    const bool queued =
        OrvexEngine_UI_CanvasUpdateRegistry_TryRegisterCanvasElementForGraphicRebuild(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
    g_ElementCalls.push_back(std::to_string(self->m_Id) + (queued ? " requeued" : " refused"));
  }
  if (self->m_Throw) {
    TravikException* error = travik::vm::Exception::Get("System", "InvalidOperationException", nullptr);
    error->message = Bridge_UI_RecordingElement_Rebuild_use_failure;
    travik::vm::Exception::Raise(error);
  }
}

// Null when the test made the element without a game object.
OrvexEngine_Transform_o* Bridge_UI_RecordingElement_get_transform(Bridge_UI_RecordingElement_o* self, const MethodInfo*) { return self->m_Transform; }
void Bridge_UI_RecordingElement_LayoutComplete(Bridge_UI_RecordingElement_o* self, const MethodInfo*) {
  g_ElementCalls.push_back(std::to_string(self->m_Id) + " layout done");
}
void Bridge_UI_RecordingElement_GraphicUpdateComplete(Bridge_UI_RecordingElement_o* self, const MethodInfo*) {
  g_ElementCalls.push_back(std::to_string(self->m_Id) + " graphic done");
}
// A plain flag, so a test can pose an element as destroyed while the object stays alive to hear
// its "graphic done" notice.
bool Bridge_UI_RecordingElement_IsDestroyed(Bridge_UI_RecordingElement_o* self, const MethodInfo*) { return self->m_Destroyed; }

// Building on the maskable graphic gives tests the cull event and mask fields as well as the basic
// graphic.
void Bridge_UI_BareGraphic_ctor(Bridge_UI_BareGraphic_o* self, const MethodInfo*) { OrvexEngine_UI_MaskableGraphic_ctor(self, nullptr); }
void Bridge_UI_PlainBehaviour_ctor(Bridge_UI_PlainBehaviour_o* self, const MethodInfo*) { OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr); }

using HookedElement = Bridge_UI_HookedLayoutElement_o;
void Bridge_UI_HookedLayoutElement_ctor(HookedElement* self, const MethodInfo*) { OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr); }
void Bridge_UI_HookedLayoutElement_CalculateLayoutInputHorizontal(HookedElement*, const MethodInfo*) {
  // Calling an empty std::function throws std::bad_function_call, so tests that set no hook depend
  // on this check.
  if (bridge_test::g_LayoutInputHook) bridge_test::g_LayoutInputHook();
}
void Bridge_UI_HookedLayoutElement_CalculateLayoutInputVertical(HookedElement*, const MethodInfo*) {}
float Bridge_UI_HookedLayoutElement_get_minWidth(HookedElement*, const MethodInfo*) { return -1.0f; }
// The one size a test can vary; the other sizes are fixed at -1.
float Bridge_UI_HookedLayoutElement_get_preferredWidth(HookedElement* self, const MethodInfo*) { return self->m_Width; }
float Bridge_UI_HookedLayoutElement_get_flexibleWidth(HookedElement*, const MethodInfo*) { return -1.0f; }
float Bridge_UI_HookedLayoutElement_get_minHeight(HookedElement*, const MethodInfo*) { return -1.0f; }
float Bridge_UI_HookedLayoutElement_get_preferredHeight(HookedElement*, const MethodInfo*) { return -1.0f; }
float Bridge_UI_HookedLayoutElement_get_flexibleHeight(HookedElement*, const MethodInfo*) { return -1.0f; }
int32_t Bridge_UI_HookedLayoutElement_get_layoutPriority(HookedElement*, const MethodInfo*) { return 0; }

void Bridge_UI_DimensionsHook_ctor(Bridge_UI_DimensionsHook_o* self, const MethodInfo*) { OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr); }
void Bridge_UI_DimensionsHook_OnRectTransformDimensionsChange(Bridge_UI_DimensionsHook_o*, const MethodInfo*) {
  if (bridge_test::g_DimensionsHook) bridge_test::g_DimensionsHook();
}

void Bridge_UI_Sinks_OnColor(TravikObject*, OrvexEngine_Color_t value, const MethodInfo*) { bridge_test::g_TweenColors.push_back(value); }
// Values are appended in the order sent and never cleared here, so each test empties the list
// first. A tween from 0 to 10 over 1 second, in 0.25 second frames, leaves 2.5, 5, 7.5, 10, 10.
void Bridge_UI_Sinks_OnFloat(TravikObject*, float value, const MethodInfo*) { bridge_test::g_TweenFloats.push_back(value); }
// One entry per event, not per update: a graphic that moves while already culled adds nothing.
void Bridge_UI_Sinks_OnCull(TravikObject*, bool value, const MethodInfo*) { bridge_test::g_CullChanges.push_back(value); }
