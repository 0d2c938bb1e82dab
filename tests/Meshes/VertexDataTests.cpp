// Vertex data: stream layout, resizing in place and by channel copy, format conversions (against numpy),
// byte swapping, the stored form's rebuild and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Meshes/VertexData.h"

namespace {

// Channel masks hold one bit per channel number, so masks combine with | and 0xFF asks for all
// eight channels.
constexpr uint32_t kPosition = 1u << kShaderChannelVertex;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;

// Takes the values tightly packed, vertex after vertex, and spreads them out by the channel's
// stride, so interleaved neighbours are left alone. The channel must hold 4-byte floats, and
// values must have at least vertex count times dimension entries, because neither is checked here.
void FillChannel(VertexData& data, int channel, const std::vector<float>& values) {
  const StrideIterator it = data.MakeStrideIterator(channel);
  const uint32_t dimension = data.GetChannel(channel).dimension;
  for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
    std::memcpy(it.pointer + v * it.stride, &values[v * dimension], 4 * dimension);
}

// Gathers just this channel's bytes from each vertex and skips whatever lies between them in the
// stream. The result does not depend on stride or offset, so channels from differently laid out
// data can be compared directly.
std::vector<uint8_t> ChannelBytes(const VertexData& data, int channel) {
  const StrideIterator it = data.MakeStrideIterator(channel);
  const ChannelInfo& info = data.GetChannel(channel);
  const uint32_t size = GetChannelFormatSize(info.format) * info.dimension;
  std::vector<uint8_t> bytes;
  for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
    bytes.insert(bytes.end(), it.pointer + v * it.stride, it.pointer + v * it.stride + size);
  return bytes;
}

// Ten positions of 12 bytes fill 120 bytes, and rounding up to 16 puts the second stream at 128.
// Ten UVs of 8 bytes add 80, giving 208. A channel's offset counts from the start of its own
// stream, which is why the UV offset is 0 and not 128.
TEST(VertexDataLayout, SplitStreamsAlignEachBlockTo16) {
  VertexData data;
  ASSERT_TRUE(data.Resize(10, kPosition | kUV0, 0, kVertexStreamsSplitForDeformation, kDefaultChannelFormats));
  EXPECT_EQ(data.GetStream(0).offset, 0u);
  EXPECT_EQ(data.GetStream(0).stride, 12u);
  EXPECT_EQ(data.GetStream(1).offset, 128u);
  EXPECT_EQ(data.GetStream(1).stride, 8u);
  EXPECT_EQ(data.GetDataSize(), 208u);
  EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).stream, 1u);
  EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).offset, 0u);
}

TEST(VertexDataLayout, ChannelsOfOneStreamArePackedInChannelOrder) {
  VertexData data;
  ASSERT_TRUE(data.Resize(3, 0xFF, 0, kVertexStreamsSingle, kDefaultChannelFormats));
  // The sizes in channel order are 12, 12, 4, four UV sets of 8, and 16 for the tangent. Each
  // offset is the sum of the sizes before it: colour starts at 12 + 12 = 24, the tangent at 28 + 4
  // * 8 = 60.
  const uint8_t expected[8] = {0, 12, 24, 28, 36, 44, 52, 60};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(data.GetChannel(c).offset, expected[c]) << c;
  EXPECT_EQ(data.GetStream(0).stride, 76u);
  // 3 * 76 = 228 is not a multiple of 16, so this also pins down that the end of the last stream
  // is not padded.
  EXPECT_EQ(data.GetDataSize(), 3u * 76u);
}

TEST(VertexDataLayout, AChannelNoStreamHoldsIsDropped) {
  VertexData data;
  // The first field of a stream entry is the mask of channels it holds. Colour is requested below
  // but appears in no stream's mask, so the resize still succeeds and the channel's record ends up
  // all zero.
  const VertexStreamsLayout onlyPosition = {{kPosition, 0, 0, 0}};
  ASSERT_TRUE(data.Resize(4, kPosition | kColor, 0, onlyPosition, kDefaultChannelFormats));
  EXPECT_FALSE(data.HasChannel(kShaderChannelColor));
  EXPECT_EQ(data.GetChannelMask(), kPosition);
  const ChannelInfo zero = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&data.GetChannel(kShaderChannelColor), &zero, 4), 0);
}

