// URLs and request headers scripts hand to a web request, as the connection delegate takes them before
// sending: any bytes are taken without harm, the URL it would request carries no user information, and
// nothing is sent. The engine's entry points are never reached without a start.
#include <cstdint>
#include <string>
#include <vector>

#include "Classes/Orvex/WWWConnection.h"
#include "FuzzCheck.h"

void OrvexWWWConnectionReceivedResponse(void*, int32_t, uint64_t, const char*) { FUZZ_CHECK(false); }
void OrvexWWWConnectionReceivedData(void*, const void*, uint32_t, uint32_t) { FUZZ_CHECK(false); }
void OrvexWWWConnectionFailed(void*, int32_t, const char*) { FUZZ_CHECK(false); }
void OrvexWWWConnectionFinished(void*) { FUZZ_CHECK(false); }
void OrvexWWWConnectionSentBodyData(void*, int64_t, int64_t) { FUZZ_CHECK(false); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The URL up to the first NUL, then NUL-separated header names and values.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) parts.emplace_back();
    else parts.back() += static_cast<char>(data[i]);
  }
  std::vector<OrvexWWWHeader> headers;
  for (size_t i = 1; i + 1 < parts.size(); i += 2) headers.push_back({parts[i].c_str(), parts[i + 1].c_str()});
  OrvexWWWConnectionHandle handle =
      OrvexCreateWWWConnection(nullptr, "GET", headers.data(), headers.size(), parts[0].c_str());
  const std::string url = OrvexWWWConnectionURL(handle);
  // Only network URLs have user information; a file URL's path may hold any '@'.
  const size_t scheme = url.find("://");
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
    const size_t host = url.find_first_of("/?#", scheme + 3);
    FUZZ_CHECK(url.substr(scheme + 3, host == std::string::npos ? std::string::npos : host - scheme - 3).find('@') ==
               std::string::npos);
  }
  FUZZ_CHECK(!OrvexWWWConnectionIsDone(handle));
  OrvexAbortWWWConnection(handle);
  FUZZ_CHECK(OrvexWWWConnectionIsDone(handle));
  OrvexDestroyWWWConnection(handle);
  return 0;
}
