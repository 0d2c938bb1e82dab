// The matching reader: data written by an independent Python writer under an older layout (stored
// tree blob plus object bytes, in either byte order) read into the current class, the same-layout path
// against the streamed reader, and damaged trees and data, which must fail the read and never reach
// outside the object's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "CountedStreams.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "SerializeTestSupport.h"
#include "MatchingReaderFixture.h"

using namespace serialize_test;

namespace {

struct TestPoint {
  float x = 0;
  float y = 0;
  float z = 9.5f;  // not in the old layout
  static const char* GetTypeString() { return "TestPoint"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
  }
};

// Old element: id (SInt16), label (string), old (UInt8, aligned after).
struct TestEntry {
  int32_t id = 0;
  EngineString tag;
  float weight = 0.5f;  // not in the old layout
  static const char* GetTypeString() { return "TestEntry"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(tag, "tag");
    transfer.Align();
    transfer.Transfer(weight, "weight");
  }
};

// Version 2. The old layout (version 1) named m_Count "m_Number", stored m_Speed as "int" and m_Level
// as "SInt16", had a "m_Legacy" double after m_Number, no m_Bonus, "y" before "x" in the point, and
// its m_PathID as "int".
struct TestRoster {
  bool m_Enabled = false;
  int32_t m_Count = 0;
  float m_Speed = 0;
  int32_t m_Level = 0;
  int32_t m_Bonus = 77;
  EngineString m_Name;
  TestPoint m_Point;
  dynamic_array<TestEntry> m_Entries;
  dynamic_array<float> m_Samples;
  dynamic_array<uint8_t> m_Bytes;
  std::map<int32_t, float> m_Table;
  PPtr<Object> m_Target;
  int32_t m_Tail = 0;

  // What the matching read saw, recorded only by it.
  bool countWasRead = false;
  bool bonusWasRead = true;
  bool wasOldVersion1 = false;
  bool wasCurrentVersion = true;
  bool storedAtMost1 = false;
  bool storedAtMost0 = true;

  static const char* GetTypeString() { return "TestRoster"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
    transfer.Transfer(m_Count, "m_Count");
    const bool count = transfer.DidReadLastField();
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_Bonus, "m_Bonus");
    const bool bonus = transfer.DidReadLastField();
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(m_Point, "m_Point");
    transfer.Transfer(m_Entries, "m_Entries");
    transfer.Transfer(m_Samples, "m_Samples");
    transfer.Transfer(m_Bytes, "m_Bytes");
    transfer.Align();
    transfer.Transfer(m_Table, "m_Table");
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Tail, "m_Tail");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeMatchingReader>) {
      countWasRead = count;
      bonusWasRead = bonus;
      wasOldVersion1 = transfer.IsOldVersion(1);
      wasCurrentVersion = transfer.IsCurrentVersion();
      storedAtMost1 = transfer.IsStoredVersionAtMost(1);
      storedAtMost0 = transfer.IsStoredVersionAtMost(0);
    }
  }
};

// Writes the version-1 layout with struct: the tree as its blob (every name in the tree's own string
// buffer) and the object's bytes behind an 8-byte prefix, with 4 bytes after; prints the blob, the
// bytes, and the object's start and end with the positions of three counts.
const char kOldLayoutWriter[] = R"PY(
import struct, sys

