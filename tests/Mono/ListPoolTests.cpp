// The UI's list pools for every element kind the UI's mesh code uses: a released list comes back empty
// as the same list, and handing lists out and taking them back allocates nothing once warm.
#include <gtest/gtest.h>

#include <gc/gc.h>

#include <string>

#include "BridgeTestSupport.h"
#include "OrvexEngine.UI.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "vm/Class.h"

using namespace bridge_test;

namespace {

using AnyList = System_Collections_Generic_List_1_System_Object_o;

struct PoolOf {
  const MethodInfo* get;
  const MethodInfo* release;
  TravikClass* poolClass;

  AnyList* Get() const { return travik::CallMethodBody<AnyList*>(get, nullptr); }
  void Release(AnyList* list) const { travik::CallMethodBody(release, nullptr, list); }
  int32_t CountAll() const {
    travik::vm::Class::Init(poolClass);
    auto* statics = static_cast<OrvexEngine_UI_ListPool_1_System_Object_StaticFields*>(poolClass->staticFields);
    return OrvexEngine_UI_ObjectPool_1_get_countAll_System_Object(
        reinterpret_cast<OrvexEngine_UI_ObjectPool_1_System_Object_o*>(statics->s_ListPool), nullptr);
  }
};

PoolOf ListPoolOf(const char* namespaceName, const char* element) {
  const TravikType* argument = travik_class_get_type(Class(namespaceName, element));
  TravikClass* pool = travik::vm::Class::GetGenericInstance(Class("OrvexEngine.UI", "ListPool`1"), &argument, 1);
  travik::vm::Class::Init(pool);
  return {travik::vm::Class::GetMethodFromName(pool, "Get", 0), travik::vm::Class::GetMethodFromName(pool, "Release", 1), pool};
}

struct Kind {
  const char* namespaceName;
  const char* element;
};

const Kind kKinds[] = {{"System", "Int32"},           {"OrvexEngine", "Color32"}, {"OrvexEngine", "UIVertex"},
                       {"OrvexEngine", "Vector2"},    {"OrvexEngine", "Vector3"}, {"OrvexEngine", "Vector4"},
                       {"OrvexEngine", "Component"}};

class ListPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureRuntimeStarted(); }
};

TEST_F(ListPoolTest, AReleasedListComesBackEmptyAsTheSameList) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.element);
    const PoolOf pool = ListPoolOf(kind.namespaceName, kind.element);
    ASSERT_NE(nullptr, pool.get);
    ASSERT_NE(nullptr, pool.release);
    AnyList* list = pool.Get();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, list->_size);
    EXPECT_EQ(std::string("List`1"), list->klass->name);
    // Filled as the list's own Add would leave it.
    list->_items = travik_array_new(travik_class_from_type(list->klass->genericClass->context.classInstantiation->arguments[0]), 4);
    list->_size = 3;
    const int32_t made = pool.CountAll();
    pool.Release(list);
    AnyList* again = pool.Get();
    EXPECT_EQ(list, again);
    EXPECT_EQ(0, again->_size);
    EXPECT_EQ(made, pool.CountAll());
    // A second user while the first holds its list gets another one.
    AnyList* other = pool.Get();
    EXPECT_NE(again, other);
    EXPECT_EQ(0, other->_size);
    pool.Release(other);
    pool.Release(again);
  }
}

TEST_F(ListPoolTest, GettingAndReleasingAllocatesNothingOnceWarm) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.element);
    const PoolOf pool = ListPoolOf(kind.namespaceName, kind.element);
    // Two users at once: the warm-up makes the second list and grows the pool's stack to hold both.
    auto twoUsers = [&pool] {
      AnyList* first = pool.Get();
      AnyList* second = pool.Get();
      pool.Release(second);
      pool.Release(first);
    };
    twoUsers();
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 1000; ++i) twoUsers();
    EXPECT_EQ(before, GC_get_total_bytes());
  }
}

}  // namespace
