/*
 * Formats into a fixed stack buffer, then copies the result into a string of the chosen label, and
 * lowers views by way of an owned copy.
 */
#include "Runtime/Foundation/Containers/EngineString.h"

#include "Runtime/Foundation/Base/FormatString.h"

namespace {
// The engine-string forms of the base folder's formatter live here, with the strings they build.
template <class String>
String FormatInto(const char* format, va_list args) {
  char buffer[kFormatStringCapacity];
  const int written = VFormatInto(buffer, sizeof(buffer), format, args);
  // A negative count yields an empty string, so callers cannot tell failure from empty output.
  if (written < 0) return String();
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

// The explicit EngineString selects the header's template; passing the view itself would call this
// function again without end.
EngineString ToLower(std::string_view text) { return ToLower(EngineString(text)); }
