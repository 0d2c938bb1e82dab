// The streamed back ends on a class with every field kind: the writer's bytes against an independent
// Python writer, the native reader on those bytes, the swapped reader on the big-endian twin, and a
// round trip over blocks small enough that values straddle block ends.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

// Stored as two 4-byte values, then the label as a length word, its characters and padding. A
// label of "solo!" gives 4 + 4 + 4 + 5 + 3 = 20 bytes, so the next value always starts on a 4-byte
// boundary.
struct Nested {
  int32_t id = 0;
  float weight = 0;
  EngineString label;

  static const char* GetTypeString() { return "Nested"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(weight, "weight");
    transfer.Transfer(label, "label");
    // Adds nothing after a padded string, but it belongs to the layout: the Python writer aligns
    // at the same point in its own nested().
    transfer.Align();
  }
};

// One field for each kind of value the streams handle. The declaration order has no effect on the
// bytes; the order of calls in Transfer does, and it has to match kPythonWriter and the keys
// ToJson emits. A new field therefore needs a change in Transfer, MakeSample, ExpectAllKindsEqual,
// ToJson and the Python script.
struct AllKinds {
  bool flag = false;
  char letter = 0;
  int8_t tiny = 0;
  uint8_t byte = 0;
  int16_t shortValue = 0;
  uint16_t ushortValue = 0;
  int32_t intValue = 0;
  uint32_t uintValue = 0;
  int64_t longValue = 0;
  uint64_t ulongValue = 0;
  float floatValue = 0;
  double doubleValue = 0;
  EngineString name;
  dynamic_array<int32_t> numbers;
  std::vector<float> samples;
  dynamic_array<EngineString> words;
  dynamic_array<uint8_t> blob;
  std::map<EngineString, int32_t> counts;
  std::map<int32_t, Nested> byID;
  Nested single;
  dynamic_array<Nested> nestedList;
  PPtr<Object> target;
  dynamic_array<PPtr<Object>> targets;
  dynamic_array<uint8_t> payload;  // typeless
  StreamingInfo stream;

  static const char* GetTypeString() { return "AllKinds"; }

  // The same body serves writing and reading, so both directions visit the fields in one order.
  // Names are passed along, but the Python writer puts no names in the stream, so only the order
  // and width of the values identify a field.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // The four one-byte values fill bytes 0 to 3 and the two 16-bit values bytes 4 to 7, which
    // puts the 32-bit values at 8 without any padding.
    transfer.Transfer(flag, "flag");
    transfer.Transfer(letter, "letter");
    transfer.Transfer(tiny, "tiny");
    transfer.Transfer(byte, "byte");
    transfer.Transfer(shortValue, "shortValue");
    transfer.Transfer(ushortValue, "ushortValue");
    transfer.Transfer(intValue, "intValue");
    transfer.Transfer(uintValue, "uintValue");
    transfer.Transfer(longValue, "longValue");
    transfer.Transfer(ulongValue, "ulongValue");
    transfer.Transfer(floatValue, "floatValue");
    // Values are packed without natural alignment: this double occupies bytes 36 to 43, directly
    // after the float at 32.
    transfer.Transfer(doubleValue, "doubleValue");
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(numbers, "numbers");
    transfer.Transfer(samples, "samples");
    transfer.Transfer(words, "words");
    transfer.Transfer(blob, "blob");
    // The byte array can end off a 4-byte boundary. The sample's five bytes are followed by three
    // zero bytes before the count of the map.
    transfer.Align();
    transfer.Transfer(counts, "counts");
    transfer.Align();
    transfer.Transfer(byID, "byID");
    transfer.Transfer(single, "single");
    transfer.Transfer(nestedList, "nestedList");
    // A reference takes 12 bytes in the expected stream: the 32-bit instance ID, then a 64-bit
    // zero.
    transfer.Transfer(target, "target");
    transfer.Transfer(targets, "targets");
    // A local holds the count because it travels both ways: a writer stores the current payload
    // size, a reader overwrites it with the stored one.
    uint32_t size = static_cast<uint32_t>(payload.size());
    transfer.TransferTypeless(size, "payload");
    // Has to happen between the count and the data: the storage must already hold size bytes when
    // data() is taken on the next line. When writing, the payload is left untouched.
    if constexpr (TransferFunction::IsReading()) payload.resize_initialized(size);
    transfer.TransferTypelessData(size, payload.data());
    transfer.TransferStreamingInfo("stream", stream);
  }
};

