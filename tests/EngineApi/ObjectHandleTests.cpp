// The engine object handle: its comparison and truth rules over unbound, live and destroyed handles, and
// the operations that forward to the engine with fixed defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "vm/Array.h"
#include "vm/Object.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace {

class ObjectHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }

  // A handle in the state the engine leaves it: ID and cached pointer as given.
  static OrvexEngine_Object_o* Handle(int32_t instanceID, intptr_t cachedPtr) {
    auto* handle = reinterpret_cast<OrvexEngine_Object_o*>(travik::vm::Object::New(Class("OrvexEngine", "Object")));
    OrvexEngine_Object_ctor(handle, nullptr);
    handle->m_InstanceID = instanceID;
    handle->m_CachedPtr = cachedPtr;
    return handle;
  }

  static void CheckShortForms();
};

TEST_F(ObjectHandleTest, ComparisonAndTruthFollowTheNullAndLivenessRules) {
  OrvexEngine_Object_o* unbound = Handle(0, 0);
  OrvexEngine_Object_o* live = Handle(7, 0x1000);
  OrvexEngine_Object_o* sameObject = Handle(7, 0x1000);
  OrvexEngine_Object_o* destroyed = Handle(7, 0);  // the same object after destruction
  OrvexEngine_Object_o* otherDestroyed = Handle(9, 0);
  struct Case {
    const char* what;
    OrvexEngine_Object_o* lhs;
    OrvexEngine_Object_o* rhs;
    bool equal;
  };
  const Case cases[] = {
      {"null and null", nullptr, nullptr, true},
      {"live and null", live, nullptr, false},
      {"null and live", nullptr, live, false},
      {"destroyed and null", destroyed, nullptr, true},
      {"unbound and null", unbound, nullptr, true},
      {"two handles of one object", live, sameObject, true},
      {"live and destroyed handles of one ID", live, destroyed, true},
      {"two destroyed handles of different IDs", destroyed, otherDestroyed, false},
      {"a destroyed handle and itself", destroyed, destroyed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.equal, OrvexEngine_Object_op_Equality(nullptr, c.lhs, c.rhs, nullptr));
    EXPECT_EQ(!c.equal, OrvexEngine_Object_op_Inequality(nullptr, c.lhs, c.rhs, nullptr));
    if (c.lhs != nullptr) {
      EXPECT_EQ(c.equal, OrvexEngine_Object_Equals(c.lhs, reinterpret_cast<TravikObject*>(c.rhs), nullptr));
    }
  }
  struct Truth {
    OrvexEngine_Object_o* handle;
    bool truth;
  };
  for (const Truth& t : {Truth{nullptr, false}, Truth{unbound, false}, Truth{live, true}, Truth{destroyed, false},
                         Truth{Handle(0, 0x2000), true}})
    EXPECT_EQ(t.truth, OrvexEngine_Object_op_Implicit(nullptr, t.handle, nullptr));

  // Anything that is not an engine object counts as null.
  TravikObject* text = reinterpret_cast<TravikObject*>(travik::vm::String::New("text"));
  EXPECT_FALSE(OrvexEngine_Object_Equals(live, text, nullptr));
  EXPECT_TRUE(OrvexEngine_Object_Equals(destroyed, text, nullptr));
  EXPECT_FALSE(OrvexEngine_Object_Equals(live, nullptr, nullptr));
  // A handle of a derived class is an engine object.
  auto* component = reinterpret_cast<OrvexEngine_Object_o*>(travik::vm::Object::New(Class("OrvexEngine", "Transform")));
  component->m_InstanceID = 7;
  component->m_CachedPtr = 0x1000;
  EXPECT_TRUE(OrvexEngine_Object_Equals(live, reinterpret_cast<TravikObject*>(component), nullptr));

  EXPECT_EQ(7, OrvexEngine_Object_GetHashCode(destroyed, nullptr));
  EXPECT_EQ(7, OrvexEngine_Object_GetInstanceID(destroyed, nullptr));
  EXPECT_EQ(0x1000, OrvexEngine_Object_GetCachedPointer(live, nullptr));
  EXPECT_EQ("System.NullReferenceException", Raised([] { OrvexEngine_Object_HasNativeObject(nullptr, nullptr, nullptr); }));
}

