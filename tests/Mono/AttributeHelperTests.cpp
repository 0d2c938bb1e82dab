// The questions component creation asks of script classes, answered by the engine assembly's attribute
// helper through the object model's hooks (the path component creation takes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"

using namespace bridge_test;

namespace {

// Looks up small script classes by name and compares what the attribute helper answers for them,
// by class name. Required components and the ban on a second instance are asked through the
// component hooks, while the edit-mode question, and the null answers for required components,
// invoke the managed method directly with a System.Type argument. The fixture's manager is a
// member, so it is built before SetUp starts the runtime and outlives the test body.
class AttributeHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureRuntimeStarted(); }
  static ScriptingClassPtr Script(const char* name) {
    ScriptingClassPtr klass = Class("Bridge.Attributes", name);
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a
    // result; after a failure the null class is still handed on.
    EXPECT_NE(nullptr, klass) << name;
    return klass;
  }
  // Spelling a null class as "null" lets empty slots be compared, and printed, like any other
  // entry.
  static std::string Name(ScriptingClassPtr klass) { return klass == nullptr ? "null" : ScriptingClassGetName(klass); }

  ScopedMonoManager m_Manager;
};

TEST_F(AttributeHelperTest, RequiredComponentsFollowTheWalkFromTheClassUp) {
  struct Case {
    const char* script;
    std::vector<std::string> required;
  };
  // The result can hold null entries: NeedsOne gives three slots with two of them empty, whereas
  // NeedsMore gives just its two types. Code reading the list must allow for both forms.
  const Case cases[] = {
      // One attribute right below MonoBehaviour: its three slots as they are.
      {"NeedsOne", {"Transform", "null", "null"}},
      {"NeedsInherited", {"Transform", "null", "null"}},
      // Several attributes, or a base in between: the non-null types, the class first, in declaration order.
      {"NeedsTwo", {"Transform", "RectTransform", "Behaviour"}},
      {"NeedsMore", {"Behaviour", "Transform"}},
      {"NeedsNothing", {"Transform"}},
      {"Plain", {}},
  };
  const ComponentScriptingHooks& hooks = GetComponentScriptingHooks();
  ASSERT_NE(nullptr, hooks.getRequiredComponents);
  for (const Case& c : cases) {
    dynamic_array<ScriptingClassPtr> classes;
    hooks.getRequiredComponents(Script(c.script), classes);
    std::vector<std::string> names;
    for (ScriptingClassPtr klass : classes) names.push_back(Name(klass));
    // Compares order and length too, so a dropped null slot or a swapped pair fails.
    EXPECT_EQ(c.required, names) << c.script;
  }

  // The managed answers themselves: null for a class without the attribute and for MonoBehaviour.
  ScriptingMethodPtr method = GetCoreScriptingClasses().attributeHelperEngine_GetRequiredComponents;
  ASSERT_NE(nullptr, method);
  for (ScriptingClassPtr klass : {Script("Plain"), Class("OrvexEngine", "MonoBehaviour")}) {
    // A new invocation for each class, so that it carries exactly one argument.
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ScriptingClassGetSystemType(klass));
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(nullptr, invocation.Invoke(&exception)) << Name(klass);
    // Null is a valid answer here, so the exception is checked separately to tell it from a call
    // that failed.
    EXPECT_EQ(nullptr, exception);
  }
  // A null type is answered with null as well, without raising.
  ScriptingInvocation ofNull(method);
  ofNull.arguments.AddObject(nullptr);
  ScriptingExceptionPtr exception = nullptr;
  EXPECT_EQ(nullptr, ofNull.Invoke(&exception));
  EXPECT_EQ(nullptr, exception);
}

TEST_F(AttributeHelperTest, TheBaseNearestMonoBehaviourForbidsASecondInstance) {
  // The answer is the class that carries the ban, not the one asked about: SingleGrandChild gives
  // Single, two steps up.
  const std::pair<const char*, const char*> cases[] = {
      {"Plain", "null"}, {"Single", "Single"}, {"SingleChild", "Single"}, {"SingleGrandChild", "Single"}};
  const ComponentScriptingHooks& hooks = GetComponentScriptingHooks();
  ASSERT_NE(nullptr, hooks.getParentTypeDisallowingMultipleInclusion);
  for (const auto& [script, disallowing] : cases)
    EXPECT_EQ(disallowing, Name(hooks.getParentTypeDisallowingMultipleInclusion(Script(script)))) << script;
  // The walk's end point is itself a valid question and yields no class.
  EXPECT_EQ("null", Name(hooks.getParentTypeDisallowingMultipleInclusion(Class("OrvexEngine", "MonoBehaviour"))));
}

TEST_F(AttributeHelperTest, EditModeIsInheritedFromAnyBase) {
  ScriptingMethodPtr method = GetCoreScriptingClasses().attributeHelperEngine_CheckIsEditorScript;
  ASSERT_NE(nullptr, method);
  // Holds classes instead of names because MonoBehaviour comes from another namespace than the
  // scripts.
  const std::pair<ScriptingClassPtr, bool> cases[] = {{Script("EditBase"), true},
                                                      {Script("EditChild"), true},
                                                      {Script("Plain"), false},
                                                      {Class("OrvexEngine", "MonoBehaviour"), false}};
  for (const auto& [klass, expected] : cases) {
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ScriptingClassGetSystemType(klass));
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(expected, invocation.InvokeBoolean(&exception)) << Name(klass);
    // Without this, a call that raised could pass for a plain false.
    EXPECT_EQ(nullptr, exception);
  }
}

}  // namespace
