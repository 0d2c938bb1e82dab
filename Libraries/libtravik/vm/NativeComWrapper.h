#pragma once
#include "TravikRecords.h"
#include "vm/ComObject.h"

namespace travik {
namespace vm {

// Managed objects for native COM objects: one `__TravikComObject` per native identity (the object's
// IUnknown), whose first field holds that identity with one reference the wrapper owns. The cache of
// wrappers does not keep them alive; the class library's finalization of a wrapper calls Cleanup, then
// releases the identity.
class NativeComWrapper {
 public:
  // Null for null. A native object that is itself the runtime's wrapper of a managed object gives that
  // managed object back. Failing HRESULTs are raised.
  static TravikObject* Create(void* interfacePointer);
  // The interface with one reference the caller owns; on failure raises when `raise`, else null.
  static void* QueryInterface(TravikObject* wrapper, const TravikGuid& iid, bool raise);
  static void Cleanup(TravikObject* wrapper);
  // Release of a native interface, through its table; the new reference count.
  static uint32_t ReleaseInterface(void* interfacePointer);
};

}  // namespace vm
}  // namespace travik
