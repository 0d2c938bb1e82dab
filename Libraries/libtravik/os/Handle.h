#pragma once
#include <cstdint>

#include "utils/NonCopyable.h"

namespace travik {
namespace os {

class Event;
class Mutex;

// The waitable handle behind a managed WaitHandle. Waits through a handle are interruptible.
class Handle : public utils::NonCopyable {
 public:
  virtual ~Handle() {}
  virtual bool Wait() = 0;
  virtual bool Wait(uint32_t ms) = 0;
  virtual void Signal() = 0;
};

class MutexHandle : public Handle {
 public:
  // Takes ownership of the mutex.
  explicit MutexHandle(Mutex* mutex) : m_Mutex(mutex) {}
  ~MutexHandle() override;
  bool Wait() override;
  bool Wait(uint32_t ms) override;
  void Signal() override;

 private:
  Mutex* m_Mutex;
};

class EventHandle : public Handle {
 public:
  // Takes ownership of the event.
  explicit EventHandle(Event* event) : m_Event(event) {}
  ~EventHandle() override;
  bool Wait() override;
  // True unless the wait timed out.
  bool Wait(uint32_t ms) override;
  void Signal() override;
  // For the operations a handle has no verb for (reset).
  Event& Get() { return *m_Event; }

 private:
  Event* m_Event;
};

}  // namespace os
}  // namespace travik
