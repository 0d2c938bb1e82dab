// The process-wide operator new and delete, routed through the memory manager under label NewDelete
// so that every allocation of the process is labelled. None of them throws: a failed new returns null
// after the out-of-memory report (the engine is built with -fcheck-new, so no constructor runs on it).
#if ORVEX_REPLACE_GLOBAL_NEW

#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {
constexpr size_t kNewAlignment = 16;

inline void* New(size_t size, const char* file) {
  return GetMemoryManager().Allocate(size, kNewAlignment, kMemNewDelete, 0, file, 0);
}
inline void* NewAligned(size_t size, std::align_val_t alignment, const char* file) {
  size_t a = static_cast<size_t>(alignment);
  return GetMemoryManager().Allocate(size, a > kNewAlignment ? a : kNewAlignment, kMemNewDelete, 0, file, 0);
}
inline void Delete(void* p) noexcept { GetMemoryManager().Deallocate(p, kMemNewDelete); }
}  // namespace

// GCC assumes a throwing operator new never yields null; ours does, by contract.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wnew-returns-null"

void* operator new(size_t size) { return New(size == 0 ? 4 : size, "Overloaded New"); }
void* operator new[](size_t size) { return New(size == 0 ? 4 : size, "Overloaded New[]"); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return New(size, "Overloaded New"); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return New(size, "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t alignment) {
  return NewAligned(size == 0 ? 4 : size, alignment, "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return NewAligned(size == 0 ? 4 : size, alignment, "Overloaded New[]");
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return NewAligned(size, alignment, "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return NewAligned(size, alignment, "Overloaded New[]");
}

#pragma GCC diagnostic pop

void operator delete(void* p) noexcept { Delete(p); }
void operator delete[](void* p) noexcept { Delete(p); }
void operator delete(void* p, size_t) noexcept { Delete(p); }
void operator delete[](void* p, size_t) noexcept { Delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Delete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }

#endif
