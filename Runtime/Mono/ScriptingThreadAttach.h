#pragma once
// The counted attachment of threads other than the main one: a thread that calls managed code now and
// then (audio and platform callbacks) attaches once and counts its nested attachments. At most four
// threads hold an entry at a time; a fifth is not attached and gets token 0, and its caller skips the
// managed call.
#include <cstdint>

constexpr int kCountedThreadAttachEntries = 4;

// The calling thread's non-zero token, or 0 when four other threads hold the entries.
uintptr_t AttachThreadToScriptingCounted(void* domain);
// False when the calling thread holds no entry. The last detach of a thread detaches it from the runtime.
bool DetachThreadFromScriptingCounted();
