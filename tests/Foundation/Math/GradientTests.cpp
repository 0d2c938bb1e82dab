// Gradient construction, serialized layout and load repair, and the optimised lookup table against an
// integer reference written in Python from the table's definition.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Math/TransferFakes.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Utilities/PythonReference.h"

namespace {

using transfer_fakes::ByteReader;
using transfer_fakes::ByteWriter;
using transfer_fakes::RecordingTransfer;

// Checks a gradient's defaults, its 68-byte stream in both byte orders, the repair of key counts
// on reading, and the lookup table built from it. Randomly filled gradients feed most of the
// tests; the transfer tests compare whole objects byte for byte, while the table test sends its
// cases to a Python script as text and compares the printed lines. Every key slot gets random
// contents, including those beyond the counts, so a change to an unused slot shows up as well. The
// counts drawn here lie between 2 and 8, which reading leaves alone, and the times are not sorted.
Gradient RandomGradient(std::mt19937& rng) {
  Gradient g;
  std::uniform_int_distribution<int> byte(0, 255);
  // C++ does not fix the order in which these four arguments are evaluated, so one seed may give
  // different channels under different compilers. The tests only compare values drawn within the
  // same run.
  for (ColorRGBA32& key : g.m_Keys)
    key = ColorRGBA32(uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)));
  std::uniform_int_distribution<int> time(0, 65535);
  for (int i = 0; i < Gradient::kMaxKeys; ++i) {
    g.m_ColorTimes[i] = uint16_t(time(rng));
    g.m_AlphaTimes[i] = uint16_t(time(rng));
  }
  g.m_NumColorKeys = uint8_t(std::uniform_int_distribution<int>(2, 8)(rng));
  g.m_NumAlphaKeys = uint8_t(std::uniform_int_distribution<int>(2, 8)(rng));
  return g;
}

// Covers the whole object, so slots beyond the key counts must match too, as must any padding
// bytes.
bool SameBytes(const Gradient& a, const Gradient& b) { return std::memcmp(&a, &b, sizeof(Gradient)) == 0; }

TEST(Gradient, DefaultIsOpaqueWhiteOverTheWholeRange) {
  const Gradient g;
  EXPECT_EQ(g.m_Keys[0], ColorRGBA32(255, 255, 255, 255));
  EXPECT_EQ(g.m_Keys[1], ColorRGBA32(255, 255, 255, 255));
  for (int i = 2; i < 8; ++i) EXPECT_EQ(g.m_Keys[i], ColorRGBA32(0, 0, 0, 0)) << i;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(g.m_ColorTimes[i], i == 1 ? 65535 : 0) << i;
    EXPECT_EQ(g.m_AlphaTimes[i], i == 1 ? 65535 : 0) << i;
  }
  EXPECT_EQ(g.m_NumColorKeys, 2);
  EXPECT_EQ(g.m_NumAlphaKeys, 2);
}

TEST(GradientTransfer, VisitsTheFieldsInSerializedOrder) {
  Gradient g;
  RecordingTransfer recorder;
  recorder.Root(g);
  // The leading number is the nesting depth: each rgba word at depth 2 sits inside its key at
  // depth 1, while times and counts hang directly below the root.
  std::vector<std::string> expected = {"0 Base GradientNEW"};
  for (int i = 0; i < 8; ++i) {
    expected.push_back("1 key" + std::to_string(i) + " ColorRGBA v2");
    expected.push_back("2 rgba unsigned int");
  }
  for (int i = 0; i < 8; ++i) expected.push_back("1 ctime" + std::to_string(i) + " UInt16");
  for (int i = 0; i < 8; ++i) expected.push_back("1 atime" + std::to_string(i) + " UInt16");
  expected.push_back("1 m_NumColorKeys UInt8");
  expected.push_back("1 m_NumAlphaKeys UInt8");
  expected.push_back("1 align");
  EXPECT_EQ(recorder.Lines(), expected);
}

