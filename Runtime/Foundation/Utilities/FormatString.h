#pragma once
// printf-style formatting into engine strings. Output longer than 10239 characters is cut there.
#include <cstdarg>

#include "Runtime/Foundation/Containers/EngineString.h"

EngineString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
EngineString VFormatString(const char* format, va_list args);
TempString FormatTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));
