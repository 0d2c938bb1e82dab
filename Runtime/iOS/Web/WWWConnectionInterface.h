#pragma once
// The plain functions between the engine's web request record and the platform's connection delegate.
// The engine holds a delegate only as an opaque handle; the delegate calls the engine back through the
// five entry points below, on the thread that runs the request (never the engine thread), with the
// record it was created for as the first argument.
#include <cstddef>
#include <cstdint>

struct OrvexWWWHeader {
  const char* name;
  const char* value;
};

using OrvexWWWConnectionHandle = void*;

// Engine thread. The URL may carry a user name and password: they are kept for the first
// authentication challenge and removed from the URL that is requested. Header entries whose name or
// value holds a line break are not sent. Nothing is sent yet.
OrvexWWWConnectionHandle OrvexCreateWWWConnection(void* udata, const char* method, const OrvexWWWHeader* headers,
                                                  size_t headerCount, const char* url);
// Queues the request with a copy of the body (none when null or empty); in blocking mode redirects are
// reported instead of followed and the call returns only once the request has finished.
void OrvexStartWWWConnection(OrvexWWWConnectionHandle connection, const void* body, size_t length, bool blocking);
void OrvexWaitWWWConnection(OrvexWWWConnectionHandle connection);
bool OrvexWWWConnectionIsDone(OrvexWWWConnectionHandle connection);
// Finishes the request at once; no entry point runs for it once this returns.
void OrvexAbortWWWConnection(OrvexWWWConnectionHandle connection);
// Ends the request if it still runs and drops the caller's handle; no entry point runs for it once this
// returns.
void OrvexDestroyWWWConnection(OrvexWWWConnectionHandle connection);

// The engine's side. Header text is "Status: HTTP/1.1 <code> <text>\n" then "<name>: <value>\n" per
// field; null when no HTTP response has been seen.
void OrvexWWWConnectionReceivedResponse(void* udata, int32_t status, uint64_t estimatedLength, const char* headers);
void OrvexWWWConnectionReceivedData(void* udata, const void* bytes, uint32_t length, uint32_t estimatedLength);
// code: the HTTP status (400 and up, before its response), or a platform error code.
void OrvexWWWConnectionFailed(void* udata, int32_t code, const char* message);
void OrvexWWWConnectionFinished(void* udata);
void OrvexWWWConnectionSentBodyData(void* udata, int64_t written, int64_t expected);

// Platform error codes the connection reports (the engine maps them to its web error codes).
enum OrvexURLError : int32_t {
  kOrvexURLErrorUnknown = -1,
  kOrvexURLErrorCancelled = -999,
  kOrvexURLErrorBadURL = -1000,
  kOrvexURLErrorTimedOut = -1001,
  kOrvexURLErrorUnsupportedURL = -1002,
  kOrvexURLErrorCannotFindHost = -1003,
  kOrvexURLErrorCannotConnectToHost = -1004,
  kOrvexURLErrorConnectionLost = -1005,
  kOrvexURLErrorTooManyRedirects = -1007,
  kOrvexURLErrorResourceUnavailable = -1008,
  kOrvexURLErrorRedirectToNonExistentLocation = -1010,
  kOrvexURLErrorBadServerResponse = -1011,
  kOrvexURLErrorUserCancelledAuthentication = -1012,
  kOrvexURLErrorCannotDecodeContentData = -1016,
  kOrvexURLErrorFileDoesNotExist = -1100,
  kOrvexURLErrorNoPermissionsToReadFile = -1102,
  kOrvexURLErrorSecureConnectionFailed = -1200,
  kOrvexURLErrorServerCertificateUntrusted = -1202,
  kOrvexURLErrorCannotWriteToFile = -3003,
};