Nested MakeNested(int32_t id, float weight, const char* label) {
  Nested n;
  n.id = id;
  n.weight = weight;
  n.label = label;
  return n;
}

AllKinds MakeSample() {
  AllKinds v;
  v.flag = true;
  v.letter = 'Q';
  // Negative values here and large unsigned ones below show up sign errors: 0xBEEF is 48879, which
  // a signed 16-bit read would turn into -16657.
  v.tiny = -100;
  v.byte = 0xC8;
  v.shortValue = -12345;
  v.ushortValue = 0xBEEF;
  v.intValue = -2000000000;
  v.uintValue = 0xDEADBEEF;
  v.longValue = -0x123456789ABCLL;
  v.ulongValue = 0xFEDCBA9876543210ULL;
  v.floatValue = -1.5e-3f;
  v.doubleValue = 6.02214076e23;
  v.name = "hello";
  for (int32_t n : {7, -1, 0x7FFFFFFF, 42}) v.numbers.push_back(n);
  v.samples = {0.25f, -8.0f, 3.14159274f};
  // Lengths 0, 1, 3, 4 and 5 take 4, 8, 8, 8 and 12 bytes with their length words, covering both
  // padded strings and ones that end exactly on a boundary.
  for (const char* w : {"", "a", "abc", "abcd", "abcde"}) v.words.push_back(w);
  for (uint8_t b : {1, 2, 3, 250, 255}) v.blob.push_back(b);
  // Given out of order on purpose of the map's sorting: the stream holds alpha, mid, zeta. The
  // Python writer sorts by UTF-8 bytes, so both orders must agree for the byte comparison to hold.
  v.counts = {{"zeta", 26}, {"alpha", 1}, {"mid", -5}};
  v.byID = {{9, MakeNested(9, 0.5f, "nine")}, {-3, MakeNested(-3, 2.0f, "")}};
  v.single = MakeNested(77, -0.125f, "solo!");
  v.nestedList.push_back(MakeNested(1, 1.0f, "x"));
  v.nestedList.push_back(MakeNested(2, 2.5f, "long label text"));
  v.target = PPtr<Object>(1234);
  v.targets.push_back(PPtr<Object>(0));
  // Zero, negative and positive IDs are all present, so the sign of the stored 32-bit value
  // matters.
  v.targets.push_back(PPtr<Object>(-20002));
  v.targets.push_back(PPtr<Object>(5));
  for (uint8_t b : {9, 8, 7, 6, 5, 4, 3}) v.payload.push_back(b);
  v.stream.offset = 4096;
  v.stream.size = 123456;
  v.stream.path = "archive:/CAB-1/data.resS";
  return v;
}

// Floats are compared exactly, without a tolerance, because a stream copies their bits and nothing
// is rounded.
void ExpectNestedEqual(const Nested& a, const Nested& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.weight, b.weight);
  EXPECT_EQ(a.label, b.label);
}

