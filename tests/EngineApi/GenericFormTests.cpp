// The engine assembly's generic forms of cloning, object search, resource loads and script-object
// creation against their non-generic calls on the same objects, what each object search leaves out, and
// the persistent-event calls' argument check for class and value types.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Player/ResourceManager.h"
#include "TravikApi.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace {

// Looks up a class of the engine's main namespace; classes of other namespaces go through Class
// directly.
TravikClass* Engine(const char* name) { return Class("OrvexEngine", name); }
System_Type_o* TypeOf(TravikClass* klass) { return reinterpret_cast<System_Type_o*>(ScriptingClassGetSystemType(klass)); }
// Gives the full name, such as OrvexEngine.Transform. Null is accepted because the traces below
// also describe cases whose value is null.
std::string ClassName(TravikObject* o) { return o == nullptr ? "null" : std::string(o->klass->namespaceName) + "." + o->klass->name; }
std::string Name(TravikObject* o) {
  return ScriptingStringToStdString(OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(o), nullptr)).c_str();
}
// Copies the references out so that results can be compared with ==, which checks identity and
// order. A null array gives an empty vector, so a test that must tell null from empty has to check
// the array itself first.
std::vector<TravikObject*> Elements(TravikArray* array) {
  std::vector<TravikObject*> out;
  for (uint32_t i = 0; array != nullptr && i < array->length; ++i) out.push_back(static_cast<TravikObject**>(TravikArrayElements(array))[i]);
  return out;
}
// The cast is unchecked: the object must be a wrapper of a game object, not of a component, and
// its native object must still be alive.
GameObject& Native(TravikObject* o) {
  return *static_cast<GameObject*>(reinterpret_cast<void*>(reinterpret_cast<OrvexEngine_Object_o*>(o)->m_CachedPtr));
}

