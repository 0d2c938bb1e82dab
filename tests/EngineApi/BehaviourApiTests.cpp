// The script-facing members of components, game objects and transforms, the logger, the engine's
// exception class and the unhandled-exception handler, run through the engine assembly's bodies on the
// program's metadata; the component and transform tables are checked against the native object model.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Bindings/UnhandledExceptionBindings.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Domain.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace {

using V3 = OrvexEngine_Vector3_t;
using Q = OrvexEngine_Quaternion_t;

// Takes real text only: callers whose text may be null test it first, as Postprocess and the
// argument builder of the format test do.
TravikString* Str(const char* text) { return travik::vm::String::New(text); }
// A null managed string becomes "(null)", so a test can tell it from an empty one. The exception
// test relies on this to show that the constructor without a message still leaves one.
std::string Text(TravikString* s) { return s == nullptr ? "(null)" : ScriptingStringToStdString(s).c_str(); }

// Looks in the OrvexEngine namespace only; System types are fetched with Class directly.
// AttributesHoldTheirDefaults compares two calls by pointer, so it needs the runtime to hand out
// one and the same Type object for a class.
System_Type_o* TypeOf(const char* name) {
  return reinterpret_cast<System_Type_o*>(ScriptingClassGetSystemType(Class("OrvexEngine", name)));
}

// The inflated record of a generic method of the engine assembly for one class-type argument: what a
// compiled script hands the shared body.
const MethodInfo* Instance(const char* owner, const char* name, int parameters, const char* argument) {
  // The overload is picked by name and parameter count: for GetComponentsInChildren, 0 is the
  // plain form, 1 the form with a bool, 2 the form with a bool and a list. The form taking just a
  // list also has one parameter, so the test that needs it walks the methods itself.
  return GenericInstance(Class("OrvexEngine", owner), name, parameters, Class("OrvexEngine", argument));
}

// Fixture for tests that need live game objects. Make builds them natively, W and T give the
// managed wrappers that the engine bodies take, and the tests then compare wrappers by pointer
// with what the native side holds.
class BehaviourApiTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the objects go while m_Manager still exists.
  // Children are not listed in m_Made; they belong to a listed root. A test that destroys a listed
  // object itself must take it out of m_Made first.
  void TearDown() override {
    for (GameObject* object : m_Made) DestroyObjectImmediate(object, false);
  }

  // Builds one game object whose transform is of the named class, "Transform" or "RectTransform".
  // The reference stays good until TearDown or until the test destroys the object.
  GameObject& Make(const char* name, GameObject* parent = nullptr, const char* transformClass = "Transform",
                   bool active = true) {
    GameObject* object = CreateGameObjectWithHideFlags(name, true, 0, transformClass, nullptr);
    // Recording parentless objects alone keeps TearDown from destroying a child a second time
    // after its root. The false passed to SetParent asks for the local values to be kept instead
    // of the world position.
    if (parent == nullptr) m_Made.push_back(object);
    else object->GetTransform()->SetParent(parent->GetTransform(), false);
    // Switched off last, once the object sits under its parent.
    if (!active) object->SetActive(false);
    return *object;
  }
  // The managed wrapper of the game object. Tests compare these pointers directly, which works
  // because asking again for the same native object gives the same wrapper.
  static OrvexEngine_GameObject_o* W(GameObject& object) {
    return reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(&object));
  }
  // The wrapper of the game object's transform, which may be a RectTransform. Several tests cast
  // it further to Component, the base type through which the component members are called.
  static OrvexEngine_Transform_o* T(GameObject& object) {
    return reinterpret_cast<OrvexEngine_Transform_o*>(GetScriptingWrapperForObject(object.GetTransform()));
  }
  // Null in, null out: a native search that finds nothing then compares equal to the null that the
  // managed search returns.
  static TravikObject* WrapperOf(Component* component) {
    return component != nullptr ? GetScriptingWrapperForObject(component) : nullptr;
  }

  // Declared ahead of m_Made and alive for the whole test, so wrappers can be made at any point in
  // a test body and in TearDown.
  ScopedScriptingManager m_Manager;
  // The game objects made without a parent, in the order they were made.
  std::vector<GameObject*> m_Made;
};

// The native answers: the first component of the class on a game object, depth-first below it, or up
// through its parents; inactive game objects only when asked.
Component* NativeFirst(GameObject& object, int classID) { return object.QueryComponentByClass(classID); }
// The start itself is searched even when inactive; below it, inactive game objects only when asked.
void NativeBelow(GameObject& object, int classID, bool includeInactive, std::vector<Component*>& found, bool start = true) {
  // An inactive object below the start cuts off its whole subtree, since the walk returns before
  // it reaches the children. In the tree below, starting at Root for RectTransform gives A and
  // then A2; starting at the inactive A1 for Transform still gives A1.
  if (!start && !includeInactive && !object.IsActive()) return;
  // Own components come before the children's, in index order, so the first entry found is also
  // the answer expected from the search for a single component.
  for (int i = 0; i < object.GetComponentCount(); ++i)
    if (IsDerivedFrom(object.GetComponentAtIndex(i).GetClassID(), classID)) found.push_back(&object.GetComponentAtIndex(i));
  Transform& transform = *object.GetTransform();
  // Passing false for start makes the activity test apply from the first level of children
  // downwards.
  for (int i = 0; i < transform.GetChildCount(); ++i) NativeBelow(transform.GetChild(i).GetGameObject(), classID, includeInactive, found, false);
}
// Starts with the object itself, not with its parent. An inactive object is passed over but the
// climb goes on above it. For RectTransform, A2 answers with its own transform, while B finds
// nothing on itself or on Root and gives null.
Component* NativeAbove(GameObject& object, int classID) {
  for (Transform* t = object.GetTransform(); t != nullptr; t = t->GetParent())
    if (t->GetGameObject().IsActive())
      if (Component* c = t->GetGameObject().QueryComponentByClass(classID)) return c;
  return nullptr;
}

// Copies the object pointers out so that whole results can be compared, order included. A null
// array reads as an empty result, so a test that must tell the two apart checks the array pointer
// as well.
std::vector<TravikObject*> Elements(TravikArray* array) {
  std::vector<TravikObject*> out;
  if (array == nullptr) return out;
  for (uint32_t i = 0; i < array->length; ++i) out.push_back(static_cast<TravikObject**>(TravikArrayElements(array))[i]);
  return out;
}

// Root (Transform) > A (RectTransform) > A1 (Transform, inactive) and A2 (RectTransform); Root > B
// (Transform). For every start and searched class, the managed forms give what the object model gives,
// and the generic forms give what the non-generic ones give.
TEST_F(BehaviourApiTest, ComponentSearchesGiveWhatTheObjectModelGives) {
  // A1 is the one inactive object, so it is what makes the searches with and without inactive
  // objects differ. The mix of Transform and RectTransform makes the searched class matter too.
  GameObject& root = Make("Root");
  GameObject& a = Make("A", &root, "RectTransform");
  GameObject& a1 = Make("A1", &a, "Transform", false);
  GameObject& a2 = Make("A2", &a, "RectTransform");
  GameObject& b = Make("B", &root);
  // Ties a managed class name to the native class ID of the same class, so both sides of each
  // comparison search for one thing.
  struct Searched {
    const char* name;
    int classID;
  };
  const Searched searched[] = {{"Transform", kClassIDTransform}, {"RectTransform", kClassIDRectTransform},
                               {"Component", kClassIDComponent}, {"Behaviour", kClassIDBehaviour}};
  // A1 is among the starts although it is inactive, which covers the rule that the start itself is
  // searched regardless.
  for (GameObject* start : {&root, &a, &a1, &a2, &b}) {
    auto* component = reinterpret_cast<OrvexEngine_Component_o*>(T(*start));
    for (const Searched& s : searched) {
      SCOPED_TRACE(std::string(start->GetName()) + " / " + s.name);
      System_Type_o* type = TypeOf(s.name);
      // Null when the start has no such component, for example for RectTransform on Root or B.
      TravikObject* expected = WrapperOf(NativeFirst(*start, s.classID));
      EXPECT_EQ(expected, OrvexEngine_Component_GetComponent_Type(component, type, nullptr));
      EXPECT_EQ(expected, OrvexEngine_GameObject_GetComponent(W(*start), type, nullptr));
      if (s.classID != kClassIDComponent && s.classID != kClassIDBehaviour) {
        EXPECT_EQ(expected, OrvexEngine_Component_GetComponent_OfT_System_Object(component, Instance("Component", "GetComponent", 0, s.name)));
        EXPECT_EQ(expected, OrvexEngine_GameObject_GetComponent_OfT_System_Object(W(*start), Instance("GameObject", "GetComponent", 0, s.name)));
      }
      for (bool includeInactive : {false, true}) {
        std::vector<Component*> below;
        NativeBelow(*start, s.classID, includeInactive, below);
        // The single search has to agree with the head of the list. Taking it from the same walk
        // also fixes which component wins when several match.
        TravikObject* first = below.empty() ? nullptr : WrapperOf(below[0]);
        EXPECT_EQ(first, OrvexEngine_Component_GetComponentInChildren(component, type, includeInactive, nullptr)) << includeInactive;
        // This form has no flag and means active objects only, so it has an answer to be compared
        // with in just one of the two passes.
        if (!includeInactive) {
          EXPECT_EQ(first, OrvexEngine_Component_GetComponentInChildren_Active(component, type, nullptr));
        }
        std::vector<Component*> all;
        NativeBelow(*start, s.classID, includeInactive, all);
        std::vector<TravikObject*> wrappers;
        for (Component* c : all) wrappers.push_back(WrapperOf(c));
        // Vector equality covers the order as well as the members: parents before children,
        // siblings in their order.
        EXPECT_EQ(wrappers, Elements(OrvexEngine_Component_GetComponentsInChildren(component, type, includeInactive, nullptr)))
            << includeInactive;
        if (s.classID == kClassIDTransform || s.classID == kClassIDRectTransform) {
          EXPECT_EQ(first, OrvexEngine_GameObject_GetComponentInChildren_OfT_System_Object(
                               W(*start), includeInactive, Instance("GameObject", "GetComponentInChildren", 1, s.name)));
          TravikArray* typed = OrvexEngine_GameObject_GetComponentsInChildren_OfT_System_Object(
              W(*start), includeInactive, Instance("GameObject", "GetComponentsInChildren", 1, s.name));
          EXPECT_EQ(wrappers, Elements(typed));
          // Elements would turn a null array into an empty vector, so the pointer is checked
          // before klass is read through it.
          ASSERT_NE(nullptr, typed);
          // The array must be one of T, not of Component or Object, because the calling script
          // treats the result as T[].
          EXPECT_EQ(Class("OrvexEngine", s.name), travik_class_from_type(travik_class_get_element_type(typed->klass)));
        }
      }
      EXPECT_EQ(start->IsActive() ? WrapperOf(NativeAbove(*start, s.classID)) : OrvexEngine_Component_GetComponentInParent(component, type, nullptr),
                OrvexEngine_Component_GetComponentInParent(component, type, nullptr));
      // On the game object alone, as an array: never null, empty when nothing matches.
      std::vector<TravikObject*> own;
      // Collects just the start's own components, by the same derived-class test as NativeBelow
      // but without visiting children.
      for (int i = 0; i < start->GetComponentCount(); ++i)
        if (IsDerivedFrom(start->GetComponentAtIndex(i).GetClassID(), s.classID)) own.push_back(WrapperOf(&start->GetComponentAtIndex(i)));
      TravikArray* array = OrvexEngine_Component_GetComponents(component, type, nullptr);
      ASSERT_NE(nullptr, array);
      EXPECT_EQ(own, Elements(array));
    }
  }
  // A transform on its own game object is the game object's property too; the game object's own is itself.
  EXPECT_EQ(W(root), OrvexEngine_GameObject_get_gameObject(W(root), nullptr));
  EXPECT_EQ(WrapperOf(root.GetTransform()), reinterpret_cast<TravikObject*>(OrvexEngine_Component_get_transform(
                                                reinterpret_cast<OrvexEngine_Component_o*>(T(root)), nullptr)));
}

