#pragma once
// Multi-producer, multi-consumer intrusive LIFO of AtomicNodes.
//
// The head pointer and a 64-bit tag form one 16-byte pair that only ever changes through a double-width
// compare-and-swap. Every successful Push, PushRange, Pop and PopAll adds 1 to the tag, so a swap
// prepared from a stale pair fails even when the same node is back on top (the ABA case). Nodes are
// never freed by the stack, and must not be freed by their owner while other threads can still reach
// the stack: a popper may read the next link of a node that another thread has just taken.
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Threads/AtomicNode.h"
#include "Runtime/Foundation/Threads/TaggedNodePointer.h"

class alignas(16) LockFreeStack : public NonCopyable {
 public:
  using Pair = TaggedNodePointer::Pair;

  // Allocated under label Thread; Destroy does not touch nodes still on the stack.
  static LockFreeStack* Create();
  static void Destroy(LockFreeStack* stack);

  LockFreeStack() = default;

  // Owner only: no other thread may reach the stack while these run.
  void Clear() { Set(nullptr, 0); }
  void Set(AtomicNode* head, uint64_t tag);
  // Owner only, like Set, for a new head under the same tag: one plain store instead of a swap.
  void SetHead(AtomicNode* head) { m_Top.StoreNode(head); }

  bool IsEmpty() const { return Peek() == nullptr; }
  AtomicNode* Peek() const { return m_Top.LoadNode(); }
  uint64_t GetTag() const { return m_Top.LoadTag(); }
  // Both words from one atomic read.
  Pair Read() const { return m_Top.Read(); }

  void Push(AtomicNode* node);
  // first..last must already be linked through next; they pop in chain order.
  void PushRange(AtomicNode* first, AtomicNode* last);
  AtomicNode* Pop();
  // Takes the whole chain (null when empty); the tag moves on either way.
  AtomicNode* PopAll();
  // Pushes the chain only while the tag equals expectedTag, without moving the tag.
  bool PushRangeIfTag(AtomicNode* first, AtomicNode* last, uint64_t expectedTag);
  // Replaces the pair by (null, newTag) and returns the old chain.
  AtomicNode* ExchangeAll(uint64_t newTag);
  // One attempt: (expectedHead, expectedTag) → (null, expectedTag + 1). The old head, or null on failure.
  AtomicNode* PopAllIfUnchanged(AtomicNode* expectedHead, uint64_t expectedTag);

 private:
  TaggedNodePointer m_Top;
};
