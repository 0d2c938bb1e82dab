/*
 * Locates a managed list's internal fields and hands out pointers straight into the object, so
 * later reads and writes act on the live list. GetScriptingListFields must succeed first, since
 * the other functions dereference the pointers it fills in. Filling resizes the list, then copies
 * raw bytes over its elements.
 */
#include "Runtime/Mono/Bindings/ScriptingLists.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Mono/ScriptingApi.h"

namespace {

template <class T>
T* FieldAt(ScriptingObjectPtr object, ScriptingFieldPtr field) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

}  // namespace

bool GetScriptingListFields(ScriptingObjectPtr list, ScriptingListFields& fields) {
  if (list == nullptr) return false;
  ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
  ScriptingFieldPtr itemsField = ScriptingListItemsField(listClass);
  if (itemsField == nullptr) return false;
  ScriptingFieldPtr sizeField = ScriptingClassGetFieldFromName(listClass, "_size");
  ScriptingFieldPtr versionField = ScriptingClassGetFieldFromName(listClass, "_version");
  // All three fields are resolved before the first write to `fields`, so a false result leaves the
  // caller's struct untouched.
  if (sizeField == nullptr || versionField == nullptr) return false;
  fields.items = FieldAt<ScriptingArrayPtr>(list, itemsField);
  fields.size = FieldAt<int32_t>(list, sizeField);
  fields.version = FieldAt<int32_t>(list, versionField);
  fields.elementClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(itemsField));
  return true;
}

const void* ScriptingListElements(const ScriptingListFields& fields, uint32_t elementSize, uint32_t* count) {
  ScriptingArrayPtr items = *fields.items;
  const int32_t size = *fields.size;
  // Stopping at negative sizes keeps the unsigned cast below from making them huge counts.
  if (items == nullptr || size <= 0) {
    *count = 0;
    return nullptr;
  }
  *count = std::min(static_cast<uint32_t>(size), ScriptingArrayGetLength(items));
  return ScriptingArrayElementAddress(items, 0, static_cast<int>(elementSize));
}

void* ResizeScriptingList(const ScriptingListFields& fields, ScriptingClassPtr elementClass, uint32_t elementSize,
                          uint32_t count) {
  // A reference, so a new array lands in the list's own field. With 8 slots and `count` 3 the old
  // array stays and slots 3 to 7 keep their values; a replacement array receives none of the old
  // elements.
  ScriptingArrayPtr& items = *fields.items;
  if (items == nullptr || ScriptingArrayGetLength(items) < count)
    items = ScriptingArrayNew(elementClass, static_cast<int>(elementSize), static_cast<int>(count));
  *fields.size = static_cast<int32_t>(count);
  *fields.version += 1;
  return count > 0 ? ScriptingArrayElementAddress(items, 0, static_cast<int>(elementSize)) : nullptr;
}

void FillScriptingList(const ScriptingListFields& fields, ScriptingClassPtr elementClass, uint32_t elementSize,
                       const void* data, uint32_t count) {
  // A count of 0 skips the copy, but the size and version are already updated.
  if (void* out = ResizeScriptingList(fields, elementClass, elementSize, count))
    std::memcpy(out, data, static_cast<size_t>(count) * elementSize);
}
