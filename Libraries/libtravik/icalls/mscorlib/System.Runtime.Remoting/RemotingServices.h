#pragma once
#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Runtime {
namespace Remoting {

// No proxies exist in this runtime: every object is local, and the proxy entry points are unsupported.
class RemotingServices {
 public:
  static bool IsTransparentProxy(TravikObject* obj);
  [[noreturn]] static void GetVirtualMethod();
};

namespace Activation {
class ActivationServices {
 public:
  [[noreturn]] static void EnableProxyActivation();
};
}  // namespace Activation

namespace Proxies {
class RealProxy {
 public:
  [[noreturn]] static void InternalGetTransparentProxy();
  [[noreturn]] static void InternalGetProxyType();
};
}  // namespace Proxies

}  // namespace Remoting
}  // namespace Runtime
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
