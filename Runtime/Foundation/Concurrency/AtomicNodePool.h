#pragma once
// A thread-safe free list of 32-byte AtomicNodes for the lock-free containers. Any thread may acquire
// and release nodes. Nodes are only freed by Destroy, which the owner calls once no other thread can
// reach the pool or any container its nodes have been in.
#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Threads/AtomicNode.h"

class LockFreeStack;

class AtomicNodePool : public NonCopyable {
 public:
  // Creates the free list with count nodes taken under label.
  void Init(int count, MemLabel label);
  // A free node, or a new one when the list is empty (null only when the heap is exhausted).
  AtomicNode* Acquire();
  void Release(AtomicNode* node);
  // Frees every node on the list under the pool's label, then the list itself.
  void Destroy();

  bool IsInitialized() const { return m_Stack != nullptr; }
  MemLabel GetLabel() const { return m_Label; }

 private:
  AtomicNode* NewNode();

  LockFreeStack* m_Stack = nullptr;
  MemLabel m_Label = kMemThread;
};