NODES = [
    (0, 'TestRoster', 'Base', -1, 0, 0x8000, 1),
    (1, 'bool', 'm_Enabled', 1, 0, 0x4000, 1),
    (1, 'int', 'm_Number', 4, 0, 0, 1),
    (1, 'double', 'm_Legacy', 8, 0, 0, 1),
    (1, 'int', 'm_Speed', 4, 0, 0, 1),
    (1, 'SInt16', 'm_Level', 2, 0, 0x4000, 1),
    (1, 'string', 'm_Name', -1, 0, 0xC000, 1),
    (2, 'Array', 'Array', -1, 1, 0x4001, 1),
    (3, 'int', 'size', 4, 0, 1, 1),
    (3, 'char', 'data', 1, 0, 1, 1),
    (1, 'TestPoint', 'm_Point', 8, 0, 0, 1),
    (2, 'float', 'y', 4, 0, 0, 1),
    (2, 'float', 'x', 4, 0, 0, 1),
    (1, 'vector', 'm_Entries', -1, 0, 0x8000, 1),
    (2, 'Array', 'Array', -1, 1, 0x8000, 1),
    (3, 'int', 'size', 4, 0, 0, 1),
    (3, 'TestEntry', 'data', -1, 0, 0x8000, 1),
    (4, 'SInt16', 'id', 2, 0, 0, 1),
    (4, 'string', 'label', -1, 0, 0x8000, 1),
    (5, 'Array', 'Array', -1, 1, 0x4001, 1),
    (6, 'int', 'size', 4, 0, 1, 1),
    (6, 'char', 'data', 1, 0, 1, 1),
    (4, 'UInt8', 'old', 1, 0, 0x4000, 1),
    (1, 'vector', 'm_Samples', -1, 0, 0, 1),
    (2, 'Array', 'Array', -1, 1, 0, 1),
    (3, 'int', 'size', 4, 0, 0, 1),
    (3, 'int', 'data', 4, 0, 0, 1),
    (1, 'vector', 'm_Bytes', -1, 0, 0x4000, 1),
    (2, 'Array', 'Array', -1, 1, 0, 1),
    (3, 'int', 'size', 4, 0, 0, 1),
    (3, 'UInt8', 'data', 1, 0, 0, 1),
    (1, 'map', 'm_Table', -1, 0, 0, 1),
    (2, 'Array', 'Array', -1, 1, 0, 1),
    (3, 'int', 'size', 4, 0, 0, 1),
    (3, 'pair', 'data', 8, 0, 0, 1),
    (4, 'int', 'first', 4, 0, 0, 1),
    (4, 'float', 'second', 4, 0, 0, 1),
    (1, 'PPtr<Object>', 'm_Target', 8, 0, 0, 1),
    (2, 'int', 'm_FileID', 4, 0, 1, 1),
    (2, 'int', 'm_PathID', 4, 0, 1, 1),
    (1, 'int', 'm_Tail', 4, 0, 0, 1),
]

def blob(e):
    strings = bytearray()
    where = {}
    def intern(text):
        if text not in where:
            where[text] = len(strings)
            strings.extend(text.encode() + b'\0')
        return where[text]
    nodes = bytearray()
    for index, (depth, type_, name, size, is_array, meta, version) in enumerate(NODES):
        nodes += struct.pack(e + 'HBBiiiiI', version, depth, is_array, intern(type_), intern(name), size, index, meta)
    return struct.pack(e + 'II', len(NODES), len(strings)) + bytes(nodes) + bytes(strings)

def data(e):
    out = bytearray(b'\xee' * 8)
    def put(fmt, *values):
        out.extend(struct.pack(e + fmt, *values))
    def align():
        while len(out) % 4:
            out.append(0)
    def text(s):
        put('i', len(s))
        out.extend(s.encode())
        align()
    marks = {}
    put('?', True); align()
    put('i', 41)
    put('d', 2.5)
    put('i', 12)
    put('h', -300); align()
    marks['name'] = len(out)
    text('Harbor'); align()
    put('f', 2.25); put('f', -1.5)
    marks['entries'] = len(out)
    entries = [(7, 'ab', 9), (-2, 'hello', 1), (300, '', 4)]
    put('i', len(entries))
    for ident, label, old in entries:
        put('h', ident); text(label); put('B', old); align()
    marks['samples'] = len(out)
    put('i', 3)
    for v in (1, -2, 100000):
        put('i', v)
    put('i', 5); out.extend(bytes([1, 2, 3, 250, 7])); align()
    put('i', 2); put('i', 1); put('f', 0.5); put('i', 5); put('f', -3.0)
    put('i', 1234); put('i', 99)
    put('i', 0x0BADF00D)
    end = len(out)
    out.extend(b'\xee' * 4)
    return bytes(out), [8, end, marks['name'], marks['entries'], marks['samples']]