// A resource table over a prefab (an inactive root with a child), a text asset, and a path held by both.
class GenericFormTest : public ::testing::Test {
 protected:
  // Lid is created active but hangs under the inactive Crate, so it counts as inactive until the
  // root is activated. The path mixed is inserted twice on purpose: a load has to choose between
  // the prefab and the text asset by the requested type.
  void SetUp() override {
    m_Resources = static_cast<ResourceManager*>(ProduceObject(kClassIDResourceManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotResourceManager, m_Resources);
    m_Prefab = CreateGameObjectWithHideFlags("Crate", false, 0, "Transform", nullptr);
    GameObject* lid = CreateGameObjectWithHideFlags("Lid", true, 0, "RectTransform", nullptr);
    lid->GetTransform()->SetParent(m_Prefab->GetTransform(), false);
    m_Text = static_cast<TextAsset*>(ProduceObject(kClassIDTextAsset, 0, kMemBaseObject, CreationMode::Register));
    m_Resources->m_Container.insert({EngineString("prefabs/crate"), PPtr<Object>(m_Prefab->GetInstanceID())});
    m_Resources->m_Container.insert({EngineString("mixed"), PPtr<Object>(m_Prefab->GetInstanceID())});
    m_Resources->m_Container.insert({EngineString("mixed"), PPtr<Object>(m_Text->GetInstanceID())});
  }
  // The clones go first, then the two assets. The manager's slot is cleared before the manager is
  // destroyed, so that the context never points at a dead object.
  void TearDown() override {
    for (GameObject* made : m_Made) DestroyGameObjectHierarchy(*made);
    DestroyObjectImmediate(m_Prefab, false);
    DestroySingleObject(m_Text);
    SetManagerInContext(kManagerSlotResourceManager, nullptr);
    DestroySingleObject(m_Resources);
  }

  ScopedScriptingManager m_Scripting;
  ResourceManager* m_Resources = nullptr;
  GameObject* m_Prefab = nullptr;
  TextAsset* m_Text = nullptr;
  // Game objects a test has made, by their roots. TearDown destroys each with its whole hierarchy,
  // so a child must not be listed beside its parent.
  std::vector<GameObject*> m_Made;
};

// Each original is cloned by the plain call and by the generic one, and the two clones must agree
// in class and name. The refused case is handled apart, because its clone is made before the cast
// throws and no reference to it comes back.
TEST_F(GenericFormTest, InstantiateOfTClonesLikeInstantiateAndTypesTheClone) {
  TravikObject* prefab = GetScriptingWrapperForObject(m_Prefab);
  TravikObject* transform = GetScriptingWrapperForObject(m_Prefab->GetTransform());
  struct Case {
    TravikObject* original;
    const char* argument;
    const char* cloneClass;  // null: the typed cast refuses the clone
  };
  const Case cases[] = {
      {prefab, "GameObject", "OrvexEngine.GameObject"},
      {prefab, "Object", "OrvexEngine.GameObject"},
      // A component clones its whole game object and answers the copy's component.
      {transform, "Transform", "OrvexEngine.Transform"},
      {transform, "Component", "OrvexEngine.Transform"},
      {prefab, "Transform", nullptr},
  };
  // Active, so that a clone the cast refuses can be found among the active objects and destroyed.
  m_Prefab->Activate();
  // Registers the clone for TearDown. A cloned component stands for a whole copied game object, so
  // its owner is recorded instead of the component.
  const auto keep = [this](TravikObject* clone) {
    m_Made.push_back(clone->klass == Engine("GameObject")
                         ? &Native(clone)
                         : &static_cast<Component*>(reinterpret_cast<void*>(reinterpret_cast<OrvexEngine_Object_o*>(clone)->m_CachedPtr))
                                ->GetGameObject());
  };
  // The plain search leaves inactive objects out, which is why the prefab was activated first: its
  // clones are then active and show up here.
  const auto activeObjects = [] {
    return Elements(OrvexEngine_Object_FindObjectsOfType(nullptr, TypeOf(Engine("GameObject")), nullptr));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.argument) + " of " + ClassName(c.original));
    auto* plain = reinterpret_cast<TravikObject*>(
        OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(c.original), nullptr));
    keep(plain);
    // Builds the method instance for this T. The generic body receives it as its last argument,
    // and the type argument reaches it that way.
    const MethodInfo* method = GenericInstance(Engine("Object"), "Instantiate", 1, Engine(c.argument));
    if (c.cloneClass == nullptr) {
      // Taken after the plain clone was made, so what the next search finds beyond this list comes
      // from the refused call alone.
      const std::vector<TravikObject*> before = activeObjects();
      EXPECT_EQ("System.InvalidCastException: Unable to cast object of type 'GameObject' to type 'Transform'.",
                Raised([&] { OrvexEngine_Object_Instantiate_OfT_System_Object(nullptr, c.original, method); }));
      // The refused clone adds two active objects, the copies of Crate and of Lid. Only the one
      // without a parent is kept, since destroying that root takes the other along.
      for (TravikObject* o : activeObjects())
        if (std::find(before.begin(), before.end(), o) == before.end() && Native(o).GetTransform()->GetParent() == nullptr) keep(o);
      continue;
    }
    TravikObject* typed = OrvexEngine_Object_Instantiate_OfT_System_Object(nullptr, c.original, method);
    ASSERT_NE(nullptr, typed);
    keep(typed);
    EXPECT_EQ(ClassName(plain), ClassName(typed));
    EXPECT_EQ(c.cloneClass, ClassName(typed));
    EXPECT_EQ(Name(plain), Name(typed));
    // The clone's name must differ from the original's, so a call that merely handed back the
    // original would be caught here.
    EXPECT_NE(Name(c.original), Name(typed));
  }
  // A null template is refused with the non-generic form's error.
  EXPECT_EQ(Raised([] { OrvexEngine_Object_Instantiate_Clone(nullptr, nullptr, nullptr); }),
            Raised([&] {
              OrvexEngine_Object_Instantiate_OfT_System_Object(nullptr, nullptr,
                                                               GenericInstance(Engine("Object"), "Instantiate", 1, Engine("GameObject")));
            }));
}

