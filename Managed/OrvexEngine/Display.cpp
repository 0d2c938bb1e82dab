// The display list: the engine replaces it whenever the screens change and then tells scripts through
// the callback.
#include "OrvexEngine.h"
#include "mscorlib/System/DelegateChain.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

OrvexEngine_Display_StaticFields* Statics(TravikClass* displayClass) {
  return static_cast<OrvexEngine_Display_StaticFields*>(displayClass->staticFields);
}

OrvexEngine_Display_o* NewDisplay(TravikClass* displayClass, intptr_t nativeDisplay) {
  auto* display = reinterpret_cast<OrvexEngine_Display_o*>(travik_object_new(displayClass));
  OrvexEngine_Display_ctor_Native(display, nativeDisplay, nullptr);
  return display;
}

}  // namespace

void OrvexEngine_Display_ctor(OrvexEngine_Display_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->nativeDisplay = 0;
}

void OrvexEngine_Display_ctor_Native(OrvexEngine_Display_o* self, intptr_t nativeDisplay, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->nativeDisplay = nativeDisplay;
}

void OrvexEngine_Display_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_Display_cctor_ResolveUsages();
  TravikClass* displayClass = OrvexEngine_Display_cctor_use_displayClass;
  auto* display = reinterpret_cast<OrvexEngine_Display_o*>(travik_object_new(displayClass));
  OrvexEngine_Display_ctor(display, nullptr);
  TravikArray* displays = travik_array_new(displayClass, 1);
  static_cast<OrvexEngine_Display_o**>(TravikArrayElements(displays))[0] = display;
  OrvexEngine_Display_StaticFields* statics = Statics(displayClass);
  statics->displays = displays;
  statics->_mainDisplay = display;
  statics->onDisplaysUpdated = nullptr;
}

// The new list is stored before its first element is read, so an empty list stays stored when the
// main display cannot be taken from it.
void OrvexEngine_Display_RecreateDisplayList(TravikObject*, TravikArray* nativeDisplays, const MethodInfo*) {
  OrvexEngine_Display_RecreateDisplayList_ResolveUsages();
  TravikClass* displayClass = OrvexEngine_Display_RecreateDisplayList_use_displayClass;
  travik::vm::Runtime::RunStaticConstructor(displayClass);
  if (nativeDisplays == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t count = static_cast<int32_t>(nativeDisplays->length);
  TravikArray* displays = travik_array_new(displayClass, count);
  OrvexEngine_Display_StaticFields* statics = Statics(displayClass);
  statics->displays = displays;
  const auto* pointers = static_cast<const intptr_t*>(TravikArrayElements(nativeDisplays));
  for (int32_t i = 0; i < count; ++i)
    static_cast<OrvexEngine_Display_o**>(TravikArrayElements(displays))[i] = NewDisplay(displayClass, pointers[i]);
  if (count == 0) travik::vm::Exception::RaiseIndexOutOfRangeException();
  statics->_mainDisplay = static_cast<OrvexEngine_Display_o**>(TravikArrayElements(displays))[0];
}

void OrvexEngine_Display_FireDisplaysUpdated(TravikObject*, const MethodInfo*) {
  OrvexEngine_Display_FireDisplaysUpdated_ResolveUsages();
  TravikClass* displayClass = OrvexEngine_Display_FireDisplaysUpdated_use_displayClass;
  travik::vm::Runtime::RunStaticConstructor(displayClass);
  if (OrvexEngine_Display_DisplaysUpdatedHandler_o* handler = Statics(displayClass)->onDisplaysUpdated)
    OrvexEngine_Display_DisplaysUpdatedHandler_Invoke(handler, nullptr);
}

// Each entry of a combined handler in turn, earliest first: its code called with the target first, as
// every body takes it (null for a static method).
void OrvexEngine_Display_DisplaysUpdatedHandler_Invoke(OrvexEngine_Display_DisplaysUpdatedHandler_o* self, const MethodInfo*) {
  classlib::ForEachInvocation(self, [](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry);
  });
}