using ListOfT = System_Collections_Generic_List_1_System_Object_o;

// A new, empty List<T> of the type a generic form's list parameter names for its argument.
ListOfT* NewListFor(const MethodInfo* method, uint32_t parameter) {
  // The list type is read from the inflated method's own signature, so for T = Transform the
  // result is a List<Transform>. The index is where the list stands among the parameters: 1 after
  // the bool, 0 when it comes first. The object is allocated without a call to a List constructor.
  TravikClass* listClass = travik_class_from_type(travik_method_get_param(method, parameter));
  return reinterpret_cast<ListOfT*>(travik::vm::Object::New(listClass));
}
// Counts by _size and not by the length of the backing array, which may have spare slots. With
// _size 0 the loop does not touch _items, so an empty list without a backing array can be read
// too.
std::vector<TravikObject*> Elements(const ListOfT* list) {
  std::vector<TravikObject*> out;
  for (int32_t i = 0; i < list->_size; ++i) out.push_back(static_cast<TravikObject**>(TravikArrayElements(list->_items))[i]);
  return out;
}

// The same tree as above: each generic form gives what its non-generic search gives for the same start,
// class and include-inactive, typed arrays of T, and lists refilled whatever they held before.
TEST_F(BehaviourApiTest, GenericFormsGiveWhatTheirSearchesGive) {
  GameObject& root = Make("Root");
  GameObject& a = Make("A", &root, "RectTransform");
  Make("A1", &a, "Transform", false);
  GameObject& a2 = Make("A2", &a, "RectTransform");
  Make("B", &root);
  // Starts at the top, in the middle and at a leaf. A2 finds itself alone when looking down but
  // has A and Root above it, while for Root it is the other way round.
  for (GameObject* start : {&root, &a, &a2}) {
    auto* component = reinterpret_cast<OrvexEngine_Component_o*>(T(*start));
    OrvexEngine_GameObject_o* object = W(*start);
    for (const char* name : {"Transform", "RectTransform"}) {
      SCOPED_TRACE(std::string(start->GetName()) + " / " + name);
      System_Type_o* type = TypeOf(name);
      TravikClass* klass = Class("OrvexEngine", name);
      for (bool includeInactive : {false, true}) {
        SCOPED_TRACE(includeInactive ? "including inactive" : "active only");
        // The expected answers here come from the non-generic managed searches on the game object,
        // not from the native walk of the test before.
        const std::vector<TravikObject*> below =
            Elements(OrvexEngine_GameObject_GetComponentsInChildren(object, type, includeInactive, nullptr));
        const std::vector<TravikObject*> above =
            Elements(OrvexEngine_GameObject_GetComponentsInParent(object, type, includeInactive, nullptr));
        // One finished call and the answer it should equal. The reference points at below or above
        // in the enclosing scope, so the table must not outlive them.
        struct ArrayForm {
          const char* what;
          TravikArray* result;
          const std::vector<TravikObject*>& expected;
        };
        // The calls are made while this table is being built; the loop after it only compares.
        const ArrayForm arrays[] = {
            {"Component.GetComponentsInChildren<T>(bool)",
             OrvexEngine_Component_GetComponentsInChildren_OfT_System_Object(
                 component, includeInactive, Instance("Component", "GetComponentsInChildren", 1, name)),
             below},
            {"Component.GetComponentsInParent<T>(bool)",
             OrvexEngine_Component_GetComponentsInParent_OfT_System_Object(
                 component, includeInactive, Instance("Component", "GetComponentsInParent", 1, name)),
             above},
            {"GameObject.GetComponentsInParent<T>(bool)",
             OrvexEngine_GameObject_GetComponentsInParent_OfT_System_Object(
                 object, includeInactive, Instance("GameObject", "GetComponentsInParent", 1, name)),
             above},
        };
        for (const ArrayForm& form : arrays) {
          ASSERT_NE(nullptr, form.result) << form.what;
          EXPECT_EQ(form.expected, Elements(form.result)) << form.what;
          EXPECT_EQ(klass, travik_class_from_type(travik_class_get_element_type(form.result->klass))) << form.what;
        }
        // List forms: each list first holds the other search's answer, which must be gone afterwards.
        struct ListForm {
          // Lets four calls with different receivers share one loop. Each fill gets both the
          // component and the game object and uses the one it needs.
          const char* what;
          // Used twice: NewListFor reads the list's type from it, and the call receives it so that
          // the shared body knows T.
          const MethodInfo* method;
          // A plain function pointer, so the lambdas in the table must stay free of captures; what
          // they need comes in as arguments.
          void (*fill)(OrvexEngine_Component_o*, OrvexEngine_GameObject_o*, bool, ListOfT*, const MethodInfo*);
          const std::vector<TravikObject*>& expected;
        };
        const ListForm lists[] = {
            {"Component.GetComponentsInChildren<T>(bool, List<T>)", Instance("Component", "GetComponentsInChildren", 2, name),
             [](OrvexEngine_Component_o* c, OrvexEngine_GameObject_o*, bool inactive, ListOfT* list, const MethodInfo* m) {
               OrvexEngine_Component_GetComponentsInChildren_ListOfT_System_Object(c, inactive, list, m);
             },
             below},
            {"GameObject.GetComponentsInChildren<T>(bool, List<T>)", Instance("GameObject", "GetComponentsInChildren", 2, name),
             [](OrvexEngine_Component_o*, OrvexEngine_GameObject_o* g, bool inactive, ListOfT* list, const MethodInfo* m) {
               OrvexEngine_GameObject_GetComponentsInChildren_ListOfT_System_Object(g, inactive, list, m);
             },
             below},
            {"Component.GetComponentsInParent<T>(bool, List<T>)", Instance("Component", "GetComponentsInParent", 2, name),
             [](OrvexEngine_Component_o* c, OrvexEngine_GameObject_o*, bool inactive, ListOfT* list, const MethodInfo* m) {
               OrvexEngine_Component_GetComponentsInParent_ListOfT_System_Object(c, inactive, list, m);
             },
             above},
            {"GameObject.GetComponentsInParent<T>(bool, List<T>)", Instance("GameObject", "GetComponentsInParent", 2, name),
             [](OrvexEngine_Component_o*, OrvexEngine_GameObject_o* g, bool inactive, ListOfT* list, const MethodInfo* m) {
               OrvexEngine_GameObject_GetComponentsInParent_ListOfT_System_Object(g, inactive, list, m);
             },
             above},
        };
        for (const ListForm& form : lists) {
          ListOfT* list = NewListFor(form.method, 1);
          // Told by address, not by contents: expected is a reference to one of the two vectors,
          // so this tells which way the form searches.
          const bool upwards = &form.expected == &above;
          // Fills the list from Root in the direction opposite to that of the form under test. If
          // the form appended to the list instead of refilling it, the entries left from this call
          // would make the comparison below fail.
          OrvexEngine_GameObject_GetComponentsInternal(W(root), type, true, true, true, !upwards,
                                                       reinterpret_cast<TravikObject*>(list), nullptr);
          form.fill(component, object, includeInactive, list, form.method);
          EXPECT_EQ(form.expected, Elements(list)) << form.what;
        }
        // The forms without a flag look at active objects only, so they are compared in the pass
        // where below and above were gathered that way.
        if (!includeInactive) {
          // Another name for below, not an empty result: from Root, for RectTransform, it holds
          // the transforms of A and A2.
          const std::vector<TravikObject*>& none = below;
          EXPECT_EQ(below.empty() ? nullptr : below[0],
                    OrvexEngine_Component_GetComponentInChildren_ActiveOfT_System_Object(
                        component, Instance("Component", "GetComponentInChildren", 0, name)));
          EXPECT_EQ(below.empty() ? nullptr : below[0],
                    OrvexEngine_GameObject_GetComponentInChildren_ActiveOfT_System_Object(
                        object, Instance("GameObject", "GetComponentInChildren", 0, name)));
          EXPECT_EQ(none, Elements(OrvexEngine_Component_GetComponentsInChildren_ActiveOfT_System_Object(
                              component, Instance("Component", "GetComponentsInChildren", 0, name))));
          EXPECT_EQ(none, Elements(OrvexEngine_GameObject_GetComponentsInChildren_ActiveOfT_System_Object(
                              object, Instance("GameObject", "GetComponentsInChildren", 0, name))));
          EXPECT_EQ(above, Elements(OrvexEngine_Component_GetComponentsInParent_ActiveOfT_System_Object(
                               component, Instance("Component", "GetComponentsInParent", 0, name))));
          EXPECT_EQ(above, Elements(OrvexEngine_GameObject_GetComponentsInParent_ActiveOfT_System_Object(
                               object, Instance("GameObject", "GetComponentsInParent", 0, name))));
          for (const auto& [what, isComponent] : {std::pair{"Component", true}, std::pair{"GameObject", false}}) {
            // The list-only overload: declared after the one taking include inactive.
            const MethodInfo* listOnly = nullptr;
            // The method walk keeps its position in this variable, so it has to start as null for
            // each class.
            void* iterator = nullptr;
            // There is no break, so a later match replaces an earlier one. Two overloads pass the
            // test by name and count, and the last one declared is the one wanted here; changing
            // the order of the declarations would pick the other.
            while (const MethodInfo* m = travik_class_get_methods(Class("OrvexEngine", what), &iterator))
              if (std::string(m->name) == "GetComponentsInChildren" && (m->bits & 1) != 0 && m->parameterCount == 1) {
                // The generic definition is turned into the method for one type argument, here
                // Transform or RectTransform, so that the call below has a T to work with.
                const TravikType* argument = travik_class_get_type(klass);
                listOnly = travik::vm::GenericMethod::GetMethod(travik::vm::MetadataCache::GetGenericMethod(
                    m, nullptr, travik::vm::MetadataCache::GetGenericInst(&argument, 1)));
              }
            // Stops here if no overload matched, since NewListFor reads the method's parameters.
            ASSERT_NE(nullptr, listOnly) << what;
            // The list is this overload's single parameter, hence index 0 where the forms above
            // use 1.
            ListOfT* list = NewListFor(listOnly, 0);
            if (isComponent)
              OrvexEngine_Component_GetComponentsInChildren_ActiveListOfT_System_Object(component, list, listOnly);
            else
              OrvexEngine_GameObject_GetComponentsInChildren_ActiveListOfT_System_Object(object, list, listOnly);
            EXPECT_EQ(below, Elements(list)) << what << ".GetComponentsInChildren<T>(List<T>)";
          }
        }
      }
      // Single results with their typed cast, and the forms on the game object alone.
      const std::vector<TravikObject*> own = Elements(OrvexEngine_GameObject_GetComponents(object, type, nullptr));
      EXPECT_EQ(OrvexEngine_Component_GetComponentInParent(component, type, nullptr),
                OrvexEngine_Component_GetComponentInParent_OfT_System_Object(component, Instance("Component", "GetComponentInParent", 0, name)));
      // Run with inactive objects included; the form without the flag was compared in the loop
      // above.
      EXPECT_EQ(OrvexEngine_Component_GetComponentInChildren(component, type, true, nullptr),
                OrvexEngine_Component_GetComponentInChildren_OfT_System_Object(
                    component, true, Instance("Component", "GetComponentInChildren", 1, name)));
      TravikArray* typed = OrvexEngine_Component_GetComponents_OfT_System_Object(component, Instance("Component", "GetComponents", 0, name));
      ASSERT_NE(nullptr, typed);
      EXPECT_EQ(own, Elements(typed));
      EXPECT_EQ(klass, travik_class_from_type(travik_class_get_element_type(typed->klass)));
      for (bool isComponent : {true, false}) {
        const MethodInfo* method = Instance(isComponent ? "Component" : "GameObject", "GetComponents", 1, name);
        // The loop runs GetComponents with a list for both owners, each with a list made from its
        // own method record.
        ListOfT* list = NewListFor(method, 0);
        // Loads the list with what a search for Component on Root gives, so that the form under
        // test has earlier contents to replace. For A and A2 the right answer is a different
        // transform, so a leftover entry would show.
        OrvexEngine_GameObject_GetComponentsInternal(W(root), TypeOf("Component"), false, true, true, false,
                                                     reinterpret_cast<TravikObject*>(list), nullptr);
        if (isComponent) OrvexEngine_Component_GetComponents_ListOfT_System_Object(component, list, method);
        else OrvexEngine_GameObject_GetComponents_ListOfT_System_Object(object, list, method);
        EXPECT_EQ(own, Elements(list)) << (isComponent ? "Component" : "GameObject") << ".GetComponents<T>(List<T>)";
      }
    }
  }
}

