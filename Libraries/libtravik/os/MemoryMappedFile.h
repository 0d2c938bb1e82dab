#pragma once
#include <cstddef>
#include <cstdint>

namespace travik {
namespace os {

struct FileHandle;

// Read-only private maps; each mapped address remembers its length until it is unmapped.
class MemoryMappedFile {
 public:
  // length 0 maps the whole file. Null on failure.
  static void* Map(FileHandle* handle, int64_t length, int64_t offset);
  // length 0 unmaps the length recorded for the address.
  static void Unmap(void* address, int64_t length);
};

}  // namespace os
}  // namespace travik
