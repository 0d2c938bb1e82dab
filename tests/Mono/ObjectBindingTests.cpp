// The core object bindings through the engine assembly's managed bodies and their internal-call
// wrappers: cloning with "(Clone)", names, hide flags, text forms, existence, tags, layers, creation,
// lookups by path and by name, adding components, enabled state and the coroutine checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Bindings/ObjectBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Objects/ObjectTestHelpers.h"
#include "ScriptComponentSupport.h"

using namespace bridge_test;

namespace {

// Runs the call and turns a managed exception into one comparable string: "Namespace.Class", with
// ": message" added only when the message is not empty, or "" when nothing was raised. An expected
// "System.NullReferenceException" therefore also asserts that there was no message. Only
// TravikExceptionWrapper is caught; any other C++ exception goes on to the test framework.
template <class F>
std::string Raised(F&& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    // The class is read from the exception object itself, so tests pin the exact type that was
    // raised and a derived or base exception would not match.
    ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception));
    std::string text = std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
    const std::string message = MessageOf(wrapper.exception);
    return message.empty() ? text : text + ": " + message;
  }
  return "";
}

// A null string becomes "<null>", so a missing result shows up as a readable mismatch. The
// temporary that c_str() points into lives until the returned std::string has been built from it.
std::string Text(ScriptingStringPtr s) { return s == nullptr ? "<null>" : ScriptingStringToStdString(s).c_str(); }
ScriptingStringPtr Str(const char* text) { return ScriptingStringNew(text); }
// An unchecked cast between wrapper pointer types: nothing verifies that the object really is a T.
// The coroutine test relies on this to pass a transform's wrapper where a script behaviour is
// expected.
template <class T>
T* As(ScriptingObjectPtr wrapper) {
  return reinterpret_cast<T*>(wrapper);
}
// Tests compare these pointers for identity, which works because asking again for the same native
// object gives back its existing wrapper.
ScriptingObjectPtr Wrapper(Object& object) { return GetScriptingWrapperForObject(&object); }
OrvexEngine_Object_o* Handle(Object& object) { return As<OrvexEngine_Object_o>(Wrapper(object)); }
ScriptingObjectPtr TypeOf(const char* namespaceName, const char* name) {
  return ScriptingClassGetSystemType(Class(namespaceName, name));
}

// A script world with a tag manager holding the built-in names and one user tag, "Enemy".
class ObjectBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager is filled before it goes into its context slot, so code that looks it up there
    // finds "Enemy" already registered at kFirstUserTag.
    m_Tags = static_cast<TagManager*>(ProduceObject(kClassIDTagManager, 0, kMemBaseObject, CreationMode::Register));
    m_Tags->Reset();
    m_Tags->RegisterDefaultTag(TagManager::kFirstUserTag, EngineString("Enemy"));
    SetManagerInContext(kManagerSlotTagManager, m_Tags);
  }
  void TearDown() override {
    // The slot is emptied before the manager is destroyed, so the context never holds a pointer to
    // a freed object.
    SetManagerInContext(kManagerSlotTagManager, nullptr);
    DestroySingleObject(m_Tags);
  }

  // Constructed with the fixture, before SetUp makes the tag manager, and destroyed after
  // TearDown, so its own clean-up runs with the tag manager slot empty.
  ScriptWorld world;
  TagManager* m_Tags = nullptr;
};