// These game objects come from managed constructors instead of Make, so they are not in m_Made and
// the test destroys them itself at the end.
TEST_F(BehaviourApiTest, GameObjectConstructorsNameAndAddComponents) {
  // Allocation and construction are two steps, as for a new expression in a script: New gives the
  // bare object, and the constructor call creates the native game object behind it.
  auto* named = reinterpret_cast<OrvexEngine_GameObject_o*>(travik::vm::Object::New(Class("OrvexEngine", "GameObject")));
  OrvexEngine_GameObject_ctor(named, Str("Keeper"), nullptr);
  auto* unnamed = reinterpret_cast<OrvexEngine_GameObject_o*>(travik::vm::Object::New(Class("OrvexEngine", "GameObject")));
  OrvexEngine_GameObject_ctor_Unnamed(unnamed, nullptr);
  EXPECT_EQ("Keeper", Text(OrvexEngine_Object_get_name(named, nullptr)));
  EXPECT_EQ("New Game Object", Text(OrvexEngine_Object_get_name(unnamed, nullptr)));

  // With a type array: each type added in order; a null array fails after the game object exists.
  auto* withParts = reinterpret_cast<OrvexEngine_GameObject_o*>(travik::vm::Object::New(Class("OrvexEngine", "GameObject")));
  TravikArray* types = travik_array_new(Class("System", "Type"), 1);
  static_cast<TravikObject**>(TravikArrayElements(types))[0] = reinterpret_cast<TravikObject*>(TypeOf("RectTransform"));
  // An empty text from Raised means that nothing was thrown. Asserted, because the checks on the
  // panel below need a finished object.
  ASSERT_EQ("", Raised([&] { OrvexEngine_GameObject_ctor_Components(withParts, Str("Panel"), types, nullptr); }));
  auto* refused = reinterpret_cast<OrvexEngine_GameObject_o*>(travik::vm::Object::New(Class("OrvexEngine", "GameObject")));
  EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_GameObject_ctor_Components(refused, Str("Nothing"), nullptr, nullptr); }));
  // The constructor threw, yet the wrapper already points at a native game object. That is why
  // refused is in the clean-up list at the end.
  EXPECT_NE(0, refused->m_CachedPtr);
  // m_CachedPtr holds the address of the native object as an integer, so it takes two casts to get
  // back to the GameObject.
  auto* panel = static_cast<GameObject*>(reinterpret_cast<void*>(withParts->m_CachedPtr));
  ASSERT_NE(nullptr, panel);
  EXPECT_NE(nullptr, panel->QueryComponentByClass(kClassIDRectTransform));

  // The component's tag is its game object's (here without a tag manager, the same refusal).
  auto* transform = reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_GameObject_get_transform(named, nullptr));
  // The refusal's wording is not spelled out. The test asks that there is one and that the
  // component's property gives the very same text, which shows that both end in the same place.
  const std::string fromGameObject = Raised([&] { OrvexEngine_GameObject_get_tag(named, nullptr); });
  EXPECT_NE("", fromGameObject);
  EXPECT_EQ(fromGameObject, Raised([&] { OrvexEngine_Component_get_tag(transform, nullptr); }));
  for (OrvexEngine_GameObject_o* made : {named, unnamed, withParts, refused})
    DestroyGameObjectHierarchy(*static_cast<GameObject*>(reinterpret_cast<void*>(made->m_CachedPtr)));
}

// Compares each coordinate with an absolute tolerance. Angles read back and the point that goes
// there and back pass a larger one, because more rounding gathers on the way.
void ExpectNear(const V3& expected, const V3& actual, const char* what, float tolerance = 1e-5f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
  EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
  EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}
V3 V(const Vector3f& v) { return {v.x, v.y, v.z}; }
Vector3f Rotated(const Quaternionf& q, const Vector3f& v) { return RotateVectorByQuat(q, v); }

