// The behaviour's script-facing forms over its engine calls, the engine's exception class and the
// attributes scripts put on fields and classes (their constructors only store their arguments).
#include "OrvexEngine.h"
#include "mscorlib.h"

namespace {

// Script-facing members here either forward to an engine call or fill in a new object's fields.
// Constructors run their base constructor first and store their arguments afterwards, and the
// shorter attribute constructors delegate to the fullest one so that defaults are set in one
// place. The exception constructors each repeat the same sequence and end with this HResult, the
// standard code for an invalid pointer. The constant is written unsigned and cast because
// 0x80004003 exceeds the int32 range; as a signed value it is -2147467261.
constexpr int32_t kInvalidPointerHResult = static_cast<int32_t>(0x80004003u);

}  // namespace

// MonoBehaviour.

void OrvexEngine_MonoBehaviour_CancelInvoke_All(OrvexEngine_MonoBehaviour_o* self, const MethodInfo*) {
  // Takes no method name, so it covers every pending invoke of this behaviour; the matching query
  // below asks about all of them in the same way.
  OrvexEngine_MonoBehaviour_Internal_CancelInvokeAll(self, nullptr);
}
bool OrvexEngine_MonoBehaviour_IsInvoking_Any(OrvexEngine_MonoBehaviour_o* self, const MethodInfo*) {
  return OrvexEngine_MonoBehaviour_Internal_IsInvokingAll(self, nullptr);
}
OrvexEngine_Coroutine_o* OrvexEngine_MonoBehaviour_StartCoroutine_Routine(OrvexEngine_MonoBehaviour_o* self, TravikObject* routine,
                                                                          const MethodInfo*) {
  // The routine is passed on unchecked, and the returned coroutine is the handle that
  // StopCoroutine_Handle accepts.
  return OrvexEngine_MonoBehaviour_StartCoroutine_Auto(self, routine, nullptr);
}
OrvexEngine_Coroutine_o* OrvexEngine_MonoBehaviour_StartCoroutine_Name(OrvexEngine_MonoBehaviour_o* self, TravikString* methodName,
                                                                       const MethodInfo*) {
  // The first nullptr is the argument for the named method, meaning none; the second is the usual
  // trailing method info.
  return OrvexEngine_MonoBehaviour_StartCoroutine(self, methodName, nullptr, nullptr);
}
void OrvexEngine_MonoBehaviour_StopCoroutine_Routine(OrvexEngine_MonoBehaviour_o* self, TravikObject* routine, const MethodInfo*) {
  // Stopping by routine needs the same enumerator object that was started, while the form below
  // takes the coroutine handle. The two go to different engine calls and cannot be interchanged.
  OrvexEngine_MonoBehaviour_StopCoroutineViaEnumerator_Auto(self, routine, nullptr);
}
void OrvexEngine_MonoBehaviour_StopCoroutine_Handle(OrvexEngine_MonoBehaviour_o* self, OrvexEngine_Coroutine_o* routine,
                                                    const MethodInfo*) {
  OrvexEngine_MonoBehaviour_StopCoroutine_Auto(self, routine, nullptr);
}

// OrvexException: the HResult is set after the base constructor, whatever that stored.

void OrvexEngine_OrvexException_ctor(OrvexEngine_OrvexException_o* self, const MethodInfo*) {
  // The default message is read from a resolved usage, so this has to come before the assignment
  // below. The other constructors take their message from the caller and need no resolving.
  OrvexEngine_OrvexException_ctor_ResolveUsages();
  System_Exception_ctor(self, nullptr);
  // The field is written directly after the base constructor, so the default text replaces
  // whatever message that left.
  self->message = OrvexEngine_OrvexException_ctor_use_defaultMessage;
  self->hresult = kInvalidPointerHResult;
}
void OrvexEngine_OrvexException_ctor_Message(OrvexEngine_OrvexException_o* self, TravikString* message, const MethodInfo*) {
  System_Exception_ctor(self, nullptr);
  // The message is stored as given: a null one stays null and is not replaced by the default text.
  self->message = message;
  self->hresult = kInvalidPointerHResult;
}
void OrvexEngine_OrvexException_ctor_Inner(OrvexEngine_OrvexException_o* self, TravikString* message,
                                           System_Exception_o* innerException, const MethodInfo*) {
  System_Exception_ctor(self, nullptr);
  self->message = message;
  // The inner exception is stored directly because the parameterless base constructor has no way
  // to receive it. Null is accepted and means no inner cause.
  self->innerException = innerException;
  self->hresult = kInvalidPointerHResult;
}

// Attributes.

