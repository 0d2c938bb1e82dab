/*
 * Gives the kit its memory and reads its data blocks from bytes. KitAlloc and KitFree look up one
 * shared allocator on each call and fall back to the C heap when none is installed. The texture
 * creates, fills and releases itself through that pair, while the C heap allocator takes its own
 * memory straight from the heap, so it can exist before anything is installed.
 */
#include "Platform/GI/GeoCore.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Geo {
namespace {

std::atomic<IGeoAllocator*> gKitAllocator{nullptr};

// The C library's aligned allocation wants a size that is a multiple of the alignment, so 20 bytes
// at 16 become 32. A size of 0 becomes one whole alignment unit.
void* HeapAllocate(size_t size, size_t alignment) {
  if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
  const size_t rounded = (size + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

}  // namespace

AnsiAllocator* AnsiAllocator::Create() {
  void* memory = HeapAllocate(sizeof(AnsiAllocator), alignof(AnsiAllocator));
  return memory != nullptr ? new (memory) AnsiAllocator() : nullptr;
}

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*, int, const char*) {
  return HeapAllocate(size, alignment);
}

void AnsiAllocator::Free(void* pointer, const char*, int, const char*) { std::free(pointer); }

void AnsiAllocator::Release() {
  this->~AnsiAllocator();
  std::free(this);
}

void SetKitAllocator(IGeoAllocator* allocator) { gKitAllocator.store(allocator, std::memory_order_release); }
IGeoAllocator* GetKitAllocator() { return gKitAllocator.load(std::memory_order_acquire); }

size_t MemoryStream::Read(void* destination, size_t elementSize, size_t count) {
  const uint64_t length = static_cast<uint64_t>(elementSize) * count;
  if (length == 0) return 0;
  // The position is tested first, so the subtraction cannot wrap. With 10 bytes left and 4
  // elements of 4 bytes asked for, 2 elements are copied, the position moves by 8 and the stream
  // turns not ok.
  if (m_Position > m_Size || length > m_Size - m_Position) {
    const uint64_t available = m_Position < m_Size ? m_Size - m_Position : 0;
    const size_t whole = static_cast<size_t>(available / elementSize);
    std::memcpy(destination, m_Data + m_Position, whole * elementSize);
    m_Position += whole * elementSize;
    m_Ok = false;
    return whole;
  }
  std::memcpy(destination, m_Data + m_Position, length);
  m_Position += length;
  return count;
}

GeoRGBXTexture* GeoRGBXTexture::Create() {
  void* memory = GEO_ALLOC(sizeof(GeoRGBXTexture), alignof(GeoRGBXTexture), "GeoRGBXTexture");
  return memory != nullptr ? new (memory) GeoRGBXTexture() : nullptr;
}

GeoRGBXTexture::~GeoRGBXTexture() { GEO_FREE(m_Pixels, "GeoRGBXTexture pixels"); }

bool GeoRGBXTexture::Read(IGeoStream& stream, int32_t) {
  uint32_t size[2] = {0, 0};
  if (stream.Read(size, 4, 2) != 2) return false;
  if (size[0] > kMaxSide || size[1] > kMaxSide) return false;
  const size_t bytes = static_cast<size_t>(size[0]) * size[1] * 4;
  uint8_t* pixels = nullptr;
  if (bytes != 0) {
    pixels = static_cast<uint8_t*>(GEO_ALLOC(bytes, 16, "GeoRGBXTexture pixels"));
    if (pixels == nullptr) return false;
    if (stream.Read(pixels, 1, bytes) != bytes || !stream.IsOk()) {
      GEO_FREE(pixels, "GeoRGBXTexture pixels");
      return false;
    }
  }
  // The old image goes only after the new one is fully read, so a failed read leaves the texture
  // as it was. An image with a zero side succeeds with null pixels.
  GEO_FREE(m_Pixels, "GeoRGBXTexture pixels");
  m_Pixels = pixels;
  m_Width = size[0];
  m_Height = size[1];
  return true;
}

void GeoRGBXTexture::Release() {
  this->~GeoRGBXTexture();
  GEO_FREE(this, "GeoRGBXTexture");
}

}  // namespace Geo

void* KitAlloc(size_t size, size_t alignment, const char* file, int line, const char* description) {
  Geo::IGeoAllocator* allocator = Geo::GetKitAllocator();
  if (allocator != nullptr) return allocator->Allocate(size, alignment, file, line, description);
  return Geo::HeapAllocate(size, alignment);
}

// A block does not record its allocator, so the one installed now must be the one that was
// installed when KitAlloc made the block.
void KitFree(void* pointer, const char* file, int line, const char* description) {
  if (pointer == nullptr) return;
  Geo::IGeoAllocator* allocator = Geo::GetKitAllocator();
  if (allocator != nullptr)
    allocator->Free(pointer, file, line, description);
  else
    std::free(pointer);
}