// The transform's conveniences against the native transform: axes are the rotation applied to the unit
// axes, local moves go along the rotated axes, world turns multiply from the left.
TEST_F(BehaviourApiTest, TransformMembersFollowTheNativeTransform) {
  GameObject& parent = Make("parent");
  GameObject& child = Make("child", &parent);
  Transform& native = *child.GetTransform();
  OrvexEngine_Transform_o* t = T(child);
  // The parent is scaled and moved before the child is placed, so the world values set on the
  // child afterwards are worked out against the parent's final state.
  OrvexEngine_Transform_set_localScale(T(parent), V3{2, 2, 2}, nullptr);
  OrvexEngine_Transform_set_position(T(parent), V3{1, 0, 0}, nullptr);
  OrvexEngine_Transform_set_eulerAngles(t, V3{0, 90, 0}, nullptr);
  // Under a parent at (1, 0, 0) with scale 2, the world position (1, 2, 3) is the local position
  // (0, 1, 1.5). Since the two differ, a getter returning the wrong one would be caught.
  OrvexEngine_Transform_set_position(t, V3{1, 2, 3}, nullptr);
  ExpectNear(V(native.GetPosition()), OrvexEngine_Transform_get_position(t, nullptr), "position");
  ExpectNear(V(native.GetLocalPosition()), OrvexEngine_Transform_get_localPosition(t, nullptr), "local position");
  ExpectNear({0, 90, 0}, OrvexEngine_Transform_get_eulerAngles(t, nullptr), "euler", 1e-3f);
  // Taken after the quarter turn about y, so the axes are not at rest: forward (0, 0, 1) becomes
  // (1, 0, 0) and right (1, 0, 0) becomes (0, 0, -1), while up stays as it is.
  const Quaternionf rotation = native.GetRotation();
  ExpectNear(V(Rotated(rotation, Vector3f(1, 0, 0))), OrvexEngine_Transform_get_right(t, nullptr), "right");
  ExpectNear(V(Rotated(rotation, Vector3f(0, 1, 0))), OrvexEngine_Transform_get_up(t, nullptr), "up");
  ExpectNear(V(Rotated(rotation, Vector3f(0, 0, 1))), OrvexEngine_Transform_get_forward(t, nullptr), "forward");

  struct Move {
    V3 by;
    // A plain integer, so that the table can also pass a value outside the two named spaces, such
    // as 7.
    int32_t space;
    V3 expected;  // from (1, 2, 3), facing +x (a quarter turn about y)
  };
  // World space is 0; local (1) and any other value move along the transform's own axes.
  for (const Move& m : {Move{{0, 0, 1}, 0, {1, 2, 4}}, Move{{0, 0, 1}, 1, {2, 2, 3}}, Move{{0, 0, 1}, 7, {2, 2, 3}}}) {
    // Put back before each move, so the results do not add up. A local step of (0, 0, 1) then goes
    // along +x to (2, 2, 3), and the same step in world space goes to (1, 2, 4).
    OrvexEngine_Transform_set_position(t, V3{1, 2, 3}, nullptr);
    OrvexEngine_Transform_Translate(t, m.by, m.space, nullptr);
    ExpectNear(m.expected, V(native.GetPosition()), "translate");
  }
  OrvexEngine_Transform_set_position(t, V3{1, 2, 3}, nullptr);
  // The form without a space must act like space 1: it ends at (2, 2, 3), not at (1, 2, 4).
  OrvexEngine_Transform_Translate_Local(t, V3{0, 0, 1}, nullptr);
  ExpectNear({2, 2, 3}, V(native.GetPosition()), "translate, one argument");

  struct Turn {
    int32_t space;
    bool local;  // local: rotation * q; world: q * rotation
  };
  // Rotate tests for local space (1): 0 and any other value turn about the world's axes.
  for (const Turn& turn : {Turn{1, true}, Turn{0, false}, Turn{7, false}}) {
    // Each turn starts again from the quarter turn. From an unrotated start the two orders of
    // multiplication would give the same result and the cases could not be told apart.
    OrvexEngine_Transform_set_eulerAngles(t, V3{0, 90, 0}, nullptr);
    const Quaternionf before = native.GetRotation();
    // A turn of 30 degrees about x, built by hand: a quaternion holds half the angle, so it is the
    // sine of 15 degrees, about 0.259, in x and the cosine, about 0.966, in w.
    const Quaternionf q(std::sin(15.0f * 3.14159265f / 180.0f), 0, 0, std::cos(15.0f * 3.14159265f / 180.0f));
    OrvexEngine_Transform_Rotate(t, V3{30, 0, 0}, turn.space, nullptr);
    const Quaternionf expected = turn.local ? before * q : q * before;
    // Rotations are compared by what they do to a vector, since q and -q are the same rotation
    // with different numbers. No coordinate of the probe is zero, so it lies on none of the three
    // axes and a turn about any of them moves it.
    const Vector3f probe(0.3f, 0.5f, 0.7f);
    ExpectNear(V(Rotated(expected, probe)), V(Rotated(native.GetRotation(), probe)), "rotate");
  }
  // The three-angle form is the vector form; the point forms agree.
  OrvexEngine_Transform_set_eulerAngles(t, V3{0, 90, 0}, nullptr);
  // Space 1 is passed here because the vector form compared with it below, Rotate_Local, turns
  // about the local axes.
  OrvexEngine_Transform_Rotate_Angles(t, 0, 0, 45, 1, nullptr);
  const Quaternionf byAngles = native.GetRotation();
  OrvexEngine_Transform_set_eulerAngles(t, V3{0, 90, 0}, nullptr);
  OrvexEngine_Transform_Rotate_Local(t, V3{0, 0, 45}, nullptr);
  ExpectNear(V(Rotated(byAngles, Vector3f(1, 2, 3))), V(Rotated(native.GetRotation(), Vector3f(1, 2, 3))), "angles");
  ExpectNear(OrvexEngine_Transform_TransformPoint(t, V3{1, 2, 3}, nullptr),
             OrvexEngine_Transform_TransformPoint_Floats(t, 1, 2, 3, nullptr), "point");
  ExpectNear(V3{1, 2, 3}, OrvexEngine_Transform_InverseTransformPoint(t, OrvexEngine_Transform_TransformPoint(t, V3{1, 2, 3}, nullptr), nullptr),
             "inverse point", 1e-4f);

  // Look-at a live target turns towards it; a destroyed one changes nothing and raises nothing.
  GameObject& target = Make("target");
  // Fetched while the target is alive. The managed wrapper outlasts the native object, and the
  // later call needs it to pass a target that has been destroyed.
  OrvexEngine_Transform_o* targetWrapper = T(target);
  // Ten units from (1, 2, 3) along +z, so the direction to the target is (0, 0, 10) and forward
  // has to become (0, 0, 1).
  OrvexEngine_Transform_set_position(targetWrapper, V3{1, 2, 13}, nullptr);
  OrvexEngine_Transform_set_position(t, V3{1, 2, 3}, nullptr);
  OrvexEngine_Transform_LookAt(t, targetWrapper, V3{0, 1, 0}, nullptr);
  ExpectNear({0, 0, 1}, OrvexEngine_Transform_get_forward(t, nullptr), "look at");
  // Taken off the list before it is destroyed, or TearDown would destroy it again.
  m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &target));
  DestroyObjectImmediate(&target, false);
  // Compared exactly further down, without a tolerance: a call that does nothing leaves the very
  // same numbers.
  const Quaternionf looked = native.GetRotation();
  EXPECT_EQ("", Raised([&] { OrvexEngine_Transform_LookAt(t, targetWrapper, V3{0, 1, 0}, nullptr); }));
  EXPECT_EQ(looked.x, native.GetRotation().x);
  EXPECT_EQ(looked.w, native.GetRotation().w);
  EXPECT_EQ("", Raised([&] { OrvexEngine_Transform_LookAt(t, nullptr, V3{0, 1, 0}, nullptr); }));

  // SetParent with one argument keeps the world position; the parent property reads back.
  GameObject& other = Make("other");
  // With the new parent away from the origin, the child's local position has to change for its
  // world position to stay at (1, 2, 3).
  OrvexEngine_Transform_set_position(T(other), V3{-5, 0, 0}, nullptr);
  const Vector3f world = native.GetPosition();
  OrvexEngine_Transform_SetParent_KeepWorld(t, T(other), nullptr);
  ExpectNear(V(world), V(native.GetPosition()), "kept world position");
  EXPECT_EQ(T(other), OrvexEngine_Transform_get_parent(t, nullptr));
  EXPECT_EQ(T(child), OrvexEngine_Transform_FindChild(T(other), Str("child"), nullptr));
}

TEST_F(BehaviourApiTest, AssigningARectTransformsParentWarnsEachTimeAndStillReparents) {
  GameObject& canvas = Make("canvas", nullptr, "RectTransform");
  GameObject& panel = Make("panel", nullptr, "RectTransform");
  GameObject& plain = Make("plain");
  GameObject& holder = Make("holder");
  // Starts capturing once the objects exist, so only messages from the assignments below are
  // counted.
  LogCapture log;
  OrvexEngine_Transform_set_parent(T(panel), T(canvas), nullptr);
  // Setting the parent to null warns as well, which makes the second warning. The plain transform
  // in the next call adds none.
  OrvexEngine_Transform_set_parent(T(panel), nullptr, nullptr);
  OrvexEngine_Transform_set_parent(T(plain), T(holder), nullptr);
  size_t warnings = 0;
  // Each comparison adds 0 or 1, so this counts the entries that hold the text, not how often it
  // occurs inside one entry.
  for (const LogCapture::Entry& e : log.Entries()) warnings += e.text.find("Parent of RectTransform is being set") != std::string::npos;
  EXPECT_EQ(2u, warnings) << log.All();
  EXPECT_EQ(nullptr, panel.GetTransform()->GetParent());
  EXPECT_EQ(holder.GetTransform(), plain.GetTransform()->GetParent());
  // Both objects are in m_Made as roots, so plain is taken out from under holder before TearDown
  // destroys each of them on its own.
  plain.GetTransform()->SetParent(nullptr, false);
}

