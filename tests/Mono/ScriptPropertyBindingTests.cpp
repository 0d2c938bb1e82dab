// Animated properties of script components: float and bool fields of a script bind through its script
// class's table (one per script, built afresh after the tables are cleared), and the enabled flag binds
// through the script components' custom binding registered with the animation module interface.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Animation/Assets/AnimationBindingSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/TransformBinding.h"
#include "Runtime/Animation/SkeletonRootSearch.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "ScriptComponentSupport.h"
#include "ScriptFieldRecords.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

using namespace bridge_test;

namespace {

using animation_test::Crc;

// Takes the field's offset from the object's class and adds it to the object's address, so the
// checks see managed memory itself and not what the binding reports. Nothing compares T with the
// field's declared type, so the caller must name the type that is stored there.
template <class T>
T& ScriptFieldOf(ScriptingObjectPtr object, const char* name) {
  ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), name);
  EXPECT_NE(nullptr, field) << name;
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

// The animation module's stand-in, a world with the field scripts, their "Kinds" script, and a cache
// without script tables.
class ScriptPropertyBinding : public ::testing::Test {
 protected:
  // The sharing test counts tables from one upwards, which holds only if no table built by earlier
  // binds is still in the cache.
  void SetUp() override { m_Cache.ClearScriptTables(); }
  // A new game object with a script component of the script.
  MonoBehaviour& Attached(const char* name) { return m_World.Attach(m_World.Object(name), m_Script); }
  // Members are built in this order and destroyed in reverse: the module comes before the cache
  // pointer is asked for, and the world before the script that is looked up in it.
  animation_test::ScopedAnimationModule m_Module;
  ScriptWorld m_World{{"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll", "ScriptFieldScripts.dll"}};
  MonoScript& m_Script = m_World.Script("Fields.Tests", "Kinds");
  animation::PropertyBindingCache& m_Cache = *animation::GetPropertyBindingCache();
};

// Describes a script field the way a clip does: the attribute is only a hash of the name and the
// script only an instance ID. The caller hands the target transform to the cache itself. The
// object-curve flag and the custom type keep their defaults, and tests that need another kind of
// binding set them afterwards.
GenericBinding ScriptFieldBinding(MonoScript& script, const char* attribute) {
  GenericBinding binding;
  binding.path = 1;
  binding.attribute = Crc(attribute);
  binding.script = PPtr<Object>(script.GetInstanceID());
  binding.classID = kClassIDMonoBehaviour;
  return binding;
}

