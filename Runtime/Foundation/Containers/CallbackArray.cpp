/*
 * Reports a refused registration with this file's own position, not the registering caller's.
 */
#include "Runtime/Foundation/Containers/CallbackArray.h"

#include "Runtime/Foundation/Base/ReportSink.h"

void ReportCallbackRegistrationFailed() {
  ReportThroughSink("Callback registration failed. Increase kMaxCallback.", __FILE__, __LINE__, kLogModeSizeOverflow);
}