// Enumeration yields the children in sibling order; the count is read at each step; a child index out of
// range is the engine's exception.
TEST_F(BehaviourApiTest, TheChildEnumeratorWalksTheChildrenAndRefusesOutOfRange) {
  GameObject& root = Make("root");
  GameObject& first = Make("first", &root);
  GameObject& second = Make("second", &root);
  // A new enumerator stands before the first child, so reading Current ahead of the first MoveNext
  // is out of range.
  auto* enumerator = reinterpret_cast<OrvexEngine_Transform_Enumerator_o*>(OrvexEngine_Transform_GetEnumerator(T(root), nullptr));
  const std::string outOfBounds = "OrvexEngine.OrvexException: Transform child out of bounds";
  EXPECT_EQ(outOfBounds, Raised([&] { OrvexEngine_Transform_Enumerator_get_Current(enumerator, nullptr); }));
  std::vector<TravikObject*> walked;
  while (OrvexEngine_Transform_Enumerator_MoveNext(enumerator, nullptr))
    walked.push_back(OrvexEngine_Transform_Enumerator_get_Current(enumerator, nullptr));
  EXPECT_EQ((std::vector<TravikObject*>{reinterpret_cast<TravikObject*>(T(first)), reinterpret_cast<TravikObject*>(T(second))}), walked);
  // After the MoveNext that returned false, the position is past the last child and Current raises
  // the same exception as before the start.
  EXPECT_EQ(outOfBounds, Raised([&] { OrvexEngine_Transform_Enumerator_get_Current(enumerator, nullptr); }));
  // After a reset it starts again; a child added during the walk is met.
  OrvexEngine_Transform_Enumerator_Reset(enumerator, nullptr);
  ASSERT_TRUE(OrvexEngine_Transform_Enumerator_MoveNext(enumerator, nullptr));
  EXPECT_EQ(reinterpret_cast<TravikObject*>(T(first)), OrvexEngine_Transform_Enumerator_get_Current(enumerator, nullptr));
  ASSERT_TRUE(OrvexEngine_Transform_Enumerator_MoveNext(enumerator, nullptr));
  // Added while the enumerator stands on the second child. A count of 2 remembered from the start
  // would end the walk here; read anew, it is 3 and the next step succeeds.
  GameObject& third = Make("third", &root);
  ASSERT_TRUE(OrvexEngine_Transform_Enumerator_MoveNext(enumerator, nullptr));
  EXPECT_EQ(reinterpret_cast<TravikObject*>(T(third)), OrvexEngine_Transform_Enumerator_get_Current(enumerator, nullptr));
  EXPECT_FALSE(OrvexEngine_Transform_Enumerator_MoveNext(enumerator, nullptr));
  // A childless transform's first step is false.
  auto* empty = reinterpret_cast<OrvexEngine_Transform_Enumerator_o*>(OrvexEngine_Transform_GetEnumerator(T(third), nullptr));
  EXPECT_FALSE(OrvexEngine_Transform_Enumerator_MoveNext(empty, nullptr));
}

// The logger over the engine's handler: which calls reach the log for each setting.
TEST_F(BehaviourApiTest, TheLoggerPassesWhatItsFilterAllows) {
  auto* handler = reinterpret_cast<OrvexEngine_DebugLogHandler_o*>(travik::vm::Object::New(Class("OrvexEngine", "DebugLogHandler")));
  OrvexEngine_DebugLogHandler_ctor(handler, nullptr);
  auto* logger = reinterpret_cast<OrvexEngine_Logger_o*>(travik::vm::Object::New(Class("OrvexEngine", "Logger")));
  OrvexEngine_Logger_ctor(logger, handler, nullptr);
  EXPECT_TRUE(OrvexEngine_Logger_get_logEnabled(logger, nullptr));
  // A new logger is enabled and has filter 3, the number of a plain log message, so every type
  // tried with these settings in the table below gets through.
  EXPECT_EQ(3, OrvexEngine_Logger_get_filterLogType(logger, nullptr));
  // The first four follow the engine's log type numbers, 0 for an error up to 3 for a plain
  // message, and are cast straight to them below, so their order matters. kException is no log
  // type: it stands for a call to LogException.
  enum Call { kLogError, kLogAssert, kLogWarning, kLogLog, kLogAsException, kException };
  struct Case {
    bool enabled;
    int32_t filter;
    Call call;
    bool passes;
  };
  // An enabled logger passes a type whose number is not above the filter: with filter 2 a warning
  // (2) passes and a plain message (3) does not. Type 4 is the exception to that and passes even
  // with filter 0. A disabled logger drops everything, type 4 with filter 4 included.
  const Case cases[] = {
      {true, 3, kLogError, true},        {true, 3, kLogAssert, true},       {true, 3, kLogWarning, true},
      {true, 3, kLogLog, true},          {true, 3, kException, true},       {true, 2, kLogLog, false},
      {true, 2, kLogWarning, true},      {true, 2, kLogAssert, true},       {true, 2, kException, true},
      {true, 0, kLogAsException, true},  {true, 0, kLogAssert, false},      {true, 0, kLogError, true},
      {false, 3, kLogError, false},      {false, 3, kException, false},     {false, 4, kLogAsException, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.enabled) + " " + std::to_string(c.filter) + " " + std::to_string(c.call));
    OrvexEngine_Logger_set_logEnabled(logger, c.enabled, nullptr);
    OrvexEngine_Logger_set_filterLogType(logger, c.filter, nullptr);
    // A new capture for each case. The texts repeat, so a message that passed earlier would
    // otherwise count for a later case that must be dropped.
    LogCapture log;
    if (c.call == kException) {
      // LogException takes the exception itself and no type. It depends on the enabled switch
      // alone: filter 2, which stops plain messages, lets it through.
      auto* thrown = reinterpret_cast<System_Exception_o*>(
          travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", "logged exception"));
      OrvexEngine_Logger_LogException(logger, thrown, nullptr, nullptr);
      EXPECT_EQ(c.passes, log.Contains("logged exception"));
    } else {
      const int32_t type = c.call == kLogAsException ? 4 : static_cast<int32_t>(c.call);
      OrvexEngine_Logger_Log(logger, type, reinterpret_cast<TravikObject*>(Str("a filtered message")), nullptr);
      EXPECT_EQ(c.passes, log.Contains("a filtered message")) << log.All();
    }
  }
  // A null message has its placeholder text; a null handler fails only on a message that passes.
  OrvexEngine_Logger_set_logEnabled(logger, true, nullptr);
  OrvexEngine_Logger_set_filterLogType(logger, 3, nullptr);
  {
    LogCapture log;
    OrvexEngine_Logger_Log(logger, 3, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("Null")) << log.All();
  }
  // With filter 0 the message of type 3 is turned away before the handler is touched, so the
  // missing handler goes unnoticed. Type 0 passes the filter and reaches it.
  OrvexEngine_Logger_set_logHandler(logger, nullptr, nullptr);
  OrvexEngine_Logger_set_filterLogType(logger, 0, nullptr);
  EXPECT_EQ("", Raised([&] { OrvexEngine_Logger_Log(logger, 3, reinterpret_cast<TravikObject*>(Str("dropped")), nullptr); }));
  EXPECT_EQ("System.NullReferenceException",
            Raised([&] { OrvexEngine_Logger_Log(logger, 0, reinterpret_cast<TravikObject*>(Str("passes")), nullptr); }));
}

TEST_F(BehaviourApiTest, DebugLogsThroughItsLoggerWithTheContextObject) {
  GameObject& holder = Make("holder");
  LogCapture log;
  // The context object goes in as the extra argument after the message. The leading null stands
  // where an instance method would take its object, because these methods are static.
  OrvexEngine_Debug_LogError_Context(nullptr, reinterpret_cast<TravikObject*>(Str("error with context")), W(holder), nullptr);
  OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(Str("a warning")), nullptr);
  OrvexEngine_MonoBehaviour_print(nullptr, reinterpret_cast<TravikObject*>(Str("printed")), nullptr);
  EXPECT_TRUE(log.Contains("error with context"));
  EXPECT_TRUE(log.Contains("a warning"));
  EXPECT_TRUE(log.Contains("printed"));
  // The three calls must not end up at one level: an error has to stay distinguishable from
  // printed text.
  EXPECT_NE(log.LevelOf("error with context"), log.LevelOf("printed"));
  auto* logger = OrvexEngine_Debug_get_logger(nullptr, nullptr);
  ASSERT_NE(nullptr, logger);
  EXPECT_EQ(Class("OrvexEngine", "Logger"), logger->klass);
}

