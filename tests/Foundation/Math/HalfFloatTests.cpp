// Single to half conversion through the exponent tables, against a reference written in Python from the
// IEEE 754 definitions: the float is truncated toward zero onto the half grid (overflowing to infinity at
// 2^16) and encoded by the struct module. numpy's float16 cross-checks the reference on every value the
// half format holds exactly, where its rounding cannot differ from truncation.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/HalfFloat.h"
#include "Utilities/PythonReference.h"

namespace {

float FloatFromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof(f));
  return f;
}

class HalfFloatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&tables, 0, sizeof(tables));
    BuildHalfFloatTables(tables);
  }
  uint16_t Convert(uint32_t floatBits) const { return FloatToHalf(tables, FloatFromBits(floatBits)); }
  uint16_t Convert(float f) const { return FloatToHalf(tables, f); }

  HalfFloatTables tables;
};

bool IsHalfNaN(uint16_t h) { return (h & 0x7C00) == 0x7C00 && (h & 0x03FF) != 0; }

TEST_F(HalfFloatTest, BuildMarksTablesBuiltAndSharedTablesMatchAFreshBuild) {
  HalfFloatTables fresh;
  std::memset(&fresh, 0, sizeof(fresh));
  ASSERT_EQ(fresh.built, 0);
  BuildHalfFloatTables(fresh);
  EXPECT_NE(fresh.built, 0);
  const HalfFloatTables& shared = GetHalfFloatTables();
  EXPECT_NE(shared.built, 0);
  EXPECT_EQ(&shared, &GetHalfFloatTables());
  EXPECT_EQ(std::memcmp(&shared, &fresh, sizeof(fresh)), 0);
}

// The tables entry by entry against the exponent rules the texture writers rely on: too small gives a
// signed zero, 103..112 half subnormals, 113..142 normal halves, above that infinity, 255 infinity or NaN.
TEST_F(HalfFloatTest, TablesFollowTheExponentRules) {
  for (int e = 0; e < 256; ++e) {
    SCOPED_TRACE(e);
    uint16_t base = 0;
    uint8_t shift = 24;
    if (e >= 103 && e < 113) {
      base = static_cast<uint16_t>(0x0400 >> (113 - e));
      shift = static_cast<uint8_t>(126 - e);
    } else if (e >= 113 && e <= 142) {
      base = static_cast<uint16_t>((e - 112) << 10);
      shift = 13;
    } else if (e >= 143 && e < 255) {
      base = 0x7C00;
    } else if (e == 255) {
      base = 0x7C00;
      shift = 13;
    }
    EXPECT_EQ(tables.base[e], base);
    EXPECT_EQ(tables.shift[e], shift);
  }
}

TEST_F(HalfFloatTest, KnownValuesTruncateTowardZero) {
  struct Case {
    float value;
    uint16_t half;
  };
  const Case cases[] = {
      {1.0f, 0x3C00},
      {65504.0f, 0x7BFF},
      {65536.0f, 0x7C00},
      {1e-8f, 0x0000},
      {-2.0f, 0xC000},
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {0.5f, 0x3800},
      // Rounding to nearest would give 0x7C00 and 0x3C01; truncation keeps the smaller magnitude.
      {65535.0f, 0x7BFF},
      {std::nextafter(1.0009765625f, 0.0f), 0x3C00},
      {-std::nextafter(1.0009765625f, 0.0f), 0xBC00},
      {1.0009765625f, 0x3C01},
      {std::ldexp(1.0f, -14), 0x0400},                       // smallest normal half
      {std::nextafter(std::ldexp(1.0f, -14), 0.0f), 0x03FF},  // just below it: largest subnormal
      {std::ldexp(1.0f, -24), 0x0001},                       // smallest subnormal half
      {std::ldexp(1.5f, -24), 0x0001},
      {std::nextafter(std::ldexp(1.0f, -24), 0.0f), 0x0000},
      {-std::ldexp(1.0f, -25), 0x8000},
      {std::numeric_limits<float>::denorm_min(), 0x0000},
      {std::numeric_limits<float>::max(), 0x7C00},
      {-std::numeric_limits<float>::max(), 0xFC00},
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
  };
  for (const Case& c : cases) {
    char label[64];
    std::snprintf(label, sizeof(label), "%.9g", static_cast<double>(c.value));
    EXPECT_EQ(Convert(c.value), c.half) << label;
  }
}

