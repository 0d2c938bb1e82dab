// What a server sends, line by line and block by block, through the connection delegate's own handling
// of a transfer's header lines and body: any bytes are taken without harm, a response reaches the engine
// only after a status line, with a header text that starts with the status line and ends each field with
// a line feed, and body bytes only once a response has been reported.
#include <cstdint>
#include <cstring>
#include <string>

#include "Classes/Orvex/WWWConnection.h"
#include "FuzzCheck.h"

namespace {
struct Seen {
  bool response = false;
  bool statusLine = false;
};
}  // namespace

void OrvexWWWConnectionReceivedResponse(void* udata, int32_t status, uint64_t, const char* headers) {
  auto& seen = *static_cast<Seen*>(udata);
  FUZZ_CHECK(seen.statusLine);
  FUZZ_CHECK(headers != nullptr);
  const std::string text = headers;
  FUZZ_CHECK(text.rfind("Status: HTTP/1.1 " + std::to_string(status) + " ", 0) == 0);
  FUZZ_CHECK(!text.empty() && text.back() == '\n');
  seen.response = true;
}
void OrvexWWWConnectionReceivedData(void* udata, const void*, uint32_t, uint32_t) {
  FUZZ_CHECK(static_cast<Seen*>(udata)->response);
}
void OrvexWWWConnectionFailed(void*, int32_t, const char* message) { FUZZ_CHECK(message != nullptr); }
void OrvexWWWConnectionFinished(void*) {}
void OrvexWWWConnectionSentBodyData(void*, int64_t, int64_t) { FUZZ_CHECK(false); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Lines up to each line feed are header lines until an empty one; what follows is body, in blocks
  // cut at each 0xFF byte.
  Seen seen;
  OrvexWWWConnectionHandle handle = OrvexCreateWWWConnection(&seen, "GET", nullptr, 0, "https://127.0.0.1/");
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t at = 0;
  bool body = false;
  while (at < size) {
    if (!body) {
      const void* end = std::memchr(bytes + at, '\n', size - at);
      const size_t n = end == nullptr ? size - at : static_cast<size_t>(static_cast<const char*>(end) - (bytes + at)) + 1;
      const std::string line(bytes + at, n);
      if (line.rfind("HTTP/", 0) == 0) seen.statusLine = true;
      OrvexWWWConnectionReceiveForTesting(handle, line.data(), line.size(), true);
      if (line == "\n" || line == "\r\n") body = true;
      at += n;
    } else {
      const void* end = std::memchr(bytes + at, 0xFF, size - at);
      const size_t n = end == nullptr ? size - at : static_cast<size_t>(static_cast<const char*>(end) - (bytes + at)) + 1;
      OrvexWWWConnectionReceiveForTesting(handle, bytes + at, n, false);
      at += n;
      // A new status line may follow a body (a redirect's, or an answered challenge's).
      if (at < size && size - at >= 5 && std::memcmp(bytes + at, "HTTP/", 5) == 0) body = false;
    }
  }
  OrvexDestroyWWWConnection(handle);
  return 0;
}
