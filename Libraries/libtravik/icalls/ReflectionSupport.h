#pragma once
// What the reflection calls share: the records behind type objects, and managed arrays of reflection
// objects of a core-library element class.
#include <string>
#include <vector>

#include "TravikRecords.h"

namespace travik {
namespace icalls {

// The descriptor a System.Type object holds; null for null.
const TravikType* TypeHandleOf(TravikObject* typeObject);
// The class of that descriptor; null for null.
TravikClass* ClassOfTypeObject(TravikObject* typeObject);
TravikObject* TypeObjectOfClass(const TravikClass* klass);
// A core-library class by name; null when the core library lacks it.
TravikClass* CorlibClass(const char* namespaceName, const char* name);
// A new vector of the named core-library class holding the objects in order.
TravikArray* NewObjectArray(const char* namespaceName, const char* name, const std::vector<TravikObject*>& objects);
// The managed string as UTF-8; empty for null.
std::string Utf8Of(TravikString* text);

}  // namespace icalls
}  // namespace travik
