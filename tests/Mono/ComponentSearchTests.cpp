// Components found by managed type over the hierarchy and messages by method name, through the
// internal calls of OrvexEngine.GameObject and OrvexEngine.Component.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "Runtime/Mono/Bindings/ComponentSearchBindings.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Bindings/ObjectBindings.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "ScriptComponentSupport.h"

using namespace bridge_test;

namespace {

ScriptingObjectPtr TypeOf(const char* namespaceName, const char* name) {
  return ScriptingClassGetSystemType(Class(namespaceName, name));
}

// The game-object names of the components in a managed result array, in order.
std::vector<std::string> OwnerNames(ScriptingObjectPtr arrayObject) {
  auto array = reinterpret_cast<ScriptingArrayPtr>(arrayObject);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
    names.push_back(ScriptingObjectToNative<Component>(ScriptingArrayGetObjectAt(array, static_cast<int>(i)))
                        ->GetGameObject()
                        .GetName());
  return names;
}

std::string OwnerName(ScriptingObjectPtr wrapper) {
  return wrapper == nullptr ? "null" : ScriptingObjectToNative<Component>(wrapper)->GetGameObject().GetName();
}

template <class F>
std::string RaisedMessage(F&& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    return MessageOf(wrapper.exception);
  }
  return "";
}

ScriptingObjectPtr Wrapper(GameObject& gameObject) { return GetScriptingWrapperForObject(&gameObject); }

// root (active)
//   a (active)
//     a1 (inactive)
//       a1x (active)
//   b (active)
//     b1 (active)
//   c (inactive)
// Each holds a Marked script.
struct Tree {
  ScriptWorld world;
  MonoScript& marked = world.Script("Bridge.Scripts", "Marked");
  GameObject& root = Make("root", nullptr, true);
  GameObject& a = Make("a", &root, true);
  GameObject& a1 = Make("a1", &a, false);
  GameObject& a1x = Make("a1x", &a1, true);
  GameObject& b = Make("b", &root, true);
  GameObject& b1 = Make("b1", &b, true);
  GameObject& c = Make("c", &root, false);

  GameObject& Make(const char* name, GameObject* parent, bool active) {
    GameObject& gameObject = world.Object(name, parent);
    world.Attach(gameObject, marked);
    if (active) gameObject.Activate();
    return gameObject;
  }
};

TEST(ComponentSearchTest, ChildrenAndParentsAreWalkedInTheirOrderWithTheActivityRule) {
  Tree t;
  struct Case {
    const char* start;
    bool parents;
    bool includeInactive;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"root", false, false, {"root", "a", "b", "b1"}},
      {"root", false, true, {"root", "a", "a1", "a1x", "b", "b1", "c"}},
      // The starting object counts whatever its activity; its own-active children too.
      {"a1", false, false, {"a1", "a1x"}},
      {"c", false, false, {"c"}},
      // Upwards, objects not active in the hierarchy are passed over and the walk goes on.
      {"a1x", true, false, {"a", "root"}},
      {"a1x", true, true, {"a1x", "a1", "a", "root"}},
      {"b1", true, false, {"b1", "b", "root"}},
  };
  GameObject* const objects[] = {&t.root, &t.a, &t.a1, &t.a1x, &t.b, &t.b1, &t.c};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + (c.parents ? " up" : " down") + (c.includeInactive ? " all" : " active"));
    GameObject* start = nullptr;
    for (GameObject* o : objects)
      if (std::string(o->GetName()) == c.start) start = o;
    ScriptingObjectPtr all = GameObject_CUSTOM_GetComponentsInternal(
        Wrapper(*start), TypeOf("Bridge.Scripts", "Marked"), true, true, c.includeInactive, c.parents, nullptr);
    EXPECT_EQ(c.found, OwnerNames(all));
    // A single-result search stops at the first of the same walk.
    ScriptingObjectPtr first =
        c.parents ? GameObject_CUSTOM_GetComponentInParent(Wrapper(*start), TypeOf("Bridge.Scripts", "Marked"))
                  : GameObject_CUSTOM_GetComponentInChildren(Wrapper(*start), TypeOf("Bridge.Scripts", "Marked"),
                                                             c.includeInactive);
    if (!c.parents || !c.includeInactive) {
      EXPECT_EQ(c.found.front(), OwnerName(first));
    }
  }
}

