// The generic dictionary over string keys: against a model of its table (pairs in the order added, a
// removed pair's place taken by the next one added) under long random runs, through the interfaces the
// engine's readers and writers call it by, and through its errors.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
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
using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using Pair = System_Collections_Generic_KeyValuePair_2_System_Object_System_Object_t;

// Builds dictionaries over Object keys and values and turns their content into plain C++ strings,
// so the tests can compare whole sequences. Pairs walks the dictionary through its own enumerator,
// while Items goes through the interfaces and needs no knowledge of the view's class.
class GenericDictionaryTest : public ClassLibraryTest {
 protected:
  void SetUp() override {
    ClassLibraryTest::SetUp();
    // Strings are the keys and values in these tests, so their class is initialised ahead of the
    // first dictionary call that has to hash or compare one.
    travik::vm::Class::Init(Get("System", "String"));
  }
  // Every call makes a new string object. A key added through one call and found through another
  // is therefore matched by its characters and not by its address.
  static TravikObject* Text(const std::string& text) { return travik::vm::String::New(text.c_str()); }
  static std::string TextOf(TravikObject* o) { return o == nullptr ? "<null>" : Utf8(reinterpret_cast<TravikString*>(o)); }

  // Closes a generic definition over the given classes: it looks the definition up, turns each
  // argument class into its type, asks the runtime for the instance and initialises it. The name
  // includes the number of type parameters after the backtick, and as many arguments must be
  // passed.
  TravikClass* Instance(const char* definitionName, std::vector<TravikClass*> arguments) {
    TravikClass* definition = Get("System.Collections.Generic", definitionName);
    std::vector<const TravikType*> types;
    for (TravikClass* argument : arguments) types.push_back(travik::vm::Class::GetType(argument));
    TravikClass* klass = travik::vm::Class::GetGenericInstance(definition, types.data(), static_cast<uint32_t>(types.size()));
    EXPECT_NE(nullptr, klass);
    travik::vm::Class::Init(klass);
    return klass;
  }
  // The instance whose bodies every reference-type instance runs (the class library's tests run without
  // the runtime's core classes, through which a run-time instance finds the shared bodies).
  TravikClass* ObjectMap() { return Instance("Dictionary`2", {Get("System", "Object"), Get("System", "Object")}); }

  Map* NewMap() {
    // Allocation does not run a constructor, so it is called by hand before the map is handed out.
    auto* map = reinterpret_cast<Map*>(travik::vm::Object::New(ObjectMap()));
    System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
    return map;
  }


  // The pairs in enumeration order, as "key=value".
  static std::vector<std::string> Pairs(Map* map) {
    std::vector<std::string> pairs;
    auto* enumerator = reinterpret_cast<System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o*>(
        System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(map, nullptr));
    // MoveNext comes before each get_Current, including the first, as an enumerator starts in
    // front of the first pair.
    while (System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(enumerator, nullptr)) {
      const Pair pair = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(enumerator, nullptr);
      pairs.push_back(TextOf(pair.key) + "=" + TextOf(pair.value));
    }
    return pairs;
  }
  // The items of a key or value view through the non-generic enumerable interface.
  std::vector<std::string> Items(TravikObject* view) {
    std::vector<std::string> items;
    TravikObject* enumerator = CallThrough(Get("System.Collections", "IEnumerable"), "GetEnumerator", 0, view);
    TravikClass* enumeratorInterface = Get("System.Collections", "IEnumerator");
    for (;;) {
      TravikObject* more = CallThrough(enumeratorInterface, "MoveNext", 0, enumerator);
      // A bool returned through CallThrough arrives boxed, so the pointer itself says nothing
      // about the answer; the value has to be unboxed and read.
      if (!*static_cast<bool*>(travik::vm::Object::Unbox(more))) break;
      items.push_back(TextOf(CallThrough(enumeratorInterface, "get_Current", 0, enumerator)));
    }
    return items;
  }
};

