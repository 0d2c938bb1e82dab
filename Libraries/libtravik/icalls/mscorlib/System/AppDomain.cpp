/*
 * Answers the managed runtime's questions about its domain, context and security settings, and
 * rejects the domain calls it does not support. The domain name is read from a native record and
 * the contexts come from vm::Domain, while the security answers are constants. The unsupported
 * calls raise at once, without touching any state.
 */
#include "icalls/mscorlib/System/AppDomain.h"

#include "vm/Domain.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {
// Source label shared by the raises below.
const char* const kSource = "libtravik/icalls/mscorlib/System/AppDomain";
}

// The read skips the object header and one more pointer-sized slot, so it depends on the managed
// class's field layout: adding or moving a field ahead of the domain pointer means changing this
// offset. `self` is not checked for null. A record without a name yields an empty string.
TravikString* AppDomain::getFriendlyName(TravikObject* self) {
  // The domain record sits in the object's first field, right after the header.
  vm::TravikDomain* domain = *reinterpret_cast<vm::TravikDomain**>(reinterpret_cast<char*>(self) + sizeof(TravikObject) +
                                                          sizeof(void*));
  return vm::String::New(domain->friendlyName != nullptr ? domain->friendlyName : "");
}

TravikObject* AppDomain::InternalGetContext() { return vm::Domain::GetCurrentContext(); }
TravikObject* AppDomain::InternalGetDefaultContext() { return vm::Domain::GetCurrentContext(); }

TravikString* SecurityOff::GetDisplayName() { return vm::String::New("Orvex Travik (Jul  6 2016 17:39:33)"); }
bool SecurityOff::KeyStoreNeverSecured(TravikString*) { return false; }
bool SecurityOff::get_SecurityEnabled() { return false; }
// Zero is a plain constant here; no system token is opened, so there is none to close.
intptr_t SecurityOff::GetCurrentToken() { return 0; }

// Like the two raises below, it takes no arguments, because nothing the caller passes could change
// the outcome.
void AppDomain::InternalGetProcessGuid() {
  vm::Exception::RaiseUnsupportedInternalCall(
      kSource, 107, "AppDomain::InternalGetProcessGuid",
      "\"This icall is only used in System.Runtime.Remoting.RemotingConfiguraiton.ProcessId.\"");
}

void AppDomain::InternalSetContext() {
  vm::Exception::RaiseUnsupportedInternalCall(kSource, 129, "AppDomain::InternalSetContext",
                                              "\"This icall is only used in the System.Runtime.Remoting namespace.\"");
}

void AppDomain::LoadAssemblyRaw() {
  vm::Exception::RaiseUnsupportedInternalCall(kSource, 178, "AppDomain::LoadAssemblyRaw",
                                              "\"This icall is not supported by travik.\"");
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
