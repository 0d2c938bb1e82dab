#pragma once
// The platform's web request: the body in an upload handler, the answer in a download buffer, the
// status and response headers, and the connection record the platform's connection delegate calls back
// (on the request's own transfer thread) through the plain entry points of WWWConnectionInterface.h.
#include <atomic>
#include <mutex>
#include <string>

#include "Runtime/Files/Web/WWW.h"
#include "Runtime/iOS/Web/WebHandlers.h"
#include "Runtime/iOS/Web/WWWConnectionInterface.h"

struct StatusAndHeaders {
  StatusHelper* status;
  ResponseHeaderMap* headers;
  std::mutex* headersLock;  // the transfer thread adds to the map while the engine thread reads it
};

// What the delegate's calls land on. Engine thread: Start, Abort, CancelConnection, Wait, IsDone.
class iPhoneWWWConnection {
 public:
  enum Method { kGet = 0, kPost = 1, kPut = 2, kHead = 3, kCustom = 4 };
  static const char* MethodText(int method, const char* custom);

  ~iPhoneWWWConnection();
  // 0, or the engine web error code (17 when aborted before the start or the body cannot be read).
  int32_t Start(const char* url, int64_t expectedLength, int method, const char* customMethod,
                const ResponseHeaderMap* headers, UploadHandler* upload, DownloadHandler* download,
                StatusAndHeaders* pair, bool blocking);
  // What Start records before it creates the delegate: the handlers and the pair the entry points
  // update, and whether the download handler still has to be told the body is complete.
  void Bind(UploadHandler* upload, DownloadHandler* download, StatusAndHeaders* pair, bool completionPending);
  void Abort();
  void CancelConnection();
  void Wait();
  bool IsDone() const;

  void OnReceiveResponse(int32_t status, uint64_t expectedLength, const char* headers);
  void OnReceiveData(const void* bytes, uint32_t length, uint32_t expectedLength);
  void OnFail(int32_t code, const char* message);
  void OnFinished();
  void OnBytesSent(int64_t written);

  std::string GetErrorMessage() const;
  int32_t GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }
  bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }

 private:
  UploadHandler* m_Upload = nullptr;
  std::atomic<DownloadHandler*> m_Download{nullptr};
  StatusAndHeaders* m_Pair = nullptr;
  mutable std::mutex m_ErrorMutex;
  std::string m_ErrorMessage;
  OrvexWWWConnectionHandle m_Delegate = nullptr;
  std::atomic<bool> m_Aborted{false};
  bool m_CompletionPending = false;
  std::atomic<int32_t> m_ErrorCode{0};
};

class iPhoneWWW;

// The body of a request: what it has sent, over its size, becomes the request's upload progress.
class iPhoneWWWUploadHandler : public UploadHandlerRaw {
 public:
  iPhoneWWWUploadHandler(iPhoneWWW& owner, const void* bytes, uint64_t size) : UploadHandlerRaw(bytes, size), m_Owner(owner) {}
  void OnBytesSent(uint64_t sent) override;

 private:
  iPhoneWWW& m_Owner;
};

class iPhoneWWW : public WWW {
 public:
  iPhoneWWW(const char* url, const void* body, int32_t length, const WWWHeaders& headers, bool cache,
            const Hash128& hash, uint32_t crc);

  const uint8_t* GetData() override;
  const uint8_t* GetPartialData() override { return GetData(); }
  size_t GetSize() override;
  size_t GetPartialSize() override { return GetSize(); }
  double GetETA() override;
  void LockPartialData() override { m_PartialLock.lock(); }
  void UnlockPartialData() override { m_PartialLock.unlock(); }
  void Cancel() override;
  float GetProgress() override;
  float GetUploadProgress() override;
  const char* GetError() override;
  const char* GetUrl() override { return m_URL.c_str(); }
  std::string GetResponseHeaders() override;
  bool IsDataReady() override;
  void BlockUntilDone() override;
  int GetType() override { return 1; }
  bool IsDownloadingDone() override;
  uint64_t GetContentLength();
  int64_t GetStatusCode() const { return m_Status.GetStatusCode(); }
  int32_t GetErrorCode() const { return m_Connection.GetErrorCode(); }
  // Times the download buffer's storage was allocated.
  uint32_t GetBufferReservations();

  // The download buffer's and the upload handler's ties back to the request.
  void SetUploadProgress(double progress) { m_UploadProgress.store(progress, std::memory_order_release); }
  void OnDataStarted(double eta) {
    m_DownloadStarted.store(true, std::memory_order_release);
    m_ETA.store(eta, std::memory_order_release);
  }
  double GetStartTime() const { return m_StartTime; }

 protected:
  ~iPhoneWWW() override;

 private:
  class DownloadBuffer;
  iPhoneWWWUploadHandler* m_Upload = nullptr;
  DownloadBuffer* m_Download = nullptr;
  StatusAndHeaders m_Pair;
  std::string m_URL;
  StatusHelper m_Status;
  ResponseHeaderMap m_Headers;
  std::mutex m_HeadersLock;
  iPhoneWWWConnection m_Connection;
  double m_StartTime = 0;
  std::atomic<double> m_ETA{0};
  std::atomic<double> m_UploadProgress{0};
  std::atomic<bool> m_DownloadStarted{false};
  std::recursive_mutex m_PartialLock;
  std::string m_Error;
};