// Values are written through the bound property and read back from the script object's memory, so
// a wrong field offset shows up even if the property's own getter and setter agree with each
// other.
TEST_F(ScriptPropertyBinding, FloatAndBoolFieldsBindAsFloatAndBooleanValues) {
  MonoBehaviour& behaviour = Attached("holder");
  GameObject& holder = behaviour.GetGameObject();
  ScriptingObjectPtr instance = behaviour.GetInstance();
  ASSERT_NE(nullptr, instance);
  Transform& transform = *holder.GetTransform();

  BoundProperty ratio;
  ASSERT_EQ(m_Cache.BindGeneric(ScriptFieldBinding(m_Script, "ratio"), transform, ratio), kBoundFloatValue);
  EXPECT_EQ(ratio.targetObject, &behaviour);
  EXPECT_TRUE(animation::SetBoundFloat(ratio, 2.5f));
  EXPECT_EQ(ScriptFieldOf<float>(instance, "ratio"), 2.5f);
  // The setter returns whether the value changed, so writing 2.5 a second time gives false.
  EXPECT_FALSE(animation::SetBoundFloat(ratio, 2.5f));

  BoundProperty flag;
  ASSERT_EQ(m_Cache.BindGeneric(ScriptFieldBinding(m_Script, "flag"), transform, flag), kBoundBoolValue);
  // A bool is set by the size of the float and not its sign: -0.002 counts as true and 0.0005 as
  // false, so the limit lies between these two magnitudes.
  animation::SetBoundFloat(flag, -0.002f);
  EXPECT_TRUE(ScriptFieldOf<bool>(instance, "flag"));
  animation::SetBoundFloat(flag, 0.0005f);
  EXPECT_FALSE(ScriptFieldOf<bool>(instance, "flag"));
  // The value comes back through the bool, so 0.0 is read and not the 0.0005 that was written.
  EXPECT_EQ(animation::GetBoundFloat(flag), 0.0f);

  // The floats inside a script's value types bind by their dotted path.
  struct Nested {
    const char* path;
    // Counted in floats from the start of the field: box.m_Extent.z is 5 because three floats come
    // before the extent, whose x, y and z are then 3, 4 and 5.
    int floatIndex;  // in the field's value
    const char* field;
  };
  for (const Nested& n : {Nested{"position.y", 1, "position"}, Nested{"tint.b", 2, "tint"},
                          Nested{"area.width", 2, "area"}, Nested{"box.m_Extent.z", 5, "box"}}) {
    BoundProperty bound;
    ASSERT_EQ(m_Cache.BindGeneric(ScriptFieldBinding(m_Script, n.path), transform, bound), kBoundFloatValue) << n.path;
    animation::SetBoundFloat(bound, 6.25f);
    // A value type lies inline in the script object, so the field's address is that of its first
    // float and the index steps on from there.
    EXPECT_EQ((&ScriptFieldOf<float>(instance, n.field))[n.floatIndex], 6.25f) << n.path;
  }
  // m_Enabled is refused here because the binding carries no custom type. With that type set, the
  // same name binds, as the test of the enabled flag shows.
  for (const char* other : {"number", "title", "target", "m_Enabled", "m_Name", "tint32.rgba"}) {
    BoundProperty none;
    EXPECT_EQ(m_Cache.BindGeneric(ScriptFieldBinding(m_Script, other), transform, none), kNotBindable) << other;
  }
  // Without a script reference, or with one that is not a script, nothing binds.
  GenericBinding noScript = ScriptFieldBinding(m_Script, "ratio");
  noScript.script = PPtr<Object>();
  BoundProperty none;
  EXPECT_EQ(m_Cache.BindGeneric(noScript, transform, none), kNotBindable);
  // This ID belongs to a living object of another class, which must be refused just like the empty
  // reference above.
  noScript.script = PPtr<Object>(holder.GetInstanceID());
  EXPECT_EQ(m_Cache.BindGeneric(noScript, transform, none), kNotBindable);
  script_field_test::ReleaseRecords(instance);
}

// Two components on two objects bind the same field. The table belongs to the script, while each
// bound property keeps its own target.
TEST_F(ScriptPropertyBinding, BehavioursOfOneScriptShareATableUntilTheTablesAreCleared) {
  MonoBehaviour& first = Attached("a");
  MonoBehaviour& second = Attached("b");
  GameObject& a = first.GetGameObject();
  GameObject& b = second.GetGameObject();
  BoundProperty boundA, boundB;
  ASSERT_EQ(m_Cache.BindGeneric(ScriptFieldBinding(m_Script, "ratio"), *a.GetTransform(), boundA), kBoundFloatValue);
  ASSERT_EQ(m_Cache.BindGeneric(ScriptFieldBinding(m_Script, "ratio"), *b.GetTransform(), boundB), kBoundFloatValue);
  // Both bindings carry the same script ID, so the second bind uses the table built by the first
  // and the count is 1, not 2.
  EXPECT_EQ(m_Cache.GetScriptTableCount(), 1u);
  animation::SetBoundFloat(boundB, 7.0f);
  EXPECT_EQ(ScriptFieldOf<float>(second.GetInstance(), "ratio"), 7.0f);
  // The shared table must not tie the property to the component that was bound first: 7.0 written
  // through boundB leaves the first script's field alone.
  EXPECT_NE(ScriptFieldOf<float>(first.GetInstance(), "ratio"), 7.0f);
  m_Cache.ClearScriptTables();
  EXPECT_EQ(m_Cache.GetScriptTableCount(), 0u);
  // The bind after clearing fills a fresh property, and boundA and boundB are not used again once
  // their table is gone.
  BoundProperty again;
  ASSERT_EQ(m_Cache.BindGeneric(ScriptFieldBinding(m_Script, "ratio"), *a.GetTransform(), again), kBoundFloatValue);
  EXPECT_EQ(m_Cache.GetScriptTableCount(), 1u);
  script_field_test::ReleaseRecords(first.GetInstance());
  script_field_test::ReleaseRecords(second.GetInstance());
}

