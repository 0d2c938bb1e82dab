/*
 * Divides the bytes still missing by the average rate since the start, not by a recent speed.
 */
#include "Runtime/Foundation/Utilities/DownloadTimeEstimate.h"

#include "Runtime/Foundation/Threads/Clock.h"

double EstimateDownloadTimeLeft(int32_t bytesReceived, int32_t bytesExpected, double startTime) {
  double elapsed = GetMonotonicTimeSeconds() - startTime;
  // Right after the start the rate would be wild.
  if (elapsed < 0.1) elapsed = 0.1;
  const double rate = static_cast<double>(bytesReceived) / elapsed;
  double remaining = static_cast<double>(bytesExpected) - static_cast<double>(bytesReceived);
  // A transfer that outgrows its expected size reports 0 seconds, not a negative time.
  if (remaining < 0) remaining = 0;
  return remaining / rate;
}
