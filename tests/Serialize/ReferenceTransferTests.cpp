// Object references in every back end: the file-local form through the persistent manager's
// conversions, the remapper's visits with their meta flags, dependency collection, and the transfer
// flags classes read (duplicate, resolve without loading).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/ObjectReferenceCollector.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ReferenceRemapper.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

struct OneReference {
  PPtr<Object> target;
  static const char* GetTypeString() { return "OneReference"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(target, "target");
  }
};

// Stands in for the persistent manager: file 0 holds instance 2p at path p, file 1 instance 2p + 1;
// other files are unknown.
class FakeFileReferences : public ::testing::Test {
 protected:
  // The hook table is replaced as a whole through free functions, so the change outlives this
  // object. The previous table is copied first, and hooks not assigned here stay
  // value-initialised.
  void SetUp() override {
    m_Saved = GetPersistentManagerHooks();
    PersistentManagerHooks hooks = {};
    // Parity picks the file: 14 becomes (0, 7) and 15 becomes (1, 7), so both files use the same
    // path and only the file ID tells them apart. Instance 0 becomes (0, 0), the null reference.
    hooks.instanceIDToFileReference = [](int32_t id) {
      return id % 2 == 0 ? FileReference{0, id / 2} : FileReference{1, (id - 1) / 2};
    };
    hooks.fileReferenceToInstanceID = [](FileReference r) {
      // Path 0 has to be tested as well as the file. Without that test the null path in file 1
      // would turn into instance 1.
      if (r.pathID == 0 || r.fileID > 1) return 0;
      return static_cast<int32_t>(r.pathID * 2 + r.fileID);
    };
    SetPersistentManagerHooks(hooks);
  }
  // Runs after a failed assertion too, so later tests don't inherit the fake conversions.
  void TearDown() override { SetPersistentManagerHooks(m_Saved); }

 private:
  PersistentManagerHooks m_Saved;
};

TEST_F(FakeFileReferences, FileLocalReferencesAreWrittenAndReadAsFileAndPathIDs) {
  struct Case {
    int32_t instanceID;
    int32_t fileID;
    int64_t pathID;
  };
  // One object in this file, one in the external file, and null.
  for (const Case& c : {Case{14, 0, 7}, Case{15, 1, 7}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.instanceID);
    OneReference value;
    value.target = PPtr<Object>(c.instanceID);
    const std::vector<uint8_t> bytes = WriteStream(value, kTransferFileLocalReferences);
    // The member types of Case set the widths here: Put appends sizeof(T) bytes, giving 4 for the
    // file ID and 8 for the path ID. Changing either type changes the expected layout.
    EXPECT_EQ(bytes, ByteBuilder().Put(c.fileID).Put(c.pathID).bytes);
    OneReference read;
    // Starts from an unrelated ID, so the null case passes only if the reader really overwrites
    // the target with 0.
    read.target = PPtr<Object>(99);
    EXPECT_FALSE(ReadStream<StreamedReader>(bytes, read, kTransferFileLocalReferences).failed);
    EXPECT_EQ(read.target.GetInstanceID(), c.instanceID);
  }
}

TEST_F(FakeFileReferences, BigEndianReferencesAndUnknownFilesRead) {
  // (0, 7) in the other byte order is the object at path 7 of this file.
  const std::vector<uint8_t> bigEndian = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  OneReference read;
  EXPECT_FALSE(ReadStream<SwappedStreamedReader>(bigEndian, read, kTransferFileLocalReferences).failed);
  EXPECT_EQ(read.target.GetInstanceID(), 14);
  // An external reference the file does not list resolves to no object.
  OneReference unknown;
  // The target is preset to 5 so that the final 0 shows the unresolved reference was cleared, not
  // just left alone.
  unknown.target = PPtr<Object>(5);
  ReadStream<StreamedReader>(ByteBuilder().Put<int32_t>(4).Put<int64_t>(7).bytes, unknown, kTransferFileLocalReferences);
  EXPECT_EQ(unknown.target.GetInstanceID(), 0);
}