// Clones one source in three ways: as it is, with a position and rotation, and through one of its
// components. Each clone is a separate hierarchy that the test has to destroy itself.
TEST_F(ObjectBindingTest, InstantiateNamesTheCloneAfterItsSourceAndPlacesIt) {
  GameObject& enemy = world.Object("Enemy");
  GameObject& child = world.Object("Gun", &enemy);
  (void)child;
  enemy.Activate();

  // Static managed methods take null in the place where instance methods take their handle, hence
  // the leading null here and in the other static calls below.
  OrvexEngine_Object_o* clone = OrvexEngine_Object_Instantiate_Clone(nullptr, Handle(enemy), nullptr);
  ASSERT_NE(nullptr, clone);
  auto* cloned = ScriptingObjectToNative<GameObject>(reinterpret_cast<ScriptingObjectPtr>(clone));
  EXPECT_NE(&enemy, cloned);
  EXPECT_STREQ("Enemy(Clone)", cloned->GetName());
  EXPECT_EQ("Enemy(Clone)", Text(OrvexEngine_Object_get_name(clone, nullptr)));
  // An assertion rather than an expectation, because the next check reads child 0 and must not run
  // without one.
  ASSERT_EQ(1, cloned->GetTransform()->GetChildCount());
  // Only the root is renamed.
  EXPECT_STREQ("Gun", cloned->GetTransform()->GetChild(0).GetName());

  const OrvexEngine_Vector3_t position{1.0f, 2.0f, 3.0f};
  // A quarter turn about y: the sine and cosine of half of 90 degrees are both about 0.7071, and
  // the squares add up to 1, so the quaternion is already of unit length.
  const OrvexEngine_Quaternion_t rotation{0.0f, 0.70710677f, 0.0f, 0.70710677f};
  OrvexEngine_Object_o* placed = OrvexEngine_Object_Instantiate(nullptr, Handle(enemy), position, rotation, nullptr);
  auto* placedObject = ScriptingObjectToNative<GameObject>(reinterpret_cast<ScriptingObjectPtr>(placed));
  EXPECT_STREQ("Enemy(Clone)", placedObject->GetName());
  const Vector3f where = placedObject->GetTransform()->GetPosition();
  EXPECT_NEAR(1.0f, where.x, 1e-6f);
  EXPECT_NEAR(2.0f, where.y, 1e-6f);
  EXPECT_NEAR(3.0f, where.z, 1e-6f);
  EXPECT_NEAR(0.70710677f, placedObject->GetTransform()->GetRotation().y, 1e-6f);

  // A clone of a component is a copy of its whole game object; the component's clone comes back.
  ScriptingObjectPtr transformClone = reinterpret_cast<ScriptingObjectPtr>(
      OrvexEngine_Object_Instantiate_Clone(nullptr, Handle(*enemy.GetTransform()), nullptr));
  auto* clonedTransform = ScriptingObjectToNative<Transform>(transformClone);
  EXPECT_EQ(kClassIDTransform, clonedTransform->GetCachedClassID());
  EXPECT_STREQ("Enemy(Clone)", clonedTransform->GetGameObject().GetName());
  // These two wrappers stand for game objects and convert back directly; the third clone was
  // returned as a transform, so its game object has to be reached through that. Destroying the
  // hierarchy takes the cloned "Gun" along.
  for (ScriptingObjectPtr made : {reinterpret_cast<ScriptingObjectPtr>(clone), reinterpret_cast<ScriptingObjectPtr>(placed)})
    DestroyGameObjectHierarchy(*ScriptingObjectToNative<GameObject>(made));
  DestroyGameObjectHierarchy(clonedTransform->GetGameObject());
}

// Separates two kinds of missing source. A null reference is an argument error with a message,
// while a wrapper whose native object is gone raises a null-reference error without one. Both
// overloads must agree on each.
TEST_F(ObjectBindingTest, InstantiateRefusesANullSourceAndADestroyedOne) {
  const OrvexEngine_Vector3_t position{};
  const OrvexEngine_Quaternion_t rotation{0, 0, 0, 1};
  const std::string nullError = "System.ArgumentException: The Object you want to instantiate is null.";
  EXPECT_EQ(nullError, Raised([] { OrvexEngine_Object_Instantiate_Clone(nullptr, nullptr, nullptr); }));
  EXPECT_EQ(nullError, Raised([&] { OrvexEngine_Object_Instantiate(nullptr, nullptr, position, rotation, nullptr); }));

  GameObject& gone = world.Object("Gone");
  // The handle has to be taken while the object is alive; afterwards it is a non-null wrapper with
  // no native object behind it, which is the case under test.
  OrvexEngine_Object_o* handle = Handle(gone);
  DestroyGameObjectHierarchy(gone);
  EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_Object_Instantiate_Clone(nullptr, handle, nullptr); }));
  EXPECT_EQ("System.NullReferenceException",
            Raised([&] { OrvexEngine_Object_Instantiate(nullptr, handle, position, rotation, nullptr); }));
}

