/*
 * Tells whether an address lies in a loaded, non-writable segment of the running executable. The
 * first query scans the program headers into a static table, and later ones only compare against
 * it. Outside Linux the table stays empty and the answer is always false.
 */
#include "Runtime/Foundation/Base/ExecutableImage.h"

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <link.h>
#endif

namespace {

struct ReadOnlyImage {
  static constexpr int kMaxSegments = 8;
  uintptr_t begin[kMaxSegments] = {};
  uintptr_t end[kMaxSegments] = {};
  int count = 0;
};

// Scanned once: the executable's segments do not move while it runs.
const ReadOnlyImage& ExecutableReadOnlyImage() {
  // Initialization of a local static is thread-safe, so concurrent first callers share one scan.
  static const ReadOnlyImage image = [] {
    ReadOnlyImage found;
#if defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
          auto& out = *static_cast<ReadOnlyImage*>(data);
          // Segments beyond the table's eight are left out, so addresses in them answer false.
          for (int i = 0; i < info->dlpi_phnum && out.count < ReadOnlyImage::kMaxSegments; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
            // p_vaddr is relative to the load base, which differs between runs of a
            // position-independent executable.
            out.begin[out.count] = info->dlpi_addr + segment.p_vaddr;
            out.end[out.count] = out.begin[out.count] + segment.p_memsz;
            ++out.count;
          }
          return 1;  // the first image listed is the executable
        },
        &found);
#endif
    return found;
  }();
  return image;
}

}  // namespace

bool IsInExecutableReadOnlyImage(const void* address) {
  const ReadOnlyImage& image = ExecutableReadOnlyImage();
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (int i = 0; i < image.count; ++i)
    if (at >= image.begin[i] && at < image.end[i]) return true;
  return false;
}
