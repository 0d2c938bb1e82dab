#pragma once
#include <cstdint>

#include "os/WaitObject.h"
#include "utils/NonCopyable.h"

namespace travik {
namespace os {

class Semaphore : public utils::NonCopyable {
 public:
  Semaphore(uint32_t initialCount, uint32_t maximumCount);
  ~Semaphore();

  // False, with the count unchanged, when the release would pass the maximum.
  bool Post(uint32_t releaseCount, int32_t* previousCount = nullptr);
  WaitResult Wait(bool interruptible = false);
  WaitResult Wait(uint32_t timeoutMs, bool interruptible = false);

 private:
  WaitObject* m_Object;
};

}  // namespace os
}  // namespace travik
