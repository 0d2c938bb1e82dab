#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"

#include <cassert>

#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Concurrency/LockFreeQueue.h"

namespace {

constexpr int kInitialNodes = 8;
// Created when the static initialisers run and destroyed with their clean-ups.
constinit RuntimeStatic<MainThreadMessageQueue> gMainThreadMessageQueue(kMemMessageLoop, 16);
struct RegisterMainThreadMessageQueue {
  RegisterMainThreadMessageQueue() {
    gMainThreadMessageQueue.Initialize("Threads", "MainThreadMessageQueue", kRuntimeStaticCreateAtStartup, 0);
  }
} gRegisterMainThreadMessageQueue;

}  // namespace

MainThreadMessageQueue::MainThreadMessageQueue() : m_Queue(LockFreeQueue::Create()) {
  assert(m_Queue != nullptr);
  m_Nodes.Init(kInitialNodes, kMemMessageLoop);
}

MainThreadMessageQueue::~MainThreadMessageQueue() {
  // Messages never run are still destroyed: their owners handed them over.
  while (AtomicNode* node = m_Queue->Dequeue()) {
    MainThreadMessage* message = static_cast<MainThreadMessage*>(node->GetData(0));
    DeleteObjectWithLabel(message, kMemMessageLoop);
    m_Nodes.Release(node);
  }
  LockFreeQueue::Destroy(m_Queue);
  m_Nodes.Destroy();
}

bool MainThreadMessageQueue::Post(MainThreadMessage* message) {
  assert(message != nullptr);
  AtomicNode* node = m_Nodes.Acquire();
  if (node == nullptr) return false;
  // The node may have been in the queue before, where a late consumer can still read its payload.
  node->SetData(0, message);
  m_Queue->Enqueue(node);
  return true;
}

bool MainThreadMessageQueue::IsEmpty() const {
  return m_Queue->IsEmpty();
}

void CreateMainThreadMessageQueue() { gMainThreadMessageQueue.Create(); }

void DestroyMainThreadMessageQueue() { gMainThreadMessageQueue.Destroy(); }

MainThreadMessageQueue* GetMainThreadMessageQueue() { return gMainThreadMessageQueue.GetIfCreated(); }

bool ProcessMainThreadMessages(MainThreadMessageQueue& queue) {
  while (AtomicNode* node = queue.m_Queue->Dequeue()) {
    MainThreadMessage* message = static_cast<MainThreadMessage*>(node->GetData(0));
    message->Execute();
    DeleteObjectWithLabel(message, kMemMessageLoop);
    queue.m_Nodes.Release(node);
  }
  return true;
}
