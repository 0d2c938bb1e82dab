// The embedding API's entries that add behaviour, and the liveness walk checked against a walk of the
// same graph done here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Field.h"
#include "vm/Object.h"

using travik::vm::Class;

namespace {

// What one liveness session handed to Collect. The objects stand in the order they were reported,
// and batches holds the count of each callback call, so the batch sizes add up to the number of
// objects.
struct Reports {
  std::vector<TravikObject*> objects;
  std::vector<int32_t> batches;
};

// Serves as the report callback of travik_liveness_begin. The userData is the Reports given to
// begin, which has to live until travik_liveness_end. The pointers are copied into the vector, so
// nothing here depends on the objects array once the call has returned.
void Collect(TravikObject** objects, int32_t count, void* userData) {
  Reports* reports = static_cast<Reports*>(userData);
  reports->objects.insert(reports->objects.end(), objects, objects + count);
  reports->batches.push_back(count);
}

// The world callbacks take no argument, so their counts have to live in globals instead of in
// Reports.
int g_WorldStarted = 0;
int g_WorldStopping = 0;
void WorldStarted() { ++g_WorldStarted; }
void WorldStopping() { ++g_WorldStopping; }

// Builds small object graphs by hand, and gives tests an independent answer (Reachable) to hold
// against what the liveness calls report. Nodes are the objects searched for; a Holder is the
// usual root, reaching them through an embedded struct, an array of structs and an object array.
class EmbeddingTest : public metadata_test::StartedRuntimeTest {
 protected:
  void SetUp() override {
    StartedRuntimeTest::SetUp();
    node_ = Get("Travik.Tests", "Node");
    holder_ = Get("Travik.Tests", "Holder");
    link_ = Get("Travik.Tests", "Link");
    // Reachable and the statics test read fields, instanceSize and staticFields straight from the
    // class structures, so the classes are initialized before any test body runs.
    Class::Init(node_);
    Class::Init(holder_);
    Class::Init(link_);
    // The tests expect exact counts such as 1 and 2, so counts left by an earlier test must not
    // carry over.
    g_WorldStarted = g_WorldStopping = 0;
  }

  // Each call makes three objects: the node, its label string and its Int32 array. The object
  // count expected by the growth test rests on this, so another allocation here changes that
  // number.
  Travik_Tests_Node_o* NewNode(const char* label) {
    auto* node = reinterpret_cast<Travik_Tests_Node_o*>(travik_object_new(node_));
    node->label = travik_string_new(label);
    node->items = travik_array_new(Get("System", "Int32"), 2);
    return node;
  }

  // The test's own walk: every object reachable from the root's fields, array elements and the fields of
  // embedded structs, the root itself left out unless something refers back to it.
  static std::set<TravikObject*> Reachable(TravikObject* root) {
    std::set<TravikObject*> seen;
    std::vector<TravikObject*> pending;
    // A lambda cannot name itself, so it is passed in as self to recurse into nested structs. The
    // base is the address where an object header would start, because field offsets include the
    // header even for the fields of a value type.
    auto visitValue = [&](auto&& self, char* base, TravikClass* klass) -> void {
      // Each class lists the fields it declares, so inherited fields are reached by climbing the
      // parents.
      for (TravikClass* k = klass; k != nullptr; k = k->parent) {
        for (uint16_t i = 0; i < k->fieldCount; ++i) {
          const FieldInfo& field = k->fields[i];
          // Statics are not stored in the instance and literals have no storage at all; reading
          // either at base plus offset would pick up unrelated memory.
          if (TravikTypeAttributes(field.type) & (kTravikFieldStatic | kTravikFieldLiteral)) continue;
          const uint8_t kind = TravikTypeKind(field.type);
          if (kind < kTravikTypeString || kind == kTravikTypeI || kind == kTravikTypeU || kind == kTravikTypePtr) continue;
          TravikClass* fieldClass = Class::FromType(field.type);
          if (Class::IsValueType(fieldClass)) {
            // An embedded struct has no header, so the header size is taken off to keep the
            // meaning of base. With a 16-byte header, a struct at offset 24 gets base + 8, and its
            // first field at offset 16 is read at base + 24. Enums hold only a number and need no
            // visit.
            if (!Class::IsEnum(fieldClass)) self(self, base + field.offset - sizeof(TravikObject), fieldClass);
            continue;
          }
          TravikObject* value = *reinterpret_cast<TravikObject**>(base + field.offset);
          // The insertion succeeds only the first time an object is met, so it is queued once and
          // a cycle comes to an end.
          if (value != nullptr && seen.insert(value).second) pending.push_back(value);
        }
      }
    };
    // The root is queued without entering seen. If something refers back to it, it is inserted
    // then and walked a second time, which adds nothing new.
    pending.push_back(root);
    while (!pending.empty()) {
      TravikObject* object = pending.back();
      pending.pop_back();
      TravikClass* klass = object->klass;
      if (klass->rank == 0) {
        visitValue(visitValue, reinterpret_cast<char*>(object), klass);
        continue;
      }
      TravikArray* array = static_cast<TravikArray*>(object);
      TravikClass* element = klass->elementClass;
      const uint8_t elementKind = TravikTypeKind(element->byValueType);
      // Elements of these kinds hold no object references, so the Int32 arrays of the nodes end
      // the walk here.
      if (elementKind < kTravikTypeString || elementKind == kTravikTypeI || elementKind == kTravikTypeU) continue;
      for (uint32_t i = 0; i < array->length; ++i) {
        if (Class::IsValueType(element)) {
          const uint32_t size = element->instanceSize - sizeof(TravikObject);
          // Struct elements lie unboxed, one after another, so the stride is the instance size
          // without the header. With a 16-byte header and an instanceSize of 24 the stride is 8;
          // element 2 gets a base of 16 - 16 = 0 bytes from the first element, and its field at
          // offset 16 is read 16 bytes in.
          visitValue(visitValue, static_cast<char*>(TravikArrayElements(array)) + i * size - sizeof(TravikObject), element);
        } else {
          TravikObject* value = static_cast<TravikObject**>(TravikArrayElements(array))[i];
          if (value != nullptr && seen.insert(value).second) pending.push_back(value);
        }
      }
    }
    return seen;
  }

