// A script component's fields through the engine's own paths: the behaviour's transfer hands its script
// instance to the script fields, so a duplicate of a game object carries its scripts' values, with
// references into the copied hierarchy remapped to the copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScriptComponentSupport.h"
#include "ScriptFieldRecords.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/Transform/Transform.h"

using namespace bridge_test;

namespace {

template <class T>
T& Field(ScriptingObjectPtr object, const char* name) {
  ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), name);
  EXPECT_NE(nullptr, field) << name;
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

TEST(ScriptFieldBehaviourTest, ADuplicatedGameObjectCarriesItsScriptsFields) {
  ScriptWorld world({"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll", "ScriptFieldScripts.dll"});
  MonoScript& script = world.Script("Fields.Tests", "Kinds");
  GameObject& source = world.Object("source");
  GameObject& child = world.Object("child", &source);
  MonoBehaviour& behaviour = world.Attach(source, script);
  ScriptingObjectPtr instance = behaviour.GetInstance();
  ASSERT_NE(nullptr, instance);
  Field<int32_t>(instance, "number") = 42;
  Field<ScriptingStringPtr>(instance, "title") = ScriptingStringNew("copied");
  Field<ScriptingObjectPtr>(instance, "target") = GetScriptingWrapperForObject(child.QueryComponent<Transform>());
  Field<int32_t>(instance, "last") = -7;

  auto* copy = static_cast<GameObject*>(CloneObject(&source));
  ASSERT_NE(nullptr, copy);
  auto* copied = copy->QueryComponent<MonoBehaviour>();
  ASSERT_NE(nullptr, copied);
  ScriptingObjectPtr copiedInstance = copied->GetInstance();
  ASSERT_NE(nullptr, copiedInstance);
  ASSERT_NE(instance, copiedInstance);
  EXPECT_EQ(42, Field<int32_t>(copiedInstance, "number"));
  EXPECT_EQ("copied", std::string(ScriptingStringToStdString(Field<ScriptingStringPtr>(copiedInstance, "title")).c_str()));
  EXPECT_EQ(-7, Field<int32_t>(copiedInstance, "last"));
  // The reference to the source's child now names the copy's child.
  Transform* copiedChild = &copy->QueryComponent<Transform>()->GetChild(0);
  EXPECT_EQ(GetScriptingWrapperForObject(copiedChild), Field<ScriptingObjectPtr>(copiedInstance, "target"));
  script_field_test::ReleaseRecords(copiedInstance);
  DestroyObjectFromScriptingImmediate(copy);
}

}  // namespace
