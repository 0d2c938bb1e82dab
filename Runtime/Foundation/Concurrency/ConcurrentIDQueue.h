#pragma once
// A first-in first-out queue of 32-bit values (instance IDs) that any number of threads may push to
// and pop from at once. It grows as values arrive: each value rides in a node of its own, and nodes
// that come back out are kept for later pushes, so they are freed only with the queue.
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Concurrency/AtomicNodePool.h"

class LockFreeQueue;

class ConcurrentIDQueue : public NonCopyable {
 public:
  ConcurrentIDQueue();
  // Only once no other thread can reach the queue.
  ~ConcurrentIDQueue();

  void Push(int32_t value);
  // The oldest value; false when the queue is empty.
  bool TryPop(int32_t* value);
  bool IsEmpty() const;

 private:
  LockFreeQueue* m_Queue;
  AtomicNodePool m_Nodes;
};
