// The kit's bit stream and the engine's network bit stream, with their view IDs, against an independent
// Python reading of the wire (net_model.py): the bit order, the widths of the compact view ID, a table of
// values and deltas, the float tolerance, the text limit and short reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Network/NetTestSupport.h"
#include "Platform/Net/NetBitStream.h"
#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Network/NetworkViewID.h"

namespace network_stream_test {
namespace {

using net_test::Hex;
using net_test::RunModel;

std::string HexOf(const netkit::BitStream& stream) { return Hex(stream.GetData(), stream.GetNumberOfBytesUsed()); }

TEST(NetBitStreamTest, BitsGoMostSignificantFirstAndARawFieldSendsItsLowBitsLast) {
  netkit::BitStream stream;
  stream.Write1();
  stream.Write0();
  stream.Write(static_cast<uint16_t>(0x1234));
  // A 10-bit number: its low byte, then bits 9 and 8.
  const uint16_t ten = 0x2C5;  // 10 1100 0101
  const uint8_t bytes[2] = {static_cast<uint8_t>(ten), static_cast<uint8_t>(ten >> 8)};
  stream.WriteBits(bytes, 10, true);
  EXPECT_EQ(stream.GetNumberOfBitsUsed(), 28u);
  // 1 0 | 0001 0010 0011 0100 | 1100 0101 | 10, padded with zeros.
  EXPECT_EQ(HexOf(stream), "848d3160");
  EXPECT_EQ(RunModel("values 0 " + HexOf(stream) + " bool bool short"),
            (std::vector<std::string>{"1", "0", "4660", "left 14"}));
  stream.IgnoreBits(18);
  uint8_t back[2] = {0, 0};
  ASSERT_TRUE(stream.ReadBits(back, 10, true));
  EXPECT_EQ(back[0] | back[1] << 8, ten);
  uint32_t tooMuch = 77;
  EXPECT_FALSE(stream.Read(tooMuch));
  EXPECT_EQ(tooMuch, 77u);
}

TEST(NetworkViewIDTest, TheCompactFormTakesTheWidthOfItsRange) {
  struct Case {
    NetworkViewID id;
    uint32_t bits;
  };
  const Case cases[] = {
      {{15, 1023, NetworkViewID::kScene}, 16},
      {{0, 1024, NetworkViewID::kScene}, 32},
      {{16, 1, NetworkViewID::kScene}, 32},
      {{32767, 16383, NetworkViewID::kScene}, 32},
      {{0, 16383, NetworkViewID::kAllocated}, 16},
      {{0, 16384, NetworkViewID::kAllocated}, 32},
      {{0, 536870911, NetworkViewID::kAllocated}, 32},
      {{0, 0, NetworkViewID::kAllocated}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.ToString().c_str());
    netkit::BitStream stream;
    c.id.Write(stream);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
    NetworkViewID read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_EQ(read, c.id);
    // The model reads the same ID from the same number of bits.
    const std::vector<std::string> model = RunModel("viewid " + HexOf(stream));
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0], std::to_string(c.bits) + " " + std::to_string(c.id.m_LevelPrefix) + " " +
                            std::to_string(c.id.m_ID) + " " + std::to_string(c.id.m_Type));
  }
}

TEST(NetworkViewIDTest, ReadingAShortOrReservedFormAndTheTexts) {
  netkit::BitStream shortStream;
  shortStream.Write(static_cast<uint8_t>(0x40));
  NetworkViewID id{3, 4, 1};
  EXPECT_FALSE(id.Read(shortStream));
  EXPECT_EQ(id, kUnassignedViewID);

  netkit::BitStream reserved;
  reserved.Write(0xE0000000u);  // size bits 1 1, allocated
  reserved.Write(0u);
  EXPECT_TRUE(id.Read(reserved));
  EXPECT_EQ(id.m_ID, 0u);
  EXPECT_EQ(id.m_LevelPrefix, 0u);

  EXPECT_STREQ(kUnassignedViewID.ToString().c_str(), "AllocatedID: 0");
  EXPECT_STREQ((NetworkViewID{3, 17, 1}).ToString().c_str(), "SceneID: 17 Level Prefix: 3");
  EXPECT_NE((NetworkViewID{0, 5, 0}), (NetworkViewID{0, 5, 1}));
}

