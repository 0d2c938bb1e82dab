#include "Runtime/Foundation/Containers/EngineString.h"

EngineString ToLower(std::string_view text) { return ToLower(EngineString(text)); }
