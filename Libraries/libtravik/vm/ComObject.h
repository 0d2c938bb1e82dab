#pragma once
#include <atomic>
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

struct TravikGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

bool operator==(const TravikGuid& a, const TravikGuid& b);

// The published identifiers of the three interfaces a wrapper answers to.
extern const TravikGuid kIUnknownGuid;
extern const TravikGuid kIMarshalGuid;
extern const TravikGuid kIManagedObjectGuid;

const int32_t kComOk = 0;
const int32_t kComNotImplemented = static_cast<int32_t>(0x80004001u);
const int32_t kComNoInterface = static_cast<int32_t>(0x80004002u);
const int32_t kComPointer = static_cast<int32_t>(0x80004003u);
const int32_t kComOutOfMemory = static_cast<int32_t>(0x8007000Eu);

struct TravikIUnknown {
  virtual int32_t QueryInterface(const TravikGuid& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

struct TravikIMarshal : TravikIUnknown {
  virtual int32_t GetUnmarshalClass(const TravikGuid& iid, void* object, uint32_t context, void* reserved,
                                    uint32_t flags, TravikGuid* clsid) = 0;
  virtual int32_t GetMarshalSizeMax(const TravikGuid& iid, void* object, uint32_t context, void* reserved,
                                    uint32_t flags, uint32_t* size) = 0;
  virtual int32_t MarshalInterface(void* stream, const TravikGuid& iid, void* object, uint32_t context,
                                   void* reserved, uint32_t flags) = 0;
  virtual int32_t UnmarshalInterface(void* stream, const TravikGuid& iid, void** object) = 0;
  virtual int32_t ReleaseMarshalData(void* stream) = 0;
  virtual int32_t DisconnectObject(uint32_t reserved) = 0;
};

struct TravikIManagedObject : TravikIUnknown {
  virtual int32_t GetSerializedBuffer(void** buffer) = 0;
  virtual int32_t GetObjectIdentity(void** name, int32_t* domainId, intptr_t* object) = 0;
};

// Exposes a managed object to native COM-style callers. Reference counted from 0: the first AddRef (made
// by the QueryInterface that hands it out) makes it live, the last Release frees it and its GC handle,
// which keeps the object alive meanwhile.
class ComObject final : public TravikIMarshal, public TravikIManagedObject {
 public:
  // A native interface of the object: the native object's own for an imported class, the generated
  // factory's for a class that has one, else a new wrapper's. A failing HRESULT is raised as its managed
  // exception (the wrapper freed first). Null for a null object.
  static void* QueryInterfaceForObject(TravikObject* object, const TravikGuid& iid);
  // The native object an imported class wraps: its identity pointer is the object's first field.
  static TravikIUnknown* NativeIdentity(TravikObject* object) {
    return *reinterpret_cast<TravikIUnknown**>(reinterpret_cast<char*>(object) + sizeof(TravikObject));
  }

  int32_t QueryInterface(const TravikGuid& iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  int32_t GetUnmarshalClass(const TravikGuid& iid, void* object, uint32_t context, void* reserved, uint32_t flags,
                            TravikGuid* clsid) override;
  int32_t GetMarshalSizeMax(const TravikGuid& iid, void* object, uint32_t context, void* reserved, uint32_t flags,
                            uint32_t* size) override;
  int32_t MarshalInterface(void* stream, const TravikGuid& iid, void* object, uint32_t context, void* reserved,
                           uint32_t flags) override;
  int32_t UnmarshalInterface(void* stream, const TravikGuid& iid, void** object) override;
  int32_t ReleaseMarshalData(void* stream) override;
  int32_t DisconnectObject(uint32_t reserved) override;
  int32_t GetSerializedBuffer(void** buffer) override;
  int32_t GetObjectIdentity(void** name, int32_t* domainId, intptr_t* object) override;

  uint32_t GetHandle() const { return m_Handle; }

 private:
  explicit ComObject(TravikObject* object);
  ~ComObject();

  std::atomic<uint32_t> m_RefCount{0};
  uint32_t m_Handle;
  TravikIMarshal* m_FreeThreadedMarshaler = nullptr;
};

}  // namespace vm
}  // namespace travik
