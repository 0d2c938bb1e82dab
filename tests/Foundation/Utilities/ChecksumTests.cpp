// CRC-32, HashStringToUInt32 and the 32-bit integer hash against references independent of the engine:
// Python's zlib.crc32, and re-implementations of the two hashes written in Python.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Base/IntegerHash.h"
#include "Runtime/Foundation/Base/StringHash.h"
#include "Utilities/PythonReference.h"

namespace {

// "C hex" gives zlib.crc32, "S hex" the string hash, "I n" the integer hash; one hex result per line.
const char* kChecksumReferenceScript = R"PY(
import sys, zlib
M32 = 0xFFFFFFFF

def string_hash(data):
    h = 2166136261
    for b in data:
        signed = b - 256 if b >= 128 else b
        h = ((h ^ (signed & M32)) * 16777619) & M32
    h = (h + (h << 13)) & M32
    h ^= h >> 7
    h = (h + (h << 3)) & M32
    h ^= h >> 17
    h = (h + (h << 5)) & M32
    return h

def integer_hash(a):
    a = (a + 0x7ed55d16 + (a << 12)) & M32
    a = (a ^ 0xc761c23c ^ (a >> 19)) & M32
    a = (a + 0x165667b1 + (a << 5)) & M32
    a = ((a + 0xd3a2646c) ^ (a << 9)) & M32
    a = (a + 0xfd7046c5 + (a << 3)) & M32
    a = (a ^ 0xb55a4f09 ^ (a >> 16)) & M32
    return a

for line in sys.stdin:
    kind, field = line.split()
    if kind == 'I':
        print('%08x' % integer_hash(int(field)))
        continue
    data = b'' if field == '-' else bytes.fromhex(field)
    print('%08x' % (zlib.crc32(data) if kind == 'C' else string_hash(data)))
)PY";

// Pads to eight lowercase digits, as the script's '%08x' does, so results can be compared as text:
// 0x2062503 becomes "02062503" on both sides.
std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08" PRIx32, v);
  return text;
}

// The length comes from the string's own size. The script unpacks each line into exactly two
// fields, so an empty text has to travel as "-" and not as nothing.
std::string HexOf(const std::string& bytes) {
  return python_reference::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Uses EXPECT_TRUE because ASSERT macros need a function that returns void. After a failed run the
// caller still gets whatever lines there are, so callers compare the count with their inputs
// before indexing.
std::vector<std::string> RunReference(const std::string& input) {
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(kChecksumReferenceScript, input, &lines));
  return lines;
}

// Runs the whole begin, update, end sequence in one step. With no bytes the all-ones start value
// goes straight to the final inversion, which gives 0.
uint32_t Crc(const void* data, size_t length) { return CRC32End(CRC32Update(CRC32Begin(), data, length)); }

TEST(CRC32, KnownValues) {
  EXPECT_EQ(CRC32Begin(), 0xFFFFFFFFu);
  // The customary check value of this CRC; a wrong polynomial, bit order or final inversion would
  // change it.
  EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc("", 0), 0u);
  EXPECT_EQ(CRC32End(0x12345678u), 0xEDCBA987u);
}

TEST(CRC32, MatchesZlibOnManyLengthsUnalignedStartsAndSplitUpdates) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The fixed seed makes runs repeatable. The same generator later picks the piece sizes, so
  // changing the pool or the lengths also changes how the data is split.
  std::mt19937 rng(109);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 130; ++n) lengths.push_back(n);
  for (size_t n : {255u, 256u, 257u, 1000u, 4095u, 4096u, 65537u}) lengths.push_back(n);

  // The highest start is 15 and the longest input 65537 bytes, so reads end at 65552 at the
  // latest, inside the 70016 bytes.
  std::vector<unsigned char> pool(70000 + 16);
  for (unsigned char& b : pool) b = static_cast<unsigned char>(rng());
  struct Case {
    size_t start, length;
  };
  std::vector<Case> cases;
  std::string input;
  for (size_t i = 0; i < lengths.size(); ++i) {
    const Case c{i % 16, lengths[i]};  // starts walk every offset of a 16-byte line
    cases.push_back(c);
    input += "C " + python_reference::ToHex(pool.data() + c.start, c.length) + "\n";
  }
  // One run of the script serves all cases; line i of its output belongs to case i, so both loops
  // must keep the same order.
  const std::vector<std::string> lines = RunReference(input);
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const unsigned char* data = pool.data() + cases[i].start;
    const size_t length = cases[i].length;
    EXPECT_EQ(Hex32(Crc(data, length)), lines[i]) << "length " << length << " start " << cases[i].start;
    // The same bytes fed in random pieces, empty pieces included, give the same checksum.
    uint32_t state = CRC32Begin();
    size_t at = 0;
    while (at < length) {
      // Sizes run from 0 to 39, cut to what is left. A piece of 0 leaves the position where it was
      // and the loop tries again; for length 0 the loop is skipped and the start value goes
      // directly to CRC32End.
      const size_t piece = std::min<size_t>(length - at, rng() % 40);
      state = CRC32Update(state, data + at, piece);
      at += piece;
    }
    EXPECT_EQ(Hex32(CRC32End(state)), lines[i]) << "pieces, length " << length;
  }
}

