// The layout group's property setter: a layout property stores a new value through it, and only a
// stored value marks the layout dirty, so setting a property to what it holds costs no rebuild.
#include "OrvexEngine.UI.h"
#include "TravikApi.h"
#include "vm/Exception.h"

// Until the layout system exists there is nothing to rebuild: the mark is only counted.
void OrvexEngine_UI_LayoutGroup_SetDirty(OrvexEngine_UI_LayoutGroup_o* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->m_DirtyMarks = static_cast<int32_t>(static_cast<uint32_t>(self->m_DirtyMarks) + 1u);
}

namespace {

template <class T, class Set>
void SetAndMark(OrvexEngine_UI_LayoutGroup_o* self, T* currentValue, T newValue, Set set) {
  if (set(nullptr, currentValue, newValue, nullptr)) OrvexEngine_UI_LayoutGroup_SetDirty(self, nullptr);
}

}  // namespace

// Value types compare boxed; for these the shared setters' equality is the boxed one, two NaNs (alone
// or as a vector's component) included, so a NaN set again marks nothing.
void OrvexEngine_UI_LayoutGroup_SetProperty_System_Boolean(OrvexEngine_UI_LayoutGroup_o* self, bool* currentValue, bool newValue,
                                                          const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Boolean);
}
void OrvexEngine_UI_LayoutGroup_SetProperty_System_Int32(OrvexEngine_UI_LayoutGroup_o* self, int32_t* currentValue, int32_t newValue,
                                                        const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Int32);
}
void OrvexEngine_UI_LayoutGroup_SetProperty_System_Single(OrvexEngine_UI_LayoutGroup_o* self, float* currentValue, float newValue,
                                                         const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Single);
}
void OrvexEngine_UI_LayoutGroup_SetProperty_OrvexEngine_Vector2(OrvexEngine_UI_LayoutGroup_o* self, OrvexEngine_Vector2_t* currentValue,
                                                               OrvexEngine_Vector2_t newValue, const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_Vector2);
}
// An enumeration's boxed equality is its underlying value's.
void OrvexEngine_UI_LayoutGroup_SetProperty_OrvexEngine_TextAnchor(OrvexEngine_UI_LayoutGroup_o* self, int32_t* currentValue,
                                                                  int32_t newValue, const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Int32);
}
// References follow the class setter's rule: two nulls, or a stored value equal by its own Equals, are
// no change.
void OrvexEngine_UI_LayoutGroup_SetProperty_System_Object(OrvexEngine_UI_LayoutGroup_o* self, TravikObject** currentValue,
                                                         TravikObject* newValue, const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetClass_System_Object);
}
