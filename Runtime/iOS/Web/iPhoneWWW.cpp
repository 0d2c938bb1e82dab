/*
 * Runs a web request by joining the engine's request object to the platform's connection delegate.
 * The request builds its handlers and starts the connection in its constructor; the delegate then
 * calls the entry points on the request's thread, and the record passes status, headers and body
 * on to the handlers. The engine thread meanwhile polls atomics or takes a lock for headers and
 * error text. Handlers are borrowed by the connection and owned by the request, so callbacks must
 * have ended before the request releases them.
 */
#include "Runtime/iOS/Web/iPhoneWWW.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Files/AssetBundles/AssetBundleLoadFromWWW.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Utilities/DownloadTimeEstimate.h"

void iPhoneWWWUploadHandler::OnBytesSent(uint64_t sent) {
  // Sending 50 of 200 bytes gives 0.25; an empty body counts as fully sent.
  m_Owner.SetUploadProgress(m_Size == 0 ? 1.0 : static_cast<double>(float(sent) / float(m_Size)));
}

// Collects the body and also drives the owner's time estimate and asset bundle stream as it
// arrives. It reports the expected length alone, where the base class would also count reserved
// storage.
class iPhoneWWW::DownloadBuffer : public DownloadHandlerBuffer {
 public:
  explicit DownloadBuffer(iPhoneWWW& owner) : m_Owner(owner) {}
  uint32_t OnReceiveData(const void* bytes, uint32_t length) override {
    {
      // Growing may move the storage, so the append is locked; the estimate and the feed run after
      // the lock is released.
      std::lock_guard<std::recursive_mutex> lock(m_Owner.m_PartialLock);
      Append(bytes, length);
    }
    m_Owner.OnDataStarted(EstimateDownloadTimeLeft(static_cast<int32_t>(GetSize()),
                                                   static_cast<int32_t>(GetContentLength()), m_Owner.GetStartTime()));
    m_Owner.FeedAssetBundleStream(false);
    return length;
  }
  void OnContentLength(uint32_t length) override {
    uint64_t n = length;
    // Without an announced length, the bundle load's own expected size stands in when there is a
    // load.
    if (n == 0)
      if (AssetBundleLoadFromWWW* load = m_Owner.GetAssetBundleLoad()) n = load->GetExpectedSize();
    m_Expected.store(n, std::memory_order_release);
    std::lock_guard<std::recursive_mutex> lock(m_Owner.m_PartialLock);
    Reserve(std::min(n, kMaxReserveAhead));
  }
  void OnCompleteContent() override {
    // The last feed comes before the completion flag, so whoever sees the download complete knows
    // that the stream has had its final call.
    m_Owner.FeedAssetBundleStream(true);
    DownloadHandlerBuffer::OnCompleteContent();
  }
  uint64_t GetContentLength() const override { return m_Expected.load(std::memory_order_acquire); }

 private:
  iPhoneWWW& m_Owner;
  std::atomic<uint64_t> m_Expected{0};
};

// --- the connection record ---

const char* iPhoneWWWConnection::MethodText(int method, const char* custom) {
  switch (method) {
    case kGet: return "GET";
    case kPost: return "POST";
    case kPut: return "PUT";
    case kHead: return "HEAD";
    case kCustom: return custom != nullptr ? custom : "";
    default: return "unknown";
  }
}

iPhoneWWWConnection::~iPhoneWWWConnection() {
  // The delegate holds this record as its callback argument, so it must be gone before the record
  // is.
  if (m_Delegate != nullptr) OrvexDestroyWWWConnection(m_Delegate);
}

// Binds the handlers, creates the delegate, gathers the whole upload into memory and then sends
// it. An expectedLength of -1 with a download handler arms the completion call in OnFinished; any
// other value leaves it out.
int32_t iPhoneWWWConnection::Start(const char* url, int64_t expectedLength, int method, const char* customMethod,
                                   const ResponseHeaderMap* headers, UploadHandler* upload, DownloadHandler* download,
                                   StatusAndHeaders* pair, bool blocking) {
  if (IsAborted()) return kWebErrorAborted;
  const char* methodText = MethodText(method, customMethod);
  // The entries point into the header map's strings, so the map must stay unchanged until the
  // delegate has been created.
  std::vector<OrvexWWWHeader> fields;
  if (headers != nullptr)
    for (const auto& entry : *headers) fields.push_back({entry.first.c_str(), entry.second.c_str()});
  Bind(upload, download, pair, download != nullptr && expectedLength == -1);
  m_Delegate = OrvexCreateWWWConnection(this, methodText, fields.data(), fields.size(), url);
  std::vector<uint8_t> body;
  if (upload != nullptr) {
    const uint64_t n = upload->GetRemaining();
    body.resize(n);
    uint64_t gathered = 0;
    while (gathered < n) {
      const uint64_t read = upload->Read(body.data() + gathered, 1, n - gathered);
      // Nothing has been sent at this point; the delegate stays in m_Delegate for the destructor
      // to end.
      if (read == UploadHandler::kReadFailed) return kWebErrorAborted;
      if (read == 0) break;
      gathered += read;
    }
    // Cuts the body to what was read, in case the handler ended early.
    body.resize(gathered);
  }
  OrvexStartWWWConnection(m_Delegate, body.empty() ? nullptr : body.data(), body.size(), blocking);
  return GetErrorCode();
}