TEST(VertexDataLayout, ResizingToZeroFreesTheBytesAndKeepsTheRecords) {
  VertexData data;
  ASSERT_TRUE(data.Resize(5, kPosition | kColor, 0, kVertexStreamsSingle, kDefaultChannelFormats));
  // A channel mask of 0 does not remove channels: those already present stay. With a count of 0
  // the buffer goes away, yet the colour record keeps its format and dimension for a later resize.
  ASSERT_TRUE(data.Resize(0, 0, 0, kVertexStreamsSingle, kDefaultChannelFormats));
  EXPECT_EQ(data.GetDataPtr(), nullptr);
  EXPECT_TRUE(data.HasChannel(kShaderChannelColor));
  EXPECT_EQ(data.GetChannel(kShaderChannelColor).dimension, 4u);
}

// Fills the stack below the caller's frame with a byte, so that what a later call leaves unwritten in
// its locals (a record's padding) differs from one call to the next.
[[gnu::noinline]] void ScribbleStack(uint8_t byte) {
  volatile uint8_t scratch[4096];
  for (uint8_t& b : const_cast<uint8_t(&)[4096]>(scratch)) b = byte;
}

// A resize to the layout the data already has (a read into a mesh of the same shape) keeps its buffer
// instead of allocating another and copying every channel over.
TEST(VertexDataLayout, ResizingToTheSameLayoutKeepsTheBuffer) {
  for (const VertexStreamsLayout& streams : {kVertexStreamsSingle, kVertexStreamsSplitForDeformation}) {
    VertexData data;
    ScribbleStack(0x11);
    ASSERT_TRUE(data.Resize(64, kPosition | kColor | kUV0, 0, streams, kDefaultChannelFormats));
    const uint8_t* before = data.GetDataPtr();
    // The byte differs from the one used before the first resize. Should Resize compare layout
    // records together with padding it never set, the two would look different here and the buffer
    // would be replaced, which the pointer check below would catch.
    ScribbleStack(0xEE);
    ASSERT_TRUE(data.Resize(64, kPosition | kColor | kUV0, 0, streams, kDefaultChannelFormats));
    EXPECT_EQ(data.GetDataPtr(), before);
  }
}

