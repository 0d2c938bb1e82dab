#pragma once
// The cloud services' HTTP layer over the engine's web requests: a client that runs one request at a
// time and is polled from the frame, and the receivers of a request's outcome (the body, then success
// or failure) that tell their listener. The file receivers write the body into a file; a web file
// downloader also owns its client and remembers the response's ETag.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Runtime/Foundation/Files/FileEntry.h"

class WWW;

namespace OrvexEngine::CloudWebService {

using WWWRestHeaderMap = std::map<std::string, std::string>;

class RestDownloader;

class IRestDownloaderListener {
 public:
  virtual void OnDownloaderDone(RestDownloader& downloader) = 0;
  virtual ~IRestDownloaderListener() = default;
};

class RestDownloader {
 public:
  virtual ~RestDownloader() = default;
  // Bytes taken; the base discards them all.
  virtual uint64_t OnData(const void* bytes, uint64_t length);
  virtual void SetContext(void*) {}
  virtual void OnSuccess();
  virtual void OnFailure();
  virtual bool IsDone() const { return m_Done; }
  virtual bool HasFailed() const { return m_Failed; }
  virtual void Reset() { m_Done = false; }
  void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

 protected:
  void Finish(bool failed);
  bool m_Done = false;
  bool m_Failed = false;
  IRestDownloaderListener* m_Listener = nullptr;
};

class IRestClient {
 public:
  virtual void SetUrl(const std::string& url) = 0;
  virtual void SetBody(const void* bytes, uint32_t length) = 0;
  virtual void Reset() = 0;
  virtual bool Get() = 0;
  virtual bool Post() = 0;
  virtual bool IsDone() = 0;
  virtual void Abort() = 0;
  virtual bool CanPoll() = 0;
  virtual void Poll() = 0;
  virtual int32_t GetStatusCode() = 0;
  virtual void SetDownloader(RestDownloader* receiver) = 0;
  virtual void SetHeader(const std::string& name, const std::string& value) = 0;
  virtual std::optional<std::string> GetRequestHeader(const std::string& name) = 0;
  virtual std::optional<std::string> GetResponseHeader(const std::string& name) = 0;
  virtual ~IRestClient() = default;
  virtual WWWRestHeaderMap& GetRequestHeaders() = 0;
  virtual const WWWRestHeaderMap& GetResponseHeaders() = 0;
};

// The request is created on whichever thread prepares it (the dispatcher's worker) and polled on the
// main thread: the client's fields are guarded so that the two never meet half-way.
class WWWRestClient final : public IRestClient {
 public:
  WWWRestClient() = default;
  ~WWWRestClient() override;
  void SetUrl(const std::string& url) override;
  void SetBody(const void* bytes, uint32_t length) override;
  void Reset() override;
  bool Get() override { return Send(); }
  bool Post() override { return Send(); }
  bool IsDone() override;
  void Abort() override {}
  bool CanPoll() override { return true; }
  void Poll() override;
  int32_t GetStatusCode() override;
  void SetDownloader(RestDownloader* receiver) override { m_Receiver = receiver; }
  void SetHeader(const std::string& name, const std::string& value) override;
  std::optional<std::string> GetRequestHeader(const std::string& name) override;
  std::optional<std::string> GetResponseHeader(const std::string& name) override;
  WWWRestHeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
  const WWWRestHeaderMap& GetResponseHeaders() override;

  // Releases any request in progress (its outcome is never delivered), then starts a new one: a POST
  // with the body, a GET without one.
  bool Send();
  const std::string& GetUrl() const { return m_Url; }

  // The status line and "Name: value" lines of a response, names upper-cased; the status stays as it
  // was when the text has no status line.
  static void ParseResponseHeaders(const std::string& text, int32_t& statusCode, WWWRestHeaderMap& headers);
  // The status of a finished request from its header text and error text (null without an error).
  static int32_t EvaluateStatus(const std::string& headerText, const char* error, WWWRestHeaderMap& headers);

 private:
  void EvaluateLocked();
  void ResetLocked();

  std::recursive_mutex m_Mutex;
  std::string m_Url;
  const void* m_Body = nullptr;
  uint32_t m_BodyLength = 0;
  RestDownloader* m_Receiver = nullptr;
  WWW* m_Request = nullptr;
  int32_t m_StatusCode = 0;
  int32_t m_Result = 0;  // 0 not evaluated, 1 success, 2 failure
  WWWRestHeaderMap m_RequestHeaders;
  WWWRestHeaderMap m_ResponseHeaders;
};

class RestFileDownloader : public RestDownloader {
 public:
  ~RestFileDownloader() override;
  uint64_t OnData(const void* bytes, uint64_t length) override;
  void SetContext(void* context) override { m_Context = context; }
  void OnSuccess() override;
  void OnFailure() override;
  // Closes a file in progress, then makes sure the file at the path exists; false for a folder.
  virtual bool SetFilePath(const std::string& path);
  uint64_t GetBytesWritten() const { return m_BytesWritten; }

 protected:
  void CloseFile();
  bool m_Prepared = false;
  bool m_Open = false;
  bool m_OpenFailed = false;
  std::string m_TargetPath;
  FileAccessor* m_File = nullptr;
  void* m_Context = nullptr;
  uint64_t m_BytesWritten = 0;
};

// One server download into a file of the service folder; the handler's queue polls it.
class WebFileDownloader final : public RestFileDownloader {
 public:
  using Callback = void (*)(WebFileDownloader& downloader, void* context);
  bool Configure(const std::string& serviceFolder, const std::string& fileName, const std::string& url);
  bool SetFilePath(const std::string& path) override;
  // changed = the response's ETag differs from the request's If-None-Match (true without one).
  void CheckETag();
  WWWRestClient& GetClient() { return m_Client; }
  const std::string& GetETag() const { return m_ETag; }
  bool IsChanged() const { return m_Changed; }
  const std::string& GetFileName() const { return m_FileName; }

  // The managed callback target (kept alive by a strong handle while the download lives) and method.
  uint32_t callbackHandle = 0;
  std::string callbackMethod;

 private:
  WWWRestClient m_Client;
  std::string m_ETag;
  bool m_Changed = true;
  std::string m_FileName;
};

}  // namespace OrvexEngine::CloudWebService