TEST(GradientTransfer, RoundTripsThroughSixtyEightBytesInLayoutOrder) {
  std::mt19937 rng(1221);
  const Gradient source = RandomGradient(rng);
  Gradient written = source;
  ByteWriter writer;
  written.Transfer(writer);
  // Eight 4-byte keys, sixteen 2-byte times and two count bytes make 32 + 32 + 2 = 66, and the
  // final align pads this to 68.
  ASSERT_EQ(writer.bytes.size(), 68u);
  // Transfer takes a mutable object in both directions, so a write could alter its source; the
  // copy makes that visible.
  EXPECT_TRUE(SameBytes(written, source)) << "writing changed the gradient";

  const std::vector<uint8_t>& b = writer.bytes;
  if constexpr (std::endian::native == std::endian::little) {
    // Little-endian host: each key is its packed word, red first, so memory order r, g, b, a.
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(b[4 * i + 0], source.m_Keys[i].r) << i;
      EXPECT_EQ(b[4 * i + 1], source.m_Keys[i].g) << i;
      EXPECT_EQ(b[4 * i + 2], source.m_Keys[i].b) << i;
      EXPECT_EQ(b[4 * i + 3], source.m_Keys[i].a) << i;
      // Times are stored low byte first, after the 32 bytes of keys. For i = 3 the colour time is
      // in bytes 38 and 39 and the alpha time in bytes 54 and 55.
      EXPECT_EQ(b[32 + 2 * i] | (b[33 + 2 * i] << 8), source.m_ColorTimes[i]) << i;
      EXPECT_EQ(b[48 + 2 * i] | (b[49 + 2 * i] << 8), source.m_AlphaTimes[i]) << i;
    }
  }
  EXPECT_EQ(b[64], source.m_NumColorKeys);
  EXPECT_EQ(b[65], source.m_NumAlphaKeys);
  EXPECT_EQ(b[66], 0);
  EXPECT_EQ(b[67], 0);

  Gradient read;
  ByteReader reader(writer.bytes);
  read.Transfer(reader);
  EXPECT_EQ(reader.Position(), 68u);
  // The random times are unsorted, so this also holds reading to keeping their order.
  EXPECT_TRUE(SameBytes(read, source));
}

TEST(GradientTransfer, SwappedReaderTurnsEachKeyAsOneWord) {
  std::mt19937 rng(77);
  const Gradient source = RandomGradient(rng);
  // The stream of the opposite byte order: each packed key and each time reversed as a whole.
  std::vector<uint8_t> stream;
  for (const ColorRGBA32& key : source.m_Keys) {
    // The packed word has red in its lowest byte, so sending the highest byte first gives a, b, g,
    // r. A reader that took the channels as four single bytes would swap nothing and exchange red
    // with alpha and green with blue.
    const uint32_t packed = key.GetPacked();
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(uint8_t(packed >> shift));
  }
  for (uint16_t t : source.m_ColorTimes) stream.insert(stream.end(), {uint8_t(t >> 8), uint8_t(t)});
  for (uint16_t t : source.m_AlphaTimes) stream.insert(stream.end(), {uint8_t(t >> 8), uint8_t(t)});
  // The counts are single bytes and have no byte order; the two zeros are the alignment padding.
  stream.insert(stream.end(), {source.m_NumColorKeys, source.m_NumAlphaKeys, 0, 0});

  Gradient read;
  ByteReader reader(stream, /*swapped=*/true);
  read.Transfer(reader);
  EXPECT_TRUE(SameBytes(read, source));
}

// Counts below 2 are expected to become 2, counts above 8 to become 8, and those between to stay
// as stored.
struct CountRepairCase {
  int storedColorKeys, storedAlphaKeys;
  int expectedColorKeys, expectedAlphaKeys;
};

class GradientCountRepair : public ::testing::TestWithParam<CountRepairCase> {};

TEST_P(GradientCountRepair, ReadingRepairsTheStoredCounts) {
  const CountRepairCase& c = GetParam();
  // Seeding from the counts gives each case its own repeatable contents.
  std::mt19937 rng(c.storedColorKeys * 1000 + c.storedAlphaKeys);
  Gradient stored = RandomGradient(rng);
  stored.m_NumColorKeys = uint8_t(c.storedColorKeys);
  stored.m_NumAlphaKeys = uint8_t(c.storedAlphaKeys);
  ByteWriter writer;
  Gradient copy = stored;
  copy.Transfer(writer);
  ASSERT_EQ(writer.bytes[64], c.storedColorKeys) << "writing must not repair";
  ASSERT_EQ(writer.bytes[65], c.storedAlphaKeys) << "writing must not repair";

  Gradient read;
  ByteReader reader(writer.bytes);
  read.Transfer(reader);
  EXPECT_EQ(read.m_NumColorKeys, c.expectedColorKeys);
  EXPECT_EQ(read.m_NumAlphaKeys, c.expectedAlphaKeys);

  // Starting from the stored gradient means that a count that is merely too large changes nothing
  // but the count itself.
  Gradient expected = stored;
  expected.m_NumColorKeys = uint8_t(c.expectedColorKeys);
  expected.m_NumAlphaKeys = uint8_t(c.expectedAlphaKeys);
  // Counts 0 and 1 are repaired alike, so key 0's colour is used even when no colour key was
  // declared.
  if (c.storedColorKeys < 2) {
    // A flat ramp of key 0's colour; key 1's alpha belongs to the alpha keys and stays.
    expected.m_Keys[1].r = stored.m_Keys[0].r;
    expected.m_Keys[1].g = stored.m_Keys[0].g;
    expected.m_Keys[1].b = stored.m_Keys[0].b;
    expected.m_ColorTimes[0] = 0;
    expected.m_ColorTimes[1] = 65535;
  }
  // Alpha is repaired independently of colour. With stored counts 6 and 0 only the alpha half
  // changes; with 1 and 1 both halves do, and key 1 ends up equal to key 0.
  if (c.storedAlphaKeys < 2) {
    expected.m_Keys[1].a = stored.m_Keys[0].a;
    expected.m_AlphaTimes[0] = 0;
    expected.m_AlphaTimes[1] = 65535;
  }
  EXPECT_TRUE(SameBytes(read, expected));
}

