/*
 * Drives compute-buffer records against a device that logs the calls it receives and passes them
 * on to the null device, which holds the bytes and counters the tests read back. The fixture
 * installs that device for the length of one test. A test typically builds its records, clears the
 * log, takes one step and then compares the log, the stored bytes or both. The list of live
 * records is shared by all tests, so each test has to destroy what it creates; the list test
 * begins by asserting that nothing is live.
 */
#include "Runtime/GfxDevice/ComputeBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace {

// The null device, with every compute-buffer call it receives written down.
class RecordingDevice : public NullGfxDevice {
 public:
  // Holds entries in the order the calls arrived. Creating a record logs calls too, so tests clear
  // this just before the step they measure.
  std::vector<std::string> calls;

  // The base class picks the identifier, so it has to run before the entry can be written; the
  // other overrides log first and forward afterwards.
  ComputeBufferID CreateComputeBufferID() override {
    const ComputeBufferID id = NullGfxDevice::CreateComputeBufferID();
    calls.push_back("id " + std::to_string(id));
    return id;
  }
  void FreeComputeBufferID(ComputeBufferID id) override {
    calls.push_back("free " + std::to_string(id));
    NullGfxDevice::FreeComputeBufferID(id);
  }
  // Only the identifier is logged. Count and stride go to the null device, which decides whether
  // it can hold storage of that size.
  void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, int flags) override {
    calls.push_back("create " + std::to_string(id));
    NullGfxDevice::CreateComputeBuffer(id, count, stride, flags);
  }
  void DestroyComputeBuffer(ComputeBufferID id) override {
    calls.push_back("release " + std::to_string(id));
    NullGfxDevice::DestroyComputeBuffer(id);
  }
  void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override {
    calls.push_back("write " + std::to_string(size));
    NullGfxDevice::SetComputeBufferData(id, data, size);
  }
  void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, int offset) override {
    calls.push_back("copy " + std::to_string(offset));
    NullGfxDevice::CopyComputeBufferCount(source, destination, offset);
  }
};

// Records are locals of the test bodies, so they are destroyed before TearDown takes the device
// away. Their destruction calls the device, which therefore has to be installed still.
class ComputeBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { SetGfxDevice(&device); }
  void TearDown() override { SetGfxDevice(nullptr); }
  RecordingDevice device;
};

// Collects addresses in list order, to be compared with the records a test still owns.
std::vector<const ComputeBuffer*> LiveRecords() {
  std::vector<const ComputeBuffer*> records;
  ForEachComputeBuffer([&](const ComputeBuffer& record) { records.push_back(&record); });
  return records;
}

// The size written is the smaller of both sides, cut to whole elements. With 10 elements of 16
// bytes, 1000 bytes given write 160, 40 write 32 (two elements) and 8 write 0. A write of 0 bytes
// still reaches the device, whereas an input size of 0 makes no call.
TEST_F(ComputeBufferTest, SetDataUploadsWholeElementsThatFitBothSides) {
  struct Case {
    uint64_t count, stride, size;
    const char* call;  // null: no device call at all
  };
  const Case cases[] = {
      {10, 16, 1000, "write 160"}, {10, 16, 40, "write 32"}, {10, 16, 8, "write 0"},
      {10, 16, 160, "write 160"},  {10, 0, 64, "write 0"},   {10, 16, 0, nullptr},
  };
  std::vector<uint8_t> data(1000);
  // Counting from 1 keeps the bytes that can be stored, 160 at most, different from the zeros of
  // untouched storage.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "x" << c.stride << " given " << c.size);
    ComputeBuffer buffer(c.count, c.stride, 0);
    device.calls.clear();
    buffer.SetData(data.data(), c.size);
    EXPECT_EQ(device.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    // The case with stride 0 has no bytes to compare, so only its call is checked.
    if (c.call && c.stride != 0) {
      const std::vector<uint8_t> stored = device.ComputeBufferBytes(buffer.GetBufferID());
      ASSERT_EQ(stored.size(), c.count * c.stride);
      // Skips the six characters of "write " to get the byte count out of the expected call.
      const uint64_t written = std::stoull(std::string(c.call).substr(6));
      EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + written, data.begin()));
      EXPECT_TRUE(std::all_of(stored.begin() + written, stored.end(), [](uint8_t b) { return b == 0; }));
    }
  }
  // A null pointer makes no call even though the size, 16, would fill the buffer exactly.
  ComputeBuffer buffer(4, 4, 0);
  device.calls.clear();
  buffer.SetData(nullptr, 16);
  EXPECT_TRUE(device.calls.empty());
}