for line in sys.stdin:
    e = line.strip()
    raw, marks = data(e)
    print(blob(e).hex(), raw.hex(), ' '.join(str(m) for m in marks))
)PY";

struct OldLayout {
  TypeTree tree{kMemTypeTree};
  std::vector<uint8_t> bytes;
  uint64_t base = 0, end = 0, nameCount = 0, entriesCount = 0, samplesCount = 0;
};

// The old layout in the byte order '<' or '>'.
bool WriteOldLayout(const char* order, OldLayout* out) {
  std::vector<std::string> lines;
  if (!python_reference::InterpreterAvailable() ||
      !python_reference::Run(kOldLayoutWriter, std::string(order) + "\n", &lines) || lines.size() != 1)
    return false;
  std::istringstream fields(lines[0]);
  std::string blobHex, dataHex;
  fields >> blobHex >> dataHex >> out->base >> out->end >> out->nameCount >> out->entriesCount >> out->samplesCount;
  const std::vector<uint8_t> blob = FromHex(blobHex);
  out->bytes = FromHex(dataHex);
  const uint8_t* cursor = blob.data();
  return out->tree.ReadBlob(cursor, blob.data() + blob.size(), std::string(order) == ">") &&
         cursor == blob.data() + blob.size();
}

ReadOutcome ReadOld(const OldLayout& old, TestRoster& roster, uint32_t flags, uint64_t blockSize,
                    const TypeTree* tree = nullptr, uint64_t end = 0) {
  const TypeTree& stored = tree != nullptr ? *tree : old.tree;
  return ReadMatching(stored.Root(), old.bytes, roster, flags, old.base, (end ? end : old.end) - old.base, blockSize);
}

void ExpectUpgradedRoster(const TestRoster& r) {
  EXPECT_TRUE(r.m_Enabled);
  EXPECT_EQ(r.m_Count, 41);     // renamed
  EXPECT_EQ(r.m_Speed, 12.0f);  // int to float
  EXPECT_EQ(r.m_Level, -300);   // SInt16 to int
  EXPECT_EQ(r.m_Bonus, 77);     // added: keeps its value
  EXPECT_STREQ(r.m_Name.c_str(), "Harbor");
  EXPECT_EQ(r.m_Point.x, -1.5f);  // stored after y
  EXPECT_EQ(r.m_Point.y, 2.25f);
  EXPECT_EQ(r.m_Point.z, 9.5f);       // added inside the record
  ASSERT_EQ(r.m_Entries.size(), 3u);  // resized from 5
  const int32_t ids[] = {7, -2, 300};
  const char* tags[] = {"ab", "hello", ""};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.m_Entries[i].id, ids[i]);
    EXPECT_STREQ(r.m_Entries[i].tag.c_str(), tags[i]);  // renamed inside the record
    EXPECT_EQ(r.m_Entries[i].weight, 0.5f);             // added: a new element's default
  }
  ASSERT_EQ(r.m_Samples.size(), 3u);
  EXPECT_EQ(r.m_Samples[0], 1.0f);
  EXPECT_EQ(r.m_Samples[1], -2.0f);
  EXPECT_EQ(r.m_Samples[2], 100000.0f);
  ASSERT_EQ(r.m_Bytes.size(), 5u);
  EXPECT_EQ(r.m_Bytes[3], 250);
  EXPECT_EQ(r.m_Table, (std::map<int32_t, float>{{1, 0.5f}, {5, -3.0f}}));
  EXPECT_EQ(r.m_Target.GetInstanceID(), 1234);  // without file-local references: the stored ID
  EXPECT_EQ(r.m_Tail, 0x0BADF00D);              // after the skipped removed field and everything else
  EXPECT_TRUE(r.countWasRead);
  EXPECT_FALSE(r.bonusWasRead);
  EXPECT_TRUE(r.wasOldVersion1);
  EXPECT_FALSE(r.wasCurrentVersion);
  EXPECT_TRUE(r.storedAtMost1);
  EXPECT_FALSE(r.storedAtMost0);
}