  // Class pointers are compared exactly, so an instance of a subclass would not be counted.
  std::set<TravikObject*> OfClass(const std::set<TravikObject*>& objects, TravikClass* klass) {
    std::set<TravikObject*> matching;
    for (TravikObject* object : objects)
      if (object->klass == klass) matching.insert(object);
    return matching;
  }

  // A holder whose struct, array of structs and payload reach nodes, two of which refer to each other.
  Travik_Tests_Holder_o* BuildGraph(std::vector<Travik_Tests_Node_o*>* nodes) {
    // The struct field leads to nodes 0 and 1, the struct array to 2 and 3, and the payload to 4.
    // A walk that misses one of these routes therefore loses particular nodes. The vector must
    // come in empty, since the indices below count from its start.
    auto* holder = reinterpret_cast<Travik_Tests_Holder_o*>(travik_object_new(holder_));
    for (int i = 0; i < 5; ++i) nodes->push_back(NewNode("n"));
    (*nodes)[0]->next = (*nodes)[1];
    (*nodes)[1]->next = (*nodes)[0];  // a cycle
    holder->first.target = (*nodes)[0];
    holder->links = travik_array_new(link_, 3);
    auto* links = static_cast<Travik_Tests_Link_t*>(TravikArrayElements(holder->links));
    links[0].target = (*nodes)[2];
    // Element 1 stays null, so a walk has to pass an empty struct and still find the next one at
    // the right stride.
    links[2].target = (*nodes)[3];
    TravikArray* payload = travik_array_new(node_, 2);
    static_cast<TravikObject**>(TravikArrayElements(payload))[1] = reinterpret_cast<TravikObject*>((*nodes)[4]);
    holder->payload = payload;
    return holder;
  }