TEST(ComponentSearchTest, TheTypeIsAnEngineClassAScriptClassOrAnInterface) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  MonoBehaviour& plain = world.Attach(gameObject, world.Script("Bridge.Scripts", "Listener"));
  MonoBehaviour& child = world.Attach(gameObject, world.Script("Bridge.Scripts", "MarkedChild"));
  struct Case {
    const char* namespaceName;
    const char* name;
    const Object* expected;  // null: no match
  };
  const Case cases[] = {
      {"OrvexEngine", "Transform", gameObject.GetTransform()},
      // Engine classes match their derived classes: the first script component is a Behaviour.
      {"OrvexEngine", "Behaviour", &plain},
      {"OrvexEngine", "Component", gameObject.GetTransform()},
      // A script class matches scripts derived from it; an interface the scripts implementing it.
      {"Bridge.Scripts", "Marked", &child},
      {"Bridge.Scripts", "IMarked", &child},
      {"Bridge.Scripts", "Lifecycle", nullptr},
      {"System", "Int32", nullptr},
      {"System.Collections", "IEnumerator", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptingObjectPtr type = TypeOf(c.namespaceName, c.name);
    ScriptingObjectPtr expected = c.expected != nullptr ? GetScriptingWrapperForObject(const_cast<Object*>(c.expected)) : nullptr;
    EXPECT_EQ(expected, GameObject_CUSTOM_GetComponent(Wrapper(gameObject), type));
    // The fast path answers the same and writes the caller's variable.
    ScriptingObjectPtr slot[2] = {nullptr, reinterpret_cast<ScriptingObjectPtr>(&slot)};
    EXPECT_EQ(expected, GameObject_CUSTOM_GetComponentFastPath(Wrapper(gameObject), type, &slot[1]));
    EXPECT_EQ(expected, slot[0]);
    EXPECT_EQ(expected, Component_CUSTOM_GetComponentFastPath(GetScriptingWrapperForObject(&plain), type, &slot[1]));
  }
  // The fast path keeps the last type's answer: repeated and alternating types, with no other search in
  // between, still give each type its own component.
  for (int round = 0; round < 2; ++round)
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c)
      for (int repeat = 0; repeat < 2; ++repeat) {
        SCOPED_TRACE(c->name);
        ScriptingObjectPtr expected =
            c->expected != nullptr ? GetScriptingWrapperForObject(const_cast<Object*>(c->expected)) : nullptr;
        ScriptingObjectPtr slot[2] = {nullptr, nullptr};
        EXPECT_EQ(expected, GameObject_CUSTOM_GetComponentFastPath(Wrapper(gameObject), TypeOf(c->namespaceName, c->name),
                                                                   &slot[1]));
      }
  EXPECT_EQ("Type cannot be null.", RaisedMessage([&] { GameObject_CUSTOM_GetComponent(Wrapper(gameObject), nullptr); }));
}

TEST(ComponentSearchTest, ArraysAreOfTheRequestedTypeOrOfComponent) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  world.Attach(gameObject, world.Script("Bridge.Scripts", "Marked"));
  world.Attach(gameObject, world.Script("Bridge.Scripts", "MarkedChild"));
  ScriptingObjectPtr type = TypeOf("Bridge.Scripts", "Marked");
  ScriptingObjectPtr typed = GameObject_CUSTOM_GetComponentsInternal(Wrapper(gameObject), type, true, false, true, false, nullptr);
  ScriptingObjectPtr plain = GameObject_CUSTOM_GetComponentsInternal(Wrapper(gameObject), type, false, false, true, false, nullptr);
  EXPECT_EQ(2u, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(typed)));
  EXPECT_EQ(ScriptingArrayClassGet(Class("Bridge.Scripts", "Marked"), 1), ScriptingObjectGetClass(typed));
  EXPECT_EQ(ScriptingArrayClassGet(GetCoreScriptingClasses().component, 1), ScriptingObjectGetClass(plain));
  ScriptingObjectPtr none = GameObject_CUSTOM_GetComponentsInternal(Wrapper(gameObject), TypeOf("System", "Int32"), false,
                                                                    true, true, false, nullptr);
  EXPECT_EQ(0u, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(none)));
}

// A List<Component> seen through its fields: what a script holds and hands to the search every frame.
struct ComponentList {
  ScriptingClassPtr klass;
  ScriptingObjectPtr list;