// The model: slots in table order, removed ones on a last-in first-out free list.
struct TableModel {
  // The index is the place in enumeration order. A removed pair leaves an empty slot behind and
  // the vector never shrinks, so the other pairs keep their places.
  std::vector<std::optional<std::pair<std::string, std::string>>> slots;
  // Indices of the empty slots, the latest removed at the back. Each empty slot is listed exactly
  // once, because Remove adds it only after finding a live pair there and Set takes it off when
  // filling it.
  std::vector<size_t> free;
  std::optional<size_t> Find(const std::string& key) const {
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i] && slots[i]->first == key) return i;
    return std::nullopt;
  }
  // A known key gets its new value in place and keeps its position. A new key goes into the slot
  // freed last, or to the end if none is free. With a, b, c added, then a and b removed, a new d
  // takes slot 1 and the order is d, c; a following e takes slot 0 and gives e, d, c.
  void Set(const std::string& key, const std::string& value) {
    if (auto found = Find(key)) {
      slots[*found]->second = value;
      return;
    }
    if (!free.empty()) {
      slots[free.back()] = std::make_pair(key, value);
      free.pop_back();
    } else {
      slots.emplace_back(std::make_pair(key, value));
    }
  }
  // An unknown key returns false and leaves the free list alone, just as the dictionary's own
  // Remove is expected to change nothing.
  bool Remove(const std::string& key) {
    auto found = Find(key);
    if (!found) return false;
    slots[*found].reset();
    free.push_back(*found);
    return true;
  }
  std::vector<std::string> Pairs() const {
    std::vector<std::string> pairs;
    for (const auto& slot : slots)
      if (slot) pairs.push_back(slot->first + "=" + slot->second);
    return pairs;
  }
};

TEST_F(GenericDictionaryTest, KeepsTheOrderOfItsTableUnderRandomOperations) {
  Map* map = NewMap();
  TableModel model;
  // The fixed seed makes every run perform the same operations, so a failing step can be
  // reproduced. The generator's output is laid down by the C++ standard, and plain remainders keep
  // it that way where the library's distributions could differ between implementations.
  std::mt19937 random(841219);
  bool removed = false;
  for (int step = 0; step < 5000; ++step) {
    // With only 200 possible keys over 5000 steps, keys are replaced, added twice, removed and
    // added again many times, which exercises the reuse of freed places.
    const std::string key = "k" + std::to_string(random() % 200);
    const std::string value = "v" + std::to_string(random() % 1000);
    // Two of the six outcomes set, one adds, one removes and two (4 and 5) look up.
    switch (random() % 6) {
      case 0:
      case 1:
        System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, Text(key), Text(value), nullptr);
        model.Set(key, value);
        break;
      case 2: {
        // Raised gives an empty string when nothing was raised. For a key already present the
        // model is left as it is, so later lookups also check that the failed Add did not
        // overwrite the old value.
        const std::string raised = Raised([&] {
          System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(map, Text(key), Text(value), nullptr);
        });
        if (model.Find(key)) {
          EXPECT_EQ("System.ArgumentException: An item with the same key has already been added.", raised);
        } else {
          EXPECT_EQ("", raised);
          model.Set(key, value);
        }
        break;
      }
      case 3:
        EXPECT_EQ(model.Remove(key) , System_Collections_Generic_Dictionary_2_Remove_System_Object_System_Object(map, Text(key), nullptr));
        removed = true;
        break;
      default: {
        TravikObject* found = nullptr;
        const bool present = System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(map, Text(key), &found, nullptr);
        const auto slot = model.Find(key);
        // Stops at the first disagreement, since after it the model and the dictionary no longer
        // describe the same table and later failures would mean nothing.
        ASSERT_EQ(slot.has_value(), present) << key << " at step " << step;
        if (slot) {
          EXPECT_EQ(model.slots[*slot]->second, TextOf(found));
        }
        EXPECT_EQ(slot.has_value(), System_Collections_Generic_Dictionary_2_ContainsKey_System_Object_System_Object(map, Text(key), nullptr));
      }
    }
    // Compared at every step. The model counts only filled slots, so the dictionary's count must
    // leave out the places of removed pairs.
    ASSERT_EQ(static_cast<int32_t>(model.Pairs().size()), System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(map, nullptr));
    if (step == 150 && !removed) {
      ASSERT_EQ(model.Pairs(), Pairs(map));
    }
    // The full order is compared after steps 499, 999 and so on up to 4999, while the cheaper
    // count check covers the steps between.
    if (step % 500 == 499) {
      ASSERT_EQ(model.Pairs(), Pairs(map)) << "step " << step;
    }
  }
  EXPECT_EQ(model.Pairs(), Pairs(map));
  System_Collections_Generic_Dictionary_2_Clear_System_Object_System_Object(map, nullptr);
  EXPECT_TRUE(Pairs(map).empty());
}

