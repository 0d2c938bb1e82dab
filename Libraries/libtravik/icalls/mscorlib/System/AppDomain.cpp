#include "icalls/mscorlib/System/AppDomain.h"

#include "icalls/Raise.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {
const char* const kSource = "libtravik/icalls/mscorlib/System/AppDomain";
}

void AppDomain::InternalGetProcessGuid() {
  RaiseUnsupportedInternalCall(kSource, 107, "AppDomain::InternalGetProcessGuid",
                               "\"This icall is only used in System.Runtime.Remoting.RemotingConfiguraiton.ProcessId.\"");
}

void AppDomain::InternalSetContext() {
  RaiseUnsupportedInternalCall(kSource, 129, "AppDomain::InternalSetContext",
                               "\"This icall is only used in the System.Runtime.Remoting namespace.\"");
}

void AppDomain::LoadAssemblyRaw() {
  RaiseUnsupportedInternalCall(kSource, 178, "AppDomain::LoadAssemblyRaw", "\"This icall is not supported by travik.\"");
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
