// The handle table that names sockets to managed code: counted references, closing on the last release.
#include "os/Socket.h"

#include <atomic>
#include <map>

#include "os/NativeMutex.h"

namespace travik {
namespace os {

namespace {

struct HandleEntry {
  Socket* socket;
  int32_t references;
};

struct HandleTable {
  NativeMutex mutex;
  std::map<uint32_t, HandleEntry> entries;
  std::atomic<uint32_t> counter{0};
};

HandleTable& Handles() {
  // Never destroyed: sockets may be released while the process exits.
  static HandleTable* table = new HandleTable();
  return *table;
}

// Built at load time, before any thread can race for the first handle.
HandleTable& g_HandlesAtLoad = Handles();

}  // namespace

uint32_t SocketHandles::Add(Socket* socket) {
  HandleTable& table = Handles();
  uint32_t handle = ++table.counter;
  // After a wrap the counter passes 0 once; 0 stays the "no socket" handle.
  if (handle == 0) handle = ++table.counter;
  NativeMutexLock lock(table.mutex);
  table.entries[handle] = HandleEntry{socket, 1};
  return handle;
}

Socket* SocketHandles::Acquire(uint32_t handle) {
  if (handle == 0) return nullptr;
  HandleTable& table = Handles();
  NativeMutexLock lock(table.mutex);
  const auto found = table.entries.find(handle);
  if (found == table.entries.end()) return nullptr;
  ++found->second.references;
  return found->second.socket;
}

void SocketHandles::Release(uint32_t handle) {
  if (handle == 0) return;
  HandleTable& table = Handles();
  Socket* last = nullptr;
  {
    NativeMutexLock lock(table.mutex);
    const auto found = table.entries.find(handle);
    if (found == table.entries.end()) return;
    if (--found->second.references == 0) {
      last = found->second.socket;
      table.entries.erase(found);
    }
  }
  // Closing may block (lingering); no other handle waits on the table meanwhile.
  if (last == nullptr) return;
  if (last->GetDescriptor() != -1) last->Close();
  delete last;
}

}  // namespace os
}  // namespace travik
