#pragma once
// Work handed from any thread to the main thread, which runs it once per frame.
//
// The queue is an engine singleton: the static initialisers create it at start-up and their clean-ups
// destroy it. CreateMainThreadMessageQueue and DestroyMainThreadMessageQueue are those two steps, also
// the reset path for tests.
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Concurrency/AtomicNodePool.h"

class LockFreeQueue;

// One piece of main-thread work. Its slots, in order: destructor, deleting destructor, Execute. It is
// allocated under label MessageLoop; the queue destroys and frees it after running it.
class MainThreadMessage {
 public:
  virtual ~MainThreadMessage() = default;
  virtual void Execute() = 0;
};

class MainThreadMessageQueue : public NonCopyable {
 public:
  MainThreadMessageQueue();
  ~MainThreadMessageQueue();

  // Any thread. The queue takes the message over. False (the message untouched) when no node could be
  // had because the heap is exhausted.
  bool Post(MainThreadMessage* message);
  bool IsEmpty() const;

 private:
  friend bool ProcessMainThreadMessages(MainThreadMessageQueue& queue);

  LockFreeQueue* m_Queue;
  AtomicNodePool m_Nodes;
};

void CreateMainThreadMessageQueue();
void DestroyMainThreadMessageQueue();
// Null outside the time between creation and destruction.
MainThreadMessageQueue* GetMainThreadMessageQueue();

// Main thread only. Runs, destroys and frees every queued message; true once the queue is empty.
bool ProcessMainThreadMessages(MainThreadMessageQueue& queue);
