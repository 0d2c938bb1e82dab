// The scripts' input: the managed forms over the input natives, the touch record's accessors, and the
// on-screen keyboard's handle, which owns a native keyboard record its finalizer frees.
#include "OrvexEngine.h"
#include "HandleFinalizer.h"
#include "KeyboardPlatforms.h"
#include "TravikApi.h"
#include "mscorlib.h"

using orvex_engine::ReleaseThenFinalize;

// Gives scripts keys, pointer, touches and the on-screen keyboard by forwarding to the input
// natives. Natives that yield a struct write it through a pointer, so the managed forms set up a
// zeroed local, pass its address and return it by value. The touch array is built from single
// GetTouch calls. The keyboard's Open forms all lead to one allocation and one constructor, which
// creates the native record that the finalizer later destroys.
int32_t OrvexEngine_Touch_get_fingerId(OrvexEngine_Touch_t* self, const MethodInfo*) { return self->m_FingerId; }
OrvexEngine_Vector2_t OrvexEngine_Touch_get_position(OrvexEngine_Touch_t* self, const MethodInfo*) {
  return self->m_Position;
}
int32_t OrvexEngine_Touch_get_tapCount(OrvexEngine_Touch_t* self, const MethodInfo*) { return self->m_TapCount; }
int32_t OrvexEngine_Touch_get_phase(OrvexEngine_Touch_t* self, const MethodInfo*) { return self->m_Phase; }
int32_t OrvexEngine_Touch_get_type(OrvexEngine_Touch_t* self, const MethodInfo*) { return self->m_Type; }

// Input keeps no static state of its own.
void OrvexEngine_Input_cctor(TravikObject*, const MethodInfo*) {}

bool OrvexEngine_Input_GetKey(TravikObject*, int32_t key, const MethodInfo*) {
  // The key enum arrives as its plain integer value and goes on unchanged to the integer form of
  // the native.
  return OrvexEngine_Input_GetKeyInt(nullptr, key, nullptr);
}
bool OrvexEngine_Input_GetKeyDown(TravikObject*, int32_t key, const MethodInfo*) {
  return OrvexEngine_Input_GetKeyDownInt(nullptr, key, nullptr);
}

OrvexEngine_Vector3_t OrvexEngine_Input_get_mousePosition(TravikObject*, const MethodInfo*) {
  // Zeroed before the call, so whatever the native might leave unwritten reads as 0 rather than as
  // stack garbage.
  OrvexEngine_Vector3_t value{};
  OrvexEngine_Input_INTERNAL_get_mousePosition(nullptr, &value, nullptr);
  return value;
}

OrvexEngine_Vector2_t OrvexEngine_Input_get_mouseScrollDelta(TravikObject*, const MethodInfo*) {
  OrvexEngine_Vector2_t value{};
  OrvexEngine_Input_INTERNAL_get_mouseScrollDelta(nullptr, &value, nullptr);
  return value;
}

OrvexEngine_Vector3_t OrvexEngine_Input_get_acceleration(TravikObject*, const MethodInfo*) {
  OrvexEngine_Vector3_t value{};
  OrvexEngine_Input_INTERNAL_get_acceleration(nullptr, &value, nullptr);
  return value;
}

OrvexEngine_Touch_t OrvexEngine_Input_GetTouch(TravikObject*, int32_t index, const MethodInfo*) {
  // The index is not checked here; it goes to the native as given. The record starts out zeroed
  // for the same reason as the vectors above.
  OrvexEngine_Touch_t touch{};
  OrvexEngine_Input_INTERNAL_CALL_GetTouch(nullptr, index, &touch, nullptr);
  return touch;
}

// The count is read once: the array has that many elements even when it is below 1.
TravikArray* OrvexEngine_Input_get_touches(TravikObject*, const MethodInfo*) {
  OrvexEngine_Input_get_touches_ResolveUsages();
  const int32_t count = OrvexEngine_Input_get_touchCount(nullptr, nullptr);
  // The clamp keeps a negative count away from the allocation: -1 gives an array of 0 elements,
  // and the loop below doesn't run because 0 < -1 is false. A count of 3 gives 3 elements, filled
  // from touches 0 to 2.
  TravikArray* touches = travik_array_new(OrvexEngine_Input_get_touches_use_touchClass, count < 1 ? 0 : count);
  // Touches are value records stored inline in the array, so the element memory is indexed as
  // Touch_t, not as object pointers.
  for (int32_t i = 0; i < count; ++i)
    static_cast<OrvexEngine_Touch_t*>(TravikArrayElements(touches))[i] = OrvexEngine_Input_GetTouch(nullptr, i, nullptr);
  return touches;
}

