#include "vm/NativeComWrapper.h"

#include <unordered_map>

#include "os/NativeMutex.h"
#include "vm/CoreClassTable.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/PlatformInvoke.h"

namespace travik {
namespace vm {

namespace {

// Identity to wrapper, in memory the collector does not scan, so that the cache keeps no wrapper alive.
struct WrapperCache {
  os::NativeMutex mutex;
  std::unordered_map<TravikIUnknown*, TravikObject*> wrappers;
  WrapperCache() { wrappers.max_load_factor(1.0f); }
};

WrapperCache& Cache() {
  static WrapperCache* const cache = new WrapperCache();
  return *cache;
}

TravikIUnknown*& IdentityField(TravikObject* wrapper) {
  return *reinterpret_cast<TravikIUnknown**>(reinterpret_cast<char*>(wrapper) + sizeof(TravikObject));
}

// Native COM objects are tables of functions, not objects of the runtime's C++ interface classes: their
// operations are called through the table, `this` first, as the interface layout prescribes.
typedef int32_t (*QueryInterfaceFunction)(void* self, const TravikGuid* iid, void** object);
typedef uint32_t (*ReleaseFunction)(void* self);
typedef int32_t (*GetObjectIdentityFunction)(void* self, void** name, int32_t* domainId, intptr_t* object);

void* TableEntry(void* interfacePointer, int index) { return (*static_cast<void***>(interfacePointer))[index]; }

int32_t CallQueryInterface(void* interfacePointer, const TravikGuid& iid, void** object) {
  *object = nullptr;
  return reinterpret_cast<QueryInterfaceFunction>(TableEntry(interfacePointer, 0))(interfacePointer, &iid, object);
}

int32_t CallGetObjectIdentity(void* managedObject, void** name, int32_t* domainId, intptr_t* object) {
  // IManagedObject: GetSerializedBuffer, then GetObjectIdentity, after the three IUnknown operations.
  return reinterpret_cast<GetObjectIdentityFunction>(TableEntry(managedObject, 4))(managedObject, name, domainId,
                                                                                   object);
}

void RaiseIfFailed(int32_t hresult) {
  if (hresult < 0) Exception::RaiseFromHResult(hresult);
}

}  // namespace

TravikObject* NativeComWrapper::Create(void* interfacePointer) {
  if (interfacePointer == nullptr) return nullptr;
  void* managedView = nullptr;
  if (CallQueryInterface(interfacePointer, kIManagedObjectGuid, &managedView) >= 0 && managedView != nullptr) {
    // One of the runtime's own wrappers of a managed object: hand back the object itself.
    void* name = nullptr;
    int32_t domainId = 0;
    intptr_t object = 0;
    const int32_t hresult = CallGetObjectIdentity(managedView, &name, &domainId, &object);
    ReleaseInterface(managedView);
    RaiseIfFailed(hresult);
    PlatformInvoke::MarshalFreeBString(name);
    return reinterpret_cast<TravikObject*>(object);
  }

  void* identityPointer = nullptr;
  RaiseIfFailed(CallQueryInterface(interfacePointer, kIUnknownGuid, &identityPointer));
  TravikIUnknown* identity = static_cast<TravikIUnknown*>(identityPointer);

  WrapperCache& cache = Cache();
  os::NativeMutexLock lock(cache.mutex);
  auto found = cache.wrappers.find(identity);
  if (found != cache.wrappers.end()) {
    ReleaseInterface(identity);
    return found->second;
  }
  TravikObject* wrapper;
  try {
    wrapper = Object::New(g_CoreClasses.comObjectClass);
  } catch (...) {
    ReleaseInterface(identity);
    throw;
  }
  IdentityField(wrapper) = identity;
  cache.wrappers.emplace(identity, wrapper);
  return wrapper;
}

void* NativeComWrapper::QueryInterface(TravikObject* wrapper, const TravikGuid& iid, bool raise) {
  void* result = nullptr;
  const int32_t hresult = CallQueryInterface(IdentityField(wrapper), iid, &result);
  if (hresult >= 0) return result;
  if (raise) Exception::RaiseFromHResult(hresult);
  return nullptr;
}

uint32_t NativeComWrapper::ReleaseInterface(void* interfacePointer) {
  return reinterpret_cast<ReleaseFunction>(TableEntry(interfacePointer, 2))(interfacePointer);
}

void NativeComWrapper::Cleanup(TravikObject* wrapper) {
  WrapperCache& cache = Cache();
  os::NativeMutexLock lock(cache.mutex);
  cache.wrappers.erase(IdentityField(wrapper));
}

}  // namespace vm
}  // namespace travik
