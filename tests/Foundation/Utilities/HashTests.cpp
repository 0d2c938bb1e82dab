// SpookyHash V2, MurmurHash2A and MurmurHash64A against references written in Python from the
// published algorithms, over random inputs of many lengths and unaligned start addresses.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/MurmurHash.h"
#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Utilities/PythonReference.h"

namespace {

// Reads "S seed1 seed2 hex", "M seed hex" (MurmurHash2A) or "L seed hex" (MurmurHash64A) per line,
// with "-" for no bytes, and prints the result in hex.
const char* kHashReferenceScript = R"PY(
import sys, struct
M64 = (1 << 64) - 1
M32 = (1 << 32) - 1
SC = 0xdeadbeefdeadbeef

def rot(x, k):
    return ((x << k) | (x >> (64 - k))) & M64

def murmur2a(data, seed):
    m = 0x5bd1e995
    def mmix(h, k):
        k = (k * m) & M32
        k ^= k >> 24
        k = (k * m) & M32
        return ((h * m) & M32) ^ k
    h = seed
    n = len(data)
    whole = n - n % 4
    for i in range(0, whole, 4):
        h = mmix(h, int.from_bytes(data[i:i + 4], 'little'))
    h = mmix(h, int.from_bytes(data[whole:], 'little'))
    h = mmix(h, n & M32)
    h ^= h >> 13
    h = (h * m) & M32
    h ^= h >> 15
    return h

def murmur64a(data, seed):
    m = 0xc6a4a7935bd1e995
    n = len(data)
    h = (seed ^ (n * m)) & M64
    whole = n - n % 8
    for i in range(0, whole, 8):
        k = (int.from_bytes(data[i:i + 8], 'little') * m) & M64
        k ^= k >> 47
        k = (k * m) & M64
        h = ((h ^ k) * m) & M64
    if whole < n:
        h = ((h ^ int.from_bytes(data[whole:], 'little')) * m) & M64
    h ^= h >> 47
    h = (h * m) & M64
    h ^= h >> 47
    return h

def short_mix(h):
    for a, b, c, k in ((2, 3, 0, 50), (3, 0, 1, 52), (0, 1, 2, 30), (1, 2, 3, 41),
                       (2, 3, 0, 54), (3, 0, 1, 48), (0, 1, 2, 38), (1, 2, 3, 37),
                       (2, 3, 0, 62), (3, 0, 1, 34), (0, 1, 2, 5), (1, 2, 3, 36)):
        h[a] = (rot(h[a], k) + h[b]) & M64
        h[c] ^= h[a]

def short_end(h):
    for x, y, k in ((3, 2, 15), (0, 3, 52), (1, 0, 26), (2, 1, 51), (3, 2, 28), (0, 3, 9),
                    (1, 0, 47), (2, 1, 54), (3, 2, 32), (0, 3, 25), (1, 0, 63)):
        h[x] ^= h[y]
        h[y] = rot(h[y], k)
        h[x] = (h[x] + h[y]) & M64

def spooky_short(data, s1, s2):
    n = len(data)
    h = [s1, s2, SC, SC]
    pos = 0
    if n > 15:
        while n - pos >= 32:
            w = struct.unpack_from('<4Q', data, pos)
            h[2] = (h[2] + w[0]) & M64
            h[3] = (h[3] + w[1]) & M64
            short_mix(h)
            h[0] = (h[0] + w[2]) & M64
            h[1] = (h[1] + w[3]) & M64
            pos += 32
        if n - pos >= 16:
            w = struct.unpack_from('<2Q', data, pos)
            h[2] = (h[2] + w[0]) & M64
            h[3] = (h[3] + w[1]) & M64
            short_mix(h)
            pos += 16
    tail = data[pos:]
    h[3] = (h[3] + (n << 56)) & M64
    if tail:
        h[2] = (h[2] + int.from_bytes(tail[:8], 'little')) & M64
        h[3] = (h[3] + int.from_bytes(tail[8:], 'little')) & M64
    else:
        h[2] = (h[2] + SC) & M64
        h[3] = (h[3] + SC) & M64
    short_end(h)
    return h[0], h[1]

MIX_ROT = (11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46)

def mix(d, s):
    # s[i] += d[i]; s[i+2] ^= s[i+10]; s[i+11] ^= s[i]; s[i] rotated; s[i+11] += s[i+1] (indices mod 12)
    for i in range(12):
        s[i] = (s[i] + d[i]) & M64
        s[(i + 2) % 12] ^= s[(i + 10) % 12]
        s[(i + 11) % 12] ^= s[i]
        s[i] = rot(s[i], MIX_ROT[i])
        s[(i + 11) % 12] = (s[(i + 11) % 12] + s[(i + 1) % 12]) & M64

END_ROT = (44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54)

def end_partial(h):
    for i in range(12):
        j = (i + 11) % 12
        h[j] = (h[j] + h[(i + 1) % 12]) & M64
        h[(i + 2) % 12] ^= h[j]
        h[(i + 1) % 12] = rot(h[(i + 1) % 12], END_ROT[i])

def spooky(data, s1, s2):
    n = len(data)
    if n < 192:
        return spooky_short(data, s1, s2)
    h = [s1, s2, SC] * 4
    whole = n - n % 96
    for pos in range(0, whole, 96):
        mix(struct.unpack_from('<12Q', data, pos), h)
    last = bytearray(data[whole:]) + bytearray(96 - (n - whole))
    last[95] = n - whole
    d = struct.unpack('<12Q', bytes(last))
    for i in range(12):
        h[i] = (h[i] + d[i]) & M64
    for _ in range(3):
        end_partial(h)
    return h[0], h[1]

out = []
for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    data = b'' if f[-1] == '-' else bytes.fromhex(f[-1])
    if f[0] == 'S':
        a, b = spooky(data, int(f[1], 16), int(f[2], 16))
        out.append('%016x %016x' % (a, b))
    elif f[0] == 'M':
        out.append('%08x' % murmur2a(data, int(f[1], 16)))
    elif f[0] == 'L':
        out.append('%016x' % murmur64a(data, int(f[1], 16)))
sys.stdout.write('\n'.join(out) + '\n')
)PY";