  TravikClass* node_ = nullptr;
  TravikClass* holder_ = nullptr;
  TravikClass* link_ = nullptr;
};

// The failure comes back as a null result, not as a C++ exception crossing the embedding API. The
// second call shows that a class which initializes normally still yields an object.
TEST_F(EmbeddingTest, ObjectNewTurnsAFailingStaticConstructorIntoNull) {
  EXPECT_EQ(nullptr, travik_object_new(Get("Travik.Tests", "FailsToInitialize")));
  EXPECT_NE(nullptr, travik_object_new(node_));
}

TEST_F(EmbeddingTest, InvokeOnAValueTypeMethodGetsTheValuesAddress) {
  const MethodInfo* ctor = Class::GetMethodFromName(Get("Travik.Tests", "Pair"), ".ctor", 2);
  ASSERT_NE(nullptr, ctor);
  Travik_Tests_Pair_t pair = {};
  int32_t a = 3, b = 4;
  // Each entry is the address of an argument value, not the value itself. The constructor writes
  // through the address of pair, so the results are read from the local struct without any boxing.
  void* args[] = {&a, &b};
  TravikException* exception = nullptr;
  travik_runtime_invoke(ctor, &pair, args, &exception);
  EXPECT_EQ(nullptr, exception);
  EXPECT_EQ(3, pair.a);
  EXPECT_EQ(4, pair.b);
}

TEST_F(EmbeddingTest, TypeNamesAndSmallAccessors) {
  const TravikType* numbers = travik_field_get_type(travik_class_get_field_from_name(Get("Travik.Tests", "Counter"), "numbers"));
  // The name is a buffer handed to the caller, which returns it with travik_free.
  char* name = travik_type_get_name(numbers);
  EXPECT_STREQ("System.Collections.Generic.List<System.Int32>", name);
  travik_free(name);
  EXPECT_EQ(kTravikTypeGenericInst, travik_type_get_type(numbers));
  TravikClass* int32 = Get("System", "Int32");
  EXPECT_EQ(int32, travik_type_get_class_or_element_class(travik_array_class_get(int32, 1)->byValueType));
  // The length counts UTF-8 bytes, while the string counts UTF-16 units: the accented letter takes
  // two bytes but one unit, so 6 bytes become 5 characters.
  TravikString* text = travik_string_new_len("h\xC3\xA9llo", 6);
  EXPECT_EQ(5, travik_string_length(text));
  EXPECT_EQ(u'\u00e9', travik_string_chars(text)[1]);
  // Only the address is compared, so any four readable bytes can serve as the Int32. Unboxing
  // gives the position just behind the object header.
  TravikObject* boxed = travik_value_box(int32, &numbers);
  EXPECT_EQ(static_cast<char*>(static_cast<void*>(boxed)) + sizeof(TravikObject), travik_object_unbox(boxed));
  EXPECT_EQ(travik_get_corlib(), travik_assembly_get_image(travik_domain_assembly_open(nullptr, "mscorlib")));
  EXPECT_EQ(nullptr, travik_domain_assembly_open(travik_domain_get(), "NoSuchAssembly"));
  travik_set_startup_flag(0);
}

TEST_F(EmbeddingTest, LivenessFromARootFindsWhatTheGraphHolds) {
  std::vector<Travik_Tests_Node_o*> nodes;
  Travik_Tests_Holder_o* holder = BuildGraph(&nodes);
  TravikObject* root = reinterpret_cast<TravikObject*>(holder);
  // The reference walk reads klass pointers, so it runs before a session begins; while one is
  // open, the low bit of a klass word may carry the visit mark.
  const std::set<TravikObject*> reachable = Reachable(root);
  const std::set<TravikObject*> expectedNodes = OfClass(reachable, node_);
  ASSERT_EQ(5u, expectedNodes.size());

  Reports filtered;
  travik::vm::LivenessState* state = travik_liveness_begin(node_, 10, &Collect, &filtered, &WorldStarted, &WorldStopping);
  EXPECT_EQ(1, g_WorldStopping);
  travik_liveness_from_root(root, state);
  travik_liveness_end(state);
  // A set would hide repeated reports, so its size is compared with the raw list before the
  // contents are.
  const std::set<TravikObject*> reported(filtered.objects.begin(), filtered.objects.end());
  EXPECT_EQ(filtered.objects.size(), reported.size()) << "an object reported twice";
  EXPECT_EQ(expectedNodes, reported);
  EXPECT_EQ(1, g_WorldStarted);

  Reports all;
  state = travik_liveness_begin(nullptr, 0, &Collect, &all, nullptr, nullptr);
  travik_liveness_from_root(root, state);
  travik_liveness_end(state);
  // With no class filter everything but the root is reported: 5 nodes, 5 labels, 5 item arrays,
  // the links array and the payload array, 17 objects.
  EXPECT_EQ(reachable, std::set<TravikObject*>(all.objects.begin(), all.objects.end()));

  // No class word keeps the visit mark.
  for (TravikObject* object : reachable) EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(object->klass) & 1);
}

TEST_F(EmbeddingTest, ASecondRootReportsOnlyTheNewlyFound) {
  std::vector<Travik_Tests_Node_o*> nodes;
  TravikObject* first = reinterpret_cast<TravikObject*>(BuildGraph(&nodes));
  auto* second = reinterpret_cast<Travik_Tests_Holder_o*>(travik_object_new(holder_));
  Travik_Tests_Node_o* fresh = NewNode("fresh");
  fresh->next = nodes[2];  // already found through the first root
  second->first.target = fresh;
  Reports reports;
  travik::vm::LivenessState* state = travik_liveness_begin(node_, 0, &Collect, &reports, nullptr, nullptr);
  travik_liveness_from_root(first, state);
  // The count is read before the session ends, so this also requires a partly filled batch to be
  // delivered by the end of each root's walk.
  const size_t afterFirst = reports.objects.size();
  travik_liveness_from_root(reinterpret_cast<TravikObject*>(second), state);
  travik_liveness_end(state);
  ASSERT_EQ(5u, afterFirst);
  ASSERT_EQ(6u, reports.objects.size());
  // Marks last for the whole session, so nodes[2], reached again through fresh, is not reported
  // twice and the single new entry lands at index 5.
  EXPECT_EQ(reinterpret_cast<TravikObject*>(fresh), reports.objects[5]);
}

