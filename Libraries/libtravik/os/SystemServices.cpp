#include "os/SystemServices.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace travik {
namespace os {

namespace {

std::atomic<int> g_RandomDescriptor{-1};

}  // namespace

bool RandomSource::Open() {
  if (g_RandomDescriptor.load() >= 0) return true;
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  int expected = -1;
  if (fd >= 0 && !g_RandomDescriptor.compare_exchange_strong(expected, fd)) close(fd);
  return true;
}

void* RandomSource::Provider() {
  const int fd = g_RandomDescriptor.load();
  return fd >= 0 ? reinterpret_cast<void*>(static_cast<intptr_t>(fd)) : nullptr;
}

void RandomSource::Release(void*) {}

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

int32_t COM::CreateFreeThreadedMarshaler(void*, void** marshaler) {
  if (marshaler != nullptr) *marshaler = nullptr;
  return kNotImplemented;
}

int32_t ComString::Free(void*) { return COM::kNotImplemented; }

}  // namespace os
}  // namespace travik
