/*
 * Runs the engine's web and file requests with curl on background threads and reports progress,
 * response, data and outcome through the OrvexWWWConnection callbacks. A connection is created
 * from a URL and headers, started onto one of two thread pools, and then driven by Run, whose curl
 * callbacks parse headers and forward the body. Handle and queued work share ownership of the
 * Delegate, so a destroyed connection can still wind down on its thread. Each engine callback goes
 * through Report, which holds callbackLock and checks the abort flag; that is what lets abort and
 * destroy promise silence once they return.
 */
#include "Classes/Orvex/WWWConnection.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A pool that starts threads as work arrives, up to its limit; the threads live for the process.
class RequestPool {
 public:
  // A limit below one becomes one, since a pool without threads would never run its queue.
  explicit RequestPool(int limit) : m_Limit(limit < 1 ? 1 : limit) {}

  void Add(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queue.push_back(std::move(work));
    if (m_Idle == 0 && m_Threads < m_Limit) {
      ++m_Threads;
      std::thread([this] { Work(); }).detach();
    } else {
      m_Wake.notify_one();
    }
  }
  int Limit() const { return m_Limit; }

 private:
  // Body of each pool thread, which never returns. The mutex is held except while waiting and
  // while a request runs, so the queue and both counters change only under it.
  void Work() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
      ++m_Idle;
      m_Wake.wait(lock, [this] { return !m_Queue.empty(); });
      --m_Idle;
      std::function<void()> work = std::move(m_Queue.front());
      m_Queue.pop_front();
      // A request can last as long as its transfer. Releasing the lock lets other threads take
      // work meanwhile and lets the work itself call Add.
      lock.unlock();
      work();
      lock.lock();
    }
  }

  const int m_Limit;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  std::deque<std::function<void()>> m_Queue;
  int m_Threads = 0;
  int m_Idle = 0;
};

int ProcessorCount() {
  unsigned n = std::thread::hardware_concurrency();
  // The standard allows 0 for an unknown count; one processor is assumed then.
  return n == 0 ? 1 : static_cast<int>(n);
}

// Created together on first use and never destroyed: detached threads may still be inside them at exit.
RequestPool& NetworkPool() {
  // With 8 processors this allows 40 network threads against 8 for files; further requests wait in
  // the queue.
  static RequestPool* pool = new RequestPool(5 * ProcessorCount());
  return *pool;
}
RequestPool& FilePool() {
  static RequestPool* pool = new RequestPool(ProcessorCount());
  return *pool;
}

// curl's global setup must happen once before handles are used. OrvexCreateWWWConnection calls
// this before any request can reach a pool thread.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds ASCII letters only, so header names compare the same way in every locale.
bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool HasLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

bool IsFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Everything one request needs. The fields up to manualRedirect are filled in before the work is
// queued and only read by the request's thread; the atomics and locks after them are what the
// threads share while it runs.
struct Delegate {
  void* udata = nullptr;
  std::string method;
  std::string url;  // without user information; empty when the text did not parse
  std::string originalURL;
  bool hasUser = false;
  std::string user;
  std::string password;
  bool fileURL = false;
  std::vector<std::string> headerLines;
  std::string body;
  bool hasBody = false;
  bool manualRedirect = false;

  std::atomic<bool> shouldAbort{false};
  std::atomic<bool> done{false};
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  // Held while an engine entry point runs, so that an abort or a destroy returns only once none runs.
  std::recursive_mutex callbackLock;

  // The transfer's own state, touched by the request's thread only.
  CURL* curl = nullptr;
  int64_t status = 0;
  uint64_t estimatedLength = 0;
  std::string responseHeader;
  bool haveResponseHeader = false;
  int retryCount = 0;
  bool inResponse = false;
  int responseStatus = 0;
  std::vector<std::pair<std::string, std::string>> fields;
  bool reported = false;        // the current response reached the engine
  bool skippedChallenge = false;  // a challenge curl answers with the credentials
  bool stopped = false;         // the delegate ended the transfer itself
  // Upload count last reported; -1 means none yet.
  int64_t lastSent = -1;
  char errorText[CURL_ERROR_SIZE] = {};
};

