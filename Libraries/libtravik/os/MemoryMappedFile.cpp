#include "os/MemoryMappedFile.h"

#include <sys/mman.h>

#include <map>

#include "os/File.h"
#include "os/NativeMutex.h"

namespace travik {
namespace os {

namespace {

struct MapTable {
  NativeMutex mutex;
  std::map<void*, size_t> lengths;
};

MapTable& Maps() {
  static MapTable table;
  return table;
}

}  // namespace

void* MemoryMappedFile::Map(FileHandle* handle, int64_t length, int64_t offset) {
  if (handle == nullptr || handle == File::InvalidHandle()) return nullptr;
  MapTable& table = Maps();
  NativeMutexLock lock(table.mutex);
  if (length == 0) {
    int32_t error = 0;
    length = File::GetLength(handle, &error);
    if (error != 0) return nullptr;
  }
  if (length <= 0) return nullptr;
  void* address = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, handle->fd, static_cast<off_t>(offset));
  if (address == MAP_FAILED) return nullptr;
  table.lengths[address] = static_cast<size_t>(length);
  return address;
}

void MemoryMappedFile::Unmap(void* address, int64_t length) {
  MapTable& table = Maps();
  NativeMutexLock lock(table.mutex);
  const auto found = table.lengths.find(address);
  size_t size = static_cast<size_t>(length);
  if (length == 0) size = found != table.lengths.end() ? found->second : 0;
  munmap(address, size);
  // Forgetting the length makes a repeated unmap of the address a no-op instead of tearing down whatever
  // the system has placed there since.
  if (found != table.lengths.end()) table.lengths.erase(found);
}

}  // namespace os
}  // namespace travik
