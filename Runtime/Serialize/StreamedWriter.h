#pragma once
// The streamed writer: an object's fields in visiting order, native byte order, no names. In this
// system it serves to duplicate objects in memory.
#include <cstdint>

#include "Runtime/Serialize/CachedBlockWriter.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferReferenceHooks.h"
#include "Runtime/Serialize/TransferTraits.h"

class StreamedWriter : public TransferBase {
 public:
  // writeContext is -2 on the duplicating path; no operation reads it.
  explicit StreamedWriter(uint32_t flags = 0, int64_t writeContext = 0)
      : TransferBase(flags, kMemDefault), m_WriteContext(writeContext) {}

  static constexpr bool IsReading() { return false; }
  static constexpr bool IsWriting() { return true; }

  CachedBlockWriter& GetCachedWriter() { return m_Cache; }
  int64_t GetWriteContext() const { return m_WriteContext; }

  template <class T>
  void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)name;
    (void)metaFlags;
    TransferDispatch::ByKind(*this, *this, data);
  }

  template <class T>
  void TransferBasicData(const T& data) {
    if constexpr (std::is_same_v<T, bool>)
      m_Cache.Write(static_cast<uint8_t>(data ? 1 : 0));
    else
      m_Cache.Write(data);
  }

  void Align() { m_Cache.Align(); }

  void TransferTypeless(uint32_t& byteCount, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)name;
    (void)metaFlags;
    TransferBasicData(static_cast<int32_t>(byteCount));
  }
  // Aligns even after 0 bytes.
  void TransferTypelessData(uint32_t byteCount, const void* source) {
    if (byteCount != 0) m_Cache.Write(source, byteCount);
    m_Cache.Align();
  }

  void TransferStreamingInfo(const char* name, StreamingInfo& info) {
    (void)name;
    TransferBasicData(info.offset);
    TransferBasicData(info.size);
    TransferString(info.path);
    m_Cache.Align();
  }

  // A string is padded to a multiple of 4 wherever it stands, also as an element of a container: that is
  // what the generated tree says of it (its character array carries the align-after mark).
  template <MemLabel Label>
  void TransferString(const LabelledString<Label>& text) {
    TransferBasicData(static_cast<int32_t>(text.size()));
    if (!text.empty()) m_Cache.Write(text.data(), text.size());
    m_Cache.Align();
  }

 private:
  friend struct TransferDispatch;

  template <class C>
  void TransferArray(C& array) {
    using E = typename ArrayTransferTraits<C>::Element;
    TransferBasicData(static_cast<int32_t>(array.size()));
    if constexpr (kIsBlockCopyElement<E>) {
      if (!array.empty()) m_Cache.Write(array.data(), static_cast<uint64_t>(array.size()) * sizeof(E));
    } else {
      for (E& element : array) Transfer(element, "data");
    }
  }

  template <class M>
  void TransferMap(M& map) {
    TransferBasicData(static_cast<int32_t>(map.size()));
    for (auto& entry : map) Transfer(entry, "data");
  }

  template <class R>
  void TransferReference(R& reference) {
    const int32_t instanceID = reference.GetInstanceID();
    if (NeedsInstanceIDRemapping()) {
      int32_t fileID;
      int64_t pathID;
      TransferInstanceIDToFileReference(instanceID, &fileID, &pathID);
      TransferBasicData(fileID);
      TransferBasicData(pathID);
    } else {
      TransferBasicData(instanceID);
      TransferBasicData(int64_t{0});
    }
  }

  CachedBlockWriter m_Cache;
  int64_t m_WriteContext;
};