TEST_F(ObjectBindingTest, NamesHideFlagsAndTextForms) {
  GameObject& player = world.Object("Player");
  MonoBehaviour& script = world.Attach(player, world.Script("Bridge.Scripts", "Marked"));
  OrvexEngine_Object_o* handle = Handle(player);

  // The accented letter is two bytes in UTF-8, so the name is four characters in five bytes.
  // Reading it back both natively and through the managed getter checks the conversion in each
  // direction.
  OrvexEngine_Object_set_name(handle, Str("H\xC3\xA9ro"), nullptr);
  EXPECT_STREQ("H\xC3\xA9ro", player.GetName());
  EXPECT_EQ("H\xC3\xA9ro", Text(OrvexEngine_Object_get_name(handle, nullptr)));

  // Each value must come back unchanged, with no bit masked off or added: 63 has the six lowest
  // bits set, and 61 is the same without the bit worth 2. The script component is read after every
  // write to show that the flags are passed on each time.
  for (int32_t flags : {0, 4, 61, 63}) {
    OrvexEngine_Object_set_hideFlags(handle, flags, nullptr);
    EXPECT_EQ(flags, OrvexEngine_Object_get_hideFlags(handle, nullptr));
    // Components take their game object's flags.
    EXPECT_EQ(flags, script.GetHideFlags());
  }
  OrvexEngine_Object_set_hideFlags(handle, 0, nullptr);

  // Through the virtual ToString the runtime calls.
  EXPECT_EQ("H\xC3\xA9ro (OrvexEngine.GameObject)", Text(OrvexEngine_Object_ToString(handle, nullptr)));
  // A component has no name of its own in this text: the first part is its game object's name and
  // the part in brackets is the component's own class. For a script that is the script class with
  // its namespace.
  EXPECT_EQ("H\xC3\xA9ro (OrvexEngine.Transform)", Text(OrvexEngine_Object_ToString(Handle(*player.GetTransform()), nullptr)));
  EXPECT_EQ("H\xC3\xA9ro (Bridge.Scripts.Marked)",
            Text(OrvexEngine_Object_ToString(As<OrvexEngine_Object_o>(script.GetInstance()), nullptr)));
  // The internal call is used directly because there is no object to make a managed call on. Null
  // gives the same "null" text as the destroyed object further down.
  EXPECT_EQ("null", Text(Object_CUSTOM_ToString(nullptr)));

  DestroyGameObjectHierarchy(player);
  // Text conversion tolerates a destroyed object, while reading the name or writing the flags
  // through the same handle raises.
  EXPECT_EQ("null", Text(OrvexEngine_Object_ToString(handle, nullptr)));
  EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_Object_get_name(handle, nullptr); }));
  EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_Object_set_hideFlags(handle, 1, nullptr); }));
  // Nothing to keep: no error.
  EXPECT_EQ("", Raised([&] { OrvexEngine_Object_DontDestroyOnLoad(nullptr, handle, nullptr); }));
  EXPECT_EQ("", Raised([] { OrvexEngine_Object_DontDestroyOnLoad(nullptr, nullptr, nullptr); }));
}

TEST_F(ObjectBindingTest, ExistenceByInstanceID) {
  GameObject& thing = world.Object("Thing");
  // Read before the destruction, since the number is needed afterwards to show that it no longer
  // resolves to an object.
  const int32_t id = thing.GetInstanceID();
  EXPECT_FALSE(OrvexEngine_Object_DoesObjectWithInstanceIDExist(nullptr, 0, nullptr));
  EXPECT_TRUE(OrvexEngine_Object_DoesObjectWithInstanceIDExist(nullptr, id, nullptr));
  DestroyGameObjectHierarchy(thing);
  EXPECT_FALSE(OrvexEngine_Object_DoesObjectWithInstanceIDExist(nullptr, id, nullptr));
}

