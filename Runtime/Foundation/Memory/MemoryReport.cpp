/*
 * Passes printf-style arguments to the console as one va_list, adding no prefix or newline itself.
 */
#include "Runtime/Foundation/Memory/MemoryReport.h"

#include <cstdarg>

#include "Runtime/Foundation/Base/Console.h"

namespace MemoryReport {

void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(kConsoleLevelPlain, format, args);
  va_end(args);
}

}  // namespace MemoryReport