// The size checks are ASSERTs so that a mismatch leaves this function before a loop indexes past
// the shorter container. They end only this helper; the calling test runs on.
void ExpectAllKindsEqual(const AllKinds& a, const AllKinds& b) {
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.letter, b.letter);
  EXPECT_EQ(a.tiny, b.tiny);
  EXPECT_EQ(a.byte, b.byte);
  EXPECT_EQ(a.shortValue, b.shortValue);
  EXPECT_EQ(a.ushortValue, b.ushortValue);
  EXPECT_EQ(a.intValue, b.intValue);
  EXPECT_EQ(a.uintValue, b.uintValue);
  EXPECT_EQ(a.longValue, b.longValue);
  EXPECT_EQ(a.ulongValue, b.ulongValue);
  EXPECT_EQ(a.floatValue, b.floatValue);
  EXPECT_EQ(a.doubleValue, b.doubleValue);
  EXPECT_EQ(a.name, b.name);
  ASSERT_EQ(a.numbers.size(), b.numbers.size());
  for (size_t i = 0; i < a.numbers.size(); ++i) EXPECT_EQ(a.numbers[i], b.numbers[i]);
  EXPECT_EQ(a.samples, b.samples);
  ASSERT_EQ(a.words.size(), b.words.size());
  for (size_t i = 0; i < a.words.size(); ++i) EXPECT_EQ(a.words[i], b.words[i]);
  ASSERT_EQ(a.blob.size(), b.blob.size());
  for (size_t i = 0; i < a.blob.size(); ++i) EXPECT_EQ(a.blob[i], b.blob[i]);
  EXPECT_EQ(a.counts, b.counts);
  ASSERT_EQ(a.byID.size(), b.byID.size());
  // One loop condition serves both iterators, which is valid only because the sizes were just
  // found equal.
  for (auto ia = a.byID.begin(), ib = b.byID.begin(); ia != a.byID.end(); ++ia, ++ib) {
    EXPECT_EQ(ia->first, ib->first);
    ExpectNestedEqual(ia->second, ib->second);
  }
  ExpectNestedEqual(a.single, b.single);
  ASSERT_EQ(a.nestedList.size(), b.nestedList.size());
  for (size_t i = 0; i < a.nestedList.size(); ++i) ExpectNestedEqual(a.nestedList[i], b.nestedList[i]);
  EXPECT_EQ(a.target.GetInstanceID(), b.target.GetInstanceID());
  ASSERT_EQ(a.targets.size(), b.targets.size());
  for (size_t i = 0; i < a.targets.size(); ++i) EXPECT_EQ(a.targets[i].GetInstanceID(), b.targets[i].GetInstanceID());
  ASSERT_EQ(a.payload.size(), b.payload.size());
  for (size_t i = 0; i < a.payload.size(); ++i) EXPECT_EQ(a.payload[i], b.payload[i]);
  EXPECT_EQ(a.stream.offset, b.stream.offset);
  EXPECT_EQ(a.stream.size, b.stream.size);
  EXPECT_EQ(a.stream.path, b.stream.path);
}

// The sample as JSON for the Python writer. Floats are printed with enough digits to round-trip.
std::string ToJson(const AllKinds& v) {
  char buffer[256];
  std::string json = "{";
  // Always ends with a comma, so a further member has to follow the last call.
  auto number = [&](const char* key, const char* text) { json += std::string("\"") + key + "\":" + text + ","; };
  // Puts quotes around the text but escapes nothing. Sample strings, and the letter below, must
  // stay free of quotes, backslashes and control characters, or the JSON will not parse.
  auto str = [](const EngineString& s) { return "\"" + std::string(s.view()) + "\""; };
  number("flag", v.flag ? "true" : "false");
  json += std::string("\"letter\":\"") + v.letter + "\",";
  // The comma operator guarantees that the buffer is filled before number() reads it. The shared
  // buffer is reused by every line like this one.
  std::snprintf(buffer, sizeof(buffer), "%d", v.tiny), number("tiny", buffer);
  std::snprintf(buffer, sizeof(buffer), "%u", v.byte), number("byte", buffer);
  std::snprintf(buffer, sizeof(buffer), "%d", v.shortValue), number("short", buffer);
  std::snprintf(buffer, sizeof(buffer), "%u", v.ushortValue), number("ushort", buffer);
  std::snprintf(buffer, sizeof(buffer), "%d", v.intValue), number("int", buffer);
  std::snprintf(buffer, sizeof(buffer), "%u", v.uintValue), number("uint", buffer);
  std::snprintf(buffer, sizeof(buffer), "%" PRId64, v.longValue), number("long", buffer);
  std::snprintf(buffer, sizeof(buffer), "%" PRIu64, v.ulongValue), number("ulong", buffer);
  // Nine significant digits identify any float and seventeen any double, so Python packs the same
  // bits the C++ object holds.
  std::snprintf(buffer, sizeof(buffer), "%.9g", v.floatValue), number("float", buffer);
  std::snprintf(buffer, sizeof(buffer), "%.17g", v.doubleValue), number("double", buffer);
  json += "\"name\":" + str(v.name) + ",";
  json += "\"numbers\":[";
  for (size_t i = 0; i < v.numbers.size(); ++i) json += (i ? "," : "") + std::to_string(v.numbers[i]);
  json += "],\"samples\":[";
  for (size_t i = 0; i < v.samples.size(); ++i) {
    std::snprintf(buffer, sizeof(buffer), "%s%.9g", i ? "," : "", v.samples[i]);
    json += buffer;
  }
  json += "],\"words\":[";
  for (size_t i = 0; i < v.words.size(); ++i) json += (i ? "," : "") + str(v.words[i]);
  json += "],\"blob\":[";
  for (size_t i = 0; i < v.blob.size(); ++i) json += (i ? "," : "") + std::to_string(v.blob[i]);
  json += "],\"counts\":{";
  bool first = true;
  // The statement after the comma is still part of the loop body, so only the first entry goes
  // without a leading comma.
  for (const auto& [key, value] : v.counts) json += (first ? "" : ",") + str(key) + ":" + std::to_string(value), first = false;
  auto nested = [&](const Nested& n) {
    std::snprintf(buffer, sizeof(buffer), "{\"id\":%d,\"weight\":%.9g,\"label\":", n.id, n.weight);
    return std::string(buffer) + str(n.label) + "}";
  };
  json += "},\"byID\":[";
  first = true;
  // Written as [key, value] pairs, since JSON object keys are strings and these keys must reach
  // Python as integers for its numeric sort and packing.
  for (const auto& [key, value] : v.byID) json += (first ? "[" : ",[") + std::to_string(key) + "," + nested(value) + "]", first = false;
  json += "],\"single\":" + nested(v.single) + ",\"nestedList\":[";
  for (size_t i = 0; i < v.nestedList.size(); ++i) json += (i ? "," : "") + nested(v.nestedList[i]);
  json += "],\"target\":" + std::to_string(v.target.GetInstanceID()) + ",\"targets\":[";
  for (size_t i = 0; i < v.targets.size(); ++i) json += (i ? "," : "") + std::to_string(v.targets[i].GetInstanceID());
  json += "],\"payload\":[";
  for (size_t i = 0; i < v.payload.size(); ++i) json += (i ? "," : "") + std::to_string(v.payload[i]);
  json += "],\"stream\":{\"offset\":" + std::to_string(v.stream.offset) + ",\"size\":" + std::to_string(v.stream.size) +
          ",\"path\":" + str(v.stream.path) + "}}";
  return json;
}

