// JsonObject over its private dictionary, and JsonArray over the object list; the text form of both.
#include "OrvexEngine/Json/JsonCodec.h"
#include "OrvexEngine.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using Members = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using Pair = System_Collections_Generic_KeyValuePair_2_System_Object_System_Object_t;
using ObjectPair = System_Collections_Generic_KeyValuePair_2_System_String_System_Object_t;

// The dictionary's bodies are those of its shared instance, whose layout a string-keyed one has.
Members* MembersOf(OrvexEngine_Json_JsonObject_o* self) { return reinterpret_cast<Members*>(self->m_Members); }
// Only the key's static type changes here: both halves stay the same references, so the pair names
// the same two objects on either side.
Pair Shared(ObjectPair pair) { return Pair{reinterpret_cast<TravikObject*>(pair.key), pair.value}; }

}  // namespace

// Has to run before any other member of the object, since all of them reach their data through
// m_Members.
void OrvexEngine_Json_JsonObject_ctor(OrvexEngine_Json_JsonObject_o* self, const MethodInfo*) {
  // Fills the class slot that the allocation below reads, so it comes first.
  OrvexEngine_Json_JsonObject_ctor_ResolveUsages();
  auto* members = reinterpret_cast<Members*>(travik::vm::Object::New(OrvexEngine_Json_JsonObject_ctor_use_membersClass));
  // The dictionary is constructed before it is stored, so the object never points at one that is
  // not ready.
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(members, nullptr);
  // Stored under the string-keyed type the field declares; MembersOf casts it back for each call.
  self->m_Members = reinterpret_cast<System_Collections_Generic_Dictionary_2_System_String_System_Object_o*>(members);
}

// As with any dictionary indexer, a missing key raises. TryGetValue is the way to probe for one.
TravikObject* OrvexEngine_Json_JsonObject_get_Item(OrvexEngine_Json_JsonObject_o* self, TravikString* key, const MethodInfo*) {
  return System_Collections_Generic_Dictionary_2_get_Item_System_Object_System_Object(MembersOf(self), key, nullptr);
}

// Replaces the value of a key already present. The reader depends on this: {"a":1,"a":2} reads as
// one member, a, holding 2.
void OrvexEngine_Json_JsonObject_set_Item(OrvexEngine_Json_JsonObject_o* self, TravikString* key, TravikObject* value,
                                          const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(MembersOf(self), key, value, nullptr);
}

// The writer walks a map's keys in step with its values, so this collection and the one from
// get_Values have to list the members in the same order.
TravikObject* OrvexEngine_Json_JsonObject_get_Keys(OrvexEngine_Json_JsonObject_o* self, const MethodInfo*) {
  return System_Collections_Generic_Dictionary_2_get_Keys_System_Object_System_Object(MembersOf(self), nullptr);
}

TravikObject* OrvexEngine_Json_JsonObject_get_Values(OrvexEngine_Json_JsonObject_o* self, const MethodInfo*) {
  return System_Collections_Generic_Dictionary_2_get_Values_System_Object_System_Object(MembersOf(self), nullptr);
}

// CopyTo takes this as the upper limit on the pairs it copies.
int32_t OrvexEngine_Json_JsonObject_get_Count(OrvexEngine_Json_JsonObject_o* self, const MethodInfo*) {
  return System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(MembersOf(self), nullptr);
}

bool OrvexEngine_Json_JsonObject_get_IsReadOnly(OrvexEngine_Json_JsonObject_o*, const MethodInfo*) { return false; }

// Unlike set_Item, a key that is already present raises and the stored value stays.
void OrvexEngine_Json_JsonObject_Add(OrvexEngine_Json_JsonObject_o* self, TravikString* key, TravikObject* value,
                                     const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(MembersOf(self), key, value, nullptr);
}

void OrvexEngine_Json_JsonObject_Add_Pair(OrvexEngine_Json_JsonObject_o* self, ObjectPair item, const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_Add_Pair_System_Object_System_Object(MembersOf(self), Shared(item), nullptr);
}

bool OrvexEngine_Json_JsonObject_ContainsKey(OrvexEngine_Json_JsonObject_o* self, TravikString* key, const MethodInfo*) {
  return System_Collections_Generic_Dictionary_2_ContainsKey_System_Object_System_Object(MembersOf(self), key, nullptr);
}

// The answer, not the value, tells a missing key from a member whose value is null; Contains
// relies on that.
bool OrvexEngine_Json_JsonObject_TryGetValue(OrvexEngine_Json_JsonObject_o* self, TravikString* key, TravikObject** value,
                                             const MethodInfo*) {
  return System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(MembersOf(self), key, value, nullptr);
}

