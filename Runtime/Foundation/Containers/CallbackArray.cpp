#include "Runtime/Foundation/Containers/CallbackArray.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

void ReportCallbackRegistrationFailed() {
  ORVEX_LOG_REPORT(kLogModeSizeOverflow, "Callback registration failed. Increase kMaxCallback.", 0);
}
