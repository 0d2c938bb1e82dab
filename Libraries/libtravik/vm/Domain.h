#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// The one application domain of the process. Made on first request (start-up asks first, before other
// threads run) and never freed.
struct TravikDomain {
  TravikObject* domainObject;  // System.AppDomain; its native-domain field points back here
  TravikObject* setupObject;   // System.AppDomainSetup
  TravikObject* defaultContext;  // System.Runtime.Remoting.Contexts.Context
  const char* friendlyName;
  int32_t domainId;
};

class Domain {
 public:
  static TravikDomain* GetCurrent();
  static TravikDomain* GetRoot() { return GetCurrent(); }
  // A Context whose first two 32-bit fields are the domain id and 0; stored as the default context.
  static TravikObject* CreateDefaultContext(TravikDomain* domain);
  // The calling thread's current context, kept in its managed thread object; the thread must be attached.
  static void SetCurrentContext(TravikObject* context);
  static TravikObject* GetCurrentContext();
};

}  // namespace vm
}  // namespace travik