TEST(HashStringToUInt32, KnownValues) {
  EXPECT_EQ(HashStringToUInt32("abc"), 0x02062503u);
  // Not the start value 2166136261 itself: the closing shifts run even when there are no bytes,
  // turning 0x811C9DC5 into 0x5902879E.
  EXPECT_EQ(HashStringToUInt32(""), 0x5902879Eu);
  // The text ends at its NUL.
  EXPECT_EQ(HashStringToUInt32("abc\0def"), 0x02062503u);
}

// The engine's hash with the bytes taken unsigned, as plain FNV-1a does.
uint32_t UnsignedByteVariant(const char* text) {
  uint32_t h = 2166136261u;
  // For the byte 0xE9 this XORs in 0x000000E9, where the sign-extended form in the script XORs in
  // 0xFFFFFFE9.
  for (const char* p = text; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  // These closing steps equal those in the script, so the widening of the bytes is the sole
  // difference between the two hashes.
  h += h << 13;
  h ^= h >> 7;
  h += h << 3;
  h ^= h >> 17;
  h += h << 5;
  return h;
}

TEST(HashStringToUInt32, HighBytesDifferFromPlainFnv1a) {
  // The difference is certain, not a matter of luck: the hashes agree up to "caf", part at the
  // last byte, and the odd multiplication and the closing steps after it are all reversible.
  EXPECT_NE(HashStringToUInt32("caf\xe9"), UnsignedByteVariant("caf\xe9"));
  // Below 0x80 the sign extension changes nothing.
  EXPECT_EQ(HashStringToUInt32("cafe"), UnsignedByteVariant("cafe"));
}

TEST(HashStringToUInt32, MatchesPythonReferenceIncludingHighBytes) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(1109);
  std::vector<std::string> texts = {"", "a", "Horizontal", "Mouse ScrollWheel", "\x80", "\xff\xfe", "Jump"};
  for (int i = 0; i < 400; ++i) {
    std::string s(rng() % 80, ' ');
    // Gives 1 to 255 and never 0. The hash stops at the first NUL of c_str() while HexOf sends the
    // full size, so a NUL inside would make the two sides hash different texts.
    for (char& c : s) c = static_cast<char>(1 + rng() % 255);
    texts.push_back(s);
  }
  std::string input;
  for (const std::string& t : texts) input += "S " + HexOf(t) + "\n";
  const std::vector<std::string> lines = RunReference(input);
  ASSERT_EQ(lines.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(Hex32(HashStringToUInt32(texts[i].c_str())), lines[i]) << "case " << i;
}

TEST(IntegerHash32, MatchesPythonReference) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(3573);
  // Instance IDs are small, even and of either sign; the map's sentinels are -1 and -2.
  std::vector<uint32_t> keys = {0u, 1u, 2u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu,
                                static_cast<uint32_t>(-12), static_cast<uint32_t>(-10002), 10000u};
  for (int i = 0; i < 500; ++i) keys.push_back(rng());
  std::string input;
  // Keys are written as unsigned decimals, -12 as 4294967284. Python's >> on a negative number
  // would pull in sign bits, unlike a shift of uint32_t.
  for (uint32_t k : keys) input += "I " + std::to_string(k) + "\n";
  const std::vector<std::string> lines = RunReference(input);
  ASSERT_EQ(lines.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(Hex32(IntegerHash32(keys[i])), lines[i]) << keys[i];
  // The comparison holds whatever the hash returns; what matters is that it compiles only while
  // the function can be evaluated at compile time.
  static_assert(IntegerHash32(0) == IntegerHash32(0), "usable in constant expressions");
}

}  // namespace
