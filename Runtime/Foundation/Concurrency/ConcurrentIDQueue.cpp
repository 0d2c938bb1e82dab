/*
 * Carries each value in the first data slot of a pooled node, which a push enqueues and a pop
 * returns to the pool.
 */
#include "Runtime/Foundation/Concurrency/ConcurrentIDQueue.h"

#include <cstdlib>

#include "Runtime/Foundation/Concurrency/LockFreeQueue.h"

ConcurrentIDQueue::ConcurrentIDQueue() : m_Queue(LockFreeQueue::Create()) {
  if (m_Queue == nullptr) std::abort();
  // Dequeue hands back the old dummy and keeps the popped node as the new one, so queue and pool
  // exchange nodes and must share one label.
  m_Nodes.Init(0, kMemThread);
}

ConcurrentIDQueue::~ConcurrentIDQueue() {
  // Every node is either queued or back in the pool; draining returns the queued ones.
  int32_t value;
  while (TryPop(&value)) {
  }
  LockFreeQueue::Destroy(m_Queue);
  m_Nodes.Destroy();
}

void ConcurrentIDQueue::Push(int32_t value) {
  AtomicNode* node = m_Nodes.Acquire();
  if (node == nullptr) std::abort();
  node->SetData(0, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
  m_Queue->Enqueue(node);
}

bool ConcurrentIDQueue::TryPop(int32_t* value) {
  AtomicNode* node = m_Queue->Dequeue();
  // When the queue is empty, value is left unchanged.
  if (node == nullptr) return false;
  *value = static_cast<int32_t>(reinterpret_cast<intptr_t>(node->GetData(0)));
  m_Nodes.Release(node);
  return true;
}

bool ConcurrentIDQueue::IsEmpty() const { return m_Queue->IsEmpty(); }
