#include "Runtime/Foundation/Concurrency/LockFreeStack.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

LockFreeStack* LockFreeStack::Create() {
  void* p = AllocateWithLabel(sizeof(LockFreeStack), alignof(LockFreeStack), kMemThread, 0, __FILE__, __LINE__);
  if (p == nullptr) return nullptr;
  return new (p) LockFreeStack();
}

void LockFreeStack::Destroy(LockFreeStack* stack) {
  if (stack == nullptr) return;
  stack->~LockFreeStack();
  FreeWithLabel(stack, kMemThread);
}

void LockFreeStack::Set(AtomicNode* head, uint64_t tag) {
  // Owner-only, but still one 16-byte store: a stray reader never sees half of it.
  Pair seen = m_Top.LoadHalves();
  while (!m_Top.Swap(seen, head, tag)) {
  }
}

void LockFreeStack::Push(AtomicNode* node) {
  PushRange(node, node);
}

void LockFreeStack::PushRange(AtomicNode* first, AtomicNode* last) {
  Pair seen = m_Top.LoadHalves();
  do {
    // Release, though the swap publishes the link: a queue consumer holding a stale node reads its
    // link with acquire and then the payload of the node it leads to, which must be ordered after
    // whatever made that node (free on x86, where every store is a release).
    last->StoreNext(seen.head, __ATOMIC_RELEASE);
  } while (!m_Top.Swap(seen, first, seen.tag + 1));
}

AtomicNode* LockFreeStack::Pop() {
  Pair seen = m_Top.LoadHalves();
  for (;;) {
    if (seen.head == nullptr) return nullptr;
    // The node may already be gone to another thread and be relinked by now; the swap then fails.
    AtomicNode* next = seen.head->LoadNext();
    AtomicNode* top = seen.head;
    if (m_Top.Swap(seen, next, seen.tag + 1)) return top;
  }
}

AtomicNode* LockFreeStack::PopAll() {
  Pair seen = m_Top.LoadHalves();
  for (;;) {
    AtomicNode* top = seen.head;
    if (m_Top.Swap(seen, nullptr, seen.tag + 1)) return top;
  }
}

bool LockFreeStack::PushRangeIfTag(AtomicNode* first, AtomicNode* last, uint64_t expectedTag) {
  Pair seen = m_Top.LoadHalves();
  while (seen.tag == expectedTag) {
    last->StoreNext(seen.head, __ATOMIC_RELEASE);
    if (m_Top.Swap(seen, first, expectedTag)) return true;
  }
  return false;
}

AtomicNode* LockFreeStack::ExchangeAll(uint64_t newTag) {
  Pair seen = m_Top.LoadHalves();
  for (;;) {
    AtomicNode* top = seen.head;
    if (m_Top.Swap(seen, nullptr, newTag)) return top;
  }
}

AtomicNode* LockFreeStack::PopAllIfUnchanged(AtomicNode* expectedHead, uint64_t expectedTag) {
  Pair expected{expectedHead, expectedTag};
  return m_Top.Swap(expected, nullptr, expectedTag + 1) ? expectedHead : nullptr;
}
