#pragma once
// Helpers the engine assembly's value types share: float equality and bit hashes as the class library
// defines them, the saturating float-to-int conversion, index errors and text formatting.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "TravikRecords.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace orvex_engine {

// The class library's float equality: equal values, or both NaN.
inline bool FloatEquals(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The IEEE-754 bit pattern read as a signed 32-bit integer.
inline int32_t FloatBits(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}
// A 32-bit left shift that drops the high bits (no signed overflow).
inline int32_t ShiftLeft(int32_t v, int n) { return static_cast<int32_t>(static_cast<uint32_t>(v) << n); }
// Right shifts of the hashes copy the sign bit.
inline int32_t ShiftRight(int32_t v, int n) { return v >> n; }

inline int32_t HashOf4(float x, float y, float z, float w) {
  return FloatBits(x) ^ ShiftLeft(FloatBits(y), 2) ^ ShiftRight(FloatBits(z), 2) ^ ShiftRight(FloatBits(w), 1);
}

// The conversion to a 32-bit int saturates at the int limits and gives 0 for NaN, whatever the
// processor's own conversion would give; values in range truncate toward zero.
inline int32_t SaturatingToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The boxed value's payload starts right after the object header.
template <typename T>
inline const T* Unboxed(const TravikObject* boxed) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(boxed) + sizeof(TravikObject));
}

// True when object is a non-null instance of klass or of a class derived from it.
inline bool IsInstanceOf(const TravikObject* object, TravikClass* klass) {
  if (object == nullptr) return false;
  for (const TravikClass* k = object->klass; k != nullptr; k = k->parent)
    if (k == klass) return true;
  return false;
}

[[noreturn]] inline void RaiseIndexOutOfRange(const char* message) {
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "IndexOutOfRangeException", message));
}

// A float printed with `decimals` places, the invariant way (NaN and the infinities by name).
inline std::string FormatFloat(float value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, static_cast<double>(value));
  return buffer;
}

// "(a, b, ...)" of the given components.
inline std::string FormatTuple(const float* values, int count, int decimals) {
  std::string text = "(";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += FormatFloat(values[i], decimals);
  }
  return text + ")";
}

inline TravikString* NewString(const std::string& text) { return travik::vm::String::New(text.c_str()); }

}  // namespace orvex_engine
