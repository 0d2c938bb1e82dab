#pragma once
// The memory system's plain console lines (the out-of-memory text, the heap's probes). Its reports go
// through the report sink of the ground floor (Base/ReportSink.h), which the log report installs; only
// these lines, which are console output and no report, are printed here, from fixed buffers.
namespace MemoryReport {

// Prints the text as it is, at the plain console level.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace MemoryReport
