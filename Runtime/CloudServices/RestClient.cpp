/*
 * Runs one web request at a time and hands its outcome to a receiver, which may write the body
 * into a file. Send starts the request; Poll returns without effect until it ends, then calls
 * OnData and OnSuccess, or OnFailure alone, and the receiver passes the result to its listener.
 * Status and response headers are evaluated at most once per request and stay readable after Poll
 * has released it. A file receiver takes data only after a successful SetFilePath.
 */
#include "Runtime/CloudServices/RestClient.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace OrvexEngine::CloudWebService {

namespace {

// Cutting "a  b" at spaces gives "a" and "b", as the empty piece between them is skipped. For the
// last piece end is text.size(), so start passes it by one and the loop stops.
std::vector<std::string> SplitDroppingEmpty(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// The leading decimal digits; 0 without any.
int32_t ParseLeadingNumber(const char* text) {
  // 64 bits leave room for one digit past the limit: 2147483647 * 10 + 9 still fits, and the check
  // below then returns INT32_MAX before another digit is added.
  int64_t value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return int32_t(value);
}

}  // namespace

uint64_t RestDownloader::OnData(const void*, uint64_t length) { return length; }

void RestDownloader::Finish(bool failed) {
  m_Done = true;
  m_Failed = failed;
  // Called after both flags are set, so the listener can already ask IsDone and HasFailed.
  if (m_Listener != nullptr) m_Listener->OnDownloaderDone(*this);
}

void RestDownloader::OnSuccess() { Finish(false); }
void RestDownloader::OnFailure() { Finish(true); }

WWWRestClient::~WWWRestClient() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  if (m_Request != nullptr) m_Request->Release();
  m_Request = nullptr;
}

void WWWRestClient::SetUrl(const std::string& url) {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  m_Url = url;
}

void WWWRestClient::SetBody(const void* bytes, uint32_t length) {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  // Only the pointer is kept: the caller owns the bytes and must keep them valid for as long as a
  // Send may use them.
  m_Body = bytes;
  m_BodyLength = length;
}

void WWWRestClient::SetHeader(const std::string& name, const std::string& value) {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  m_RequestHeaders[name] = value;
}

std::optional<std::string> WWWRestClient::GetRequestHeader(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  auto found = m_RequestHeaders.find(name);
  if (found == m_RequestHeaders.end()) return std::nullopt;
  return found->second;
}

void WWWRestClient::ResetLocked() {
  m_StatusCode = 0;
  m_Result = 0;
  m_ResponseHeaders.clear();
  if (m_Request != nullptr) m_Request->Release();
  m_Request = nullptr;
  // Clears the receiver's done flag, so the outcome of the previous request is not taken for that
  // of the next one.
  if (m_Receiver != nullptr) m_Receiver->Reset();
}

void WWWRestClient::Reset() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  ResetLocked();
}

bool WWWRestClient::Send() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  ResetLocked();
  // URL, body and request headers survive ResetLocked, so a second Send repeats the same request
  // unless they are set again.
  WWWHeaders headers(m_RequestHeaders.begin(), m_RequestHeaders.end());
  m_Request = WWW::Create(m_Url.c_str(), m_Body, m_Body != nullptr ? int32_t(m_BodyLength) : 0, headers);
  return m_Request != nullptr;
}

bool WWWRestClient::IsDone() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  return m_Request != nullptr && m_Request->IsDone();
}

void WWWRestClient::ParseResponseHeaders(const std::string& text, int32_t& statusCode, WWWRestHeaderMap& headers) {
  bool headerSeen = false;
  for (std::string line : SplitDroppingEmpty(text, '\n')) {
    // The platform's requests end their lines with "\r\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Status lines count only before the first header, and the last of them wins: "HTTP/1.1 100
    // Continue" followed by "HTTP/1.1 200 OK" leaves 200.
    if (!headerSeen && line.compare(0, 4, "HTTP") == 0) {
      const std::vector<std::string> pieces = SplitDroppingEmpty(line, ' ');
      if (pieces.size() >= 2) statusCode = ParseLeadingNumber(pieces[1].c_str());
      continue;
    }
    const size_t colon = line.find(": ");
    if (line.size() < 2 || colon == std::string::npos) continue;
    // "ETag: abc" is stored as "ETAG" with the value "abc". Of several lines with the same name
    // the last one wins.
    headers[UpperAscii(line.substr(0, colon))] = line.substr(colon + 2);
    headerSeen = true;
  }
}

int32_t WWWRestClient::EvaluateStatus(const std::string& headerText, const char* error, WWWRestHeaderMap& headers) {
  int32_t status = 0;
  ParseResponseHeaders(headerText, status, headers);
  // The engine's requests carry their status line as the "Status" header ("HTTP/1.1 304 ...").
  auto statusHeader = headers.find("STATUS");
  if (status == 0 && statusHeader != headers.end() && statusHeader->second.compare(0, 4, "HTTP") == 0) {
    const std::vector<std::string> pieces = SplitDroppingEmpty(statusHeader->second, ' ');
    if (pieces.size() >= 2) status = ParseLeadingNumber(pieces[1].c_str());
  }
  // An error text overrides any status line: "404 Not Found" gives 404, and a text without leading
  // digits gives 0, which EvaluateLocked counts as a failure. With neither error nor status the
  // request is taken as 200.
  if (error != nullptr) {
    status = ParseLeadingNumber(error);
  } else if (status == 0) {
    status = 200;
  }
  return status;
}

