#pragma once
// A counting semaphore: every Signal, from any thread, lets one WaitForSignal through.
#include <semaphore.h>

#include "Runtime/Foundation/Base/NonCopyable.h"

class Semaphore : public NonCopyable {
 public:
  Semaphore();
  ~Semaphore();

  // Starts the semaphore afresh with count 0, releasing any it held. No thread may be waiting on it.
  void Create();
  // Blocks until a signal is available and consumes it; there is no time-out.
  void WaitForSignal();
  void Signal();
  // Drops every pending signal. No thread may be waiting on it.
  void Reset();

 private:
  void Destroy();

  sem_t m_Semaphore;
  bool m_Created = false;
};
