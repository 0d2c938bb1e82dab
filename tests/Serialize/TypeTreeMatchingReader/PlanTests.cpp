// Whole objects read by what an earlier object of their class left on the stored tree: its recorded
// lookups and its flat plan.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "SerializeTestSupport.h"
#include "MatchingReaderFixture.h"

using namespace serialize_test;

// Objects of one class read one after another under the same stored tree, each with a reader of its
// own as a serialized file reads them: the lookups the first object made are remembered on the tree and
// replayed for the others only while their calls and the state they meet are the same, so an object
// that reads other fields, reads them out of stored order, converts one, or asks for a field the old
// layout lacks still gets its own values, and the variable-size name shifts every later position.
struct StoredBranchObject {
  int32_t kind = 0;
  EngineString name;
  int32_t a = 0;  // read as a float by the current class
  float b = 0;
  int32_t c = 0;
  static const char* GetTypeString() { return "BranchObject"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(kind, "kind");
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
    transfer.Transfer(c, "c");
  }
};
// A field name the transfer builds at run time, in writable memory that later objects overwrite.
char gBuiltFieldName[4] = "a";
struct BranchObject {
  int32_t kind = 0;
  EngineString name = "unread";
  float a = -1;
  float b = -1;
  int32_t c = -1;
  int32_t added = -1;  // not in the old layout
  float built = -1;
  bool addedWasRead = true;
  static const char* GetTypeString() { return "BranchObject"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(kind, "kind");
    switch (kind % 4) {
      case 0:
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        break;
      case 1:
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");  // before b in the stored layout
        transfer.Transfer(name, "name");
        transfer.Transfer(added, "added");
        addedWasRead = transfer.DidReadLastField();
        break;
      case 2:
        break;
      default:
        // "a" for one object, "b" for the next, through the same pointer.
        std::strcpy(gBuiltFieldName, kind % 8 == 3 ? "a" : "b");
        transfer.Transfer(built, gBuiltFieldName);
        transfer.Transfer(name, "name");
        break;
    }
    transfer.Align();
    transfer.Transfer(c, "c");
  }
};

TEST_F(MatchingReader, ObjectsThatTakeOtherPathsReadTheirOwnFields) {
  // The first object of a sequence is the one remembered; the run-time name is remembered in the second.
  const std::vector<int32_t> sequences[] = {{0, 0, 0, 1, 1, 2, 0, 3, 7, 3, 2, 1, 0, 5, 4, 0, 11, 6},
                                            {3, 7, 3, 0, 1, 11, 2, 3}};
  for (const std::vector<int32_t>& kinds : sequences) {
    StoredBranchObject prototype;
    const TypeTree tree = GenerateTree(prototype);
    std::vector<std::vector<uint8_t>> objects;
    for (size_t i = 0; i < kinds.size(); ++i) {
      StoredBranchObject source{kinds[i], EngineString(i % 7, char('p' + i % 5)), 100 + int32_t(i), 0.5f * float(i),
                                -int32_t(i)};
      objects.push_back(WriteStream(source));
    }
    for (uint64_t blockSize : {4096u, 8u}) {
      SCOPED_TRACE(blockSize);
      for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "object " << i << " of kind " << kinds[i]);
        BranchObject read;
        EXPECT_FALSE(ReadMatching(tree.Root(), objects[i], read, 0, 0, UINT64_MAX, blockSize).failed);
        const int32_t path = kinds[i] % 4;
        const std::string name(i % 7, char('p' + i % 5));
        EXPECT_EQ(read.kind, kinds[i]);
        EXPECT_EQ(std::string(read.name.c_str()), path == 2 ? std::string("unread") : name);
        EXPECT_EQ(read.a, path < 2 ? float(100 + int32_t(i)) : -1.0f);  // int to float
        EXPECT_EQ(read.b, path < 2 ? 0.5f * float(i) : -1.0f);
        EXPECT_EQ(read.built, path == 3 ? (kinds[i] % 8 == 3 ? float(100 + int32_t(i)) : 0.5f * float(i)) : -1.0f);
        EXPECT_EQ(read.c, -int32_t(i));
        EXPECT_EQ(read.added, -1);
        EXPECT_EQ(read.addedWasRead, path != 1);
      }
    }
  }
}

