#pragma once
// The two-letter language code of a system-language index, for the hardware-information report.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

// Indexes 0..39; any other index (read as unsigned) gives "".
EngineString SystemLanguageToCode(int32_t index);
