#pragma once
// The streamed readers: an object's fields as one contiguous byte stream in visiting order, without
// names or type information. StreamedReader takes the machine's byte order; SwappedStreamedReader the
// other one, reversing every 2-, 4- and 8-byte value after reading it.
//
// Stored counts and lengths are outside input. Each one is checked against the bytes left in the range
// before anything is allocated for it: a count that cannot fit reports the file as corrupted (once, like
// every read past the range) and is taken as 0, so the container reads as empty. After such a failure
// DidFail() is true and the caller must not use the object it was filling.
#include <cstdint>
#include <utility>

#include "Runtime/Foundation/Containers/SharedConstString.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferReferenceHooks.h"
#include "Runtime/Serialize/TransferTraits.h"

template <class Derived, bool kSwapped>
class StreamedReaderImpl : public TransferBase {
 public:
  explicit StreamedReaderImpl(uint32_t flags = 0, MemLabel label = kMemDefault) : TransferBase(flags, label) {}

  static constexpr bool IsReading() { return true; }
  static constexpr bool IsWriting() { return false; }
  static constexpr bool IsSwapped() { return kSwapped; }

  CachedBlockReader& GetCachedReader() { return m_Cache; }
  // A read left the range or a stored count did not fit: the object read is not whole.
  bool DidFail() const { return m_Cache.IsOutOfBounds(); }

  template <class T>
  void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)name;
    (void)metaFlags;
    TransferDispatch::ByKind(*this, static_cast<Derived&>(*this), data);
  }

  template <class T>
  void TransferBasicData(T& data) {
    if constexpr (std::is_same_v<T, bool>) {
      // Any stored byte but 0 is true; a bool must never hold another bit pattern.
      uint8_t byte;
      m_Cache.Read(byte);
      data = byte != 0;
    } else {
      m_Cache.Read(data);
      if constexpr (kSwapped) data = ByteSwapped(data);
    }
  }

  void Align() { m_Cache.Align(); }
  void ReadDirect(void* destination, uint64_t size) { m_Cache.ReadDirect(destination, size); }

  // The byte count of a block the class reads itself with TransferTypelessData; a count larger than
  // the bytes left is reported and read as 0.
  void TransferTypeless(uint32_t& byteCount, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)name;
    (void)metaFlags;
    int32_t count;
    ReadCount(count, 1);
    byteCount = static_cast<uint32_t>(count);
  }
  // Null destination skips the bytes. A count of 0 does not align.
  void TransferTypelessData(uint32_t byteCount, void* destination) {
    if (byteCount == 0) return;
    if (destination != nullptr)
      m_Cache.ReadDirect(destination, byteCount);
    else
      m_Cache.Skip(byteCount);
    m_Cache.Align();
  }

  void TransferStreamingInfo(const char* name, StreamingInfo& info) {
    (void)name;
    TransferBasicData(info.offset);
    TransferBasicData(info.size);
    TransferString(info.path);
    m_Cache.Align();
  }

  // The writer pads after every string; so does the reader.
  template <MemLabel Label>
  void TransferString(LabelledString<Label>& text) {
    int32_t length;
    ReadCount(length, 1);
    text.resize(static_cast<size_t>(length));
    if (length > 0) {
      if constexpr (kSwapped) {
        for (int32_t i = 0; i < length; ++i) {
          uint8_t byte;
          m_Cache.Read(byte);
          text[static_cast<size_t>(i)] = static_cast<char>(byte);
        }
      } else {
        m_Cache.ReadDirect(text.data(), static_cast<uint64_t>(length));
      }
    }
    m_Cache.Align();
  }

  // A stored string read into a shared name, padded after like every string. The bytes are looked up
  // among the common strings and copied into the name's block where they lie in the locked block; no
  // string is built in between.
  void ReadSharedString(SharedConstString& text, MemLabel label) {
    int32_t length;
    ReadCount(length, 1);
    const auto size = static_cast<uint64_t>(length);
    if (const uint8_t* bytes = m_Cache.TakeInBlock(size)) {
      text.assign(reinterpret_cast<const char*>(bytes), size, label);
    } else {
      TempString across(size, '\0');
      if (size > 0) m_Cache.ReadDirect(across.data(), size);
      text.assign(across.data(), size, label);
    }
    m_Cache.Align();
  }

  // Reads a stored count; a negative one, or one whose elements could not fit in the bytes left, is
  // reported and answered as 0 (false).
  bool ReadCount(int32_t& count, uint64_t minimumElementSize) {
    TransferBasicData(count);
    if (count < 0) {
      m_Cache.CanRead(UINT64_MAX);
      count = 0;
      return false;
    }
    const uint64_t need = static_cast<uint64_t>(count) * minimumElementSize;  // at most 2^31 x 2^32
    if (!m_Cache.CanRead(need)) {
      count = 0;
      return false;
    }
    return true;
  }

 private:
  friend struct TransferDispatch;

  template <class C>
  void TransferArray(C& array) {
    using Traits = ArrayTransferTraits<C>;
    using E = typename Traits::Element;
    int32_t count;
    ReadCount(count, MinimumStreamedSize<E>());
    if constexpr (kIsBlockCopyElement<E>) {
      Traits::ResizeForOverwrite(array, static_cast<size_t>(count), m_MemLabel);
      if (count == 0) return;
      m_Cache.ReadDirect(array.data(), static_cast<uint64_t>(count) * sizeof(E));
      if constexpr (kSwapped && sizeof(E) > 1)
        for (E& element : array) element = ByteSwapped(element);
    } else {
      Traits::ResizeForRead(array, static_cast<size_t>(count), m_MemLabel);
      for (E& element : array) Transfer(element, "data");
    }
  }

  // Entries come in key order; they are inserted at the end without searching.
  template <class M>
  void TransferMap(M& map) {
    using Entry = std::pair<typename M::key_type, typename M::mapped_type>;
    int32_t count;
    ReadCount(count, MinimumStreamedSize<Entry>());
    map.clear();
    for (int32_t i = 0; i < count; ++i) {
      Entry entry;
      Transfer(entry, "data");
      map.emplace_hint(map.end(), std::move(entry));
    }
  }

  template <class R>
  void TransferReference(R& reference) {
    int32_t fileID;
    int64_t pathID;
    TransferBasicData(fileID);
    TransferBasicData(pathID);
    const int32_t instanceID =
        NeedsInstanceIDRemapping() ? TransferFileReferenceToInstanceID(fileID, pathID) : fileID;
    SetTransferredInstanceID(reference, instanceID, m_Flags);
  }

 protected:
  CachedBlockReader m_Cache;
};

class StreamedReader : public StreamedReaderImpl<StreamedReader, false> {
 public:
  using StreamedReaderImpl::StreamedReaderImpl;
};

class SwappedStreamedReader : public StreamedReaderImpl<SwappedStreamedReader, true> {
 public:
  using StreamedReaderImpl::StreamedReaderImpl;
};