// The source's type must have bit 2 or bit 4 set: 2, 3, 4 and 6 copy, while 0, 1 and 8 do not.
TEST_F(ComputeBufferTest, CopyCountNeedsASourceWithCounterBitsAndBothRecords) {
  struct Case {
    uint32_t sourceType;
    bool copies;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{8, false}, Case{2, true}, Case{3, true}, Case{4, true},
                       Case{6, true}}) {
    SCOPED_TRACE(c.sourceType);
    ComputeBuffer source(4, 4, c.sourceType);
    ComputeBuffer destination(4, 4, 0);  // the destination's type is not looked at
    // Each source gets a counter, even one whose type forbids the copy, so a zero in the
    // destination proves that nothing was copied.
    device.SetComputeBufferCounter(source.GetBufferID(), 0xA1B2C3D4u);
    device.calls.clear();
    ComputeBuffer::CopyCount(&source, &destination, 8);
    EXPECT_EQ(device.calls.size(), c.copies ? 1u : 0u);
    const std::vector<uint8_t> bytes = device.ComputeBufferBytes(destination.GetBufferID());
    uint32_t counter;
    // The destination has 16 bytes, and the copy at offset 8 fills bytes 8 to 11.
    std::memcpy(&counter, bytes.data() + 8, 4);
    EXPECT_EQ(counter, c.copies ? 0xA1B2C3D4u : 0u);
  }
  ComputeBuffer source(4, 4, 2);
  device.calls.clear();
  ComputeBuffer::CopyCount(&source, nullptr, 0);
  ComputeBuffer::CopyCount(nullptr, &source, 0);
  EXPECT_TRUE(device.calls.empty());
}

// Offset plus four may not exceed the destination's byte size. In 16 bytes, offset 12 ends exactly
// at 16 and copies, while 13 would end at 17 and is refused. A buffer of 2 bytes or none has no
// valid offset. In the last case the size is 2^65 - 4, which wraps to a large 64-bit number, and
// the copy must still be refused.
TEST_F(ComputeBufferTest, CopyCountOffsetMustLeaveFourBytesInsideTheDestination) {
  struct Case {
    uint64_t count, stride;
    int32_t offset;
    bool copies;
  };
  const Case cases[] = {
      {4, 4, 0, true},   {4, 4, 12, true},      {4, 4, 13, false}, {4, 4, 16, false},
      {4, 4, -1, false}, {4, 4, INT32_MIN, false}, {1, 2, 0, false}, {0, 4, 0, false},
      {4, 0, 0, false},  {UINT64_MAX / 2, 4, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "x" << c.stride << " at " << c.offset);
    ComputeBuffer source(1, 4, 2);
    ComputeBuffer destination(c.count, c.stride, 0);
    device.calls.clear();
    // Begins after both records exist, so it sees what CopyCount logs and not what creating them
    // may log.
    LogCapture log;
    ComputeBuffer::CopyCount(&source, &destination, c.offset);
    EXPECT_EQ(device.calls.size(), c.copies ? 1u : 0u);
    EXPECT_EQ(log.Contains("ComputeBuffer.CopyCount: destination offset"), !c.copies);
  }
}

// Creation takes the identifier before the storage, and destruction runs the other way round.
// Freeing the identifier first would let it be given out while storage is still filed under it.
TEST_F(ComputeBufferTest, IdentifiersRunUpwardAndStorageIsReleasedBeforeItsIdentifier) {
  auto first = std::make_unique<ComputeBuffer>(2, 4, 0);
  auto second = std::make_unique<ComputeBuffer>(2, 4, 2);
  const uint32_t id = first->GetBufferID();
  EXPECT_NE(id, 0u);
  EXPECT_EQ(second->GetBufferID(), id + 1);
  const std::string a = std::to_string(id), b = std::to_string(id + 1);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"id " + a, "create " + a, "id " + b, "create " + b}));
  EXPECT_TRUE(device.HasComputeBufferStorage(id));
  device.calls.clear();
  first.reset();
  EXPECT_EQ(device.calls, (std::vector<std::string>{"release " + a, "free " + a}));
  EXPECT_FALSE(device.HasComputeBufferStorage(id));
}

TEST_F(ComputeBufferTest, ListKeepsLiveRecordsInCreationOrder) {
  ASSERT_TRUE(LiveRecords().empty());
  auto a = std::make_unique<ComputeBuffer>(1, 4, 0);
  auto b = std::make_unique<ComputeBuffer>(1, 4, 0);
  auto c = std::make_unique<ComputeBuffer>(1, 4, 0);
  EXPECT_EQ(LiveRecords(), (std::vector<const ComputeBuffer*>{a.get(), b.get(), c.get()}));
  // Removes from the middle first, then the head, then the last one left, so each kind of
  // unlinking is covered.
  b.reset();
  EXPECT_EQ(LiveRecords(), (std::vector<const ComputeBuffer*>{a.get(), c.get()}));
  a.reset();
  c.reset();
  EXPECT_TRUE(LiveRecords().empty());
}

// The byte size is 2^65 - 16, beyond 64 bits. Type 2 has a counter bit, so the copy below is not
// turned away for its type, and the destination must still stay all zeros.
TEST_F(ComputeBufferTest, RecordWithoutDeviceStorageStaysLiveAndIgnoresWrites) {
  // More than the device holds: it files nothing, the record keeps its identifier.
  ComputeBuffer buffer(UINT64_MAX / 8, 16, 2);
  EXPECT_NE(buffer.GetBufferID(), 0u);
  EXPECT_FALSE(device.HasComputeBufferStorage(buffer.GetBufferID()));
  const uint8_t data[32] = {};
  buffer.SetData(data, sizeof(data));
  ComputeBuffer destination(4, 4, 0);
  ComputeBuffer::CopyCount(&buffer, &destination, 0);
  EXPECT_EQ(device.ComputeBufferBytes(destination.GetBufferID()), std::vector<uint8_t>(16, 0));
}

}  // namespace
