// The primitive structs' text: integers, booleans and doubles in the invariant culture.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "icalls/mscorlib/System/Double.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/String.h"

using travik::icalls::mscorlib::System::Double;

namespace {

TravikString* Text(const std::string& text) { return travik::vm::String::NewLen(text.data(), static_cast<uint32_t>(text.size())); }

// Significant digits (no trailing zeros) and the exponent of the first one, laid out the way the class
// library prints doubles: positional from 1E-04 up to below 1E+precision (15 for doubles, 7 for
// floats), else "d.dddE+XX" with at least two exponent digits.
std::string Layout(bool negative, std::string digits, int exponent, int precision = 15) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text = negative ? "-" : "";
  if (exponent < -4 || exponent >= precision) {
    text += digits[0];
    if (digits.size() > 1) text += "." + digits.substr(1);
    char suffix[16];
    snprintf(suffix, sizeof(suffix), "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return text + suffix;
  }
  if (exponent < 0) return text + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  const size_t integerDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= integerDigits) return text + digits + std::string(integerDigits - digits.size(), '0');
  return text + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

// Splits "d.ddde[+-]x" as the C library and std::to_chars write it.
std::string FromScientific(const char* scientific, int precision = 15) {
  const bool negative = scientific[0] == '-';
  const char* p = scientific + (negative ? 1 : 0);
  std::string digits;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  return Layout(negative, digits, atoi(p + 1), precision);
}

bool Special(double value, std::string* text) {
  if (std::isnan(value)) *text = "NaN";
  else if (std::isinf(value)) *text = value < 0 ? "-Infinity" : "Infinity";
  else if (value == 0) *text = "0";
  else return false;
  return true;
}

// Fifteen significant digits.
std::string General(double value) {
  std::string text;
  if (Special(value, &text)) return text;
  char scientific[40];
  snprintf(scientific, sizeof(scientific), "%.14e", value);
  return FromScientific(scientific);
}

// Seven significant digits of a float.
std::string SingleGeneral(float value) {
  std::string text;
  if (Special(value, &text)) return text;
  char scientific[40];
  snprintf(scientific, sizeof(scientific), "%.6e", static_cast<double>(value));
  return FromScientific(scientific, 7);
}

// The shortest digits that read back as the same double: negative zero keeps its sign.
std::string RoundTrip(double value) {
  std::string text;
  if (value == 0 && std::signbit(value)) return "-0";
  if (Special(value, &text)) return text;
  char scientific[40];
  const std::to_chars_result result = std::to_chars(scientific, scientific + sizeof(scientific) - 1, value,
                                                    std::chars_format::scientific);
  *result.ptr = '\0';
  return FromScientific(scientific);
}

bool IsWhiteSpace(char16_t unit) { return unit == ' ' || (unit >= 0x09 && unit <= 0x0D) || unit == 0xA0; }

// Trimmed invariant number text: an optional sign, digits with at most one point, an optional exponent.
// The class library's symbols come first. False for anything else, so the C parser never sees its own
// extensions (hexadecimal floats, "inf", "nan") or the process locale's separators.
bool ParseText(TravikString* s, double* result) {
  const char16_t* units = TravikStringChars(s);
  int32_t start = 0, end = s->length;
  while (start < end && IsWhiteSpace(units[start])) ++start;
  while (end > start && IsWhiteSpace(units[end - 1])) --end;
  std::string text;
  for (int32_t i = start; i < end; ++i) {
    if (units[i] > 0x7F) return false;
    text += static_cast<char>(units[i]);
  }
  if (text == "NaN") return *result = NAN, true;
  if (text == "Infinity") return *result = INFINITY, true;
  if (text == "-Infinity") return *result = -INFINITY, true;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (i != text.size()) return false;
  return Double::ParseImpl(text.c_str(), result);
}

}  // namespace

TravikString* System_Boolean_ToString(bool* self, const MethodInfo*) { return Text(*self ? "True" : "False"); }
TravikString* System_Int32_ToString(int32_t* self, const MethodInfo*) { return Text(std::to_string(*self)); }
int32_t System_Int32_GetHashCode(int32_t* self, const MethodInfo*) { return *self; }
TravikString* System_Int64_ToString(int64_t* self, const MethodInfo*) { return Text(std::to_string(*self)); }
TravikString* System_UInt32_ToString(uint32_t* self, const MethodInfo*) { return Text(std::to_string(*self)); }
TravikString* System_UInt64_ToString(uint64_t* self, const MethodInfo*) { return Text(std::to_string(*self)); }
TravikString* System_Single_ToString(float* self, const MethodInfo*) { return Text(SingleGeneral(*self)); }

TravikString* System_Double_ToString(double* self, const MethodInfo*) { return Text(General(*self)); }

TravikString* System_Double_ToString_Format(double* self, TravikString* format, const MethodInfo*) {
  if (format == nullptr || format->length == 0) return Text(General(*self));
  if (format->length == 1 && (TravikStringChars(format)[0] == u'R' || TravikStringChars(format)[0] == u'r'))
    return Text(RoundTrip(*self));
  if (format->length == 1 && (TravikStringChars(format)[0] == u'G' || TravikStringChars(format)[0] == u'g'))
    return Text(General(*self));
  travik::vm::Exception::RaiseFormatException("The specified format is invalid");
}

double System_Double_Parse(TravikObject*, TravikString* s, const MethodInfo*) {
  if (s == nullptr) travik::vm::Exception::RaiseArgumentNullException("s");
  double result;
  if (!ParseText(s, &result)) travik::vm::Exception::RaiseFormatException("Input string was not in a correct format.");
  return result;
}

bool System_Double_TryParse(TravikObject*, TravikString* s, double* result, const MethodInfo*) {
  *result = 0;
  if (s == nullptr) return false;
  if (ParseText(s, result)) return true;
  *result = 0;
  return false;
}

bool System_Double_ParseImpl(TravikObject*, uint8_t* bytes, double* value, const MethodInfo*) {
  return Double::ParseImpl(reinterpret_cast<const char*>(bytes), value);
}
