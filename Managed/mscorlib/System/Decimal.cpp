// System.Decimal: the arithmetic is native and reports codes; the managed side turns them into the
// class library's exceptions.
#include <cstring>

#include "icalls/mscorlib/System/Decimal.h"
#include "mscorlib.h"
#include "mscorlib/System/DecimalText.h"
#include "vm/Exception.h"
#include "vm/String.h"

using travik::icalls::mscorlib::System::Decimal;
using travik::icalls::mscorlib::System::DecimalValue;

// Native hands managed structs to the native arithmetic in place, without copying fields, so both
// types must share one layout. This check covers the size alone; the order of the fields has to be
// kept matching by hand.
static_assert(sizeof(System_Decimal_t) == sizeof(DecimalValue), "the managed decimal is the native record");

namespace {

// The result aliases the caller's struct: what native code writes through it lands in that struct,
// which is how Add and Multiply find their answer in d1.
DecimalValue* Native(System_Decimal_t* d) { return reinterpret_cast<DecimalValue*>(d); }

// Every nonzero code becomes an overflow, so callers rule out other failures first, as Divide does
// with a zero divisor and Parse with malformed text.
void Check(int32_t code) {
  if (code != 0) travik::vm::Exception::RaiseOverflowException("Value is either too large or too small for a Decimal.");
}

// Looks at the 96-bit magnitude only. Sign and scale sit in flags and are ignored, so 0.00 and a
// negative zero count as zero too.
bool IsZero(const System_Decimal_t& d) { return d.hi == 0 && d.lo == 0 && d.mid == 0; }

}  // namespace

