#pragma once
// The native half of the class library's deflate and gzip streams: a zlib stream whose compressed side
// travels through a callback of the managed stream. The managed stream's generated code calls these
// directly; no library is loaded by name.
#include <cstdint>

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace IO {
namespace Compression {

// When decompressing: fills at most `length` bytes of compressed input and returns the count, 0 at the
// end of the input and a negative number when the input failed. When compressing: takes `length`
// bytes of compressed output and returns a negative number on failure.
typedef int32_t (*ZStreamCallback)(uint8_t* buffer, int32_t length, void* handle);

struct ZStreamState;

class DeflateStreamNative {
 public:
  // zlib's codes pass through (0 ok, 1 stream end, negative errors); these two are the helper's own.
  static constexpr int32_t kInvalidArgument = -10;
  static constexpr int32_t kInputOutputError = -11;
  // The size of the buffer on the compressed side.
  static constexpr int32_t kBufferSize = 4096;

  // gzip selects the gzip wrapper (window bits 31), else raw deflate (-15). Null for a null callback or
  // when zlib cannot start.
  static ZStreamState* CreateZStream(int32_t compress, uint8_t gzip, ZStreamCallback callback, void* handle);
  // Bytes produced, or a code. A read that cannot go on (the callback failed, or the compressed input
  // ended before the stream's end marker) first hands out what it produced, then gives the error on
  // this and every later call: a cut download never reads as a complete, shorter stream. An input that
  // ends before giving any byte is an empty stream. When the input ends, zlib is run on until it reports
  // the stream's end or can make no more progress, since it may have taken in the last bytes without
  // having reported the end yet.
  static int32_t ReadZStream(ZStreamState* state, uint8_t* destination, int32_t length);
  // length, or a code.
  static int32_t WriteZStream(ZStreamState* state, const uint8_t* source, int32_t length);
  // Compression only: a partial flush handed to the callback. 0 or a code.
  static int32_t Flush(ZStreamState* state);
  // Finishes a compression that took any input, ends zlib's stream and frees the state, in every case.
  static int32_t CloseZStream(ZStreamState* state);
};

}  // namespace Compression
}  // namespace IO
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
