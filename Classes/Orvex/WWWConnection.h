#pragma once
// The connection delegate behind the web request's plain functions (Runtime/iOS/Web/WWWConnectionInterface.h):
// one libcurl transfer per request, run on one of two process-wide pools of threads (network requests on
// up to 5 x the processor count, file URLs on up to the processor count). Redirects are followed by
// curl unless the request blocks, URL credentials answer the first authentication challenge only, and
// peers' certificates are always verified. curl's failures are reported as the platform codes of
// OrvexURLError.
#include <cstdint>
#include <string>

#include "Runtime/iOS/Web/WWWConnectionInterface.h"

// The text the status line carries for a status code ("" for a code without one).
const char* OrvexHTTPStatusText(int32_t status);
// The platform code for a curl result; fileURL is the request's URL when it is a file URL (an
// unreadable file and a missing one differ), null otherwise.
int32_t OrvexURLErrorFromCurl(int curlCode, const char* fileURL);
// The URL the delegate requests: user information removed, everything else (query, fragment) kept.
// Empty when the text does not parse.
std::string OrvexWWWConnectionURL(OrvexWWWConnectionHandle connection);

// The most requests each pool runs at once.
int OrvexWWWNetworkPoolLimit();
int OrvexWWWFilePoolLimit();

// Hands bytes to a created, unstarted delegate as its transfer would have received them: one header line
// (with its line end) or one block of body. The fuzz target of what servers send runs them through the
// same handling as a live transfer.
void OrvexWWWConnectionReceiveForTesting(OrvexWWWConnectionHandle connection, const char* bytes, size_t size,
                                         bool header);
