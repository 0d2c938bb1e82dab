#include "Runtime/Foundation/Containers/CallbackArray.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

void ReportCallbackRegistrationFailed() {
  ReportLogMessage("Callback registration failed. Increase kMaxCallback.", 0, "", __LINE__, kLogModeSizeOverflow, 0, 0,
                   nullptr);
}
