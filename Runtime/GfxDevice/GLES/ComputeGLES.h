#pragma once
// What the OpenGL ES device keeps for compute: programs, compute buffers and compute constant buffers by
// ID, and the random-write targets the next draws bind. Every resource the GPU writes carries a write
// stamp (the device's barrier counter plus one at the write), so that a later read asks for the barrier
// of its kind only when the last one is older. Render thread only.
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DataBufferGLES;

struct ComputeProgram {
  uint32_t program;
};

// The interface's compute-buffer flags this back end reads.
enum ComputeBufferFlagsGLES : int32_t {
  kComputeBufferAppend = 2,
  kComputeBufferCounter = 4,
  kComputeBufferIndirectArguments = 256,
};

struct ComputeBufferGLES {
  DataBufferGLES* buffer = nullptr;
  size_t count = 0;
  size_t stride = 0;
  int32_t flags = 0;
  uint64_t writeStamp = 0;
  // Append and counter kinds: 4 zero-filled bytes holding the counter while no binding holds it.
  DataBufferGLES* counterBuffer = nullptr;
  // The last binding with a counter: its atomic-counter binding (-1 none) and byte offset in the shared
  // counter buffer; the slot of that buffer holding the live counter (-1 none) and the barrier counter
  // when it was bound.
  int32_t counterBinding = -1;
  int32_t counterOffset = 0;
  int32_t counterSlot = -1;
  uint64_t counterStamp = 0;
};

// The shared counter buffer's 4-byte slots, one live counter each.
inline constexpr int kCounterSlotCount = 256;

struct ComputeStateGLES {
  std::map<ComputeBufferID, ComputeBufferGLES> buffers;
  std::map<uint32_t, DataBufferGLES*> constantBuffers;
  TextureID randomWriteTextures[kMaxRandomWriteTargets] = {};
  ComputeBufferID randomWriteBuffers[kMaxRandomWriteTargets] = {};
  int32_t highestRandomWrite = -1;
  // Made on first need; the buffer owning each slot, 0 for a free one.
  DataBufferGLES* sharedCounters = nullptr;
  ComputeBufferID slotOwners[kCounterSlotCount] = {};
};
