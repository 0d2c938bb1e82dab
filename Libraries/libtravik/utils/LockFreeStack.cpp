#include "utils/LockFreeStack.h"

#include <cstring>

namespace travik {
namespace utils {

namespace {

typedef unsigned __int128 Wide;

// A popped node may be pushed again by its new owner while a slower popper still reads its link, so
// the link is read and written atomically.
LockFreeStackNode* LoadNext(LockFreeStackNode* node) { return __atomic_load_n(&node->next, __ATOMIC_RELAXED); }
void StoreNext(LockFreeStackNode* node, LockFreeStackNode* next) { __atomic_store_n(&node->next, next, __ATOMIC_RELAXED); }

Wide Pack(LockFreeStackNode* node, uintptr_t counter) {
  return static_cast<Wide>(reinterpret_cast<uintptr_t>(node)) | (static_cast<Wide>(counter) << 64);
}

}  // namespace

LockFreeStack::LockFreeStack() : m_Top{nullptr, 0} {}

void LockFreeStack::Clear() {
  __atomic_store_n(&m_Top.node, nullptr, __ATOMIC_RELAXED);
  __atomic_store_n(&m_Top.counter, uintptr_t{0}, __ATOMIC_RELAXED);
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

// The 16-byte compare-and-swap as one instruction (the build targets processors that have it), not the
// library call a 16-byte std::atomic turns into.
#define TRAVIK_CAS_TOP(top, expected, desired)                                                             \
  __sync_bool_compare_and_swap(reinterpret_cast<Wide*>(top), expected, desired)

void LockFreeStack::Push(LockFreeStackNode* node) {
  for (;;) {
    const uintptr_t counter = __atomic_load_n(&m_Top.counter, __ATOMIC_ACQUIRE);
    LockFreeStackNode* top = __atomic_load_n(&m_Top.node, __ATOMIC_ACQUIRE);
    StoreNext(node, top);
    if (TRAVIK_CAS_TOP(&m_Top, Pack(top, counter), Pack(node, counter + 1))) return;
  }
}

LockFreeStackNode* LockFreeStack::Pop() {
  for (;;) {
    const uintptr_t counter = __atomic_load_n(&m_Top.counter, __ATOMIC_ACQUIRE);
    LockFreeStackNode* top = __atomic_load_n(&m_Top.node, __ATOMIC_ACQUIRE);
    if (top == nullptr) return nullptr;
    LockFreeStackNode* next = LoadNext(top);
    if (TRAVIK_CAS_TOP(&m_Top, Pack(top, counter), Pack(next, counter + 1))) return top;
  }
}

#undef TRAVIK_CAS_TOP

}  // namespace utils
}  // namespace travik