// The tag is set through the game object's wrapper and compared through its transform's wrapper,
// so the comparisons also show that a component answers with its game object's tag.
TEST_F(ObjectBindingTest, TagsAreLookedUpByNameAndUndefinedOnesRaise) {
  GameObject& guard = world.Object("Guard");
  auto* gameObject = As<OrvexEngine_GameObject_o>(Wrapper(guard));
  auto* transform = As<OrvexEngine_Component_o>(Wrapper(*guard.GetTransform()));

  EXPECT_EQ("Untagged", Text(OrvexEngine_GameObject_get_tag(gameObject, nullptr)));
  EXPECT_TRUE(OrvexEngine_Component_CompareTag(transform, Str("Untagged"), nullptr));
  OrvexEngine_GameObject_set_tag(gameObject, Str("Enemy"), nullptr);
  // The object stores the tag's number, not its text; the name is translated on the way in and
  // again on the way out.
  EXPECT_EQ(TagManager::kFirstUserTag, guard.GetTag());
  EXPECT_EQ("Enemy", Text(OrvexEngine_GameObject_get_tag(gameObject, nullptr)));
  EXPECT_TRUE(OrvexEngine_Component_CompareTag(transform, Str("Enemy"), nullptr));
  EXPECT_FALSE(OrvexEngine_Component_CompareTag(transform, Str("Untagged"), nullptr));

  struct Case {
    ScriptingStringPtr name;
    std::string raised;
  };
  const Case cases[] = {
      {Str("Friend"), "OrvexEngine.OrvexException: Tag: Friend is not defined."},
      {nullptr, "System.NullReferenceException: Tag: tag name is null."},
  };
  // An unknown or null name is an error even for a plain comparison, not just a false result. A
  // refused set_tag must leave the earlier tag in place, so the number is checked again after both
  // calls.
  for (const Case& c : cases) {
    EXPECT_EQ(c.raised, Raised([&] { OrvexEngine_Component_CompareTag(transform, c.name, nullptr); }));
    EXPECT_EQ(c.raised, Raised([&] { OrvexEngine_GameObject_set_tag(gameObject, c.name, nullptr); }));
    EXPECT_EQ(TagManager::kFirstUserTag, guard.GetTag());
  }
  // A tag number the manager has no name for.
  guard.SetTag(12345);
  // The native setter took the number without looking for a name, so the gap only comes to light
  // when the managed getter translates it.
  EXPECT_EQ("OrvexEngine.OrvexException: GameObject has undefined tag!",
            Raised([&] { OrvexEngine_GameObject_get_tag(gameObject, nullptr); }));
}

// Covers the two ends of the layer range, then the difference between an object's own switch and
// its effective state, which also depends on its parent.
TEST_F(ObjectBindingTest, LayersStayInRangeAndActivityHasItsThreeReadings) {
  GameObject& parent = world.Object("Parent");
  GameObject& child = world.Object("Child", &parent);
  auto* childHandle = As<OrvexEngine_GameObject_o>(Wrapper(child));
  LogCapture log;
  // The highest valid layer is set first, so the rejected values below have a known earlier value
  // to leave untouched.
  OrvexEngine_GameObject_set_layer(childHandle, 31, nullptr);
  EXPECT_EQ(31, OrvexEngine_GameObject_get_layer(childHandle, nullptr));
  // The nearest values outside 0 to 31 on either side. They are reported in the log instead of
  // raised, and the layer stays 31.
  for (int32_t bad : {32, -1}) {
    OrvexEngine_GameObject_set_layer(childHandle, bad, nullptr);
    EXPECT_EQ(31, OrvexEngine_GameObject_get_layer(childHandle, nullptr));
  }
  EXPECT_NE(std::string::npos,
            log.All().find("A game object can only be in one layer. The layer needs to be in the range [0...31]"));

  // The child is switched on, its parent is not.
  OrvexEngine_GameObject_SetActive(childHandle, true, nullptr);
  // activeSelf reads only the child's own switch and is true; activeInHierarchy and active also
  // need the parent to be on, so both are false until the parent is activated.
  EXPECT_TRUE(OrvexEngine_GameObject_get_activeSelf(childHandle, nullptr));
  EXPECT_FALSE(OrvexEngine_GameObject_get_activeInHierarchy(childHandle, nullptr));
  EXPECT_FALSE(OrvexEngine_GameObject_get_active(childHandle, nullptr));
  // Nothing is called on the child here: switching on the parent is enough to change the child's
  // two effective readings.
  parent.Activate();
  EXPECT_TRUE(OrvexEngine_GameObject_get_activeInHierarchy(childHandle, nullptr));
  EXPECT_TRUE(OrvexEngine_GameObject_get_active(childHandle, nullptr));
  OrvexEngine_GameObject_SetActive(childHandle, false, nullptr);
  EXPECT_FALSE(child.IsSelfActive());
  EXPECT_FALSE(OrvexEngine_GameObject_get_activeInHierarchy(childHandle, nullptr));
}

