#pragma once
// A generic list of references as the engine's and the UI's bodies use it: every List<T> over a
// reference type has the one layout of List<object>, and its item array's element class is the list's
// type argument.
#include <cstdint>

#include "TravikApi.h"
#include "mscorlib.h"

namespace orvex_engine {

using ObjectList = System_Collections_Generic_List_1_System_Object_o;

template <class AnyList>
inline ObjectList* AsObjectList(AnyList* list) {
  return reinterpret_cast<ObjectList*>(list);
}

inline int32_t Count(const ObjectList* list) { return list->_size; }

inline TravikObject* At(const ObjectList* list, int32_t index) {
  return static_cast<TravikObject**>(TravikArrayElements(list->_items))[index];
}

// The list's own type argument: what its item array holds.
inline TravikClass* ElementClass(const ObjectList* list) {
  return travik_class_from_type(list->klass->genericClass->context.classInstantiation->arguments[0]);
}

// Appends, doubling the item array (at least 4 items) when it is full.
inline void Add(ObjectList* list, TravikObject* item) {
  const int32_t capacity = list->_items != nullptr ? static_cast<int32_t>(list->_items->length) : 0;
  if (list->_size == capacity) {
    TravikArray* grown = travik_array_new(ElementClass(list), capacity == 0 ? 4 : capacity * 2);
    for (int32_t i = 0; i < list->_size; ++i) static_cast<TravikObject**>(TravikArrayElements(grown))[i] = At(list, i);
    list->_items = grown;
  }
  static_cast<TravikObject**>(TravikArrayElements(list->_items))[list->_size++] = item;
  ++list->_version;
}

inline TravikObject* RemoveLast(ObjectList* list) {
  TravikObject* last = At(list, list->_size - 1);
  static_cast<TravikObject**>(TravikArrayElements(list->_items))[--list->_size] = nullptr;
  ++list->_version;
  return last;
}

// Empties the list, dropping its references so the collector may take what it held.
inline void Clear(ObjectList* list) {
  for (int32_t i = 0; i < list->_size; ++i) static_cast<TravikObject**>(TravikArrayElements(list->_items))[i] = nullptr;
  list->_size = 0;
  ++list->_version;
}

// A new, empty list of the given list class.
inline ObjectList* NewList(TravikClass* listClass) { return reinterpret_cast<ObjectList*>(travik_object_new(listClass)); }

}  // namespace orvex_engine