// What the JSON writer and the analytics code use: the string-keyed dictionary interface, its keys and
// values in step, the pair copy and the pair tests.
TEST_F(GenericDictionaryTest, ServesThroughItsInterfacesAndViewsInOneOrder) {
  Map* map = NewMap();
  // Kept in a variable so that the copy below can be checked for holding this same object and not
  // merely an equal string.
  TravikObject* shared = Text("x");
  // Deliberately not in alphabetical order, so an enumeration that sorted its keys would be
  // noticed.
  const char* keys[] = {"b", "a", "c"};
  for (const char* key : keys)
    System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(map, Text(key), Text(std::string("v") + key), nullptr);
  // Setting a key that is not there adds it, at the end here because nothing has been removed yet.
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, Text("d"), shared, nullptr);

  TravikClass* dictionaryInterface = Instance("IDictionary`2", {Get("System", "Object"), Get("System", "Object")});
  TravikObject* keysView = CallThrough(dictionaryInterface, "get_Keys", 0, map);
  TravikObject* valuesView = CallThrough(dictionaryInterface, "get_Values", 0, map);
  EXPECT_EQ((std::vector<std::string>{"b", "a", "c", "d"}), Items(keysView));
  EXPECT_EQ((std::vector<std::string>{"vb", "va", "vc", "x"}), Items(valuesView));
  EXPECT_EQ((std::vector<std::string>{"b=vb", "a=va", "c=vc", "d=x"}), Pairs(map));
  // A new string object, distinct from the key stored above, so get_Item must find the pair by
  // content.
  TravikString* a = travik::vm::String::New("a");
  void* lookup[] = {a};
  EXPECT_EQ("va", TextOf(CallThrough(dictionaryInterface, "get_Item", 1, map, {lookup[0]})));

  // Pairs: the value compares with its own Equals (a string by its characters).
  Pair same{Text("a"), Text("va")}, other{Text("a"), Text("vb")};
  EXPECT_TRUE(System_Collections_Generic_Dictionary_2_Contains_System_Object_System_Object(map, same, nullptr));
  EXPECT_FALSE(System_Collections_Generic_Dictionary_2_Contains_System_Object_System_Object(map, other, nullptr));
  // The order matters: removal with the wrong value must fail and leave "a" in the map, or the
  // next removal, with the right value, would find nothing.
  EXPECT_FALSE(System_Collections_Generic_Dictionary_2_Remove_Pair_System_Object_System_Object(map, other, nullptr));
  EXPECT_TRUE(System_Collections_Generic_Dictionary_2_Remove_Pair_System_Object_System_Object(map, same, nullptr));

  TravikClass* pairClass = Instance("KeyValuePair`2", {Get("System", "Object"), Get("System", "Object")});
  // Three pairs remain after "a" was removed. Copied from index 1 they fill places 1 to 3 of the
  // five, so 0 and 4 must keep their null keys and show that nothing was written outside the
  // range.
  TravikArray* copy = travik::vm::Array::New(pairClass, 5);
  System_Collections_Generic_Dictionary_2_CopyTo_System_Object_System_Object(map, copy, 1, nullptr);
  // The pair is a value type, so the array holds the pairs themselves one after another and not
  // references to them.
  auto* copied = static_cast<Pair*>(TravikArrayElements(copy));
  EXPECT_EQ(nullptr, copied[0].key);
  EXPECT_EQ("b", TextOf(copied[1].key));
  // The place of the removed "a" lies between "b" and "c" in the table, but the copy closes the
  // gap.
  EXPECT_EQ("c", TextOf(copied[2].key));
  // Compares addresses: the value copied is the very object that was set.
  EXPECT_EQ(shared, copied[3].value);
  EXPECT_EQ(nullptr, copied[4].key);
}