// These transfers run without kTransferFileLocalReferences, so the instance ID goes into the first
// slot unconverted and the fake hooks aren't needed.
TEST(InMemoryReferences, CarryTheInstanceIDAndAZeroPathID) {
  OneReference value;
  value.target = PPtr<Object>(1234);
  const std::vector<uint8_t> bytes = WriteStream(value);
  EXPECT_EQ(bytes, ByteBuilder().Put<int32_t>(1234).Put<int64_t>(0).bytes);
  // Whatever the path slot holds is ignored.
  OneReference read;
  const ReadOutcome outcome =
      ReadStream<StreamedReader>(ByteBuilder().Put<int32_t>(1234).Put<int64_t>(55).bytes, read);
  EXPECT_EQ(read.target.GetInstanceID(), 1234);
  // Four bytes of ID plus eight of path. The ignored path slot must still be consumed, or a
  // following field would start reading at byte 4.
  EXPECT_EQ(outcome.position, 12u);
}

// The remapper's visits.

struct Leaf {
  PPtr<Object> strong;
  int32_t count = 0;
  static const char* GetTypeString() { return "Leaf"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(count, "count");
    // The flag sits on the field itself, so each Leaf reports it however deeply the leaf is
    // nested. Flags from enclosing fields are added to it.
    transfer.Transfer(strong, "strong", kMetaFlagCollectReference);
  }
};

constexpr uint32_t kComponentOwnerFlags = 0x10041;

// Puts references in each position the remapper test needs: direct fields, a nested record, an
// array, map values, and records in arrays inside a map.
struct Holder {
  int32_t plain = 0;
  EngineString text;
  PPtr<Object> weak;
  PPtr<Object> owner;  // left out of duplicates, like a component's game object
  Leaf leaf;
  dynamic_array<PPtr<Object>> list;
  std::map<int32_t, PPtr<Object>> byNumber;
  std::map<EngineString, dynamic_array<Leaf>> leavesByName;

  static const char* GetTypeString() { return "Holder"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(plain, "plain");
    transfer.Transfer(text, "text");
    transfer.Align();
    transfer.Transfer(weak, "weak");
    // The class decides from the transfer's own flags, so writer and reader must be given the same
    // duplicate flag. If only one of them has it, everything after this field is read 12 bytes out
    // of place.
    if ((transfer.GetFlags() & kTransferDuplicate) == 0) transfer.Transfer(owner, "owner", kComponentOwnerFlags);
    // The 0x1 given here combines with the leaf's own 0x40, so leaf.strong is visited with 0x41.
    transfer.Transfer(leaf, "leaf", 0x1);
    transfer.Transfer(list, "list", kMetaFlagCollectReference);
    transfer.Transfer(byNumber, "byNumber", 0x2);
    transfer.Transfer(leavesByName, "leavesByName");
  }
};

// Gives each non-null reference its own ID, 10 to 18 in transfer order, so a visit or a stored
// result can be traced to one field.
Holder MakeHolder() {
  Holder h;
  h.plain = 3;
  h.text = "t";
  h.weak = PPtr<Object>(10);
  h.owner = PPtr<Object>(11);
  h.leaf.strong = PPtr<Object>(12);
  // The null in the middle shows whether empty references are visited and whether the elements
  // after them keep their places.
  for (int32_t id : {13, 0, 14}) h.list.push_back(PPtr<Object>(id));
  // Key 2 is listed first on purpose: the map sorts by key, so the visits must come as 15 then 16.
  h.byNumber = {{2, PPtr<Object>(16)}, {1, PPtr<Object>(15)}};
  Leaf a, b;
  a.strong = PPtr<Object>(17);
  b.strong = PPtr<Object>(18);
  h.leavesByName["x"].push_back(a);
  h.leavesByName["x"].push_back(b);
  return h;
}

class RecordingFunctor : public GenerateIDFunctor {
 public:
  int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override {
    visits.emplace_back(instanceID, metaFlags);
    // Null maps to null. Adding 1000 to it as well would turn an empty reference into a reference
    // to instance 1000.
    return instanceID == 0 ? 0 : instanceID + 1000;
  }
  std::vector<std::pair<int32_t, uint32_t>> visits;
};