TEST(NetworkViewIDAllocatorTest, OwnersOfIDsOnTheServerAndOnAClient) {
  NetworkViewIDAllocator server;
  server.Reset(50, 100, 0, 0);
  EXPECT_EQ(server.AllocateBatch(0), 0);
  EXPECT_EQ(server.AllocateBatch(4), 1);
  EXPECT_EQ(server.AllocateBatch(7), 2);
  EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(149)), 7);  // batch 2
  EXPECT_EQ(server.FindOwner(NetworkViewID::MakeAllocatedID(150)), -1);
  EXPECT_EQ(server.FindOwner(NetworkViewID::MakeSceneID(3)), 0);

  NetworkViewIDAllocator client;
  client.Reset(50, 100, 0, 5);
  client.AddBatch(3);
  client.AddBatch(7);
  EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocatedID(160)), 5);
  EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocatedID(200)), 0);
  ASSERT_EQ(client.GetAvailable().size(), 2u);
  EXPECT_EQ(client.GetAvailable()[1].first, 350);
  EXPECT_EQ(client.GetAvailable()[1].count, 50);

  NetworkViewIDAllocator empty;
  empty.Reset(0, 0, 0, -1);
  EXPECT_EQ(empty.FindOwner(NetworkViewID::MakeAllocatedID(3)), -1);
}

// One value of the table, written through the engine's stream.
struct Value {
  enum Kind { kBool, kChar, kShort, kInt, kFloat, kViewID, kString } kind;
  double number = 0;
  double previous = 0;
  std::string text;
  std::string previousText;
  NetworkViewID id;
  float maxDelta = 0.0f;

  Value(Kind inKind, double inNumber, double inPrevious, float inMaxDelta = 0.0f)
      : kind(inKind), number(inNumber), previous(inPrevious), maxDelta(inMaxDelta) {}
  Value(const NetworkViewID& inID) : kind(kViewID), id(inID) {}
  Value(const char* inText, const char* inPrevious) : kind(kString), text(inText), previousText(inPrevious) {}
};

const char* KindName(Value::Kind kind) {
  static const char* const kNames[] = {"bool", "char", "short", "int", "float", "viewid", "string"};
  return kNames[kind];
}

