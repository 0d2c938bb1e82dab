#pragma once
// What the matching reader's BeginTransfer found for the field it was asked to open. Stored with the
// recorded lookups, which answer later calls the same way.
#include <cstdint>

enum FieldMatch : int32_t {
  kFieldNotStored = 0,            // no such stored field: nothing was opened
  kFieldStoredVariable = 1,       // found under the type asked for, of variable size or aligned
  kFieldStoredFixed = 2,          // found under the type asked for, of fixed size and unaligned
  kFieldStoredAsOtherType = -1,   // found under another type name; *converter set when a conversion is registered
};