TEST_F(ObjectBindingTest, CreationBindsTheManagedObjectAndFindFollowsThePath) {
  // The managed object a constructor made becomes the wrapper; a null name gives the default name.
  ScriptingObjectPtr made = ScriptingObjectNew(Class("OrvexEngine", "GameObject"));
  OrvexEngine_GameObject_Internal_CreateGameObject(nullptr, As<OrvexEngine_GameObject_o>(made), nullptr, nullptr);
  auto* created = ScriptingObjectToNative<GameObject>(made);
  EXPECT_STREQ("New Game Object", created->GetName());
  ASSERT_EQ(1, created->GetComponentCount());
  EXPECT_EQ(kClassIDTransform, created->GetComponentClassIDAtIndex(0));
  // The object handed in must itself be the wrapper; a second wrapper for the same native object
  // would break comparisons by reference in scripts.
  EXPECT_EQ(made, Wrapper(*created));
  ScriptingObjectPtr named = ScriptingObjectNew(Class("OrvexEngine", "GameObject"));
  OrvexEngine_GameObject_Internal_CreateGameObject(nullptr, As<OrvexEngine_GameObject_o>(named), Str("Ball"), nullptr);
  auto* ball = ScriptingObjectToNative<GameObject>(named);
  EXPECT_STREQ("Ball", ball->GetName());

  // The transform getters take entry 0 and its cached wrapper.
  ScriptingObjectPtr transform = reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_GameObject_get_transform(As<OrvexEngine_GameObject_o>(named), nullptr));
  EXPECT_EQ(ball->GetTransform(), ScriptingObjectToNative<Transform>(transform));
  // Asking a transform for its transform leads to the game object and back to the same wrapper.
  EXPECT_EQ(transform, reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_Component_get_transform(As<OrvexEngine_Component_o>(transform), nullptr)));
  EXPECT_EQ(named, reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_Component_get_gameObject(As<OrvexEngine_Component_o>(transform), nullptr)));

  // Scene paths: "/" restricts the first name to roots, else it names any object; only active objects
  // match.
  ball->Activate();
  GameObject& net = world.Object("Net", ball);
  net.Activate();
  // Left inactive on purpose of the lookup: its path is correct, yet "Ball/Hidden" must find
  // nothing.
  GameObject& hidden = world.Object("Hidden", ball);
  (void)hidden;
  struct Case {
    const char* path;
    GameObject* found;
  };
  // "Net" matches although it is a child, since a path without a leading slash may start at any
  // object. "/Net" fails because Net is not a root, while "/Ball/Net" starts at the root Ball and
  // walks down to it.
  const Case cases[] = {{"Ball", ball}, {"/Ball", ball}, {"Ball/Net", &net}, {"/Ball/Net", &net}, {"Net", &net},
                        {"/Net", nullptr}, {"Ball/Hidden", nullptr}, {"Nothing", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScriptingObjectPtr found = reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_GameObject_Find(nullptr, Str(c.path), nullptr));
    // Results are compared as wrapper pointers, and a path that matches nothing must give null
    // without raising.
    EXPECT_EQ(c.found != nullptr ? Wrapper(*c.found) : nullptr, found);
  }
  // Both were created through the managed call, so the test destroys them; Ball takes Net and
  // Hidden with it.
  DestroyGameObjectHierarchy(*created);
  DestroyGameObjectHierarchy(*ball);
}

TEST_F(ObjectBindingTest, AComponentWithoutGameObjectRaisesForTheCallsThatNeedOne) {
  // Registered as an object but never added to a game object, which leaves it with a wrapper and
  // no owner.
  Transform* loose = NewRegisteredObject<Transform>();
  auto* handle = As<OrvexEngine_Component_o>(Wrapper(*loose));
  const std::string refused = "OrvexEngine.OrvexException: The component is not attached to any game object!";
  EXPECT_EQ(refused, Raised([&] { OrvexEngine_Component_get_transform(handle, nullptr); }));
  // "Untagged" is a defined tag, so the error can only come from the missing owner and not from
  // the name.
  EXPECT_EQ(refused, Raised([&] { OrvexEngine_Component_CompareTag(handle, Str("Untagged"), nullptr); }));
  EXPECT_EQ(refused, Raised([&] { OrvexEngine_Component_GetComponent(handle, Str("Transform"), nullptr); }));
  // The exception to the rule: asking for the game object is a valid question without one, and the
  // answer is null.
  EXPECT_EQ(nullptr, OrvexEngine_Component_get_gameObject(handle, nullptr));
  DestroySingleObject(loose);
}