void Finish(Delegate& d) {
  {
    // The flag changes under the mutex so that a waiter which has just found it false cannot miss
    // the wake-up before it sleeps. Calling this more than once is harmless.
    std::lock_guard<std::mutex> lock(d.doneMutex);
    d.done.store(true, std::memory_order_release);
  }
  d.doneChanged.notify_all();
}

template <typename F>
void Report(Delegate& d, F&& call) {
  // The abort flag is tested while the lock is held. Abort sets the flag and then takes this lock,
  // so a call either finishes before abort returns or is not made at all. The lock is recursive so
  // that a callback may abort its own connection.
  std::lock_guard<std::recursive_mutex> lock(d.callbackLock);
  if (d.shouldAbort.load(std::memory_order_acquire)) return;
  call();
}

// Done is set last, so a thread released from the wait finds both callbacks already delivered.
void ReportFailure(Delegate& d, int32_t code, const char* message) {
  Report(d, [&] { OrvexWWWConnectionFailed(d.udata, code, message); });
  Report(d, [&] { OrvexWWWConnectionFinished(d.udata); });
  Finish(d);
}

// The response as the engine sees it: status line, fields, estimated length.
void HandleHTTPResponse(Delegate& d, int status, const std::vector<std::pair<std::string, std::string>>& fields) {
  d.status = status;
  const char* text = OrvexHTTPStatusText(status);
  std::string header;
  header.reserve(1024);
  char line[64];
  std::snprintf(line, sizeof(line), "Status: HTTP/1.1 %d ", status);
  header += line;
  header += text;
  header += '\n';
  int64_t contentLength = -1;
  for (const auto& field : fields) {
    header += field.first;
    header += ": ";
    header += field.second;
    header += '\n';
    if (EqualsNoCase(field.first, "Content-Length")) {
      char* end = nullptr;
      long long value = std::strtoll(field.second.c_str(), &end, 10);
      // The whole field must be a number. "1234" gives 1234, while a repeated field joined to "12,
      // 12" stops at the comma and counts as unknown.
      contentLength = (end != field.second.c_str() && *end == '\0') ? value : -1;
    }
  }
  d.responseHeader = std::move(header);
  d.haveResponseHeader = true;
  // 0 stands for an unknown length. Redirect statuses get it too, even when they carry a
  // Content-Length.
  d.estimatedLength = (contentLength >= 1 && !(status >= 300 && status <= 399)) ? static_cast<uint64_t>(contentLength) : 0;
  // An HTTP error is announced as a failure first, but the response and its body are still
  // delivered afterwards.
  if (status >= 400) Report(d, [&] { OrvexWWWConnectionFailed(d.udata, status, text); });
  Report(d, [&] {
    OrvexWWWConnectionReceivedResponse(d.udata, status, d.estimatedLength, d.responseHeader.c_str());
  });
  d.reported = true;
}

// A file URL's response: no HTTP response, so the length and header text are what an earlier one left.
void HandlePlainResponse(Delegate& d) {
  d.status = 200;
  Report(d, [&] {
    OrvexWWWConnectionReceivedResponse(d.udata, 200, d.estimatedLength,
                                       d.haveResponseHeader ? d.responseHeader.c_str() : nullptr);
  });
  d.reported = true;
}

// The absolute target of a Location value, resolved against the URL it came from.
std::string ResolveLocation(const char* base, const std::string& location) {
  std::string result = location;
  CURLU* u = curl_url();
  if (u == nullptr) return result;
  // Setting a second URL on the same handle resolves it against the first: a base path of /a/b
  // with the location "c" gives /a/c. If either fails to parse, the location is returned
  // unchanged.
  if (curl_url_set(u, CURLUPART_URL, base, 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) result = text;
    curl_free(text);
  }
  curl_url_cleanup(u);
  return result;
}

