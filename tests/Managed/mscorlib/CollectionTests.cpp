// The non-generic collections: the hash table and the object list, checked against C++ models under long
// random runs, through their errors and enumerators, through the interfaces scripts and the engine call
// them by, and by name as the platform layer's conversions find their methods.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ClassLibraryTestSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace {

using classlib_test::CallThrough;
using classlib_test::ClassLibraryTest;
using classlib_test::Raised;
using classlib_test::Utf8;
using Table = System_Collections_Hashtable_o;
using List = System_Collections_ArrayList_o;

// Exercises the hash table and the object list by three routes: direct calls to their methods,
// dispatch through interfaces, and invocation of methods found by name. The fixture builds managed
// keys, values and containers, and turns contents back into C++ integers and strings, so that a
// table can be compared with a std::map and a list with a std::vector. Expected failures are run
// inside Raised and compared as text holding class, message and parameter. The runtime must be
// started before a helper is used, which SetUp sees to.
class CollectionTest : public ClassLibraryTest {
 protected:
  // Strings are made without their class being set up; the runtime's start sets it up before any.
  void SetUp() override {
    // Comes first, because the class lookup on the next line needs the class library that the
    // start loads.
    ClassLibraryTest::SetUp();
    travik::vm::Class::Init(Get("System", "String"));
  }
  // A fresh string each time: keys must compare by their characters, not by identity.
  static TravikObject* Text(const std::string& text) { return travik::vm::String::New(text.c_str()); }
  TravikObject* Int(int32_t value) { return travik::vm::Object::Box(Get("System", "Int32"), &value); }
  // Reads four bytes straight out of the box with no class check, so it may be given boxed Int32
  // objects only, and not null.
  static int32_t IntOf(TravikObject* boxed) { return *static_cast<int32_t*>(travik::vm::Object::Unbox(boxed)); }

  // Allocation and construction are separate steps here: New makes the object, and the constructor
  // is then called on it like an ordinary function. A table must not be used between the two.
  Table* NewTable() {
    auto* table = reinterpret_cast<Table*>(travik::vm::Object::New(Get("System.Collections", "Hashtable")));
    System_Collections_Hashtable_ctor(table, nullptr);
    return table;
  }
  List* NewList() {
    auto* list = reinterpret_cast<List*>(travik::vm::Object::New(Get("System.Collections", "ArrayList")));
    System_Collections_ArrayList_ctor(list, nullptr);
    return list;
  }
  TravikArray* ObjectArray(int32_t length) { return travik::vm::Array::New(Get("System", "Object"), length); }
  // Reads the elements as object pointers with no bounds check. It suits arrays of references;
  // arrays of structs or integers store their values in place and are read through a typed pointer
  // instead.
  static TravikObject* At(TravikArray* array, int32_t index) {
    return static_cast<TravikObject**>(TravikArrayElements(array))[index];
  }

  // A key's text for the models: strings as themselves, boxed integers marked apart.
  static std::string KeyText(TravikObject* key) {
    // Whatever is not a String is taken for a boxed Int32. The text "7" stays "7" while the
    // integer 7 becomes "#7"; without the mark the models would merge two keys that the table
    // keeps apart.
    if (std::string(key->klass->name) == "String") return Utf8(reinterpret_cast<TravikString*>(key));
    return "#" + std::to_string(IntOf(key));
  }
  // Every pair the table's enumerator hands out, by key text; a pair seen twice fails.
  static std::map<std::string, int32_t> Pairs(Table* table) {
    std::map<std::string, int32_t> pairs;
    auto* enumerator = reinterpret_cast<System_Collections_Hashtable_Enumerator_o*>(
        System_Collections_Hashtable_GetEnumerator(table, nullptr));
    // The enumerator starts before the first pair, so MoveNext has to succeed before Key or Value
    // is read. Values go through IntOf, which means this helper is for tables whose values are all
    // boxed integers.
    while (System_Collections_Hashtable_Enumerator_MoveNext(enumerator, nullptr)) {
      const std::string key = KeyText(System_Collections_Hashtable_Enumerator_get_Key(enumerator, nullptr));
      // The map would silently swallow a repeated key, so a repeat is looked for before the
      // assignment.
      EXPECT_EQ(0u, pairs.count(key)) << key;
      pairs[key] = IntOf(System_Collections_Hashtable_Enumerator_get_Value(enumerator, nullptr));
    }
    return pairs;
  }
};

// Strings and boxed integers as keys, both compared by value, under thousands of random sets, adds,
// removes and look-ups that grow the table, empty it in places and reuse removed entries.
TEST_F(CollectionTest, HashtableMatchesAMapUnderRandomOperations) {
  Table* table = NewTable();
  std::map<std::string, int32_t> model;
  std::mt19937 random(20261219);
  for (int step = 0; step < 6000; ++step) {
    // With 300 numbers and two kinds of key there are 600 possible keys. Two of the five cases
    // insert and two remove, so a key is present about half the time and both hits and misses are
    // common.
    const int32_t number = static_cast<int32_t>(random() % 300);
    TravikObject* key = random() % 2 == 0 ? Text("k" + std::to_string(number)) : Int(number);
    const std::string text = KeyText(key);
    const int32_t value = static_cast<int32_t>(random() % 1000);
    switch (random() % 5) {
      case 0:
        System_Collections_Hashtable_set_Item(table, key, Int(value), nullptr);
        model[text] = value;
        break;
      case 1: {
        const std::string raised = Raised([&] { System_Collections_Hashtable_Add(table, key, Int(value), nullptr); });
        // The model is asked before it changes: a key already present must make Add raise and keep
        // its old value, so the model stays as it is in that branch.
        if (model.count(text) != 0) {
          // Searched for rather than compared whole, since the message goes on to name the two
          // keys.
          EXPECT_NE(std::string::npos, raised.find("System.ArgumentException: Item has already been added.")) << raised;
        } else {
          EXPECT_EQ("", raised);
          model[text] = value;
        }
        break;
      }
      case 2:
      case 3:
        // The key is often absent here. Neither the table nor the model treats that as an error,
        // so no check is needed first.
        System_Collections_Hashtable_Remove(table, key, nullptr);
        model.erase(text);
        break;
      default: {
        TravikObject* found = System_Collections_Hashtable_get_Item(table, key, nullptr);
        // A null result can be read as absence because this run stores boxed integers only. With
        // null values in the table the two would look alike, and ContainsKey would have to decide.
        ASSERT_EQ(model.count(text) != 0, found != nullptr) << text << " at step " << step;
        if (found != nullptr) {
          EXPECT_EQ(model[text], IntOf(found)) << text;
        }
        EXPECT_EQ(model.count(text) != 0, System_Collections_Hashtable_ContainsKey(table, key, nullptr)) << text;
        EXPECT_EQ(model.count(text) != 0, System_Collections_Hashtable_Contains(table, key, nullptr)) << text;
      }
    }
    // Comparing the counts after every step stops the run at the first operation that goes wrong,
    // instead of at the next full comparison.
    ASSERT_EQ(static_cast<int32_t>(model.size()), System_Collections_Hashtable_get_Count(table, nullptr))
        << "step " << step;
    // The full walk costs more, so it is done after steps 999, 1999 and so on up to 5999.
    if (step % 1000 == 999) {
      ASSERT_EQ(model, Pairs(table)) << "step " << step;
    }
  }
  EXPECT_EQ(model, Pairs(table));
  // A string and a boxed integer of the same digits are two keys.
  System_Collections_Hashtable_Clear(table, nullptr);
  // Clear comes just before, so the two pairs expected below also show that nothing of the long
  // run is left behind.
  System_Collections_Hashtable_set_Item(table, Text("7"), Int(1), nullptr);
  System_Collections_Hashtable_set_Item(table, Int(7), Int(2), nullptr);
  EXPECT_EQ((std::map<std::string, int32_t>{{"7", 1}, {"#7", 2}}), Pairs(table));
}

