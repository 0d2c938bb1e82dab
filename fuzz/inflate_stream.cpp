// Compressed bytes from a download or a file, read through the class library's deflate and gzip
// stream helper. The first byte picks the wrapper, the callback's piece size and the read size; the rest
// is the compressed input. Every read gives bytes or one of the helper's codes, an error stays, and
// whatever came out compresses and reads back the same.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "icalls/System/System.IO.Compression/DeflateStreamNative.h"

namespace {

using travik::icalls::System::System::IO::Compression::DeflateStreamNative;
using travik::icalls::System::System::IO::Compression::ZStreamState;

struct Source {
  const uint8_t* data;
  size_t size;
  size_t position;
  size_t piece;
};

int32_t ReadSource(uint8_t* buffer, int32_t length, void* handle) {
  Source* source = static_cast<Source*>(handle);
  size_t count = source->size - source->position;
  if (count > source->piece) count = source->piece;
  if (count > static_cast<size_t>(length)) count = static_cast<size_t>(length);
  if (count > 0) memcpy(buffer, source->data + source->position, count);
  source->position += count;
  return static_cast<int32_t>(count);
}

int32_t AppendSink(uint8_t* buffer, int32_t length, void* handle) {
  static_cast<std::string*>(handle)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
  return length;
}

// Reads to the end or the first error; true for a clean end.
bool ReadAll(ZStreamState* state, int32_t readSize, std::string* out) {
  std::vector<uint8_t> buffer(static_cast<size_t>(readSize));
  for (int guard = 0; guard < 1 << 20; ++guard) {
    const int32_t got = DeflateStreamNative::ReadZStream(state, buffer.data(), readSize);
    if (got == 0) return true;
    if (got < 0) {
      FUZZ_CHECK(got == DeflateStreamNative::ReadZStream(state, buffer.data(), readSize));
      return false;
    }
    FUZZ_CHECK(got <= readSize);
    out->append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
    // A bound on what a small input may expand to in one run.
    if (out->size() > (64u << 20)) return false;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool gzip = (data[0] & 1) != 0;
  const size_t pieces[] = {1, 7, 512, 4096};
  const int32_t readSizes[] = {1, 100, 4096, 65536};
  Source source = {data + 1, size - 1, 0, pieces[(data[0] >> 1) & 3]};
  const int32_t readSize = readSizes[(data[0] >> 3) & 3];

  ZStreamState* state = DeflateStreamNative::CreateZStream(0, gzip, &ReadSource, &source);
  FUZZ_CHECK(state != nullptr);
  std::string out;
  ReadAll(state, readSize, &out);
  FUZZ_CHECK(DeflateStreamNative::CloseZStream(state) == 0);

  if (out.empty()) return 0;
  std::string again;
  ZStreamState* compressor = DeflateStreamNative::CreateZStream(1, gzip, &AppendSink, &again);
  FUZZ_CHECK(compressor != nullptr);
  FUZZ_CHECK(DeflateStreamNative::WriteZStream(compressor, reinterpret_cast<const uint8_t*>(out.data()),
                                               static_cast<int32_t>(out.size())) == static_cast<int32_t>(out.size()));
  FUZZ_CHECK(DeflateStreamNative::CloseZStream(compressor) == 0);
  Source back = {reinterpret_cast<const uint8_t*>(again.data()), again.size(), 0, 4096};
  ZStreamState* reader = DeflateStreamNative::CreateZStream(0, gzip, &ReadSource, &back);
  std::string roundTrip;
  FUZZ_CHECK(ReadAll(reader, 4096, &roundTrip));
  FUZZ_CHECK(roundTrip == out);
  DeflateStreamNative::CloseZStream(reader);
  return 0;
}
