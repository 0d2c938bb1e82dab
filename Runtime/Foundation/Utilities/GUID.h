#pragma once
// 16-byte identifiers of assets and temporary folders.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

struct GUID {
  uint32_t data[4] = {0, 0, 0, 0};
  bool IsZero() const { return (data[0] | data[1] | data[2] | data[3]) == 0; }
  friend bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

// A new random (version 4) UUID; its 16 bytes fill the four words in memory order.
GUID GenerateGUID();
// Word 0 to 3, each as eight lower-case hex digits from the most significant nibble down.
EngineString GUIDToString(const GUID& guid);