// Takes no references: the caller keeps both handlers and the pair alive until callbacks have
// ended.
void iPhoneWWWConnection::Bind(UploadHandler* upload, DownloadHandler* download, StatusAndHeaders* pair,
                               bool completionPending) {
  m_Upload = upload;
  m_Download.store(download, std::memory_order_release);
  m_Pair = pair;
  m_CompletionPending = completionPending;
}

void iPhoneWWWConnection::Abort() {
  if (m_Delegate != nullptr) {
    // No callback runs once this returns, so what follows cannot race with the request's thread.
    OrvexAbortWWWConnection(m_Delegate);
    m_Aborted.store(true, std::memory_order_release);
  }
  if (DownloadHandler* download = m_Download.load(std::memory_order_acquire)) download->OnAbort();
  // Stored last, so it replaces a code that OnFail may have left while the request was ending.
  m_ErrorCode.store(kWebErrorAborted, std::memory_order_release);
}

// Ends the callbacks without marking the record aborted or telling the download handler, unlike
// Abort.
void iPhoneWWWConnection::CancelConnection() {
  if (m_Delegate != nullptr) OrvexAbortWWWConnection(m_Delegate);
}

void iPhoneWWWConnection::Wait() {
  if (m_Delegate != nullptr) OrvexWaitWWWConnection(m_Delegate);
}

bool iPhoneWWWConnection::IsDone() const { return m_Delegate != nullptr && OrvexWWWConnectionIsDone(m_Delegate); }

// The status is set before the body comes, because OnReceiveData uses it to decide whether to
// store the bytes.
void iPhoneWWWConnection::OnReceiveResponse(int32_t status, uint64_t expectedLength, const char* headers) {
  if (m_Pair != nullptr) {
    m_Pair->status->SetStatusCode(status);
    if (headers != nullptr) {
      // The engine thread formats the same map in GetResponseHeaders.
      std::lock_guard<std::mutex> lock(*m_Pair->headersLock);
      ParseResponseHeaders(*m_Pair->headers, headers, std::strlen(headers));
    }
  }
  // A length beyond 32 bits is held at the largest the handlers take, not cut to its low bits.
  const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(expectedLength, UINT32_MAX));
  DownloadHandler* download = m_Download.load(std::memory_order_acquire);
  if (length != 0 && download != nullptr) download->OnContentLength(length);
}

void iPhoneWWWConnection::OnReceiveData(const void* bytes, uint32_t length, uint32_t expectedLength) {
  if (IsAborted()) return;
  // Without a pair, -1 stands for an unknown status and the body is stored. The body of a 302 is
  // dropped, that of a 404 kept.
  const int64_t status = m_Pair != nullptr ? m_Pair->status->GetStatusCode() : -1;
  if (StatusHelper::IsRedirect(status)) return;
  if (DownloadHandler* download = m_Download.load(std::memory_order_acquire)) {
    // Passed before the bytes so that storage is reserved first. A 0 goes through as well, which
    // lets DownloadBuffer fall back to the bundle's size.
    download->OnContentLength(expectedLength);
    download->OnReceiveData(bytes, length);
  }
}

// The raw code becomes the status and the mapped one the error: -1003 leaves a status of -1003 and
// error 7, while 404 leaves 404 and error 2.
void iPhoneWWWConnection::OnFail(int32_t code, const char* message) {
  if (m_Pair != nullptr) m_Pair->status->SetStatusCode(code);
  {
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    if (message != nullptr) m_ErrorMessage = message;
    // Scripts tell a failed request by its error text: a failure without one would read as success.
    if (m_ErrorMessage.empty()) m_ErrorMessage = "Request failed with code " + std::to_string(code);
  }
  m_ErrorCode.store(MapURLErrorToWebError(code), std::memory_order_release);
}

void iPhoneWWWConnection::OnFinished() {
  // Taking the handler out means that it is completed at most once and that a later Abort no
  // longer reaches it.
  DownloadHandler* download = m_Download.exchange(nullptr, std::memory_order_acq_rel);
  if (m_CompletionPending && download != nullptr) {
    m_CompletionPending = false;
    download->OnCompleteContent();
  }
}

void iPhoneWWWConnection::OnBytesSent(int64_t written) {
  if (m_Upload != nullptr) m_Upload->OnBytesSent(static_cast<uint64_t>(written));
}

std::string iPhoneWWWConnection::GetErrorMessage() const {
  // Returns a copy made under the lock, as OnFail may be writing the text on the request's thread.
  std::lock_guard<std::mutex> lock(m_ErrorMutex);
  return m_ErrorMessage;
}