// First asks the custom binding which names it claims, then binds through the cache and checks the
// component's enabled state after each write.
TEST_F(ScriptPropertyBinding, TheEnabledFlagOfAScriptComponentIsAnimatedThroughItsCustomBinding) {
  const MonoBehaviourPropertyBinding* custom = GetMonoBehaviourAnimationBinding();
  ASSERT_NE(custom, nullptr);
  GenericBinding probe;
  EXPECT_TRUE(custom->AttributeFromPropertyName("m_Enabled", false, probe));
  EXPECT_FALSE(custom->AttributeFromPropertyName("m_Enabled", true, probe));
  // Ordinary fields are left to the script's table; the custom binding must not claim them.
  EXPECT_FALSE(custom->AttributeFromPropertyName("ratio", false, probe));
  MonoBehaviour& behaviour = Attached("holder");
  GameObject& holder = behaviour.GetGameObject();
  GenericBinding binding = ScriptFieldBinding(m_Script, "m_Enabled");
  // The custom type is what sends the binding to the registered custom binding. Without it the
  // cache searches for m_Enabled as a script field and finds nothing bindable.
  binding.customType = MonoBehaviourPropertyBinding::kBindingType;
  BoundProperty enabled;
  ASSERT_EQ(m_Cache.BindGeneric(binding, *holder.GetTransform(), enabled),
            kBoundBoolValue);
  EXPECT_EQ(enabled.targetObject, &behaviour);
  EXPECT_EQ(enabled.bindKind, MonoBehaviourPropertyBinding::kBindingType);
  animation::SetBoundFloat(enabled, 0.0005f);
  EXPECT_FALSE(behaviour.GetEnabled());
  EXPECT_EQ(animation::GetBoundFloat(enabled), 0.0f);
  // The flag follows the same rule as bool fields: -0.5 enables the component, and reading gives
  // 1.0 and not the number written.
  animation::SetBoundFloat(enabled, -0.5f);
  EXPECT_TRUE(behaviour.GetEnabled());
  EXPECT_EQ(animation::GetBoundFloat(enabled), 1.0f);
  script_field_test::ReleaseRecords(behaviour.GetInstance());
}

// The property deals in instance IDs while the script field holds a managed wrapper, so each write
// is checked on both sides.
TEST_F(ScriptPropertyBinding, AReferenceToAnEngineObjectBindsAsAnObjectReferenceOfItsClass) {
  GameObject& holder = m_World.Object("holder");
  GameObject& other = m_World.Object("other");
  MonoBehaviour& behaviour = m_World.Attach(holder, m_Script);
  Transform& transform = *holder.GetTransform();
  GenericBinding target = ScriptFieldBinding(m_Script, "target");
  target.isPPtrCurve = 1;
  BoundProperty bound;
  // For a script reference the result is the class ID of the field's type, here Transform, and not
  // one of the float or bool value kinds.
  ASSERT_EQ(m_Cache.BindObjectReference(target, transform, bound), kClassIDTransform);
  EXPECT_EQ(bound.bindKind, animation::kScriptObjectReference);
  // A field that holds null reads as ID 0, and writing 0 further down stores null again.
  EXPECT_EQ(animation::GetBoundObjectReference(bound), 0);
  const int32_t otherTransform = other.GetTransform()->GetInstanceID();
  EXPECT_TRUE(animation::SetBoundObjectReference(bound, otherTransform));
  // As with floats, the setter reports a change, so the same ID written twice gives false the
  // second time.
  EXPECT_FALSE(animation::SetBoundObjectReference(bound, otherTransform));
  EXPECT_EQ(ScriptFieldOf<ScriptingObjectPtr>(behaviour.GetInstance(), "target"),
            GetScriptingWrapperForObject(other.GetTransform()));
  EXPECT_EQ(animation::GetBoundObjectReference(bound), otherTransform);
  EXPECT_TRUE(animation::SetBoundObjectReference(bound, 0));
  EXPECT_EQ(ScriptFieldOf<ScriptingObjectPtr>(behaviour.GetInstance(), "target"), nullptr);
  // A float curve on the reference, and references to what is no engine object, bind nothing.
  BoundProperty none;
  EXPECT_EQ(m_Cache.BindGeneric(ScriptFieldBinding(m_Script, "target"), transform, none), kNotBindable);
  for (const char* field : {"crate", "pin", "title", "ratio"}) {
    GenericBinding binding = ScriptFieldBinding(m_Script, field);
    binding.isPPtrCurve = 1;
    EXPECT_EQ(m_Cache.BindObjectReference(binding, transform, none), kNotBindable) << field;
    // The same property is passed to each refused bind, so a bind that failed but left something
    // behind would be seen here.
    EXPECT_EQ(none.bindKind, animation::kUnbound) << field;
  }
  script_field_test::ReleaseRecords(behaviour.GetInstance());
}

