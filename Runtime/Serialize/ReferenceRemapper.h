#pragma once
// The back end that visits only object references. Each instance ID goes to a GenerateIDFunctor, which
// may replace it (cloning remaps references to the copies) or only record it (collecting what an object
// depends on). Meta flags of the fields around a reference are pushed on a stack, so the functor sees
// the flags of every enclosing field ORed together.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferTraits.h"

class GenerateIDFunctor {
 public:
  // The ID the reference should hold from now on; metaFlags are the remapper's current flags.
  virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
  virtual ~GenerateIDFunctor() = default;
};

// Whether a value of the type can hold a reference at all; records are assumed to.
template <class T>
constexpr bool MayContainReferences() {
  constexpr TransferKind kind = TransferKindOf<T>;
  if constexpr (kind == TransferKind::Plain || kind == TransferKind::String) return false;
  else if constexpr (kind == TransferKind::Array) return MayContainReferences<typename ArrayTransferTraits<T>::Element>();
  else if constexpr (kind == TransferKind::Map)
    return MayContainReferences<typename T::key_type>() || MayContainReferences<typename T::mapped_type>();
  else if constexpr (kind == TransferKind::Pair)
    return MayContainReferences<std::remove_const_t<typename T::first_type>>() ||
           MayContainReferences<typename T::second_type>();
  else return true;
}

class ReferenceRemapper : public TransferBase {
 public:
  // The caller sets the functor before use.
  ReferenceRemapper(uint32_t flags, bool storeBack);

  static constexpr bool IsReading() { return false; }
  static constexpr bool IsWriting() { return false; }
  static constexpr bool IsRemapping() { return true; }

  void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
  GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
  bool StoresBack() const { return m_StoreBack; }

  void PushMetaFlags(uint32_t flags);
  void PopMetaFlags();
  uint32_t GetMetaFlags() const { return m_CurrentMetaFlags; }
  size_t GetMetaFlagDepth() const { return m_MetaFlagStack.size(); }

  template <class T>
  void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)name;
    constexpr TransferKind kind = TransferKindOf<T>;
    if constexpr (!MayContainReferences<T>()) {
      (void)data;
      (void)metaFlags;
    } else if constexpr (kind == TransferKind::ObjectReference) {
      TransferReference(data, metaFlags);
    } else {
      const bool pushed = metaFlags != 0;
      if (pushed) PushMetaFlags(metaFlags);
      if constexpr (kind == TransferKind::Array) {
        using E = typename ArrayTransferTraits<T>::Element;
        for (E& element : data) Transfer(element, "data");
      } else if constexpr (kind == TransferKind::Map) {
        TransferMap(data);
      } else if constexpr (kind == TransferKind::Pair) {
        Transfer(data.first, "first");
        Transfer(data.second, "second");
      } else {
        data.Transfer(*this);
      }
      if (pushed) PopMetaFlags();
    }
  }

  // Every element in order under one push of the field's flags.
  void TransferPPtrArray(int32_t* instanceIDs, size_t count, const char* name, uint32_t metaFlags);

  void Align() {}
  void TransferTypeless(uint32_t&, const char* = nullptr, uint32_t = 0) {}
  void TransferTypelessData(uint32_t, const void*) {}
  void TransferStreamingInfo(const char*, StreamingInfo&) {}

 private:
  template <class R>
  void TransferReference(R& reference, uint32_t metaFlags) {
    const bool pushed = metaFlags != 0;
    if (pushed) PushMetaFlags(metaFlags);
    const int32_t remapped = m_Functor->GenerateInstanceID(reference.GetInstanceID(), m_CurrentMetaFlags);
    if (m_StoreBack) SetTransferredInstanceID(reference, remapped, m_Flags);
    if (pushed) PopMetaFlags();
  }

  // Keys of a sorted map are const; when they can hold references the map is rebuilt from remapped
  // copies, since a remapped key may belong elsewhere in the order.
  template <class M>
  void TransferMap(M& map) {
    if constexpr (MayContainReferences<typename M::key_type>()) {
      M rebuilt(map.key_comp(), map.get_allocator());
      for (auto& entry : map) {
        std::pair<typename M::key_type, typename M::mapped_type> copy(entry.first, entry.second);
        Transfer(copy, "data");
        rebuilt.emplace(std::move(copy));
      }
      if (m_StoreBack) map.swap(rebuilt);
    } else {
      for (auto& entry : map) Transfer(entry.second, "second");
    }
  }

  GenerateIDFunctor* m_Functor;
  dynamic_array<uint32_t> m_MetaFlagStack;
  uint32_t m_CurrentMetaFlags;
  bool m_StoreBack;
};
