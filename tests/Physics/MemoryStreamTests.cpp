// The stream between the cooker and the physics object: owned streams read back only what was written,
// wrapped ones their whole size, and writes grow an owned stream by 4096 bytes or twice the write.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Physics/MemoryStream.h"

namespace {

std::vector<uint8_t> Pattern(uint32_t count, uint8_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

TEST(MemoryStream, OwnedStreamReadsBackOnlyTheWrittenBytes) {
  struct Case {
    uint32_t initialCapacity;
    std::vector<uint32_t> writes;
  };
  const Case cases[] = {
      {64, {10}},  // inside the first allocation: the rest of the capacity was never written
      {0, {3, 5}},
      {4096, {4096, 1}},
      {16, {5000}},
  };
  for (const Case& c : cases) {
    MemoryStream stream(nullptr, c.initialCapacity);
    std::vector<uint8_t> expected;
    for (uint32_t n : c.writes) {
      const std::vector<uint8_t> bytes = Pattern(n, static_cast<uint8_t>(expected.size()));
      EXPECT_EQ(stream.write(bytes.data(), n), n);
      expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> out(expected.size() + 100, 0xEE);
    const uint32_t got = stream.read(out.data(), static_cast<uint32_t>(out.size()));
    ASSERT_EQ(got, expected.size()) << "capacity " << c.initialCapacity;
    out.resize(got);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(stream.read(out.data(), 1), 0u);
  }
}

TEST(MemoryStream, WrappedStreamReadsItsWholeSizeInPieces) {
  std::vector<uint8_t> data = Pattern(10, 1);
  MemoryStream stream(data.data(), 10);
  EXPECT_FALSE(stream.OwnsBuffer());
  uint8_t out[16] = {};
  EXPECT_EQ(stream.read(out, 4), 4u);
  EXPECT_EQ(stream.read(out + 4, 16), 6u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 10), data);
  EXPECT_EQ(stream.read(out, 1), 0u);
  // The caller's bytes are never grown into or replaced.
  EXPECT_EQ(stream.write(out, 4), 0u);
  EXPECT_EQ(stream.GetBuffer(), data.data());
}

TEST(MemoryStream, WritesGrowBy4096OrTwiceTheWrite) {
  struct Case {
    uint32_t initialCapacity;
    uint32_t write;
    uint32_t capacityAfter;
  };
  const Case cases[] = {
      {0, 1, 4096}, {100, 99, 100}, {100, 100, 4196}, {0, 4096, 4096}, {0, 4097, 8194}, {10, 9000, 18010},
  };
  for (const Case& c : cases) {
    MemoryStream stream(nullptr, c.initialCapacity);
    const std::vector<uint8_t> bytes = Pattern(c.write, 3);
    stream.write(bytes.data(), c.write);
    EXPECT_EQ(stream.GetCapacity(), c.capacityAfter) << c.initialCapacity << " + " << c.write;
    EXPECT_EQ(stream.GetWrittenLength(), c.write);
  }
}

}  // namespace
