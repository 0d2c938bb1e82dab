#pragma once
// Scratch render targets for a frame or two: the pool hands out render textures matching a description,
// takes them back, gives a returned one to the next request with the same description, and destroys
// those nobody asked for during the last collections. One pool per process, between engine start-up and
// shut-down. Main thread only.
#include <cstdint>
#include <list>
#include <map>

#include "Runtime/Foundation/Containers/MemoryPool.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

class RenderTexture;

struct TempBufferDescription {
  int32_t depthFormat = 0;
  int32_t colorFormat = 0;
  int32_t dimension = 2;
  bool sRGB = false;
  int32_t antiAliasing = 1;
  bool depthCopyRequest = false;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const TempBufferDescription&) const = default;
};

// Single nodes of the pool's list and map come from one memory pool per node type, made on first use and
// kept for the life of the process, so get and release pairs stay off the general heap.
template <class T>
class TempBufferNodeAllocator {
 public:
  using value_type = T;
  TempBufferNodeAllocator() = default;
  template <class U>
  TempBufferNodeAllocator(const TempBufferNodeAllocator<U>&) {}
  T* allocate(size_t count) {
    if (count == 1) return static_cast<T*>(Pool().Allocate(sizeof(T)));
    return static_cast<T*>(NewWithLabel(sizeof(T) * count, kMemPoolAlloc, alignof(T), __FILE__, __LINE__));
  }
  void deallocate(T* pointer, size_t count) {
    if (count == 1) Pool().Deallocate(pointer);
    else FreeWithLabel(pointer, kMemPoolAlloc);
  }
  template <class U>
  bool operator==(const TempBufferNodeAllocator<U>&) const { return true; }

 private:
  static MemoryPool& Pool() {
    static MemoryPool* pool = new MemoryPool(false, "mempoolalloc", static_cast<int>(sizeof(T)), 32768, kMemPoolAlloc, 16);
    return *pool;
  }
};

enum TempBufferFlags : int32_t { kTempBufferCube = 1, kTempBufferLazyCreation = 2, kTempBufferDepthCopy = 4 };

class TempRenderTexturePool {
 public:
  TempRenderTexturePool();
  ~TempRenderTexturePool();

  // Null for an invalid request: anti-aliasing other than 1, 2, 4 or 8, a cube that is not a square
  // power of two, a camera-relative size (a side below 1) without a current camera or for a cube.
  RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, int flags, int readWrite,
                               int antiAliasing);
  void ReleaseTempBuffer(RenderTexture* texture);
  void GarbageCollect(int maxAge);
  void Clear();

  size_t GetFreeCount() const { return m_Free.size(); }
  size_t GetInUseCount() const { return m_InUse.size(); }

 private:
  struct FreeEntry {
    int32_t stamp;
    int32_t texture;  // instance ID
    TempBufferDescription description;
  };
  std::list<FreeEntry, TempBufferNodeAllocator<FreeEntry>> m_Free;
  std::map<int32_t, TempBufferDescription, std::less<int32_t>,
           TempBufferNodeAllocator<std::pair<const int32_t, TempBufferDescription>>>
      m_InUse;
  int32_t m_NameCounter = 0;
  int32_t m_FrameCounter = 0;
};

// Null outside engine start-up and shut-down.
TempRenderTexturePool* GetTempRenderTexturePool();
void CreateTempRenderTexturePool();
void DestroyTempRenderTexturePool();
