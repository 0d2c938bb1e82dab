#pragma once
// Stands in for the graphics device's compute-buffer calls until the device and its back ends exist.
// It behaves as the OpenGL ES back end with compute support does for these calls, with the storage in
// plain CPU memory: creation files count x stride zeroed bytes under the identifier, and a separate
// 4-byte counter when the type has bit 1 or 2; writes copy into that storage; counter copies write the
// counter's 4 bytes into another buffer's storage. Identifiers come from one process-wide counter from 1
// upward, as the base device issues them. When the real device arrives it replaces this file; callers
// keep calling GetGfxDevice and GetRealGfxDeviceForResources.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"

class GfxDevice {
 public:
  // Largest storage this stand-in files; larger requests file nothing, like a device beyond its limits.
  static constexpr uint64_t kMaxComputeBufferBytes = uint64_t{256} << 20;

  virtual ~GfxDevice() = default;

  virtual uint32_t CreateComputeBufferID();
  virtual void FreeComputeBufferID(uint32_t id);
  virtual void CreateComputeBufferStorage(uint32_t id, uint64_t count, uint64_t stride, uint32_t type);
  virtual void ReleaseComputeBufferStorage(uint32_t id);
  virtual void WriteComputeBufferData(uint32_t id, const void* data, uint64_t size);
  virtual void CopyComputeBufferCount(uint32_t sourceID, uint32_t destinationID, uint32_t destinationOffset);

  // What is filed under id: its storage bytes (null when nothing is filed) and its counter.
  bool HasComputeBufferStorage(uint32_t id);
  std::vector<uint8_t> ComputeBufferBytes(uint32_t id);
  // The counter has no value until the device's compute work sets one; this is that work's stand-in.
  bool SetComputeBufferCounter(uint32_t id, uint32_t value);

 private:
  struct Storage {
    std::vector<uint8_t> bytes;
    bool hasCounter = false;
    uint32_t counter = 0;
  };
  // Buffers are created on the main thread and released from the managed finaliser's thread too.
  Mutex m_Mutex;
  std::map<uint32_t, Storage> m_Storage;
};

// The device compute storage is created, written, copied from and released on.
GfxDevice& GetGfxDevice();
// The device identifiers are issued on and freed on.
GfxDevice& GetRealGfxDeviceForResources();
// Tests put a device of their own in place of both (null restores the stand-in).
void SetGfxDeviceForTests(GfxDevice* device);