// Returns false when the transfer is to stop.
bool HeadersDone(Delegate& d) {
  // Called at the blank line that ends a header block, and decides whether this response is the
  // answer or one that curl moves past. Several blocks can pass through here in one transfer.
  d.inResponse = false;
  const int status = d.responseStatus;
  // An interim response is not the answer; the final status line follows and starts a new block.
  if (status >= 100 && status < 200) return true;
  const std::pair<std::string, std::string>* location = nullptr;
  bool challenge = false;
  for (const auto& field : d.fields) {
    if (EqualsNoCase(field.first, "Location")) location = &field;
    if ((status == 401 && EqualsNoCase(field.first, "WWW-Authenticate")) ||
        (status == 407 && EqualsNoCase(field.first, "Proxy-Authenticate")))
      challenge = true;
  }
  if (location != nullptr && IsFollowedRedirect(status)) {
    if (!d.manualRedirect) return true;  // curl follows it; its body is not the answer
    char* effective = nullptr;
    curl_easy_getinfo(d.curl, CURLINFO_EFFECTIVE_URL, &effective);
    std::vector<std::pair<std::string, std::string>> fields = d.fields;
    // The fields were copied in order, so the pointer's offset in the original is the index in the
    // copy. Only the copy's Location is made absolute.
    fields[static_cast<size_t>(location - d.fields.data())].second =
        ResolveLocation(effective != nullptr ? effective : d.url.c_str(), location->second);
    HandleHTTPResponse(d, status, fields);
    // The false return makes curl fail with a write error. This flag tells Run that the outcome
    // has been settled, so that error is not reported.
    d.stopped = true;
    Finish(d);
    return false;
  }
  if (challenge) {
    ++d.retryCount;
    // Only the first challenge of the transfer is left to curl, and only with both a user name and
    // a password. A second one means the credentials were refused, and asking again would not
    // help.
    if (d.retryCount == 1 && !d.user.empty() && !d.password.empty()) {
      d.skippedChallenge = true;  // curl answers it once with the URL's credentials
      return true;
    }
    d.stopped = true;
    ReportFailure(d, kOrvexURLErrorUserCancelledAuthentication, "The request was cancelled at its authentication challenge");
    return false;
  }
  // A response is being reported, so an earlier challenge was answered and must not fail the
  // request at the end.
  d.skippedChallenge = false;
  HandleHTTPResponse(d, status, d.fields);
  return true;
}

// curl hands over one header line per call. Returning n accepts it; returning 0 ends the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  Delegate& d = *static_cast<Delegate*>(user);
  const size_t n = size * count;
  if (d.shouldAbort.load(std::memory_order_acquire) || d.stopped) return 0;
  if (d.fileURL) return n;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // A NUL has no place in a field, and would cut the header text the engine gets short.
  if (line.find('\0') != std::string::npos) return n;
  // Redirect hops, authentication retries and interim responses each bring a status line, so
  // whatever the previous block collected is discarded here.
  if (line.compare(0, 5, "HTTP/") == 0) {
    d.inResponse = true;
    d.reported = false;
    d.fields.clear();
    size_t space = line.find(' ');
    // Reads the number after the first space: "HTTP/2 200" gives 200, and a line without a space
    // gives 0.
    d.responseStatus = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
    return n;
  }
  // After the blank line no block is open, so trailers that follow a chunked body are ignored.
  if (!d.inResponse) return n;
  if (line.empty()) return HeadersDone(d) ? n : 0;
  // A line starting with white space continues the previous field: "a" followed by "  b" becomes
  // "a b".
  if ((line[0] == ' ' || line[0] == '\t') && !d.fields.empty()) {
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos) {
      d.fields.back().second += ' ';
      d.fields.back().second += line.substr(start);
    }
    return n;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) return n;
  std::string name = line.substr(0, colon);
  size_t start = line.find_first_not_of(" \t", colon + 1);
  std::string value = start == std::string::npos ? std::string() : line.substr(start);
  // One value per name, as a header dictionary holds them: repeated fields are joined.
  for (auto& field : d.fields) {
    if (EqualsNoCase(field.first, name.c_str())) {
      field.second += ", ";
      field.second += value;
      return n;
    }
  }
  d.fields.emplace_back(std::move(name), std::move(value));
  return n;
}

// Any return other than n makes curl stop, which is how an abort or a settled outcome ends a
// transfer that is still receiving.
size_t OnData(char* data, size_t size, size_t count, void* user) {
  Delegate& d = *static_cast<Delegate*>(user);
  const size_t n = size * count;
  if (d.shouldAbort.load(std::memory_order_acquire) || d.stopped) return 0;
  if (!d.reported) {
    if (!d.fileURL) return n;  // the body of a redirect or a challenge curl answers
    HandlePlainResponse(d);
  }
  Report(d, [&] {
    OrvexWWWConnectionReceivedData(d.udata, data, static_cast<uint32_t>(n), static_cast<uint32_t>(d.estimatedLength));
  });
  return n;
}