// In each entry point udata is the record that Start passed as this, so the cast must name exactly
// that type.
void OrvexWWWConnectionReceivedResponse(void* udata, int32_t status, uint64_t estimatedLength, const char* headers) {
  static_cast<iPhoneWWWConnection*>(udata)->OnReceiveResponse(status, estimatedLength, headers);
}
void OrvexWWWConnectionReceivedData(void* udata, const void* bytes, uint32_t length, uint32_t estimatedLength) {
  static_cast<iPhoneWWWConnection*>(udata)->OnReceiveData(bytes, length, estimatedLength);
}
void OrvexWWWConnectionFailed(void* udata, int32_t code, const char* message) {
  static_cast<iPhoneWWWConnection*>(udata)->OnFail(code, message);
}
void OrvexWWWConnectionFinished(void* udata) { static_cast<iPhoneWWWConnection*>(udata)->OnFinished(); }
void OrvexWWWConnectionSentBodyData(void* udata, int64_t written, int64_t) {
  static_cast<iPhoneWWWConnection*>(udata)->OnBytesSent(written);
}

// --- the request ---

iPhoneWWW::iPhoneWWW(const char* url, const void* body, int32_t length, const WWWHeaders& headers, bool cache,
                     const Hash128& hash, uint32_t crc)
    : WWW(cache, hash, crc), m_Pair{&m_Status, &m_Headers, &m_HeadersLock} {
  // Set before the request starts, since the first block of data already uses it for the time
  // estimate.
  m_StartTime = GetMonotonicTimeSeconds();
  int method = iPhoneWWWConnection::kGet;
  // A null or empty body makes the request a GET without an upload handler.
  if (body != nullptr && length >= 1) {
    m_Upload = new iPhoneWWWUploadHandler(*this, body, static_cast<uint64_t>(length));
    method = iPhoneWWWConnection::kPost;
  }
  m_URL = url != nullptr ? url : "";
  // Names equal but for case: the first in the caller's order is sent.
  ResponseHeaderMap sent;
  for (const auto& entry : headers) sent.emplace(entry.first, entry.second);
  m_Download = new DownloadBuffer(*this);
  // Comes last because callbacks may begin on another thread at once and use the members set
  // above. The -1 arms the completion that IsDownloadingDone waits for.
  m_Connection.Start(m_URL.c_str(), -1, method, "", &sent, m_Upload, m_Download, &m_Pair, false);
}

iPhoneWWW::~iPhoneWWW() {
  // Must precede the releases: once it returns, no callback can touch the handlers.
  m_Connection.CancelConnection();
  if (m_Upload != nullptr) m_Upload->Release();
  m_Download->Release();
}

const uint8_t* iPhoneWWW::GetData() { return m_Download->GetData(); }
size_t iPhoneWWW::GetSize() { return m_Download->GetSize(); }
double iPhoneWWW::GetETA() { return m_Download->IsComplete() ? 0.0 : m_ETA.load(std::memory_order_acquire); }
float iPhoneWWW::GetProgress() { return m_Download->GetProgress(); }
float iPhoneWWW::GetUploadProgress() {
  // Once the download has started, the upload counts as whole whatever was last reported.
  return m_DownloadStarted.load(std::memory_order_acquire) ? 1.0f
                                                            : static_cast<float>(m_UploadProgress.load(std::memory_order_acquire));
}
uint64_t iPhoneWWW::GetContentLength() { return m_Download->GetContentLength(); }
uint32_t iPhoneWWW::GetBufferReservations() { return m_Download->GetReservations(); }
bool iPhoneWWW::IsDataReady() { return m_Download->IsComplete(); }

void iPhoneWWW::Cancel() {
  // Aborting first makes sure that no callback feeds the load while it is being cancelled.
  m_Connection.Abort();
  // No final feed will come: the load must end too, or waiting for it never would.
  if (AssetBundleLoadFromWWW* load = GetAssetBundleLoad()) load->Cancel();
}

// An override wins over the connection's message, and null means no error. The returned pointer
// refers to m_Error, so the next call that finds an error may invalidate it.
const char* iPhoneWWW::GetError() {
  std::string error = GetErrorOverride();
  if (error.empty()) error = m_Connection.GetErrorMessage();
  if (error.empty()) return nullptr;
  m_Error = std::move(error);
  return m_Error.c_str();
}

std::string iPhoneWWW::GetResponseHeaders() {
  std::lock_guard<std::mutex> lock(m_HeadersLock);
  return FormatResponseHeaders(m_Headers);
}

bool iPhoneWWW::IsDownloadingDone() {
  // An abort ends the wait by itself, since the completion mark may then never be set. Otherwise
  // both the connection and the buffer must be finished.
  return m_Connection.IsAborted() || (m_Connection.IsDone() && m_Download->IsComplete());
}

void iPhoneWWW::BlockUntilDone() {
  // Waits for the connection first, as its callbacks supply the data that the load needs to
  // complete.
  m_Connection.Wait();
  if (AssetBundleLoadFromWWW* load = GetAssetBundleLoad()) load->BlockUntilComplete();
}