// Reads the IDs straight from the fields in transfer order, without going through Transfer, so it
// checks the remapper independently. Null entries are kept, which makes ten IDs for MakeHolder's
// value.
std::vector<int32_t> IDsOf(const Holder& h) {
  std::vector<int32_t> ids = {h.weak.GetInstanceID(), h.owner.GetInstanceID(), h.leaf.strong.GetInstanceID()};
  for (const auto& p : h.list) ids.push_back(p.GetInstanceID());
  for (const auto& [number, p] : h.byNumber) ids.push_back(p.GetInstanceID());
  for (const auto& [name, leaves] : h.leavesByName)
    for (const Leaf& l : leaves) ids.push_back(l.strong.GetInstanceID());
  return ids;
}

TEST(ReferenceRemapper, VisitsEveryReferenceInOrderWithTheFlagsOfItsEnclosingFields) {
  Holder h = MakeHolder();
  RecordingFunctor functor;
  // The second argument turns on storing the generated IDs back into the fields. The functor is
  // passed by address and has to stay alive during the transfer.
  ReferenceRemapper remapper(0, true);
  remapper.SetGenerateIDFunctor(&functor);
  remapper.Transfer(h, "Base");
  const std::vector<std::pair<int32_t, uint32_t>> expected = {
      {10, 0}, {11, kComponentOwnerFlags}, {12, 0x41}, {13, 0x40}, {0, 0x40}, {14, 0x40},
      {15, 0x2}, {16, 0x2}, {17, 0x40}, {18, 0x40}};
  EXPECT_EQ(functor.visits, expected);
  EXPECT_EQ(IDsOf(h), (std::vector<int32_t>{1010, 1011, 1012, 1013, 0, 1014, 1015, 1016, 1017, 1018}));
  // Each push made for a nested field has been popped: only the base entry is left, with no flags
  // set. A leftover entry would leak its flags into the next transfer.
  EXPECT_EQ(remapper.GetMetaFlagDepth(), 1u);
  EXPECT_EQ(remapper.GetMetaFlags(), 0u);
}

TEST(ReferenceRemapper, WithoutStoreBackNothingChangesAndDuplicatesSkipTheOwner) {
  Holder h = MakeHolder();
  RecordingFunctor functor;
  ReferenceRemapper remapper(kTransferDuplicate, false);
  remapper.SetGenerateIDFunctor(&functor);
  remapper.Transfer(h, "Base");
  EXPECT_EQ(IDsOf(h), IDsOf(MakeHolder()));
  // Ten references less the owner. The functor still returned changed IDs for these nine, so the
  // unchanged holder shows that they were discarded.
  ASSERT_EQ(functor.visits.size(), 9u);
  for (const auto& visit : functor.visits) EXPECT_NE(visit.first, 11);
}

TEST(ReferenceRemapper, PushedFlagsCombineWithTheCurrentOnesUntilPopped) {
  ReferenceRemapper remapper(0, false);
  remapper.PushMetaFlags(0x1);
  remapper.PushMetaFlags(0x40);
  // The top entry holds the combined value 0x1 | 0x40, and popping brings back 0x1 rather than
  // clearing everything.
  EXPECT_EQ(remapper.GetMetaFlags(), 0x41u);
  remapper.PopMetaFlags();
  EXPECT_EQ(remapper.GetMetaFlags(), 0x1u);
  remapper.PopMetaFlags();
  EXPECT_EQ(remapper.GetMetaFlags(), 0u);

  int32_t ids[] = {4, 5};
  RecordingFunctor functor;
  ReferenceRemapper storing(0, true);
  storing.SetGenerateIDFunctor(&functor);
  // This entry point takes raw instance IDs instead of PPtr fields; its flags apply to each
  // element, and the new IDs are written into the caller's array.
  storing.TransferPPtrArray(ids, 2, "ids", 0x40);
  EXPECT_EQ(functor.visits, (std::vector<std::pair<int32_t, uint32_t>>{{4, 0x40}, {5, 0x40}}));
  EXPECT_EQ(ids[0], 1004);
  EXPECT_EQ(ids[1], 1005);
}