// curl calls this regularly even when no bytes move, so an abort also reaches a stalled transfer.
// A nonzero return ends it.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  Delegate& d = *static_cast<Delegate*>(user);
  if (d.shouldAbort.load(std::memory_order_acquire)) return 1;
  // The same count can come many times in a row; only a change is passed on.
  if (d.hasBody && ulnow > 0 && ulnow != d.lastSent) {
    d.lastSent = ulnow;
    Report(d, [&] { OrvexWWWConnectionSentBodyData(d.udata, ulnow, ultotal); });
  }
  return 0;
}

// Escapes are decoded because stat needs the real name: /a%20b becomes "/a b". A URL that does not
// parse gives an empty path.
std::string FilePath(const char* url) {
  std::string path;
  CURLU* u = curl_url();
  if (u == nullptr) return path;
  char* text = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_PATH, &text, CURLU_URLDECODE) == CURLUE_OK)
    path = text;
  curl_free(text);
  curl_url_cleanup(u);
  return path;
}

void Run(const std::shared_ptr<Delegate>& holder) {
  Delegate& d = *holder;
  // Aborted while still queued. Abort marks the connection done itself, so nothing is left to
  // report.
  if (d.shouldAbort.load(std::memory_order_acquire)) return;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    ReportFailure(d, kOrvexURLErrorUnknown, "The connection could not be made");
    return;
  }
  d.curl = curl;
  curl_slist* headers = nullptr;
  for (const std::string& line : d.headerLines) headers = curl_slist_append(headers, line.c_str());

  curl_easy_setopt(curl, CURLOPT_URL, d.url.c_str());
  // Without this curl may use signals for resolver timeouts, which does not work in a process with
  // many threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, d.errorText);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // Narrower than the list above: a server's redirect must not turn a web request into a read of a
  // local file.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, d.manualRedirect ? 0L : 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &d);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &d);
  // Progress callbacks are off by default, and OnProgress depends on them.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!d.user.empty() && !d.password.empty()) {
    // More than one method: curl asks without credentials first and answers the challenge once.
    curl_easy_setopt(curl, CURLOPT_USERNAME, d.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, d.password.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
  }
  if (d.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (d.hasBody) {
    // The explicit size lets a body contain zero bytes. curl does not copy the data, so d.body
    // must stay unchanged until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(d.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, d.body.data());
    // The body option implies POST; another method, such as PUT, replaces just the name in the
    // request line.
    if (d.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, d.method.c_str());
  } else if (d.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, d.method.c_str());
  }

  CURLcode result = curl_easy_perform(curl);

  // After an abort or a stop the connection has been or is being marked done elsewhere, and curl's
  // result only reflects the forced end.
  if (!d.shouldAbort.load(std::memory_order_acquire) && !d.stopped) {
    // curl finished without sending a further request after the challenge, as when a proxy
    // challenges and the URL's credentials are not meant for it.
    if (result == CURLE_OK && d.skippedChallenge && !d.reported) {
      ReportFailure(d, kOrvexURLErrorUserCancelledAuthentication,
                    "The request was cancelled at its authentication challenge");
    } else if (result == CURLE_OK) {
      if (!d.reported) {
        // An empty file may bring no data call, so its response has not been announced yet.
        if (d.fileURL) HandlePlainResponse(d);
        else HandleHTTPResponse(d, d.responseStatus, d.fields);
      }
      Report(d, [&] { OrvexWWWConnectionFinished(d.udata); });
      Finish(d);
    } else {
      const int32_t code = OrvexURLErrorFromCurl(result, d.fileURL ? d.url.c_str() : nullptr);
      // The error buffer holds the specific text when curl wrote one; otherwise the generic text
      // for the code is used.
      std::string message = d.errorText[0] != '\0' ? d.errorText : curl_easy_strerror(result);
      ReportFailure(d, code, message.c_str());
    }
  }
  d.curl = nullptr;
  // The header list is freed after the handle because curl refers to it without copying.
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
}

// Gives a reference without taking a share, so the handle must not be destroyed while it is in
// use, except by code that holds its own share.
Delegate& Get(OrvexWWWConnectionHandle handle) {
  return **static_cast<std::shared_ptr<Delegate>*>(handle);
}

}  // namespace

