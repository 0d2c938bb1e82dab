// The UI's indexed set over plain objects: the map follows every move of the list (removal by moving
// the last item, replacement, sort), RemoveAll tests the item moved into the examined slot, and the
// unsupported members raise.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "OrvexEngine.UI.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Class.h"

using namespace bridge_test;

namespace {

using Set = OrvexEngine_UI_IndexedSet_1_System_Object_o;

// Keyed by object address. Reading an unknown item through operator[] inserts it with rank 0,
// which counts as unmarked.
std::map<TravikObject*, int> g_Rank;  // what the test predicates and comparisons read
// Every item a test made, where the collector sees it, so that a removed one stays alive to be asked about.
TravikObject* g_Kept[64];
// Counts the items made in the current test, not the slots in use: Item takes it modulo 64, so a
// 65th item would overwrite slot 0 and the first item would no longer be held here.
size_t g_KeptCount = 0;

// A negative rank means the item is to be removed, so -1 matches while 0, 1 and 2 do not.
bool IsMarked(TravikObject*, TravikObject* item, const MethodInfo*) { return g_Rank[item] < 0; }
// Negative when x sorts first: ranks 1 and 3 give -2. The subtraction cannot overflow with the
// small ranks used here.
int32_t ByRank(TravikObject*, TravikObject* x, TravikObject* y, const MethodInfo*) { return g_Rank[x] - g_Rank[y]; }

class IndexedSetTest : public ::testing::Test {
 protected:
  // The runtime has to be up before any class is looked up. The globals outlive a single test, so
  // they are reset here, and the set's constructor is called by hand because allocating the object
  // does not run it.
  void SetUp() override {
    EnsureRuntimeStarted();
    g_Rank.clear();
    std::fill(std::begin(g_Kept), std::end(g_Kept), nullptr);
    g_KeptCount = 0;
    objectClass = Class("System", "Object");
    const TravikType* argument = travik_class_get_type(objectClass);
    // Closes the one-parameter generic over System.Object. NativeDelegate later searches this same
    // class for its methods.
    setClass = travik::vm::Class::GetGenericInstance(Class("OrvexEngine.UI", "IndexedSet`1"), &argument, 1);
    set = reinterpret_cast<Set*>(travik_object_new(setClass));
    OrvexEngine_UI_IndexedSet_1_ctor_System_Object(set, nullptr);
  }

  TravikObject* Item(int rank = 0) {
    TravikObject* item = travik_object_new(objectClass);
    g_Kept[g_KeptCount++ % std::size(g_Kept)] = item;
    g_Rank[item] = rank;
    return item;
  }
  // Adds one new item per rank, in order. On an empty set, index i of the returned vector is
  // therefore also the item's slot, which the tests rely on when they name items by position.
  std::vector<TravikObject*> Make(std::vector<int> ranks) {
    std::vector<TravikObject*> items;
    for (int rank : ranks) {
      items.push_back(Item(rank));
      OrvexEngine_UI_IndexedSet_1_Add_System_Object(set, items.back(), nullptr);
    }
    return items;
  }
  // Reads the list side through the count and the indexer, so that ExpectMapMatchesList can hold
  // it against what IndexOf answers.
  std::vector<TravikObject*> Contents() {
    std::vector<TravikObject*> items;
    for (int32_t i = 0; i < OrvexEngine_UI_IndexedSet_1_get_Count_System_Object(set, nullptr); ++i)
      items.push_back(OrvexEngine_UI_IndexedSet_1_get_Item_System_Object(set, i, nullptr));
    return items;
  }
  // Every item is mapped to the place it holds.
  void ExpectMapMatchesList() {
    const std::vector<TravikObject*> items = Contents();
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(static_cast<int32_t>(i), OrvexEngine_UI_IndexedSet_1_IndexOf_System_Object(set, items[i], nullptr));
    }
  }
  // A delegate of the parameter's type over a native function of its own signature.
  template <class Delegate>
  Delegate* NativeDelegate(const char* method, void* function) {
    // The iterator must start as null; each call advances it, and a null method ends the loop. The
    // first method with the name wins, so overloads would not be told apart.
    void* iterator = nullptr;
    while (const MethodInfo* m = travik_class_get_methods(setClass, &iterator)) {
      if (std::string(m->name) != method) continue;
      // The delegate's class comes from the method's first parameter, so it is already closed over
      // System.Object. Its constructor is not run and only the function pointer is set, which is
      // enough because IsMarked and ByRank ignore their first parameter.
      auto* d = reinterpret_cast<Delegate*>(travik_object_new(travik_class_from_type(travik_method_get_param(m, 0))));
      d->methodPointer = function;
      return d;
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a return is still
    // needed.
    ADD_FAILURE() << method;
    return nullptr;
  }
  // Gives the class name of the raised exception, or an empty string when the call returns
  // normally, so a call that fails to raise shows up as a mismatch with the expected name. Other
  // C++ exceptions pass through.
  static std::string Raised(const std::function<void()>& call) {
    try {
      call();
    } catch (const TravikExceptionWrapper& wrapper) {
      return ClassNameOf(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception));
    }
    return "";
  }

