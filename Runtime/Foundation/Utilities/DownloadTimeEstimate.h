#pragma once
// Seconds a download still needs at the rate seen since it started. startTime is a
// GetMonotonicTimeSeconds value. No byte received yet gives +infinity (NaN when nothing is expected).
#include <cstdint>

double EstimateDownloadTimeLeft(int32_t bytesReceived, int32_t bytesExpected, double startTime);