// Returns static text and never null, so callers neither free nor check it. Codes outside the
// table fall back to their class: 299 is "success" and 418 is "client error".
const char* OrvexHTTPStatusText(int32_t status) {
  switch (status) {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 203: return "non-authoritative information";
    case 204: return "no content";
    case 205: return "reset content";
    case 206: return "partial content";
    case 300: return "multiple choices";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 305: return "needs proxy";
    case 307: return "temporarily redirected";
    case 308: return "permanently redirected";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 407: return "proxy authentication required";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 414: return "requested URL too long";
    case 415: return "unsupported media type";
    case 416: return "requested range not satisfiable";
    case 417: return "expectation failed";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    case 505: return "unsupported version";
    default: break;
  }
  if (status >= 100 && status < 200) return "informational";
  if (status >= 200 && status < 300) return "success";
  if (status >= 300 && status < 400) return "redirected";
  if (status >= 400 && status < 500) return "client error";
  if (status >= 500 && status < 600) return "server error";
  // A status no class names (600 and up) still fails the request, which must carry a message.
  return "unknown status";
}

// Maps curl's codes to the engine's URL errors. The file URL is null for web requests and matters
// only for telling a missing file from an unreadable one.
int32_t OrvexURLErrorFromCurl(int curlCode, const char* fileURL) {
  switch (curlCode) {
    case CURLE_UNSUPPORTED_PROTOCOL: return kOrvexURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT: return kOrvexURLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kOrvexURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT: return kOrvexURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT: return kOrvexURLErrorTimedOut;
    case CURLE_TOO_MANY_REDIRECTS: return kOrvexURLErrorTooManyRedirects;
    case CURLE_ABORTED_BY_CALLBACK: return kOrvexURLErrorCancelled;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return kOrvexURLErrorConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY: return kOrvexURLErrorBadServerResponse;
    case CURLE_BAD_CONTENT_ENCODING: return kOrvexURLErrorCannotDecodeContentData;
    case CURLE_WRITE_ERROR: return kOrvexURLErrorCannotWriteToFile;
    case CURLE_SSL_CONNECT_ERROR: return kOrvexURLErrorSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return kOrvexURLErrorServerCertificateUntrusted;
    case CURLE_FILE_COULDNT_READ_FILE: {
      // One curl code for both: a file that exists but cannot be read is a permission failure.
      struct stat st;
      if (fileURL != nullptr && ::stat(FilePath(fileURL).c_str(), &st) == 0) return kOrvexURLErrorNoPermissionsToReadFile;
      return kOrvexURLErrorFileDoesNotExist;
    }
    default: return kOrvexURLErrorUnknown;
  }
}

int OrvexWWWNetworkPoolLimit() { return NetworkPool().Limit(); }
int OrvexWWWFilePoolLimit() { return FilePool().Limit(); }

OrvexWWWConnectionHandle OrvexCreateWWWConnection(void* udata, const char* method, const OrvexWWWHeader* headers,
                                                  size_t headerCount, const char* url) {
  InitCurlOnce();
  auto holder = std::make_shared<Delegate>();
  Delegate& d = *holder;
  d.udata = udata;
  d.method = method != nullptr ? method : "GET";
  d.originalURL = url != nullptr ? url : "";
  CURLU* u = curl_url();
  if (u != nullptr && curl_url_set(u, CURLUPART_URL, d.originalURL.c_str(), 0) == CURLUE_OK) {
    char* part = nullptr;
    // Decoded when the escapes decode; a user name that does not still leaves the URL.
    auto take = [&](CURLUPart which, std::string& out) {
      // The raw text is stored first and replaced only if decoding works. "a%40b" becomes "a@b",
      // while an escape that decodes to a control character keeps its raw form.
      if (curl_url_get(u, which, &part, 0) != CURLUE_OK) return false;
      out = part;
      curl_free(part);
      part = nullptr;
      if (curl_url_get(u, which, &part, CURLU_URLDECODE) == CURLUE_OK) out = part;
      curl_free(part);
      part = nullptr;
      return true;
    };
    d.hasUser = take(CURLUPART_USER, d.user);
    take(CURLUPART_PASSWORD, d.password);
    // The credentials now live in the delegate and reach curl as separate options, so the stored
    // URL can be handed out without them.
    curl_url_set(u, CURLUPART_USER, nullptr, 0);
    curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(u, CURLUPART_OPTIONS, nullptr, 0);
    if (curl_url_get(u, CURLUPART_URL, &part, 0) == CURLUE_OK) d.url = part;
    curl_free(part);
    part = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
      d.fileURL = std::strcmp(part, "file") == 0;
      if (std::strcmp(part, "http") == 0)
        std::fprintf(stderr, "You are using download over http. Currently orvex adds NSAllowsArbitraryLoads to Info.plist to simplify "
                     "transition, but it will be removed soon. Please consider updating to https.\n");
    }
    curl_free(part);
  }
  curl_url_cleanup(u);
  for (size_t i = 0; i < headerCount && headers != nullptr; ++i) {
    const char* name = headers[i].name;
    const char* value = headers[i].value != nullptr ? headers[i].value : "";
    // A line break would let a script's header text add fields or requests of its own.
    if (name == nullptr || *name == '\0' || HasLineBreak(name) || HasLineBreak(value) || std::strchr(name, ':') != nullptr)
      continue;
    std::string line = name;
    // curl sends a header with an empty value only when it is written as "Name;"; "Name:" would
    // remove the header instead.
    line += *value != '\0' ? ": " : ";";
    line += value;
    d.headerLines.push_back(std::move(line));
  }
  // The handle is a heap-allocated share of the delegate, released by OrvexDestroyWWWConnection.
  // Nothing runs until the connection is started.
  return new std::shared_ptr<Delegate>(std::move(holder));
}