void OrvexEngine_MultilineAttribute_ctor(OrvexEngine_MultilineAttribute_o* self, const MethodInfo*) {
  // The default is 3 lines. The base constructor is not called here, because the full form already
  // calls it and it should run once.
  OrvexEngine_MultilineAttribute_ctor_Lines(self, 3, nullptr);
}
void OrvexEngine_MultilineAttribute_ctor_Lines(OrvexEngine_MultilineAttribute_o* self, int32_t lines, const MethodInfo*) {
  OrvexEngine_PropertyAttribute_ctor(self, nullptr);
  // No range check is made, so zero or a negative count is stored as it is.
  self->lines = lines;
}
void OrvexEngine_SpaceAttribute_ctor(OrvexEngine_SpaceAttribute_o* self, const MethodInfo*) {
  // The default height is 8.0, set through the full form for the same reason as above.
  OrvexEngine_SpaceAttribute_ctor_Height(self, 8.0f, nullptr);
}
void OrvexEngine_SpaceAttribute_ctor_Height(OrvexEngine_SpaceAttribute_o* self, float height, const MethodInfo*) {
  OrvexEngine_PropertyAttribute_ctor(self, nullptr);
  self->height = height;
}
void OrvexEngine_Serialization_FormerlySerializedAsAttribute_ctor(OrvexEngine_Serialization_FormerlySerializedAsAttribute_o* self,
                                                                  TravikString* oldName, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
  // The old name is kept by reference and returned unchanged by the getter below.
  self->m_oldName = oldName;
}
TravikString* OrvexEngine_Serialization_FormerlySerializedAsAttribute_get_oldName(
    OrvexEngine_Serialization_FormerlySerializedAsAttribute_o* self, const MethodInfo*) {
  return self->m_oldName;
}
void OrvexEngine_RequireComponent_ctor(OrvexEngine_RequireComponent_o* self, System_Type_o* requiredComponent, const MethodInfo*) {
  // Unused slots are filled with null: one required type A gives A, null, null in the three
  // fields. Code reading them must therefore expect nulls.
  OrvexEngine_RequireComponent_ctor_Three(self, requiredComponent, nullptr, nullptr, nullptr);
}
void OrvexEngine_RequireComponent_ctor_Two(OrvexEngine_RequireComponent_o* self, System_Type_o* requiredComponent,
                                           System_Type_o* requiredComponent2, const MethodInfo*) {
  OrvexEngine_RequireComponent_ctor_Three(self, requiredComponent, requiredComponent2, nullptr, nullptr);
}
void OrvexEngine_RequireComponent_ctor_Three(OrvexEngine_RequireComponent_o* self, System_Type_o* requiredComponent,
                                             System_Type_o* requiredComponent2, System_Type_o* requiredComponent3,
                                             const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
  // The order of the arguments is kept in the fields. Duplicates and nulls are stored without a
  // check.
  self->m_Type0 = requiredComponent;
  self->m_Type1 = requiredComponent2;
  self->m_Type2 = requiredComponent3;
}
void OrvexEngine_DisallowMultipleComponent_ctor(OrvexEngine_DisallowMultipleComponent_o* self, const MethodInfo*) {
  // This attribute carries no data, so its presence on a class is the whole message. The same
  // holds for the one that follows.
  System_Attribute_ctor(self, nullptr);
}
void OrvexEngine_ExecuteInEditMode_ctor(OrvexEngine_ExecuteInEditMode_o* self, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
}
void OrvexEngine_MenuCommandAttribute_ctor(OrvexEngine_MenuCommandAttribute_o* self, TravikString* menuCommand, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
  self->menuCommand = menuCommand;
}

// Driven properties matter to the editor only, which locks them; the player records nothing.
void OrvexEngine_DrivenPropertyTracker_Add(OrvexEngine_DrivenPropertyTracker_t*, OrvexEngine_Object_o*, OrvexEngine_RectTransform_o*,
                                           int32_t, const MethodInfo*) {}
// Since Add records nothing, there is nothing to release here, and calls need not be paired in the
// player.
void OrvexEngine_DrivenPropertyTracker_Clear(OrvexEngine_DrivenPropertyTracker_t*, const MethodInfo*) {}

void OrvexEngine_AddComponentMenu_ctor(OrvexEngine_AddComponentMenu_o* self, TravikString* menuName, const MethodInfo*) {
  // Leaving out the order is the same as giving 0.
  OrvexEngine_AddComponentMenu_ctor_Order(self, menuName, 0, nullptr);
}
void OrvexEngine_AddComponentMenu_ctor_Order(OrvexEngine_AddComponentMenu_o* self, TravikString* menuName, int32_t order,
                                             const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
  // The menu name is stored without being parsed or checked, so a null or empty one is kept as it
  // is.
  self->m_AddComponentMenu = menuName;
  self->m_Ordering = order;
}