TestRoster RosterBeforeRead() {
  TestRoster roster;
  roster.m_Entries.resize_initialized(5);
  roster.m_Entries[4].id = 99;
  return roster;
}

TEST_F(MatchingReader, PythonOldLayoutReadsIntoTheCurrentClassInEitherByteOrder) {
  for (const char* order : {"<", ">"}) {
    SCOPED_TRACE(order);
    OldLayout old;
    ASSERT_TRUE(WriteOldLayout(order, &old));
    const uint32_t flags = std::string(order) == ">" ? static_cast<uint32_t>(kTransferSwapEndianess) : 0u;
    for (uint64_t blockSize : {4096u, 16u}) {
      SCOPED_TRACE(blockSize);
      LogCapture capture;
      TestRoster roster = RosterBeforeRead();
      const ReadOutcome outcome = ReadOld(old, roster, flags, blockSize);
      EXPECT_FALSE(outcome.failed);
      EXPECT_FALSE(capture.Contains("corrupted"));
      ExpectUpgradedRoster(roster);
    }
  }
}

// The current layout under its own generated tree reads what the streamed writer wrote, like the
// streamed reader does; the version queries then see the current version.
TEST_F(MatchingReader, CurrentLayoutReadsLikeTheStreamedReader) {
  TestRoster source;
  source.m_Enabled = true;
  source.m_Count = -5;
  source.m_Speed = 3.25f;
  source.m_Level = 1 << 20;
  source.m_Bonus = 8;
  source.m_Name = "seven";
  source.m_Point = {1, 2, 3};
  source.m_Entries.push_back({1, "one", 1.5f});
  source.m_Entries.push_back({2, "", -1});
  source.m_Entries.push_back({3, "three!", 7});
  for (float v : {0.5f, -0.25f}) source.m_Samples.push_back(v);
  for (uint8_t v : {9, 8, 7}) source.m_Bytes.push_back(v);
  source.m_Table = {{-1, 2.0f}, {4, 8.0f}};
  source.m_Target = PPtr<Object>(4242);
  source.m_Tail = 31;
  const TypeTree tree = GenerateTree(source);
  const std::vector<uint8_t> bytes = WriteStream(source);

  for (uint64_t blockSize : {4096u, 8u}) {
    TestRoster streamed, matched;
    EXPECT_FALSE(ReadStream<StreamedReader>(bytes, streamed, 0, blockSize).failed);
    const ReadOutcome outcome = ReadMatching(tree.Root(), bytes, matched, 0, 0, UINT64_MAX, blockSize);
    EXPECT_FALSE(outcome.failed);
    for (const TestRoster* r : {&streamed, &matched}) {
      EXPECT_EQ(r->m_Count, -5);
      EXPECT_EQ(r->m_Speed, 3.25f);
      EXPECT_EQ(r->m_Level, 1 << 20);
      EXPECT_EQ(r->m_Bonus, 8);
      EXPECT_STREQ(r->m_Name.c_str(), "seven");
      EXPECT_EQ(r->m_Point.z, 3.0f);
      ASSERT_EQ(r->m_Entries.size(), 3u);
      EXPECT_STREQ(r->m_Entries[2].tag.c_str(), "three!");
      EXPECT_EQ(r->m_Entries[2].weight, 7.0f);
      EXPECT_EQ(r->m_Entries[1].weight, -1.0f);
      ASSERT_EQ(r->m_Samples.size(), 2u);
      EXPECT_EQ(r->m_Samples[1], -0.25f);
      ASSERT_EQ(r->m_Bytes.size(), 3u);
      EXPECT_EQ(r->m_Bytes[2], 7);
      EXPECT_EQ(r->m_Table, source.m_Table);
      EXPECT_EQ(r->m_Target.GetInstanceID(), 4242);
      EXPECT_EQ(r->m_Tail, 31);
    }
    EXPECT_TRUE(matched.bonusWasRead);
    EXPECT_TRUE(matched.wasCurrentVersion);
    EXPECT_FALSE(matched.wasOldVersion1);
  }
}