// Every generic call is compared with its typed counterpart on the same objects, so the expected
// values come from the non-generic calls. The few fixed expectations make sure that the two do not
// agree merely by both finding nothing.
TEST_F(GenericFormTest, FindAndLoadOfTGiveWhatTheirTypedCallsGive) {
  // Activating the root is enough, since Lid's own active flag is already set. Without it the
  // searches would find neither the game objects nor their transforms.
  m_Prefab->Activate();
  for (const char* name : {"Transform", "RectTransform", "GameObject", "TextAsset", "Camera"}) {
    SCOPED_TRACE(name);
    TravikClass* klass = Engine(name);
    const std::vector<TravikObject*> all = Elements(OrvexEngine_Object_FindObjectsOfType(nullptr, TypeOf(klass), nullptr));
    TravikArray* typed =
        OrvexEngine_Object_FindObjectsOfType_OfT_System_Object(nullptr, GenericInstance(Engine("Object"), "FindObjectsOfType", 0, klass));
    // The generic form must give an array even for the camera, where it has no elements. Elements
    // would hide a null, so it is checked here.
    ASSERT_NE(nullptr, typed);
    // Only the camera has no object to find.
    EXPECT_EQ(std::string(name) == "Camera", all.empty());
    // Compares the references one by one, so the two searches must also agree in order.
    EXPECT_EQ(all, Elements(typed));
    // The element type is T itself, even where the elements are of a derived class: the search for
    // Transform also finds Lid's RectTransform.
    EXPECT_EQ(klass, travik_class_from_type(travik_class_get_element_type(typed->klass)));
    EXPECT_EQ(reinterpret_cast<TravikObject*>(OrvexEngine_Object_FindObjectOfType(nullptr, TypeOf(klass), nullptr)),
              OrvexEngine_Object_FindObjectOfType_OfT_System_Object(nullptr, GenericInstance(Engine("Object"), "FindObjectOfType", 0, klass)));
  }
  struct Load {
    const char* path;
    const char* argument;
  };
  // The paths vary in letter case and separator, and mixed is asked for under three types. This
  // loop checks only that both forms agree, whether the answer is an object or null.
  for (const Load& c : {Load{"prefabs/crate", "GameObject"}, Load{"PREFABS\\Crate", "Transform"}, Load{"mixed", "TextAsset"},
                        Load{"mixed", "Object"}, Load{"mixed", "Transform"}, Load{"nowhere", "Object"}, Load{"", "GameObject"}}) {
    SCOPED_TRACE(std::string(c.path) + " as " + c.argument);
    TravikString* path = travik::vm::String::New(c.path);
    TravikObject* plain = reinterpret_cast<TravikObject*>(OrvexEngine_Resources_Load(nullptr, path, TypeOf(Engine(c.argument)), nullptr));
    EXPECT_EQ(plain, OrvexEngine_Resources_Load_OfT_System_Object(nullptr, path,
                                                                  GenericInstance(Engine("Resources"), "Load", 1, Engine(c.argument))));
  }
  // Two nulls would also have compared equal above, so one load that must succeed is checked for a
  // result.
  EXPECT_NE(nullptr, OrvexEngine_Resources_Load_OfT_System_Object(nullptr, travik::vm::String::New("mixed"),
                                                                  GenericInstance(Engine("Resources"), "Load", 1, Engine("TextAsset"))));
}

// The three searches over the same game objects: the inactive prefab and its child, and an active object
// hidden from scripts (hide flag 4). Only the resources' search sees the hidden one.
TEST_F(GenericFormTest, TheSearchOverEveryObjectAlsoFindsInactiveAndHiddenObjects) {
  GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", true, 4, "Transform", nullptr);
  m_Made.push_back(hidden);
  System_Type_o* type = TypeOf(Engine("GameObject"));
  // Keeps only the three objects this test knows, so that others alive in the process do not
  // matter. The result is sorted because the order of a search is not under test, and the expected
  // lists must therefore be in alphabetical order.
  const auto names = [](TravikArray* found) {
    std::vector<std::string> out;
    for (TravikObject* o : Elements(found))
      if (Name(o) == "Crate" || Name(o) == "Lid" || Name(o) == "Hidden") out.push_back(Name(o));
    std::sort(out.begin(), out.end());
    return out;
  };
  struct Search {
    const char* what;
    TravikArray* found;
    std::vector<std::string> expected;
  };
  // The plain search expects none of them: Crate is inactive, Lid sits under an inactive parent
  // and Hidden carries the hide flag. All three searches run here, while the array is built, and
  // so see the same objects.
  const Search searches[] = {
      {"scene objects", OrvexEngine_Object_FindObjectsOfType(nullptr, type, nullptr), {}},
      {"including assets", OrvexEngine_Object_FindObjectsOfTypeIncludingAssets(nullptr, type, nullptr), {"Crate", "Lid"}},
      {"every object", OrvexEngine_Resources_FindObjectsOfTypeAll(nullptr, type, nullptr), {"Crate", "Hidden", "Lid"}},
  };
  for (const Search& search : searches) {
    SCOPED_TRACE(search.what);
    ASSERT_NE(nullptr, search.found);
    EXPECT_EQ(Engine("GameObject"), travik_class_from_type(travik_class_get_element_type(search.found->klass)));
    EXPECT_EQ(search.expected, names(search.found));
  }
  // A type that is no engine object is refused with a log line and no array.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(nullptr, OrvexEngine_Resources_FindObjectsOfTypeAll(nullptr, TypeOf(Class("System", "Int32")), nullptr));
  // This also ends the capture, so it has to come after the refused call and before the checks,
  // whose own output would otherwise be swallowed.
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos,
            printed.find("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is Int32."))
      << printed;
}