// Payloads confined to the thirteen dropped mantissa bits used to come out as infinity.
TEST_F(HalfFloatTest, NaNPayloadsStayNaNWithSignQuietBitAndTopPayloadBits) {
  struct Case {
    uint32_t mantissa;
    uint16_t expectedMantissa;  // 0: only the low bits carry the payload; any signalling payload will do
  };
  const Case cases[] = {
      {0x400000, 0x200},  // the default quiet NaN
      {0x400001, 0x200},  {0x401FFF, 0x200}, {0x7FFFFF, 0x3FF}, {0x402000, 0x201}, {0x600000, 0x300},
      {0x200000, 0x100},  // signalling, payload in the kept bits
      {0x002000, 0x001},  {0x3FFFFF, 0x1FF}, {0x000001, 0},     {0x001000, 0},     {0x001FFF, 0},
      {0x000ABC, 0},
  };
  for (const uint32_t sign : {0u, 0x80000000u}) {
    for (const Case& c : cases) {
      const uint32_t bits = sign | 0x7F800000u | c.mantissa;
      ASSERT_TRUE(std::isnan(FloatFromBits(bits)));
      const uint16_t h = Convert(bits);
      SCOPED_TRACE(testing::Message() << std::hex << "float bits 0x" << bits << " half 0x" << h);
      EXPECT_TRUE(IsHalfNaN(h));
      EXPECT_EQ(h & 0x8000, sign >> 16);
      const bool floatQuiet = (c.mantissa & 0x400000) != 0;
      EXPECT_EQ((h & 0x0200) != 0, floatQuiet);
      if (c.expectedMantissa != 0) {
        EXPECT_EQ(h & 0x03FF, c.expectedMantissa);
      }
    }
  }
  EXPECT_EQ(Convert(0x7F800000u), 0x7C00);
  EXPECT_EQ(Convert(0xFF800000u), 0xFC00);
}

