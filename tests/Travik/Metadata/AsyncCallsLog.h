#pragma once
// What the test assembly's asynchronous-call bodies (MscorlibBodies.cpp) leave for the tests to read.
#include <atomic>
#include <string>

#include "TravikRecords.h"

namespace async_calls_log {

// The AsyncResult the last callback was handed, and the OS name of the thread it ran on.
extern std::atomic<TravikObject*> g_CallbackResult;
extern char g_CallbackThreadName[16];
// RecordAndEnd: EndInvoke's result, or what it raised.
extern std::atomic<TravikObject*> g_EndedValue;
extern std::atomic<TravikException*> g_EndedRaised;
extern std::atomic<int> g_Callbacks;

}  // namespace async_calls_log