void System_Decimal_ctor_Int32(System_Decimal_t* self, int32_t value, const MethodInfo*) {
  self->flags = value < 0 ? static_cast<int32_t>(0x80000000u) : 0;
  self->hi = 0;
  self->mid = 0;
  // Negating as unsigned avoids signed overflow at the minimum: for -2147483648, 0u - 0x80000000u
  // is 0x80000000u, the right magnitude once lo is read as unsigned. The sign is held apart, in
  // the top bit of flags.
  self->lo = value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

System_Decimal_t System_Decimal_Add(TravikObject*, System_Decimal_t d1, System_Decimal_t d2, const MethodInfo*) {
  Check(Decimal::decimalIncr(Native(&d1), Native(&d2)));
  return d1;
}

System_Decimal_t System_Decimal_Subtract(TravikObject*, System_Decimal_t d1, System_Decimal_t d2, const MethodInfo*) {
  // Flipping the sign bit turns the subtraction into an addition: 5 - 3 runs as 5 + (-3). d2 is a
  // by-value copy, so the caller's operand keeps its sign.
  d2.flags ^= static_cast<int32_t>(0x80000000u);
  Check(Decimal::decimalIncr(Native(&d1), Native(&d2)));
  return d1;
}

System_Decimal_t System_Decimal_Multiply(TravikObject*, System_Decimal_t d1, System_Decimal_t d2, const MethodInfo*) {
  Check(Decimal::decimalMult(Native(&d1), Native(&d2)));
  return d1;
}

System_Decimal_t System_Decimal_Divide(TravikObject*, System_Decimal_t d1, System_Decimal_t d2, const MethodInfo*) {
  // Comes before the test of the dividend so that 0 / 0 raises instead of returning zero.
  if (IsZero(d2)) travik::vm::Exception::RaiseDivideByZeroException();
  System_Decimal_t result = {};
  // A zero dividend gives a plain zero, without the sign or scale d1 carried.
  if (IsZero(d1)) return result;
  Check(Decimal::decimalDiv(Native(&result), Native(&d1), Native(&d2)));
  return result;
}

int32_t System_Decimal_Compare(TravikObject*, System_Decimal_t d1, System_Decimal_t d2, const MethodInfo*) {
  return Decimal::decimalCompare(Native(&d1), Native(&d2));
}

System_Decimal_t System_Decimal_Floor(TravikObject*, System_Decimal_t d, const MethodInfo*) {
  // The flag 1 rounds toward negative infinity, while Truncate's 0 drops the fraction: -1.5 gives
  // -2 here and -1 there.
  Decimal::decimalFloorAndTrunc(Native(&d), 1);
  return d;
}

System_Decimal_t System_Decimal_Truncate(TravikObject*, System_Decimal_t d, const MethodInfo*) {
  Decimal::decimalFloorAndTrunc(Native(&d), 0);
  return d;
}

int64_t System_Decimal_ToInt64(TravikObject*, System_Decimal_t d, const MethodInfo*) {
  int64_t result = 0;
  // Raised here and not through Check, whose message names Decimal as the target type.
  if (Decimal::decimal2Int64(Native(&d), &result) != 0)
    travik::vm::Exception::RaiseOverflowException("Value is either too large or too small for an Int64.");
  return result;
}

uint64_t System_Decimal_ToUInt64(TravikObject*, System_Decimal_t d, const MethodInfo*) {
  uint64_t result = 0;
  if (Decimal::decimal2UInt64(Native(&d), &result) != 0)
    travik::vm::Exception::RaiseOverflowException("Value is either too large or too small for an UInt64.");
  return result;
}

double System_Decimal_ToDouble(TravikObject*, System_Decimal_t d, const MethodInfo*) {
  return Decimal::decimal2double(Native(&d));
}

// Invariant text: white space around an optional sign, digits with at most one point.
System_Decimal_t System_Decimal_Parse(TravikObject*, TravikString* s, const MethodInfo*) {
  if (s == nullptr) travik::vm::Exception::RaiseArgumentNullException("s");
  const char16_t* units = TravikStringChars(s);
  int32_t start = 0, end = s->length;
  while (start < end && (units[start] == u' ' || (units[start] >= 0x09 && units[start] <= 0x0D))) ++start;
  while (end > start && (units[end - 1] == u' ' || (units[end - 1] >= 0x09 && units[end - 1] <= 0x0D))) --end;
  int32_t sign = 0;
  // The increment steps past the sign as it is read. Only one is taken, so a second sign, or a
  // space after the first, fails in the digit loop.
  if (start < end && (units[start] == u'-' || units[start] == u'+')) sign = units[start++] == u'-';
  std::u16string digits;
  // Counts the digits before the point, leading zeros included: "-12.50" yields digits "1250",
  // position 2 and sign 1.
  uint32_t position = 0;
  bool point = false;
  for (int32_t i = start; i < end; ++i) {
    // A second point fails this test, is no digit either, and so ends in the format error.
    if (units[i] == u'.' && !point) {
      point = true;
    } else if (units[i] >= u'0' && units[i] <= u'9') {
      digits += units[i];
      if (!point) ++position;
    } else {
      travik::vm::Exception::RaiseFormatException("Input string was not in a correct format.");
    }
  }
  // Catches empty or blank text, a lone sign and a lone point. ".5" and "5." pass, with positions
  // 0 and 1.
  if (digits.empty()) travik::vm::Exception::RaiseFormatException("Input string was not in a correct format.");
  System_Decimal_t result;
  Check(Decimal::Utf16ToDecimal(Native(&result), digits.data(), static_cast<int32_t>(digits.size()), position, sign));
  return result;
}

TravikString* System_Decimal_ToString(System_Decimal_t* self, const MethodInfo*) {
  const std::u16string text = mscorlib::FormatDecimal(*Native(self));
  return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

// This and the wrappers below work on the caller's own records and skip Check: where there is a
// status code it is returned as it is, for the caller to test.
int32_t System_Decimal_decimalIncr(TravikObject*, System_Decimal_t* d1, System_Decimal_t* d2, const MethodInfo*) {
  return Decimal::decimalIncr(Native(d1), Native(d2));
}
int32_t System_Decimal_decimalCompare(TravikObject*, System_Decimal_t* d1, System_Decimal_t* d2, const MethodInfo*) {
  return Decimal::decimalCompare(Native(d1), Native(d2));
}
int32_t System_Decimal_decimalMult(TravikObject*, System_Decimal_t* pd1, System_Decimal_t* pd2, const MethodInfo*) {
  return Decimal::decimalMult(Native(pd1), Native(pd2));
}
// pc receives the quotient of pa by pb. Divide's tests for zero are not repeated here.
int32_t System_Decimal_decimalDiv(TravikObject*, System_Decimal_t* pc, System_Decimal_t* pa, System_Decimal_t* pb,
                                  const MethodInfo*) {
  return Decimal::decimalDiv(Native(pc), Native(pa), Native(pb));
}
void System_Decimal_decimalFloorAndTrunc(TravikObject*, System_Decimal_t* pd, int32_t floorFlag, const MethodInfo*) {
  Decimal::decimalFloorAndTrunc(Native(pd), floorFlag);
}
int32_t System_Decimal_decimal2UInt64(TravikObject*, System_Decimal_t* d, uint64_t* result, const MethodInfo*) {
  return Decimal::decimal2UInt64(Native(d), result);
}
int32_t System_Decimal_decimal2Int64(TravikObject*, System_Decimal_t* d, int64_t* result, const MethodInfo*) {
  return Decimal::decimal2Int64(Native(d), result);
}
double System_Decimal_decimal2double(TravikObject*, System_Decimal_t* d, const MethodInfo*) {
  return Decimal::decimal2double(Native(d));
}
int32_t System_Decimal_decimalSetExponent(TravikObject*, System_Decimal_t* val, int32_t exp, const MethodInfo*) {
  return Decimal::decimalSetExponent(Native(val), exp);
}
int32_t System_Decimal_string2decimal(TravikObject*, System_Decimal_t* val, TravikString* sDigits, uint32_t decPos,
                                      int32_t sign, const MethodInfo*) {
  return Decimal::string2decimal(Native(val), sDigits, decPos, sign);
}
