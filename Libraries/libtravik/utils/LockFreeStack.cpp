#include "utils/LockFreeStack.h"

namespace travik {
namespace utils {

namespace {

// A popped node may be pushed again by its new owner while a slower popper still reads its link, so
// the link is read and written atomically.
LockFreeStackNode* LoadNext(LockFreeStackNode* node) {
  return std::atomic_ref<LockFreeStackNode*>(node->next).load(std::memory_order_relaxed);
}

void StoreNext(LockFreeStackNode* node, LockFreeStackNode* next) {
  std::atomic_ref<LockFreeStackNode*>(node->next).store(next, std::memory_order_relaxed);
}

}  // namespace

LockFreeStack::LockFreeStack() : m_Top(Top{nullptr, 0}) {}

void LockFreeStack::Clear() { m_Top.store(Top{nullptr, 0}); }

void LockFreeStack::Push(LockFreeStackNode* node) {
  Top observed = m_Top.load(std::memory_order_relaxed);
  for (;;) {
    StoreNext(node, observed.node);
    if (m_Top.compare_exchange_weak(observed, Top{node, observed.counter + 1}, std::memory_order_release,
                                    std::memory_order_relaxed))
      return;
  }
}

LockFreeStackNode* LockFreeStack::Pop() {
  Top observed = m_Top.load(std::memory_order_acquire);
  for (;;) {
    if (observed.node == nullptr) return nullptr;
    LockFreeStackNode* next = LoadNext(observed.node);
    if (m_Top.compare_exchange_weak(observed, Top{next, observed.counter + 1}, std::memory_order_acquire,
                                    std::memory_order_acquire))
      return observed.node;
  }
}

}  // namespace utils
}  // namespace travik
