#pragma once
// Block codecs: one small interface to compress and one to decompress, one implementation per codec, and
// the factories that pick the implementation from the compression type an archive stores.
//
// Codec objects hold no state, so one object serves any number of blocks and threads. The only state is a
// stream's, which the caller asks for with CreateStreamState, owns, and gives back to DestroyStreamState.
// Codecs report nothing: a failure is a false answer, and the caller reports it.
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"

// Stored in 6 bits of archive headers and block flags; the numbers are part of the archive format.
enum CompressionType : uint32_t {
  kCompressionNone = 0,
  kCompressionLzma = 1,
  kCompressionLz4 = 2,
  kCompressionLz4HC = 3,
  kCompressionTypeCount = 5  // one past the last type a reader keeps a decompressor slot for
};

class ICompressor {
 public:
  virtual ~ICompressor() = default;
  virtual CompressionType GetCompressionType() const = 0;
  // The worst-case output size for an input of that size; 0 when the codec cannot take that much.
  virtual uint32_t GetMaxCompressedSize(uint32_t inputSize) const = 0;
  // outputSize is the output's capacity on entry and the compressed length on success.
  virtual bool Compress(const void* input, uint64_t inputSize, void* output, uint64_t* outputSize) const = 0;
  virtual bool CreateStreamState(void** state) const = 0;
  virtual void DestroyStreamState(void* state) const = 0;
  virtual bool CompressStream(void* state, const void* input, uint64_t* inputSize, void* output,
                              uint64_t* outputSize, bool final) const = 0;
};

class IDecompressor {
 public:
  virtual ~IDecompressor() = default;
  virtual CompressionType GetCompressionType() const = 0;
  // inputSize: the stored bytes on entry, the bytes consumed on success. outputSize: the capacity on
  // entry (also the exact length to produce, for codecs without a stored length), the bytes produced on
  // success.
  virtual bool Decompress(const void* input, uint64_t* inputSize, void* output, uint64_t* outputSize) const = 0;
  // Makes *state ready for a new stream, allocating it when null and reusing it otherwise.
  // outputLimit, when not 0, is the most bytes the stream will ever be asked to produce: a codec whose
  // stream carries a window size may then allocate no more window than that.
  virtual bool CreateStreamState(void** state, uint64_t outputLimit) const = 0;
  virtual void DestroyStreamState(void* state) const = 0;
  // Consumes what it can of the input and produces up to outputSize bytes; both sizes come back as the
  // counts consumed and produced. A call may consume without producing or produce less than asked; the
  // caller feeds the unconsumed input again with more appended. final: the output reaches the stream's end.
  virtual bool DecompressStream(void* state, const void* input, uint64_t* inputSize, void* output,
                                uint64_t* outputSize, bool final) const = 0;
};

// The codec for a type, allocated under label; the caller destroys it with DestroyCodec under the same
// label. Only LZ4 compresses; LZ4HC blocks are ordinary LZ4 data and share the LZ4 decompressor.
ICompressor* CreateCompressor(CompressionType type, MemLabel label);
IDecompressor* CreateDecompressor(CompressionType type, MemLabel label);
void DestroyCodec(ICompressor* codec, MemLabel label);
void DestroyCodec(IDecompressor* codec, MemLabel label);
