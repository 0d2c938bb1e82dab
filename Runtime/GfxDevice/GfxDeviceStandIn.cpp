/*
 * Keeps each compute buffer's bytes and counter in a map keyed by identifier, with one mutex per
 * device around the map. Issuing an identifier and filing storage under it are separate steps, so
 * an identifier may have nothing behind it; operations on it then do nothing or give an empty or
 * false result. GetGfxDevice chooses the test device when one is set, else a device created on
 * first use.
 */
#include "Runtime/GfxDevice/GfxDeviceStandIn.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<uint32_t> gComputeBufferIDs{0};
std::atomic<GfxDevice*> gTestDevice{nullptr};

GfxDevice& StandInDevice() {
  static GfxDevice* device = new GfxDevice();  // outlives every static that may still release buffers
  return *device;
}

}  // namespace

// fetch_add returns the value before the addition, so the first identifier is 1;
// CreateComputeBufferStorage refuses 0.
uint32_t GfxDevice::CreateComputeBufferID() { return gComputeBufferIDs.fetch_add(1, std::memory_order_seq_cst) + 1; }

void GfxDevice::FreeComputeBufferID(uint32_t id) { (void)id; }

void GfxDevice::CreateComputeBufferStorage(uint32_t id, uint64_t count, uint64_t stride, uint32_t type) {
  if (id == 0) return;
  // Dividing the limit avoids overflow in count * stride: with stride 16, up to 16777216 elements
  // pass. Stride 0 skips the division and files empty storage.
  if (stride != 0 && count > kMaxComputeBufferBytes / stride) return;
  Storage storage;
  storage.bytes.assign(count * stride, 0);
  storage.hasCounter = (type & 6) != 0;
  // The bytes are allocated before the lock is taken, which keeps the locked section short. Filing
  // under an identifier already in use replaces its bytes and resets its counter.
  Mutex::AutoLock lock(m_Mutex);
  m_Storage[id] = std::move(storage);
}

void GfxDevice::ReleaseComputeBufferStorage(uint32_t id) {
  Mutex::AutoLock lock(m_Mutex);
  m_Storage.erase(id);
}

void GfxDevice::WriteComputeBufferData(uint32_t id, const void* data, uint64_t size) {
  Mutex::AutoLock lock(m_Mutex);
  auto found = m_Storage.find(id);
  if (found == m_Storage.end() || size == 0) return;
  std::vector<uint8_t>& bytes = found->second.bytes;
  // Copies at most what the storage holds: 100 bytes written to a 64-byte buffer store the first
  // 64.
  std::memcpy(bytes.data(), data, size < bytes.size() ? size : bytes.size());
}

void GfxDevice::CopyComputeBufferCount(uint32_t sourceID, uint32_t destinationID, uint32_t destinationOffset) {
  Mutex::AutoLock lock(m_Mutex);
  auto source = m_Storage.find(sourceID);
  auto destination = m_Storage.find(destinationID);
  if (source == m_Storage.end() || destination == m_Storage.end() || !source->second.hasCounter) return;
  // The size is tested first because the unsigned size() - 4 would wrap for smaller buffers; with
  // 16 bytes, the highest accepted offset is 12.
  std::vector<uint8_t>& bytes = destination->second.bytes;
  // The device owns this memory: it never writes outside it, whatever the caller checked.
  if (bytes.size() < 4 || destinationOffset > bytes.size() - 4) return;
  std::memcpy(bytes.data() + destinationOffset, &source->second.counter, 4);
}

bool GfxDevice::HasComputeBufferStorage(uint32_t id) {
  Mutex::AutoLock lock(m_Mutex);
  return m_Storage.count(id) != 0;
}

std::vector<uint8_t> GfxDevice::ComputeBufferBytes(uint32_t id) {
  Mutex::AutoLock lock(m_Mutex);
  auto found = m_Storage.find(id);
  // Returns a copy made under the lock, so later writes do not alter it.
  return found == m_Storage.end() ? std::vector<uint8_t>() : found->second.bytes;
}

bool GfxDevice::SetComputeBufferCounter(uint32_t id, uint32_t value) {
  Mutex::AutoLock lock(m_Mutex);
  auto found = m_Storage.find(id);
  if (found == m_Storage.end() || !found->second.hasCounter) return false;
  found->second.counter = value;
  return true;
}

GfxDevice& GetGfxDevice() {
  // Pairs with the release store in SetGfxDeviceForTests, so a thread that sees the pointer also
  // sees the device as it was set up beforehand.
  GfxDevice* test = gTestDevice.load(std::memory_order_acquire);
  return test ? *test : StandInDevice();
}

GfxDevice& GetRealGfxDeviceForResources() { return GetGfxDevice(); }

void SetGfxDeviceForTests(GfxDevice* device) { gTestDevice.store(device, std::memory_order_release); }
