/*
 * Reads random bytes through one descriptor shared by the whole process, walks the native stack,
 * and answers "not implemented" to the COM calls. Open publishes the descriptor, Provider hands it
 * out disguised as a pointer, and Fill accepts only that same value, so Open has to come first.
 * Both stack walks collect up to 128 frames before they call back, which lets them run in either
 * direction.
 */
#include "os/SystemServices.h"

#include <execinfo.h>
#include <unwind.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace travik {
namespace os {

namespace {

// -1 until Open succeeds; after that it keeps its value.
std::atomic<int> g_RandomDescriptor{-1};

}  // namespace

bool RandomSource::Open() {
  if (g_RandomDescriptor.load() >= 0) return true;
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  int expected = -1;
  // When two threads open at once, the loser closes its own descriptor and both use the winner's.
  if (fd >= 0 && !g_RandomDescriptor.compare_exchange_strong(expected, fd)) close(fd);
  return true;
}

void* RandomSource::Provider() {
  const int fd = g_RandomDescriptor.load();
  return fd >= 0 ? reinterpret_cast<void*>(static_cast<intptr_t>(fd)) : nullptr;
}

// Nothing is closed, since other holders share the descriptor.
void RandomSource::Release(void*) {}

// Short reads are continued until count is reached. On false the buffer may be partly written.
bool RandomSource::Fill(void* provider, size_t count, unsigned char* buffer) {
  const int fd = g_RandomDescriptor.load();
  if (fd < 0 || provider != reinterpret_cast<void*>(static_cast<intptr_t>(fd))) return false;
  size_t filled = 0;
  while (filled < count) {
    const ssize_t n = read(fd, buffer + filled, count - filled);
    if (n < 0 && errno == EINTR) continue;
    // A device that reports its end would otherwise be read forever.
    if (n <= 0) return false;
    filled += static_cast<size_t>(n);
  }
  return true;
}

// backtrace lists the innermost frame first, so order 0 runs backwards.
void NativeStack::Walk(FrameCallback callback, void* context, int order) {
  void* frames[128];
  const int count = backtrace(frames, 128);
  if (order == 0) {
    for (int i = count - 1; i >= 0; --i)
      if (!callback(frames[i], context)) return;
  } else {
    for (int i = 0; i < count; ++i)
      if (!callback(frames[i], context)) return;
  }
}

namespace {

struct FunctionFrame {
  void* address;
  void* functionStart;
};

struct FunctionFrames {
  FunctionFrame frames[128];
  int count = 0;
};

_Unwind_Reason_Code RecordFunctionFrame(struct _Unwind_Context* unwind, void* context) {
  FunctionFrames* collected = static_cast<FunctionFrames*>(context);
  // Tested before the write, so a deeper stack loses its outermost frames instead of overrunning
  // the array.
  if (collected->count == 128) return _URC_END_OF_STACK;
  const uintptr_t address = _Unwind_GetIP(unwind);
  if (address == 0) return _URC_END_OF_STACK;
  collected->frames[collected->count++] = {reinterpret_cast<void*>(address), reinterpret_cast<void*>(_Unwind_GetRegionStart(unwind))};
  return _URC_NO_REASON;
}

}  // namespace

void NativeStack::WalkWithFunctionStarts(FunctionFrameCallback callback, void* context, int order) {
  FunctionFrames collected;
  _Unwind_Backtrace(&RecordFunctionFrame, &collected);
  if (order == 0) {
    for (int i = collected.count - 1; i >= 0; --i)
      if (!callback(collected.frames[i].address, collected.frames[i].functionStart, context)) return;
  } else {
    for (int i = 0; i < collected.count; ++i)
      if (!callback(collected.frames[i].address, collected.frames[i].functionStart, context)) return;
  }
}

// Clears the result so that callers never see a stale pointer.
int32_t COM::CreateFreeThreadedMarshaler(void*, void** marshaler) {
  if (marshaler != nullptr) *marshaler = nullptr;
  return kNotImplemented;
}

int32_t ComString::Free(void*) { return COM::kNotImplemented; }

}  // namespace os
}  // namespace travik
