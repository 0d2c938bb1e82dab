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
  // Append and counter kinds: 4 zero-filled bytes holding the counter.
  DataBufferGLES* counterBuffer = nullptr;
};

struct ComputeStateGLES {
  std::map<ComputeBufferID, ComputeBufferGLES> buffers;
  std::map<uint32_t, DataBufferGLES*> constantBuffers;
  TextureID randomWriteTextures[kMaxRandomWriteTargets] = {};
  ComputeBufferID randomWriteBuffers[kMaxRandomWriteTargets] = {};
  int32_t highestRandomWrite = -1;
};
