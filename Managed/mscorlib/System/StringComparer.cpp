// System.StringComparer: ordinal equality of texts, or ordinal after the invariant upper-case mapping of
// every UTF-16 unit (the runtime's character tables), with a hash that agrees with each.
#include "icalls/mscorlib/System/CharacterTables.h"
#include "mscorlib.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Object.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

using Comparer = System_StringComparer_o;
namespace tables = travik::icalls::mscorlib::System;

char16_t UpperInvariant(char16_t unit) {
  if (unit < 0x24EA) return static_cast<char16_t>(tables::kToUpperLow[unit]);
  if (unit >= 0xFF21) return static_cast<char16_t>(tables::kToUpperHigh[unit - 0xFF21]);
  return unit;
}

bool TextsEqual(bool ignoreCase, TravikString* a, TravikString* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->length != b->length) return false;
  const char16_t* x = TravikStringChars(a);
  const char16_t* y = TravikStringChars(b);
  for (int32_t i = 0; i < a->length; ++i)
    if (x[i] != y[i] && (!ignoreCase || UpperInvariant(x[i]) != UpperInvariant(y[i]))) return false;
  return true;
}

// FNV-1a over the (mapped) units.
int32_t TextHash(bool ignoreCase, TravikString* text) {
  uint32_t hash = 2166136261u;
  const char16_t* units = TravikStringChars(text);
  for (int32_t i = 0; i < text->length; ++i) {
    const char16_t unit = ignoreCase ? UpperInvariant(units[i]) : units[i];
    hash = (hash ^ (unit & 0xFF)) * 16777619u;
    hash = (hash ^ (unit >> 8)) * 16777619u;
  }
  return static_cast<int32_t>(hash);
}

Comparer* Shared(Comparer** slot, TravikClass* klass, bool ignoreCase) {
  if (*slot == nullptr) {
    auto* made = reinterpret_cast<Comparer*>(travik::vm::Object::New(klass));
    System_StringComparer_ctor(made, ignoreCase, nullptr);
    *slot = made;
  }
  return *slot;
}

System_StringComparer_StaticFields* Statics(TravikClass* klass) {
  travik::vm::Class::Init(klass);
  travik::vm::Runtime::RunStaticConstructor(klass);
  return static_cast<System_StringComparer_StaticFields*>(klass->staticFields);
}

bool IsText(TravikObject* object) { return object->klass == travik::vm::g_CoreClasses.stringClass; }

}  // namespace

void System_StringComparer_ctor(Comparer* self, bool ignoreCase, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
  self->_ignoreCase = ignoreCase;
}

Comparer* System_StringComparer_get_Ordinal(TravikObject*, const MethodInfo*) {
  System_StringComparer_get_Ordinal_ResolveUsages();
  TravikClass* klass = System_StringComparer_get_Ordinal_use_comparerClass;
  return Shared(&Statics(klass)->s_ordinal, klass, false);
}

Comparer* System_StringComparer_get_InvariantCultureIgnoreCase(TravikObject*, const MethodInfo*) {
  System_StringComparer_get_InvariantCultureIgnoreCase_ResolveUsages();
  TravikClass* klass = System_StringComparer_get_InvariantCultureIgnoreCase_use_comparerClass;
  return Shared(&Statics(klass)->s_invariantIgnoreCase, klass, true);
}

bool System_StringComparer_Equals_Strings(Comparer* self, TravikString* x, TravikString* y, const MethodInfo*) {
  return TextsEqual(self->_ignoreCase, x, y);
}

int32_t System_StringComparer_GetHashCode_String(Comparer* self, TravikString* obj, const MethodInfo*) {
  if (obj == nullptr) travik::vm::Exception::RaiseArgumentNullException("obj");
  return TextHash(self->_ignoreCase, obj);
}

bool System_StringComparer_Equals(Comparer* self, TravikObject* x, TravikObject* y, const MethodInfo*) {
  System_StringComparer_Equals_ResolveUsages();
  if (x == y) return true;
  if (x == nullptr || y == nullptr) return false;
  if (IsText(x) && IsText(y))
    return TextsEqual(self->_ignoreCase, reinterpret_cast<TravikString*>(x), reinterpret_cast<TravikString*>(y));
  return classlib::CallVirtual<bool>(x, System_StringComparer_Equals_use_equals, y);
}

int32_t System_StringComparer_GetHashCode(Comparer* self, TravikObject* obj, const MethodInfo*) {
  System_StringComparer_GetHashCode_ResolveUsages();
  if (obj == nullptr) travik::vm::Exception::RaiseArgumentNullException("obj");
  if (IsText(obj)) return TextHash(self->_ignoreCase, reinterpret_cast<TravikString*>(obj));
  return classlib::CallVirtual<int32_t>(obj, System_StringComparer_GetHashCode_use_hash);
}
