#pragma once
#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

// The entry points of one domain that this runtime does not provide.
class AppDomain {
 public:
  // The domain record `self` points to through its native-domain field.
  static TravikString* getFriendlyName(TravikObject* self);
  // Both the calling thread's current context: there is one domain and one context in it.
  static TravikObject* InternalGetContext();
  static TravikObject* InternalGetDefaultContext();
  [[noreturn]] static void InternalGetProcessGuid();
  [[noreturn]] static void InternalSetContext();
  [[noreturn]] static void LoadAssemblyRaw();
};

// Answers of a runtime without code-access security or key stores.
class SecurityOff {
 public:
  static TravikString* GetDisplayName();             // Mono.Runtime
  static bool KeyStoreNeverSecured(TravikString*);  // CanSecure, IsMachineProtected, IsUserProtected, Protect*
  static bool get_SecurityEnabled();                 // SecurityManager
  static intptr_t GetCurrentToken();                 // WindowsIdentity: no token
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