// Strings pad themselves in a stream even where the class calls no Align (a map key, a string right
// before a byte), as their generated nodes say; the matching reader then finds every later field.
struct UnalignedStrings {
  std::map<EngineString, int32_t> m_Counts;
  EngineString m_Label;
  uint8_t m_Flag = 0;
  int32_t m_After = 0;

  static const char* GetTypeString() { return "UnalignedStrings"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Counts, "m_Counts");
    transfer.Transfer(m_Label, "m_Label");
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
    transfer.Transfer(m_After, "m_After");
  }
};

TEST_F(MatchingReader, StringsArePaddedWhereverTheyStand) {
  UnalignedStrings source;
  source.m_Counts[EngineString("a")] = 1;
  source.m_Counts[EngineString("bcdef")] = 2;
  source.m_Label = "xyz";
  source.m_Flag = 9;
  source.m_After = -3;
  const TypeTree tree = GenerateTree(source);
  const std::vector<uint8_t> bytes = WriteStream(source);
  // count, ("a" 4+1+3, 1), ("bcdef" 4+5+3, 2), "xyz" 4+3+1, flag + 3, after.
  EXPECT_EQ(bytes.size(), 4u + (8 + 4) + (12 + 4) + 8 + 4 + 4);

  UnalignedStrings streamed, matched;
  EXPECT_FALSE(ReadStream<StreamedReader>(bytes, streamed).failed);
  EXPECT_FALSE(ReadMatching(tree.Root(), bytes, matched).failed);
  for (const UnalignedStrings* r : {&streamed, &matched}) {
    EXPECT_EQ(r->m_Counts, source.m_Counts);
    EXPECT_STREQ(r->m_Label.c_str(), "xyz");
    EXPECT_EQ(r->m_Flag, 9);
    EXPECT_EQ(r->m_After, -3);
  }
}

// A stored type without a conversion leaves the field alone; the fields after it are still found.
TEST_F(MatchingReader, StoredTypeWithoutConversionKeepsTheValue) {
  OldLayout old;
  ASSERT_TRUE(WriteOldLayout("<", &old));
  ClearTypeConverters();
  TestRoster roster = RosterBeforeRead();
  roster.m_Speed = 6.5f;
  EXPECT_FALSE(ReadOld(old, roster, 0, 4096).failed);
  EXPECT_EQ(roster.m_Speed, 6.5f);
  EXPECT_EQ(roster.m_Level, 0);
  EXPECT_EQ(roster.m_Count, 41);
  EXPECT_EQ(roster.m_Tail, 0x0BADF00D);
}

TEST_F(MatchingReader, ARootNotNamedBaseIsReportedAndRead) {
  OldLayout old;
  ASSERT_TRUE(WriteOldLayout("<", &old));
  TypeTree renamed = old.tree;
  renamed.SetName(renamed.Root(), "Root");
  // The later reads replay what the first remembered, and still report the name each time.
  for (int read = 0; read < 3; ++read) {
    SCOPED_TRACE(read);
    LogCapture capture;
    TestRoster roster = RosterBeforeRead();
    EXPECT_FALSE(ReadOld(old, roster, 0, 4096, &renamed).failed);
    EXPECT_TRUE(capture.Contains("name != m_OldBaseType.Name ()"));
    EXPECT_EQ(roster.m_Tail, 0x0BADF00D);
  }
  // Under the tree that carries the name, nothing is reported, first read or replayed.
  for (int read = 0; read < 2; ++read) {
    LogCapture capture;
    TestRoster roster = RosterBeforeRead();
    EXPECT_FALSE(ReadOld(old, roster, 0, 4096).failed);
    EXPECT_FALSE(capture.Contains("name != m_OldBaseType.Name ()"));
  }
}