TEST_F(CollectionTest, HashtableRefusesNullKeysAndDuplicatesWithTheTablesErrors) {
  Table* table = NewTable();
  System_Collections_Hashtable_Add(table, Text("time"), Int(1), nullptr);
  EXPECT_EQ("System.ArgumentException: Item has already been added. Key in dictionary: 'time'  Key being added: 'time'",
            Raised([&] { System_Collections_Hashtable_Add(table, Text("time"), Int(2), nullptr); }));
  // The refused Add must not have replaced the stored value, so 1 is read back and not 2.
  EXPECT_EQ(1, IntOf(System_Collections_Hashtable_get_Item(table, Text("time"), nullptr)));
  // The message and parameter are the same for the five calls that follow, reading ones included.
  // The suffix "(key)" is the parameter name that Raised appends for argument exceptions.
  const std::string nullKey = "System.ArgumentNullException: Key cannot be null. (key)";
  EXPECT_EQ(nullKey, Raised([&] { System_Collections_Hashtable_Add(table, nullptr, Int(2), nullptr); }));
  EXPECT_EQ(nullKey, Raised([&] { System_Collections_Hashtable_set_Item(table, nullptr, Int(2), nullptr); }));
  EXPECT_EQ(nullKey, Raised([&] { System_Collections_Hashtable_get_Item(table, nullptr, nullptr); }));
  EXPECT_EQ(nullKey, Raised([&] { System_Collections_Hashtable_ContainsKey(table, nullptr, nullptr); }));
  EXPECT_EQ(nullKey, Raised([&] { System_Collections_Hashtable_Remove(table, nullptr, nullptr); }));
  // Still the single pair added at the top: none of the refused calls left an entry.
  EXPECT_EQ(1, System_Collections_Hashtable_get_Count(table, nullptr));
  // Null values are values; an absent key reads as null, and removing it is no error.
  System_Collections_Hashtable_set_Item(table, Text("owner"), nullptr, nullptr);
  EXPECT_TRUE(System_Collections_Hashtable_ContainsKey(table, Text("owner"), nullptr));
  // True only because of the null stored under "owner" just above, so the search has to compare
  // null values as well as objects.
  EXPECT_TRUE(System_Collections_Hashtable_ContainsValue(table, nullptr, nullptr));
  EXPECT_TRUE(System_Collections_Hashtable_ContainsValue(table, Int(1), nullptr));
  // The value 2 was offered in several calls, each of which was refused, so it must not be found.
  EXPECT_FALSE(System_Collections_Hashtable_ContainsValue(table, Int(2), nullptr));
  EXPECT_EQ(nullptr, System_Collections_Hashtable_get_Item(table, Text("delay"), nullptr));
  System_Collections_Hashtable_Remove(table, Text("delay"), nullptr);
  // The pairs are "time" and "owner"; looking up and removing "delay" added nothing and took
  // nothing away.
  EXPECT_EQ(2, System_Collections_Hashtable_get_Count(table, nullptr));

  auto* sized = reinterpret_cast<Table*>(travik::vm::Object::New(Get("System.Collections", "Hashtable")));
  // The constructor is called on an object already allocated, so after it has refused -1 the same
  // object can be constructed again with a valid capacity.
  EXPECT_EQ("System.ArgumentOutOfRangeException: Non-negative number required. (capacity)",
            Raised([&] { System_Collections_Hashtable_ctor_Capacity(sized, -1, nullptr); }));
  System_Collections_Hashtable_ctor_Capacity(sized, 2, nullptr);
  // Forty pairs do not fit a capacity of 2, so the table has to grow while it is being filled.
  // Reading all the squares back, up to 39 * 39 = 1521, shows that growth lost or misplaced no
  // pair.
  for (int32_t i = 0; i < 40; ++i) System_Collections_Hashtable_Add(sized, Int(i), Int(i * i), nullptr);
  for (int32_t i = 0; i < 40; ++i)
    EXPECT_EQ(i * i, IntOf(System_Collections_Hashtable_get_Item(sized, Int(i), nullptr)));
}