// The same class and field names as StoredBranchRecord, some left out and the rest in another order.
struct ReorderedBranchRecord {
  int32_t c = 0;
  int32_t kind = 0;
  static const char* GetTypeString() { return "BranchRecord"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(c, "c");
    transfer.Transfer(kind, "kind");
  }
};

// What a tree remembers of the objects read under it goes when the tree changes: the same tree object
// given another layout reads the next object by that layout.
TEST_F(MatchingReader, AChangedTreeForgetsWhatItRemembered) {
  StoredBranchRecord stored{7, 8, 9.5f, 10};
  TypeTree tree = GenerateTree(stored);
  BranchRecord read;
  ASSERT_FALSE(ReadMatching(tree.Root(), WriteStream(stored), read).failed);
  EXPECT_EQ(read.c, 10);

  ReorderedBranchRecord reordered{21, 1};
  tree = GenerateTree(reordered);
  BranchRecord again;
  ASSERT_FALSE(ReadMatching(tree.Root(), WriteStream(reordered), again).failed);
  EXPECT_EQ(again.kind, 1);
  EXPECT_EQ(again.c, 21);
  EXPECT_EQ(again.a, -1.0f);
  EXPECT_EQ(again.b, -1.0f);
}

// Objects of one class read one after another under one stored tree in the class's own layout: the
// first object that reads every field in stored order leaves a plan that later objects replay with one
// running position. Each later object below departs from that object in one way, and must read just
// what the lookups alone read from it under a fresh tree that remembers nothing: the same values, the
// same failure, end position and reports.
struct PlannedPoint {
  float x = -1;
  int16_t y = -1;
  static const char* GetTypeString() { return "PlannedPoint"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
  }
};
// The same fields under another class name.
struct RenamedPoint {
  float x = -1;
  int16_t y = -1;
  static const char* GetTypeString() { return "RenamedPoint"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
  }
};
// The same class, which takes the block reader before reading anything: it must stand where the
// lookups leave it, after the count they read again to step over the name.
struct ProbingPoint {
  float x = -1;
  int16_t y = -1;
  uint64_t position = 0;
  static const char* GetTypeString() { return "PlannedPoint"; }
  void Transfer(TypeTreeMatchingReader& transfer) {
    position = transfer.GetCachedReader().GetPosition();
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
  }
};
struct StoredPlanned {
  int32_t mode = 0;
  int32_t b = 0;
  int64_t c = 0;
  EngineString name;
  PlannedPoint point;
  dynamic_array<int32_t> values;
  bool flag = false;
  int32_t tail = 0;
  static const char* GetTypeString() { return "Planned"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(mode, "mode");
    transfer.Transfer(b, "b");
    transfer.Transfer(c, "c");
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(point, "point");
    transfer.Transfer(values, "values");
    transfer.Transfer(flag, "flag");
    transfer.Align();
    transfer.Transfer(tail, "tail");
  }
};
enum PlannedMode : int32_t { kReadsAll, kSkipsC, kConvertsB, kRetypesPoint, kAsksVersion, kTakesBlockReader };
struct Planned {
  int32_t mode = -1;
  int32_t b = -1;
  float convertedB = -1;
  int64_t c = -1;
  EngineString name = "unread";
  PlannedPoint point;
  RenamedPoint renamedPoint;
  ProbingPoint probingPoint;
  dynamic_array<int32_t> values;
  bool flag = false;
  int32_t tail = -1;
  bool current = false;
  bool foundC = false;
  static const char* GetTypeString() { return "Planned"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(mode, "mode");
    if (mode == kConvertsB)
      transfer.Transfer(convertedB, "b");
    else
      transfer.Transfer(b, "b");
    if (mode != kSkipsC) {
      transfer.Transfer(c, "c");
      foundC = transfer.DidReadLastField();
    }
    transfer.Transfer(name, "name");
    transfer.Align();
    if (mode == kAsksVersion) {
      current = transfer.IsCurrentVersion();
      transfer.SetVersion(2);
      current = current && !transfer.IsCurrentVersion();
    }
    if (mode == kRetypesPoint)
      transfer.Transfer(renamedPoint, "point");
    else if (mode == kTakesBlockReader)
      transfer.Transfer(probingPoint, "point");
    else
      transfer.Transfer(point, "point");
    transfer.Transfer(values, "values");
    transfer.Transfer(flag, "flag");
    transfer.Align();
    transfer.Transfer(tail, "tail");
  }
};

