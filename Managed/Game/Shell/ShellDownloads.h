#pragma once
// What the two downloads of the shell share: the request address's time stamp, and the analytics
// parameters they send.
#include "ShellSupport.h"

namespace game_shell {

// Seconds from 1970-01-01 00:00 to the local clock's now, fraction included, in the double's default
// text form: every request gets an address of its own.
inline TravikString* SecondsSinceEpochText() {
  System_DateTime_t epoch;
  System_DateTime_ctor_Parts(&epoch, 1970, 1, 1, 0, 0, 0, 0, nullptr);
  const System_TimeSpan_t since = System_DateTime_op_Subtraction(nullptr, Now(), epoch, nullptr);
  double seconds = static_cast<double>(since._ticks) / 1e7;
  return System_Double_ToString(&seconds, nullptr);
}

inline System_Collections_Generic_Dictionary_2_System_String_System_Object_o* OneParameter(TravikClass* parametersClass, TravikString* key,
                                                                                           TravikString* value) {
  auto* parameters = reinterpret_cast<Dict*>(travik::vm::Object::New(parametersClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(AsMap(parameters), nullptr);
  Store(parameters, key, AsObject(value));
  return reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_Object_o*>(parameters);
}

inline bool NoError(TravikString* error) { return error == nullptr || error->length == 0; }

}  // namespace game_shell