// Stands in for a clip's bindings and curves until clips exist: Python's zlib gives the path and attribute
// hashes of the curves, and hand-made values stand for what sampling the curves gives at three times.
TEST_F(ScriptPropertyBinding, AClipDrivesATransformScriptFieldsTheEnabledFlagAndASpriteFoundByPathHash) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Each entry is a path, a tab and an attribute. The position in this list is the curve index
  // used for hashes and make below, so both must change together. Paths are relative to the
  // animated root, whose own name is not part of them.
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
  // Five curves must give five lines, since the code below indexes hashes from 0 to 4.
  ASSERT_EQ(lines.size(), std::size(kCurves));
  std::vector<std::pair<uint32_t, uint32_t>> hashes;
  for (const std::string& line : lines) {
    std::istringstream numbers(line);
    uint32_t path = 0, attribute = 0;
    numbers >> path >> attribute;
    hashes.emplace_back(path, attribute);
  }

  GameObject& root = m_World.Object("Root");
  GameObject& body = m_World.Object("Body", &root);
  GameObject& arm = m_World.Object("Arm", &body);
  MonoBehaviour& behaviour = m_World.Attach(arm, m_Script);
  auto* renderer = static_cast<SpriteRenderer*>(AddComponent(body, kClassIDSpriteRenderer, nullptr, nullptr));
  ASSERT_NE(renderer, nullptr);

  // The animated root's hierarchy by path hash, as the binding of a clip resolves its curves.
  kinemo::AvatarConstant noAvatar;
  dynamic_array<animation::TransformBindingEntry> entries(kMemTempAlloc);
  animation::CollectTransformBindings(*root.GetTransform(), animation::kEmptyPathRegister, entries, noAvatar, false);
  // Gives null for an unknown hash. The two assertions that follow cover both paths in use,
  // because curves 1 to 4 share Body/Arm, so the results can be dereferenced afterwards.
  const auto find = [&entries](uint32_t path) -> Transform* {
    for (const animation::TransformBindingEntry& entry : entries)
      if (entry.pathHash == path) return entry.transform;
    return nullptr;
  };
  ASSERT_EQ(find(hashes[0].first), body.GetTransform());
  ASSERT_EQ(find(hashes[1].first), arm.GetTransform());

  // Only script components need the script reference; for other classes it stays at ID 0.
  const auto make = [&](size_t curve, uint16_t classID, uint8_t customType, uint8_t objectCurve) {
    GenericBinding binding;
    binding.path = hashes[curve].first;
    binding.attribute = hashes[curve].second;
    binding.classID = classID;
    binding.customType = customType;
    binding.isPPtrCurve = objectCurve;
    binding.script = PPtr<Object>(classID == kClassIDMonoBehaviour ? m_Script.GetInstanceID() : 0);
    return binding;
  };
  BoundProperty sprite, ratio, flag, enabled;
  ASSERT_EQ(m_Cache.BindObjectReference(make(0, kClassIDSpriteRenderer, SpriteRendererAnimationBinding::kBindingType, 1),
                                      *find(hashes[0].first), sprite),
            SpriteRendererAnimationBinding::kSpriteValue);
  ASSERT_EQ(m_Cache.BindGeneric(make(1, kClassIDMonoBehaviour, 0, 0), *find(hashes[1].first), ratio), kBoundFloatValue);
  ASSERT_EQ(m_Cache.BindGeneric(make(2, kClassIDMonoBehaviour, 0, 0), *find(hashes[2].first), flag), kBoundBoolValue);
  ASSERT_EQ(m_Cache.BindGeneric(make(3, kClassIDMonoBehaviour, MonoBehaviourPropertyBinding::kBindingType, 0),
                              *find(hashes[3].first), enabled),
            kBoundBoolValue);
  // The position curve does not go through the property cache. Only its path hash is used, to find
  // the transform that the loop moves directly.
  Transform* moved = find(hashes[4].first);
  ASSERT_EQ(moved, arm.GetTransform());

  // A compiled clip of four dense curves at one frame a second (the transform's x, the ratio, the flag and
  // the enabled state) drives the float properties; its object curve picks one of the clip's sprites per
  // frame.
  constexpr int32_t kFrameCount = 3;
  constexpr uint32_t kCurveCount = 4;
  // Rows are frames and columns are curves, so the ratio at frame 1 is samples[1 * 4 + 1] = 0.5.
  const float samples[kFrameCount * kCurveCount] = {0.5f, 0.25f, 1.0f, 1.0f,     //
                                                    1.0f, 0.5f,  0.0005f, 0.0f,  //
                                                    1.5f, 0.75f, -1.0f, 1.0f};
  // Plain numbers will do as sprite IDs, because the check compares GetSprite with the number
  // written and needs no loaded sprite.
  const int32_t sprites[kFrameCount] = {11, 12, 13};
  const bool flags[kFrameCount] = {true, false, true};  // 0.0005 is too small to count as set
  kinemo::memory::ChainedAllocator constantAllocator;
  kinemo::Clip* clip = kinemo::NewDefault<kinemo::Clip>(constantAllocator);
  kinemo::DenseClip& dense = clip->m_DenseClip;
  dense.m_FrameCount = kFrameCount;
  dense.m_CurveCount = kCurveCount;
  // With one frame a second from time 0, the times 0, 1 and 2 fall exactly on stored frames, which
  // is why the floats below can be compared for equality.
  dense.m_SampleRate = 1.0f;
  dense.m_BeginTime = 0.0f;
  dense.m_SampleArray.Set(const_cast<float*>(samples));
  // Counts floats and not frames: 3 frames of 4 curves make 12.
  dense.m_SampleCount = kFrameCount * kCurveCount;
  kinemo::memory::KinemoAllocator allocator{kMemTempAlloc};
  // The memory and the output come from this allocator and must be given back to the same one
  // after the loop.
  kinemo::ClipMemory* memory = kinemo::CreateClipMemory(*clip, kCurveCount, allocator);
  kinemo::ClipOutput* output = kinemo::CreateClipOutputSized(kCurveCount, allocator);
  for (int32_t frame = 0; frame < kFrameCount; ++frame) {
    kinemo::SampleClip(*clip, static_cast<float>(frame), *memory, *output);
    ASSERT_EQ(output->m_Count, kCurveCount);
    const float* value = output->m_Values;
    moved->SetLocalPosition(Vector3f(value[0], 0, 0));
    animation::SetBoundFloat(ratio, value[1]);
    animation::SetBoundFloat(flag, value[2]);
    animation::SetBoundFloat(enabled, value[3]);
    // The dense clip holds only floats, so the object curve is played by hand with the frame
    // number as index.
    animation::SetBoundObjectReference(sprite, sprites[frame]);
    const float* expected = samples + frame * kCurveCount;
    EXPECT_EQ(arm.GetTransform()->GetLocalPosition().x, expected[0]);
    EXPECT_EQ(ScriptFieldOf<float>(behaviour.GetInstance(), "ratio"), expected[1]);
    // Compared with its own table and not with expected[2] != 0, because 0.0005 at frame 1 is not
    // zero and still clears the flag.
    EXPECT_EQ(ScriptFieldOf<bool>(behaviour.GetInstance(), "flag"), flags[frame]);
    EXPECT_EQ(behaviour.GetEnabled(), expected[3] != 0.0f);
    EXPECT_EQ(renderer->GetSprite(), sprites[frame]);
  }
  kinemo::DestroyClipOutput(output, allocator);
  kinemo::DestroyClipMemory(memory, allocator);
  script_field_test::ReleaseRecords(behaviour.GetInstance());
}

}  // namespace