  ComponentList() {
    ScriptingClassPtr holder = Class("Bridge.Tests", "ResultLists");
    klass = ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(holder, "components")));
    list = ScriptingObjectNew(klass);
  }
  template <class T>
  T& Field(const char* name) const {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(list) +
                                 ScriptingFieldGetOffset(ScriptingClassGetFieldFromName(klass, name)));
  }
  ScriptingArrayPtr& Items() const { return Field<ScriptingArrayPtr>("_items"); }
  int32_t& Size() const { return Field<int32_t>("_size"); }
  int32_t& Version() const { return Field<int32_t>("_version"); }
};

// Three Marked scripts after the transform; a roomy list's tail is filled with stale entries first.
struct ListWorld {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  std::vector<ScriptingObjectPtr> marked;
  ListWorld() {
    for (int i = 0; i < 3; ++i)
      marked.push_back(GetScriptingWrapperForObject(&world.Attach(gameObject, world.Script("Bridge.Scripts", "Marked"))));
  }
  ScriptingArrayPtr StaleArray(int length) {
    ScriptingArrayPtr array = ScriptingArrayNew(GetCoreScriptingClasses().component, sizeof(ScriptingObjectPtr), length);
    for (int i = 0; i < length; ++i) ScriptingArrayStoreRef(array, i, GetScriptingWrapperForObject(gameObject.GetTransform()));
    return array;
  }
  std::vector<ScriptingObjectPtr> Contents(ScriptingArrayPtr array) const {
    std::vector<ScriptingObjectPtr> contents;
    for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
      contents.push_back(ScriptingArrayGetObjectAt(array, static_cast<int>(i)));
    return contents;
  }
};

TEST(ComponentSearchTest, AListLongEnoughKeepsItsBackingArrayAndAShortOneGetsANewOne) {
  struct Case {
    const char* what;
    int capacity;
    bool throughGameObject;  // else through a component's list search
    bool keepsArray;
  };
  const Case cases[] = {
      {"roomy, component", 5, false, true},
      {"exact, component", 3, false, true},
      {"short, component", 2, false, false},
      {"empty, component", 0, false, false},
      {"roomy, game object", 8, true, true},
      {"short, game object", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListWorld w;
    ComponentList list;
    ScriptingArrayPtr before = w.StaleArray(c.capacity);
    list.Items() = before;
    list.Size() = c.capacity;
    list.Version() = 41;
    ScriptingObjectPtr type = TypeOf("Bridge.Scripts", "Marked");
    if (c.throughGameObject) {
      EXPECT_EQ(nullptr, GameObject_CUSTOM_GetComponentsInternal(Wrapper(w.gameObject), type, false, false, true, false,
                                                                 list.list));
    } else {
      Component_CUSTOM_GetComponentsForListInternal(GetScriptingWrapperForObject(w.gameObject.GetTransform()), type,
                                                    list.list);
    }
    ScriptingArrayPtr after = list.Items();
    EXPECT_EQ(c.keepsArray, after == before);
    EXPECT_EQ(3, list.Size());
    EXPECT_EQ(42, list.Version());
    std::vector<ScriptingObjectPtr> expected = w.marked;
    // A kept array's slots past the count are cleared, so the list holds on to no stale component.
    if (c.keepsArray) expected.resize(static_cast<size_t>(c.capacity), nullptr);
    EXPECT_EQ(expected, w.Contents(after));
    EXPECT_EQ(ScriptingArrayClassGet(GetCoreScriptingClasses().component, 1),
              ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(after)));
    // A replaced array is left as it was: the list simply stops using it.
    if (!c.keepsArray) {
      const std::vector<ScriptingObjectPtr> stale(static_cast<size_t>(c.capacity),
                                                  GetScriptingWrapperForObject(w.gameObject.GetTransform()));
      EXPECT_EQ(stale, w.Contents(before));
    }
  }
}

