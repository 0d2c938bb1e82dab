// Bodies of the script-field test scripts: the serialization callbacks count their calls.
#include "ScriptFieldScripts.h"
#include "Runtime/Mono/Fields/GUIStyle.h"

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

namespace script_field_test {
int gStyleAfterDeserializeCalls = 0;
}  // namespace script_field_test

// A style record of its own, as the engine's style constructor makes one; the tests never free it.
void Fields_Tests_CountingStyle_ctor(Fields_Tests_CountingStyle_o* self, const MethodInfo*) {
  self->m_Ptr = reinterpret_cast<intptr_t>(new GUIStyle());
}
void Fields_Tests_CountingStyle_InternalOnAfterDeserialize(Fields_Tests_CountingStyle_o*, const MethodInfo*) {
  ++script_field_test::gStyleAfterDeserializeCalls;
}
