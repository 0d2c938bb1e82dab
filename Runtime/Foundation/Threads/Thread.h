#pragma once
// An engine thread: a POSIX thread with a name, a priority and a cooperative quit flag. Every engine
// thread runs its entry function inside a wrapper that gives it a temporary allocator for its lifetime.
//
// Threads stand below the memory manager (the allocators take locks and ask which thread runs), so the
// wrapper reaches the manager through the lifetime hooks below, which the memory floor installs as the
// program loads, and reports through the ground floor's report sink.
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"

enum ThreadPriority : int32_t {
  kLowestPriority = 0,
  kBelowNormalPriority = 1,
  kNormalPriority = 2,
  kHighestPriority = 4,
};

class Thread : public NonCopyable {
 public:
  using ThreadID = pthread_t;
  using EntryFunction = void* (*)(void* userData);

  Thread();
  ~Thread();

  // Starts the thread; stackSize 0 takes the system default. processorMask is recorded only.
  void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processorMask = -1);
  void WaitForExit(bool signalQuit = true);
  void SignalQuit();
  bool IsQuitSignaled() const;
  bool IsRunning() const;
  void SetPriority(ThreadPriority priority);
  ThreadPriority GetPriority() const { return m_Priority; }
  // The name is not copied: it must outlive the thread. The system sees its first 15 bytes.
  void SetName(const char* name) { m_Name = name; }
  const char* GetName() const { return m_Name; }

  static void Sleep(double seconds);
  static ThreadID GetCurrentThreadID() { return pthread_self(); }
  static void SetMainThread();
  static ThreadID GetMainThreadID();
  static bool CurrentThreadIsMainThread();

 private:
  static void* RunThreadWrapper(void* self);
  void ApplyPriority();

  pthread_t m_Thread = 0;
  int32_t m_DefaultPriority = 0;
  int32_t m_ProcessorMask = -1;
  void* m_UserData = nullptr;
  EntryFunction m_EntryFunction = nullptr;
  std::atomic<bool> m_Running{false};
  std::atomic<bool> m_QuitRequested{false};
  ThreadPriority m_Priority = kNormalPriority;
  const char* m_Name = nullptr;
};

// The steps the wrapper runs on the new thread before its entry function and after it returns; a null
// step is skipped. Installed once while the program loads (Memory/ThreadMemoryHooks.cpp), before any
// engine thread exists.
using ThreadLifetimeStep = void (*)();
void SetThreadLifetimeHooks(ThreadLifetimeStep started, ThreadLifetimeStep finishing);
