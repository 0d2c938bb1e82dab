/*
 * Answers the remoting calls of a runtime without proxies: the proxy query returns false, and the
 * other entry points raise an unsupported-call exception that names the call and gives one shared
 * reason.
 */
#include "icalls/mscorlib/System.Runtime.Remoting/RemotingServices.h"

#include "vm/Exception.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Runtime {
namespace Remoting {

namespace {
const char* const kReason = "System.Runtime.Remoting is not supported.";
}

// The object is not looked at, so null also gives false.
bool RemotingServices::IsTransparentProxy(TravikObject*) { return false; }

// Declared noreturn, so the raise must not come back; the same holds for the three functions
// below.
void RemotingServices::GetVirtualMethod() {
  vm::Exception::RaiseUnsupportedInternalCall(
      "libtravik/icalls/mscorlib/System.Runtime.Remoting/RemotingServices", 21,
      "RemotingServices::GetVirtualMethod", kReason);
}

void Activation::ActivationServices::EnableProxyActivation() {
  // The path and name passed here identify the call by its own namespace, Activation, rather than
  // by the file that holds this body.
  vm::Exception::RaiseUnsupportedInternalCall(
      "libtravik/icalls/mscorlib/System.Runtime.Remoting.Activation/ActivationServices", 28,
      "ActivationServices::EnableProxyActivation", kReason);
}

void Proxies::RealProxy::InternalGetTransparentProxy() {
  vm::Exception::RaiseUnsupportedInternalCall(
      "libtravik/icalls/mscorlib/System.Runtime.Remoting.Proxies/RealProxy", 23,
      "RealProxy::InternalGetTransparentProxy", kReason);
}

void Proxies::RealProxy::InternalGetProxyType() {
  vm::Exception::RaiseUnsupportedInternalCall(
      "libtravik/icalls/mscorlib/System.Runtime.Remoting.Proxies/RealProxy", 29,
      "RealProxy::InternalGetProxyType", kReason);
}

}  // namespace Remoting
}  // namespace Runtime
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