TEST_F(CollectionTest, HashtableEnumeratorsVisitEachPairOnceAndFailOnceTheTableChanged) {
  Table* table = NewTable();
  for (int32_t i = 0; i < 5; ++i)
    System_Collections_Hashtable_Add(table, Text("k" + std::to_string(i)), Int(i), nullptr);
  // Leaves a gap between k0 and k2 that the enumerator has to step over instead of handing out a
  // removed entry.
  System_Collections_Hashtable_Remove(table, Text("k1"), nullptr);
  auto* enumerator = reinterpret_cast<System_Collections_Hashtable_Enumerator_o*>(
      System_Collections_Hashtable_GetEnumerator(table, nullptr));
  // The table's enumerator gives one message for both ends, before the first MoveNext and after
  // the last. The list's enumerator, tested further down, has a separate message for each.
  const std::string unpositioned =
      "System.InvalidOperationException: Enumeration has either not started or has already finished.";
  EXPECT_EQ(unpositioned, Raised([&] { System_Collections_Hashtable_Enumerator_get_Current(enumerator, nullptr); }));
  EXPECT_EQ(unpositioned, Raised([&] { System_Collections_Hashtable_Enumerator_get_Key(enumerator, nullptr); }));
  std::map<std::string, int32_t> seen;
  while (System_Collections_Hashtable_Enumerator_MoveNext(enumerator, nullptr)) {
    // Current is the pair, boxed; Entry, Key and Value say the same.
    TravikObject* current = System_Collections_Hashtable_Enumerator_get_Current(enumerator, nullptr);
    // Asserted before the cast below, which would otherwise read some other class's fields as a
    // key and a value.
    ASSERT_EQ(Get("System.Collections", "DictionaryEntry"), current->klass);
    auto* entry = static_cast<System_Collections_DictionaryEntry_t*>(travik::vm::Object::Unbox(current));
    const System_Collections_DictionaryEntry_t direct =
        System_Collections_Hashtable_Enumerator_get_Entry(enumerator, nullptr);
    // Pointers are compared, not texts: the boxed pair and the direct one must refer to the very
    // same key object.
    EXPECT_EQ(entry->_key, direct._key);
    EXPECT_EQ(entry->_value, System_Collections_DictionaryEntry_get_Value(entry, nullptr));
    EXPECT_EQ(direct._key, System_Collections_Hashtable_Enumerator_get_Key(enumerator, nullptr));
    seen[KeyText(entry->_key)] = IntOf(entry->_value);
  }
  EXPECT_EQ((std::map<std::string, int32_t>{{"k0", 0}, {"k2", 2}, {"k3", 3}, {"k4", 4}}), seen);
  // Asking again after the end must keep answering false rather than wrap round to the first pair.
  EXPECT_FALSE(System_Collections_Hashtable_Enumerator_MoveNext(enumerator, nullptr));
  EXPECT_EQ(unpositioned, Raised([&] { System_Collections_Hashtable_Enumerator_get_Value(enumerator, nullptr); }));
  System_Collections_Hashtable_Enumerator_Reset(enumerator, nullptr);
  // After Reset the enumerator stands on the first of four pairs, so the checks that follow still
  // have a pair to move on to.
  EXPECT_TRUE(System_Collections_Hashtable_Enumerator_MoveNext(enumerator, nullptr));

  // Setting a value changes the table as adding and removing do; reading it does not.
  const std::string changed =
      "System.InvalidOperationException: Collection was modified; enumeration operation may not execute.";
  System_Collections_Hashtable_get_Item(table, Text("k2"), nullptr);
  // Removing an absent key leaves the table as it was, so the enumerator must go on working, just
  // as after the look-up above.
  System_Collections_Hashtable_Remove(table, Text("absent"), nullptr);
  EXPECT_TRUE(System_Collections_Hashtable_Enumerator_MoveNext(enumerator, nullptr));
  // The key exists already, so the count stays at 4. An enumerator that only compared counts would
  // miss this change.
  System_Collections_Hashtable_set_Item(table, Text("k2"), Int(20), nullptr);
  EXPECT_EQ(changed, Raised([&] { System_Collections_Hashtable_Enumerator_MoveNext(enumerator, nullptr); }));
  // Reset fails as well, so an enumerator overtaken by a change cannot be brought back; a new one
  // has to be asked for.
  EXPECT_EQ(changed, Raised([&] { System_Collections_Hashtable_Enumerator_Reset(enumerator, nullptr); }));

  // The key and value views are live, and enumerate and copy one side each.
  TravikObject* keys = System_Collections_Hashtable_get_Keys(table, nullptr);
  TravikObject* values = System_Collections_Hashtable_get_Values(table, nullptr);
  // Added after both views were taken. A view that copied the table when it was made would report
  // 4 keys instead of 5.
  System_Collections_Hashtable_Add(table, Text("k9"), Int(9), nullptr);
  auto* keyView = reinterpret_cast<System_Collections_Hashtable_ViewCollection_o*>(keys);
  EXPECT_EQ(5, System_Collections_Hashtable_ViewCollection_get_Count(keyView, nullptr));
  // Six places for five keys copied from index 1: place 0 must stay null, and the last key lands
  // in place 5.
  TravikArray* keyCopy = ObjectArray(6);
  System_Collections_Hashtable_ViewCollection_CopyTo(keyView, reinterpret_cast<System_Array_o*>(keyCopy), 1, nullptr);
  EXPECT_EQ(nullptr, At(keyCopy, 0));
  std::map<std::string, int32_t> fromViews;
  // The view hands out the same enumerator class as the table does, but here get_Current gives the
  // bare value instead of a boxed pair, which is why IntOf can read it directly.
  auto* valueEnumerator = reinterpret_cast<System_Collections_Hashtable_Enumerator_o*>(
      System_Collections_Hashtable_ViewCollection_GetEnumerator(
          reinterpret_cast<System_Collections_Hashtable_ViewCollection_o*>(values), nullptr));
  // Key i of the copy is matched with the value reached by the same number of MoveNext calls. If
  // the two views walked in different orders, keys would be joined to the wrong values and the
  // comparisons below would fail.
  for (int32_t i = 1; i < 6; ++i) {
    ASSERT_TRUE(System_Collections_Hashtable_Enumerator_MoveNext(valueEnumerator, nullptr));
    // Both views walk the entries in one order.
    fromViews[KeyText(At(keyCopy, i))] =
        IntOf(System_Collections_Hashtable_Enumerator_get_Current(valueEnumerator, nullptr));
  }
  EXPECT_FALSE(System_Collections_Hashtable_Enumerator_MoveNext(valueEnumerator, nullptr));
  EXPECT_EQ(Pairs(table), fromViews);
  // The literal map guards against a mistake shared by Pairs and the views, and shows k2 with its
  // new value 20.
  EXPECT_EQ((std::map<std::string, int32_t>{{"k0", 0}, {"k2", 20}, {"k3", 3}, {"k4", 4}, {"k9", 9}}), fromViews);
}

