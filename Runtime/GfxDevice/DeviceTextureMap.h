#pragma once
// The process-wide map from a TextureID to the back end's record of that texture (or, for a texture
// made outside the engine, the native handle registered for it). Open addressing with triangular
// probing over a power-of-two bucket count, at least 32: it grows when more than half of the buckets are
// used (live or deleted entries) and shrinks when fewer than a fifth hold live entries. Deleted buckets
// are reused by later inserts. Main thread only, like the device.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DeviceTextureMap {
 public:
  static constexpr TextureID kEmptyKey = 0xFFFFFFFFu;
  static constexpr TextureID kDeletedKey = 0xFFFFFFFEu;
  static constexpr size_t kMinBuckets = 32;

  DeviceTextureMap();
  ~DeviceTextureMap();
  DeviceTextureMap(const DeviceTextureMap&) = delete;
  DeviceTextureMap& operator=(const DeviceTextureMap&) = delete;

  // Enters or replaces the entry; the two reserved keys are refused (false).
  bool Set(TextureID texture, void* value);
  // The stored value, or null.
  void* Find(TextureID texture) const {
    const size_t mask = m_BucketCount - 1;
    size_t index = Hash(texture) & mask;
    for (size_t probe = 1;; ++probe) {
      const Bucket& bucket = m_Buckets[index];
      if (bucket.key == texture) return texture >= kDeletedKey ? nullptr : bucket.value;
      if (bucket.key == kEmptyKey) return nullptr;
      index = (index + probe) & mask;
    }
  }
  bool Erase(TextureID texture);
  void Clear();

  size_t Size() const { return m_Count; }
  size_t BucketCount() const { return m_BucketCount; }

 private:
  struct Bucket {
    TextureID key;
    void* value;
  };
  // IDs come from one counter, one apart: as their own hash they fill consecutive buckets without a
  // collision, and a lookup in ID order walks memory in order. Inline, since every look-up starts here.
  static uint32_t Hash(TextureID key) { return key; }
  void Rehash(size_t bucketCount);

  Bucket* m_Buckets = nullptr;
  size_t m_BucketCount = 0;
  size_t m_Count = 0;    // live entries
  size_t m_Deleted = 0;  // deleted markers
};

// The map of the process, created by the device initialisation (and on first use, for devices made by
// tests without it); DestroyDeviceTextureMap frees it.
DeviceTextureMap& GetDeviceTextureMap();
void DestroyDeviceTextureMap();