INSTANTIATE_TEST_SUITE_P(Counts, GradientCountRepair,
                         ::testing::Values(CountRepairCase{0, 5, 2, 5}, CountRepairCase{1, 1, 2, 2},
                                           CountRepairCase{6, 0, 6, 2}, CountRepairCase{2, 8, 2, 8},
                                           CountRepairCase{200, 3, 8, 3}, CountRepairCase{9, 255, 8, 8},
                                           CountRepairCase{0, 200, 2, 8}));

TEST(OptimizedGradient, DefaultGradientIsTwoWhiteEntries) {
  OptimizedGradient table;
  BuildOptimizedGradient(Gradient(), table);
  // Colour and alpha keys share the times 0 and 65535, and equal times merge into one entry.
  ASSERT_EQ(table.count, 2);
  EXPECT_EQ(table.times[0], 0);
  EXPECT_EQ(table.times[1], 65535);
  EXPECT_EQ(table.colors[0], 0xFFFFFFFFu);
  EXPECT_EQ(table.colors[1], 0xFFFFFFFFu);
  // A step is 2^24 divided by the gap to the previous time, rounded down, plus one: 16777216 /
  // 65535 gives 256, so 257.
  EXPECT_EQ(table.steps[1], 257u);
}

TEST(OptimizedGradient, CountsAboveEightAreTreatedAsEight) {
  std::mt19937 rng(8);
  for (int round = 0; round < 20; ++round) {
    Gradient g = RandomGradient(rng);
    Gradient clamped = g;
    clamped.m_NumColorKeys = 8;
    clamped.m_NumAlphaKeys = 8;
    // These counts never pass through a read, so building the table has to limit them itself.
    // Every third round leaves the alpha count at 8, so that only the colour count is too large.
    g.m_NumColorKeys = uint8_t(round % 2 ? 200 : 9);
    g.m_NumAlphaKeys = uint8_t(round % 3 ? 255 : 8);
    OptimizedGradient fromOversized, fromClamped;
    BuildOptimizedGradient(g, fromOversized);
    BuildOptimizedGradient(clamped, fromClamped);
    ASSERT_LE(fromOversized.count, OptimizedGradient::kMaxEntries);
    // Slots past count are compared as well, so they must hold the same contents in both tables.
    EXPECT_EQ(std::memcmp(&fromOversized, &fromClamped, sizeof(OptimizedGradient)), 0) << round;
  }
}

// Input: counts, eight packed keys, eight colour times, eight alpha times. Output: count, the times, the
// colours and steps[1..count).
const char* kOptimizedGradientReference = R"PY(
import sys
import numpy as np

def to_float_and_back(tau):
    v = np.float32(tau) / np.float32(65535.0)
    if v < 0: v = np.float32(0)
    if v > 1: return 65535
    return int(np.floor(float(v) * 65535.0 + 0.5))