TEST(VertexDataLayout, GrowingOneStreamKeepsTheValuesAndZeroesTheRest) {
  VertexData data;
  ASSERT_TRUE(data.Resize(2, kPosition, 0, kVertexStreamsSingle, kDefaultChannelFormats));
  FillChannel(data, kShaderChannelVertex, {1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(data.Resize(4, 0, 0, kVertexStreamsSingle, kDefaultChannelFormats));
  // Position is the sole channel, so the buffer is a plain run of floats with stride 12 and can be
  // read without an iterator. The first 24 bytes are the old two vertices, the next 24 the added
  // ones.
  const auto* p = reinterpret_cast<const float*>(data.GetDataPtr());
  const float expected[12] = {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], expected[i]) << i;
}

TEST(VertexDataLayout, GrowingTwoStreamsMovesTheSecondStreamsValues) {
  VertexData data;
  ASSERT_TRUE(data.Resize(2, kPosition | kUV0, 0, kVertexStreamsSplitForDeformation, kDefaultChannelFormats));
  FillChannel(data, kShaderChannelTexCoord0, {0.25f, 0.5f, 0.75f, 1});
  // With two vertices the positions take 24 bytes and the UV stream starts at 32. With twenty they
  // take 240, already a multiple of 16, so the UVs must move from 32 to 240. Copying the old
  // buffer as one block would leave them among the positions.
  ASSERT_TRUE(data.Resize(20, 0, 0, kVertexStreamsSplitForDeformation, kDefaultChannelFormats));
  EXPECT_EQ(data.GetStream(1).offset, 240u);
  const StrideIterator uv = data.MakeStrideIterator(kShaderChannelTexCoord0);
  float got[4];
  std::memcpy(got, uv.pointer, 8);
  std::memcpy(got + 2, uv.pointer + uv.stride, 8);
  EXPECT_EQ(got[0], 0.25f);
  EXPECT_EQ(got[3], 1.0f);
}

TEST(VertexDataLayout, ALayoutPastTheThirtyTwoBitSizeIsRefused) {
  LogCapture log;
  VertexData data;
  ASSERT_TRUE(data.Resize(4, kPosition, 0, kVertexStreamsSingle, kDefaultChannelFormats));
  ChannelFormats wide;
  std::memcpy(wide, kDefaultChannelFormats, sizeof(wide));
  // 0xFFFFFFFF vertices of 76 bytes need about 326 billion bytes, far more than a 32-bit size can
  // hold. The refusal has to come before anything is changed: the checks below expect the old
  // count, mask and buffer to be intact.
  EXPECT_FALSE(data.Resize(0xFFFFFFFFu, 0xFF, 0, kVertexStreamsSingle, wide));
  EXPECT_TRUE(log.Contains("is too large"));
  EXPECT_EQ(data.GetVertexCount(), 4u);
  EXPECT_EQ(data.GetChannelMask(), kPosition);
  EXPECT_NE(data.GetDataPtr(), nullptr);
}

TEST(VertexDataCopy, TheCopyOwnsItsBytes) {
  VertexData data;
  ASSERT_TRUE(data.Resize(2, kPosition, 0, kVertexStreamsSingle, kDefaultChannelFormats));
  FillChannel(data, kShaderChannelVertex, {1, 2, 3, 4, 5, 6});
  VertexData copy(data);
  // Equal bytes alone would also hold for two objects sharing one buffer, where a write through
  // one would show in the other, so the pointers are compared as well.
  EXPECT_NE(copy.GetDataPtr(), data.GetDataPtr());
  EXPECT_EQ(ChannelBytes(copy, kShaderChannelVertex), ChannelBytes(data, kShaderChannelVertex));
}

struct ConversionCase {
  const char* name;
  int channel;
  // A ChannelFormat is the format number followed by the component count. In these tests 0 is a
  // 4-byte float, 1 a half, 2 an unsigned colour byte and 3 a signed byte, so {2, 4} is a
  // four-byte colour.
  ChannelFormat from;
  std::vector<float> values;  // in the source format's terms; bytes for Color and Byte
  ChannelFormat to;
  std::vector<uint8_t> expected;
};

// Yields the floats as they lie in memory on the host, which is the form the converted channel is
// compared in.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values) {
  std::vector<uint8_t> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

TEST(VertexDataConversion, MissingComponentsTakeOneForPositionWAndZeroElsewhere) {
  // Colour 0.5 gives 0.5 * 255 + 0.5 = 128, and -2 clamps to 0. Signed bytes scale by 127: 0.5
  // gives 64, -1 gives -127, stored as 0x81, and 2 clamps to 127. The absent w becomes 127,
  // meaning one, only when the format changes. Between equal formats the bytes are copied and the
  // rest zeroed, so the last case ends in 0, not 1.
  const ConversionCase cases[] = {
      {"float colour to bytes: alpha 0", kShaderChannelColor, {0, 3}, {1.0f, 0.5f, -2.0f}, {2, 4}, {255, 128, 0, 0}},
      {"float position to bytes: w is 127", kShaderChannelVertex, {0, 3}, {0.5f, -1.0f, 2.0f}, {3, 4}, {64, 0x81, 127, 127}},
      {"float uv to fewer components", kShaderChannelTexCoord0, {0, 3}, {0.25f, 0.5f, 0.75f}, {0, 2}, FloatBytes({0.25f, 0.5f})},
      {"float uv to more components", kShaderChannelTexCoord0, {0, 2}, {0.25f, 0.5f}, {0, 4}, FloatBytes({0.25f, 0.5f, 0, 0})},
      {"same format, more components: the extra bytes are zero", kShaderChannelVertex, {0, 3}, {1, 2, 3}, {0, 4}, FloatBytes({1, 2, 3, 0})},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    VertexData source;
    // The object is laid over the caller's memory as a single vertex with one channel. The cast is
    // needed because the call takes a mutable pointer, though the source is only read here.
    source.InitExternalChannel(const_cast<float*>(c.values.data()), 1, c.channel, c.from);
    // Sixteen bytes fit the largest case, four floats. The non-zero fill proves that expected
    // zeros were really written and not just left over.
    std::vector<uint8_t> out(16, 0xEE);
    VertexData destination;
    destination.InitExternalChannel(out.data(), 1, c.channel, c.to);
    VertexData::CopyChannels(1, 1u << c.channel, source, destination);
    out.resize(c.expected.size());
    EXPECT_EQ(out, c.expected);
    // The bytes belong to the vectors, so both objects must let go of them before their
    // destructors run.
    source.ForgetExternalData();
    destination.ForgetExternalData();
  }
}

TEST(VertexDataConversion, AnUnsupportedPairIsReportedAndLeavesTheChannel) {
  LogCapture log;
  // 0x3C00 is 1.0 as a half, so a conversion that did take place would write 255, 0, 0, 255 and
  // could not be mistaken for the untouched nines.
  uint16_t halves[4] = {0x3C00, 0, 0, 0x3C00};
  VertexData source;
  source.InitExternalChannel(halves, 1, kShaderChannelColor, {1, 4});
  uint8_t out[4] = {9, 9, 9, 9};
  VertexData destination;
  destination.InitExternalChannel(out, 1, kShaderChannelColor, {2, 4});
  VertexData::CopyChannels(1, kColor, source, destination);
  EXPECT_TRUE(log.Contains("Unsupported conversion of vertex formats"));
  EXPECT_EQ(out[0], 9);
  source.ForgetExternalData();
  destination.ForgetExternalData();
}

// Every half, colour and signed byte to float, and floats to colours and signed bytes, against numpy's
// own conversions.
TEST(VertexDataConversion, HalfColorAndByteConversionsEqualNumpys) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::vector<uint16_t> halves(65536);
  // Each element's index is its own bit pattern, so the whole range is covered, including
  // denormals, infinities and NaNs, and the script can rebuild the same sequence by counting.
  for (uint32_t i = 0; i < 65536; ++i) halves[i] = static_cast<uint16_t>(i);
  std::vector<float> fromHalf(65536);
  {
    VertexData source, destination;
    source.InitExternalChannel(halves.data(), 65536, kShaderChannelTexCoord0, {1, 1});
    destination.InitExternalChannel(fromHalf.data(), 65536, kShaderChannelTexCoord0, {0, 1});
    VertexData::CopyChannels(65536, kUV0, source, destination);
    source.ForgetExternalData();
    destination.ForgetExternalData();
  }
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  std::vector<float> fromColor(256), fromByte(256);
  // Pass 0 reads the 256 byte patterns as colours, pass 1 as signed bytes. One component on both
  // sides keeps the rules for missing components out of the result.
  for (int pass = 0; pass < 2; ++pass) {
    VertexData source, destination;
    source.InitExternalChannel(bytes.data(), 256, kShaderChannelTexCoord0, {static_cast<uint8_t>(pass == 0 ? 2 : 3), 1});
    destination.InitExternalChannel(pass == 0 ? fromColor.data() : fromByte.data(), 256, kShaderChannelTexCoord0, {0, 1});
    VertexData::CopyChannels(256, kUV0, source, destination);
    source.ForgetExternalData();
    destination.ForgetExternalData();
  }
  std::vector<float> samples;
  // 2401 samples in steps of 0.001 from -1.2 to 1.2, running past both ends of the range so that
  // clamping is exercised too.
  for (int i = -1200; i <= 1200; ++i) samples.push_back(static_cast<float>(i) / 1000.0f);
  std::vector<uint8_t> toColor(samples.size()), toByte(samples.size());
  for (int pass = 0; pass < 2; ++pass) {
    VertexData source, destination;
    source.InitExternalChannel(samples.data(), static_cast<uint32_t>(samples.size()), kShaderChannelTexCoord0, {0, 1});
    destination.InitExternalChannel(pass == 0 ? toColor.data() : toByte.data(), static_cast<uint32_t>(samples.size()),
                                    kShaderChannelTexCoord0, {static_cast<uint8_t>(pass == 0 ? 2 : 3), 1});
    VertexData::CopyChannels(static_cast<uint32_t>(samples.size()), kUV0, source, destination);
    source.ForgetExternalData();
    destination.ForgetExternalData();
  }
  // Floats travel as hex of their raw bytes, so no decimal printing can round them. The script
  // picks the six lines by position and decodes floats as little-endian, so the order here and the
  // indices there must change together.
  std::string input = python_reference::ToHex(reinterpret_cast<const unsigned char*>(fromHalf.data()), fromHalf.size() * 4) + "\n" +
                      python_reference::ToHex(reinterpret_cast<const unsigned char*>(fromColor.data()), 1024) + "\n" +
                      python_reference::ToHex(reinterpret_cast<const unsigned char*>(fromByte.data()), 1024) + "\n" +
                      python_reference::ToHex(reinterpret_cast<const unsigned char*>(samples.data()), samples.size() * 4) + "\n" +
                      python_reference::ToHex(toColor.data(), toColor.size()) + "\n" +
                      python_reference::ToHex(toByte.data(), toByte.size()) + "\n";
  // Halves must match bit for bit, except that a NaN need only be a NaN. Signed bytes divide by
  // 127 without clamping, so -128 becomes slightly less than -1. In the other direction both
  // formats add 0.5 and round down, so -0.5 becomes floor(-63.5 + 0.5) = -63, while 0.5 becomes
  // 64.
  const char* script = R"PY(
import sys, numpy as np
lines = [bytes.fromhex(l.strip()) for l in sys.stdin]
half = np.frombuffer(lines[0], dtype='<f4')
want = np.arange(65536, dtype=np.uint16).view(np.float16).astype(np.float32)
ok_half = np.array_equal(half.view(np.uint32)[~np.isnan(want)], want.view(np.uint32)[~np.isnan(want)]) and np.all(np.isnan(half[np.isnan(want)]))
color = np.frombuffer(lines[1], dtype='<f4')
ok_color = np.array_equal(color, (np.arange(256, dtype=np.float32) / np.float32(255)).astype(np.float32))
byte = np.frombuffer(lines[2], dtype='<f4')
ok_byte = np.array_equal(byte, np.arange(256).astype(np.uint8).view(np.int8).astype(np.float32) * np.float32(1.0 / 127))
samples = np.frombuffer(lines[3], dtype='<f4')
to_color = np.frombuffer(lines[4], dtype=np.uint8)
want_color = np.trunc(np.clip(samples, 0, 1) * np.float32(255) + np.float32(0.5)).astype(np.uint8)
ok_to_color = np.array_equal(to_color, want_color)
to_byte = np.frombuffer(lines[5], dtype=np.uint8).view(np.int8)
clipped = np.clip(samples, -1, 1)
want_byte = np.where(clipped >= 1, 127, np.floor(clipped * np.float32(127) + np.float32(0.5))).astype(np.int8)
ok_to_byte = np.array_equal(to_byte, want_byte)
print(ok_half, ok_color, ok_byte, ok_to_color, ok_to_byte)
)PY";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input, &lines));
  ASSERT_EQ(lines.size(), 1u);
  // One flag per conversion, in the order half, colour and byte to float, then float to colour and
  // to byte, so the place of a False names the conversion that differs.
  EXPECT_EQ(lines[0], "True True True True True");
}

