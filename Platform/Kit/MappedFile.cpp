#include "Platform/Kit/MappedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace {

// What the fault handler reads: lock-free, as a handler may take no lock. A slot's range is published
// by storing its start last and withdrawn by clearing its start first; a handler announces itself in
// the slot's count before it reads the range, and a mapping is only unmapped once no handler is inside
// its slot, so no handler maps zero pages over memory that has since been given to someone else.
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<int> inside{0};
  std::atomic<bool> damaged{false};
};
constexpr int kSlots = 64;
Slot gSlots[kSlots];
struct sigaction gPrevious;
size_t gPageSize = 4096;

// Whatever else raised SIGBUS is the previous handler's, and under the default action it ends the
// process as before: a fault re-runs into the default action, a sent signal is sent again.
void Forward(int signal, siginfo_t* info, void* context) {
  if ((gPrevious.sa_flags & SA_SIGINFO) != 0 && gPrevious.sa_sigaction != nullptr) {
    gPrevious.sa_sigaction(signal, info, context);
    return;
  }
  if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
  if (info == nullptr || info->si_code <= 0) raise(SIGBUS);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const uintptr_t address = info != nullptr && info->si_code > 0 ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
  if (address != 0) {
    for (Slot& slot : gSlots) {
      slot.inside.fetch_add(1);
      const uintptr_t begin = slot.begin.load();
      const uintptr_t end = slot.end.load();
      if (begin != 0 && address >= begin && address < end) {
        const uintptr_t page = address & ~(static_cast<uintptr_t>(gPageSize) - 1);
        void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                           MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        slot.damaged.store(true);
        slot.inside.fetch_sub(1);
        if (zeros != MAP_FAILED) {
          errno = savedErrno;
          return;
        }
        break;
      }
      slot.inside.fetch_sub(1);
    }
  }
  errno = savedErrno;
  Forward(signal, info, context);
}

bool InstallHandler() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) gPageSize = static_cast<size_t>(page);
    struct sigaction action {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    installed = sigaction(SIGBUS, &action, &gPrevious) == 0;
  });
  return installed;
}

size_t RoundUpToPages(size_t size) { return (size + gPageSize - 1) & ~(gPageSize - 1); }

}  // namespace

std::unique_ptr<KitMappedFile> KitMappedFile::Open(const std::string& path) {
  if (!InstallHandler()) return nullptr;
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return nullptr;
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    close(file);
    return nullptr;
  }
  const size_t size = static_cast<size_t>(status.st_size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
  close(file);
  if (data == MAP_FAILED) return nullptr;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!gSlots[i].taken.compare_exchange_strong(expected, true)) continue;
    Slot& slot = gSlots[i];
    slot.damaged.store(false);
    slot.end.store(reinterpret_cast<uintptr_t>(data) + RoundUpToPages(size));
    slot.begin.store(reinterpret_cast<uintptr_t>(data));
    return std::unique_ptr<KitMappedFile>(new KitMappedFile(static_cast<const uint8_t*>(data), size, i));
  }
  munmap(data, size);
  return nullptr;
}

KitMappedFile::~KitMappedFile() {
  Slot& slot = gSlots[m_Slot];
  slot.begin.store(0);
  while (slot.inside.load() != 0) std::this_thread::yield();
  munmap(const_cast<uint8_t*>(m_Data), RoundUpToPages(m_Size));
  slot.end.store(0);
  slot.taken.store(false);
}

bool KitMappedFile::Prefetch(size_t offset, size_t size) const {
  if (offset > m_Size || size > m_Size - offset) return false;
  if (size == 0) return !Damaged();
  const uintptr_t first = (reinterpret_cast<uintptr_t>(m_Data) + offset) & ~(static_cast<uintptr_t>(gPageSize) - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(m_Data) + offset + size;
  if (madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_READ) != 0) {
    // Pages past a shrunken file's end answer EFAULT, without a signal.
    if (errno != EINVAL) return false;
    // A kernel without the advice: touching each page brings it in, and a page past the end faults
    // into zeros and marks the mapping damaged.
    for (uintptr_t page = first; page < last; page += gPageSize) {
      (void)*reinterpret_cast<const volatile uint8_t*>(page);
    }
  }
  return !Damaged();
}

bool KitMappedFile::Damaged() const { return gSlots[m_Slot].damaged.load(); }
