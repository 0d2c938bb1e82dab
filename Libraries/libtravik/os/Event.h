/*
 * Declares an event whose state lives in a WaitObject it owns; by default it is auto-reset and
 * unsignalled, and its waits are not interruptible.
 */
#pragma once
#include <cstdint>

#include "os/WaitObject.h"
#include "utils/NonCopyable.h"

namespace travik {
namespace os {

class Event : public utils::NonCopyable {
 public:
  explicit Event(bool manualReset = false, bool initiallySignalled = false);
  ~Event();

  int32_t Set();
  int32_t Reset();
  WaitResult Wait(bool interruptible = false);
  WaitResult Wait(uint32_t timeoutMs, bool interruptible = false);

 private:
  WaitObject* m_Object;
};

}  // namespace os
}  // namespace travik