TEST_F(GenericFormTest, CreateInstanceOfTMakesWhatCreateInstanceMakes) {
  TravikClass* klass = Engine("ScriptableObject");
  TravikObject* plain =
      reinterpret_cast<TravikObject*>(OrvexEngine_ScriptableObject_CreateInstance_Type(nullptr, TypeOf(klass), nullptr));
  TravikObject* typed = OrvexEngine_ScriptableObject_CreateInstance_OfT_System_Object(
      nullptr, GenericInstance(klass, "CreateInstance", 0, klass));
  EXPECT_EQ("OrvexEngine.ScriptableObject", ClassName(plain));
  EXPECT_EQ(ClassName(plain), ClassName(typed));
  // The two calls must make separate objects; a shared or cached instance would have passed the
  // class checks.
  EXPECT_NE(plain, typed);
  // Neither object belongs to the fixture, so their native halves are destroyed here. The class
  // checks do not stop the test on a null result, which is why null is skipped.
  for (TravikObject* made : {plain, typed})
    if (made != nullptr) DestroySingleObject(static_cast<Object*>(reinterpret_cast<void*>(reinterpret_cast<OrvexEngine_Object_o*>(made)->m_CachedPtr)));
}

TEST_F(GenericFormTest, TheArgumentCheckPassesNullAndTAndNamesBothOtherwise) {
  TravikClass* call = Class("OrvexEngine.Events", "BaseInvokableCall");
  TravikObject* transform = GetScriptingWrapperForObject(m_Prefab->GetTransform());
  // Child 0 is Lid, whose transform is a RectTransform. It passes as a Transform because it
  // derives from it, while the root's plain Transform is refused where a RectTransform is
  // expected.
  TravikObject* rect = GetScriptingWrapperForObject(&m_Prefab->GetTransform()->GetChild(0));
  TravikObject* prefab = GetScriptingWrapperForObject(m_Prefab);
  const int32_t seven = 7;
  const float half = 0.5f;
  const bool yes = true;
  TravikObject* boxedInt = Box(Class("System", "Int32"), &seven);
  TravikObject* boxedFloat = Box(Class("System", "Single"), &half);
  TravikObject* boxedBool = Box(Class("System", "Boolean"), &yes);
  using Body = void (*)(TravikObject*, TravikObject*, const MethodInfo*);
  // Reference types share the one System_Object body and differ only in the method instance, while
  // Int32, Single and Boolean have a body each. The argument must fit the body it is paired with.
  struct Case {
    Body body;
    TravikClass* argument;
    TravikObject* value;
    const char* refused;  // null: passes
  };
  // Null passes even for Int32, although it could not be unboxed. Value types must match exactly:
  // a boxed 0.5 is refused as Int32, and a boxed 7 as Boolean, with no conversion.
  const Case cases[] = {
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Object, Engine("Transform"), nullptr, nullptr},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Object, Engine("Transform"), transform, nullptr},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Object, Engine("Transform"), rect, nullptr},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Object, Engine("RectTransform"), transform,
       "Type:OrvexEngine.Transform Expected:OrvexEngine.RectTransform"},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Object, Engine("Transform"), prefab,
       "Type:OrvexEngine.GameObject Expected:OrvexEngine.Transform"},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Int32, Class("System", "Int32"), nullptr, nullptr},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Int32, Class("System", "Int32"), boxedInt, nullptr},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Int32, Class("System", "Int32"), boxedFloat,
       "Type:System.Single Expected:System.Int32"},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Single, Class("System", "Single"), boxedFloat, nullptr},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Single, Class("System", "Single"), transform,
       "Type:OrvexEngine.Transform Expected:System.Single"},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Boolean, Class("System", "Boolean"), boxedBool, nullptr},
      {OrvexEngine_Events_BaseInvokableCall_ThrowOnInvalidArg_System_Boolean, Class("System", "Boolean"), boxedInt,
       "Type:System.Int32 Expected:System.Boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ClassName(c.value) + " for " + c.argument->name);
    const MethodInfo* method = GenericInstance(call, "ThrowOnInvalidArg", 1, c.argument);
    const std::string raised = Raised([&] { c.body(nullptr, c.value, method); });
    // Raised gives an empty string when nothing was thrown. For a refusal the whole text is
    // compared, so both the passed and the expected type must be named, in that order.
    if (c.refused == nullptr) EXPECT_EQ("", raised);
    else EXPECT_EQ(std::string("System.ArgumentException: Passed argument 'args[0]' is of the wrong type. ") + c.refused, raised);
  }
}

}  // namespace
