// System.Text.StringBuilder: the characters in one array of the asked capacity (16 by default) that
// doubles when full.
#include <cstring>

#include "mscorlib.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace {

using Builder = System_Text_StringBuilder_o;

// Keeps the text in a managed array `_chars`, of which the first `_length` characters are content
// and the rest is spare room. Appends either store straight into that room or go through
// AppendUnits, which has EnsureCapacity make space before it copies. Growth replaces the array, so
// a pointer from CharsOf must be fetched again after any call that can grow. The Append methods
// return the builder itself, so calls can be chained.
constexpr int32_t kDefaultCapacity = 16;

char16_t* CharsOf(Builder* builder) { return static_cast<char16_t*>(TravikArrayElements(builder->_chars)); }
// A builder with no array yet counts as capacity 0, which lets the constructors use EnsureCapacity
// for the first allocation too.
int32_t CapacityOf(const Builder* builder) {
  return builder->_chars != nullptr ? static_cast<int32_t>(builder->_chars->length) : 0;
}

void AppendUnits(Builder* builder, const char16_t* units, int32_t count) {
  if (count <= 0) return;
  // Subtracting avoids the overflow that `_length + count` could cause: at length 2147483640, a
  // count of 7 passes and 8 raises.
  if (count > INT32_MAX - builder->_length) classlib::RaiseOutOfRange("requiredLength", "The length cannot be greater than the capacity.");
  // Must precede CharsOf below, since growing replaces the array that pointer leads into.
  System_Text_StringBuilder_EnsureCapacity(builder, builder->_length + count, nullptr);
  memcpy(CharsOf(builder) + builder->_length, units, static_cast<size_t>(count) * sizeof(char16_t));
  builder->_length += count;
}

}  // namespace

void System_Text_StringBuilder_ctor(Builder* self, const MethodInfo*) {
  System_Text_StringBuilder_EnsureCapacity(self, kDefaultCapacity, nullptr);
}

void System_Text_StringBuilder_ctor_Capacity(Builder* self, int32_t capacity, const MethodInfo*) {
  if (capacity < 0) classlib::RaiseOutOfRange("capacity", "Capacity must be positive.");
  // A requested capacity of 0 is accepted and gets the default of 16.
  System_Text_StringBuilder_EnsureCapacity(self, capacity > 0 ? capacity : kDefaultCapacity, nullptr);
}

void System_Text_StringBuilder_EnsureCapacity(Builder* self, int32_t capacity, const MethodInfo*) {
  System_Text_StringBuilder_EnsureCapacity_ResolveUsages();
  const int32_t current = CapacityOf(self);
  if (capacity <= current) return;
  // Doubling keeps repeated short appends from copying the text each time: one character more than
  // 16 gives 32. Past half of INT32_MAX doubling would overflow, so the size jumps to INT32_MAX. A
  // request beyond the doubled size wins: 16 characters plus 40 need 56, not 32.
  int32_t grown = current == 0 ? capacity : current > INT32_MAX / 2 ? INT32_MAX : current * 2;
  if (grown < capacity) grown = capacity;
  TravikArray* chars = travik::vm::Array::New(System_Text_StringBuilder_EnsureCapacity_use_charClass, grown);
  // Only the used part moves. The test also covers the first allocation, when there is no old
  // array to read.
  if (self->_length > 0)
    memcpy(TravikArrayElements(chars), CharsOf(self), static_cast<size_t>(self->_length) * sizeof(char16_t));
  self->_chars = chars;
}

int32_t System_Text_StringBuilder_get_Length(Builder* self, const MethodInfo*) { return self->_length; }

// A longer length pads with NUL characters, a shorter one cuts.
void System_Text_StringBuilder_set_Length(Builder* self, int32_t value, const MethodInfo*) {
  if (value < 0) classlib::RaiseOutOfRange("value", "Length cannot be less than zero.");
  System_Text_StringBuilder_EnsureCapacity(self, value, nullptr);
  // The room past `_length` can still hold text from before a cut, so it is cleared: "abc" cut to
  // 1 and set back to 3 reads as 'a' and two NULs.
  if (value > self->_length)
    memset(CharsOf(self) + self->_length, 0, static_cast<size_t>(value - self->_length) * sizeof(char16_t));
  self->_length = value;
}

int32_t System_Text_StringBuilder_get_Capacity(Builder* self, const MethodInfo*) { return CapacityOf(self); }

Builder* System_Text_StringBuilder_Append_Char(Builder* self, char16_t value, const MethodInfo*) {
  if (self->_length < CapacityOf(self)) {
    CharsOf(self)[self->_length++] = value;
    return self;
  }
  // `value` is this call's own copy, so its address stays good while the array is replaced.
  AppendUnits(self, &value, 1);
  return self;
}

Builder* System_Text_StringBuilder_Append_String(Builder* self, TravikString* value, const MethodInfo*) {
  if (value != nullptr) AppendUnits(self, TravikStringChars(value), value->length);
  return self;
}

// An object appends its ToString; null appends nothing.
Builder* System_Text_StringBuilder_Append_Object(Builder* self, TravikObject* value, const MethodInfo*) {
  System_Text_StringBuilder_Append_Object_ResolveUsages();
  if (value == nullptr) return self;
  // A ToString that returns null is fine: Append_String then appends nothing.
  TravikString* text = classlib::CallVirtual<TravikString*>(value, System_Text_StringBuilder_Append_Object_use_toString);
  return System_Text_StringBuilder_Append_String(self, text, nullptr);
}

TravikString* System_Text_StringBuilder_ToString(Builder* self, const MethodInfo*) {
  return travik::vm::String::NewUtf16(self->_length > 0 ? CharsOf(self) : u"", self->_length);
}