template <class T>
void Poke(std::vector<uint8_t>& bytes, uint64_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Damaged old-layout input: each case fails the read with the corruption report, and no container
// holds more elements than the object has bytes.
TEST_F(MatchingReader, DamagedOldLayoutFailsTheRead) {
  OldLayout old;
  ASSERT_TRUE(WriteOldLayout("<", &old));
  struct Case {
    const char* what;
    std::function<void(OldLayout&)> damage;
  };
  auto node = [](OldLayout& o, const char* name) -> TypeTreeNode& {
    for (size_t i = 0; i < o.tree.Nodes().size(); ++i)
      if (std::string(TypeTreeIterator(&o.tree, i).Name()) == name) return o.tree.GetNode(TypeTreeIterator(&o.tree, i));
    throw std::runtime_error(name);
  };
  const std::vector<Case> cases = {
      {"removed field claims 2 GiB", [&](OldLayout& o) { node(o, "m_Legacy").m_ByteSize = 0x7FFFFF00; }},
      {"array element claims 1 GiB",
       [&](OldLayout& o) {
         TypeTreeNode& element = o.tree.GetNode(TypeTreeIterator(&o.tree, 16));  // m_Entries' "data"
         element.m_ByteSize = 0x40000000;
         element.m_MetaFlags = 0;
       }},
      {"string length 2^31-1", [&](OldLayout& o) { Poke<int32_t>(o.bytes, o.nameCount, 0x7FFFFFFF); }},
      {"negative string length", [&](OldLayout& o) { Poke<int32_t>(o.bytes, o.nameCount, -4); }},
      {"record list of a billion", [&](OldLayout& o) { Poke<int32_t>(o.bytes, o.entriesCount, 1000000000); }},
      {"int list just past the end",
       [&](OldLayout& o) {
         Poke<int32_t>(o.bytes, o.samplesCount, static_cast<int32_t>((o.end - o.samplesCount) / 4));
       }},
      {"negative int list", [&](OldLayout& o) { Poke<int32_t>(o.bytes, o.samplesCount, INT32_MIN); }},
      {"reference part stored past the end", [&](OldLayout& o) { node(o, "m_FileID").m_ByteSize = 0x100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OldLayout damaged;
    damaged.tree = old.tree;
    damaged.bytes = old.bytes;
    damaged.base = old.base;
    damaged.end = old.end;
    damaged.nameCount = old.nameCount;
    damaged.entriesCount = old.entriesCount;
    damaged.samplesCount = old.samplesCount;
    c.damage(damaged);
    LogCapture capture;
    TestRoster roster = RosterBeforeRead();
    EXPECT_TRUE(ReadOld(damaged, roster, 0, 16).failed);
    EXPECT_TRUE(capture.Contains("is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]"));
    const uint64_t bytes = damaged.end - damaged.base;
    EXPECT_LE(roster.m_Name.size(), bytes);
    EXPECT_LE(roster.m_Entries.capacity(), bytes);
    EXPECT_LE(roster.m_Samples.capacity(), bytes);
    EXPECT_LE(roster.m_Bytes.capacity(), bytes);
    EXPECT_LE(roster.m_Table.size(), bytes);
  }
}

// Every shorter range fails, in either byte order; the bytes before and after the range are never
// taken for the object's (they would make the prefix's 0xEE appear in a value).
TEST_F(MatchingReader, EveryTruncationFailsTheRead) {
  for (const char* order : {"<", ">"}) {
    OldLayout old;
    ASSERT_TRUE(WriteOldLayout(order, &old));
    const uint32_t flags = std::string(order) == ">" ? static_cast<uint32_t>(kTransferSwapEndianess) : 0u;
    for (uint64_t end = old.base; end < old.end; ++end) {
      SCOPED_TRACE(end);
      LogCapture capture;
      TestRoster roster = RosterBeforeRead();
      EXPECT_TRUE(ReadOld(old, roster, flags, 16, nullptr, end).failed);
      EXPECT_TRUE(capture.Contains("is corrupted"));
      EXPECT_NE(roster.m_Tail, static_cast<int32_t>(0xEEEEEEEE));
    }
  }
}

// The streamed readers' table of crafted counts, read under the record's own generated tree.
TEST_F(MatchingReader, CraftedCountsFailTheReadWithoutAllocating) {
  Counted shape;
  const TypeTree tree = GenerateTree(shape);
  for (const CorruptCase& c : kCorruptCases) {
    SCOPED_TRACE(c.what);
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(swapped ? "swapped" : "native");
      std::vector<uint8_t> stream = CountedStream({{c.field, c.count}});
      if (swapped)
        for (size_t i = 0; i + 4 <= stream.size(); i += 4) std::reverse(stream.begin() + i, stream.begin() + i + 4);
      LogCapture capture;
      Counted read;
      EXPECT_TRUE(
          ReadMatching(tree.Root(), stream, read, swapped ? static_cast<uint32_t>(kTransferSwapEndianess) : 0u).failed);
      EXPECT_TRUE(capture.Contains("is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]"));
      ExpectNoCountBeyondTheStream(read, c.field, stream.size());
    }
  }
  Counted clean;
  const std::vector<uint8_t> undamaged = CountedStream({{4, 1}});
  EXPECT_FALSE(ReadMatching(tree.Root(), undamaged, clean).failed);
  EXPECT_EQ(clean.after, 22);
}

// Every counted kind, typeless bytes included, read back under the generated tree; every prefix of the
// stream fails the read.
TEST_F(MatchingReader, CountedKindsReadBackAndEveryTruncationFails) {
  Counted full;
  full.before = 1;
  full.text = "abcdefg";
  for (int i = 0; i < 3; ++i) full.numbers.push_back(i);
  full.doubles = {1.5, -2.5};
  full.words.push_back("w");
  full.words.push_back("");
  full.lists[4].push_back(9);
  full.inners.push_back({3, "inner"});
  full.targets.push_back(PPtr<Object>(8));
  for (uint8_t v : {1, 2, 3, 4, 5}) full.payload.push_back(v);
  full.after = 2;
  const TypeTree tree = GenerateTree(full);
  const std::vector<uint8_t> bytes = WriteStream(full);
  Counted read;
  EXPECT_FALSE(ReadMatching(tree.Root(), bytes, read, 0, 0, UINT64_MAX, 8).failed);
  EXPECT_STREQ(read.text.c_str(), "abcdefg");
  ASSERT_EQ(read.doubles.size(), 2u);
  EXPECT_EQ(read.doubles[1], -2.5);
  ASSERT_EQ(read.words.size(), 2u);
  EXPECT_STREQ(read.words[0].c_str(), "w");
  ASSERT_EQ(read.lists.count(4), 1u);
  EXPECT_EQ(read.lists[4].size(), 1u);
  ASSERT_EQ(read.inners.size(), 1u);
  EXPECT_STREQ(read.inners[0].label.c_str(), "inner");
  ASSERT_EQ(read.targets.size(), 1u);
  EXPECT_EQ(read.targets[0].GetInstanceID(), 8);
  ASSERT_EQ(read.payload.size(), 5u);
  EXPECT_EQ(read.payload[4], 5);
  EXPECT_EQ(read.after, 2);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    LogCapture capture;
    Counted partial;
    const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_TRUE(ReadMatching(tree.Root(), prefix, partial, 0, 0, UINT64_MAX, 16).failed);
    EXPECT_TRUE(capture.Contains("is corrupted"));
  }
}

// Former names are looked up under the class name of the open field, which a caller may replace (a
// script component names its script class).
TEST_F(MatchingReader, FormerNamesFollowTheCurrentTypeName) {
  OldLayout old;
  ASSERT_TRUE(WriteOldLayout("<", &old));
  for (bool named : {false, true}) {
    SCOPED_TRACE(named);
    BufferBlocks blocks(old.bytes, 4096);
    TypeTreeMatchingReader reader;
    reader.Init(old.tree.Root(), old.base, old.end - old.base, 0, kMemTempAlloc)
        .InitRead(blocks.Cache(), old.base, old.end - old.base);
    TestRoster roster;
    ASSERT_EQ(reader.BeginTransfer("Base", "SomeOtherClass", nullptr, true), 1);
    if (named) reader.SetCurrentTypeName("TestRoster");
    roster.Transfer(reader);
    reader.EndTransfer();
    EXPECT_EQ(roster.m_Count, named ? 41 : 0);
    EXPECT_EQ(roster.m_Tail, 0x0BADF00D);
  }
}

// A plain stored field read as a record finds none of the record's fields and leaves it alone.
TEST_F(MatchingReader, APlainStoredFieldReadAsARecordChangesNothing) {
  OldLayout old;
  ASSERT_TRUE(WriteOldLayout("<", &old));
  TypeTree retyped = old.tree;
  for (size_t i = 0; i < retyped.Nodes().size(); ++i)
    if (std::string(TypeTreeIterator(&retyped, i).Name()) == "m_Tail")
      retyped.SetName(TypeTreeIterator(&retyped, i), "m_Point");
  // m_Point is now looked up first under its own name, which the old tree has as a record, so rename
  // that one away: the only "m_Point" left is the "int".
  for (size_t i = 0; i < retyped.Nodes().size(); ++i)
    if (std::string(TypeTreeIterator(&retyped, i).Type()) == "TestPoint")
      retyped.SetName(TypeTreeIterator(&retyped, i), "m_Gone");
  TestRoster roster = RosterBeforeRead();
  roster.m_Point = {4, 5, 6};
  EXPECT_FALSE(ReadOld(old, roster, 0, 4096, &retyped).failed);
  EXPECT_EQ(roster.m_Point.x, 4.0f);
  EXPECT_EQ(roster.m_Point.y, 5.0f);
  EXPECT_EQ(roster.m_Point.z, 6.0f);
  EXPECT_EQ(roster.m_Count, 41);
}

// Stored trees that do not describe their data, made by hand past the checks a file's tree gets: an
// array without its element node, a field with a negative size, an element count of elements of size
// zero. The read finishes inside the range.
TEST_F(MatchingReader, MalformedTreesNeverReachOutsideTheData) {
  const std::vector<uint8_t> bytes =
      ByteBuilder().Put<int32_t>(3).Put<int32_t>(10).Put<int32_t>(20).Put<int32_t>(30).bytes;
  auto vectorTree = [](int32_t elementSize, bool withElement) {
    TypeTree tree(kMemTypeTree);
    tree.SetType(tree.Root(), "TestRoster");
    tree.SetName(tree.Root(), "Base");
    const TypeTreeIterator field = tree.AddChildNode(tree.Root());
    tree.SetType(field, "vector");
    tree.SetName(field, "m_Samples");
    const TypeTreeIterator array = tree.AddChildNode(field);
    tree.SetType(array, "Array");
    tree.SetName(array, "Array");
    tree.GetNode(array).m_IsArray = 1;
    const TypeTreeIterator size = tree.AddChildNode(array);
    tree.SetType(size, "int");
    tree.SetName(size, "size");
    tree.GetNode(size).m_ByteSize = 4;
    if (withElement) {
      const TypeTreeIterator data = tree.AddChildNode(array);
      tree.SetType(data, "float");
      tree.SetName(data, "data");
      tree.GetNode(data).m_ByteSize = elementSize;
    }
    const TypeTreeIterator tail = tree.AddChildNode(tree.Root());
    tree.SetType(tail, "int");
    tree.SetName(tail, "m_Tail");
    tree.GetNode(tail).m_ByteSize = 4;
    return tree;
  };
  struct Case {
    const char* what;
    int32_t elementSize;
    bool withElement;
  };
  for (const Case& c : {Case{"no element node", 4, false}, Case{"negative element size", -7, true},
                        Case{"zero element size", 0, true}}) {
    SCOPED_TRACE(c.what);
    const TypeTree tree = vectorTree(c.elementSize, c.withElement);
    TestRoster roster;
    roster.m_Tail = 5;
    ReadMatching(tree.Root(), bytes, roster, 0, 0, UINT64_MAX, 8);
    EXPECT_LE(roster.m_Samples.size(), 3u);
  }
}

}  // namespace