TEST_F(CollectionTest, HashtableCopiesPairsIntoArraysThatHoldThem) {
  Table* table = NewTable();
  System_Collections_Hashtable_Add(table, Text("a"), Int(1), nullptr);
  System_Collections_Hashtable_Add(table, Text("b"), Int(2), nullptr);
  TravikClass* entryClass = Get("System.Collections", "DictionaryEntry");
  // An array of this struct holds the pairs in place, so the copy is read below through a struct
  // pointer and not with At. Three places and a start index of 1 leave the first one untouched.
  TravikArray* entries = travik::vm::Array::New(entryClass, 3);
  System_Collections_Hashtable_CopyTo(table, reinterpret_cast<System_Array_o*>(entries), 1, nullptr);
  auto* copied = static_cast<System_Collections_DictionaryEntry_t*>(TravikArrayElements(entries));
  EXPECT_EQ(nullptr, copied[0]._key);
  std::map<std::string, int32_t> pairs;
  for (int i = 1; i < 3; ++i) pairs[KeyText(copied[i]._key)] = IntOf(copied[i]._value);
  EXPECT_EQ((std::map<std::string, int32_t>{{"a", 1}, {"b", 2}}), pairs);
  // The elements are references this time, so each pair has to arrive as a box of its own, whose
  // class is then checked.
  TravikArray* boxes = ObjectArray(2);
  System_Collections_Hashtable_CopyTo(table, reinterpret_cast<System_Array_o*>(boxes), 0, nullptr);
  EXPECT_EQ(entryClass, At(boxes, 1)->klass);

  struct Case {
    const char* name;
    TravikArray* array;
    int32_t index;
    std::string raised;
  };
  // One length and one lower bound for each of the two dimensions, giving a 2 by 2 array with room
  // enough for both pairs. The refusal can therefore come only from the number of dimensions.
  const int32_t lengths[] = {2, 2};
  const int32_t lowerBounds[] = {0, 0};
  // Each case breaks one condition and leaves the others in order. For "too short", two places
  // from index 1 leave one place for two pairs; for "wrong element class", the length would do but
  // a String array cannot hold a pair.
  const Case cases[] = {
      {"null", nullptr, 0, "System.ArgumentNullException (array)"},
      {"negative index", ObjectArray(4), -1,
       "System.ArgumentOutOfRangeException: Non-negative number required. (index)"},
      {"too short", ObjectArray(2), 1,
       "System.ArgumentException: Destination array is not long enough to copy all the items in the collection. Check "
       "array index and length."},
      {"two dimensions",
       travik::vm::Array::NewMultiDimensional(travik::vm::Class::GetArrayClass(Get("System", "Object"), 2), lengths,
                                              lowerBounds),
       0, "System.ArgumentException: Only single dimensional arrays are supported for the requested action. (array)"},
      {"wrong element class", travik::vm::Array::New(Get("System", "String"), 2), 0, "System.InvalidCastException"},
  };
  for (const Case& c : cases) {
    const std::string raised = Raised([&] {
      System_Collections_Hashtable_CopyTo(table, reinterpret_cast<System_Array_o*>(c.array), c.index, nullptr);
    });
    // Just the start is compared, so the cast case can give the class alone and leave its message
    // open. When the raised text is shorter than expected, substr returns all of it and the
    // comparison fails as it should.
    EXPECT_EQ(c.raised, raised.substr(0, c.raised.size())) << c.name << ": " << raised;
  }
}

TEST_F(CollectionTest, HashtableCloneSharesTheValuesAndGoesItsOwnWay) {
  Table* table = NewTable();
  for (int32_t i = 0; i < 20; ++i) System_Collections_Hashtable_Add(table, Int(i), Int(100 + i), nullptr);
  // Takes out 0, 3, 6, 9, 12, 15 and 18, so 13 of the 20 pairs remain and the clone starts from a
  // table with gaps.
  for (int32_t i = 0; i < 20; i += 3) System_Collections_Hashtable_Remove(table, Int(i), nullptr);
  TravikObject* shared = System_Collections_Hashtable_get_Item(table, Int(4), nullptr);
  auto* copy = reinterpret_cast<Table*>(System_Collections_Hashtable_Clone(table, nullptr));
  // Without this, a Clone that returned its own table would pass the comparisons of class and
  // content that follow.
  ASSERT_NE(table, copy);
  EXPECT_EQ(table->klass, copy->klass);
  EXPECT_EQ(Pairs(table), Pairs(copy));
  // The same box must come back from both tables: the clone copies the references, not the values
  // behind them.
  EXPECT_EQ(shared, System_Collections_Hashtable_get_Item(copy, Int(4), nullptr));
  // The removed places are free in the copy too, and each table changes alone.
  System_Collections_Hashtable_Add(copy, Int(0), Int(-1), nullptr);
  System_Collections_Hashtable_Remove(copy, Int(4), nullptr);
  EXPECT_EQ(nullptr, System_Collections_Hashtable_get_Item(table, Int(0), nullptr));
  // Key 4 was removed from the copy only, and key 0 added there only. If the two tables shared
  // their storage, one of these checks on the original would fail.
  EXPECT_EQ(shared, System_Collections_Hashtable_get_Item(table, Int(4), nullptr));
  EXPECT_EQ(-1, IntOf(System_Collections_Hashtable_get_Item(copy, Int(0), nullptr)));
  // Both hold 13 pairs: the copy gained key 0 and lost key 4, while the original did not change.
  EXPECT_EQ(System_Collections_Hashtable_get_Count(table, nullptr),
            System_Collections_Hashtable_get_Count(copy, nullptr));
  // An empty table is the edge case for copying: there are no entries to carry over.
  EXPECT_EQ(0, System_Collections_Hashtable_get_Count(
                   reinterpret_cast<Table*>(System_Collections_Hashtable_Clone(NewTable(), nullptr)), nullptr));
}

// Keys and values reachable only through the table survive collections, with garbage made in between to
// take the place of anything the collector wrongly freed.
TEST_F(CollectionTest, WhatTheCollectionsHoldSurvivesCollections) {
  Table* table = NewTable();
  List* list = NewList();
  for (int32_t i = 0; i < 2000; ++i) {
    // The strings are passed straight in and no pointer to them is kept here, so from now on the
    // containers are what keeps them alive.
    System_Collections_Hashtable_Add(table, Text("key" + std::to_string(i)), Text("value" + std::to_string(i)),
                                     nullptr);
    System_Collections_ArrayList_Add(list, Text("item" + std::to_string(i)), nullptr);
  }
  for (int round = 0; round < 3; ++round) {
    // The order matters: the collection comes first, and the strings made afterwards can then
    // overwrite memory it released. Garbage made before it would hide a wrongly freed item, whose
    // old bytes might still read correctly.
    travik::gc::GarbageCollector::Collect();
    for (int32_t i = 0; i < 20000; ++i) Text("garbage" + std::to_string(i));
  }
  for (int32_t i = 0; i < 2000; ++i) {
    // The look-up uses a newly made key, so it succeeds only if the stored key still has its
    // characters; the value's own text is checked next.
    TravikObject* value = System_Collections_Hashtable_get_Item(table, Text("key" + std::to_string(i)), nullptr);
    ASSERT_NE(nullptr, value) << i;
    EXPECT_EQ("value" + std::to_string(i), Utf8(reinterpret_cast<TravikString*>(value)));
    EXPECT_EQ("item" + std::to_string(i),
              Utf8(reinterpret_cast<TravikString*>(System_Collections_ArrayList_get_Item(list, i, nullptr))));
  }
}

