#pragma once
// The scripting bridge's names for the runtime's records, and the layout of the two kinds of managed
// objects the engine reads directly: the wrapper of an engine object and the handle object that fronts a
// native record. Everything else of the runtime is reached through the embedding API (TravikApi.h).
#include <cstddef>
#include <cstdint>

#include "TravikApi.h"
#include "TravikRecords.h"
#include "Runtime/Objects/ScriptingClassPtr.h"

using ScriptingMethodPtr = const MethodInfo*;  // null when no method was found
using ScriptingFieldPtr = FieldInfo*;
using ScriptingTypePtr = const TravikType*;
using ScriptingImagePtr = const TravikImage*;
using ScriptingObjectPtr = TravikObject*;
using ScriptingStringPtr = TravikString*;
using ScriptingArrayPtr = TravikArray*;
using ScriptingExceptionPtr = TravikException*;
using ScriptingThreadPtr = TravikThread*;
using ScriptingGCHandle = uint32_t;

// An instance of OrvexEngine.Object or a subclass: after the object header the instance ID of its native
// object, then the native object itself (the cached pointer). Both are 0 until the wrapper is bound and
// again after the native object was destroyed.
struct ScriptingObjectWithIntPtrField {
  TravikObject header;
  int32_t instanceID;
  void* cachedPtr;
};
static_assert(offsetof(ScriptingObjectWithIntPtrField, instanceID) == 16, "wrappers keep the instance ID after the header");
static_assert(offsetof(ScriptingObjectWithIntPtrField, cachedPtr) == 24, "and the native pointer in the next word");

// A managed object that fronts a native record which is no engine object: the record's address is its
// first field.
struct ScriptingHandleObject {
  TravikObject header;
  void* nativeHandle;
};
static_assert(offsetof(ScriptingHandleObject, nativeHandle) == 16, "the handle is the first field");
