#pragma once
// A record with one field of each counted kind and its stream with one count damaged, shared by the
// corrupt-input tests of the streamed readers and of the matching reader.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "SerializeTestSupport.h"

namespace serialize_test {

struct CountedInner {
  int32_t id = 0;
  EngineString label;
  static const char* GetTypeString() { return "CountedInner"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(label, "label");
    transfer.Align();
  }
};

// One field of each counted kind, in this order; a case damages one of them.
struct Counted {
  int32_t before = 0;
  EngineString text;
  dynamic_array<int32_t> numbers;
  std::vector<double> doubles;
  dynamic_array<EngineString> words;
  std::map<int32_t, dynamic_array<int32_t>> lists;
  dynamic_array<CountedInner> inners;
  dynamic_array<PPtr<Object>> targets;
  dynamic_array<uint8_t> payload;
  int32_t after = 0;

  static const char* GetTypeString() { return "Counted"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(before, "before");
    transfer.Transfer(text, "text");
    transfer.Align();
    transfer.Transfer(numbers, "numbers");
    transfer.Transfer(doubles, "doubles");
    transfer.Transfer(words, "words");
    transfer.Transfer(lists, "lists");
    transfer.Transfer(inners, "inners");
    transfer.Transfer(targets, "targets");
    uint32_t size = static_cast<uint32_t>(payload.size());
    transfer.TransferTypeless(size, "payload");
    if constexpr (TransferFunction::IsReading()) payload.resize_initialized(size);
    transfer.TransferTypelessData(size, payload.data());
    transfer.Transfer(after, "after");
  }
};

// The stream of a Counted whose fields are all empty, except for the damaged count given for one of
// them: counts[field] replaces the empty count. The lists map holds one entry whose inner list count is
// counts[6].
inline std::vector<uint8_t> CountedStream(const std::map<int, int32_t>& counts) {
  auto count = [&](int field) { return counts.count(field) ? counts.at(field) : 0; };
  ByteBuilder b;
  b.Put<int32_t>(11);
  b.Put<int32_t>(count(0)).Align();                                                // text
  b.Put<int32_t>(count(1));                                                        // numbers
  b.Put<int32_t>(count(2));                                                        // doubles
  b.Put<int32_t>(count(3));                                                        // words
  b.Put<int32_t>(count(4) ? count(4) : 1).Put<int32_t>(5).Put<int32_t>(count(6));  // lists: one entry
  b.Put<int32_t>(count(5));                                                        // inners
  b.Put<int32_t>(count(7));                                                        // targets
  b.Put<int32_t>(count(8));                                                        // payload
  b.Put<int32_t>(22);
  return b.bytes;
}

struct CorruptCase {
  const char* what;
  int field;
  int32_t count;
};

inline const CorruptCase kCorruptCases[] = {
    {"string length past the end", 0, 0x7FFFFFFF}, {"negative string length", 0, -1},
    {"int array of 4 GiB", 1, 0x40000000},         {"double array just past the end", 2, 5},
    {"negative double count", 2, INT32_MIN},       {"string list of 2^31-1 entries", 3, 0x7FFFFFFF},
    {"map of a billion entries", 4, 1000000000},   {"record list of 2^31-1 entries", 5, 0x7FFFFFFF},
    {"count inside a map value", 6, 0x20000000},   {"reference list of 2^28 entries", 7, 0x10000000},
    {"typeless block of 2 GiB", 8, 0x7FFFFFF0},
};

// After a read whose count at field was damaged: that count sized nothing, and no container claims
// more elements than the stream has bytes (fields after it are read from the wrong place).
inline void ExpectNoCountBeyondTheStream(const Counted& read, int field, size_t streamSize) {
  const size_t sizes[] = {read.text.size(),
                          read.numbers.capacity(),
                          read.doubles.capacity(),
                          read.words.capacity(),
                          read.lists.size(),
                          read.inners.capacity(),
                          read.lists.empty() ? 0 : read.lists.begin()->second.capacity(),
                          read.targets.capacity(),
                          read.payload.capacity()};
  EXPECT_EQ(sizes[field], 0u);
  for (size_t size : sizes) EXPECT_LE(size, streamSize);
}

}  // namespace serialize_test
