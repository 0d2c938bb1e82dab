// Bodies of the script-field test scripts: the serialization callbacks count their calls.
#include "ScriptFieldScripts.h"

namespace script_field_test {
int gBeforeSerializeCalls = 0;
int gAfterDeserializeCalls = 0;
}  // namespace script_field_test

void Fields_Tests_Receiver_OnBeforeSerialize(Fields_Tests_Receiver_o*, const MethodInfo*) {
  ++script_field_test::gBeforeSerializeCalls;
}
void Fields_Tests_Receiver_OnAfterDeserialize(Fields_Tests_Receiver_o*, const MethodInfo*) {
  ++script_field_test::gAfterDeserializeCalls;
}
