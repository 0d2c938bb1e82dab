#include "Runtime/Foundation/Base/ReportSink.h"

#include <atomic>
#include <cstdio>

namespace {
// constinit: null with the image, so reports from any static constructor find the fallback.
constinit std::atomic<ReportSink> gReportSink{nullptr};
}  // namespace

ReportSink SetReportSink(ReportSink sink) { return gReportSink.exchange(sink, std::memory_order_acq_rel); }

void ReportThroughSink(const char* message, const char* file, int line, int mode) {
  if (message == nullptr) message = "";
  if (file == nullptr) file = "";
  if (ReportSink sink = gReportSink.load(std::memory_order_acquire)) {
    sink(message, 0, file, line, mode, 0, 0, nullptr);
    return;
  }
  // The entry the log report prints for a report without stack traces: the message, a line holding
  // one space, the location and an empty line.
  if (stdout == nullptr) return;
  std::fprintf(stdout, "%s\n \n(Filename: %s Line: %i)\n\n", message, file, line);
  std::fflush(stdout);
}
