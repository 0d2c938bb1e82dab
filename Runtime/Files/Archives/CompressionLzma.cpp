#include "Runtime/Files/Archives/CompressionLzma.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

extern "C" {
#include <lzma/LzmaDec.h>
}

namespace {

// The decoder's probability tables and window come from the engine's heap, 16-byte aligned, under File.
void* SdkAlloc(void*, size_t size) {
  if (size == 0) return nullptr;
  return AllocateWithLabel(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
void SdkFree(void*, void* address) {
  if (address != nullptr) FreeWithLabel(address, kMemFile);
}
ISzAlloc gSdkAllocator = {&SdkAlloc, &SdkFree};

uint32_t ReadDictionarySize(const uint8_t* props) {
  return uint32_t(props[1]) | uint32_t(props[2]) << 8 | uint32_t(props[3]) << 16 | uint32_t(props[4]) << 24;
}

}  // namespace

struct LzmaStreamState {
  CLzmaDec decoder;
  bool initialized;
  uint64_t outputLimit;  // 0: unknown
};

bool LzmaDecompressor::Decompress(const void* input, uint64_t* inputSize, void* output, uint64_t* outputSize) const {
  if (*inputSize < LZMA_PROPS_SIZE) return false;
  const uint8_t* props = static_cast<const uint8_t*>(input);
  SizeT consumed = static_cast<SizeT>(*inputSize - LZMA_PROPS_SIZE);
  SizeT produced = static_cast<SizeT>(*outputSize);
  ELzmaStatus status;
  // The output is the decoder's window here, so only the probability tables are allocated.
  const SRes result = LzmaDecode(static_cast<Byte*>(output), &produced, props + LZMA_PROPS_SIZE, &consumed, props,
                                 LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &gSdkAllocator);
  if (result != SZ_OK) return false;
  *inputSize = consumed + LZMA_PROPS_SIZE;
  *outputSize = produced;
  return true;
}

bool LzmaDecompressor::CreateStreamState(void** statePointer, uint64_t outputLimit) const {
  LzmaStreamState* state = static_cast<LzmaStreamState*>(*statePointer);
  if (state == nullptr) {
    state = static_cast<LzmaStreamState*>(
        AllocateWithLabel(sizeof(LzmaStreamState), alignof(LzmaStreamState), kMemFile, 0, __FILE__, __LINE__));
    if (state == nullptr) return false;
    *statePointer = state;
  } else if (state->initialized) {
    LzmaDec_Free(&state->decoder, &gSdkAllocator);
  }
  std::memset(state, 0, sizeof(*state));
  LzmaDec_Construct(&state->decoder);
  state->initialized = false;
  state->outputLimit = outputLimit;
  return true;
}

void LzmaDecompressor::DestroyStreamState(void* statePointer) const {
  LzmaStreamState* state = static_cast<LzmaStreamState*>(statePointer);
  if (state == nullptr) return;
  if (state->initialized) LzmaDec_Free(&state->decoder, &gSdkAllocator);
  FreeWithLabel(state, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* statePointer, const void* input, uint64_t* inputSize, void* output,
                                        uint64_t* outputSize, bool final) const {
  LzmaStreamState* state = static_cast<LzmaStreamState*>(statePointer);
  if (state == nullptr) return false;
  const uint8_t* in = static_cast<const uint8_t*>(input);
  uint64_t consumed = 0;
  if (!state->initialized) {
    if (*inputSize < LZMA_PROPS_SIZE) return false;
    uint8_t props[LZMA_PROPS_SIZE];
    std::memcpy(props, in, sizeof(props));
    // A window larger than the whole output is never reached, so it is cut to the output: the stored
    // dictionary size must not decide an allocation on its own.
    uint64_t dictionary = ReadDictionarySize(props);
    if (state->outputLimit != 0 && dictionary > state->outputLimit) {
      dictionary = state->outputLimit;
      for (int i = 0; i < 4; ++i) props[1 + i] = uint8_t(dictionary >> (8 * i));
    }
    if (dictionary > kLzmaMaxStreamDictionarySize) return false;
    if (LzmaDec_Allocate(&state->decoder, props, LZMA_PROPS_SIZE, &gSdkAllocator) != SZ_OK) return false;
    LzmaDec_Init(&state->decoder);
    state->initialized = true;
    consumed = LZMA_PROPS_SIZE;
  }
  uint8_t* out = static_cast<uint8_t*>(output);
  uint64_t produced = 0;
  while (produced < *outputSize) {
    SizeT outLength = static_cast<SizeT>(*outputSize - produced);
    SizeT inLength = static_cast<SizeT>(*inputSize - consumed);
    ELzmaStatus status;
    if (LzmaDec_DecodeToBuf(&state->decoder, out + produced, &outLength, in + consumed, &inLength,
                            final ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status) != SZ_OK)
      return false;
    consumed += inLength;
    produced += outLength;
    if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT) break;
    if (inLength == 0 && outLength == 0) break;
  }
  *inputSize = consumed;
  *outputSize = produced;
  return true;
}