struct PlannedObject {
  int32_t mode = kReadsAll;
  size_t nameLength = 3;
  int32_t valueCount = 3;
  bool swapped = false;
  uint64_t cut = 0;          // bytes left out at the end of the object's range
  int32_t storedCount = -1;  // when not -1, the count stored for values instead of valueCount
};

template <class T>
void PutOrdered(std::vector<uint8_t>& out, T value, bool swapped) {
  if (swapped) value = ByteSwapped(value);
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// The stored bytes, in either byte order (the streamed writer writes only the machine's).
std::vector<uint8_t> PlannedBytes(const PlannedObject& o, int seed) {
  std::vector<uint8_t> out;
  const bool s = o.swapped;
  PutOrdered(out, o.mode, s);
  PutOrdered(out, int32_t(100 + seed), s);
  PutOrdered(out, int64_t(seed) << 40 | 7, s);
  PutOrdered(out, int32_t(o.nameLength), s);
  for (size_t k = 0; k < o.nameLength; ++k) out.push_back(uint8_t('a' + (seed + k) % 26));
  while (out.size() % 4) out.push_back(0);
  PutOrdered(out, 0.25f * float(seed), s);
  PutOrdered(out, int16_t(-seed), s);
  PutOrdered(out, o.storedCount != -1 ? o.storedCount : o.valueCount, s);
  for (int32_t k = 0; k < o.valueCount; ++k) PutOrdered(out, int32_t(seed * 1000 + k), s);
  out.push_back(uint8_t(seed % 2));
  while (out.size() % 4) out.push_back(0);
  PutOrdered(out, int32_t(0x7A000000 + seed), s);
  return out;
}

struct PlannedRead {
  Planned value;
  ReadOutcome outcome{};
  std::string log;
};

// By the reader given (which may have read other objects before), else by a new one.
PlannedRead ReadPlanned(const TypeTree& tree, const PlannedObject& o, const std::vector<uint8_t>& bytes,
                        uint64_t blockSize, TypeTreeMatchingReader* kept = nullptr) {
  PlannedRead read;
  read.value.values.resize_initialized(2, -5);  // the reader resizes it
  LogCapture log;
  TypeTreeMatchingReader own;
  read.outcome = ReadMatchingWith(kept != nullptr ? *kept : own, tree.Root(), bytes, read.value,
                                  o.swapped ? int(kTransferSwapEndianess) : 0, 0, bytes.size() - o.cut, blockSize);
  read.log = log.All();
  return read;
}

void ExpectSameRead(const PlannedRead& got, const PlannedRead& want) {
  EXPECT_EQ(got.outcome.failed, want.outcome.failed);
  EXPECT_EQ(got.outcome.position, want.outcome.position);
  EXPECT_EQ(got.log, want.log);
  const Planned& g = got.value;
  const Planned& w = want.value;
  EXPECT_EQ(g.mode, w.mode);
  EXPECT_EQ(g.b, w.b);
  EXPECT_EQ(g.convertedB, w.convertedB);
  EXPECT_EQ(g.c, w.c);
  EXPECT_EQ(g.foundC, w.foundC);
  EXPECT_EQ(std::string(g.name.c_str()), std::string(w.name.c_str()));
  EXPECT_EQ(g.point.x, w.point.x);
  EXPECT_EQ(g.point.y, w.point.y);
  EXPECT_EQ(g.renamedPoint.x, w.renamedPoint.x);
  EXPECT_EQ(g.renamedPoint.y, w.renamedPoint.y);
  EXPECT_EQ(g.probingPoint.x, w.probingPoint.x);
  EXPECT_EQ(g.probingPoint.y, w.probingPoint.y);
  EXPECT_EQ(g.probingPoint.position, w.probingPoint.position);
  EXPECT_EQ(std::vector<int32_t>(g.values.begin(), g.values.end()), std::vector<int32_t>(w.values.begin(), w.values.end()));
  EXPECT_EQ(g.flag, w.flag);
  EXPECT_EQ(g.tail, w.tail);
  EXPECT_EQ(g.current, w.current);
}

TEST_F(MatchingReader, APlanIsReplayedOnlyWhereItReadsWhatTheLookupsRead) {
  StoredPlanned prototype;
  prototype.name = "abc";
  prototype.values.resize_initialized(3, 0);
  // The hand-built bytes are the streamed writer's.
  {
    StoredPlanned source;
    source.mode = kReadsAll;
    source.b = 101;
    source.c = int64_t(1) << 40 | 7;
    source.name = "bcd";
    source.point = {0.25f, -1};
    source.values.resize_initialized(3, 0);
    for (int k = 0; k < 3; ++k) source.values[k] = 1000 + k;
    source.flag = true;
    source.tail = 0x7A000001;
    ASSERT_EQ(WriteStream(source), PlannedBytes(PlannedObject{}, 1));
  }
  const PlannedObject all{};
  auto with = [](PlannedObject o, auto change) {
    change(o);
    return o;
  };
  const struct {
    const char* what;
    std::vector<PlannedObject> objects;  // the first one is remembered
  } cases[] = {
      {"names and counts of other lengths",
       {all, with(all, [](auto& o) { o.nameLength = 0, o.valueCount = 7; }),
        with(all, [](auto& o) { o.nameLength = 10, o.valueCount = 0; }), with(all, [](auto& o) { o.nameLength = 5; })}},
      {"a field left out", {all, with(all, [](auto& o) { o.mode = kSkipsC; }), all}},
      {"a conversion", {all, with(all, [](auto& o) { o.mode = kConvertsB; }), all}},
      {"a record asked under another type", {all, with(all, [](auto& o) { o.mode = kRetypesPoint; }), all}},
      {"versions asked and set", {all, with(all, [](auto& o) { o.mode = kAsksVersion; }), all}},
      {"the block reader taken", {all, with(all, [](auto& o) { o.mode = kTakesBlockReader; }), all}},
      {"truncated objects",
       {all, with(all, [](auto& o) { o.cut = 1; }), with(all, [](auto& o) { o.cut = 6; }),
        with(all, [](auto& o) { o.cut = 14; }), with(all, [](auto& o) { o.cut = 30; }),
        with(all, [](auto& o) { o.cut = 38; }), all}},
      {"remembered from truncated objects",
       {with(all, [](auto& o) { o.cut = 14; }), with(all, [](auto& o) { o.cut = 14; }), all,
        with(all, [](auto& o) { o.cut = 30; }), with(all, [](auto& o) { o.cut = 30; }), all}},
      {"byte-swapped objects",
       {all, with(all, [](auto& o) { o.swapped = true; }),
        with(all, [](auto& o) { o.swapped = true, o.nameLength = 6, o.valueCount = 1; }), all}},
      {"remembered from a byte-swapped object",
       {with(all, [](auto& o) { o.swapped = true; }), all, with(all, [](auto& o) { o.swapped = true; })}},
      {"remembered with no elements",
       {with(all, [](auto& o) { o.valueCount = 0; }), all, with(all, [](auto& o) { o.valueCount = 0; })}},
      {"counts that do not fit",
       {all, with(all, [](auto& o) { o.storedCount = 1000; }), with(all, [](auto& o) { o.storedCount = -2; }),
        with(all, [](auto& o) { o.storedCount = 4; }), all}},
      {"remembered from an object that left a field out",
       {with(all, [](auto& o) { o.mode = kSkipsC; }), all, with(all, [](auto& o) { o.mode = kConvertsB; }), all}},
  };
  // One reader reads every object of every case, as the serialized-file reader keeps one: what an
  // object before left in it (a failure, another byte order, a tree gone, whose successor may take its
  // address) must not show in the next object's read.
  TypeTreeMatchingReader kept;
  for (const auto& c : cases) {
    for (uint64_t blockSize : {4096u, 16u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", blocks of " << blockSize);
      const TypeTree tree = GenerateTree(prototype);
      for (size_t i = 0; i < c.objects.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "object " << i);
        const std::vector<uint8_t> bytes = PlannedBytes(c.objects[i], int(i) + 2);
        const PlannedRead replayed = ReadPlanned(tree, c.objects[i], bytes, blockSize, &kept);
        const TypeTree fresh = GenerateTree(prototype);
        ExpectSameRead(replayed, ReadPlanned(fresh, c.objects[i], bytes, blockSize));
        if (c.objects[i].cut == 0 && c.objects[i].storedCount == -1) {
          EXPECT_FALSE(replayed.outcome.failed);
          EXPECT_EQ(replayed.outcome.position, bytes.size());
          EXPECT_EQ(replayed.value.tail, 0x7A000000 + int32_t(i) + 2);
          EXPECT_EQ(replayed.value.values.size(), size_t(c.objects[i].valueCount));
        }
      }
    }
  }
}
