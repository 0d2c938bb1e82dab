#pragma once
// The base of every asynchronous operation a script can wait for. Besides its reference count it holds
// at most one waiting coroutine: the coroutine machinery stores a callback that resumes it, and whoever
// finishes the operation invokes that callback once, on the main thread.
//
// The waiting behaviour is kept as an instance ID and turned back into an object only when the
// operation completes, so a behaviour destroyed meanwhile is simply not called. That lookup belongs to
// the object layer above the foundation, which installs it with SetInstanceIDResolver at start-up.
#include <atomic>
#include <cstdint>

// Returns the live object with the given instance ID, or null.
typedef void* (*InstanceIDResolver)(int instanceID);

// Installs the process-wide resolver; null removes it. Set once at start-up, before any operation
// completes.
void SetInstanceIDResolver(InstanceIDResolver resolver);
InstanceIDResolver GetInstanceIDResolver();

class AsyncOperation {
 public:
  typedef void (*CoroutineCallback)(void* object, void* userData);
  typedef void (*CoroutineCleanup)(void* userData);

  // The creator holds the first reference.
  AsyncOperation() = default;
  virtual ~AsyncOperation();
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;

  void Retain();
  // Drops a reference; the last one deletes the operation, which must come from new.
  void Release();
  int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

  // Stores the callback that resumes the waiting coroutine, the clean-up for its user data and the
  // instance ID of the behaviour that owns it (0 for none). All null detaches a coroutine being
  // destroyed.
  void SetCoroutineCallback(CoroutineCallback callback, int behaviourInstanceID, void* userData,
                            CoroutineCleanup cleanup);
  bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
  // On completion: calls the callback with the waiting behaviour if it still resolves, then the
  // clean-up, then forgets the callback. Nothing happens without a callback.
  void InvokeCoroutine();
  // On abandonment: runs the clean-up of a waiting coroutine without resuming it.
  void CleanupCoroutine();

 private:
  std::atomic<int32_t> m_RefCount{1};
  CoroutineCallback m_CoroutineCallback = nullptr;
  CoroutineCleanup m_CoroutineCleanup = nullptr;
  void* m_UserData = nullptr;
  int32_t m_BehaviourInstanceID = 0;
};
