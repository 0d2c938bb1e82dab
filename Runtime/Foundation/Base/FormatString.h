#pragma once
// printf-style formatting. Output longer than 10239 characters is cut there.
//
// The bounded core formats into the caller's buffer and needs nothing else of the engine, so code below
// the engine strings (the memory manager's reports) formats with the same bound. The engine-string forms
// are declared here with their string types only named: the strings stand on the memory manager, above
// this folder, so the forms are defined with them (Containers/EngineString.cpp), and a caller that uses
// their result includes Containers/EngineString.h.
#include <cstdarg>
#include <cstddef>

#include "Runtime/Foundation/Base/MemLabel.h"

// Every formatter's bound: the text plus its terminating zero.
constexpr size_t kFormatStringCapacity = 10240;

// Formats into buffer, cutting the text at capacity - 1 characters; the buffer is always terminated.
// Returns the length of what was written, or -1 for an invalid format (the buffer is then empty).
int VFormatInto(char* buffer, size_t capacity, const char* format, va_list args);

template <MemLabel Label>
class LabelledString;
using EngineString = LabelledString<kMemString>;
using TempString = LabelledString<kMemTempAlloc>;

EngineString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
EngineString VFormatString(const char* format, va_list args);
TempString FormatTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));