// One input for all three hashes. The bytes are not stored: offset and length select them from the
// fixture's buffer. SpookyHash takes seed1 and seed2, MurmurHash64A takes seed1 alone and
// MurmurHash2A takes seed32.
struct HashCase {
  size_t offset;
  size_t length;
  uint64_t seed1;
  uint64_t seed2;
  uint32_t seed32;
};

// Sixteen digits and the NUL fill the buffer exactly. Leading zeros are kept because the script
// prints '%016x' and the results are compared as strings.
std::string Hex64(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof(text), "%016" PRIx64, v);
  return text;
}
// Same scheme for 32 bits: eight digits and the NUL, matching '%08x'.
std::string Hex32(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof(text), "%08" PRIx32, v);
  return text;
}

// Builds the bytes and the case list that the three reference tests share. GoogleTest creates a
// new fixture object for each test, but the fixed seed gives every one of them the same data.
class HashReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    // Buffer bytes and seeds come from this one sequence, so resizing the buffer or inserting a
    // case shifts all random values drawn after it.
    std::mt19937_64 random(0x5EED1234u);
    // The longest case has 65573 bytes and the highest offset is 7, so 65580 bytes are enough. A
    // longer case needs this size raised too.
    m_Buffer.resize(70000);
    for (uint8_t& b : m_Buffer) b = static_cast<uint8_t>(random());
    // The seeds the engine's callers use, then random ones.
    const uint32_t namedSeeds[] = {0, 0x9747B28Cu, 0xD00DD00Du};
    // Counts the cases and thereby picks offset and seeds. It equals the length up to 400; the
    // five long inputs then get 401 to 405, which puts them at offsets 1 to 5.
    size_t n = 0;
    auto add = [&](size_t length) {
      const size_t offset = n % 8;  // every start alignment, including odd ones
      // The first 24 cases take the named seeds in turn. As 3 and 8 share no factor, each named
      // seed meets each of the eight offsets exactly once: case 9, for example, has seed 0 at
      // offset 1.
      const uint32_t seed32 = n < 3 * 8 ? namedSeeds[n % 3] : static_cast<uint32_t>(random());
      // Every fifth case has a zero seed1, so that value is tested at many lengths. Braces
      // evaluate from left to right, which fixes the order of the two random draws.
      m_Cases.push_back({offset, length, n % 5 == 0 ? 0 : random(), random(), seed32});
      ++n;
    };
    // Every length through both Spooky paths and past several of their block boundaries.
    for (size_t length = 0; length <= 400; ++length) add(length);
    // 4095, 4096 and 4097 leave 7, 0 and 1 bytes after the last 8-byte word. 65573 is 683 blocks
    // of 96 bytes plus 5, a long run of full blocks with a short tail.
    for (size_t length : {1000u, 4095u, 4096u, 4097u, 65536u + 37u}) add(length);
  }

  // The pointer stays valid because the buffer is sized once in SetUp, before any test body runs.
  const uint8_t* Data(const HashCase& c) const { return m_Buffer.data() + c.offset; }
  // The script takes the last field of a line as the bytes. An empty message therefore needs its
  // "-"; without it the seed before it would be read as data.
  std::string DataHex(const HashCase& c) const { return python_reference::ToHex(Data(c), c.length); }

  std::vector<uint8_t> m_Buffer;
  std::vector<HashCase> m_Cases;
};

