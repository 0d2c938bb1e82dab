/*
 * Does decimal arithmetic and conversion on values made of a 96-bit integer, a scale of 0 to 28
 * decimal places and a sign. An operation unpacks its operands, computes in wider integers, brings
 * the result back into range with Normalize or Rescale, and stores it through Pack. Division first
 * uses comparison to settle quotients of 1 and -1, and comparison in turn uses addition. Most
 * entry points report failure through a status code, which callers must check before using the
 * output.
 */
#include "icalls/mscorlib/System/Decimal.h"

#include <cstring>

// Working values are unsigned 128-bit integers. Every division and multiplication by a power of ten
// moves at most nine digits at a time, so no intermediate grows past 128 bits (192 for the product),
// and the round bits come from exactly the steps that drop digits: results depend on that order.
namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {

typedef unsigned __int128 U128;

// Flag layout: the scale sits in bits 16 to 23 and the sign in bit 31. An integer of 12345 with
// flags 0x80020000 is -123.45.
const uint32_t kScaleShift = 16;
const uint32_t kScaleMask = 0x00FF0000u;
const uint32_t kSignMask = 0x80000000u;
const int kMaxScale = 28;
const U128 kLow96 = (static_cast<U128>(1) << 96) - 1;

// Ends at 10^9, the largest power of ten that fits in 32 bits; this is where the nine-digit step
// size comes from.
const uint32_t kPowersOfTen32[10] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};

struct PowersOfTen128 {
  U128 values[29];
  PowersOfTen128() {
    values[0] = 1;
    for (int i = 1; i < 29; ++i) values[i] = values[i - 1] * 10;
  }
};
const PowersOfTen128 kPowersOfTen128;

int ScaleOf(const DecimalValue* d) { return static_cast<int>((d->flags & kScaleMask) >> kScaleShift); }
bool IsNegative(const DecimalValue* d) { return (d->flags & kSignMask) != 0; }
U128 IntegerOf(const DecimalValue* d) { return (static_cast<U128>(d->hi) << 64) | d->lo; }
// Non-zero when v does not fit the 96 bits a decimal can store.
uint32_t Upper32(U128 v) { return static_cast<uint32_t>(v >> 96); }