// Sorted-map keys holding references are remapped too; the map is rebuilt in the new key order.
struct ReferenceKey {
  PPtr<Object> object;
  static const char* GetTypeString() { return "ReferenceKey"; }
  // The order depends on the very ID that remapping changes. Keys therefore can't be altered in
  // place without breaking the map's ordering.
  bool operator<(const ReferenceKey& other) const { return object.GetInstanceID() < other.object.GetInstanceID(); }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(object, "object");
  }
};

TEST(ReferenceRemapper, RemapsReferencesInMapKeys) {
  // Negation reverses the order, 1 < 2 becoming -2 < -1, so a map that kept its old order would
  // fail the checks on the first and last entries.
  class Negate : public GenerateIDFunctor {
    int32_t GenerateInstanceID(int32_t id, uint32_t) override { return -id; }
  } functor;
  std::map<ReferenceKey, int32_t> table = {{{PPtr<Object>(1)}, 10}, {{PPtr<Object>(2)}, 20}};
  ReferenceRemapper remapper(0, true);
  remapper.SetGenerateIDFunctor(&functor);
  remapper.Transfer(table, "table");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.begin()->first.object.GetInstanceID(), -2);
  // The value 20 has moved with its key, from the last position to the first.
  EXPECT_EQ(table.begin()->second, 20);
  EXPECT_EQ(table.rbegin()->first.object.GetInstanceID(), -1);
}

// The duplicate flag reaches the class in the streamed back ends too: the copy's stream lacks the owner.
TEST(TransferFlags, DuplicatesLeaveOutWhatTheClassExcludes) {
  Holder h = MakeHolder();
  const std::vector<uint8_t> full = WriteStream(h);
  const std::vector<uint8_t> duplicate = WriteStream(h, kTransferDuplicate);
  // The difference is exactly one reference: a 4-byte ID and an 8-byte path.
  EXPECT_EQ(full.size(), duplicate.size() + 12);
  Holder copy;
  // No field in the duplicate stream sets the owner, so this value must survive the read.
  copy.owner = PPtr<Object>(77);
  EXPECT_FALSE(ReadStream<StreamedReader>(duplicate, copy, kTransferDuplicate).failed);
  EXPECT_EQ(copy.owner.GetInstanceID(), 77);
  EXPECT_EQ(copy.weak.GetInstanceID(), 10);
  // The last leaf comes well after the skipped owner, so reading 18 shows that the later fields
  // still line up.
  EXPECT_EQ(IDsOf(copy).back(), 18);
}

// Objects whose references the collector follows.
class Linked : public EditorExtension {
 public:
  using EditorExtension::EditorExtension;
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    EditorExtension::Transfer(transfer);
    transfer.Transfer(strong, "strong", kMetaFlagCollectReference);
    // With no collect flag, the collector leaves this reference alone.
    transfer.Transfer(weak, "weak");
    transfer.Transfer(more, "more", kMetaFlagCollectReference);
  }

  PPtr<Object> strong;
  PPtr<Object> weak;
  dynamic_array<PPtr<Object>> more;
};
ORVEX_DEFINE_VIRTUAL_TRANSFERS(Linked)

TEST(CollectObjectReferences, FollowsOnlyCollectedReferencesAndVisitsEachObjectOnce) {
  ScopedObjects objects;
  Linked* a = objects.Add(NewRegisteredObject<Linked>());
  Linked* b = objects.Add(NewRegisteredObject<Linked>());
  Linked* c = objects.Add(NewRegisteredObject<Linked>());
  Linked* d = objects.Add(NewRegisteredObject<Linked>());
  a->strong = b;
  a->weak = c;  // not followed
  // Closes a cycle between a and b. The walk ends only because objects already collected aren't
  // entered again.
  b->strong = a;
  b->more.push_back(PPtr<Object>(b));  // itself
  b->more.push_back(PPtr<Object>(d));
  b->more.push_back(PPtr<Object>(-987654));  // no such object
  d->weak = c;
  std::set<int32_t> ids;
  CollectObjectReferences(*a, ids);
  // The starting object is included. Neither c, reached only through weak fields, nor the ID
  // without an object appears.
  EXPECT_EQ(ids, (std::set<int32_t>{a->GetInstanceID(), b->GetInstanceID(), d->GetInstanceID()}));
}

