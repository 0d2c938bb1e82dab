#include "icalls/System/System.IO.Compression/DeflateStreamNative.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace IO {
namespace Compression {

struct ZStreamState {
  z_stream stream;
  uint8_t* buffer;
  ZStreamCallback callback;
  void* handle;
  uint8_t compress;
  // Set once no more compressed input can be had.
  uint8_t eof;
  // Set once the callback reported the end of the input; zlib may still hold output then.
  uint8_t inputEnded;
  // The error a read ran into after it had produced bytes; every later read returns it.
  int32_t pendingError;
};

namespace {

const int kGzipWindowBits = 31;
const int kRawWindowBits = -15;
const int kMemoryLevel = 8;

voidpf ZeroedAllocate(voidpf, uInt count, uInt size) {
  // calloc checks the product for overflow itself.
  return calloc(count, size);
}

void PlainFree(voidpf, voidpf address) { free(address); }

// Hands what deflate produced to the callback and gives the whole buffer back to deflate.
int32_t WriteOut(ZStreamState* state) {
  const int32_t produced = DeflateStreamNative::kBufferSize - static_cast<int32_t>(state->stream.avail_out);
  if (produced > 0) {
    const int32_t result = state->callback(state->buffer, produced, state->handle);
    state->stream.next_out = state->buffer;
    state->stream.avail_out = DeflateStreamNative::kBufferSize;
    if (result < 0) return DeflateStreamNative::kInputOutputError;
  }
  return 0;
}

}  // namespace

ZStreamState* DeflateStreamNative::CreateZStream(int32_t compress, uint8_t gzip, ZStreamCallback callback, void* handle) {
  if (callback == nullptr) return nullptr;
  auto* state = static_cast<ZStreamState*>(calloc(1, sizeof(ZStreamState)));
  if (state == nullptr) return nullptr;
  state->buffer = static_cast<uint8_t*>(malloc(kBufferSize));
  if (state->buffer == nullptr) {
    free(state);
    return nullptr;
  }
  z_stream& stream = state->stream;
  stream.zalloc = ZeroedAllocate;
  stream.zfree = PlainFree;
  const int windowBits = gzip != 0 ? kGzipWindowBits : kRawWindowBits;
  const int status = compress != 0
                         ? deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, kMemoryLevel, Z_DEFAULT_STRATEGY)
                         : inflateInit2(&stream, windowBits);
  if (status != Z_OK) {
    free(state->buffer);
    free(state);
    return nullptr;
  }
  state->callback = callback;
  state->handle = handle;
  state->compress = compress != 0 ? 1 : 0;
  if (state->compress) {
    stream.next_out = state->buffer;
    stream.avail_out = kBufferSize;
  }
  return state;
}

int32_t DeflateStreamNative::ReadZStream(ZStreamState* state, uint8_t* destination, int32_t length) {
  if (state == nullptr || destination == nullptr || length < 0) return kInvalidArgument;
  if (state->pendingError != 0) return state->pendingError;
  if (state->eof) return 0;
  z_stream& stream = state->stream;
  stream.next_out = destination;
  stream.avail_out = static_cast<uInt>(length);
  int32_t error = 0;
  while (stream.avail_out > 0) {
    if (stream.avail_in == 0 && !state->inputEnded) {
      const int32_t got = state->callback(state->buffer, kBufferSize, state->handle);
      if (got < 0) {
        state->eof = 1;
        error = kInputOutputError;
        break;
      }
      if (got == 0) {
        // Input that never started is an empty stream.
        if (stream.total_in == 0) {
          state->eof = 1;
          break;
        }
        // zlib may still hold output for input it has taken in: drain it before deciding.
        state->inputEnded = 1;
      } else {
        stream.next_in = state->buffer;
        stream.avail_in = static_cast<uInt>(got > kBufferSize ? kBufferSize : got);
      }
    }
    const int status = inflate(&stream, Z_SYNC_FLUSH);
    if (status == Z_STREAM_END) {
      state->eof = 1;
      break;
    }
    if (status == Z_BUF_ERROR && state->inputEnded) {
      // Nothing more comes out and no more goes in: the input stopped inside the stream.
      state->eof = 1;
      error = Z_DATA_ERROR;
      break;
    }
    if (status != Z_OK) {
      error = status;
      break;
    }
  }
  const int32_t produced = length - static_cast<int32_t>(stream.avail_out);
  stream.next_out = nullptr;
  stream.avail_out = 0;
  if (error != 0) {
    state->pendingError = error;
    if (produced == 0) return error;
  }
  return produced;
}

int32_t DeflateStreamNative::WriteZStream(ZStreamState* state, const uint8_t* source, int32_t length) {
  if (state == nullptr || source == nullptr || length < 0) return kInvalidArgument;
  if (state->eof) return kInputOutputError;
  if (length == 0) return 0;
  z_stream& stream = state->stream;
  stream.next_in = const_cast<uint8_t*>(source);
  stream.avail_in = static_cast<uInt>(length);
  while (stream.avail_in > 0) {
    if (stream.avail_out == 0) {
      stream.next_out = state->buffer;
      stream.avail_out = kBufferSize;
    }
    const int status = deflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return status;
    if (stream.avail_out == 0 && WriteOut(state) != 0) return kInputOutputError;
  }
  return length;
}

int32_t DeflateStreamNative::Flush(ZStreamState* state) {
  if (state == nullptr) return kInvalidArgument;
  if (!state->compress) return 0;
  z_stream& stream = state->stream;
  // Nothing written yet: a flush would put out a lone header, and a close after it nothing more.
  if (stream.total_in == 0) return 0;
  // A partial flush can need more than one buffer of output: keep flushing until deflate leaves room.
  for (;;) {
    const int status = deflate(&stream, Z_PARTIAL_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return status;
    const bool full = stream.avail_out == 0;
    if (WriteOut(state) != 0) return kInputOutputError;
    if (!full) return 0;
  }
}

int32_t DeflateStreamNative::CloseZStream(ZStreamState* state) {
  if (state == nullptr) return kInvalidArgument;
  int32_t result = 0;
  z_stream& stream = state->stream;
  if (state->compress) {
    if (stream.total_in != 0) {
      for (;;) {
        const int status = deflate(&stream, Z_FINISH);
        const int32_t written = WriteOut(state);
        if (status == Z_STREAM_END) {
          result = written;
          break;
        }
        if (status != Z_OK) {
          result = status;
          break;
        }
        if (written != 0) {
          result = written;
          break;
        }
      }
    }
    deflateEnd(&stream);
  } else {
    inflateEnd(&stream);
  }
  free(state->buffer);
  free(state);
  return result;
}

}  // namespace Compression
}  // namespace IO
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