// In the reference, inputs under 192 bytes take the short path and longer ones the 96-byte block
// path, so lengths 191 and 192 sit on either side of the switch.
TEST_F(HashReferenceTest, SpookyHash128MatchesReference) {
  std::string input;
  for (const HashCase& c : m_Cases)
    input += "S " + Hex64(c.seed1) + " " + Hex64(c.seed2) + " " + DataHex(c) + "\n";
  std::vector<std::string> expected;
  ASSERT_TRUE(python_reference::Run(kHashReferenceScript, input, &expected));
  ASSERT_EQ(expected.size(), m_Cases.size());
  for (size_t i = 0; i < m_Cases.size(); ++i) {
    const HashCase& c = m_Cases[i];
    // Hash128 reads the seeds from these two variables and writes the hash back into them, so each
    // case works on copies and the stored seeds stay intact.
    uint64_t h1 = c.seed1, h2 = c.seed2;
    SpookyHash::Hash128(Data(c), c.length, &h1, &h2);
    // Joined by one space, as the script prints the pair, so a single comparison checks all 128
    // bits.
    EXPECT_EQ(Hex64(h1) + " " + Hex64(h2), expected[i]) << "length " << c.length << " offset " << c.offset;
  }
}

// The reference mixes in a tail word even when no bytes remain, then the length. Length 4 thus
// mixes one word, a zero tail and 4; length 5 mixes one word, a one-byte tail and 5.
TEST_F(HashReferenceTest, MurmurHash2AMatchesReference) {
  std::string input;
  for (const HashCase& c : m_Cases) input += "M " + Hex32(c.seed32) + " " + DataHex(c) + "\n";
  std::vector<std::string> expected;
  ASSERT_TRUE(python_reference::Run(kHashReferenceScript, input, &expected));
  ASSERT_EQ(expected.size(), m_Cases.size());
  for (size_t i = 0; i < m_Cases.size(); ++i) {
    const HashCase& c = m_Cases[i];
    EXPECT_EQ(Hex32(MurmurHash2A(Data(c), c.length, c.seed32)), expected[i])
        << "length " << c.length << " offset " << c.offset << " seed " << Hex32(c.seed32);
  }
}

// Here the length enters the start value and a tail is mixed only if bytes remain. The first case,
// length 0 with seed 0, starts at 0 and every step keeps it there, so its expected hash is sixteen
// zeros.
TEST_F(HashReferenceTest, MurmurHash64AMatchesReference) {
  std::string input;
  for (const HashCase& c : m_Cases) input += "L " + Hex64(c.seed1) + " " + DataHex(c) + "\n";
  std::vector<std::string> expected;
  ASSERT_TRUE(python_reference::Run(kHashReferenceScript, input, &expected));
  ASSERT_EQ(expected.size(), m_Cases.size());
  for (size_t i = 0; i < m_Cases.size(); ++i) {
    const HashCase& c = m_Cases[i];
    EXPECT_EQ(Hex64(MurmurHash64A(Data(c), c.length, c.seed1)), expected[i])
        << "length " << c.length << " offset " << c.offset;
  }
}

// The 32-bit results the algorithm's author publishes with it: both seeds 0, message bytes
// i + 128, lengths 0 to 7, low word of the first hash. These pin the short path independently of
// the Python reference.
TEST(SpookyHashTest, MatchesPublishedShortResults) {
  // The index is the message length, so the first entry is the hash of no bytes at all.
  const uint32_t published[] = {0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf,
                                0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233};
  uint8_t message[8];
  // The bytes are 0x80 to 0x87. All have the high bit set, so reading them as signed values would
  // show in the results. The longest message is 7 bytes, which leaves the last one unhashed.
  for (int i = 0; i < 8; ++i) message[i] = static_cast<uint8_t>(i + 128);
  for (size_t length = 0; length < 8; ++length) {
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(message, length, &h1, &h2);
    // The cast keeps the low half of h1, which is all the table holds; the upper half and h2 are
    // compared in the fixture's test instead.
    EXPECT_EQ(static_cast<uint32_t>(h1), published[length]) << "length " << length;
  }
}

}  // namespace