TEST_F(EmbeddingTest, ReportsComeInBatchesOfSixtyFour) {
  for (int count : {64, 65}) {
    auto* holder = reinterpret_cast<Travik_Tests_Holder_o*>(travik_object_new(holder_));
    TravikArray* array = travik_array_new(node_, count);
    for (int i = 0; i < count; ++i)
      static_cast<TravikObject**>(TravikArrayElements(array))[i] = reinterpret_cast<TravikObject*>(NewNode("b"));
    holder->payload = array;
    Reports reports;
    travik::vm::LivenessState* state = travik_liveness_begin(node_, 0, &Collect, &reports, nullptr, nullptr);
    travik_liveness_from_root(reinterpret_cast<TravikObject*>(holder), state);
    travik_liveness_end(state);
    // An exact multiple must not be followed by an empty batch: 64 gives one call, and 65 gives a
    // full one and a remainder of 1. The node filter keeps labels and arrays out of these counts.
    const std::vector<int32_t> expected = count == 64 ? std::vector<int32_t>{64} : std::vector<int32_t>{64, 1};
    EXPECT_EQ(expected, reports.batches) << count;
  }
}

TEST_F(EmbeddingTest, GrowingDuringAWalkRestartsTheWorldOnceAndKeepsTheMarks) {
  // Capacity 10 gives room for 4000 recorded objects: 2100 nodes with their labels and item arrays
  // need more.
  const int kNodes = 2100;
  auto* holder = reinterpret_cast<Travik_Tests_Holder_o*>(travik_object_new(holder_));
  TravikArray* array = travik_array_new(node_, kNodes);
  for (int i = 0; i < kNodes; ++i)
    static_cast<TravikObject**>(TravikArrayElements(array))[i] = reinterpret_cast<TravikObject*>(NewNode("g"));
  holder->payload = array;
  Reports reports;
  travik::vm::LivenessState* state = travik_liveness_begin(nullptr, 10, &Collect, &reports, &WorldStarted, &WorldStopping);
  travik_liveness_from_root(reinterpret_cast<TravikObject*>(holder), state);
  // Begin stopped the world once, and the growth started it and stopped it again, so one start and
  // two stops are seen here. Ending the session adds the second start.
  EXPECT_EQ(1, g_WorldStarted);
  EXPECT_EQ(2, g_WorldStopping);
  // Every object stayed recorded once across the growth.
  EXPECT_EQ(1u + 3u * kNodes, reports.objects.size());
  // The array and three objects for each of 2100 nodes make 6301 entries, all of which must be
  // distinct.
  EXPECT_EQ(reports.objects.size(), std::set<TravikObject*>(reports.objects.begin(), reports.objects.end()).size());
  travik_liveness_end(state);
  EXPECT_EQ(2, g_WorldStarted);
  for (TravikObject* object : reports.objects) ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(object->klass) & 1);
}

TEST_F(EmbeddingTest, StaticsOfTheCoreLibraryAreNoRoots) {
  // Every class of the test metadata lives in the core library's image, whose static fields the walk
  // leaves to the runtime: a holder stored in one is not reported.
  auto* holder = reinterpret_cast<Travik_Tests_Holder_o*>(travik_object_new(holder_));
  // The node gives the filter something to match: if s_root were taken as a root, this node would
  // be reported.
  holder->first.target = NewNode("static");
  static_cast<Travik_Tests_Holder_StaticFields*>(holder_->staticFields)->s_root = holder;
  Reports reports;
  travik::vm::LivenessState* state = travik_liveness_begin(node_, 0, &Collect, &reports, nullptr, nullptr);
  travik_liveness_from_statics(state);
  travik_liveness_end(state);
  EXPECT_TRUE(reports.objects.empty());
  // The static is cleared so that the graph does not stay referenced after the test.
  static_cast<Travik_Tests_Holder_StaticFields*>(holder_->staticFields)->s_root = nullptr;
}

}  // namespace
