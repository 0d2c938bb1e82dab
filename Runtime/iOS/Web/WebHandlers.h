#pragma once
// The pieces a web request is made of: the body it uploads, the buffer its answer is collected in, its
// status, its response header map (one entry per name, names compared ignoring ASCII case) and the table
// that turns the platform's error codes into the engine's web error codes.
//
// Handlers are shared by atomic reference counts: the creator holds the first reference and the last
// Release destroys the handler.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// Bytewise order of unsigned bytes with 'A'..'Z' folded to lower case; a proper prefix sorts first.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using ResponseHeaderMap = std::map<std::string, std::string, CaseInsensitiveLess>;

// Adds the header text's "Name: value" lines to the map: a name already there keeps its first spelling
// and takes the new value. Lines without a colon are skipped.
void ParseResponseHeaders(ResponseHeaderMap& map, const char* text, size_t length);
// "Name: value\r\n" per entry, in map order.
std::string FormatResponseHeaders(const ResponseHeaderMap& map);

// The engine's web error code for a platform code (0 is never returned; 2 is the general failure).
int32_t MapURLErrorToWebError(int32_t code);
enum : int32_t { kWebErrorAborted = 17 };

class StatusHelper {
 public:
  int64_t GetStatusCode() const { return m_Code.load(std::memory_order_acquire); }
  void SetStatusCode(int64_t code) { m_Code.store(code, std::memory_order_release); }
  bool IsErrorStatus() const { return GetStatusCode() >= 400; }
  bool IsFinalStatus() const;
  bool IsRedirectStatus() const { return IsRedirect(GetStatusCode()); }
  // 300 to 307 but 304 and 306: the answers whose bodies are never stored.
  static bool IsRedirect(int64_t code) { return code >= 300 && code <= 307 && code != 304 && code != 306; }

 private:
  std::atomic<int64_t> m_Code{0};
};

class UploadHandler : public NonCopyable {
 public:
  static constexpr uint64_t kReadFailed = 0xFFFFFFFFu;
  virtual ~UploadHandler() = default;
  void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
  void Release();
  virtual void Reset() = 0;
  // Copies up to elementSize x count bytes; 0 at the end, kReadFailed without a body.
  virtual uint64_t Read(void* destination, uint64_t elementSize, uint64_t count) = 0;
  virtual uint64_t GetRemaining() const = 0;
  virtual const uint8_t* GetData() const = 0;
  virtual uint64_t GetPosition() const = 0;
  virtual float GetProgress() const = 0;
  virtual void OnBytesSent(uint64_t) {}

 private:
  std::atomic<int32_t> m_RefCount{1};
};

class UploadHandlerRaw : public UploadHandler {
 public:
  UploadHandlerRaw(const void* bytes, uint64_t size);
  ~UploadHandlerRaw() override;
  void Reset() override { m_Position = 0; }
  uint64_t Read(void* destination, uint64_t elementSize, uint64_t count) override;
  uint64_t GetRemaining() const override { return m_Position >= m_Size ? 0 : m_Size - m_Position; }
  const uint8_t* GetData() const override { return m_Data; }
  uint64_t GetPosition() const override { return m_Position; }
  float GetProgress() const override { return m_Size == 0 ? 1.0f : float(m_Position) / float(m_Size); }

 protected:
  uint8_t* m_Data = nullptr;
  uint64_t m_Size = 0;
  uint64_t m_Position = 0;
};

class DownloadHandler : public NonCopyable {
 public:
  virtual ~DownloadHandler() = default;
  void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
  void Release();
  virtual uint32_t OnReceiveData(const void* bytes, uint32_t length) = 0;
  virtual void OnContentLength(uint32_t length) = 0;
  virtual void OnCompleteContent() = 0;
  virtual const uint8_t* GetData() const = 0;
  virtual uint64_t GetContentLength() const = 0;
  virtual uint64_t GetSize() const = 0;
  virtual float GetProgress() const = 0;
  virtual void OnAbort() {}
  bool IsComplete() const { return m_Complete.load(std::memory_order_acquire); }

 protected:
  std::atomic<bool> m_Complete{false};

 private:
  std::atomic<int32_t> m_RefCount{1};
};

class DownloadHandlerBuffer : public DownloadHandler {
 public:
  DownloadHandlerBuffer() : m_Data(kMemWebRequest) {}
  uint32_t OnReceiveData(const void* bytes, uint32_t length) override;
  // The announced length is reported as it is; storage for at most kMaxReserveAhead bytes of it is
  // taken before they come (a server's length is no promise), the rest as the body grows.
  static constexpr uint64_t kMaxReserveAhead = uint64_t{16} << 20;
  void OnContentLength(uint32_t length) override { ReserveAhead(length); }
  void OnCompleteContent() override { m_Complete.store(true, std::memory_order_release); }
  const uint8_t* GetData() const override { return m_Data.data(); }
  uint64_t GetContentLength() const override {
    return std::max(m_Announced.load(std::memory_order_acquire), m_Capacity.load(std::memory_order_acquire));
  }
  uint64_t GetSize() const override { return m_Size.load(std::memory_order_acquire); }
  // The bytes of storage the buffer holds.
  uint64_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
  float GetProgress() const override;
  // Times the buffer's storage was (re)allocated; one for a download whose length was announced.
  uint32_t GetReservations() const { return m_Reservations; }

 protected:
  void Append(const void* bytes, uint32_t length);
  void Reserve(uint64_t capacity);
  // Records an announced length and reserves the bounded part of it.
  void ReserveAhead(uint64_t length);
  uint64_t m_Received = 0;
  std::atomic<uint64_t> m_Announced{0};
  dynamic_array<uint8_t> m_Data;
  std::atomic<uint64_t> m_Size{0};
  std::atomic<uint64_t> m_Capacity{0};
  uint32_t m_Reservations = 0;
};
