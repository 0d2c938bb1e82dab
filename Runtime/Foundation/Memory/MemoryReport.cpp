#include "Runtime/Foundation/Memory/MemoryReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The console print of the logging folder, declared rather than included: its header is the log
// report's, which brings in the engine strings. This is the one function of it the memory system uses,
// and it neither allocates nor reports.
int ConsoleVPrintf(int level, const char* format, va_list args);

namespace MemoryReport {
namespace {

void LevelPrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LevelPrintf(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(level, format, args);
  va_end(args);
}

}  // namespace

void Message(int level, const char* message, const char* file, int line) {
  if (message == nullptr) message = "";
  if (file == nullptr) file = "";
  if (std::strchr(message, '\n') != nullptr)
    LevelPrintf(level, "%s \n(Filename: %s Line: %i)\n\n", message, file, line);
  else
    LevelPrintf(level, "%s (Filename: %s Line: %i)\n", message, file, line);
}

void Messagef(int level, const char* file, int line, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Message(level, text, file, line);
}

void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(kLevelPlain, format, args);
  va_end(args);
}

}  // namespace MemoryReport
