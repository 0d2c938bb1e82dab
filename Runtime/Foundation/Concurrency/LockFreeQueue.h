#pragma once
// Multi-producer, multi-consumer intrusive FIFO of AtomicNodes with a dummy node at the head.
//
// The node at the head is always a dummy; the first element is the dummy's next. Dequeue copies that
// element's payload into the dummy and hands the dummy out, so the node a consumer receives is not the
// node that was enqueued: the enqueued node stays behind as the new dummy. Callers that keep a pointer
// from their own record to its queue node store the returned node again after each dequeue.
//
// Producers order themselves by exchanging the tail; consumers swap the (dummy, tag) pair with a
// double-width compare-and-swap, the tag defeating ABA. Nodes that have been in the queue must not be
// freed while other threads can still reach it (a consumer may read a node that has just left).
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Threads/AtomicNode.h"
#include "Runtime/Foundation/Threads/TaggedNodePointer.h"

class alignas(64) LockFreeQueue : public NonCopyable {
 public:
  // Allocates the queue and its first dummy node under label Thread; null when out of memory.
  static LockFreeQueue* Create();
  // Frees the queue and its current dummy (null allowed). Elements still queued belong to their owners.
  static void Destroy(LockFreeQueue* queue);

  bool IsEmpty() const;
  void Enqueue(AtomicNode* node);
  // first..last must already be linked through next; they dequeue in chain order.
  void EnqueueRange(AtomicNode* first, AtomicNode* last);
  // A node carrying the oldest element's payload, or null when the queue is empty.
  AtomicNode* Dequeue();

 private:
  LockFreeQueue() = default;

  using Pair = TaggedNodePointer::Pair;

  // The dummy and its tag.
  TaggedNodePointer m_Head;
  // Producers exchange the tail on a line of their own: consumers swap and poll the head all the
  // time, and sharing one line made every enqueue wait for the consumers' copies to be taken back.
  alignas(64) AtomicNode* m_Tail = nullptr;
};
