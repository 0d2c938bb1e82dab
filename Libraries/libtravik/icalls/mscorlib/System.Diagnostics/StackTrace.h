#pragma once
// Managed stack frames for System.Diagnostics: the calling thread's frames and the trace an exception
// captured when it was first raised. Only methods are reported: no file, line or offset information.
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Diagnostics {

class StackFrame {
 public:
  // False when the skip count reaches past the outermost frame; only `method` is written.
  static bool get_frame_info(int32_t skip, bool needFileInfo, TravikObject** method, int32_t* ilOffset,
                             int32_t* nativeOffset, TravikString** file, int32_t* line, int32_t* column);
};

class StackTrace {
 public:
  // One new StackFrame per captured entry from `skip` on; an exception never raised gives none.
  static TravikArray* get_trace(TravikException* exception, int32_t skip, bool needFileInfo);
};

}  // namespace Diagnostics
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
