// The object entry points run each class's one transfer function on the real back ends: engine classes
// and value types written against the transfer contract are duplicated through the in-memory block
// caches and read back, natively and byte-swapped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Foundation/Math/TransferFakes.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

// The duplicating path: the source's writer entry into 256-byte memory blocks, the target's reader entry
// over those same blocks.
template <class Reader = StreamedReader>
bool Duplicate(Object& source, Object& target, uint32_t flags = 0) {
  BlockMemoryCacheWriter cache(kMemTempAlloc);
  StreamedWriter writer(flags, -2);
  writer.GetCachedWriter().InitWrite(cache);
  source.VirtualTransfer(writer);
  writer.GetCachedWriter().CompleteWriting();
  MemoryCacherReadBlocks blocks(cache.GetBlocks(), static_cast<int32_t>(cache.GetFileLength()), cache.GetCacheSize());
  Reader reader(flags, target.GetMemoryLabel());
  reader.GetCachedReader().InitRead(blocks, 0, cache.GetFileLength());
  target.VirtualTransfer(reader);
  return reader.GetCachedReader().End() == cache.GetFileLength() && !reader.DidFail();
}

template <class T>
std::vector<uint8_t> EntryBytes(T& object) {
  return ObjectStreamedBytes(object);
}

TEST(ObjectEntryPoints, NamedObjectsDuplicateTheirName) {
  NamedObject source(kMemFont, CreationMode::Register);
  source.SetName("Goal1");
  EXPECT_EQ(EntryBytes(source), ByteBuilder().Text("Goal1").Align().bytes);
  NamedObject target(kMemFont, CreationMode::Register);
  EXPECT_TRUE(Duplicate(source, target));
  EXPECT_STREQ(target.GetName(), "Goal1");

  // The other byte order: only the length word turns.
  std::vector<uint8_t> swapped = {0, 0, 0, 5, 'G', 'o', 'a', 'l', '2', 0, 0, 0};
  BufferBlocks blocks(swapped, 64);
  SwappedStreamedReader reader(0, kMemFont);
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, swapped.size());
  target.VirtualTransfer(reader);
  EXPECT_EQ(reader.GetCachedReader().End(), swapped.size());
  EXPECT_STREQ(target.GetName(), "Goal2");
}

TEST(ObjectEntryPoints, TheTagManagerDuplicatesItsNames) {
  TagManager source(kMemBaseObject, CreationMode::Register);
  source.Reset();
  source.RegisterDefaultTag(20000, "Ball");
  source.RegisterDefaultTag(20001, "Goal");
  source.RegisterDefaultLayer(8, "Pitch");
  source.RegisterDefaultLayer(31, "Last");
  TagManager copy(kMemBaseObject, CreationMode::Register);
  ASSERT_TRUE(Duplicate(source, copy));
  EXPECT_EQ(copy.StringToTag("Ball"), 20000);
  EXPECT_EQ(copy.StringToTag("Goal"), 20001);
  EXPECT_EQ(copy.LayerToString(8), "Pitch");
  EXPECT_EQ(copy.LayerToString(31), "Last");
  EXPECT_EQ(copy.LayerToString(4), "Water");
  EXPECT_EQ(copy.GetDefaultSortingLayerIndex(), 0);
}

// The test back ends of the math tests were written apart from the real ones; both must agree on the
// bytes of the value types that were built against them.
template <class T>
void ExpectSameBytesAsTheTestWriter(T value) {
  T copy = value;
  transfer_fakes::ByteWriter fake;
  copy.Transfer(fake);
  EXPECT_EQ(WriteStream(value), fake.bytes);
}

Gradient SampleGradient() {
  Gradient g;
  for (int i = 0; i < Gradient::kMaxKeys; ++i) {
    g.m_Keys[i] = ColorRGBA32(uint8_t(10 * i), uint8_t(200 - i), uint8_t(i * i), uint8_t(255 - 3 * i));
    g.m_ColorTimes[i] = uint16_t(i * 8000);
    g.m_AlphaTimes[i] = uint16_t(65535 - i * 7000);
  }
  g.m_NumColorKeys = 5;
  g.m_NumAlphaKeys = 3;
  return g;
}

TEST(ValueTypeTransfers, GradientsMatchTheTestWriterAndReadBackInEitherByteOrder) {
  const Gradient source = SampleGradient();
  ExpectSameBytesAsTheTestWriter(source);
  Gradient written = source;
  const std::vector<uint8_t> bytes = WriteStream(written);
  ASSERT_EQ(bytes.size(), 68u);
  Gradient read;
  EXPECT_FALSE(ReadStream<StreamedReader>(bytes, read).failed);
  EXPECT_EQ(std::memcmp(&read, &source, sizeof(Gradient)), 0);

  // Keys turn as whole words, times as 16-bit values.
  std::vector<uint8_t> swapped = bytes;
  for (size_t i = 0; i < 32; i += 4) std::reverse(swapped.begin() + i, swapped.begin() + i + 4);
  for (size_t i = 32; i < 64; i += 2) std::swap(swapped[i], swapped[i + 1]);
  Gradient turned;
  EXPECT_FALSE(ReadStream<SwappedStreamedReader>(swapped, turned).failed);
  EXPECT_EQ(std::memcmp(&turned, &source, sizeof(Gradient)), 0);
}

TEST(ValueTypeTransfers, CurvesMatchTheTestWriterAndReadBack) {
  AnimationCurve source;
  source.AddKey(Keyframe(0.0f, 1.0f));
  source.AddKey(Keyframe(1.5f, -4.0f));
  source.AddKey(Keyframe(3.0f, 2.0f));
  source.SetPostInfinity(kCurveWrapPingPong);
  source.SetRotationOrder(2);
  ExpectSameBytesAsTheTestWriter(source);
  AnimationCurve written = source;
  const std::vector<uint8_t> bytes = WriteStream(written);
  AnimationCurve read;
  read.AddKey(Keyframe(9.0f, 9.0f));
  EXPECT_FALSE(ReadStream<StreamedReader>(bytes, read, 0, 16).failed);
  ASSERT_EQ(read.GetKeyCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read.GetKey(i).time, source.GetKey(i).time);
    EXPECT_EQ(read.GetKey(i).value, source.GetKey(i).value);
  }
  EXPECT_EQ(read.GetPostInfinity(), kCurveWrapPingPong);
  EXPECT_EQ(read.GetRotationOrder(), 2);
}

// The type-tree entries: the generator's tree of an object describes what its writer entry wrote, so
// the matching-reader entry reads the bytes back under it. A reader never given a stored tree finds no
// root and leaves the object alone.
TEST(ObjectEntryPoints, TheMatchingReaderEntryReadsUnderTheGeneratedTree) {
  NamedObject source(kMemFont, CreationMode::Register);
  source.SetName("Written");
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &source, sizeof(NamedObject));
  source.VirtualTransfer(generator);
  const std::vector<uint8_t> bytes = EntryBytes(source);

  NamedObject target(kMemFont, CreationMode::Register);
  target.SetName("Kept");
  TypeTreeMatchingReader untouched;
  target.VirtualTransfer(untouched);
  EXPECT_STREQ(target.GetName(), "Kept");

  BufferBlocks blocks(bytes, 8);
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, target.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, bytes.size());
  target.VirtualTransfer(reader);
  EXPECT_FALSE(reader.DidFail());
  EXPECT_STREQ(target.GetName(), "Written");
}

}  // namespace