TEST_F(BehaviourApiTest, EngineStringFormatsItsPlaceholders) {
  // Builds the object array that a params call would pass. A null text becomes a null element,
  // which the formatter prints as nothing, so "null [{0}]" gives "null []".
  auto arguments = [](std::initializer_list<const char*> texts) {
    TravikArray* array = travik_array_new(Class("System", "Object"), static_cast<int32_t>(texts.size()));
    int i = 0;
    for (const char* text : texts)
      static_cast<TravikObject**>(TravikArrayElements(array))[i++] = text != nullptr ? reinterpret_cast<TravikObject*>(Str(text)) : nullptr;
    return array;
  };
  struct Case {
    const char* format;
    std::initializer_list<const char*> args;
    const char* expected;  // null: a format error
  };
  // A placeholder may repeat and come in any order: "{1}{0}{1}" with a and b gives "bab". Doubled
  // braces stand for single ones. The last three fail: an index past the two arguments, a brace
  // left open and a closing brace on its own.
  const Case cases[] = {
      {"Type {0} is not {1}", {"Foo", "IBar"}, "Type Foo is not IBar"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{{literal}} {0}", {"x"}, "{literal} x"},
      {"null [{0}]", {nullptr}, "null []"},
      {"{2}", {"a", "b"}, nullptr},
      {"{0", {"a"}, nullptr},
      {"}", {}, nullptr},
  };
  for (const Case& c : cases) {
    // Stays null when the call throws, so the result is read only in the branch for formats that
    // should work.
    TravikString* result = nullptr;
    const std::string raised = Raised([&] { result = OrvexEngine_EngineString_Format(nullptr, Str(c.format), arguments(c.args), nullptr); });
    if (c.expected == nullptr) {
      EXPECT_EQ("System.FormatException: Input string was not in a correct format.", raised) << c.format;
    } else {
      EXPECT_EQ(c.expected, Text(result)) << c.format;
    }
  }
}

TEST_F(BehaviourApiTest, TheEnginesExceptionCarriesItsHResult) {
  TravikClass* klass = Class("OrvexEngine", "OrvexException");
  auto* inner = reinterpret_cast<System_Exception_o*>(travik::vm::Object::New(Class("System", "Exception")));
  auto make = [&] { return reinterpret_cast<OrvexEngine_OrvexException_o*>(travik::vm::Object::New(klass)); };
  OrvexEngine_OrvexException_o* plain = make();
  OrvexEngine_OrvexException_ctor(plain, nullptr);
  OrvexEngine_OrvexException_o* withMessage = make();
  OrvexEngine_OrvexException_ctor_Message(withMessage, Str("refused"), nullptr);
  OrvexEngine_OrvexException_o* withInner = make();
  OrvexEngine_OrvexException_ctor_Inner(withInner, Str("wrapped"), inner, nullptr);
  // All three constructors must set the code themselves: the exceptions are built by hand here and
  // are not raised.
  for (OrvexEngine_OrvexException_o* e : {plain, withMessage, withInner}) EXPECT_EQ(-2147467261, e->hresult);
  // Without a message argument the text still is not null; its wording is left open.
  EXPECT_NE("(null)", Text(plain->message));
  EXPECT_EQ("refused", Text(withMessage->message));
  EXPECT_EQ(inner, withInner->innerException);
  // The engine raises it by name for refused operations.
  GameObject& lonely = Make("lonely");
  // A new game object has no children, so even index 0 is out of range.
  EXPECT_EQ("OrvexEngine.OrvexException: Transform child out of bounds",
            Raised([&] { OrvexEngine_Transform_GetChild(T(lonely), 0, nullptr); }));
}

TEST_F(BehaviourApiTest, AttributesHoldTheirDefaults) {
  auto* multiline = reinterpret_cast<OrvexEngine_MultilineAttribute_o*>(travik::vm::Object::New(Class("OrvexEngine", "MultilineAttribute")));
  OrvexEngine_MultilineAttribute_ctor(multiline, nullptr);
  EXPECT_EQ(3, multiline->lines);
  auto* space = reinterpret_cast<OrvexEngine_SpaceAttribute_o*>(travik::vm::Object::New(Class("OrvexEngine", "SpaceAttribute")));
  OrvexEngine_SpaceAttribute_ctor(space, nullptr);
  EXPECT_EQ(8.0f, space->height);
  // A second constructor is run on the same object and overwrites the default height of 8.
  OrvexEngine_SpaceAttribute_ctor_Height(space, 2.5f, nullptr);
  EXPECT_EQ(2.5f, space->height);
  auto* require = reinterpret_cast<OrvexEngine_RequireComponent_o*>(travik::vm::Object::New(Class("OrvexEngine", "RequireComponent")));
  OrvexEngine_RequireComponent_ctor(require, TypeOf("Transform"), nullptr);
  EXPECT_EQ(TypeOf("Transform"), require->m_Type0);
  // The form with one type leaves the other two slots null.
  EXPECT_EQ(nullptr, require->m_Type1);
  EXPECT_EQ(nullptr, require->m_Type2);
  auto* menu = reinterpret_cast<OrvexEngine_AddComponentMenu_o*>(travik::vm::Object::New(Class("OrvexEngine", "AddComponentMenu")));
  OrvexEngine_AddComponentMenu_ctor(menu, Str("UI/Button"), nullptr);
  EXPECT_EQ(0, menu->m_Ordering);
  EXPECT_EQ("UI/Button", Text(menu->m_AddComponentMenu));
}

// A default value's attribute equals another when both hold null or the values are equal by their own
// Equals; anything that is no such attribute differs. Its hash is the value's, or the object's for null.
TEST(ApiAttributeTest, DefaultValuesCompareByTheirValues) {
  // There is no fixture here, so the test starts the runtime itself before it allocates managed
  // objects.
  EnsureStarted();
  auto make = [](const char* value) {
    auto* attribute = reinterpret_cast<OrvexEngine_DefaultValueAttribute_o*>(
        travik::vm::Object::New(Class("OrvexEngine", "DefaultValueAttribute")));
    // Each call allocates its own string, so two attributes made from "true" hold different
    // objects. They can be equal only through the value's Equals, not by comparing pointers.
    OrvexEngine_DefaultValueAttribute_ctor(attribute, value != nullptr ? travik::vm::String::New(value) : nullptr, nullptr);
    return attribute;
  };
  struct Case {
    const char* left;
    const char* right;
    bool equal;
  };
  // Null stands on the left in one case and on the right in another, because the comparison starts
  // from the left attribute's value and takes a different path when that is null.
  const Case cases[] = {
      {nullptr, nullptr, true}, {nullptr, "true", false}, {"true", nullptr, false},
      {"true", "true", true},   {"true", "false", false},
  };
  for (const Case& c : cases) {
    OrvexEngine_DefaultValueAttribute_o* left = make(c.left);
    OrvexEngine_DefaultValueAttribute_o* right = make(c.right);
    EXPECT_EQ(c.equal, OrvexEngine_DefaultValueAttribute_Equals(left, right, nullptr))
        << (c.left ? c.left : "null") << " " << (c.right ? c.right : "null");
    // Equal attributes must have equal hashes, except when both hold null: each then gives its own
    // object's hash, and those need not match.
    if (c.equal && c.left != nullptr) {
      EXPECT_EQ(OrvexEngine_DefaultValueAttribute_GetHashCode(left, nullptr),
                OrvexEngine_DefaultValueAttribute_GetHashCode(right, nullptr));
    }
  }
  OrvexEngine_DefaultValueAttribute_o* named = make("true");
  EXPECT_EQ(named->DefaultValue, OrvexEngine_DefaultValueAttribute_get_Value(named, nullptr));
  // The attribute is not equal to the bare value it holds, since that is a string and not an
  // attribute.
  EXPECT_FALSE(OrvexEngine_DefaultValueAttribute_Equals(named, named->DefaultValue, nullptr));
  // A null argument is no attribute either, so it differs even from an attribute that holds null.
  EXPECT_FALSE(OrvexEngine_DefaultValueAttribute_Equals(make(nullptr), nullptr, nullptr));
  OrvexEngine_DefaultValueAttribute_o* empty = make(nullptr);
  EXPECT_EQ(System_Object_GetHashCode(empty, nullptr), OrvexEngine_DefaultValueAttribute_GetHashCode(empty, nullptr));
}

TEST(ApiAttributeTest, LayerMasksKeyframesAndTheObjectStack) {
  EnsureStarted();
  OrvexEngine_LayerMask_t mask = OrvexEngine_LayerMask_op_Implicit_FromInt(nullptr, 5, nullptr);
  EXPECT_EQ(5, OrvexEngine_LayerMask_get_value(&mask, nullptr));
  EXPECT_EQ(5, OrvexEngine_LayerMask_op_Implicit(nullptr, mask, nullptr));
  // The smallest int sets the top bit alone; it must come back unchanged, with no clamping or loss
  // of sign.
  OrvexEngine_LayerMask_set_value(&mask, INT32_MIN, nullptr);
  EXPECT_EQ(INT32_MIN, OrvexEngine_LayerMask_op_Implicit(nullptr, mask, nullptr));

  OrvexEngine_Keyframe_t key{};
  OrvexEngine_Keyframe_ctor(&key, 1.0f, 2.0f, nullptr);
  EXPECT_EQ(0.0f, OrvexEngine_Keyframe_get_inTangent(&key, nullptr));
  EXPECT_EQ(0.0f, OrvexEngine_Keyframe_get_outTangent(&key, nullptr));
  // Setting the mode raises nothing and has no effect: the getter still gives 0.
  OrvexEngine_Keyframe_set_tangentMode(&key, 3, nullptr);
  EXPECT_EQ(0, OrvexEngine_Keyframe_get_tangentMode(&key, nullptr));

  TravikClass* stackClass = Class("OrvexEngine", "ObjectStack");
  // ObjectStack takes its behaviour from System.Collections.Stack. This check is what allows the
  // cast to the base type below.
  EXPECT_EQ(ClassIn("mscorlib", "System.Collections", "Stack"), stackClass->parent);
  auto* stack = reinterpret_cast<OrvexEngine_ObjectStack_o*>(travik::vm::Object::New(stackClass));
  OrvexEngine_ObjectStack_ctor(stack, nullptr);
  auto* base = reinterpret_cast<System_Collections_Stack_o*>(stack);
  EXPECT_EQ(0, System_Collections_Stack_get_Count(base, nullptr));
  // Past the first array's ten items.
  std::vector<TravikObject*> pushed;
  for (int i = 0; i < 25; ++i) {
    pushed.push_back(reinterpret_cast<TravikObject*>(travik::vm::String::New(std::to_string(i).c_str())));
    System_Collections_Stack_Push(base, pushed.back(), nullptr);
  }
  // Null is an item like any other: it counts as the 26th, and the next Pop returns it. An empty
  // stack is reported by an exception, so the two cannot be confused.
  System_Collections_Stack_Push(base, nullptr, nullptr);
  EXPECT_EQ(26, System_Collections_Stack_get_Count(base, nullptr));
  EXPECT_EQ(nullptr, System_Collections_Stack_Pop(base, nullptr));
  EXPECT_EQ(pushed.back(), System_Collections_Stack_Peek(base, nullptr));
  // Peek has left its item in place, so the first Pop here returns the same one. All 25 must come
  // back in reverse order, also across the points where the array grew.
  for (int i = 24; i >= 0; --i) EXPECT_EQ(pushed[i], System_Collections_Stack_Pop(base, nullptr)) << i;
  EXPECT_EQ("System.InvalidOperationException: Stack empty.", Raised([&] { System_Collections_Stack_Pop(base, nullptr); }));
  EXPECT_EQ("System.InvalidOperationException: Stack empty.", Raised([&] { System_Collections_Stack_Peek(base, nullptr); }));
  // Shows that the stack still works after the refused Pop and Peek, and gives Clear something to
  // remove.
  System_Collections_Stack_Push(base, pushed[0], nullptr);
  System_Collections_Stack_Clear(base, nullptr);
  EXPECT_EQ(0, System_Collections_Stack_get_Count(base, nullptr));
}

// What no code caught: registered on the domain, the handler logs the exception and each inner one,
// outermost first, then hands over to the engine, which ends the process only on the main thread.
class UnhandledExceptionTest : public BehaviourApiTest {
 protected:
  // Starts each test with no handler on the domain and a zero exit count. The tests that need the
  // catcher register it themselves.
  void SetUp() override {
    s_Exits = 0;
    // Counts instead of ending the process, which would take the whole test run down with it in
    // the main-thread test.
    SetUnhandledExceptionExit([] { ++s_Exits; });
    // Each scripting manager loaded earlier in this process joined its own catcher to the domain's event.
    reinterpret_cast<System_AppDomain_o*>(travik::vm::Domain::GetCurrent()->domainObject)->UnhandledException = nullptr;
  }
  // Puts the normal exit back and empties the event so that later tests do not meet this one's
  // handlers. The fixture's own TearDown is called last, as overriding it would otherwise leave
  // the game objects undestroyed.
  void TearDown() override {
    SetUnhandledExceptionExit(nullptr);
    reinterpret_cast<System_AppDomain_o*>(travik::vm::Domain::GetCurrent()->domainObject)->UnhandledException = nullptr;
    BehaviourApiTest::TearDown();
  }
  // Three exceptions linked through innerException. The innermost is built first, as the argument
  // of the one around it, and the outermost is returned.
  static TravikException* Chain() {
    auto make = [](const char* name, const char* message, TravikException* inner) {
      TravikException* e = travik_exception_from_name_msg(travik_get_corlib(), "System", name, message);
      reinterpret_cast<System_Exception_o*>(e)->innerException = reinterpret_cast<System_Exception_o*>(inner);
      return e;
    };
    return make("InvalidOperationException", "outer failure",
                make("ArgumentException", "middle failure", make("NullReferenceException", "inner failure", nullptr)));
  }
  // Reduces the log to one title per exception, in logged order, and ignores every other entry.
  // The prefixes are 21 and 17 characters long; what follows up to the first line break is kept,
  // so the stack text below it does not matter.
  static std::vector<std::string> Errors(const LogCapture& log) {
    std::vector<std::string> titles;
    for (const LogCapture::Entry& e : log.Entries()) {
      if (e.text.rfind("Unhandled Exception: ", 0) == 0) titles.push_back("outer " + e.text.substr(21, e.text.find('\n') - 21));
      if (e.text.rfind("Inner Exception: ", 0) == 0) titles.push_back("inner " + e.text.substr(17, e.text.find('\n') - 17));
    }
    return titles;
  }
  // Static because the exit hook is a lambda without captures and cannot reach the fixture object;
  // atomic because the hook may be called from a worker thread.
  static inline std::atomic<int> s_Exits{0};
};

TEST_F(UnhandledExceptionTest, AWorkerThreadsEscapeIsLoggedAndTheProcessGoesOn) {
  OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher(nullptr, nullptr);
  TravikException* chain = Chain();
  LogCapture log;
  std::thread worker([&] {
    // A native thread has to be attached to the domain before it runs managed code, and is
    // detached again before it ends.
    ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
    travik_unhandled_exception(chain);
    ScriptingThreadDetach(thread);
  });
  // The log and the exit count are read after the join, when the worker can no longer write to
  // them.
  worker.join();
  EXPECT_EQ((std::vector<std::string>{"outer System.InvalidOperationException: outer failure",
                                      "inner System.ArgumentException: middle failure",
                                      "inner System.NullReferenceException: inner failure"}),
            Errors(log))
      << log.All();
  EXPECT_EQ(0, s_Exits.load());
}

TEST_F(UnhandledExceptionTest, AMainThreadEscapeIsLoggedThenEndsTheProcess) {
  OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher(nullptr, nullptr);
  LogCapture log;
  // Called on the test's own thread, which is the main one here. The chain is logged in full and
  // the exit is asked for once.
  travik_unhandled_exception(Chain());
  EXPECT_EQ(3u, Errors(log).size()) << log.All();
  EXPECT_EQ(1, s_Exits.load());
}

// Registering joins the handlers already on the domain's event: an earlier one stays and runs first.
int gEarlierHandlerCalls = 0;
// How many entries the log held when the earlier handler ran; 0 means that the engine's catcher
// had written nothing by then.
size_t gLinesBeforeEarlierHandler = 0;
// Set for as long as the test's log exists and cleared before that goes out of scope. The handler
// reads through it without a check.
LogCapture* gHandlerLog = nullptr;
// Has the parameter list of the delegate's target, because its address is stored as the method
// pointer. It can carry no state of its own, so it reports through the globals above.
void EarlierHandler(TravikObject*, TravikObject*, System_UnhandledExceptionEventArgs_o*, const MethodInfo*) {
  ++gEarlierHandlerCalls;
  gLinesBeforeEarlierHandler = gHandlerLog->Entries().size();
}

TEST_F(UnhandledExceptionTest, TheCatcherJoinsAHandlerAlreadyOnTheDomain) {
  auto* domain = reinterpret_cast<System_AppDomain_o*>(travik::vm::Domain::GetCurrent()->domainObject);
  // A delegate put together by hand: the object is allocated and given a native function as its
  // target, with no managed method behind it.
  auto* earlier = reinterpret_cast<System_UnhandledExceptionEventHandler_o*>(
      travik::vm::Object::New(Class("System", "UnhandledExceptionEventHandler")));
  earlier->methodPointer = reinterpret_cast<void*>(&EarlierHandler);
  // Must be in place before the catcher is registered, as the point is that registering adds to
  // the event instead of replacing what is there.
  domain->UnhandledException = earlier;
  OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher(nullptr, nullptr);
  gEarlierHandlerCalls = 0;
  LogCapture log;
  gHandlerLog = &log;
  std::thread worker([&] {
    ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
    travik_unhandled_exception(Chain());
    ScriptingThreadDetach(thread);
  });
  worker.join();
  // Cleared after the join, when the handler can no longer run, and before log is destroyed.
  gHandlerLog = nullptr;
  // Needed along with the next check: the line count would be 0 as well if the handler had not run
  // at all.
  EXPECT_EQ(1, gEarlierHandlerCalls);
  EXPECT_EQ(0u, gLinesBeforeEarlierHandler);  // it ran before ours logged anything
  EXPECT_EQ(3u, Errors(log).size()) << log.All();
}

// A script exception inside an engine callback is caught where the engine invoked the method and logged
// there once; the unhandled-exception handler never sees it, so the process goes on.
TEST_F(UnhandledExceptionTest, AnExceptionInsideAnEngineCallIsLoggedOnceAndNotHandedOver) {
  OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher(nullptr, nullptr);
  GameObject& lonely = Make("lonely");
  LogCapture log;
  // Calls the managed GetChild by name through the engine's own invocation path, with index 3 on a
  // transform that has no children.
  ScriptingInvocation invocation(reinterpret_cast<TravikObject*>(T(lonely)), "GetChild");
  invocation.arguments.AddInt(3);
  // Receives the exception that the method raised. The invocation returns normally, so the
  // exception does not leave it as an unhandled one.
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
  ASSERT_NE(nullptr, exception);
  // Counts every entry with the message, whichever part of the engine wrote it, so a second report
  // from elsewhere would fail the test.
  size_t entries = 0;
  for (const LogCapture::Entry& e : log.Entries()) entries += e.text.find("Transform child out of bounds") != std::string::npos;
  EXPECT_EQ(1u, entries) << log.All();
  EXPECT_TRUE(Errors(log).empty()) << log.All();
  EXPECT_EQ(0, s_Exits.load());
}

}  // namespace