TEST(VertexDataByteSwap, SwapsFloatAndHalfComponentsOnlyAndTwiceRestores) {
  VertexData data;
  ChannelFormats formats;
  std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
  // Four halves take 8 bytes, so a vertex is position at 0, normal at 12 and colour at 20, 24
  // bytes in all. The byte checks below rely on these offsets.
  formats[kShaderChannelNormal] = {1, 4};
  ASSERT_TRUE(data.Resize(2, kPosition | 2u | kColor, 0, kVertexStreamsSingle, formats));
  // Each byte holds its own index, so any move is visible: after the swap byte 0 holds 3 and byte
  // 12 holds 13.
  for (uint32_t i = 0; i < data.GetDataSize(); ++i) data.GetDataPtr()[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> before(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
  data.ByteSwap();
  const uint8_t* p = data.GetDataPtr();
  EXPECT_EQ(p[0], before[3]);  // position x reversed
  EXPECT_EQ(p[12], before[13]);  // half normal x reversed
  EXPECT_EQ(p[20], before[20]);  // colour untouched
  data.ByteSwap();
  // p was taken before the second swap, so this also relies on ByteSwap working in place.
  EXPECT_EQ(std::vector<uint8_t>(p, p + data.GetDataSize()), before);
}

TEST(VertexDataStored, ChannelListsOfZeroSixAndEightRecordsWiden) {
  LogCapture log;
  ChannelInfo widened[8];
  // With no records only the mask is translated: bits 0 to 4 stay, bits 5 and 6 are cleared and
  // bit 7, the tangent, is set.
  EXPECT_EQ(WidenStoredChannels(0x7F, nullptr, 0, widened), 0x9Fu);
  ChannelInfo six[6] = {{0, 0, 0, 3}, {0, 12, 0, 3}, {0, 24, 2, 1}, {0, 28, 0, 2}, {0, 36, 0, 2}, {0, 44, 0, 4}};
  // In a six-record list the tangent comes last, at index 5. Widening moves it to slot 7 and
  // leaves the third and fourth UV sets with dimension 0, while the mask comes back unchanged.
  EXPECT_EQ(WidenStoredChannels(0xBF, six, 6, widened), 0xBFu);
  EXPECT_EQ(widened[kShaderChannelColor].dimension, 4u);
  EXPECT_EQ(widened[kShaderChannelTangent].offset, 44u);
  EXPECT_EQ(widened[kShaderChannelTexCoord2].dimension, 0u);
  EXPECT_EQ(widened[kShaderChannelTexCoord3].dimension, 0u);
  // A count of five matches no known list, so the returned mask is 0 and the count is logged.
  EXPECT_EQ(WidenStoredChannels(0x01, six, 5, widened), 0u);
  EXPECT_TRUE(log.Contains("Unknown shader channel count"));
}

TEST(VertexDataStored, RecordsNamingImpossibleLayoutsEmptyTheVertexData) {
  // Fields are stream, offset, format and dimension. The records name format 4, dimension 5 and
  // stream 4 in turn, with ordinary values elsewhere, so each refusal has a single cause.
  const ChannelInfo bad[] = {{0, 0, 4, 3}, {0, 0, 0, 5}, {4, 0, 0, 3}};
  for (const ChannelInfo& record : bad) {
    // A fresh capture per record keeps one record's message from satisfying the check for the
    // next.
    LogCapture log;
    VertexData data;
    ChannelInfo channels[8] = {};
    channels[0] = record;
    data.SetStoredChannels(1, 3, channels);
    EXPECT_FALSE(data.RebuildStreamsFromChannels(1));
    EXPECT_TRUE(log.Contains("Corrupt vertex data"));
    // Storing the records does not reject them; the rebuild does. It then drops both count and
    // mask, so later loops over vertices or channels find nothing to visit.
    EXPECT_EQ(data.GetVertexCount(), 0u);
    EXPECT_EQ(data.GetChannelMask(), 0u);
  }
}

TEST(VertexDataStored, ChannelsWithoutDimensionsTakeTheDefaultLayoutOfTheMask) {
  VertexData data;
  ChannelInfo channels[8] = {};
  data.SetStoredChannels(kPosition | kColor, 2, channels);
  // The mask names two channels but their records are all zero, so the formats come from the
  // defaults: 12 bytes of position, then 4 of colour, for a stride of 16.
  ASSERT_TRUE(data.RebuildStreamsFromChannels(kPosition | kColor));
  EXPECT_EQ(data.GetChannel(kShaderChannelColor).format, kChannelFormatColor);
  EXPECT_EQ(data.GetChannel(kShaderChannelColor).offset, 12u);
  EXPECT_EQ(data.GetStream(0).stride, 16u);
}

TEST(VertexDataLayoutFunctions, DefaultLayoutPacksTheMaskInStreamZero) {
  ChannelInfo channels[8] = {};
  // 0x8D has bits 0, 2, 3 and 7 set: position at 0, colour at 12, the first UV set at 16 and the
  // tangent at 24, 40 bytes in total. The normal is not in the mask, so its dimension stays 0.
  EXPECT_EQ(BuildDefaultChannelLayout(0x8D, kDefaultChannelFormats, channels), 12u + 4u + 8u + 16u);
  EXPECT_EQ(channels[kShaderChannelTangent].offset, 24u);
  EXPECT_EQ(channels[kShaderChannelNormal].dimension, 0u);
  EXPECT_EQ(BuildDefaultChannelLayout(0, kDefaultChannelFormats, channels), 0u);
  uint8_t offsets[8] = {};
  // 0x0D is the same mask without the tangent, so the total stops at 12 + 4 + 8 = 24.
  EXPECT_EQ(ComputeChannelOffsets(0x0D, kDefaultChannelFormats, offsets), 24u);
  EXPECT_EQ(offsets[kShaderChannelTexCoord0], 16u);
}

}  // namespace