void OrvexStartWWWConnection(OrvexWWWConnectionHandle connection, const void* body, size_t length, bool blocking) {
  auto holder = *static_cast<std::shared_ptr<Delegate>*>(connection);
  Delegate& d = *holder;
  if (body != nullptr && length != 0) {
    // The body is copied, so the caller's buffer may go as soon as this returns.
    d.body.assign(static_cast<const char*>(body), length);
    d.hasBody = true;
  }
  // A blocking caller gets a redirect as its response instead of having it followed. This must be
  // set before the work is queued, since Run reads it on another thread.
  d.manualRedirect = blocking;
  RequestPool& pool = d.fileURL ? FilePool() : NetworkPool();
  pool.Add([holder] { Run(holder); });
  // The callbacks still come from the pool thread while this one waits, so they must not depend on
  // the waiting thread.
  if (blocking) OrvexWaitWWWConnection(connection);
}

// Returns once the request has finished or been aborted. Done is set nowhere else, so waiting on a
// connection that was never started lasts until someone aborts it.
void OrvexWaitWWWConnection(OrvexWWWConnectionHandle connection) {
  Delegate& d = Get(connection);
  if (d.done.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(d.doneMutex);
  d.doneChanged.wait(lock, [&] { return d.done.load(std::memory_order_acquire); });
}

bool OrvexWWWConnectionIsDone(OrvexWWWConnectionHandle connection) {
  return Get(connection).done.load(std::memory_order_acquire);
}

void OrvexAbortWWWConnection(OrvexWWWConnectionHandle connection) {
  Delegate& d = Get(connection);
  // The order matters: the flag stops new callbacks, taking the lock waits out one running on
  // another thread, and only then are waiters released.
  d.shouldAbort.store(true, std::memory_order_release);
  { std::lock_guard<std::recursive_mutex> wait(d.callbackLock); }
  Finish(d);
}

// Accepts null. Only the handle's share is dropped here; a request still inside curl keeps the
// delegate alive and ends without calling the engine.
void OrvexDestroyWWWConnection(OrvexWWWConnectionHandle connection) {
  if (connection == nullptr) return;
  OrvexAbortWWWConnection(connection);
  delete static_cast<std::shared_ptr<Delegate>*>(connection);
}

std::string OrvexWWWConnectionURL(OrvexWWWConnectionHandle connection) { return Get(connection).url; }

void OrvexWWWConnectionReceiveForTesting(OrvexWWWConnectionHandle connection, const char* bytes, size_t size,
                                         bool header) {
  // Feeds bytes to the curl callbacks on the caller's thread. They change state that otherwise
  // belongs to the request's thread, so the connection must not be running.
  Delegate& d = Get(connection);
  char* data = const_cast<char*>(bytes);
  if (header) OnHeader(data, 1, size, &d);
  else OnData(data, 1, size, &d);
}
