// Animated properties of script components: float and bool fields of a script bind through its script
// class's table (one per script, built afresh after the tables are cleared), and the enabled flag binds
// through the script components' custom binding registered with the animation module interface.
#include <gtest/gtest.h>

#include "Animation/Assets/AnimationBindingSupport.h"
#include "ScriptComponentSupport.h"
#include "ScriptFieldRecords.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

using namespace bridge_test;

namespace {

using animation_test::Crc;

template <class T>
T& ScriptFieldOf(ScriptingObjectPtr object, const char* name) {
  ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), name);
  EXPECT_NE(nullptr, field) << name;
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

GenericBinding ScriptFieldBinding(MonoScript& script, const char* attribute) {
  GenericBinding binding;
  binding.path = 1;
  binding.attribute = Crc(attribute);
  binding.script = script.GetInstanceID();
  binding.classID = kClassIDMonoBehaviour;
  return binding;
}

TEST(ScriptPropertyBinding, FloatAndBoolFieldsBindAsFloatAndBooleanValues) {
  animation_test::ScopedAnimationModule module;
  ScriptWorld world({"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll", "ScriptFieldScripts.dll"});
  MonoScript& script = world.Script("Fields.Tests", "Kinds");
  GameObject& holder = world.Object("holder");
  MonoBehaviour& behaviour = world.Attach(holder, script);
  ScriptingObjectPtr instance = behaviour.GetInstance();
  ASSERT_NE(nullptr, instance);
  animation::PropertyBindingCache& cache = *animation::GetPropertyBindingCache();
  cache.ClearScriptTables();
  Transform& transform = *holder.GetTransform();

  BoundProperty ratio;
  ASSERT_EQ(cache.BindGeneric(ScriptFieldBinding(script, "ratio"), transform, ratio), kBoundFloatValue);
  EXPECT_EQ(ratio.targetObject, &behaviour);
  EXPECT_TRUE(animation::SetBoundFloat(ratio, 2.5f));
  EXPECT_EQ(ScriptFieldOf<float>(instance, "ratio"), 2.5f);
  EXPECT_FALSE(animation::SetBoundFloat(ratio, 2.5f));

  BoundProperty flag;
  ASSERT_EQ(cache.BindGeneric(ScriptFieldBinding(script, "flag"), transform, flag), kBoundBoolValue);
  animation::SetBoundFloat(flag, -0.002f);
  EXPECT_TRUE(ScriptFieldOf<bool>(instance, "flag"));
  animation::SetBoundFloat(flag, 0.0005f);
  EXPECT_FALSE(ScriptFieldOf<bool>(instance, "flag"));
  EXPECT_EQ(animation::GetBoundFloat(flag), 0.0f);

  for (const char* other : {"number", "title", "target", "m_Enabled", "m_Name"}) {
    BoundProperty none;
    EXPECT_EQ(cache.BindGeneric(ScriptFieldBinding(script, other), transform, none), kNotBindable) << other;
  }
  // Without a script reference, or with one that is not a script, nothing binds.
  GenericBinding noScript = ScriptFieldBinding(script, "ratio");
  noScript.script = 0;
  BoundProperty none;
  EXPECT_EQ(cache.BindGeneric(noScript, transform, none), kNotBindable);
  noScript.script = holder.GetInstanceID();
  EXPECT_EQ(cache.BindGeneric(noScript, transform, none), kNotBindable);
  script_field_test::ReleaseRecords(instance);
}

TEST(ScriptPropertyBinding, BehavioursOfOneScriptShareATableUntilTheTablesAreCleared) {
  animation_test::ScopedAnimationModule module;
  ScriptWorld world({"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll", "ScriptFieldScripts.dll"});
  MonoScript& script = world.Script("Fields.Tests", "Kinds");
  GameObject& a = world.Object("a");
  GameObject& b = world.Object("b");
  MonoBehaviour& first = world.Attach(a, script);
  MonoBehaviour& second = world.Attach(b, script);
  animation::PropertyBindingCache& cache = *animation::GetPropertyBindingCache();
  cache.ClearScriptTables();
  BoundProperty boundA, boundB;
  ASSERT_EQ(cache.BindGeneric(ScriptFieldBinding(script, "ratio"), *a.GetTransform(), boundA), kBoundFloatValue);
  ASSERT_EQ(cache.BindGeneric(ScriptFieldBinding(script, "ratio"), *b.GetTransform(), boundB), kBoundFloatValue);
  EXPECT_EQ(cache.GetScriptTableCount(), 1u);
  animation::SetBoundFloat(boundB, 7.0f);
  EXPECT_EQ(ScriptFieldOf<float>(second.GetInstance(), "ratio"), 7.0f);
  EXPECT_NE(ScriptFieldOf<float>(first.GetInstance(), "ratio"), 7.0f);
  cache.ClearScriptTables();
  EXPECT_EQ(cache.GetScriptTableCount(), 0u);
  BoundProperty again;
  ASSERT_EQ(cache.BindGeneric(ScriptFieldBinding(script, "ratio"), *a.GetTransform(), again), kBoundFloatValue);
  EXPECT_EQ(cache.GetScriptTableCount(), 1u);
  script_field_test::ReleaseRecords(first.GetInstance());
  script_field_test::ReleaseRecords(second.GetInstance());
}

TEST(ScriptPropertyBinding, TheEnabledFlagOfAScriptComponentIsAnimatedThroughItsCustomBinding) {
  animation_test::ScopedAnimationModule module;
  const MonoBehaviourPropertyBinding* custom = GetMonoBehaviourAnimationBinding();
  ASSERT_NE(custom, nullptr);
  GenericBinding probe;
  EXPECT_TRUE(custom->AttributeFromPropertyName("m_Enabled", false, probe));
  EXPECT_FALSE(custom->AttributeFromPropertyName("m_Enabled", true, probe));
  EXPECT_FALSE(custom->AttributeFromPropertyName("ratio", false, probe));
  ScriptWorld world({"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll", "ScriptFieldScripts.dll"});
  MonoScript& script = world.Script("Fields.Tests", "Kinds");
  GameObject& holder = world.Object("holder");
  MonoBehaviour& behaviour = world.Attach(holder, script);
  GenericBinding binding = ScriptFieldBinding(script, "m_Enabled");
  binding.customType = MonoBehaviourPropertyBinding::kBindingType;
  BoundProperty enabled;
  ASSERT_EQ(animation::GetPropertyBindingCache()->BindGeneric(binding, *holder.GetTransform(), enabled),
            kBoundBoolValue);
  EXPECT_EQ(enabled.targetObject, &behaviour);
  EXPECT_EQ(enabled.bindKind, MonoBehaviourPropertyBinding::kBindingType);
  animation::SetBoundFloat(enabled, 0.0005f);
  EXPECT_FALSE(behaviour.GetEnabled());
  EXPECT_EQ(animation::GetBoundFloat(enabled), 0.0f);
  animation::SetBoundFloat(enabled, -0.5f);
  EXPECT_TRUE(behaviour.GetEnabled());
  EXPECT_EQ(animation::GetBoundFloat(enabled), 1.0f);
  script_field_test::ReleaseRecords(behaviour.GetInstance());
}

}  // namespace
