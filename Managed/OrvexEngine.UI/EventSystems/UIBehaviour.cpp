// The UI components' base: the engine's component messages reach these empty handlers unless a
// component overrides them; the liveness tests are the engine's own.
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using UIBehaviour = OrvexEngine_EventSystems_UIBehaviour_o;

void OrvexEngine_EventSystems_UIBehaviour_ctor(UIBehaviour* self, const MethodInfo*) { OrvexEngine_MonoBehaviour_ctor(self, nullptr); }
void OrvexEngine_EventSystems_UIBehaviour_Awake(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_OnEnable(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_Start(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_OnDisable(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_OnDestroy(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_OnRectTransformDimensionsChange(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_OnBeforeTransformParentChanged(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_OnTransformParentChanged(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_OnDidApplyAnimationProperties(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_OnCanvasGroupChanged(UIBehaviour*, const MethodInfo*) {}
void OrvexEngine_EventSystems_UIBehaviour_OnCanvasHierarchyChanged(UIBehaviour*, const MethodInfo*) {}

bool OrvexEngine_EventSystems_UIBehaviour_IsActive(UIBehaviour* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return OrvexEngine_Behaviour_get_isActiveAndEnabled(self, nullptr);
}

// Engine-object equality: a component whose native side is gone equals null though the reference is held.
bool OrvexEngine_EventSystems_UIBehaviour_IsDestroyed(UIBehaviour* self, const MethodInfo*) {
  return OrvexEngine_Object_op_Equality(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self), nullptr, nullptr);
}