TEST_F(HalfFloatTest, EveryFloatNaNConvertsToAHalfNaNOfTheSameSign) {
  int failures = 0;
  for (const uint32_t sign : {0u, 0x80000000u}) {
    for (uint32_t mantissa = 1; mantissa <= 0x7FFFFF; ++mantissa) {
      const uint16_t h = Convert(sign | 0x7F800000u | mantissa);
      if (!IsHalfNaN(h) || (h & 0x8000) != (sign >> 16)) {
        if (++failures <= 5) ADD_FAILURE() << std::hex << "mantissa 0x" << mantissa << " gave 0x" << h;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Input lines "floatbits ourhalf" in hex. Output per line: the reference half in hex ("nan" for NaN
// inputs), then the numpy verdict ('1' agrees, '0' disagrees, 'n' not exactly representable), then
// whether our half is no farther from zero than the float ('1'/'0'; overflow to infinity excepted).
const char* kHalfReferenceScript = R"PY(
import sys, struct, math
import numpy as np

def truncate_to_half_grid(a):
    # a finite and >= 0. Below 2^-14 the grid is the subnormal step 2^-24; above, 2^(k-10) for
    # a in [2^k, 2^(k+1)). Division by a power of two is exact in a double.
    if a >= 65536.0:
        return math.inf
    if a < 2.0 ** -14:
        step = 2.0 ** -24
    else:
        _, ex = math.frexp(a)  # a = m * 2^ex with 0.5 <= m < 1
        step = 2.0 ** (ex - 11)
    return math.floor(a / step) * step

rows = [line.split() for line in sys.stdin if line.strip()]
fbits = np.array([int(r[0], 16) for r in rows], dtype=np.uint32)
with np.errstate(all='ignore'):
    numpy_half = fbits.view(np.float32).astype(np.float16).view(np.uint16)

out = []
for i, r in enumerate(rows):
    bits = int(r[0], 16)
    ours = int(r[1], 16)
    v = struct.unpack('<f', struct.pack('<I', bits))[0]
    if math.isnan(v):
        out.append('nan n 1')
        continue
    sign = (bits >> 31) << 15
    a = abs(v)
    t = math.inf if math.isinf(a) else truncate_to_half_grid(a)
    ref = struct.unpack('<H', struct.pack('<e', t))[0] | sign
    if t == a:
        verdict = '1' if int(numpy_half[i]) == ref else '0'
    else:
        verdict = 'n'
    ours_value = abs(struct.unpack('<e', struct.pack('<H', ours))[0])
    not_farther = '1' if (ours_value <= a or a >= 65536.0) else '0'
    out.append('%04x %s %s' % (ref, verdict, not_farther))
sys.stdout.write('\n'.join(out) + '\n')
)PY";

TEST_F(HalfFloatTest, MatchesIeeeTruncationReferenceOnBoundaryAndRandomBitPatterns) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(0x5EEDF00Du);
  std::vector<uint32_t> patterns;
  // Every exponent and sign with mantissas at the edges of the dropped bits.
  const uint32_t edgeMantissas[] = {0, 1, 0x0FFF, 0x1000, 0x1FFF, 0x2000, 0x3FFF, 0x4000, 0x200000, 0x3FFFFF,
                                    0x400000, 0x7FE000, 0x7FFFFF};
  for (uint32_t sign = 0; sign < 2; ++sign)
    for (uint32_t exponent = 0; exponent < 256; ++exponent) {
      for (const uint32_t m : edgeMantissas) patterns.push_back((sign << 31) | (exponent << 23) | m);
      for (int i = 0; i < 8; ++i) patterns.push_back((sign << 31) | (exponent << 23) | (rng() & 0x7FFFFF));
    }
  // Floats the half format holds exactly: normal halves (mantissa low 13 bits clear) and subnormal
  // halves (the bits below 2^-24 clear), so numpy's check is not vacuous.
  for (int i = 0; i < 20000; ++i) {
    const uint32_t sign = rng() & 1;
    const uint32_t exponent = 113 + rng() % 30;
    patterns.push_back((sign << 31) | (exponent << 23) | (rng() & 0x7FE000));
  }
  for (int i = 0; i < 5000; ++i) {
    const uint32_t sign = rng() & 1;
    const uint32_t e = 24 - rng() % 10;  // unbiased exponent -24 to -15
    const uint32_t droppedBits = e - 1;  // 2^-e ... 2^-24 leaves 24 - e mantissa bits
    patterns.push_back((sign << 31) | ((127 - e) << 23) | (rng() & 0x7FFFFF & ~((1u << droppedBits) - 1)));
  }
  for (int i = 0; i < 200000; ++i) patterns.push_back(static_cast<uint32_t>(rng()));

  std::string input;
  input.reserve(patterns.size() * 14);
  std::vector<uint16_t> ours;
  ours.reserve(patterns.size());
  for (const uint32_t bits : patterns) {
    const uint16_t h = Convert(bits);
    ours.push_back(h);
    char line[32];
    std::snprintf(line, sizeof(line), "%08" PRIx32 " %04x\n", bits, static_cast<unsigned>(h));
    input += line;
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kHalfReferenceScript, input, &lines));
  ASSERT_EQ(lines.size(), patterns.size());

  int mismatches = 0, numpyChecked = 0, numpyDisagreements = 0, fartherFromZero = 0, nans = 0;
  for (size_t i = 0; i < patterns.size(); ++i) {
    char ref[8] = {}, verdict = 0, notFarther = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%7s %c %c", ref, &verdict, &notFarther), 3) << lines[i];
    if (verdict == '1' || verdict == '0') ++numpyChecked;
    if (verdict == '0' && ++numpyDisagreements <= 5) ADD_FAILURE() << "numpy disagrees: " << std::hex << patterns[i];
    if (notFarther != '1' && ++fartherFromZero <= 5)
      ADD_FAILURE() << "farther from zero: " << std::hex << patterns[i] << " -> " << ours[i];
    if (std::string(ref) == "nan") {
      ++nans;
      if (!IsHalfNaN(ours[i]) && ++mismatches <= 10)
        ADD_FAILURE() << "NaN lost: " << std::hex << patterns[i] << " -> " << ours[i];
      continue;
    }
    const unsigned expected = static_cast<unsigned>(std::stoul(ref, nullptr, 16));
    if (ours[i] != expected && ++mismatches <= 10)
      ADD_FAILURE() << std::hex << "float 0x" << patterns[i] << ": ours 0x" << ours[i] << ", reference 0x" << expected;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(numpyChecked, 20000);
  EXPECT_GT(nans, 100);
}

}  // namespace
