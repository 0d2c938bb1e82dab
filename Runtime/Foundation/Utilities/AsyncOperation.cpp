#include "Runtime/Foundation/Utilities/AsyncOperation.h"

#include <cassert>

namespace {
// Written at start-up before any operation completes, read on the main thread.
std::atomic<InstanceIDResolver> gInstanceIDResolver{nullptr};
}  // namespace

void SetInstanceIDResolver(InstanceIDResolver resolver) {
  gInstanceIDResolver.store(resolver, std::memory_order_release);
}

InstanceIDResolver GetInstanceIDResolver() { return gInstanceIDResolver.load(std::memory_order_acquire); }

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Retain() {
  // A new reference is made from one already held, so it needs no ordering with anything else.
  m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void AsyncOperation::Release() {
  // Release: this owner's last uses of the operation happen before the delete; acquire: the deleting
  // thread sees every other owner's.
  const int32_t previous = m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
  assert(previous > 0);
  if (previous == 1) delete this;
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, int behaviourInstanceID, void* userData,
                                          CoroutineCleanup cleanup) {
  m_CoroutineCallback = callback;
  m_CoroutineCleanup = cleanup;
  m_UserData = userData;
  m_BehaviourInstanceID = behaviourInstanceID;
}

void AsyncOperation::InvokeCoroutine() {
  if (m_CoroutineCallback == nullptr) return;
  // A behaviour destroyed before completion no longer resolves: its coroutine is not resumed, but its
  // user data is still cleaned up.
  void* object = nullptr;
  if (m_BehaviourInstanceID != 0) {
    if (InstanceIDResolver resolver = GetInstanceIDResolver()) object = resolver(m_BehaviourInstanceID);
  }
  if (object != nullptr) m_CoroutineCallback(object, m_UserData);
  if (m_CoroutineCleanup != nullptr) m_CoroutineCleanup(m_UserData);
  m_CoroutineCallback = nullptr;
}

void AsyncOperation::CleanupCoroutine() {
  if (m_CoroutineCallback == nullptr) return;
  if (m_CoroutineCleanup != nullptr) m_CoroutineCleanup(m_UserData);
  m_CoroutineCallback = nullptr;
}
