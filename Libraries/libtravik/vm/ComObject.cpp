#include "vm/ComObject.h"

#include <cstring>
#include <new>

#include "gc/GCHandle.h"
#include "os/SystemServices.h"
#include "utils/Memory.h"
#include "vm/Exception.h"
#include "vm/MetadataCache.h"

namespace travik {
namespace vm {

const TravikGuid kIUnknownGuid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TravikGuid kIMarshalGuid = {0x00000003, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TravikGuid kIManagedObjectGuid = {0xC3FCC19E, 0xA970, 0x11D2, {0x8B, 0x5A, 0x00, 0xA0, 0xC9, 0xB7, 0xC9, 0xC4}};

bool operator==(const TravikGuid& a, const TravikGuid& b) { return memcmp(&a, &b, sizeof(TravikGuid)) == 0; }

namespace {

typedef void* (*ComWrapperFactory)(TravikObject* object, const TravikGuid* iid);

}  // namespace

ComObject::ComObject(TravikObject* object) : m_Handle(gc::GCHandle::New(object, false)) {}

ComObject::~ComObject() {
  if (m_FreeThreadedMarshaler != nullptr) m_FreeThreadedMarshaler->Release();
  gc::GCHandle::Free(m_Handle);
}

void* ComObject::QueryInterfaceForObject(TravikObject* object, const TravikGuid& iid) {
  if (object == nullptr) return nullptr;
  if (TravikClassHasBit(object->klass, kTravikClassComImport)) {
    TravikIUnknown* identity = NativeIdentity(object);
    void* result = nullptr;
    const int32_t hresult = identity->QueryInterface(iid, &result);
    if (hresult < 0) Exception::RaiseFromHResult(hresult);
    return result;
  }
  const TravikTypeDefinition* definition = object->klass->typeDefinition;
  if (definition != nullptr && definition->comWrapperFactoryIndex != -1) {
    auto factory = reinterpret_cast<ComWrapperFactory>(
        MetadataCache::GetCcwFactoryFromIndex(definition->comWrapperFactoryIndex));
    return factory(object, &iid);
  }
  void* memory = utils::Memory::Malloc(sizeof(ComObject));
  if (memory == nullptr) Exception::RaiseFromHResult(kComOutOfMemory);
  ComObject* wrapper = new (memory) ComObject(object);
  void* marshaler = nullptr;
  if (os::COM::CreateFreeThreadedMarshaler(static_cast<TravikIMarshal*>(wrapper), &marshaler) >= 0 &&
      marshaler != nullptr) {
    TravikIUnknown* unknown = static_cast<TravikIUnknown*>(marshaler);
    void* asMarshal = nullptr;
    if (unknown->QueryInterface(kIMarshalGuid, &asMarshal) >= 0)
      wrapper->m_FreeThreadedMarshaler = static_cast<TravikIMarshal*>(asMarshal);
    unknown->Release();
  }
  void* result = nullptr;
  const int32_t hresult = wrapper->QueryInterface(iid, &result);
  if (hresult < 0) {
    wrapper->~ComObject();
    utils::Memory::Free(wrapper);
    Exception::RaiseFromHResult(hresult);
  }
  return result;
}

int32_t ComObject::QueryInterface(const TravikGuid& iid, void** object) {
  if (object == nullptr) return kComPointer;
  if (iid == kIUnknownGuid || iid == kIMarshalGuid) {
    *object = static_cast<TravikIMarshal*>(this);
  } else if (iid == kIManagedObjectGuid) {
    *object = static_cast<TravikIManagedObject*>(this);
  } else {
    *object = nullptr;
    return kComNoInterface;
  }
  AddRef();
  return kComOk;
}

uint32_t ComObject::AddRef() { return m_RefCount.fetch_add(1) + 1; }

uint32_t ComObject::Release() {
  const uint32_t count = m_RefCount.fetch_sub(1) - 1;
  if (count == 0) {
    this->~ComObject();
    utils::Memory::Free(this);
  }
  return count;
}

int32_t ComObject::GetUnmarshalClass(const TravikGuid& iid, void* object, uint32_t context, void* reserved,
                                     uint32_t flags, TravikGuid* clsid) {
  if (m_FreeThreadedMarshaler == nullptr) return kComOutOfMemory;
  return m_FreeThreadedMarshaler->GetUnmarshalClass(iid, object, context, reserved, flags, clsid);
}

int32_t ComObject::GetMarshalSizeMax(const TravikGuid& iid, void* object, uint32_t context, void* reserved,
                                     uint32_t flags, uint32_t* size) {
  if (m_FreeThreadedMarshaler == nullptr) return kComOutOfMemory;
  return m_FreeThreadedMarshaler->GetMarshalSizeMax(iid, object, context, reserved, flags, size);
}

int32_t ComObject::MarshalInterface(void* stream, const TravikGuid& iid, void* object, uint32_t context,
                                    void* reserved, uint32_t flags) {
  if (m_FreeThreadedMarshaler == nullptr) return kComOutOfMemory;
  return m_FreeThreadedMarshaler->MarshalInterface(stream, iid, object, context, reserved, flags);
}

int32_t ComObject::UnmarshalInterface(void* stream, const TravikGuid& iid, void** object) {
  if (m_FreeThreadedMarshaler == nullptr) return kComOutOfMemory;
  return m_FreeThreadedMarshaler->UnmarshalInterface(stream, iid, object);
}

int32_t ComObject::ReleaseMarshalData(void* stream) {
  if (m_FreeThreadedMarshaler == nullptr) return kComOutOfMemory;
  return m_FreeThreadedMarshaler->ReleaseMarshalData(stream);
}

int32_t ComObject::DisconnectObject(uint32_t reserved) {
  if (m_FreeThreadedMarshaler == nullptr) return kComOutOfMemory;
  return m_FreeThreadedMarshaler->DisconnectObject(reserved);
}

int32_t ComObject::GetSerializedBuffer(void** buffer) {
  if (buffer == nullptr) return kComPointer;
  *buffer = nullptr;
  return kComNotImplemented;
}

int32_t ComObject::GetObjectIdentity(void** name, int32_t* domainId, intptr_t* object) {
  if (name == nullptr || domainId == nullptr || object == nullptr) return kComPointer;
  *name = nullptr;
  *domainId = 0;
  *object = reinterpret_cast<intptr_t>(gc::GCHandle::GetTarget(m_Handle));
  return kComOk;
}

}  // namespace vm
}  // namespace travik
