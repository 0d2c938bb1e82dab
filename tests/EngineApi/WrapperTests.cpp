// The internal-call wrappers: one slot each, resolved by name on the first call; an unregistered native
// raises MissingMethodException with the full signature and a later call looks again.
#include <gtest/gtest.h>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "tests/Common/FreshProcess.h"

using namespace engine_api_test;

namespace {

int g_Calls = 0;
TravikArray* CountCall(System_Type_o*) {
  ++g_Calls;
  return nullptr;
}

// The wrapper's first calls: a wrapper resolves its native once for the process, so these run in a fresh
// copy of the program, where no earlier test or round has resolved it.
void AMissingNativeRaisesThenALaterCallLooksAgain() {
  EnsureStarted();
  // Registering null takes the name out of the registry; nothing else calls this wrapper.
  ScriptingAddInternalCall("OrvexEngine.Object::FindSceneObjectsOfType", nullptr);
  const char* expected = "System.MissingMethodException: OrvexEngine.Object::FindSceneObjectsOfType(System.Type)";
  EXPECT_EQ(expected, Raised([] { OrvexEngine_Object_FindSceneObjectsOfType(nullptr, nullptr, nullptr); }));
  EXPECT_EQ(expected, Raised([] { OrvexEngine_Object_FindSceneObjectsOfType(nullptr, nullptr, nullptr); }));
  // Registered under the name before "(", the native serves the full signature from now on.
  ScriptingAddInternalCall("OrvexEngine.Object::FindSceneObjectsOfType", reinterpret_cast<const void*>(&CountCall));
  EXPECT_EQ("", Raised([] { OrvexEngine_Object_FindSceneObjectsOfType(nullptr, nullptr, nullptr); }));
  EXPECT_EQ(1, g_Calls);
  // Resolved once: taking the name out again changes nothing for this wrapper.
  ScriptingAddInternalCall("OrvexEngine.Object::FindSceneObjectsOfType", nullptr);
  OrvexEngine_Object_FindSceneObjectsOfType(nullptr, nullptr, nullptr);
  EXPECT_EQ(2, g_Calls);
}

TEST(WrapperTest, AMissingNativeRaisesWithTheSignatureAndALaterCallLooksAgain) {
  ExpectPassesInAFreshProcess(&AMissingNativeRaisesThenALaterCallLooksAgain);
}

}  // namespace