// The stream layout written out by hand with struct: a little-endian and a big-endian line of hex.
const char* kPythonWriter = R"PY(
import json, struct, sys
v = json.loads(sys.stdin.read())

def encode(order):
    out = bytearray()
    def put(fmt, *values):
        out.extend(struct.pack(order + fmt, *values))
    def align():
        while len(out) % 4:
            out.append(0)
    def string(text):
        # Every string is padded to 4 bytes, also a map key or a container element.
        data = text.encode('utf-8')
        put('i', len(data))
        out.extend(data)
        align()
    def nested(n):
        put('i', n['id']); put('f', n['weight']); string(n['label']); align()
    def reference(instance_id):
        put('i', instance_id); put('q', 0)
    put('?', v['flag']); put('c', v['letter'].encode()); put('b', v['tiny']); put('B', v['byte'])
    put('h', v['short']); put('H', v['ushort'])
    put('i', v['int']); put('I', v['uint']); put('q', v['long']); put('Q', v['ulong'])
    put('f', v['float']); put('d', v['double'])
    string(v['name']); align()
    put('i', len(v['numbers']))
    for n in v['numbers']: put('i', n)
    put('i', len(v['samples']))
    for s in v['samples']: put('f', s)
    put('i', len(v['words']))
    for w in v['words']:
        string(w); align()
    put('i', len(v['blob'])); out.extend(bytes(v['blob'])); align()
    put('i', len(v['counts']))
    for key in sorted(v['counts'], key=lambda k: k.encode('utf-8')):
        string(key); put('i', v['counts'][key])
    align()
    entries = sorted(v['byID'], key=lambda e: e[0])
    put('i', len(entries))
    for key, n in entries:
        put('i', key); nested(n)
    nested(v['single'])
    put('i', len(v['nestedList']))
    for n in v['nestedList']: nested(n)
    reference(v['target'])
    put('i', len(v['targets']))
    for t in v['targets']: reference(t)
    put('i', len(v['payload'])); out.extend(bytes(v['payload'])); align()
    put('I', v['stream']['offset']); put('I', v['stream']['size']); string(v['stream']['path']); align()
    return out.hex()

