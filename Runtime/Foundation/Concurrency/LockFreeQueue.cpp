#include "Runtime/Foundation/Concurrency/LockFreeQueue.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

LockFreeQueue* LockFreeQueue::Create() {
  void* memory = AllocateWithLabel(sizeof(LockFreeQueue), alignof(LockFreeQueue), kMemThread, 0, __FILE__, __LINE__);
  if (memory == nullptr) return nullptr;
  void* dummyMemory = AllocateWithLabel(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
  if (dummyMemory == nullptr) {
    FreeWithLabel(memory, kMemThread);
    return nullptr;
  }
  LockFreeQueue* queue = new (memory) LockFreeQueue();
  AtomicNode* dummy = new (dummyMemory) AtomicNode{nullptr, {nullptr, nullptr, nullptr}};
  queue->m_Head.Initialize(dummy, 0);
  __atomic_store_n(&queue->m_Tail, dummy, __ATOMIC_RELEASE);
  return queue;
}

void LockFreeQueue::Destroy(LockFreeQueue* queue) {
  if (queue == nullptr) return;
  // The queue owns exactly one node, the dummy at the head. When the queue is empty that is also the
  // tail; when it is not, the tail is an element that still belongs to its producer.
  AtomicNode* dummy = queue->m_Head.LoadHalves().head;
  FreeWithLabel(dummy, kMemThread);
  queue->~LockFreeQueue();
  FreeWithLabel(queue, kMemThread);
}

bool LockFreeQueue::IsEmpty() const {
  AtomicNode* dummy = m_Head.LoadNode();
  return dummy->LoadNext(__ATOMIC_ACQUIRE) == nullptr;
}

void LockFreeQueue::Enqueue(AtomicNode* node) {
  EnqueueRange(node, node);
}

void LockFreeQueue::EnqueueRange(AtomicNode* first, AtomicNode* last) {
  last->StoreNext(nullptr);
  // Acquire as well as release: the previous producer's null link in its own node must happen before
  // the link stored into it here, or the two stores to that node would be unordered.
  AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
  // Until this store the chain is invisible to consumers: they see the queue end at previous.
  previous->StoreNext(first, __ATOMIC_RELEASE);
}

AtomicNode* LockFreeQueue::Dequeue() {
  Pair seen = m_Head.LoadHalves();
  for (;;) {
    AtomicNode* dummy = seen.head;
    AtomicNode* next = dummy->LoadNext(__ATOMIC_ACQUIRE);
    if (next == nullptr) {
      // The dummy may have left and been recycled (its link reset) after the pair was read. The queue
      // is empty only if the pair is still the one the null link was read from.
      Pair now = m_Head.LoadHalves();
      if (now.head == seen.head && now.tag == seen.tag) return nullptr;
      seen = now;
      continue;
    }
    // Read before the swap: once it succeeds, next is the new dummy and another consumer may overwrite
    // its payload at any moment.
    void* const d0 = next->GetData(0);
    void* const d1 = next->GetData(1);
    void* const d2 = next->GetData(2);
    if (m_Head.Swap(seen, next, seen.tag + 1)) {
      dummy->SetData(0, d0);
      dummy->SetData(1, d1);
      dummy->SetData(2, d2);
      return dummy;
    }
  }
}
