// The UI's change-detecting setters: each stores the new value only when it differs from the stored
// one by the value's own equality, and answers whether it stored.
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "ValueHelpers.h"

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

// Both null, or a stored value whose own (virtual) Equals takes the new one: no change. Engine objects
// compare by the engine's rule, so a destroyed stored object equals a new null.
bool OrvexEngine_UI_SetPropertyUtility_SetClass_System_Object(TravikObject*, TravikObject** currentValue, TravikObject* newValue,
                                                             const MethodInfo*) {
  OrvexEngine_UI_SetPropertyUtility_SetClass_ResolveUsages();
  TravikObject* current = *currentValue;
  if (current == nullptr && newValue == nullptr) return false;
  if (current != nullptr) {
    const MethodInfo* equals = travik_object_get_virtual_method(current, OrvexEngine_UI_SetPropertyUtility_SetClass_use_equals);
    if (reinterpret_cast<bool (*)(TravikObject*, TravikObject*, const MethodInfo*)>(equals->methodPointer)(current, newValue, equals))
      return false;
  }
  *currentValue = newValue;
  return true;
}