print(encode('<'))
print(encode('>'))
)PY";

// Supplies each test with the sample and its two expected streams. GoogleTest builds a new fixture
// per test, so the Python writer runs again for each one.
class StreamedTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    std::vector<std::string> lines;
    // A fatal failure here or on the next line keeps the test body from running, so no test
    // compares against empty expected bytes.
    ASSERT_TRUE(python_reference::Run(kPythonWriter, ToJson(sample), &lines));
    ASSERT_EQ(lines.size(), 2u);
    // The script prints the little-endian stream first and the big-endian one second; swapping its
    // print calls would swap these two.
    littleEndian = FromHex(lines[0]);
    bigEndian = FromHex(lines[1]);
  }

  // Initialized during construction, before SetUp passes it to ToJson.
  AllKinds sample = MakeSample();
  std::vector<uint8_t> littleEndian;
  std::vector<uint8_t> bigEndian;
};

// Compares the whole stream, so padding bytes, map order and the zero half of references count as
// much as the values.
TEST_F(StreamedTransfer, WriterProducesTheBytesOfAnIndependentWriter) {
  EXPECT_EQ(WriteStream(sample), littleEndian);
}

// Block sizes (multiples of 4, as alignment needs) from smaller than most values to larger than the
// whole stream.
TEST_F(StreamedTransfer, NativeReaderReadsTheIndependentBytesAtEveryBlockSize) {
  // With blocks of 4, the 64-bit value at offset 16 is spread over two blocks; with 4096 the
  // reader can take it from one.
  for (uint64_t blockSize : {4u, 12u, 16u, 64u, 100u, 4096u}) {
    SCOPED_TRACE(blockSize);
    AllKinds read;
    const ReadOutcome outcome = ReadStream<StreamedReader>(littleEndian, read, 0, blockSize);
    EXPECT_FALSE(outcome.failed);
    // Ending exactly at the last byte shows that no field was read too short or too long, even if
    // the values happen to match.
    EXPECT_EQ(outcome.position, littleEndian.size());
    ExpectAllKindsEqual(read, sample);
    // Arrays that had no storage were allocated under the reader's label.
    EXPECT_EQ(read.numbers.label(), kMemTempAlloc);
    EXPECT_EQ(read.nestedList.label(), kMemTempAlloc);
  }
}

TEST_F(StreamedTransfer, SwappedReaderReadsTheBigEndianBytes) {
  // With blocks of 8, the double at bytes 36 to 43 crosses the block end at 40, so its halves come
  // from different blocks and still have to be reversed as one value.
  for (uint64_t blockSize : {8u, 64u, 4096u}) {
    SCOPED_TRACE(blockSize);
    AllKinds read;
    const ReadOutcome outcome = ReadStream<SwappedStreamedReader>(bigEndian, read, 0, blockSize);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, bigEndian.size());
    ExpectAllKindsEqual(read, sample);
  }
}

// A reader overwrites what the object held: longer containers shrink to the stored count.
TEST_F(StreamedTransfer, ReadingReplacesPreviousContents) {
  AllKinds read = MakeSample();
  // Numbers grows from 4 to 14 entries and words from 5 to 15, so a reader that appended or kept a
  // tail would fail the size checks.
  for (int i = 0; i < 10; ++i) read.numbers.push_back(i), read.words.push_back("extra");
  // The key is absent from the stream, so the map comparison fails if the reader merges into the
  // old map instead of replacing it.
  read.counts["stale"] = 3;
  read.samples.assign(40, 1.0f);
  // The opposite case to the arrays above: the size has to grow from 0 to 5 while the capacity has
  // to drop from 64 to 5.
  read.blob.clear();
  read.blob.reserve(64);  // room beyond the stored count is given back too
  ReadStream<StreamedReader>(littleEndian, read, 0, 32);
  ExpectAllKindsEqual(read, sample);
  // Equal contents alone would not show spare room, so capacity is checked separately: here it
  // must be exactly 4, the stored count.
  EXPECT_EQ(read.numbers.capacity(), sample.numbers.size());
  EXPECT_EQ(read.words.capacity(), sample.words.size());
  EXPECT_EQ(read.samples.capacity(), sample.samples.size());
  EXPECT_EQ(read.blob.capacity(), sample.blob.size());
}

}  // namespace
