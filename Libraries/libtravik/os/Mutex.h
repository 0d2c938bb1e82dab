#pragma once
#include <cstdint>

#include "os/WaitObject.h"
#include "utils/NonCopyable.h"

namespace travik {
namespace os {

// The recursive, owner-tracking mutex behind a managed Mutex; it waits through the shared wait so a
// blocked Lock can be interrupted.
class Mutex : public utils::NonCopyable {
 public:
  explicit Mutex(bool initiallyOwned = false);
  ~Mutex();

  void Lock(bool interruptible = false);
  // True when acquired or re-entered within the time-out.
  bool TryLock(uint32_t timeoutMs, bool interruptible = false);
  // Does not check the owner.
  void Unlock();

 private:
  WaitObject* m_Object;
};

}  // namespace os
}  // namespace travik
