#pragma once
// A reference-counted object that several threads may hold: the count starts at 1, and the release that
// takes it to zero destroys the object and frees it under the label it was allocated with.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

class ThreadSharedObject : public NonCopyable {
 public:
  virtual ~ThreadSharedObject() = default;

  void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
  // acq_rel: the destroying thread must see every write the other holders made before they let go.
  static void Release(ThreadSharedObject* object, MemLabel label) {
    if (object != nullptr && object->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
      DeleteObjectWithLabel(object, label);
  }
  int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> m_RefCount{1};
};