namespace {

// Stack text of an exception chain whose frames are set by hand (innermost first, as a raise records
// them): three frames deep inside, wrapped once, with frames of the global namespace, without
// parameters and with several.
class StackTextTest : public BehaviourApiTest {
 protected:
  // EXPECT is used because ASSERT cannot be used in a function that returns a value. A method that
  // is not found is reported and comes back as null.
  static const MethodInfo* Method(const char* owner, const char* name, int parameters) {
    const MethodInfo* method = ScriptingClassFindMethod(Class("OrvexEngine", owner), name, parameters);
    EXPECT_NE(nullptr, method) << owner << "::" << name;
    return method;
  }
  // The exception is built but not thrown, so its trace holds exactly the frames given, with the
  // innermost first in the list.
  static TravikException* Thrown(const char* name, const char* message, std::initializer_list<const MethodInfo*> frames,
                                 TravikException* inner = nullptr) {
    TravikException* e = travik_exception_from_name_msg(travik_get_corlib(), "System", name, message);
    // The trace is an array of IntPtr with one method record pointer in each slot, which is how
    // the loop below writes it.
    TravikArray* trace = travik_array_new(Class("System", "IntPtr"), static_cast<int32_t>(frames.size()));
    int i = 0;
    for (const MethodInfo* frame : frames) static_cast<const MethodInfo**>(TravikArrayElements(trace))[i++] = frame;
    e->trace = trace;
    reinterpret_cast<System_Exception_o*>(e)->innerException = reinterpret_cast<System_Exception_o*>(inner);
    return e;
  }
  // Returns the message and the stack text, which the engine body hands back through its two out
  // parameters. A null exception is passed on as it is, so the refusal can be tested through the
  // same helper.
  static std::pair<std::string, std::string> Extract(TravikException* e) {
    TravikString* message = nullptr;
    TravikString* stack = nullptr;
    OrvexEngine_StackTraceUtility_ExtractStringFromExceptionInternal(nullptr, reinterpret_cast<TravikObject*>(e), &message, &stack,
                                                                     nullptr);
    return {Text(message), Text(stack)};
  }
};

TEST_F(StackTextTest, AThreeDeepThrowWrappedOnceGivesItsTable) {
  const MethodInfo* getChild = Method("Transform", "GetChild", 1);
  const MethodInfo* lookAt = Method("Transform", "LookAt", 2);
  const MethodInfo* detach = Method("Transform", "DetachChildren", 0);
  const MethodInfo* rotateAngles = nullptr;
  {
    void* iterator = nullptr;
    // Finds the Rotate that takes three angles and a space by its four parameters, and skips the
    // forms with fewer.
    while (const MethodInfo* m = travik_class_get_methods(Class("OrvexEngine", "Transform"), &iterator))
      if (std::string(m->name) == "Rotate" && m->parameterCount == 4) rotateAngles = m;
  }
  ASSERT_NE(nullptr, rotateAngles);
  TravikException* inner = Thrown("InvalidOperationException", "three deep", {getChild, lookAt, detach, rotateAngles});
  TravikException* outer = Thrown("ArgumentException", "wrapped", {detach, rotateAngles}, inner);
  // The message comes from the innermost exception, not from the one passed in: it says "three
  // deep" and not "wrapped".
  const auto [message, stack] = Extract(outer);
  EXPECT_EQ("InvalidOperationException: three deep", message);
  // The inner exception's frames come first, then an empty line, then the rethrow line naming the
  // outer exception, then the outer frames. Parameter types appear by short name without a
  // namespace, and a method without parameters keeps its empty brackets.
  const std::string table =
      "OrvexEngine.Transform:GetChild(Int32)\n"
      "OrvexEngine.Transform:LookAt(Transform, Vector3)\n"
      "OrvexEngine.Transform:DetachChildren()\n"
      "OrvexEngine.Transform:Rotate(Single, Single, Single, Space)\n"
      "\n"
      "Rethrow as ArgumentException: wrapped\n"
      "OrvexEngine.Transform:DetachChildren()\n"
      "OrvexEngine.Transform:Rotate(Single, Single, Single, Space)\n"
      "\n";
  // The frames of the current stack follow; this test's own code is not managed.
  EXPECT_EQ(table, stack.substr(0, table.size()));

  // A message of white space gives the class name alone; no inner exception, no rethrow line.
  const auto [blankMessage, blankStack] = Extract(Thrown("NullReferenceException", "   ", {detach}));
  EXPECT_EQ("NullReferenceException", blankMessage);
  // The expected text is 40 characters long: 38 for the frame and two line breaks.
  EXPECT_EQ("OrvexEngine.Transform:DetachChildren()\n\n", blankStack.substr(0, 40));
  EXPECT_EQ("System.ArgumentException: ExtractStringFromException called with null exception",
            Raised([] { Extract(nullptr); }));
}

// Null goes through as a null managed string, which the first case of the table expects to come
// back as an empty text.
TravikString* Postprocess(const char* text, bool strip) {
  return OrvexEngine_StackTraceUtility_PostprocessStacktrace(nullptr, text != nullptr ? Str(text) : nullptr, strip, nullptr);
}

TEST_F(StackTextTest, PostprocessingCleansRuntimeLines) {
  // Has to be set before the cases run: the path in the third one loses this folder and has its
  // backslash turned round, which leaves /Assets/Ball.cs:42.
  OrvexEngine_StackTraceUtility_SetProjectFolder(nullptr, Str("TravikTOBEIMPLEMENTED"), nullptr);
  struct Case {
    const char* in;
    bool strip;
    const char* out;
  };
  // Each line that is kept ends in a line break, even when the input's last line had none: "C:D
  // ()" comes out as "C:D ()\n". Several inputs appear twice, or nearly so, to show what the strip
  // flag alone changes.
  const Case cases[] = {
      {nullptr, true, ""},
      // The call prefix, the offset annotation and the unknown file go; a known file becomes the location.
      {"  at Game.Ball:Kick (Single) [0x00012] in <filename unknown>:0\n", true, "Game.Ball:Kick (Single) \n"},
      {"  at Game.Ball:Kick () [0x00012] in TravikTOBEIMPLEMENTED/Assets\\Ball.cs:42", false, "Game.Ball:Kick () (at /Assets/Ball.cs:42)\n"},
      // Empty lines and unmanaged frames are dropped; wrapper frames too.
      {"\n\n(wrapper managed-to-native) X:Y ()\nA:B ()\n<unknown method>\n", true, "A:B ()\n"},
      // With strip, the coroutine start-up frame ends the text; without it, it is kept.
      {"A:B ()\nOrvexEngine.SetupCoroutine:InvokeMoveNext (IEnumerator, IntPtr)\nC:D ()", true, "A:B ()\n"},
      {"A:B ()\nOrvexEngine.SetupCoroutine:InvokeMoveNext (IEnumerator, IntPtr)\nC:D ()", false,
       "A:B ()\nOrvexEngine.SetupCoroutine:InvokeMoveNext (IEnumerator, IntPtr)\nC:D ()\n"},
      // Of two logging frames in a row the first goes; the last keeps its text up to the location.
      {"OrvexEngine.Debug:Log (Object)\nOrvexEngine.Logger:Log (LogType, Object) (at x.cs:1)\nGame.Ball:Kick ()", true,
       "OrvexEngine.Logger:Log (LogType, Object)\nGame.Ball:Kick ()\n"},
      // A bracketed line is dropped with strip only.
      {"[engine frame]\nA:B ()", true, "A:B ()\n"},
      {"[engine frame]\nA:B ()", false, "[engine frame]\nA:B ()\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, Text(Postprocess(c.in, c.strip))) << (c.in != nullptr ? c.in : "(null)");
}

TEST_F(StackTextTest, SystemFrameTypesAreKnownByPrefix) {
  struct Case {
    const char* name;
    bool system;
  };
  // The match is on the start of the text and on the whole type name: Game.Debug has the name in
  // the wrong place, and OrvexEngine.Debugger merely begins with the same letters as
  // OrvexEngine.Debug.
  for (const Case& c : {Case{"OrvexEngine.Debug:Log (Object)", true}, Case{"OrvexEngine.DebugLogHandler:LogFormat ()", true},
                        Case{"OrvexEngine.Application:CallLogCallback (String)", true}, Case{"Game.Debug:Log ()", false},
                        Case{"OrvexEngine.Debugger:Attach ()", false}})
    EXPECT_EQ(c.system, OrvexEngine_StackTraceUtility_IsSystemStacktraceType(nullptr, reinterpret_cast<TravikObject*>(Str(c.name)), nullptr))
        << c.name;
  // The parameter is declared as an object and cast to a string, so any other object fails at the
  // cast. Null gets through a cast and fails afterwards, when the text is used, which is why it
  // raises a different exception.
  EXPECT_EQ("System.InvalidCastException: Specified cast is not valid.", Raised([] {
              OrvexEngine_StackTraceUtility_IsSystemStacktraceType(nullptr, travik::vm::Object::New(Class("System", "Object")), nullptr);
            }));
  EXPECT_EQ("System.NullReferenceException", Raised([] { OrvexEngine_StackTraceUtility_IsSystemStacktraceType(nullptr, nullptr, nullptr); }));
}

}  // namespace