// Zero is handled apart because __builtin_clzll is undefined for it. A value of 1 has length 1,
// and 12345 has length 14.
int BitLength(U128 v) {
  const uint64_t high = static_cast<uint64_t>(v >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  const uint64_t low = static_cast<uint64_t>(v);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// Long division in 32-bit digits from the top; the round bit is set when the remainder is at least half
// the divisor (halves round up in magnitude).
uint32_t DivideBy32(U128* v, uint32_t divisor, bool* roundBit) {
  // The remainder stays below the divisor, so each quotient digit fits in 32 bits. Dividing 125 by
  // 10 leaves 12 and remainder 5; 2 * 5 >= 10 sets the round bit.
  uint64_t remainder = 0;
  U128 quotient = 0;
  for (int digit = 3; digit >= 0; --digit) {
    const uint64_t current = (remainder << 32) | static_cast<uint32_t>(*v >> (32 * digit));
    quotient |= static_cast<U128>(current / divisor) << (32 * digit);
    remainder = current % divisor;
  }
  *v = quotient;
  if (roundBit != nullptr) *roundBit = 2 * remainder >= divisor;
  return static_cast<uint32_t>(remainder);
}

// False on a carry out of bit 127.
bool MultiplyBy32(U128* v, uint32_t factor) {
  const U128 low = static_cast<U128>(static_cast<uint64_t>(*v)) * factor;
  const U128 high = static_cast<U128>(static_cast<uint64_t>(*v >> 64)) * factor + (low >> 64);
  // Tested before `v` is written, so a failed multiplication leaves it unchanged.
  if ((high >> 64) != 0) return false;
  *v = (high << 64) | static_cast<uint64_t>(low);
  return true;
}

// Decimal digits of w, capped at 9 to stay within the table; 1024 gives 4, and 0 gives 1.
int DigitsOf(uint32_t w) {
  int k = 1;
  while (k < 9 && w >= kPowersOfTen32[k]) ++k;
  return k;
}

// Brings v under 2^96 by dropping decimal digits; the increment of a set round bit comes last.
int32_t Normalize(U128* v, int* scale, bool roundFlag, bool roundBit) {
  // Forces one more pass when rounding up would carry out of 96 bits.
  // 79228162514264337593543950335 with a set round bit is divided by 10 again, giving
  // 7922816251426433759354395033 remainder 5, which then rounds to ...034.
  bool once = false;
  while (Upper32(*v) != 0 || once) {
    once = false;
    // 10^k exceeds the upper word, so one division brings v under 2^96 unless the word is 10^9 or
    // more, which takes another pass. Each division replaces the round bit, so the last digits
    // dropped decide.
    const int k = DigitsOf(Upper32(*v));
    *scale -= k;
    // No decimal places are left to give up, so the integer part itself is too large.
    if (*scale < 0) return kDecimalOverflow;
    DivideBy32(v, kPowersOfTen32[k], &roundBit);
    // The increment below would carry out of 96 bits.
    if (roundFlag && roundBit && (*v & kLow96) == kLow96) once = true;
  }
  if (roundFlag && roundBit) *v += 1;
  return kDecimalOk;
}

// Multiplies v by 10^delta. Negative deltas truncate without reporting a round bit: -11 divides by
// 10^9 and then by 10^2.
int32_t AdjustScale(U128* v, int delta) {
  if (delta == 0) return kDecimalOk;
  if (delta >= 1 && delta <= kMaxScale) {
    while (delta > 0) {
      const int k = delta < 9 ? delta : 9;
      if (!MultiplyBy32(v, kPowersOfTen32[k])) return kDecimalOverflow;
      delta -= k;
    }
    return kDecimalOk;
  }
  if (delta >= -kMaxScale && delta <= -1) {
    while (delta < 0) {
      const int k = -delta < 9 ? -delta : 9;
      DivideBy32(v, kPowersOfTen32[k], nullptr);
      delta += k;
    }
    return kDecimalOk;
  }
  return kDecimalScaleOutOfRange;
}

const uint32_t kPowersOfFive[10] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125};

// v / 2^texp / 10^scale as a decimal-scaled value with a scale of at most 28.
int32_t Rescale(U128* v, int* scale, int texp, bool roundFlag) {
  // The first loop trades factors of two for decimal places, since v / 2^k equals v * 5^k / 10^k.
  // With v = 3, texp = 1 and scale 0 it produces 15 at scale 1, which is 1.5.
  bool roundBit = false;
  while (texp > 0 && *scale <= kMaxScale) {
    uint32_t w = Upper32(*v);
    if (w != 0) {
      // Shifts a large value down in one go, to an upper word of about 12 bits, so that the
      // bitwise loop has little left to do.
      int s = (31 - __builtin_clz(w)) - 11;
      // Keeps at least one halving back, so that the final bit shifted out passes through a step
      // that records it as the round bit.
      if (texp - 1 < s) s = texp - 1;
      if (s >= 1) {
        *v >>= s;
        texp -= s;
      }
    }
    // Room for the factor 5^9 above, and no factor two left that a shift could take for free.
    while (texp > 0 && !(Upper32(*v) <= 1024 && (*v & 1) != 0)) {
      const bool out = (*v & 1) != 0;
      *v >>= 1;
      --texp;
      if (texp == 0) roundBit = out;
    }
    int k = texp < 9 ? texp : 9;
    if (kMaxScale - *scale < k) k = kMaxScale - *scale;
    if (k <= 0) break;
    // Cannot overflow, so the result is not tested: v is below 1025 * 2^96 here, and 1025 *
    // 1953125 is still less than 2^32.
    MultiplyBy32(v, kPowersOfFive[k]);
    *scale += k;
    texp -= k;
  }
  // The scale has reached 28, so the remaining halvings are plain shifts and the last bit out
  // decides the rounding.
  while (texp > 0) {
    roundBit = (*v & 1) != 0;
    *v >>= 1;
    --texp;
  }
  while (*scale > kMaxScale) {
    int k = *scale - kMaxScale;
    if (k > 9) k = 9;
    DivideBy32(v, kPowersOfTen32[k], &roundBit);
    *scale -= k;
  }
  // A negative scale means trailing zeros that must be written out, so v is multiplied until the
  // scale is 0.
  while (*scale < 0) {
    int k = -*scale;
    if (k > 9) k = 9;
    if (!MultiplyBy32(v, kPowersOfTen32[k])) return kDecimalOverflow;
    // A pending round bit stands for half a unit before the multiplication, which is 10^k / 2
    // after it: 50 when k is 2.
    if (roundFlag && roundBit) {
      const U128 before = *v;
      *v += kPowersOfTen32[k] / 2;
      if (*v < before) return kDecimalOverflow;
    }
    *scale += k;
    // Already accounted for; left set, it would make Normalize round a second time.
    roundBit = false;
  }
  return Normalize(v, scale, roundFlag, roundBit);
}

int32_t Pack(DecimalValue* d, U128 v, int scale, bool negative) {
  // The unsigned comparison rejects negative scales along with those above 28. Nothing is stored
  // on failure, and flag bits outside scale and sign are kept on success.
  if (Upper32(v) != 0 || static_cast<unsigned>(scale) > static_cast<unsigned>(kMaxScale)) return kDecimalOverflow;
  d->lo = static_cast<uint64_t>(v);
  d->hi = static_cast<uint32_t>(v >> 64);
  d->flags = (d->flags & ~(kScaleMask | kSignMask)) | (static_cast<uint32_t>(scale) << kScaleShift) |
             (negative ? kSignMask : 0);
  return kDecimalOk;
}

// Rough log2 of the magnitude, from the bit length less the scale's share.
int Log2Estimate(const DecimalValue* d, int zeroValue) {
  // 3.3219 approximates log2(10). For 123.45 the integer 12345 has 14 bits and the scale accounts
  // for 6, giving 8. Zero has no logarithm, so the caller chooses its value.
  const U128 integer = IntegerOf(d);
  if (integer == 0) return zeroValue;
  return BitLength(integer) - ScaleOf(d) * 33219 / 10000;
}

// a + b or a - b of two integers at one scale, with the sign of the result.
void AddSigned(U128 a, U128 b, bool aNegative, bool sameSign, U128* result, bool* negative) {
  *negative = aNegative;
  if (sameSign) {
    *result = a + b;
    return;
  }
  *result = a - b;
  // The subtraction wrapped around 2^128, and negating it recovers b - a. For 5 - 8 the magnitude
  // becomes 3 and the sign flips.
  if (b > a) {
    *result = -*result;
    *negative = !aNegative;
  }
}

}  // namespace