TEST_F(GenericDictionaryTest, RaisesTheDictionarysErrors) {
  Map* map = NewMap();
  System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(map, Text("k"), Text("v"), nullptr);
  TravikObject* found = nullptr;
  auto* keys = reinterpret_cast<System_Collections_Generic_DictionaryView_1_System_Object_o*>(
      System_Collections_Generic_Dictionary_2_get_Keys_System_Object_System_Object(map, nullptr));
  // Taken before any case runs, since the last case needs an enumerator that is older than the
  // change it makes.
  auto* enumerator = reinterpret_cast<System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o*>(
      System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(map, nullptr));
  // The rows share one map and run in order. Those before the last raise without changing it; the
  // last adds a pair, and a row placed after it would see the altered map.
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string raised;
  };
  const Case cases[] = {
      {"missing key", [&] { System_Collections_Generic_Dictionary_2_get_Item_System_Object_System_Object(map, Text("q"), nullptr); },
       "System.Collections.Generic.KeyNotFoundException: The given key was not present in the dictionary."},
      {"null key read", [&] { System_Collections_Generic_Dictionary_2_get_Item_System_Object_System_Object(map, nullptr, nullptr); },
       "System.ArgumentNullException (key)"},
      {"null key add", [&] { System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(map, nullptr, nullptr, nullptr); },
       "System.ArgumentNullException (key)"},
      {"null key set", [&] { System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, nullptr, nullptr, nullptr); },
       "System.ArgumentNullException (key)"},
      {"null key try", [&] { System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(map, nullptr, &found, nullptr); },
       "System.ArgumentNullException (key)"},
      {"null key remove", [&] { System_Collections_Generic_Dictionary_2_Remove_System_Object_System_Object(map, nullptr, nullptr); },
       "System.ArgumentNullException (key)"},
      {"view add", [&] { System_Collections_Generic_DictionaryView_1_Add_System_Object(keys, Text("z"), nullptr); },
       "System.NotSupportedException: Mutating a key collection derived from a dictionary is not allowed."},
      {"short copy", [&] {
         // Index 1 is a valid start in an array of length 1 but leaves 1 - 1 = 0 places for the
         // single pair of the map.
         System_Collections_Generic_Dictionary_2_CopyTo_System_Object_System_Object(
             map, travik::vm::Array::New(Instance("KeyValuePair`2", {Get("System", "Object"), Get("System", "Object")}), 1), 1, nullptr);
       },
       "System.ArgumentException: Destination array is not long enough to copy all the items in the collection. Check array index and length."},
      {"changed under enumerator", [&] {
         // This call is expected to succeed, as a null value is allowed where a null key is not.
         // The exception has to come from the MoveNext after it, which notices that the map has
         // changed since the enumerator was made.
         System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(map, Text("n"), nullptr, nullptr);
         System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(enumerator, nullptr);
       },
       "System.InvalidOperationException: Collection was modified; enumeration operation may not execute."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.raised, Raised(c.call)) << c.what;
}

}  // namespace
