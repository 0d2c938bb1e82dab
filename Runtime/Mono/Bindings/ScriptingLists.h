#pragma once
// The managed System.Collections.Generic.List<T> as natives read and fill it: its backing array, count
// and version, reached through the core library's field records, so a list of another element type or an
// object that is no list is told apart from a list the call may use.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct ScriptingListFields {
  ScriptingArrayPtr* items = nullptr;
  int32_t* size = nullptr;
  int32_t* version = nullptr;
  // The class of T, as the list's backing-array field declares it.
  ScriptingClassPtr elementClass = nullptr;
};

// False when `list` is null or no generic List.
bool GetScriptingListFields(ScriptingObjectPtr list, ScriptingListFields& fields);

// The first `size` elements, never more than the backing array holds; a null array holds none.
const void* ScriptingListElements(const ScriptingListFields& fields, uint32_t elementSize, uint32_t* count);

// Makes room for `count` elements from index 0 as FillScriptingList does and returns element 0's address
// (null for none) for the caller to write them.
void* ResizeScriptingList(const ScriptingListFields& fields, ScriptingClassPtr elementClass, uint32_t elementSize,
                          uint32_t count);

// Writes `count` elements of `elementSize` bytes from index 0: a backing array shorter than `count` (or
// none) is replaced by a new one of exactly `count` elements of `elementClass`; then the count becomes
// `count` and the version goes up by one.
void FillScriptingList(const ScriptingListFields& fields, ScriptingClassPtr elementClass, uint32_t elementSize,
                       const void* data, uint32_t count);
