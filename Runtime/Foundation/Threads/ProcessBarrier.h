#pragma once
// A memory barrier run on every thread of the process at once, for locks biased towards one thread:
// the owner's fast path then holds back only the compiler, and the rare other thread pays for the
// order of both.
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

// Whether the process may issue the barrier; registers it on the first call.
inline bool CanIssueProcessBarrier() {
  static const bool registered = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  return registered;
}

// For a fast path whose order rests on the barrier alone (no release or acquire pairs the two sides):
// the thread sanitizer cannot see that order, so under it no such bias may be taken.
inline bool CanRelyOnProcessBarrierAlone() {
#if defined(__SANITIZE_THREAD__)
  return false;
#else
  return CanIssueProcessBarrier();
#endif
}

// Returns once every running thread of the process has passed a full barrier. Only after
// CanIssueProcessBarrier answered true.
inline void IssueProcessBarrier() {
  if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
    std::abort();  // registered once, the barrier cannot fail
}