// Boxed integers (fresh boxes each time, so equality is by value) and nulls under random adds, inserts,
// removals and stores, against a vector.
TEST_F(CollectionTest, ArrayListMatchesAVectorUnderRandomOperations) {
  List* list = NewList();
  // Stands for null in the model. Real values are drawn from 0 to 49, so -1 cannot be mistaken for
  // one of them.
  constexpr int32_t kNull = -1;
  std::vector<int32_t> model;
  std::mt19937 random(1219);
  const auto item = [&](int32_t value) { return value == kNull ? nullptr : Int(value); };
  // Finds the first match, which is what the list's IndexOf and Remove are held to when a value
  // occurs more than once. The model is captured by reference, so the answer follows its current
  // content.
  const auto indexIn = [&](int32_t value) {
    for (size_t i = 0; i < model.size(); ++i)
      if (model[i] == value) return static_cast<int32_t>(i);
    return -1;
  };
  for (int step = 0; step < 5000; ++step) {
    // About one item in ten is null, and the rest share fifty values, so duplicates turn up often
    // and the rule of the first match is really tested.
    const int32_t value = random() % 10 == 0 ? kNull : static_cast<int32_t>(random() % 50);
    const int32_t size = static_cast<int32_t>(model.size());
    switch (random() % 6) {
      case 0:
        // Add returns the index of the new item, which is the size before the call. The size was
        // therefore read before the switch.
        EXPECT_EQ(size, System_Collections_ArrayList_Add(list, item(value), nullptr));
        model.push_back(value);
        break;
      case 1: {
        // The extra 1 allows insertion at the very end, and also keeps the divisor from being zero
        // when the list is empty.
        const int32_t at = static_cast<int32_t>(random() % (model.size() + 1));
        System_Collections_ArrayList_Insert(list, at, item(value), nullptr);
        model.insert(model.begin() + at, value);
        break;
      }
      case 2:
        // An empty list has no valid index, and taking a remainder by zero is undefined, so the
        // step is skipped.
        if (model.empty()) break;
        {
          const int32_t at = static_cast<int32_t>(random() % model.size());
          System_Collections_ArrayList_RemoveAt(list, at, nullptr);
          model.erase(model.begin() + at);
        }
        break;
      case 3: {
        // At most one item goes, the first equal one. When the value is absent, indexIn gives -1
        // and the model stays as it is, so the list must do nothing either.
        System_Collections_ArrayList_Remove(list, item(value), nullptr);
        if (const int32_t at = indexIn(value); at >= 0) model.erase(model.begin() + at);
        break;
      }
      case 4:
        if (model.empty()) break;
        {
          const int32_t at = static_cast<int32_t>(random() % model.size());
          System_Collections_ArrayList_set_Item(list, at, item(value), nullptr);
          model[static_cast<size_t>(at)] = value;
        }
        break;
      default:
        // When the value is missing both sides say -1, so the comparison covers hits and misses
        // alike. Contains has to agree with the sign of that index.
        EXPECT_EQ(indexIn(value), System_Collections_ArrayList_IndexOf(list, item(value), nullptr)) << value;
        EXPECT_EQ(indexIn(value) >= 0, System_Collections_ArrayList_Contains(list, item(value), nullptr)) << value;
    }
    ASSERT_EQ(static_cast<int32_t>(model.size()), System_Collections_ArrayList_get_Count(list, nullptr))
        << "step " << step;
  }
  // The list is read back through get_Item and turned into the model's form, null becoming -1
  // again, so order and duplicates are compared along with the values.
  std::vector<int32_t> items;
  for (int32_t i = 0; i < System_Collections_ArrayList_get_Count(list, nullptr); ++i) {
    TravikObject* stored = System_Collections_ArrayList_get_Item(list, i, nullptr);
    items.push_back(stored == nullptr ? kNull : IntOf(stored));
  }
  EXPECT_EQ(model, items);
  EXPECT_GE(System_Collections_ArrayList_get_Capacity(list, nullptr), static_cast<int32_t>(model.size()));
}

TEST_F(CollectionTest, ArrayListGrowsByDoublingAndKeepsItsCapacityAboveItsCount) {
  List* list = NewList();
  // A new list reserves nothing; its first places are made by the first Add.
  EXPECT_EQ(0, System_Collections_ArrayList_get_Capacity(list, nullptr));
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 17; ++i) {
    System_Collections_ArrayList_Add(list, Int(i), nullptr);
    capacities.push_back(System_Collections_ArrayList_get_Capacity(list, nullptr));
  }
  // The first Add makes room for 4. After that the capacity doubles only when an item finds no
  // free place: the 5th gives 8, the 9th gives 16 and the 17th gives 32.
  EXPECT_EQ((std::vector<int32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32}), capacities);
  // Shrinks from 32 to exactly the count, the smallest capacity allowed. The last item, at index
  // 16, must survive the move; a capacity of 16 would have no place for it and is refused below.
  System_Collections_ArrayList_set_Capacity(list, 17, nullptr);
  EXPECT_EQ(17, System_Collections_ArrayList_get_Capacity(list, nullptr));
  EXPECT_EQ(16, IntOf(System_Collections_ArrayList_get_Item(list, 16, nullptr)));
  EXPECT_EQ("System.ArgumentOutOfRangeException: capacity was less than the current size. (value)",
            Raised([&] { System_Collections_ArrayList_set_Capacity(list, 16, nullptr); }));

  // ToArray and Clone copy the list, not the items; Clear lets go of them.
  TravikArray* array = System_Collections_ArrayList_ToArray(list, nullptr);
  ASSERT_EQ(17u, array->length);
  // The array's class is one-dimensional Object[], whatever the items are; here they are all boxed
  // integers.
  EXPECT_EQ(travik::vm::Class::GetArrayClass(Get("System", "Object"), 1), array->klass);
  auto* copy = reinterpret_cast<List*>(System_Collections_ArrayList_Clone(list, nullptr));
  // Compared as pointers: the array and the clone must hold the very objects the list holds.
  EXPECT_EQ(System_Collections_ArrayList_get_Item(list, 3, nullptr), At(array, 3));
  EXPECT_EQ(System_Collections_ArrayList_get_Item(list, 3, nullptr),
            System_Collections_ArrayList_get_Item(copy, 3, nullptr));
  // Taken before Clear, so the check below looks at the places that held the items even if the
  // list should change to another array.
  TravikObject** items = static_cast<TravikObject**>(TravikArrayElements(list->_items));
  System_Collections_ArrayList_Clear(list, nullptr);
  EXPECT_EQ(0, System_Collections_ArrayList_get_Count(list, nullptr));
  // A count of 0 alone would not be enough. A reference left in the array would still keep its
  // item alive for the collector.
  EXPECT_EQ(nullptr, items[0]);
  EXPECT_EQ(17, System_Collections_ArrayList_get_Count(copy, nullptr));
  EXPECT_EQ(0u, System_Collections_ArrayList_ToArray(list, nullptr)->length);
  // A removal clears the place past the new end.
  System_Collections_ArrayList_RemoveAt(copy, 0, nullptr);
  // Removing the first of 17 items moves the others down to places 0 to 15. Place 16 would
  // otherwise keep a second reference to the last item. The index is valid because the clone's
  // array has held 17 items.
  EXPECT_EQ(nullptr, static_cast<TravikObject**>(TravikArrayElements(copy->_items))[16]);

  auto* sized = reinterpret_cast<List*>(travik::vm::Object::New(Get("System.Collections", "ArrayList")));
  EXPECT_EQ("System.ArgumentOutOfRangeException: 'capacity' must be non-negative. (capacity)",
            Raised([&] { System_Collections_ArrayList_ctor_Capacity(sized, -1, nullptr); }));
  System_Collections_ArrayList_ctor_Capacity(sized, 10, nullptr);
  EXPECT_EQ(10, System_Collections_ArrayList_get_Capacity(sized, nullptr));
}