// The previous image of the values, in the stream's own slot layout.
std::vector<uint8_t> PreviousImage(const std::vector<Value>& values) {
  std::vector<uint8_t> image;
  auto put = [&](const void* bytes, size_t size) {
    image.insert(image.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  };
  for (const Value& v : values) {
    switch (v.kind) {
      case Value::kBool: {
        const uint8_t b = v.previous != 0;
        put(&b, 1);
        break;
      }
      case Value::kChar: {
        const char c = static_cast<char>(v.previous);
        put(&c, 1);
        break;
      }
      case Value::kShort: {
        const int16_t s = static_cast<int16_t>(v.previous);
        put(&s, 2);
        break;
      }
      case Value::kInt: {
        const int32_t i = static_cast<int32_t>(v.previous);
        put(&i, 4);
        break;
      }
      case Value::kFloat: {
        const float f = static_cast<float>(v.previous);
        put(&f, 4);
        break;
      }
      case Value::kViewID: {
        const NetworkViewID none;
        put(&none, sizeof(none));
        break;
      }
      case Value::kString: {
        const int32_t length = static_cast<int32_t>(v.previousText.size());
        put(&length, 4);
        put(v.previousText.data(), v.previousText.size());
        break;
      }
    }
  }
  return image;
}

void WriteAll(BitStream& stream, std::vector<Value>& values) {
  for (Value& v : values) {
    switch (v.kind) {
      case Value::kBool: {
        bool b = v.number != 0;
        stream.Serialize(b);
        break;
      }
      case Value::kChar: {
        char c = static_cast<char>(v.number);
        stream.Serialize(c);
        break;
      }
      case Value::kShort: {
        int16_t s = static_cast<int16_t>(v.number);
        stream.Serialize(s);
        break;
      }
      case Value::kInt: {
        int32_t i = static_cast<int32_t>(v.number);
        stream.Serialize(i);
        break;
      }
      case Value::kFloat: {
        float f = static_cast<float>(v.number);
        stream.Serialize(f, v.maxDelta);
        break;
      }
      case Value::kViewID:
        stream.Serialize(v.id);
        break;
      case Value::kString:
        stream.Serialize(v.text);
        break;
    }
  }
}

std::string ModelArgument(const Value& v) {
  std::string argument = KindName(v.kind);
  switch (v.kind) {
    case Value::kViewID:
      return argument + "=0,0,0";
    case Value::kString:
      return argument + "='" + v.previousText + "'";
    case Value::kFloat: {
      char text[40];
      std::snprintf(text, sizeof(text), "=%.9g", v.previous);
      return argument + text;
    }
    default:
      return argument + "=" + std::to_string(static_cast<long long>(v.previous));
  }
}

std::string ExpectedText(const Value& v, bool changed) {
  char text[64];
  switch (v.kind) {
    case Value::kFloat:
      std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(static_cast<float>(changed ? v.number : v.previous)));
      return text;
    case Value::kViewID:
      return std::to_string(v.id.m_LevelPrefix) + " " + std::to_string(v.id.m_ID) + " " + std::to_string(v.id.m_Type);
    case Value::kString:
      return changed ? v.text : v.previousText;
    case Value::kChar:
      return std::to_string(static_cast<int>(static_cast<uint8_t>(static_cast<char>(changed ? v.number : v.previous))));
    default:
      return std::to_string(static_cast<long long>(changed ? v.number : v.previous));
  }
}

TEST(NetworkBitStreamTest, ATableOfValuesAndDeltasReadsBackThroughTheModel) {
  std::vector<Value> values = {
      {Value::kBool, 1, 1},
      {Value::kChar, 'A', 'A'},
      {Value::kChar, 100, 7},
      {Value::kShort, -2, -2},
      {Value::kShort, 31000, 5},
      {Value::kInt, 123456789, 0},
      {Value::kInt, -1, -1},
      {Value::kFloat, 1.5, 1.0, 0.5f},     // within the tolerance: unchanged, stays 1.0
      {Value::kFloat, 1.5, 1.0, 0.0f},     // exact comparison: changed
      {Value::kFloat, 2.25, 2.25, 0.0f},   // equal
      {Value::kFloat, -0.75, 3.0, 1e-5f},  // changed
      {NetworkViewID{0, 4000, 0}},
      {"same", "same"},
      {"new text", "old"},
  };
  const std::vector<bool> changed = {false, false, true, false, true, true, false,
                                     false, true, false, true, true, false, true};
  const std::vector<uint8_t> previous = PreviousImage(values);
  netkit::BitStream wire;
  std::vector<uint8_t> newState;
  BitStream writer(wire, &newState, previous.data(), static_cast<int32_t>(previous.size()), false);
  WriteAll(writer, values);
  EXPECT_TRUE(writer.IsWritten());

  std::string arguments = "values 1 " + HexOf(wire);
  for (const Value& v : values) arguments += " " + ModelArgument(v);
  const std::vector<std::string> model = RunModel(arguments);
  ASSERT_EQ(model.size(), values.size() + 1);
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(model[i], ExpectedText(values[i], changed[i])) << "value " << i << " (" << KindName(values[i].kind) << ")";
  EXPECT_EQ(model.back(), "left " + std::to_string(wire.GetNumberOfBytesUsed() * 8 - wire.GetNumberOfBitsUsed()));

  // The reader with the same previous image ends with the writer's new image.
  wire.ResetReadPointer();
  std::vector<uint8_t> readState;
  BitStream reader(wire, &readState, previous.data(), static_cast<int32_t>(previous.size()), true);
  {
    bool b = false;
    char c1 = 0, c2 = 0;
    int16_t s1 = 0, s2 = 0;
    int32_t i1 = 0, i2 = 0;
    float f[4] = {};
    NetworkViewID id;
    std::string t1, t2;
    reader.Serialize(b);
    reader.Serialize(c1);
    reader.Serialize(c2);
    reader.Serialize(s1);
    reader.Serialize(s2);
    reader.Serialize(i1);
    reader.Serialize(i2);
    for (float& value : f) reader.Serialize(value, 0.0f);
    reader.Serialize(id);
    reader.Serialize(t1);
    reader.Serialize(t2);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 1.5f);
    EXPECT_EQ(id, (NetworkViewID{0, 4000, 0}));
    EXPECT_EQ(t2, "new text");
  }
  EXPECT_EQ(readState, newState);
}