// Adds b to a in place, subtracting magnitudes when the signs differ. On any error code `a` keeps
// its old value, because Pack at the end is the only write.
int32_t Decimal::decimalIncr(DecimalValue* a, const DecimalValue* b) {
  const int scaleA = ScaleOf(a);
  const int scaleB = ScaleOf(b);
  const bool sameSign = IsNegative(a) == IsNegative(b);
  U128 va = IntegerOf(a);
  U128 vb = IntegerOf(b);
  U128 v;
  bool negative;
  int scale;
  // With equal scales the sum is exact and needs at most 97 bits; Normalize drops a digit if it
  // passed 96.
  if (scaleA == scaleB) {
    AddSigned(va, vb, IsNegative(a), sameSign, &v, &negative);
    scale = scaleA;
    if (const int32_t code = Normalize(&v, &scale, true, false)) return code;
  } else {
    const int ea = Log2Estimate(a, 0 - ScaleOf(a) * 33219 / 10000);
    const int eb = Log2Estimate(b, 0 - ScaleOf(b) * 33219 / 10000);
    // Estimated digits before the decimal point, allowing one extra bit for a carry when
    // magnitudes are added.
    const int digits = ((ea > eb ? ea : eb) + (sameSign ? 1 : 0)) * 1000 / 3322;
    scale = scaleA > scaleB ? scaleA : scaleB;
    // Limits the common scale so that both aligned operands fit 128 bits. With 20 integer digits
    // and scale 28 the scale becomes 14, and the operand with more places is truncated to that.
    if (digits + scale >= 35) scale = 34 - digits;
    if (const int32_t code = AdjustScale(&va, scale - scaleA)) return code;
    if (const int32_t code = AdjustScale(&vb, scale - scaleB)) return code;
    AddSigned(va, vb, IsNegative(a), sameSign, &v, &negative);
    if (const int32_t code = Rescale(&v, &scale, 0, true)) return code;
  }
  return Pack(a, v, scale, negative);
}

