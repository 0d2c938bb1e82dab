#include "Runtime/Serialize/BlobWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& blob) { return std::vector<uint8_t>(blob.begin(), blob.end()); }

template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

struct Triple {
  int32_t a, b, c;
  template <class F>
  void Transfer(F& transfer) {
    transfer.Transfer(a);
    transfer.Transfer(b);
    transfer.Transfer(c);
  }
};

// A 4-byte value, then a pointer to 8-aligned values: 16 bytes natively.
struct Holder {
  int32_t value = 0;
  const double* items = nullptr;
  uint32_t count = 0;
  template <class F>
  void Transfer(F& transfer) {
    transfer.Transfer(value);
    transfer.TransferPointer(items, count);
  }
};
static_assert(sizeof(Holder) == 24);

// Node of a chain: each node points at the next, so targets nest.
struct Link {
  uint16_t tag = 0;
  const Link* next = nullptr;
  template <class F>
  void Transfer(F& transfer) {
    transfer.Transfer(tag);
    transfer.TransferPointer(next, next ? 1 : 0);
  }
};

TEST(BlobWriter, RootStructureStartsTheBlobAtBaseZero) {
  dynamic_array<uint8_t> blob(kMemTempAlloc);
  BlobWriter writer(blob, 0, -2);
  Triple root{1, 2, 3};
  writer.Transfer(root);
  EXPECT_EQ(Bytes(blob), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_FALSE(writer.HasFrame());
}

TEST(BlobWriter, PointerHoldsTheDistanceToItsTargetAfterTheObject) {
  const double items[2] = {1.5, -2.25};
  dynamic_array<uint8_t> blob(kMemTempAlloc);
  BlobWriter writer(blob, 0, -2);
  Holder root{7, items, 2};
  writer.Transfer(root);
  const std::vector<uint8_t> bytes = Bytes(blob);
  ASSERT_EQ(bytes.size(), 24u + 16u);
  EXPECT_EQ(At<int32_t>(bytes, 0), 7);
  EXPECT_EQ(At<int32_t>(bytes, 4), 0);  // padding before the 8-aligned pointer is zero
  EXPECT_EQ(At<int64_t>(bytes, 8), 16);  // target at 24, pointer at 8
  EXPECT_EQ(At<double>(bytes, 24), 1.5);
  EXPECT_EQ(At<double>(bytes, 32), -2.25);
}

TEST(BlobWriter, TargetIsPlacedAtItsAlignmentAfterAShortObject) {
  // A 16-byte root holding a 4-byte value and a pointer to an 8-aligned array, written field by field
  // with the writer's primitives as a caller with its own layout description would.
  const uint64_t items[1] = {0x1122334455667788ull};
  dynamic_array<uint8_t> blob(kMemTempAlloc);
  BlobWriter writer(blob, 0, -2);
  writer.Reserve(16, nullptr, 8);
  writer.WriteValue(int32_t{5});
  writer.Align(8);
  writer.WritePointer(true, 8);
  EXPECT_TRUE(writer.ShouldReserveNext());
  writer.Transfer(items[0]);
  writer.LeaveObject();
  const std::vector<uint8_t> bytes = Bytes(blob);
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(At<int64_t>(bytes, 8), 8);
  EXPECT_EQ(At<uint64_t>(bytes, 16), items[0]);
}

TEST(BlobWriter, NullPointerStoresZeroAndTheNextFieldStaysInTheObject) {
  dynamic_array<uint8_t> blob(kMemTempAlloc);
  BlobWriter writer(blob, 0, -2);
  writer.Reserve(24, nullptr, 8);
  writer.WritePointer(false, 8);
  EXPECT_FALSE(writer.ShouldReserveNext());
  writer.Transfer(int32_t{9});
  writer.LeaveObject();
  const std::vector<uint8_t> bytes = Bytes(blob);
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(At<int64_t>(bytes, 0), 0);
  EXPECT_EQ(At<int32_t>(bytes, 8), 9);
}

TEST(BlobWriter, OffsetWidthFollowsTheTargetPlatform) {
  struct Case {
    int32_t platform;
    size_t width;
  };
  for (const Case c : {Case{-2, 8}, Case{19, 8}, Case{24, 8}, Case{25, 8}, Case{9, 4}, Case{0, 4}}) {
    SCOPED_TRACE(c.platform);
    const double items[1] = {3.0};
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriter writer(blob, 0, c.platform);
    Holder root{1, items, 1};
    writer.Transfer(root);
    const std::vector<uint8_t> bytes = Bytes(blob);
    ASSERT_EQ(bytes.size(), 24u + 8u);
    const size_t field = c.width;  // the pointer is aligned to its own width after the 4-byte value
    const int64_t offset = c.width == 8 ? At<int64_t>(bytes, field) : At<int32_t>(bytes, field);
    EXPECT_EQ(static_cast<size_t>(offset) + field, 24u);
    EXPECT_EQ(At<double>(bytes, 24), 3.0);
  }
}

TEST(BlobWriter, SwapFlagStoresValuesAndOffsetsInTheOtherByteOrder) {
  const uint32_t items[1] = {0x01020304u};
  dynamic_array<uint8_t> blob(kMemTempAlloc);
  BlobWriter writer(blob, kTransferSwapEndianess, 9);
  writer.Reserve(8, nullptr, 4);
  writer.Transfer(uint16_t{0x0A0B});
  writer.TransferPointer(items, 1);
  writer.LeaveObject();
  EXPECT_EQ(Bytes(blob), (std::vector<uint8_t>{0x0A, 0x0B, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4}));
}

TEST(BlobWriter, NestedTargetsFollowEachOtherAndResolveFromACopy) {
  const Link third{3, nullptr};
  const Link second{2, &third};
  const Link first{1, &second};
  dynamic_array<uint8_t> blob(kMemTempAlloc);
  BlobWriter writer(blob, 0, -2);
  writer.Transfer(first);
  // The blob is relocatable: walk it from a copy at another address by the stored offsets.
  std::vector<uint8_t> copy = Bytes(blob);
  ASSERT_EQ(copy.size(), 48u);
  std::vector<uint16_t> tags;
  size_t at = 0;
  for (;;) {
    tags.push_back(At<uint16_t>(copy, at));
    const int64_t offset = At<int64_t>(copy, at + 8);
    if (offset == 0) break;
    at = at + 8 + static_cast<size_t>(offset);
    ASSERT_LT(at, copy.size());
  }
  EXPECT_EQ(tags, (std::vector<uint16_t>{1, 2, 3}));
}

TEST(BlobWriter, WritesAfterWhatTheBufferAlreadyHeld) {
  uint8_t existing[3] = {0xEE, 0xEE, 0xEE};
  dynamic_array<uint8_t> blob(kMemTempAlloc);
  blob.assign_external(existing, 3);  // storage the array does not own moves before it grows
  BlobWriter writer(blob, 0, -2);
  writer.Transfer(int32_t{-1});
  EXPECT_EQ(Bytes(blob), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(blob.owns_data());
  EXPECT_EQ(existing[0], 0xEE);
}

}  // namespace
