#include "icalls/System/System.Diagnostics/Stopwatch.h"

#include "os/Time.h"

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace Diagnostics {

int64_t Stopwatch::GetTimestamp() { return os::Time::GetUnixTicks(); }

}  // namespace Diagnostics
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