TEST_F(ObjectBindingTest, GetComponentByNameFindsEngineAndScriptClasses) {
  GameObject& holder = world.Object("Holder");
  // The order of these two lines matters. A search for "Marked" also accepts the derived
  // MarkedChild, so the base instance has to be attached first for it to be the expected match.
  MonoBehaviour& marked = world.Attach(holder, world.Script("Bridge.Scripts", "Marked"));
  MonoBehaviour& child = world.Attach(holder, world.Script("Bridge.Scripts", "MarkedChild"));
  auto* transform = As<OrvexEngine_Component_o>(Wrapper(*holder.GetTransform()));
  // Every search starts from the transform's wrapper, so finding the scripts shows that the lookup
  // covers the whole game object and not just the component asked.
  auto Find = [&](const char* name) {
    return reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_Component_GetComponent(transform, Str(name), nullptr));
  };
  EXPECT_EQ(Wrapper(*holder.GetTransform()), Find("Transform"));
  // A base class name matches as well: the transform is the first component that is a Component.
  EXPECT_EQ(Wrapper(*holder.GetTransform()), Find("Component"));
  // The first instance of the class or a derived one, in component order.
  EXPECT_EQ(marked.GetInstance(), Find("Marked"));
  EXPECT_EQ(child.GetInstance(), Find("MarkedChild"));
  // None of these may raise: an empty name, names that match nothing on this object, and
  // "GameObject", which is a real class but not a component.
  for (const char* none : {"", "Camera", "NoSuchScript", "GameObject"}) {
    SCOPED_TRACE(none);
    EXPECT_EQ(nullptr, Find(none));
  }
}

TEST_F(ObjectBindingTest, AddComponentWarnsForTypesItCannotAdd) {
  GameObject& target = world.Object("Target");
  auto* handle = As<OrvexEngine_GameObject_o>(Wrapper(target));
  LogCapture log;
  EXPECT_EQ(nullptr, OrvexEngine_GameObject_Internal_AddComponentWithType(handle, nullptr, nullptr));
  EXPECT_NE(std::string::npos, log.All().find("AddComponent asking for invalid type"));
  EXPECT_EQ(nullptr, OrvexEngine_GameObject_Internal_AddComponentWithType(
                         handle, reinterpret_cast<System_Type_o*>(TypeOf("System", "String")), nullptr));
  EXPECT_NE(std::string::npos, log.All().find("AddComponent asking for \"String\" which is not a Orvex engine type."));
  // Both refusals left the object as it was, with just its transform.
  EXPECT_EQ(1, target.GetComponentCount());

  // A script class gets its script asset made and a bound script component.
  ScriptingObjectPtr added = reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_GameObject_Internal_AddComponentWithType(
      handle, reinterpret_cast<System_Type_o*>(TypeOf("Bridge.Scripts", "Listener")), nullptr));
  ASSERT_NE(nullptr, added);
  EXPECT_EQ("Bridge.Scripts.Listener", ClassNameOf(added));
  // Stops the test before index 1 is read if the script component was not added.
  ASSERT_EQ(2, target.GetComponentCount());
  EXPECT_EQ(kClassIDMonoBehaviour, target.GetComponentClassIDAtIndex(1));
  // An engine class by its name.
  ScriptingObjectPtr behaviour = reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_GameObject_Internal_AddComponentWithType(
      handle, reinterpret_cast<System_Type_o*>(TypeOf("OrvexEngine", "Transform")), nullptr));
  // A second transform is refused by the object model and reported; nothing is returned.
  EXPECT_EQ(nullptr, behaviour);
  EXPECT_EQ(2, target.GetComponentCount());

  // The script asset made for the class outlives the component; this test made it, so it frees it.
  MonoScript* made = FindMonoScriptForClass(Class("Bridge.Scripts", "Listener"));
  ASSERT_NE(nullptr, made);
  // The component goes first, so the script asset is not freed while a component made from it is
  // still alive.
  DestroyGameObjectHierarchy(target);
  DestroySingleObject(made);
}

