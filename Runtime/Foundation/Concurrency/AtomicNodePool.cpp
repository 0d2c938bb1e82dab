/*
 * Keeps spare nodes on a lock-free stack: acquiring pops one or allocates, releasing pushes it
 * back. Init must come first, and nodes still held elsewhere when Destroy runs are not freed by
 * it.
 */
#include "Runtime/Foundation/Concurrency/AtomicNodePool.h"

#include <cassert>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Concurrency/LockFreeStack.h"

void AtomicNodePool::Init(int count, MemLabel label) {
  assert(m_Stack == nullptr && count >= 0);
  m_Label = label;
  m_Stack = LockFreeStack::Create();
  assert(m_Stack != nullptr);
  for (int i = 0; i < count; ++i) {
    AtomicNode* node = NewNode();
    // Running out of memory only cuts the prefill short; Acquire allocates on demand later.
    if (node == nullptr) break;
    m_Stack->Push(node);
  }
}

AtomicNode* AtomicNodePool::NewNode() {
  void* memory = NewWithLabel(sizeof(AtomicNode), m_Label, 16, __FILE__, __LINE__);
  if (memory == nullptr) return nullptr;
  // Atomic stores even for a new node: a consumer holding a stale node can follow links into this one,
  // and its reads are atomic.
  AtomicNode* node = new (memory) AtomicNode;
  node->StoreNext(nullptr);
  for (int i = 0; i < 3; ++i) node->SetData(i, nullptr);
  return node;
}

AtomicNode* AtomicNodePool::Acquire() {
  assert(m_Stack != nullptr);
  // The pool does not clear a recycled node, so the caller must set the payload it needs.
  if (AtomicNode* node = m_Stack->Pop()) return node;
  return NewNode();
}

void AtomicNodePool::Release(AtomicNode* node) {
  assert(m_Stack != nullptr);
  if (node != nullptr) m_Stack->Push(node);
}

void AtomicNodePool::Destroy() {
  // A second call, or one without Init, does nothing.
  if (m_Stack == nullptr) return;
  while (AtomicNode* node = m_Stack->Pop()) FreeWithLabel(node, m_Label);
  LockFreeStack::Destroy(m_Stack);
  m_Stack = nullptr;
}
