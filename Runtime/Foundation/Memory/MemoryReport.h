#pragma once
// The memory system's own messages. They are formatted into fixed buffers and printed at a console
// level, without the log report: the log report builds engine strings, and engine strings allocate
// through the memory manager, so a memory message going through it would depend on the very system
// that is reporting a failure (and the headers would include each other in a loop).
//
// The printed forms are those of the log report's console entries.
namespace MemoryReport {

// Console levels as the console numbers them.
enum : int {
  kLevelError = 0,
  kLevelWarning = 2,
  kLevelPlain = 5,
};

// Prints "<message> (Filename: <file> Line: <line>)\n", or for a message of several lines
// "<message> \n(Filename: <file> Line: <line>)\n\n", at the level. A null file is taken as empty.
void Message(int level, const char* message, const char* file, int line);
// The same for a printf-style message, cut at 1023 characters.
void Messagef(int level, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Prints the text as it is, at the plain level.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace MemoryReport
