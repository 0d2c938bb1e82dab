/*
 * Attaches threads to the managed runtime in two ways: a locked table that counts nested
 * attachments per thread, so only the outermost pair reaches the runtime, and a scope object that
 * remembers whether it attached the thread itself.
 */
#include "Runtime/Mono/ScriptingThreadAttach.h"

#include <pthread.h>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace {

struct CountedAttachEntry {
  uintptr_t threadID;  // 0: free
  ScriptingThreadPtr thread;
  int count;
};

// Made on first use (a thread-safe local static) and destroyed at program exit.
Mutex& AttachMutex() {
  static Mutex mutex;
  return mutex;
}
CountedAttachEntry gAttachEntries[kCountedThreadAttachEntries];

uintptr_t CurrentThreadToken() { return static_cast<uintptr_t>(pthread_self()); }

}  // namespace

uintptr_t AttachThreadToScriptingCounted(void* domain) {
  const uintptr_t self = CurrentThreadToken();
  Mutex::AutoLock lock(AttachMutex());
  CountedAttachEntry* free = nullptr;
  for (CountedAttachEntry& entry : gAttachEntries) {
    if (entry.threadID == self) {
      ++entry.count;
      return self;
    }
    // The search goes on past a free entry because the thread's own may come later: with entry 0
    // free and this thread in entry 1, stopping early would give it two entries.
    if (entry.threadID == 0 && free == nullptr) free = &entry;
  }
  if (free == nullptr) return 0;
  free->threadID = self;
  free->thread = ScriptingThreadAttach(domain);
  free->count = 1;
  return self;
}

bool DetachThreadFromScriptingCounted() {
  const uintptr_t self = CurrentThreadToken();
  Mutex::AutoLock lock(AttachMutex());
  for (CountedAttachEntry& entry : gAttachEntries) {
    if (entry.threadID != self) continue;
    // After two attaches the first detach leaves a count of 1 and keeps the entry; the second
    // reaches 0 and frees it.
    if (--entry.count == 0) {
      ScriptingThreadDetach(entry.thread);
      entry = CountedAttachEntry{};
    }
    return true;
  }
  return false;
}

ScopedThreadAttach::ScopedThreadAttach(void* domain) {
  if (Thread::CurrentThreadIsMainThread() || ScriptingThreadCurrent() != nullptr) return;
  m_Thread = ScriptingThreadAttach(domain);
}

ScopedThreadAttach::~ScopedThreadAttach() {
  if (m_Thread != nullptr) ScriptingThreadDetach(static_cast<ScriptingThreadPtr>(m_Thread));
}
