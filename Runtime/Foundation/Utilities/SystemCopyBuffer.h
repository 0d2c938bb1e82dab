#pragma once
// The text the script API's system copy buffer property reads and writes. It never leaves the process.
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

EngineString GetSystemCopyBuffer();
void SetSystemCopyBuffer(std::string_view text);