TEST_F(CollectionTest, ArrayListRefusesIndexesOutsideItsItems) {
  List* list = NewList();
  for (int32_t i = 0; i < 3; ++i) System_Collections_ArrayList_Add(list, Int(i), nullptr);
  // Two messages, because the valid ranges differ. With three items, reading, storing and removing
  // accept 0 to 2, while insertion also accepts 3, which appends.
  const std::string outside =
      "System.ArgumentOutOfRangeException: Index was out of range. Must be non-negative and less than the size of the "
      "collection. (index)";
  const std::string insertion =
      "System.ArgumentOutOfRangeException: Insertion index was out of range. Must be non-negative and less than or "
      "equal "
      "to size. (index)";
  struct Case {
    const char* name;
    // A std::function lets the table hold a different call in each row. The lambdas refer to the
    // local list, so they must run while this test's variables are alive.
    std::function<void()> call;
    std::string raised;
  };
  const Case cases[] = {
      {"get -1", [&] { System_Collections_ArrayList_get_Item(list, -1, nullptr); }, outside},
      {"get count", [&] { System_Collections_ArrayList_get_Item(list, 3, nullptr); }, outside},
      {"set count", [&] { System_Collections_ArrayList_set_Item(list, 3, nullptr, nullptr); }, outside},
      {"remove at count", [&] { System_Collections_ArrayList_RemoveAt(list, 3, nullptr); }, outside},
      {"remove at -1", [&] { System_Collections_ArrayList_RemoveAt(list, -1, nullptr); }, outside},
      {"insert past count", [&] { System_Collections_ArrayList_Insert(list, 4, nullptr, nullptr); }, insertion},
      {"insert -1", [&] { System_Collections_ArrayList_Insert(list, -1, nullptr, nullptr); }, insertion},
      {"copy to null", [&] { System_Collections_ArrayList_CopyTo(list, nullptr, 0, nullptr); },
       "System.ArgumentNullException (array)"},
      {"copy too short",
       [&] {
         // Three places from index 1 leave room for two of the three items.
         System_Collections_ArrayList_CopyTo(list, reinterpret_cast<System_Array_o*>(ObjectArray(3)), 1, nullptr);
       },
       "System.ArgumentException: Destination array is not long enough to copy all the items in the collection. Check "
       "array index and length."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.raised, Raised(c.call)) << c.name;
  // None of the refused calls may have changed the list; the insertions at 4 and -1 are the ones
  // that could have shown here.
  EXPECT_EQ(3, System_Collections_ArrayList_get_Count(list, nullptr));
  // Index 3 equals the count, so this is accepted as an append and the list becomes 0, 1, 2, 3.
  System_Collections_ArrayList_Insert(list, 3, Int(3), nullptr);
  // Four items from index 2 fill places 2 to 5 exactly. Place 1 stays null, and the value 3 ends
  // up in the last place.
  TravikArray* target = ObjectArray(6);
  System_Collections_ArrayList_CopyTo(list, reinterpret_cast<System_Array_o*>(target), 2, nullptr);
  EXPECT_EQ(nullptr, At(target, 1));
  EXPECT_EQ(3, IntOf(At(target, 5)));
  // Items land in a typed array only when it holds them.
  TravikArray* ints = travik::vm::Array::New(Get("System", "Int32"), 4);
  // The elements are plain integers, so the copy has to take each number out of its box; place 2
  // then reads 2 through an int32_t pointer.
  System_Collections_ArrayList_CopyTo(list, reinterpret_cast<System_Array_o*>(ints), 0, nullptr);
  EXPECT_EQ(2, static_cast<int32_t*>(TravikArrayElements(ints))[2]);
  const std::string raised = Raised([&] {
    System_Collections_ArrayList_CopyTo(
        list, reinterpret_cast<System_Array_o*>(travik::vm::Array::New(Get("System", "String"), 4)), 0, nullptr);
  });
  // Position 0 means the text starts with the class name; whatever message follows is left open.
  EXPECT_EQ(0u, raised.find("System.InvalidCastException")) << raised;
}

TEST_F(CollectionTest, ArrayListEnumeratorWalksInOrderAndFailsOnceTheListChanged) {
  List* list = NewList();
  System_Collections_ArrayList_Add(list, Int(5), nullptr);
  // A null item is a valid item. The walk has to hand it out, recorded below as -1, and not take
  // it for the end.
  System_Collections_ArrayList_Add(list, nullptr, nullptr);
  System_Collections_ArrayList_Add(list, Int(7), nullptr);
  auto* enumerator = reinterpret_cast<System_Collections_ArrayList_Enumerator_o*>(
      System_Collections_ArrayList_GetEnumerator(list, nullptr));
  EXPECT_EQ("System.InvalidOperationException: Enumeration has not started. Call MoveNext.",
            Raised([&] { System_Collections_ArrayList_Enumerator_get_Current(enumerator, nullptr); }));
  std::vector<int32_t> walked;
  while (System_Collections_ArrayList_Enumerator_MoveNext(enumerator, nullptr)) {
    TravikObject* current = System_Collections_ArrayList_Enumerator_get_Current(enumerator, nullptr);
    walked.push_back(current == nullptr ? -1 : IntOf(current));
  }
  EXPECT_EQ((std::vector<int32_t>{5, -1, 7}), walked);
  EXPECT_FALSE(System_Collections_ArrayList_Enumerator_MoveNext(enumerator, nullptr));
  EXPECT_EQ("System.InvalidOperationException: Enumeration already finished.",
            Raised([&] { System_Collections_ArrayList_Enumerator_get_Current(enumerator, nullptr); }));
  // Reset must also work from the finished state: the next MoveNext stands on the first item, 5,
  // again.
  System_Collections_ArrayList_Enumerator_Reset(enumerator, nullptr);
  ASSERT_TRUE(System_Collections_ArrayList_Enumerator_MoveNext(enumerator, nullptr));
  EXPECT_EQ(5, IntOf(System_Collections_ArrayList_Enumerator_get_Current(enumerator, nullptr)));

  const std::string changed =
      "System.InvalidOperationException: Collection was modified; enumeration operation may not execute.";
  // Pairs a name for the failure output with one way of changing the list.
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The store leaves the count alone and still has to invalidate the enumerator, so a check on the
  // count would not be enough.
  const Case changes[] = {
      {"add", [&] { System_Collections_ArrayList_Add(list, nullptr, nullptr); }},
      {"store", [&] { System_Collections_ArrayList_set_Item(list, 0, nullptr, nullptr); }},
      {"remove", [&] { System_Collections_ArrayList_RemoveAt(list, 0, nullptr); }},
      {"clear", [&] { System_Collections_ArrayList_Clear(list, nullptr); }},
  };
  for (const Case& c : changes) {
    // Gives the walker at least one item, whatever earlier rounds removed. It has to come before
    // GetEnumerator, as an Add made later would itself invalidate the walker.
    System_Collections_ArrayList_Add(list, Int(1), nullptr);
    auto* walker = reinterpret_cast<System_Collections_ArrayList_Enumerator_o*>(
        System_Collections_ArrayList_GetEnumerator(list, nullptr));
    ASSERT_TRUE(System_Collections_ArrayList_Enumerator_MoveNext(walker, nullptr)) << c.name;
    // Reading changes nothing.
    System_Collections_ArrayList_IndexOf(list, Int(1), nullptr);
    // The change comes after a successful MoveNext, so the failure that follows is that of a walk
    // already under way.
    c.change();
    EXPECT_EQ(changed, Raised([&] { System_Collections_ArrayList_Enumerator_MoveNext(walker, nullptr); })) << c.name;
  }
}

// The classes the scripting manager caches by name, and the interface tables scripts and the engine call
// through: each interface method reaches the class's own body.
TEST_F(CollectionTest, TheCollectionsImplementTheirInterfaces) {
  TravikClass* hashtable = Get("System.Collections", "Hashtable");
  TravikClass* arrayList = Get("System.Collections", "ArrayList");
  TravikClass* iList = Get("System.Collections", "IList");
  TravikClass* iDictionary = Get("System.Collections", "IDictionary");
  TravikClass* iCollection = Get("System.Collections", "ICollection");
  TravikClass* iEnumerable = Get("System.Collections", "IEnumerable");
  TravikClass* iCloneable = Get("System", "ICloneable");
  // Get records a missing class but lets the test go on, so this stops it before a null class
  // reaches the calls below.
  ASSERT_TRUE(hashtable && arrayList && iList && iDictionary && iCollection && iEnumerable && iCloneable);
  for (TravikClass* iface : {iList, iDictionary, iCollection, iEnumerable, iCloneable})
    EXPECT_TRUE(travik_class_is_interface(iface)) << iface->name;
  for (TravikClass* iface : {iDictionary, iCollection, iEnumerable, iCloneable})
    EXPECT_TRUE(travik::vm::Class::IsAssignableFrom(iface, hashtable)) << iface->name;
  for (TravikClass* iface : {iList, iCollection, iEnumerable, iCloneable})
    EXPECT_TRUE(travik::vm::Class::IsAssignableFrom(iface, arrayList)) << iface->name;
  // The opposite case: a check that answered true for any pair of classes would pass the loops
  // above but fail here.
  EXPECT_FALSE(travik::vm::Class::IsAssignableFrom(iList, hashtable));
  EXPECT_FALSE(travik::vm::Class::IsAssignableFrom(iDictionary, arrayList));

  Table* table = NewTable();
  TravikObject* key = Text("speed");
  TravikObject* value = Int(3);
  // Reference arguments are passed as the object pointers themselves. CallThrough takes the
  // interface's declared method, finds the body that the table's class supplies for it, and
  // invokes that one.
  CallThrough(iDictionary, "Add", 2, table, {key, value});
  // Looks the key up by a newly made string, yet must return the same value object that went in.
  EXPECT_EQ(value, CallThrough(iDictionary, "get_Item", 1, table, {Text("speed")}));
  CallThrough(iDictionary, "set_Item", 2, table, {Text("speed"), Int(4)});
  // The invocation returns an object, so a bool comes back boxed and has to be unboxed before it
  // is tested.
  EXPECT_TRUE(
      *static_cast<bool*>(travik::vm::Object::Unbox(CallThrough(iDictionary, "Contains", 1, table, {Text("speed")}))));
  EXPECT_EQ(1, IntOf(CallThrough(iCollection, "get_Count", 0, table)));
  // The enumerable's enumerator walks the pairs, boxed.
  TravikObject* enumerator = CallThrough(iEnumerable, "GetEnumerator", 0, table);
  TravikClass* iEnumerator = Get("System.Collections", "IEnumerator");
  EXPECT_TRUE(*static_cast<bool*>(travik::vm::Object::Unbox(CallThrough(iEnumerator, "MoveNext", 0, enumerator))));
  TravikObject* current = CallThrough(iEnumerator, "get_Current", 0, enumerator);
  EXPECT_EQ(Get("System.Collections", "DictionaryEntry"), current->klass);
  // This name and parameter count also occur in IEnumerable. The interface given as owner decides
  // which declaration is dispatched, so both are tried; this enumerator is then read through
  // get_Value.
  TravikObject* dictionaryEnumerator = CallThrough(iDictionary, "GetEnumerator", 0, table);
  EXPECT_TRUE(
      *static_cast<bool*>(travik::vm::Object::Unbox(CallThrough(iEnumerator, "MoveNext", 0, dictionaryEnumerator))));
  // Reads 4, the value stored through set_Item above, and not the 3 first added.
  EXPECT_EQ(
      4, IntOf(CallThrough(Get("System.Collections", "IDictionaryEnumerator"), "get_Value", 0, dictionaryEnumerator)));
  CallThrough(iDictionary, "Remove", 1, table, {Text("speed")});
  EXPECT_EQ(0, System_Collections_Hashtable_get_Count(table, nullptr));
  auto* copy = CallThrough(iCloneable, "Clone", 0, table);
  // The table is empty by now, and its clone must still be a Hashtable.
  EXPECT_EQ(hashtable, copy->klass);

  List* list = NewList();
  int32_t zero = 0;
  EXPECT_EQ(0, IntOf(CallThrough(iList, "Add", 1, list, {Text("a")})));
  // The index parameter is a plain integer, so the address of the value is passed, unlike the
  // object pointer beside it. Inserting "b" at 0 pushes "a" to index 1, which IndexOf confirms
  // below.
  CallThrough(iList, "Insert", 2, list, {&zero, Text("b")});
  EXPECT_EQ("b", Utf8(reinterpret_cast<TravikString*>(CallThrough(iList, "get_Item", 1, list, {&zero}))));
  EXPECT_EQ(1, IntOf(CallThrough(iList, "IndexOf", 1, list, {Text("a")})));
  // Takes "b" out again, so the enumerator's first and only item is "a".
  CallThrough(iList, "RemoveAt", 1, list, {&zero});
  EXPECT_EQ(1, IntOf(CallThrough(iCollection, "get_Count", 0, list)));
  TravikObject* listEnumerator = CallThrough(iEnumerable, "GetEnumerator", 0, list);
  EXPECT_TRUE(*static_cast<bool*>(travik::vm::Object::Unbox(CallThrough(iEnumerator, "MoveNext", 0, listEnumerator))));
  EXPECT_EQ("a", Utf8(reinterpret_cast<TravikString*>(CallThrough(iEnumerator, "get_Current", 0, listEnumerator))));
}

// The platform layer's conversions make and read these collections by method name: a table's parameterless
// constructor and "Add" with two parameters, its enumerator's "MoveNext", "get_Key" and "get_Value"; a
// list's "Add" with one, "get_Count", "get_Item", and its enumerator's "MoveNext" and "get_Current".
TEST_F(CollectionTest, TheCollectionsWorkByTheMethodNamesTheEngineFinds) {
  // Looks a method up by name and parameter count, with no parameter types. Changing either in the
  // class library makes this test fail, though direct calls might still build.
  const auto find = [](TravikClass* klass, const char* name, int count) {
    const MethodInfo* method = travik::vm::Class::GetMethodFromName(klass, name, count);
    EXPECT_NE(nullptr, method) << klass->name << "::" << name;
    return method;
  };
  // Exceptions come back through the out parameter instead of being thrown, so each call checks
  // that it stayed null. Calls expected to fail must not go through this helper.
  const auto invoke = [](const MethodInfo* method, TravikObject* target, std::vector<void*> args = {}) {
    TravikException* exception = nullptr;
    TravikObject* result = travik_runtime_invoke(method, target, args.data(), &exception);
    EXPECT_EQ(nullptr, exception) << method->name;
    return result;
  };
  TravikClass* hashtable = Get("System.Collections", "Hashtable");
  TravikObject* table = travik_object_new(hashtable);
  // Runs the parameterless constructor. The object made by the line before is not ready for use
  // until then.
  travik_runtime_object_init(table);
  const MethodInfo* add = find(hashtable, "Add", 2);
  std::map<std::string, std::string> wanted{{"alert", "Hello"}, {"sound", "default"}, {"badge", "3"}};
  for (const auto& [key, value] : wanted) invoke(add, table, {Text(key), Text(value)});
  // A second add of a key fails with the table's own error.
  TravikException* duplicate = nullptr;
  // Invoked directly because an exception is wanted here. The vector is a named variable so that
  // the argument array outlives the call.
  std::vector<void*> again{Text("alert"), Text("x")};
  travik_runtime_invoke(add, table, again.data(), &duplicate);
  ASSERT_NE(nullptr, duplicate);
  EXPECT_STREQ("ArgumentException", duplicate->klass->name);

  TravikObject* enumerator = invoke(find(hashtable, "GetEnumerator", 0), table);
  // The enumerator's class is taken from the object itself, so the caller needs to know the method
  // names but not the class.
  TravikClass* enumeratorClass = travik_object_get_class(enumerator);
  const MethodInfo* moveNext = find(enumeratorClass, "MoveNext", 0);
  const MethodInfo* getKey = find(enumeratorClass, "get_Key", 0);
  const MethodInfo* getValue = find(enumeratorClass, "get_Value", 0);
  std::map<std::string, std::string> read;
  // Both texts of a pair are read before the next MoveNext. Comparing whole maps below leaves the
  // order of the pairs open.
  while (*static_cast<bool*>(travik_object_unbox(invoke(moveNext, enumerator))))
    read[Utf8(reinterpret_cast<TravikString*>(invoke(getKey, enumerator)))] =
        Utf8(reinterpret_cast<TravikString*>(invoke(getValue, enumerator)));
  EXPECT_EQ(wanted, read);

  TravikClass* arrayList = Get("System.Collections", "ArrayList");
  TravikObject* list = travik_object_new(arrayList);
  travik_runtime_object_init(list);
  const MethodInfo* append = find(arrayList, "Add", 1);
  // Includes both ends of the byte range; 255 would come back as a different number if it were
  // treated as signed anywhere on the way.
  const std::vector<uint8_t> bytes{0, 7, 255};
  for (uint8_t byte : bytes) {
    uint8_t value = byte;
    invoke(append, list, {travik_value_box(Get("System", "Byte"), &value)});
  }
  EXPECT_EQ(3, IntOf(invoke(find(arrayList, "get_Count", 0), list)));
  int32_t first = 0;
  // As the parameter is an integer, its address is passed, not a boxed index.
  TravikObject* element = invoke(find(arrayList, "get_Item", 1), list, {&first});
  // The list must hand back the box as it went in: still a Byte, not widened to Int32.
  EXPECT_EQ(Get("System", "Byte"), element->klass);
  TravikObject* walker = invoke(find(arrayList, "GetEnumerator", 0), list);
  TravikClass* walkerClass = travik_object_get_class(walker);
  std::vector<uint8_t> walked;
  while (*static_cast<bool*>(travik_object_unbox(invoke(find(walkerClass, "MoveNext", 0), walker))))
    walked.push_back(*static_cast<uint8_t*>(travik_object_unbox(invoke(find(walkerClass, "get_Current", 0), walker))));
  // Unlike the table's pairs, the items must come back in the order they were added.
  EXPECT_EQ(bytes, walked);
}

}  // namespace
