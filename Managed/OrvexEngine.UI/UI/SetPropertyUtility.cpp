// The UI's change-detecting setters: each stores the new value only when it differs from the stored
// one by the value's own equality, and answers whether it stored.
#include "GenericArguments.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "ValueHelpers.h"
#include "vm/Class.h"
#include "vm/Exception.h"

using namespace orvex_engine;

namespace {

template <class T, class Equal>
bool Store(T* currentValue, const T& newValue, Equal&& equal) {
  if (equal(*currentValue, newValue)) return false;
  *currentValue = newValue;
  return true;
}

}  // namespace

// The four channels compared as they are: a NaN channel never equals, so it is always stored.
bool OrvexEngine_UI_SetPropertyUtility_SetColor(TravikObject*, OrvexEngine_Color_t* currentValue, OrvexEngine_Color_t newValue,
                                               const MethodInfo*) {
  return Store(currentValue, newValue, [](const OrvexEngine_Color_t& a, const OrvexEngine_Color_t& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  });
}

bool OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Boolean(TravikObject*, bool* currentValue, bool newValue, const MethodInfo*) {
  return Store(currentValue, newValue, [](bool a, bool b) { return a == b; });
}
bool OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Int32(TravikObject*, int32_t* currentValue, int32_t newValue,
                                                             const MethodInfo*) {
  return Store(currentValue, newValue, [](int32_t a, int32_t b) { return a == b; });
}
// The float's own equality holds two NaNs equal: a NaN set again is no change.
bool OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Single(TravikObject*, float* currentValue, float newValue, const MethodInfo*) {
  return Store(currentValue, newValue, [](float a, float b) { return FloatEquals(a, b); });
}
bool OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_Vector2(TravikObject*, OrvexEngine_Vector2_t* currentValue,
                                                                    OrvexEngine_Vector2_t newValue, const MethodInfo*) {
  OrvexEngine_UI_SetPropertyUtility_SetStruct_ResolveUsages();
  return Store(currentValue, newValue, [](OrvexEngine_Vector2_t a, OrvexEngine_Vector2_t b) {
    return OrvexEngine_Vector2_Equals(&a, travik_value_box(OrvexEngine_UI_SetPropertyUtility_SetStruct_use_vectorClass, &b), nullptr);
  });
}

// The controls' records compare by their own typed equality.
bool OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_UI_ColorBlock(TravikObject*, OrvexEngine_UI_ColorBlock_t* currentValue,
                                                                          OrvexEngine_UI_ColorBlock_t newValue, const MethodInfo*) {
  return Store(currentValue, newValue, [](OrvexEngine_UI_ColorBlock_t a, OrvexEngine_UI_ColorBlock_t b) {
    return OrvexEngine_UI_ColorBlock_Equals(&a, b, nullptr);
  });
}
bool OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_UI_Navigation(TravikObject*, OrvexEngine_UI_Navigation_t* currentValue,
                                                                          OrvexEngine_UI_Navigation_t newValue, const MethodInfo*) {
  return Store(currentValue, newValue, [](OrvexEngine_UI_Navigation_t a, OrvexEngine_UI_Navigation_t b) {
    return OrvexEngine_UI_Navigation_Equals(&a, b, nullptr);
  });
}
bool OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_UI_SpriteState(TravikObject*, OrvexEngine_UI_SpriteState_t* currentValue,
                                                                           OrvexEngine_UI_SpriteState_t newValue, const MethodInfo*) {
  return Store(currentValue, newValue, [](OrvexEngine_UI_SpriteState_t a, OrvexEngine_UI_SpriteState_t b) {
    return OrvexEngine_UI_SpriteState_Equals(&a, b, nullptr);
  });
}

// For class types that offer typed equality for their own kind: the stored value's implementation of
// that equality for T decides. The shared body learns T from its method record and finds the interface
// instance for it; a stored null has no equality to ask.
bool OrvexEngine_UI_SetPropertyUtility_SetEquatable_System_Object(TravikObject*, TravikObject** currentValue, TravikObject* newValue,
                                                                 const MethodInfo* method) {
  OrvexEngine_UI_SetPropertyUtility_SetEquatable_ResolveUsages();
  TravikObject* current = *currentValue;
  if (current == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikClass* definition =
      travik::vm::Class::GetGenericTypeDefinition(OrvexEngine_UI_SetPropertyUtility_SetEquatable_use_equatableClass->genericClass);
  const TravikType* argument = TypeArgumentClass(method)->byValueType;
  TravikClass* equatable = travik::vm::Class::GetGenericInstance(definition, &argument, 1);
  travik::vm::Class::Init(equatable);
  const MethodInfo* equals =
      travik_object_get_virtual_method(current, travik::vm::Class::GetMethodFromName(equatable, "Equals", 1));
  if (travik::CallMethodBody<bool>(equals, current, newValue)) return false;
  *currentValue = newValue;
  return true;
}

// Both null, or a stored value whose own (virtual) Equals takes the new one: no change. Engine objects
// compare by the engine's rule, so a destroyed stored object equals a new null.
bool OrvexEngine_UI_SetPropertyUtility_SetClass_System_Object(TravikObject*, TravikObject** currentValue, TravikObject* newValue,
                                                             const MethodInfo*) {
  OrvexEngine_UI_SetPropertyUtility_SetClass_ResolveUsages();
  TravikObject* current = *currentValue;
  if (current == nullptr && newValue == nullptr) return false;
  if (current != nullptr) {
    const MethodInfo* equals = travik_object_get_virtual_method(current, OrvexEngine_UI_SetPropertyUtility_SetClass_use_equals);
    if (travik::CallMethodBody<bool>(equals, current, newValue)) return false;
  }
  *currentValue = newValue;
  return true;
}