bool OrvexEngine_Json_JsonObject_Remove(OrvexEngine_Json_JsonObject_o* self, TravikString* key, const MethodInfo*) {
  return System_Collections_Generic_Dictionary_2_Remove_System_Object_System_Object(MembersOf(self), key, nullptr);
}

bool OrvexEngine_Json_JsonObject_Remove_Pair(OrvexEngine_Json_JsonObject_o* self, ObjectPair item, const MethodInfo*) {
  return OrvexEngine_Json_JsonObject_Remove(self, item.key, nullptr);
}

void OrvexEngine_Json_JsonObject_Clear(OrvexEngine_Json_JsonObject_o* self, const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_Clear_System_Object_System_Object(MembersOf(self), nullptr);
}

// The stored value must be the very same object as the pair's. Two separately boxed 5s are
// different objects and do not match, while a member stored as null does match a pair with a null
// value.
bool OrvexEngine_Json_JsonObject_Contains(OrvexEngine_Json_JsonObject_o* self, ObjectPair item, const MethodInfo*) {
  TravikObject* stored = nullptr;
  return OrvexEngine_Json_JsonObject_TryGetValue(self, item.key, &stored, nullptr) && stored == item.value;
}

// Into a null array raises; otherwise the pairs in enumeration order from the index on, each store
// checked against the array's bounds, stopping after as many pairs as the object counts.
void OrvexEngine_Json_JsonObject_CopyTo(OrvexEngine_Json_JsonObject_o* self, TravikArray* array, int32_t arrayIndex,
                                        const MethodInfo*) {
  // Checked before anything is enumerated, so a null array raises even when the object is empty.
  if (array == nullptr) travik::vm::Exception::RaiseArgumentNullException("array");
  // The enumerator arrives as a plain object; seen as its concrete type, its MoveNext and Current
  // can be called directly below instead of through an interface.
  auto* enumerator = reinterpret_cast<System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o*>(
      System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(MembersOf(self), nullptr));
  const int32_t count = OrvexEngine_Json_JsonObject_get_Count(self, nullptr);
  // The array is taken to hold pairs by value, so one index step is one whole key and value.
  auto* pairs = static_cast<Pair*>(TravikArrayElements(array));
  // The count is tested before MoveNext, so the enumerator is not advanced again once the last
  // pair has been copied, and an empty object writes nothing whatever the index is.
  for (int32_t copied = 0;
       copied < count && System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(enumerator, nullptr);
       ++copied, ++arrayIndex) {
    // Tested for each store, not once up front. Three pairs copied from index 2 into an array of
    // length 4 fill slots 2 and 3, then raise at index 4, and the two stores already made remain.
    if (arrayIndex < 0 || static_cast<uint32_t>(arrayIndex) >= array->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
    pairs[arrayIndex] = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(enumerator, nullptr);
  }
}

TravikObject* OrvexEngine_Json_JsonObject_GetEnumerator(OrvexEngine_Json_JsonObject_o* self, const MethodInfo*) {
  return System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(MembersOf(self), nullptr);
}

TravikObject* OrvexEngine_Json_JsonObject_IEnumerable_GetEnumerator(OrvexEngine_Json_JsonObject_o* self, const MethodInfo*) {
  return OrvexEngine_Json_JsonObject_GetEnumerator(self, nullptr);
}

// Null comes back where Serialize answers null, as for nesting beyond kMaxDepth or a value the
// strategy turns down.
TravikString* OrvexEngine_Json_JsonObject_ToString(OrvexEngine_Json_JsonObject_o* self, const MethodInfo*) {
  return OrvexEngine_Json_JsonCodec_Serialize(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
}

// Sets up the list part of the object itself; the reader appends to it with ArrayList's Add, so
// this has to run first.
void OrvexEngine_Json_JsonArray_ctor(OrvexEngine_Json_JsonArray_o* self, const MethodInfo*) {
  System_Collections_ArrayList_ctor(reinterpret_cast<System_Collections_ArrayList_o*>(self), nullptr);
}

// Where Serialize answers null the result is the empty string, so this method does not return
// null, while JsonObject's ToString passes the null on.
TravikString* OrvexEngine_Json_JsonArray_ToString(OrvexEngine_Json_JsonArray_o* self, const MethodInfo*) {
  TravikString* text = OrvexEngine_Json_JsonCodec_Serialize(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  return text != nullptr ? text : travik::vm::String::NewUtf16(u"", 0);
}