void WWWRestClient::EvaluateLocked() {
  // A non-zero m_Result marks the request as evaluated, so repeated getters do not parse again
  // until ResetLocked clears it.
  if (m_Request == nullptr || m_Result != 0 || !m_Request->IsDone()) return;
  m_ResponseHeaders.clear();
  m_StatusCode = EvaluateStatus(m_Request->GetResponseHeaders(), m_Request->GetError(), m_ResponseHeaders);
  // Only 200 to 204 succeed. A 304, for instance, gives 2, and Poll reports it through OnFailure.
  m_Result = m_StatusCode >= 200 && m_StatusCode <= 204 ? 1 : 2;
}

void WWWRestClient::Poll() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  if (m_Receiver == nullptr || m_Request == nullptr) return;
  // An error ends the wait even if the request is not done. EvaluateLocked then leaves m_Result at
  // 0, which takes the failure branch below.
  if (!m_Request->IsDone() && m_Request->GetError() == nullptr) return;
  EvaluateLocked();
  WWW* request = m_Request;
  // Cleared before the receiver is called: a callback may call Send on this client, which the
  // recursive mutex allows, and ResetLocked would otherwise release the same request a second
  // time.
  m_Request = nullptr;
  if (m_Result == 1) {
    m_Receiver->OnData(request->GetData(), request->GetSize());
    request->Release();
    m_Receiver->OnSuccess();
  } else {
    request->Release();
    m_Receiver->OnFailure();
  }
}

int32_t WWWRestClient::GetStatusCode() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  EvaluateLocked();
  return m_StatusCode;
}

std::optional<std::string> WWWRestClient::GetResponseHeader(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  EvaluateLocked();
  auto found = m_ResponseHeaders.find(name);
  // The name is tried as given, then in the upper case that ParseResponseHeaders stores.
  if (found == m_ResponseHeaders.end()) found = m_ResponseHeaders.find(UpperAscii(name));
  if (found == m_ResponseHeaders.end()) return std::nullopt;
  return found->second;
}

const WWWRestHeaderMap& WWWRestClient::GetResponseHeaders() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  EvaluateLocked();
  return m_ResponseHeaders;
}

RestFileDownloader::~RestFileDownloader() {
  if (m_Prepared) CloseFile();
}

void RestFileDownloader::CloseFile() {
  if (m_File != nullptr) {
    m_File->Close();
    DeleteObjectWithLabel(m_File, kMemCloudService);
    // Nulling the pointer lets the destructor call this again after OnSuccess or OnFailure without
    // closing the file twice.
    m_File = nullptr;
  }
  m_Open = false;
}

bool RestFileDownloader::SetFilePath(const std::string& path) {
  if (m_Prepared) CloseFile();
  m_BytesWritten = 0;
  m_OpenFailed = false;
  m_TargetPath = path;
  m_Prepared = CreateFileAtPath(path.c_str());
  return m_Prepared;
}

uint64_t RestFileDownloader::OnData(const void* bytes, uint64_t length) {
  if (m_OpenFailed || !m_Prepared) return 0;
  // The file is opened by the first OnData, even one of length 0. Poll skips OnData for a failed
  // request, so such a request never opens the target for writing.
  if (!m_Open) {
    // Bit 8 keeps the file out of the device backup; write mode empties an earlier file.
    SetFileFlags(m_TargetPath.c_str(), 10, 10);
    m_File = NewObjectWithLabel<FileAccessor>(kMemCloudService, __FILE__, __LINE__);
    if (!m_File->OpenPath(m_TargetPath.c_str(), kFileOpenWrite, 1)) {
      DeleteObjectWithLabel(m_File, kMemCloudService);
      m_File = nullptr;
      // Later blocks return 0 at once instead of trying to open again; SetFilePath clears the
      // flag.
      m_OpenFailed = true;
      return 0;
    }
    m_Open = true;
  }
  uint64_t written = 0;
  if (length != 0) m_File->Write(length, bytes, written);
  m_BytesWritten += written;
  return written;
}

void RestFileDownloader::OnSuccess() {
  // The file is closed before the listener hears of the outcome, so the listener finds it complete
  // and no longer held open here.
  if (m_Prepared) CloseFile();
  RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure() {
  if (m_Prepared) CloseFile();
  RestDownloader::OnFailure();
}

bool WebFileDownloader::Configure(const std::string& serviceFolder, const std::string& fileName, const std::string& url) {
  m_Client.SetUrl(url);
  m_Client.SetDownloader(this);
  m_FileName = fileName;
  // The base version is called by name because this class's override would replace m_FileName with
  // the joined path.
  return RestFileDownloader::SetFilePath(std::string(JoinPath(serviceFolder, fileName).c_str()));
}

bool WebFileDownloader::SetFilePath(const std::string& path) {
  m_FileName = path;
  return RestFileDownloader::SetFilePath(path);
}

void WebFileDownloader::CheckETag() {
  m_Changed = true;
  // Without an ETag in the response m_ETag keeps its earlier value, and that value is compared
  // below. If "abc" was sent and m_ETag is "abc", m_Changed becomes false.
  if (std::optional<std::string> etag = m_Client.GetResponseHeader("ETag")) m_ETag = *etag;
  if (std::optional<std::string> sent = m_Client.GetRequestHeader("If-None-Match")) m_Changed = *sent != m_ETag;
}

}  // namespace OrvexEngine::CloudWebService
