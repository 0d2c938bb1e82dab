#pragma once
// Host-name resolution of the class library's network assembly over the OS layer's resolver.
#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace Net {

class Dns {
 public:
  // The outputs are always set; true when the lookup succeeded.
  static bool GetHostByName_internal(TravikString* name, TravikString** hostName, TravikArray** aliases,
                                     TravikArray** addresses);
  static bool GetHostByAddr_internal(TravikString* address, TravikString** hostName, TravikArray** aliases,
                                     TravikArray** addresses);
};

}  // namespace Net
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
