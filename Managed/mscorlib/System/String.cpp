// System.String: its memory-level work (allocation, splitting) is native; the rest is written here.
#include <cstring>

#include "icalls/mscorlib/System/String.h"
#include "mscorlib.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/String.h"

using travik::icalls::mscorlib::System::String;

namespace {

bool SameUnits(TravikString* a, TravikString* b) {
  return a->length == b->length &&
         memcmp(TravikStringChars(a), TravikStringChars(b), static_cast<size_t>(a->length) * sizeof(char16_t)) == 0;
}

// The units Split(null) and Split(new char[0]) break on: the white space of the class library.
const char16_t kWhiteSpace[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002,
                                0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x200B, 0x2028,
                                0x2029, 0x3000, 0xFEFF};

TravikArray* SeparatorsOrWhiteSpace(TravikArray* separator, TravikClass* charClass) {
  if (separator != nullptr && separator->length != 0) return separator;
  const int32_t count = static_cast<int32_t>(sizeof(kWhiteSpace) / sizeof(kWhiteSpace[0]));
  TravikArray* units = travik::vm::Array::New(charClass, count);
  memcpy(TravikArrayElements(units), kWhiteSpace, sizeof(kWhiteSpace));
  return units;
}

}  // namespace

void System_String_cctor(TravikObject*, const MethodInfo*) {
  TravikClass* klass = travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), "System", "String");
  static_cast<System_String_StaticFields*>(klass->staticFields)->Empty = travik::vm::String::NewSize(0);
}

int32_t System_String_get_Length(TravikString* self, const MethodInfo*) { return self->length; }

char16_t System_String_get_Chars(TravikString* self, int32_t index, const MethodInfo*) {
  if (index < 0 || index >= self->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return TravikStringChars(self)[index];
}

TravikString* System_String_ToString(TravikString* self, const MethodInfo*) { return self; }
int32_t System_String_GetHashCode(TravikString* self, const MethodInfo*) {
  return static_cast<int32_t>(travik::vm::String::GetHash(self));
}

bool System_String_Equals(TravikString* self, TravikObject* obj, const MethodInfo*) {
  if (obj == nullptr || obj->klass != self->klass) return false;
  return SameUnits(self, static_cast<TravikString*>(obj));
}

// The typed equality: a null other is unequal, as this string is not null.
bool System_String_Equals_String(TravikString* self, TravikString* value, const MethodInfo*) {
  return value != nullptr && SameUnits(self, value);
}

bool System_String_Equals_Pair(TravikObject*, TravikString* a, TravikString* b, const MethodInfo*) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return SameUnits(a, b);
}

TravikString* System_String_Concat(TravikObject*, TravikString* a, TravikString* b, const MethodInfo*) {
  const int32_t lengthA = a != nullptr ? a->length : 0;
  const int32_t lengthB = b != nullptr ? b->length : 0;
  if (static_cast<int64_t>(lengthA) + lengthB > INT32_MAX) travik::vm::Exception::RaiseOverflowException();
  TravikString* result = String::InternalAllocateStr(lengthA + lengthB);
  if (lengthA != 0) memcpy(TravikStringChars(result), TravikStringChars(a), lengthA * sizeof(char16_t));
  if (lengthB != 0) memcpy(TravikStringChars(result) + lengthA, TravikStringChars(b), lengthB * sizeof(char16_t));
  return result;
}

TravikString* System_String_Concat_Objects(TravikObject*, TravikArray* args, const MethodInfo*) {
  System_String_Concat_Objects_ResolveUsages();
  if (args == nullptr) travik::vm::Exception::RaiseArgumentNullException("args");
  // The texts are kept in a managed array while they are measured: the collector sees them there.
  const int32_t count = static_cast<int32_t>(args->length);
  TravikArray* texts = travik::vm::Array::NewOfClass(args->klass, count);
  auto** elements = static_cast<TravikObject**>(TravikArrayElements(args));
  auto** pieces = static_cast<TravikString**>(TravikArrayElements(texts));
  int64_t length = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (elements[i] == nullptr) continue;
    pieces[i] = classlib::CallVirtual<TravikString*>(elements[i], System_String_Concat_Objects_use_toString);
    if (pieces[i] != nullptr) length += pieces[i]->length;
  }
  if (length > INT32_MAX) travik::vm::Exception::RaiseOverflowException();
  TravikString* result = String::InternalAllocateStr(static_cast<int32_t>(length));
  char16_t* out = TravikStringChars(result);
  for (int32_t i = 0; i < count; ++i) {
    if (pieces[i] == nullptr || pieces[i]->length == 0) continue;
    memcpy(out, TravikStringChars(pieces[i]), pieces[i]->length * sizeof(char16_t));
    out += pieces[i]->length;
  }
  return result;
}

TravikArray* System_String_Split(TravikString* self, TravikArray* separator, const MethodInfo*) {
  System_String_Split_ResolveUsages();
  return String::InternalSplit(self, SeparatorsOrWhiteSpace(separator, System_String_Split_use_charClass), INT32_MAX, 0);
}

TravikArray* System_String_Split_Count_Options(TravikString* self, TravikArray* separator, int32_t count, int32_t options,
                                               const MethodInfo*) {
  System_String_Split_Count_Options_ResolveUsages();
  if (count < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("count");
  if (options != 0 && options != 1) travik::vm::Exception::RaiseArgumentException(nullptr, "Illegal enum value.");
  if (count == 0) return travik::vm::Array::New(self->klass, 0);
  return String::InternalSplit(self, SeparatorsOrWhiteSpace(separator, System_String_Split_Count_Options_use_charClass),
                               count, options);
}

TravikString* System_String_InternalAllocateStr(TravikObject*, int32_t length, const MethodInfo*) {
  return String::InternalAllocateStr(length);
}
TravikArray* System_String_InternalSplit(TravikString* self, TravikArray* separators, int32_t count, int32_t options,
                                         const MethodInfo*) {
  return String::InternalSplit(self, separators, count, options);
}
void System_String_RedirectToCreateString(TravikString*, const MethodInfo*) { String::RedirectToCreateString(); }
