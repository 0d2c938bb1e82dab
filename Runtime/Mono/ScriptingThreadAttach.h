#pragma once
// Attaching threads other than the main one. The counted attachment: a thread that calls managed code now and
// then (audio and platform callbacks) attaches once and counts its nested attachments. At most four
// threads hold an entry at a time; a fifth is not attached and gets token 0, and its caller skips the
// managed call.
#include <cstdint>

constexpr int kCountedThreadAttachEntries = 4;

// The calling thread's non-zero token, or 0 when four other threads hold the entries.
uintptr_t AttachThreadToScriptingCounted(void* domain);
// False when the calling thread holds no entry. The last detach of a thread detaches it from the runtime.
bool DetachThreadFromScriptingCounted();

// Attaches the calling thread to the managed runtime for its scope when it is not the main thread and not
// attached already (a nested scope, or a thread its owner attached, leaves the attachment to the outer
// one); detaches on leaving only what it attached. No limit on the threads, unlike the counted table.
class ScopedThreadAttach {
 public:
  explicit ScopedThreadAttach(void* domain);
  ~ScopedThreadAttach();
  ScopedThreadAttach(const ScopedThreadAttach&) = delete;
  ScopedThreadAttach& operator=(const ScopedThreadAttach&) = delete;
  bool Attached() const { return m_Thread != nullptr; }

 private:
  void* m_Thread = nullptr;
};