// A subtree search finds more components than a search holds in place, and many types are asked in
// turn (more than the search keeps answers for): every answer is the full list in depth-first order,
// round after round, into one reused list.
TEST(ComponentSearchTest, LongResultsAndManyTypesInTurnKeepEveryAnswer) {
  ScriptWorld world;
  MonoScript& marked = world.Script("Bridge.Scripts", "Marked");
  MonoScript& child = world.Script("Bridge.Scripts", "MarkedChild");
  GameObject& root = world.Object("root");
  std::vector<ScriptingObjectPtr> transforms{GetScriptingWrapperForObject(root.GetTransform())}, markeds, children;
  for (int i = 0; i < 23; ++i) {
    GameObject& g = world.Object(("g" + std::to_string(i)).c_str(), &root);
    transforms.push_back(GetScriptingWrapperForObject(g.GetTransform()));
    markeds.push_back(GetScriptingWrapperForObject(&world.Attach(g, i % 3 == 0 ? child : marked)));
    if (i % 3 == 0) children.push_back(markeds.back());
    g.Activate();
  }
  root.Activate();
  struct Case {
    const char* namespaceName;
    const char* name;
    const std::vector<ScriptingObjectPtr>* expected;  // null: none
  };
  const std::vector<ScriptingObjectPtr> none;
  const Case cases[] = {
      {"OrvexEngine", "Transform", &transforms},  {"Bridge.Scripts", "Marked", &markeds},
      {"Bridge.Scripts", "IMarked", &markeds},     {"Bridge.Scripts", "MarkedChild", &children},
      {"OrvexEngine", "Behaviour", &markeds},      {"OrvexEngine", "MonoBehaviour", &markeds},
      {"Bridge.Scripts", "Listener", &none},       {"System.Collections", "IEnumerator", &none},
      {"Bridge.Scripts", "Lifecycle", &none},      {"OrvexEngine", "Camera", &none},
      {"System", "IDisposable", &none},
  };
  ComponentList list;
  for (int round = 0; round < 3; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      EXPECT_EQ(nullptr, GameObject_CUSTOM_GetComponentsInternal(Wrapper(root), TypeOf(c.namespaceName, c.name), false, true,
                                                                 true, false, list.list));
      ASSERT_EQ(static_cast<int32_t>(c.expected->size()), list.Size());
      std::vector<ScriptingObjectPtr> found;
      for (int32_t i = 0; i < list.Size(); ++i) found.push_back(ScriptingArrayGetObjectAt(list.Items(), i));
      EXPECT_EQ(*c.expected, found);
    }
}

TEST(ComponentSearchTest, ANewBackingArrayIsOfTheRequestedTypeWhenTheSearchSaysSo) {
  ListWorld w;
  ComponentList list;
  list.Items() = w.StaleArray(1);
  EXPECT_EQ(nullptr, GameObject_CUSTOM_GetComponentsInternal(Wrapper(w.gameObject), TypeOf("Bridge.Scripts", "Marked"),
                                                             true, false, true, false, list.list));
  EXPECT_EQ(ScriptingArrayClassGet(Class("Bridge.Scripts", "Marked"), 1),
            ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(list.Items())));
  EXPECT_EQ(w.marked, w.Contents(list.Items()));
  // No match: a count of zero and every slot cleared.
  ScriptingArrayPtr kept = list.Items();
  Component_CUSTOM_GetComponentsForListInternal(w.marked[0], TypeOf("Bridge.Scripts", "Lifecycle"), list.list);
  EXPECT_EQ(kept, list.Items());
  EXPECT_EQ(0, list.Size());
  EXPECT_EQ(std::vector<ScriptingObjectPtr>(3, nullptr), w.Contents(kept));
}

TEST(ComponentSearchTest, AnythingButAListIsRefusedAsTheResultList) {
  ListWorld w;
  ScriptingObjectPtr notAList = ScriptingObjectNew(Class("Bridge.Tests", "Calls"));
  EXPECT_NE("", RaisedMessage([&] {
    Component_CUSTOM_GetComponentsForListInternal(w.marked[0], TypeOf("Bridge.Scripts", "Marked"), notAList);
  }));
}

TEST(ComponentSearchTest, SearchesIntoAReusedListTakeNoHeap) {
  ListWorld w;
  ComponentList list;
  list.Items() = w.StaleArray(4);
  ScriptingObjectPtr type = TypeOf("Bridge.Scripts", "Marked");
  ScriptingObjectPtr transformWrapper = GetScriptingWrapperForObject(w.gameObject.GetTransform());
  auto search = [&] {
    Component_CUSTOM_GetComponentsForListInternal(transformWrapper, type, list.list);
    GameObject_CUSTOM_GetComponentsInternal(Wrapper(w.gameObject), type, true, true, true, false, list.list);
  };
  search();  // wrappers exist and the type's class is known from here on
  ScriptingArrayPtr items = list.Items();
  const HeapState before = HeapState::Now();
  for (int i = 0; i < 1000; ++i) search();
  const HeapState after = HeapState::Now();
  EXPECT_EQ(before.engine, after.engine);
  EXPECT_EQ(before.collectorTotal, after.collectorTotal);
  EXPECT_EQ(items, list.Items());
  EXPECT_EQ(3, list.Size());
}