  ScriptingClassPtr objectClass = nullptr;
  TravikClass* setClass = nullptr;
  Set* set = nullptr;
};

TEST_F(IndexedSetTest, RemovalMovesTheLastItemIntoTheFreedSlot) {
  struct Case {
    const char* name;
    int removed;
    std::vector<int> left;  // positions in a, b, c, d
  };
  // With a, b, c, d, removing slot 1 puts d there and leaves a, d, c, written as {0, 3, 2}.
  // Removing slot 3 moves nothing.
  const Case cases[] = {{"first", 0, {3, 1, 2}}, {"middle", 1, {0, 3, 2}}, {"last", 3, {0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share the fixture's set; it is emptied so that the four new items take slots 0 to
    // 3 again.
    OrvexEngine_UI_IndexedSet_1_Clear_System_Object(set, nullptr);
    const std::vector<TravikObject*> items = Make({0, 1, 2, 3});
    OrvexEngine_UI_IndexedSet_1_RemoveAt_System_Object(set, c.removed, nullptr);
    std::vector<TravikObject*> expected;
    for (int position : c.left) expected.push_back(items[position]);
    EXPECT_EQ(expected, Contents());
    ExpectMapMatchesList();
    EXPECT_FALSE(OrvexEngine_UI_IndexedSet_1_Contains_System_Object(set, items[c.removed], nullptr));
    EXPECT_EQ(-1, OrvexEngine_UI_IndexedSet_1_IndexOf_System_Object(set, items[c.removed], nullptr));
  }
  // a, b, c with a removed leaves c, b, c at 0.
  OrvexEngine_UI_IndexedSet_1_Clear_System_Object(set, nullptr);
  const std::vector<TravikObject*> abc = Make({0, 1, 2});
  EXPECT_TRUE(OrvexEngine_UI_IndexedSet_1_Remove_System_Object(set, abc[0], nullptr));
  EXPECT_EQ((std::vector<TravikObject*>{abc[2], abc[1]}), Contents());
  EXPECT_EQ(0, OrvexEngine_UI_IndexedSet_1_IndexOf_System_Object(set, abc[2], nullptr));
  // Removing an item that is already gone answers false instead of raising.
  EXPECT_FALSE(OrvexEngine_UI_IndexedSet_1_Remove_System_Object(set, abc[0], nullptr));
}

TEST_F(IndexedSetTest, AddUniqueReplaceAndCopyKeepTheMap) {
  const std::vector<TravikObject*> items = Make({0, 1});
  // The item already sits in slot 1, so it is refused and the count stays at 2 until the fresh one
  // makes it 3.
  EXPECT_FALSE(OrvexEngine_UI_IndexedSet_1_AddUnique_System_Object(set, items[1], nullptr));
  TravikObject* fresh = Item();
  EXPECT_TRUE(OrvexEngine_UI_IndexedSet_1_AddUnique_System_Object(set, fresh, nullptr));
  EXPECT_EQ(3, OrvexEngine_UI_IndexedSet_1_get_Count_System_Object(set, nullptr));
  // Replacing slot 0 forgets what was there.
  TravikObject* replacement = Item();
  OrvexEngine_UI_IndexedSet_1_set_Item_System_Object(set, 0, replacement, nullptr);
  EXPECT_FALSE(OrvexEngine_UI_IndexedSet_1_Contains_System_Object(set, items[0], nullptr));
  EXPECT_EQ(0, OrvexEngine_UI_IndexedSet_1_IndexOf_System_Object(set, replacement, nullptr));
  ExpectMapMatchesList();
  // Three items copied from index 1 into five places fill 1 to 3; the nulls at both ends show that
  // nothing is written outside that range.
  TravikArray* copy = travik_array_new(objectClass, 5);
  OrvexEngine_UI_IndexedSet_1_CopyTo_System_Object(set, copy, 1, nullptr);
  auto* copied = static_cast<TravikObject**>(TravikArrayElements(copy));
  EXPECT_EQ((std::vector<TravikObject*>{nullptr, replacement, items[1], fresh, nullptr}),
            std::vector<TravikObject*>(copied, copied + 5));
  EXPECT_FALSE(OrvexEngine_UI_IndexedSet_1_get_IsReadOnly_System_Object(set, nullptr));
}

TEST_F(IndexedSetTest, RemoveAllTestsTheItemMovedIntoTheExaminedSlot) {
  // The first and the last items match: removing the first moves the last into slot 0, which must be
  // tested again rather than skipped.
  const std::vector<TravikObject*> items = Make({-1, 1, 2, -1, -1});
  // Slot 0 is emptied three times: the last -1 moves in, then the other -1, then the item of rank
  // 2, which stays. That leaves ranks 2 and 1.
  OrvexEngine_UI_IndexedSet_1_RemoveAll_System_Object(
      set, NativeDelegate<System_Predicate_1_System_Object_o>("RemoveAll", reinterpret_cast<void*>(&IsMarked)), nullptr);
  const std::vector<TravikObject*> left = Contents();
  ASSERT_EQ(2u, left.size());
  for (TravikObject* item : left) EXPECT_GT(g_Rank[item], 0);
  ExpectMapMatchesList();
}

TEST_F(IndexedSetTest, SortOrdersTheListAndRemapsEveryItem) {
  const std::vector<TravikObject*> items = Make({3, 1, 4, 0, 2});
  OrvexEngine_UI_IndexedSet_1_Sort_System_Object(
      set, NativeDelegate<System_Comparison_1_System_Object_o>("Sort", reinterpret_cast<void*>(&ByRank)), nullptr);
  // Ranks 0, 1, 2, 3, 4 were added at positions 3, 1, 4, 0, 2, which gives the expected order.
  EXPECT_EQ((std::vector<TravikObject*>{items[3], items[1], items[4], items[0], items[2]}), Contents());
  ExpectMapMatchesList();
}

TEST_F(IndexedSetTest, UnsupportedAndInvalidUsesRaise) {
  const std::vector<TravikObject*> items = Make({0, 1});
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* error;
  };
  // The insert case passes a new item, so its refusal cannot come from the item being present
  // already. Index 2 is the first one past the end of this two-item set.
  const Case cases[] = {
      {"insert", [&] { OrvexEngine_UI_IndexedSet_1_Insert_System_Object(set, 0, Item(), nullptr); }, "System.NotSupportedException"},
      {"enumerate", [&] { OrvexEngine_UI_IndexedSet_1_GetEnumerator_System_Object(set, nullptr); }, "System.NotImplementedException"},
      {"add present", [&] { OrvexEngine_UI_IndexedSet_1_Add_System_Object(set, items[0], nullptr); }, "System.ArgumentException"},
      {"read past end", [&] { OrvexEngine_UI_IndexedSet_1_get_Item_System_Object(set, 2, nullptr); },
       "System.ArgumentOutOfRangeException"},
      {"remove before start", [&] { OrvexEngine_UI_IndexedSet_1_RemoveAt_System_Object(set, -1, nullptr); },
       "System.ArgumentOutOfRangeException"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Raised returns a std::string, so the names are compared by content and not by pointer.
    EXPECT_EQ(c.error, Raised(c.call));
    // A refused call changes nothing.
    EXPECT_EQ(items, Contents());
    ExpectMapMatchesList();
  }
}

}  // namespace
