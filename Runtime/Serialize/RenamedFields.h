#pragma once
// The table of former field names the matching reader consults when a stored field is not found under
// its current name. Class registration fills it; it stands apart from the reader so that registering a
// rename needs nothing of reading.
#include <cstring>
#include <set>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"

// Former names of fields, per (class type name, current field name). Filled by class initialisers at
// start-up and only read afterwards, so it takes no lock. The strings are not copied.
struct RenamedFieldNameLess {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using RenamedFieldNames =
    std::set<const char*, RenamedFieldNameLess, LabelledStlAllocator<const char*, kMemSerialization>>;

// Registering the same former name twice keeps one entry.
void RegisterRenamedField(const char* classTypeName, const char* formerName, const char* currentName);
// Null when the field was never renamed.
const RenamedFieldNames* FindRenamedFieldNames(const char* classTypeName, const char* currentName);
// Whether any field of the class was renamed.
bool HasRenamedFields(const char* classTypeName);