// Ping's receivers in order, by game object; the hook may act on each.
std::vector<std::string> g_Pinged;
std::function<void(MonoBehaviour&)> g_OnPing;

void RecordPing(void* instance) {
  auto* behaviour = ScriptingObjectToNative<MonoBehaviour>(static_cast<ScriptingObjectPtr>(instance));
  g_Pinged.emplace_back(behaviour->GetGameObject().GetName());
  if (g_OnPing) g_OnPing(*behaviour);
}

struct MessageWorld {
  ScriptWorld world;
  MonoScript& listener = world.Script("Bridge.Scripts", "Listener");
  GameObject& root = Make("root", nullptr);
  GameObject& a = Make("a", &root);
  GameObject& a1 = Make("a1", &a);
  GameObject& b = Make("b", &root);
  MessageWorld() {
    g_Pinged.clear();
    g_OnPing = nullptr;
    g_PingHook = &RecordPing;
    for (GameObject* o : {&root, &a, &a1, &b}) o->Activate();
  }
  ~MessageWorld() { g_OnPing = nullptr; }
  GameObject& Make(const char* name, GameObject* parent) {
    GameObject& gameObject = world.Object(name, parent);
    world.Attach(gameObject, listener);
    world.Attach(gameObject, listener);
    return gameObject;
  }
};

// Ping takes one argument: a message's value.
ScriptingObjectPtr Value() { return reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("value")); }

void DestroyFromScript(GameObject& gameObject) { Object_CUSTOM_DestroyImmediate(GetScriptingWrapperForObject(&gameObject), 0); }

TEST(ScriptMessageDeliveryTest, MessagesGoUpDownOrToOneObjectInTheirOrder) {
  MessageWorld w;
  EXPECT_TRUE(BroadcastMessageFromGameObject(w.root, "Ping", Value()));
  EXPECT_EQ((std::vector<std::string>{"root", "root", "a", "a", "a1", "a1", "b", "b"}), g_Pinged);
  g_Pinged.clear();
  EXPECT_TRUE(SendMessageUpwardsFromGameObject(w.a1, "Ping", Value()));
  EXPECT_EQ((std::vector<std::string>{"a1", "a1", "a", "a", "root", "root"}), g_Pinged);
  g_Pinged.clear();
  EXPECT_FALSE(SendMessageToGameObject(w.a, "Pong", Value()));
  // An object not active in the hierarchy receives nothing.
  w.a.Deactivate(0);
  EXPECT_FALSE(SendMessageToGameObject(w.a1, "Ping", Value()));
  EXPECT_TRUE(g_Pinged.empty());
}

TEST(ScriptMessageDeliveryTest, HandlersThatDestroyObjectsEndTheDeliveryToThemSafely) {
  {
    // The first receiver destroys its own object: the second gets nothing and the send still succeeds.
    MessageWorld w;
    g_OnPing = [](MonoBehaviour& behaviour) { DestroyFromScript(behaviour.GetGameObject()); };
    EXPECT_TRUE(SendMessageToGameObject(w.b, "Ping", Value()));
    EXPECT_EQ(std::vector<std::string>{"b"}, g_Pinged);
  }
  {
    // The root's first receiver destroys child a: the broadcast skips it and goes on to b.
    MessageWorld w;
    GameObject* a = &w.a;
    g_OnPing = [a](MonoBehaviour& behaviour) mutable {
      if (std::string(behaviour.GetGameObject().GetName()) == "root" && a != nullptr) {
        DestroyFromScript(*a);
        a = nullptr;
      }
    };
    EXPECT_TRUE(BroadcastMessageFromGameObject(w.root, "Ping", Value()));
    EXPECT_EQ((std::vector<std::string>{"root", "root", "b", "b"}), g_Pinged);
  }
  {
    // A receiver on a1 destroys a1 on its way up: the message still reaches the ancestors.
    MessageWorld w;
    g_OnPing = [](MonoBehaviour& behaviour) {
      if (std::string(behaviour.GetGameObject().GetName()) == "a1") DestroyFromScript(behaviour.GetGameObject());
    };
    EXPECT_TRUE(SendMessageUpwardsFromGameObject(w.a1, "Ping", Value()));
    EXPECT_EQ((std::vector<std::string>{"a1", "a", "a", "root", "root"}), g_Pinged);
  }
}

}  // namespace
