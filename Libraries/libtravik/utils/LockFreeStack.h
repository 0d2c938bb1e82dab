#pragma once
#include <cstdint>

namespace travik {
namespace utils {

// A node's first word is its link; users embed this at the start of their records.
struct LockFreeStackNode {
  LockFreeStackNode* next;
};

// {top, counter} changes only as one 16-byte value; the counter moves on every push and pop so a node
// popped and pushed again is not taken for the old top. The two halves are read one by one: a read torn
// by a concurrent change only makes the following 16-byte compare-and-swap fail and retry.
class LockFreeStack {
 public:
  LockFreeStack();
  void Clear();
  void Push(LockFreeStackNode* node);
  LockFreeStackNode* Pop();

 private:
  struct alignas(16) Top {
    LockFreeStackNode* node;
    uintptr_t counter;
  };
  Top m_Top;
};

}  // namespace utils
}  // namespace travik
