// What a server answers, as the connection delegate hands it to a request's connection record: status
// lines, header texts and body chunks in any order and of any content, announced lengths up to 40 bits.
// The record keeps exactly the kept bodies' bytes, one header entry per name ignoring case, and formats
// them back as lines; its storage runs a bounded amount ahead of the body; every failure has a message.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "Runtime/iOS/Web/iPhoneWWW.h"

namespace {
struct Input {
  const uint8_t* data;
  size_t size;
  uint32_t Take(size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes && size > 0; ++i, ++data, --size) value = value << 8 | *data;
    return value;
  }
  std::string Text() {
    size_t n = Take(2);
    if (n > size) n = size;
    std::string text(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return text;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  StatusHelper status;
  ResponseHeaderMap headers;
  std::mutex lock;
  StatusAndHeaders pair{&status, &headers, &lock};
  DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer;
  uint64_t kept = 0;
  {
    iPhoneWWWConnection record;
    record.Bind(nullptr, buffer, &pair, true);
    bool finished = false;
    while (in.size > 0) {
      switch (in.Take(1) % 5) {
        case 0: {
          const int32_t code = static_cast<int32_t>(in.Take(2)) - 1000;
          const uint32_t length = in.Take(3);
          const std::string text = in.Text();
          OrvexWWWConnectionReceivedResponse(&record, code, length, in.Take(1) & 1 ? text.c_str() : nullptr);
          FUZZ_CHECK(status.GetStatusCode() == code);
          break;
        }
        case 4: {  // a response announcing a length of up to 40 bits, without header text
          const int32_t code = static_cast<int32_t>(in.Take(2)) - 1000;
          const uint64_t high = in.Take(1);
          const uint64_t length = high << 32 | in.Take(4);
          OrvexWWWConnectionReceivedResponse(&record, code, length, nullptr);
          FUZZ_CHECK(status.GetStatusCode() == code);
          break;
        }
        case 1: {
          const std::string chunk = in.Text();
          const bool dropped = StatusHelper::IsRedirect(status.GetStatusCode());
          OrvexWWWConnectionReceivedData(&record, chunk.data(), static_cast<uint32_t>(chunk.size()), in.Take(2));
          if (!dropped && !finished) kept += chunk.size();
          break;
        }
        case 2: {
          const std::string message = in.Text();
          OrvexWWWConnectionFailed(&record, static_cast<int32_t>(in.Take(4)), message.c_str());
          FUZZ_CHECK(record.GetErrorCode() != 0);
          FUZZ_CHECK(!record.GetErrorMessage().empty());
          break;
        }
        default:
          OrvexWWWConnectionFinished(&record);
          finished = true;
          break;
      }
      // Storage runs at most a bounded amount ahead of the body, whatever length was announced.
      FUZZ_CHECK(buffer->GetCapacity() <= std::max<uint64_t>(DownloadHandlerBuffer::kMaxReserveAhead, 2 * buffer->GetSize()));
    }
  }
  FUZZ_CHECK(buffer->GetSize() == kept);
  const std::string text = FormatResponseHeaders(headers);
  ResponseHeaderMap again;
  ParseResponseHeaders(again, text.data(), text.size());
  FUZZ_CHECK(again.size() <= headers.size());
  for (const auto& entry : headers) {
    FUZZ_CHECK(entry.first.find_first_of("\r\n:") == std::string::npos);
    FUZZ_CHECK(entry.second.find_first_of("\r\n") == std::string::npos);
  }
  buffer->Release();
  return 0;
}
