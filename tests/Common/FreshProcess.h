#pragma once
// Checks of what lasts the process once it has been used (a wrapper's resolved native, a cache of the
// types met, a pool grown by what a test took from it): they run in a fresh copy of the test program,
// where no earlier test or round has used it, so they hold on a repeat and in any order.
#include <functional>

// Runs the checks (GoogleTest assertions) in a new process of this program, started again up to the
// calling test; the calling test fails with the messages of the checks that failed there, or when the
// copy wrote anything else to its error output (a sanitizer's report) or did not return from them.
void ExpectPassesInAFreshProcess(const std::function<void()>& checks);