// A reference that holds the object itself resolves while being read; with the resolve-without-load
// flag it must not start a load.
struct HeldPointer {
  static constexpr bool kIsObjectReference = true;
  static const char* GetTypeString() { return "PPtr<Object>"; }
  int32_t GetInstanceID() const { return object != nullptr ? object->GetInstanceID() : 0; }
  // Has no transfer flags to look at, so it always allows a load.
  void SetInstanceID(int32_t id) { object = ResolveReferenceForTransfer(id, false); }
  void SetInstanceIDFromTransfer(int32_t id, uint32_t flags) {
    // The flag becomes the second argument of the resolver, which selects between the load hook
    // and the no-load lookup counted below.
    object = ResolveReferenceForTransfer(id, (flags & kTransferResolveWithoutLoad) != 0);
  }
  Object* object = nullptr;
};

struct PointerHolder {
  HeldPointer pointer;
  static const char* GetTypeString() { return "PointerHolder"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(pointer, "pointer");
  }
};

struct LoadCounts {
  int loads = 0;
  int lookups = 0;
};
// The hook lambdas capture nothing, so they report through these globals. The counts are reset for
// each pass.
LoadCounts gLoadCounts;
Object* gProducedObject = nullptr;

TEST(TransferFlags, ResolvingWithoutLoadingNeverStartsALoad) {
  ScopedObjects objects;
  gProducedObject = objects.Add(NewRegisteredObject<Linked>());
  const PersistentManagerHooks saved = GetPersistentManagerHooks();
  PersistentManagerHooks hooks = {};
  hooks.loadObjectByInstanceID = [](int32_t) -> Object* {
    ++gLoadCounts.loads;
    return nullptr;
  };
  hooks.findOrProduceObjectNoLoad = [](int32_t) -> Object* {
    ++gLoadCounts.lookups;
    return gProducedObject;
  };
  SetPersistentManagerHooks(hooks);

  const std::vector<uint8_t> native = ByteBuilder().Put<int32_t>(4242).Put<int64_t>(0).bytes;
  // 4242 is 0x1092, so this is the same reference as the native bytes with its ID in big-endian
  // order.
  const std::vector<uint8_t> swapped = {0, 0, 0x10, 0x92, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t flags : {0u, uint32_t{kTransferResolveWithoutLoad}}) {
    SCOPED_TRACE(flags);
    gLoadCounts = {};
    PointerHolder a, b;
    ReadStream<StreamedReader>(native, a, flags);
    ReadStream<SwappedStreamedReader>(swapped, b, flags);
    PointerHolder c;
    // The remapper starts from a held object, and its functor answers 4242 for whatever it is
    // given, so storing back has to resolve a new ID.
    c.pointer.object = gProducedObject;
    class ToOther : public GenerateIDFunctor {
      int32_t GenerateInstanceID(int32_t, uint32_t) override { return 4242; }
    } functor;
    // The remapper gets the same flags as the readers, because storing an ID into a HeldPointer
    // resolves it too.
    ReferenceRemapper remapper(flags, true);
    remapper.SetGenerateIDFunctor(&functor);
    remapper.Transfer(c, "Base");
    if (flags == 0) {
      // One resolution each from the native reader, the swapped reader and the remapper's
      // store-back.
      EXPECT_EQ(gLoadCounts.loads, 3);
      EXPECT_EQ(gLoadCounts.lookups, 0);
      EXPECT_EQ(a.pointer.object, nullptr);
    } else {
      EXPECT_EQ(gLoadCounts.loads, 0);
      EXPECT_EQ(gLoadCounts.lookups, 3);
      EXPECT_EQ(a.pointer.object, gProducedObject);
      EXPECT_EQ(b.pointer.object, gProducedObject);
    }
  }
  // No fixture restores the hooks for this test. The checks above are all non-fatal, so a failed
  // one doesn't skip this line.
  SetPersistentManagerHooks(saved);
}

}  // namespace