int32_t Decimal::decimalCompare(const DecimalValue* a, const DecimalValue* b) {
  const bool negative = IsNegative(a);
  if (negative != IsNegative(b)) {
    // Zeros of opposite sign compare equal.
    if (IntegerOf(a) == 0 && IntegerOf(b) == 0) return 0;
    return negative ? -1 : 1;
  }
  // -1000 ranks zero below any non-zero value, whose estimate cannot fall below about -92.
  const int ea = Log2Estimate(a, -1000);
  const int eb = Log2Estimate(b, -1000);
  // A gap of two or more in the rough estimates settles the order without arithmetic, reversed for
  // negative numbers. Closer values go on to the subtraction.
  if (ea - eb < -1) return negative ? 1 : -1;
  if (ea - eb > 1) return negative ? -1 : 1;
  // Computes b - a on a copy, so a negative result means a is larger: for 1.5 and 1.2 it is -0.3
  // and the answer is 1.
  DecimalValue difference = *a;
  difference.flags ^= kSignMask;
  decimalIncr(&difference, b);
  if (IntegerOf(&difference) == 0) return 0;
  return IsNegative(&difference) ? 1 : -1;
}

int32_t Decimal::decimalMult(DecimalValue* a, const DecimalValue* b) {
  // The 192-bit product in three 64-bit words.
  const U128 va = IntegerOf(a);
  const U128 vb = IntegerOf(b);
  const uint64_t a0 = static_cast<uint64_t>(va), a1 = static_cast<uint64_t>(va >> 64);
  const uint64_t b0 = static_cast<uint64_t>(vb), b1 = static_cast<uint64_t>(vb >> 64);
  const U128 p00 = static_cast<U128>(a0) * b0;
  const U128 p01 = static_cast<U128>(a0) * b1;
  const U128 p10 = static_cast<U128>(a1) * b0;
  const U128 p11 = static_cast<U128>(a1) * b1;  // below 2^64: both factors are below 2^32
  // Adds three values below 2^64 in 128 bits; the part above 64 bits carries into w2.
  U128 middle = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
  uint64_t w0 = static_cast<uint64_t>(p00);
  uint64_t w1 = static_cast<uint64_t>(middle);
  uint64_t w2 = static_cast<uint64_t>((middle >> 64) + (p01 >> 64) + (p10 >> 64) + p11);
  int scale = ScaleOf(a) + ScaleOf(b);
  const bool negative = IsNegative(a) != IsNegative(b);

  uint32_t divisor = 1000000000;
  // Drops digits until the product fits 128 bits with a top word that Normalize can handle. What
  // remains is still above 96 bits, so Rescale drops further digits and takes the rounding from
  // those.
  while (w2 != 0 || (w1 >> 32) >= divisor) {
    // Dividing by 10^6 when little excess is left keeps three more digits than 10^9 would. This
    // branch runs at most once: with w2 under 100 the division leaves a top word below 429497,
    // which ends the loop, so subtracting 6 matches the divisor.
    if (w2 < 100 && divisor >= 1000) {
      divisor /= 1000;
      scale -= 6;
    } else {
      scale -= 9;
    }
    uint32_t digits[6] = {static_cast<uint32_t>(w0), static_cast<uint32_t>(w0 >> 32), static_cast<uint32_t>(w1),
                          static_cast<uint32_t>(w1 >> 32), static_cast<uint32_t>(w2),
                          static_cast<uint32_t>(w2 >> 32)};
    uint64_t remainder = 0;
    for (int i = 5; i >= 0; --i) {
      const uint64_t current = (remainder << 32) | digits[i];
      digits[i] = static_cast<uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    w0 = digits[0] | (static_cast<uint64_t>(digits[1]) << 32);
    w1 = digits[2] | (static_cast<uint64_t>(digits[3]) << 32);
    w2 = digits[4] | (static_cast<uint64_t>(digits[5]) << 32);
  }
  U128 v = (static_cast<U128>(w1) << 64) | w0;
  if (const int32_t code = Rescale(&v, &scale, 0, true)) return code;
  return Pack(a, v, scale, negative);
}

namespace {

// floor(A * 2^96 / B) for A with bit 127 set and B with bit 95 set, in 32-bit digits: each digit is
// estimated from the remainder's top 64 bits and B's top word and corrected while the partial remainder
// is negative, except the last, which is taken as estimated. `overflow` reports a 129th quotient bit.
U128 DivideNormalized(U128 a, U128 b, bool* overflow) {
  // The dividend occupies digits 3 to 6; the lower three start at zero and supply the factor 2^96.
  uint32_t u[8] = {};  // the dividend a * 2^96, little-endian, one spare digit on top
  for (int i = 0; i < 4; ++i) u[3 + i] = static_cast<uint32_t>(a >> (32 * i));
  const uint32_t d[3] = {static_cast<uint32_t>(b), static_cast<uint32_t>(b >> 32), static_cast<uint32_t>(b >> 64)};

  // The top quotient bit: a >= b * 2^32.
  const U128 shifted = b << 32;
  *overflow = a >= shifted;
  // With both top bits set the quotient's extra bit can only be 1, so a single subtraction removes
  // it.
  if (*overflow) {
    const U128 rest = a - shifted;
    for (int i = 0; i < 4; ++i) u[3 + i] = static_cast<uint32_t>(rest >> (32 * i));
  }
  U128 quotient = 0;
  for (int j = 3; j >= 0; --j) {
    const uint64_t top = (static_cast<uint64_t>(u[j + 3]) << 32) | u[j + 2];
    // Because bit 95 of b is set, d[2] is at least 2^31, which keeps the estimate at most two
    // above the true digit and the correction loop short.
    uint64_t estimate = top / d[2];
    if (estimate > 0xFFFFFFFFu) estimate = 0xFFFFFFFFu;
    if (j > 0) {
      // u[j..j+3] -= estimate * d, adding d back while the difference is negative.
      int64_t borrow = 0;
      uint64_t carry = 0;
      for (int i = 0; i < 3; ++i) {
        const uint64_t product = estimate * d[i] + carry;
        carry = product >> 32;
        const int64_t difference = static_cast<int64_t>(u[j + i]) - static_cast<int64_t>(product & 0xFFFFFFFFu) + borrow;
        u[j + i] = static_cast<uint32_t>(difference);
        // The arithmetic shift yields 0 or -1, the borrow for the next digit.
        borrow = difference >> 32;
      }
      int64_t topDifference = static_cast<int64_t>(u[j + 3]) - static_cast<int64_t>(carry) + borrow;
      u[j + 3] = static_cast<uint32_t>(topDifference);
      while (topDifference < 0) {
        --estimate;
        uint64_t add = 0;
        for (int i = 0; i < 3; ++i) {
          const uint64_t sum = static_cast<uint64_t>(u[j + i]) + d[i] + add;
          u[j + i] = static_cast<uint32_t>(sum);
          add = sum >> 32;
        }
        topDifference += static_cast<int64_t>(add);
        u[j + 3] = static_cast<uint32_t>(topDifference);
      }
    }
    quotient |= static_cast<U128>(static_cast<uint32_t>(estimate)) << (32 * j);
  }
  return quotient;
}

}  // namespace

int32_t Decimal::decimalDiv(DecimalValue* c, const DecimalValue* a, const DecimalValue* b) {
  // The divisor is tested first, so 0 / 0 reports a division by zero.
  if (IntegerOf(b) == 0) return kDecimalDivideByZero;
  if (IntegerOf(a) == 0) return kDecimalZeroDividend;
  if (decimalCompare(a, b) == 0) {
    *c = DecimalValue{0, 0, 1};
    return kDecimalOk;
  }
  DecimalValue negated = *b;
  negated.flags ^= kSignMask;
  if (decimalCompare(a, &negated) == 0) {
    *c = DecimalValue{kSignMask, 0, 1};
    return kDecimalOk;
  }
  const U128 va = IntegerOf(a);
  const U128 vb = IntegerOf(b);
  // n and m shift the operands so that their top bits land on bit 95; the dividend moves 32
  // further, to bit 127, as DivideNormalized requires.
  const int n = 95 - (BitLength(va) - 1);
  const int m = 95 - (BitLength(vb) - 1);
  bool overflow = false;
  U128 q = DivideNormalized(va << (32 + n), vb << m, &overflow);
  int t;
  // q stands for quotient * 2^t. When a 129th bit exists it is shifted back in at the top and t is
  // one smaller.
  if (overflow) {
    q = (q >> 1) | (static_cast<U128>(1) << 127);
    t = n + 127 - m;
  } else {
    t = n + 128 - m;
  }
  // Stripping factors of two loses nothing and keeps exact quotients short. For 1 / 4, q = 2^127
  // with t = 129 reduces to 1 with t = 2, and Rescale turns that into 25 at scale 2.
  while (t > 0 && (q & 1) == 0) {
    q >>= 1;
    --t;
  }
  int scale = ScaleOf(a) - ScaleOf(b);
  if (const int32_t code = Rescale(&q, &scale, t, true)) return code;
  DecimalValue result = *c;
  if (const int32_t code = Pack(&result, q, scale, IsNegative(a) != IsNegative(b))) return code;
  *c = result;
  return kDecimalOk;
}

void Decimal::decimalFloorAndTrunc(DecimalValue* d, int32_t floorFlag) {
  int scale = ScaleOf(d);
  if (scale == 0) return;
  U128 v = IntegerOf(d);
  bool remainderLeft = false;
  while (scale > 0) {
    const int k = scale < 9 ? scale : 9;
    // Collected over all passes, since a non-zero digit anywhere in the fraction makes floor
    // differ from truncation.
    if (DivideBy32(&v, kPowersOfTen32[k], nullptr) != 0) remainderLeft = true;
    scale -= k;
  }
  if (IsNegative(d) && floorFlag != 0 && remainderLeft) v += 1;
  Pack(d, v, 0, IsNegative(d));
}

namespace {

// The integer part rounded half up from the last dropped digits; false past 64 bits.
bool RoundedInteger(const DecimalValue* d, U128* result) {
  // The last pass holds the first decimal place, and lower digits cannot alter a test for at least
  // half, so its round bit is enough: 2.5 gives 3.
  U128 v = IntegerOf(d);
  int scale = ScaleOf(d);
  bool roundBit = false;
  while (scale > 0) {
    const int k = scale < 9 ? scale : 9;
    DivideBy32(&v, kPowersOfTen32[k], &roundBit);
    scale -= k;
  }
  if (roundBit) v += 1;
  *result = v;
  return (v >> 64) == 0;
}

}  // namespace

int32_t Decimal::decimal2UInt64(const DecimalValue* d, uint64_t* result) {
  U128 v;
  if (!RoundedInteger(d, &v)) return kDecimalOverflow;
  // Negative input is accepted if it rounds to zero: -0.4 gives 0, while -0.5 rounds to magnitude
  // 1 and overflows.
  if (v != 0 && IsNegative(d)) return kDecimalOverflow;
  *result = static_cast<uint64_t>(v);
  return kDecimalOk;
}

int32_t Decimal::decimal2Int64(const DecimalValue* d, int64_t* result) {
  U128 v;
  if (!RoundedInteger(d, &v)) return kDecimalOverflow;
  // The negative side reaches one further, so a magnitude of exactly 2^63 is accepted only with a
  // minus sign.
  const U128 limit = static_cast<U128>(1) << 63;
  if (IsNegative(d)) {
    if (v > limit) return kDecimalOverflow;
    *result = static_cast<int64_t>(0 - static_cast<uint64_t>(v));
  } else {
    if (v >= limit) return kDecimalOverflow;
    *result = static_cast<int64_t>(v);
  }
  return kDecimalOk;
}

double Decimal::decimal2double(const DecimalValue* d) {
  U128 reg = IntegerOf(d);
  // The shift loop below would never end on zero. Negative zero also returns plain 0.0.
  if (reg == 0) return 0.0;
  reg <<= 32;
  int shifts = 0;
  const U128 top = static_cast<U128>(1) << 127;
  while ((reg & top) == 0) {
    reg <<= 1;
    ++shifts;
  }
  int scale = ScaleOf(d);
  while (scale > 0) {
    const int k = scale < 9 ? scale : 9;
    // Dividing by 5^k and counting k more shifts divides by 10^k.
    DivideBy32(&reg, kPowersOfFive[k], nullptr);
    shifts += k;
    scale -= k;
    // Each division lowers the top bit; shifting it back keeps full precision for the next one.
    while ((reg & top) == 0) {
      reg <<= 1;
      ++shifts;
    }
  }
  uint64_t high = static_cast<uint64_t>(reg >> 64);
  // A double keeps 53 of these 64 bits, so adding 2^10, half of the last kept bit, rounds halves
  // up in magnitude.
  const uint64_t sum = high + (1ull << 10);
  // 1118 is the exponent bias 1023 plus 95, the exponent of a 96-bit integer with its top bit set.
  // The integer 1 needs 95 shifts, giving 1023.
  int exponent = 1118 - shifts;
  // The sum wrapped past 64 bits: shift the lost carry back in and raise the exponent by one.
  if (sum < high) {
    high = (sum >> 1) | (1ull << 63);
    ++exponent;
  } else {
    high = sum;
  }
  // The mask removes the leading 1, which the double format leaves implicit.
  const uint64_t fraction = (high >> 11) & ((1ull << 52) - 1);
  const uint64_t bits = (IsNegative(d) ? (1ull << 63) : 0) | (static_cast<uint64_t>(exponent) << 52) | fraction;
  double result;
  memcpy(&result, &bits, sizeof(result));
  return result;
}

int32_t Decimal::decimalSetExponent(DecimalValue* d, int32_t exponent) {
  // Multiplies by 10^exponent. For 123, an exponent of -2 only changes the scale and gives 1.23;
  // an exponent of 3 makes the scale -3, so Rescale writes out 123000.
  int scale = ScaleOf(d) - exponent;
  if (scale >= 0 && scale <= kMaxScale) {
    d->flags = (d->flags & ~kScaleMask) | (static_cast<uint32_t>(scale) << kScaleShift);
    return kDecimalOk;
  }
  U128 v = IntegerOf(d);
  if (const int32_t code = Rescale(&v, &scale, 0, true)) return code;
  return Pack(d, v, scale, IsNegative(d));
}

int32_t Decimal::string2decimal(DecimalValue* d, TravikString* digits, uint32_t decimalPosition, int32_t sign) {
  return Utf16ToDecimal(d, TravikStringChars(digits), digits->length, decimalPosition, sign);
}

// Reads bare digits, with decimalPosition counting those before the point: "12345" with 3 is
// 123.45. The output is cleared first, so a failure leaves zero in it.
int32_t Decimal::Utf16ToDecimal(DecimalValue* d, const char16_t* digits, int32_t length, uint32_t decimalPosition,
                                int32_t sign) {
  *d = DecimalValue{0, 0, 0};
  U128 v = 0;
  int64_t significant = length;
  bool first = true;
  for (int64_t i = 0; i < significant; ++i) {
    const char16_t unit = digits[i];
    if (unit < u'0' || unit > u'9') return kDecimalOverflow;
    const int digit = unit - u'0';
    if (digit == 0) continue;
    if (first) {
      first = false;
      // 96 bits hold at most 29 digits, so counting starts at the first non-zero one. This also
      // keeps the power-of-ten index at 28 or below.
      if (length - i > 29) significant = i + 29;
      if (static_cast<int64_t>(decimalPosition) > significant + 1) return kDecimalOverflow;
      // Leading zeros after the point count against the 28 places: "0.00" and 29 more digits keeps 28
      // places, rounded once, instead of failing as an overflow.
      if (significant - static_cast<int64_t>(decimalPosition) > kMaxScale)
        significant = static_cast<int64_t>(decimalPosition) + kMaxScale;
      // The first non-zero digit lies beyond the kept places; it can still act through the
      // rounding below.
      if (i >= significant) break;
    }
    const U128 term = kPowersOfTen128.values[significant - 1 - i];
    for (int n = 0; n < digit; ++n) {
      const U128 before = v;
      v += term;
      if (v < before) return kDecimalOverflow;
    }
  }
  const int scale = static_cast<int>(significant - static_cast<int64_t>(decimalPosition));
  bool roundBit = false;
  if (significant < length) {
    // The first dropped digit decides, and an exact half goes to the even neighbour: a kept 2
    // followed by just 5 stays 2, a kept 3 becomes 4, and any later non-zero digit rounds up.
    const char16_t decider = digits[significant];
    if (decider < u'0' || decider > u'9') return kDecimalOverflow;
    if (decider > u'5') {
      roundBit = true;
    } else if (decider == u'5') {
      bool laterNonZero = false;
      for (int64_t i = significant + 1; i < length && !laterNonZero; ++i) laterNonZero = digits[i] >= u'1' && digits[i] <= u'9';
      roundBit = laterNonZero || (significant > 0 && ((digits[significant - 1] - u'0') & 1) != 0);
    }
  }
  int finalScale = scale;
  // 29 digits can exceed 96 bits, in which case Normalize drops one and rounds on it instead;
  // otherwise it applies the round bit passed in. Values below 2^64 have room for a plain
  // increment.
  if ((v >> 64) != 0) {
    if (const int32_t code = Normalize(&v, &finalScale, true, roundBit)) return code;
  } else if (roundBit) {
    v += 1;
  }
  // Zero keeps the cleared output, so its sign and scale are not recorded: "000" with a minus sign
  // is plain 0.
  if (v == 0) return kDecimalOk;
  return Pack(d, v, finalScale, sign != 0);
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