// A script class with no script asset gets one on its first managed AddComponent; adding and destroying
// its components again reuses it, for a class of the tests' scripts and one of the engine's UI assembly.
TEST_F(ObjectBindingTest, AddingAndDestroyingScriptComponentsReusesTheScriptMadeForTheClass) {
  // Counts all live script assets, including any that other code holds, so the checks below
  // compare with a starting count and not with a fixed number.
  const auto liveScripts = [] {
    dynamic_array<Object*> scripts(kMemTempAlloc);
    Object::FindObjectsOfType(kClassIDMonoScript, scripts, false);
    return scripts.size();
  };
  for (const auto& [namespaceName, className] : {std::pair{"Bridge.Scripts", "Listener"}, std::pair{"OrvexEngine.UI", "Image"}}) {
    SCOPED_TRACE(className);
    // Checked before the type is requested, so a class missing from the loaded assemblies fails
    // here with its name in the trace.
    ASSERT_NE(nullptr, Class(namespaceName, className));
    auto* type = reinterpret_cast<System_Type_o*>(TypeOf(namespaceName, className));
    // A new game object is used each time, so any reuse of the script asset must come from a
    // lookup by class and not from something kept on the object.
    const auto addAndDestroy = [&] {
      GameObject& holder = world.Object("Holder");
      EXPECT_NE(nullptr, OrvexEngine_GameObject_Internal_AddComponentWithType(As<OrvexEngine_GameObject_o>(Wrapper(holder)),
                                                                              type, nullptr));
      DestroyGameObjectHierarchy(holder);
    };
    const size_t before = liveScripts();
    addAndDestroy();
    const size_t afterFirst = liveScripts();
    EXPECT_EQ(before + 1, afterFirst);
    // With n assets at the start, the first round gives n + 1 and these twenty must leave it
    // there; an asset made on every add would end at n + 21.
    for (int i = 0; i < 20; ++i) addAndDestroy();
    EXPECT_EQ(afterFirst, liveScripts());
    MonoScript* made = FindMonoScriptForClass(Class(namespaceName, className));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(Class(namespaceName, className), made->GetClass());
    // Brings the count back to its start, so the next class in the loop, and later tests, begin
    // without the leftover asset.
    DestroySingleObject(made);
    EXPECT_EQ(before, liveScripts());
  }
}

TEST_F(ObjectBindingTest, EnabledStateAndTheManagersByte) {
  GameObject& owner = world.Object("Owner");
  MonoBehaviour& script = world.Attach(owner, world.Script("Bridge.Scripts", "Marked"));
  auto* handle = As<OrvexEngine_Behaviour_o>(script.GetInstance());
  // A newly attached script is enabled by default, even while its game object is inactive.
  EXPECT_TRUE(OrvexEngine_Behaviour_get_enabled(handle, nullptr));
  // Enabled but on an inactive game object: not in its manager.
  EXPECT_FALSE(OrvexEngine_Behaviour_get_isActiveAndEnabled(handle, nullptr));
  owner.Activate();
  EXPECT_TRUE(OrvexEngine_Behaviour_get_isActiveAndEnabled(handle, nullptr));
  // The game object is still active here, so the false reading that follows comes from the
  // component's own switch alone.
  OrvexEngine_Behaviour_set_enabled(handle, false, nullptr);
  EXPECT_FALSE(script.GetEnabled());
  EXPECT_FALSE(OrvexEngine_Behaviour_get_isActiveAndEnabled(handle, nullptr));
  // The same instance seen as a script behaviour, which is where the layout flag lives. It starts
  // as true, and the write through the managed setter is checked on the native object.
  auto* mono = As<OrvexEngine_MonoBehaviour_o>(script.GetInstance());
  EXPECT_TRUE(OrvexEngine_MonoBehaviour_get_useGUILayout(mono, nullptr));
  OrvexEngine_MonoBehaviour_set_useGUILayout(mono, false, nullptr);
  EXPECT_FALSE(script.GetUseGUILayout());
}

