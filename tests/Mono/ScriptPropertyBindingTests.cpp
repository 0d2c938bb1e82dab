// Animated properties of script components: float and bool fields of a script bind through its script
// class's table (one per script, built afresh after the tables are cleared), and the enabled flag binds
// through the script components' custom binding registered with the animation module interface.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Animation/Assets/AnimationBindingSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/TransformBinding.h"
#include "Runtime/Animation/SkeletonRootSearch.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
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

// Stands in for a clip's bindings and curves until clips exist: Python's zlib gives the path and attribute
// hashes of the curves, and hand-made values stand for what sampling the curves gives at three times.
TEST(ScriptPropertyBinding, CurveValuesDriveATransformScriptFieldsTheEnabledFlagAndASpriteFoundByPathHash) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const char* kCurves[] = {"Body\tm_Sprite", "Body/Arm\tratio", "Body/Arm\tflag", "Body/Arm\tm_Enabled",
                           "Body/Arm\tposition"};
  std::string input;
  for (const char* curve : kCurves) input += std::string(curve) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run("import sys, zlib\n"
                                    "for line in sys.stdin:\n"
                                    "    path, attribute = line.rstrip('\\n').split('\\t')\n"
                                    "    print(zlib.crc32(path.encode()), zlib.crc32(attribute.encode()))\n",
                                    input, &lines));
  ASSERT_EQ(lines.size(), std::size(kCurves));
  std::vector<std::pair<uint32_t, uint32_t>> hashes;
  for (const std::string& line : lines) {
    std::istringstream numbers(line);
    uint32_t path = 0, attribute = 0;
    numbers >> path >> attribute;
    hashes.emplace_back(path, attribute);
  }

  animation_test::ScopedAnimationModule module;
  ScriptWorld world({"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll", "ScriptFieldScripts.dll"});
  MonoScript& script = world.Script("Fields.Tests", "Kinds");
  GameObject& root = world.Object("Root");
  GameObject& body = world.Object("Body", &root);
  GameObject& arm = world.Object("Arm", &body);
  MonoBehaviour& behaviour = world.Attach(arm, script);
  auto* renderer = static_cast<SpriteRenderer*>(AddComponent(body, kClassIDSpriteRenderer, nullptr, nullptr));
  ASSERT_NE(renderer, nullptr);

  // The animated root's hierarchy by path hash, as the binding of a clip resolves its curves.
  kinemo::AvatarConstant noAvatar;
  dynamic_array<animation::TransformBindingEntry> entries(kMemTempAlloc);
  animation::CollectTransformBindings(*root.GetTransform(), animation::kEmptyPathRegister, entries, noAvatar, false);
  const auto find = [&entries](uint32_t path) -> Transform* {
    for (const animation::TransformBindingEntry& entry : entries)
      if (entry.pathHash == path) return entry.transform;
    return nullptr;
  };
  ASSERT_EQ(find(hashes[0].first), body.GetTransform());
  ASSERT_EQ(find(hashes[1].first), arm.GetTransform());

  animation::PropertyBindingCache& cache = *animation::GetPropertyBindingCache();
  const auto make = [&](size_t curve, uint16_t classID, uint8_t customType, uint8_t objectCurve) {
    GenericBinding binding;
    binding.path = hashes[curve].first;
    binding.attribute = hashes[curve].second;
    binding.classID = classID;
    binding.customType = customType;
    binding.isPPtrCurve = objectCurve;
    binding.script = classID == kClassIDMonoBehaviour ? script.GetInstanceID() : 0;
    return binding;
  };
  BoundProperty sprite, ratio, flag, enabled;
  ASSERT_EQ(cache.BindObjectReference(make(0, kClassIDSpriteRenderer, SpriteRendererAnimationBinding::kBindingType, 1),
                                      *find(hashes[0].first), sprite),
            SpriteRendererAnimationBinding::kSpriteValue);
  ASSERT_EQ(cache.BindGeneric(make(1, kClassIDMonoBehaviour, 0, 0), *find(hashes[1].first), ratio), kBoundFloatValue);
  ASSERT_EQ(cache.BindGeneric(make(2, kClassIDMonoBehaviour, 0, 0), *find(hashes[2].first), flag), kBoundBoolValue);
  ASSERT_EQ(cache.BindGeneric(make(3, kClassIDMonoBehaviour, MonoBehaviourPropertyBinding::kBindingType, 0),
                              *find(hashes[3].first), enabled),
            kBoundBoolValue);
  Transform* moved = find(hashes[4].first);
  ASSERT_EQ(moved, arm.GetTransform());

  struct Frame {
    float x, ratio, flag, enabled;
    int32_t sprite;
  };
  const Frame frames[] = {{0.5f, 0.25f, 1.0f, 1.0f, 11}, {1.0f, 0.5f, 0.0005f, 0.0f, 12}, {1.5f, 0.75f, -1.0f, 1.0f, 13}};
  for (const Frame& f : frames) {
    moved->SetLocalPosition(Vector3f(f.x, 0, 0));
    animation::SetBoundFloat(ratio, f.ratio);
    animation::SetBoundFloat(flag, f.flag);
    animation::SetBoundFloat(enabled, f.enabled);
    animation::SetBoundObjectReference(sprite, f.sprite);
    EXPECT_EQ(arm.GetTransform()->GetLocalPosition().x, f.x);
    EXPECT_EQ(ScriptFieldOf<float>(behaviour.GetInstance(), "ratio"), f.ratio);
    EXPECT_EQ(ScriptFieldOf<bool>(behaviour.GetInstance(), "flag"), animation::BoundBoolFromFloat(f.flag));
    EXPECT_EQ(behaviour.GetEnabled(), f.enabled != 0.0f);
    EXPECT_EQ(renderer->GetSprite(), f.sprite);
  }
  script_field_test::ReleaseRecords(behaviour.GetInstance());
}

}  // namespace
