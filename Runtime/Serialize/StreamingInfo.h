#pragma once
// A byte range of a separate file whose content a class loads itself; transfers move only these values.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

struct StreamingInfo {
  uint32_t offset = 0;
  uint32_t size = 0;
  EngineString path;
};