TEST_F(ObjectBindingTest, CoroutineCallsCheckTheirArgumentsAndTheirOwner) {
  GameObject& owner = world.Object("Owner");
  MonoBehaviour& script = world.Attach(owner, world.Script("Bridge.Scripts", "Receiver"));
  owner.Activate();
  auto* mono = As<OrvexEngine_MonoBehaviour_o>(script.GetInstance());
  // A wrapper that is no script behaviour, passed as one.
  auto* notAScript = As<OrvexEngine_MonoBehaviour_o>(Wrapper(*owner.GetTransform()));
  // A valid, non-null enumerator, so that later refusals can only be caused by the owner.
  ScriptingObjectPtr steps = ScriptingObjectNew(Class("Bridge.Scripts", "Steps"));

  // The null test comes before the owner test.
  const std::string nullArgument = "System.NullReferenceException: (null)";
  // These calls are wrong in two ways at once, a null argument and an owner that is no script, so
  // the error that comes out shows which test runs first.
  EXPECT_EQ(nullArgument, Raised([&] { OrvexEngine_MonoBehaviour_StartCoroutine_Auto(notAScript, nullptr, nullptr); }));
  EXPECT_EQ(nullArgument, Raised([&] { OrvexEngine_MonoBehaviour_StartCoroutine(notAScript, nullptr, nullptr, nullptr); }));
  EXPECT_EQ(nullArgument, Raised([&] { OrvexEngine_MonoBehaviour_StopCoroutineViaEnumerator_Auto(notAScript, nullptr, nullptr); }));
  EXPECT_EQ(nullArgument, Raised([&] { OrvexEngine_MonoBehaviour_StopCoroutine_Auto(notAScript, nullptr, nullptr); }));
  // A handle without its native record.
  ScriptingObjectPtr emptyHandle = ScriptingObjectNew(Class("OrvexEngine", "Coroutine"));
  // The owner is a real script this time, so the error is caused by the handle: it is not null,
  // but it has nothing native to stop.
  EXPECT_EQ(nullArgument, Raised([&] {
              OrvexEngine_MonoBehaviour_StopCoroutine_Auto(mono, As<OrvexEngine_Coroutine_o>(emptyHandle), nullptr);
            }));

  const std::string startRefused = "System.ArgumentException: Coroutines can only be started from a MonoBehaviour";
  const std::string stopRefused = "System.ArgumentException: Coroutines can only be stopped on a MonoBehaviour";
  // With valid arguments the owner test is reached, and its message differs between starting and
  // stopping.
  EXPECT_EQ(startRefused, Raised([&] { OrvexEngine_MonoBehaviour_StartCoroutine_Auto(notAScript, steps, nullptr); }));
  EXPECT_EQ(startRefused, Raised([&] { OrvexEngine_MonoBehaviour_StartCoroutine(notAScript, Str("Iterate"), nullptr, nullptr); }));
  EXPECT_EQ(stopRefused, Raised([&] { OrvexEngine_MonoBehaviour_StopCoroutineViaEnumerator_Auto(notAScript, steps, nullptr); }));

  // A live behaviour starts and stops by name.
  const int before = GetLiveCoroutineCount();
  OrvexEngine_Coroutine_o* started = OrvexEngine_MonoBehaviour_StartCoroutine(mono, Str("Iterate"), nullptr, nullptr);
  ASSERT_NE(nullptr, started);
  EXPECT_EQ(before + 1, GetLiveCoroutineCount());
  // The handle returned by the start has its native record, so the call that refused the empty
  // handle above accepts this one.
  EXPECT_EQ("", Raised([&] { OrvexEngine_MonoBehaviour_StopCoroutine_Auto(mono, started, nullptr); }));
  OrvexEngine_MonoBehaviour_StopAllCoroutines(mono, nullptr);
  // A destroyed behaviour: the empty null-reference error.
  DestroyGameObjectHierarchy(owner);
  // The argument is valid and the wrapper outlives its native behaviour, so the owner is at fault.
  // The missing message tells this error apart from the "(null)" one for a null argument.
  EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_MonoBehaviour_StartCoroutine_Auto(mono, steps, nullptr); }));
}

}  // namespace
