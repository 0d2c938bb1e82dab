/*
 * Formats printf-style text through a 10240-byte stack buffer, for which the calling thread's
 * stack needs room. The entry points share one template and differ in string type and in how they
 * take their arguments.
 */
#include "Runtime/Foundation/Utilities/FormatString.h"

#include <cstdio>

namespace {
constexpr int kFormatBufferSize = 10240;

template <class String>
String FormatInto(const char* format, va_list args) {
  char buffer[kFormatBufferSize];
  int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
  if (written < 0) return String();
  // vsnprintf returns the length the uncut text would have: 12000 is lowered to 10239, the
  // characters that really precede the terminator.
  if (written >= kFormatBufferSize) written = kFormatBufferSize - 1;
  return String(buffer, static_cast<size_t>(written));
}
}  // namespace

EngineString VFormatString(const char* format, va_list args) { return FormatInto<EngineString>(format, args); }

EngineString FormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  EngineString result = FormatInto<EngineString>(format, args);
  va_end(args);
  return result;
}

TempString FormatTempString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TempString result = FormatInto<TempString>(format, args);
  va_end(args);
  return result;
}