def segment(times, n, tau):
    tau = min(max(tau, times[0]), times[n - 1])
    for k in range(n - 1):
        if times[k + 1] >= tau:
            span = times[k + 1] - times[k] or 1
            return k, ((tau - times[k]) * 65536 // span) >> 8
    return None

def lerp(a, b, w):
    return a + ((b - a) * w) // 256

for line in sys.stdin:
    f = [int(x) for x in line.split()]
    nc, na = f[0], f[1]
    keys = [[(k >> s) & 255 for s in (0, 8, 16, 24)] for k in f[2:10]]
    ct, at = f[10:18], f[18:26]
    times = sorted(set(ct[:nc] + at[:na]))
    colors = []
    for t in times:
        tau = to_float_and_back(t)
        rgba = [255, 255, 255, 255]
        if nc >= 2:
            found = segment(ct, nc, tau)
            if found:
                k, w = found
                rgba = [lerp(keys[k][c], keys[k + 1][c], w) for c in range(4)]
        if na >= 2:
            found = segment(at, na, tau)
            if found:
                k, w = found
                rgba[3] = lerp(keys[k][3], keys[k + 1][3], w)
        colors.append(rgba[0] | rgba[1] << 8 | rgba[2] << 16 | rgba[3] << 24)
    steps = [16777216 // ((times[k] - times[k - 1]) or 1) + 1 for k in range(1, len(times))]
    print(' '.join(str(x) for x in [len(times)] + times + colors + steps))
)PY";

// The reference turns a position within a segment into a weight from 0 to 256 and rounds each
// blend down, also for falling channels. With keys at 0 and 43688, time 10922 gets weight 64, so a
// channel going from 100 to 0 becomes 100 - 25 = 75. Going from 100 to 99 it becomes 99, since -64
// / 256 rounds down to -1, where truncation would keep 100.
TEST(OptimizedGradient, MatchesIntegerReference) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(20240611);
  std::vector<Gradient> cases;
  for (int i = 0; i < 400; ++i) {
    Gradient g = RandomGradient(rng);
    // Ascending times; some drawn from a small pool so colour and alpha keys share times and keys
    // repeat a time, some reaching the ends of the range.
    const bool pooled = i % 3 == 0;
    // Seven values for up to sixteen key times force repeats, including zero-length segments,
    // whose span the reference takes as 1.
    std::uniform_int_distribution<int> pool(0, 6);
    for (uint16_t* times : {g.m_ColorTimes, g.m_AlphaTimes}) {
      for (int k = 0; k < 8; ++k)
        if (pooled) times[k] = uint16_t(pool(rng) * 10922);
      // The segment search takes the first key whose successor is not before the wanted time,
      // which relies on ascending times. Sorting all eight slots keeps the used ones ascending for
      // any count.
      std::sort(times, times + 8);
    }
    // This has to run before the counts are lowered below, because a count of 0 would index slot
    // -1. Case 156 meets this condition and both of the later ones.
    if (i % 5 == 1) {
      g.m_ColorTimes[0] = 0;
      g.m_AlphaTimes[g.m_NumAlphaKeys - 1] = 65535;
    }
    // Gradients built in code may hold fewer than two keys of a kind.
    if (i % 17 == 3) g.m_NumColorKeys = uint8_t(i % 2);
    // With fewer than two alpha keys the reference keeps the alpha blended from the colour keys,
    // and with fewer than two of either kind it gives opaque white. In case 156 both counts are 0,
    // so the table is empty.
    if (i % 19 == 4) g.m_NumAlphaKeys = uint8_t(i % 2);
    cases.push_back(g);
  }

  std::ostringstream input;
  for (const Gradient& g : cases) {
    // Without the int casts the 8-bit counts would be written as characters. The order of the 26
    // numbers on a line must match the slices the script takes: 2 counts, 8 keys, 8 colour times,
    // 8 alpha times.
    input << int(g.m_NumColorKeys) << ' ' << int(g.m_NumAlphaKeys);
    for (const ColorRGBA32& key : g.m_Keys) input << ' ' << key.GetPacked();
    for (uint16_t t : g.m_ColorTimes) input << ' ' << t;
    for (uint16_t t : g.m_AlphaTimes) input << ' ' << t;
    input << '\n';
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kOptimizedGradientReference, input.str(), &lines));
  // The loop below indexes lines by case number, so a short output has to stop the test here.
  ASSERT_EQ(lines.size(), cases.size());

  for (size_t i = 0; i < cases.size(); ++i) {
    OptimizedGradient table;
    BuildOptimizedGradient(cases[i], table);
    std::ostringstream ours;
    ours << table.count;
    for (int k = 0; k < table.count; ++k) ours << ' ' << table.times[k];
    for (int k = 0; k < table.count; ++k) ours << ' ' << table.colors[k];
    // Each step belongs to the gap ending at its entry, so entry 0 has none in the reference and
    // is left out here.
    for (int k = 1; k < table.count; ++k) ours << ' ' << table.steps[k];
    EXPECT_EQ(ours.str(), lines[i]) << "case " << i;
  }
}

}  // namespace