// Stand-ins for the engine's natives, recording what the managed side passes.
struct Recorded {
  static inline OrvexEngine_Object_o* object = nullptr;
  static inline float delay = -1.0f;
  static inline int destroyCalls = 0;
  static inline int immediateFlag = -1;
  static inline TravikArray* found = nullptr;
};
void RecordDestroy(OrvexEngine_Object_o* object, float delay) {
  Recorded::object = object;
  Recorded::delay = delay;
  ++Recorded::destroyCalls;
}
void RecordDestroyImmediate(OrvexEngine_Object_o* object, bool allowDestroyingAssets) {
  Recorded::object = object;
  Recorded::immediateFlag = allowDestroyingAssets ? 1 : 0;
}
TravikArray* ReturnFound(System_Type_o*) { return Recorded::found; }

// The recording calls replace process-wide registrations, and a wrapper keeps the function it first
// resolved, so the test runs in a child process: the tests after it in the same process still reach the
// engine's own calls.
TEST_F(ObjectHandleTest, ShortFormsPassTheirFixedDefaultsAndFindObjectOfTypeTakesTheFirst) {
  const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CheckShortForms();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, previousStyle);
}

void ObjectHandleTest::CheckShortForms() {
  // Registered again, a name keeps the later function; these wrappers have not resolved yet.
  ScriptingAddInternalCall("OrvexEngine.Object::Destroy", reinterpret_cast<const void*>(&RecordDestroy));
  ScriptingAddInternalCall("OrvexEngine.Object::DestroyObject", reinterpret_cast<const void*>(&RecordDestroy));
  ScriptingAddInternalCall("OrvexEngine.Object::DestroyImmediate", reinterpret_cast<const void*>(&RecordDestroyImmediate));
  ScriptingAddInternalCall("OrvexEngine.Object::FindObjectsOfType", reinterpret_cast<const void*>(&ReturnFound));
  OrvexEngine_Object_o* handle = Handle(3, 0x10);

  OrvexEngine_Object_Destroy_NoDelay(nullptr, handle, nullptr);
  EXPECT_EQ(handle, Recorded::object);
  EXPECT_EQ(0.0f, Recorded::delay);
  EXPECT_FALSE(std::signbit(Recorded::delay));
  OrvexEngine_Object_Destroy(nullptr, handle, 2.5f, nullptr);
  EXPECT_EQ(2.5f, Recorded::delay);
  Recorded::delay = -1.0f;
  OrvexEngine_Object_DestroyObject_NoDelay(nullptr, handle, nullptr);
  EXPECT_EQ(0.0f, Recorded::delay);
  EXPECT_EQ(3, Recorded::destroyCalls);
  OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, handle, nullptr);
  EXPECT_EQ(0, Recorded::immediateFlag);

  TravikClass* objectClass = Class("OrvexEngine", "Object");
  Recorded::found = travik::vm::Array::New(objectClass, 0);
  EXPECT_EQ(nullptr, OrvexEngine_Object_FindObjectOfType(nullptr, nullptr, nullptr));
  Recorded::found = travik::vm::Array::New(objectClass, 2);
  OrvexEngine_Object_o* second = Handle(4, 0x20);
  static_cast<OrvexEngine_Object_o**>(TravikArrayElements(Recorded::found))[0] = handle;
  static_cast<OrvexEngine_Object_o**>(TravikArrayElements(Recorded::found))[1] = second;
  EXPECT_EQ(handle, OrvexEngine_Object_FindObjectOfType(nullptr, nullptr, nullptr));
  Recorded::found = nullptr;
  EXPECT_EQ("System.NullReferenceException", Raised([] { OrvexEngine_Object_FindObjectOfType(nullptr, nullptr, nullptr); }));
}

TEST_F(ObjectHandleTest, TheCloneArgumentCheckTestsForANullReferenceOnly) {
  TravikString* message = travik::vm::String::New("The Object you want to instantiate is null.");
  EXPECT_EQ("System.ArgumentException: The Object you want to instantiate is null.",
            Raised([&] { OrvexEngine_Object_CheckNullArgument(nullptr, nullptr, message, nullptr); }));
  // A destroyed handle is no null reference: it passes, and the native call refuses it later.
  OrvexEngine_Object_o* destroyed = Handle(5, 0);
  EXPECT_EQ("", Raised([&] { OrvexEngine_Object_CheckNullArgument(nullptr, reinterpret_cast<TravikObject*>(destroyed), message, nullptr); }));
}

}  // namespace