// A constant answer: no native or platform is asked.
bool OrvexEngine_Input_get_touchSupported(TravikObject*, const MethodInfo*) { return true; }

void OrvexEngine_Input_set_compositionCursorPos(TravikObject*, OrvexEngine_Vector2_t value, const MethodInfo*) {
  // The native takes a pointer; this is the address of the by-value parameter, valid just until
  // the call returns.
  OrvexEngine_Input_INTERNAL_set_compositionCursorPos(nullptr, &value, nullptr);
}

void OrvexEngine_TouchScreenKeyboard_ctor(OrvexEngine_TouchScreenKeyboard_o* self, TravikString* text,
                                          int32_t keyboardType, bool autocorrection, bool multiline, bool secure,
                                          bool alert, TravikString* textPlaceholder, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  // The options travel as one block of unsigned fields, while the two strings are passed beside
  // it. Starting from zero leaves no field undefined if the struct has more than are set here.
  OrvexEngine_TouchScreenKeyboard_InternalConstructorHelperArguments_t arguments{};
  // The cast keeps the bits: a negative type such as -1 would arrive as 4294967295.
  arguments.keyboardType = static_cast<uint32_t>(keyboardType);
  // Each flag is widened to exactly 1 or 0, since the block holds whole unsigned fields, not
  // bools.
  arguments.autocorrection = autocorrection ? 1u : 0u;
  arguments.multiline = multiline ? 1u : 0u;
  arguments.secure = secure ? 1u : 0u;
  arguments.alert = alert ? 1u : 0u;
  // The block lives on this stack frame, so its address is good for the length of this call alone.
  OrvexEngine_TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(self, &arguments, text, textPlaceholder,
                                                                               nullptr);
}

void OrvexEngine_TouchScreenKeyboard_Finalize(OrvexEngine_TouchScreenKeyboard_o* self, const MethodInfo*) {
  // Destroys the native record the constructor asked for. If that raises, the base finalizer still
  // runs before the exception goes on.
  ReleaseThenFinalize(self, [self] { OrvexEngine_TouchScreenKeyboard_Destroy(self, nullptr); });
}

bool OrvexEngine_TouchScreenKeyboard_get_isSupported(TravikObject*, const MethodInfo*) {
  // The platform is asked on each call and nothing is cached; which platforms count is decided in
  // IsKeyboardPlatform.
  return orvex_engine::IsKeyboardPlatform(OrvexEngine_Application_get_platform(nullptr, nullptr));
}

OrvexEngine_TouchScreenKeyboard_o* OrvexEngine_TouchScreenKeyboard_Open(TravikObject*, TravikString* text,
                                                                        int32_t keyboardType, bool autocorrection,
                                                                        bool multiline, bool secure, bool alert,
                                                                        TravikString* textPlaceholder,
                                                                        const MethodInfo*) {
  // Must precede the allocation, which reads the keyboard class from a use_ variable.
  OrvexEngine_TouchScreenKeyboard_Open_ResolveUsages();
  // Allocation and construction are separate steps here: the new object has no native record until
  // the constructor call below has run.
  auto* keyboard = reinterpret_cast<OrvexEngine_TouchScreenKeyboard_o*>(
      travik_object_new(OrvexEngine_TouchScreenKeyboard_Open_use_keyboardClass));
  OrvexEngine_TouchScreenKeyboard_ctor(keyboard, text, keyboardType, autocorrection, multiline, secure, alert,
                                       textPlaceholder, nullptr);
  return keyboard;
}

OrvexEngine_TouchScreenKeyboard_o* OrvexEngine_TouchScreenKeyboard_Open_NoAlert(TravikObject*, TravikString* text,
                                                                                int32_t keyboardType,
                                                                                bool autocorrection, bool multiline,
                                                                                bool secure, const MethodInfo*) {
  // The shorter forms fill in the missing arguments and go through the full Open. Here alert is
  // false, and the placeholder is a string object rather than null.
  return OrvexEngine_TouchScreenKeyboard_Open(nullptr, text, keyboardType, autocorrection, multiline, secure, false,
                                              travik_string_new(""), nullptr);
}

OrvexEngine_TouchScreenKeyboard_o* OrvexEngine_TouchScreenKeyboard_Open_NotSecure(TravikObject*, TravikString* text,
                                                                                  int32_t keyboardType,
                                                                                  bool autocorrection,
                                                                                  bool multiline, const MethodInfo*) {
  // The two false values are secure and then alert; both are bools, so swapping them would compile
  // without complaint.
  return OrvexEngine_TouchScreenKeyboard_Open(nullptr, text, keyboardType, autocorrection, multiline, false, false,
                                              travik_string_new(""), nullptr);
}
