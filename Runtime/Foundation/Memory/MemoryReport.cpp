#include "Runtime/Foundation/Memory/MemoryReport.h"

#include <cstdarg>

// The console print of the logging folder, declared rather than included: its header is the log
// report's, which brings in the engine strings. This is the one function of it the memory system uses,
// and it neither allocates nor reports.
int ConsoleVPrintf(int level, const char* format, va_list args);

namespace MemoryReport {
namespace {
// The console's level of plain output.
constexpr int kLevelPlain = 5;
}  // namespace

void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(kLevelPlain, format, args);
  va_end(args);
}

}  // namespace MemoryReport