TEST(NetworkBitStreamTest, AnInitialStateCodesEveryValueAgainstZero) {
  netkit::BitStream wire;
  std::vector<uint8_t> newState;
  BitStream writer(wire, &newState, nullptr, 0, false);
  int32_t zero = 0, seven = 7;
  bool flag = true;
  writer.Serialize(zero);
  writer.Serialize(seven);
  writer.Serialize(flag);
  // 0 | 1 and 32 bits of 7 | the bool's bit: 35 bits.
  EXPECT_EQ(wire.GetNumberOfBitsUsed(), 35u);
  EXPECT_EQ(newState.size(), 9u);
  EXPECT_EQ(RunModel("values 1 " + HexOf(wire) + " int int bool"),
            (std::vector<std::string>{"0", "7", "1", "left 5"}));
}

TEST(NetworkBitStreamTest, ALongTextArrivesCutAndAShortStreamClearsReadOk) {
  netkit::BitStream wire;
  BitStream writer(wire, false);
  std::string longText(5000, 'x');
  longText[4094] = 'y';
  writer.Serialize(longText);
  int32_t after = 42;
  writer.Serialize(after);
  wire.ResetReadPointer();
  BitStream reader(wire, true);
  std::string text;
  int32_t number = 0;
  reader.Serialize(text);
  reader.Serialize(number);
  EXPECT_EQ(text.size(), 4095u);
  EXPECT_EQ(text.back(), 'y');
  EXPECT_EQ(number, 42);
  EXPECT_TRUE(reader.IsReadOk());
  EXPECT_TRUE(reader.IsReading());
  EXPECT_FALSE(reader.IsWriting());

  // Cut in the middle of the second value: it keeps its value, read ok goes.
  netkit::BitStream cut;
  cut.Write(static_cast<uint32_t>(5));
  cut.Write(static_cast<uint8_t>(1));
  BitStream shortReader(cut, true);
  int32_t first = 0, second = 9;
  shortReader.Serialize(first);
  shortReader.Serialize(second);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 9);
  EXPECT_FALSE(shortReader.IsReadOk());
}

TEST(NetworkBitStreamTest, ADeltaReaderOutOfBitsTakesThePreviousValuesAndABoolEatsOnePreviousByte) {
  const uint8_t previousBytes[] = {1, 0x2A, 0, 0, 0};  // bool 1, int 42
  netkit::BitStream wire;
  wire.Write0();  // the bool: false
  std::vector<uint8_t> image;
  BitStream reader(wire, &image, previousBytes, 5, true);
  bool flag = true;
  int32_t number = 0;
  reader.Serialize(flag);
  reader.Serialize(number);
  EXPECT_FALSE(flag);
  EXPECT_EQ(number, 42);
  EXPECT_FALSE(reader.IsReadOk());
}

}  // namespace
}  // namespace network_stream_test
