#pragma once
// How every transfer back end moves the two building blocks of runtime records: an OffsetPtr field
// (its target inline, a default target created first when the field is null) and a counted array (a
// uint32 count field, then an OffsetPtr to count contiguous elements). New records and element blocks
// come from the allocator the constant's owner puts on the back end (SetConstantAllocator) just before
// it transfers its constant; nothing read here is ever freed on its own.
//
// Stored counts are outside input: the streamed readers refuse a count whose elements cannot fit in the
// bytes left before anything is allocated for it, report the data as corrupted and leave the array empty
// (count 0, null pointer).
#include <cassert>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Kinemo/OffsetPtr.h"
#include "Runtime/Serialize/TransferBackEnds.h"

namespace kinemo {

template <class T>
struct IsOffsetPtr : std::false_type {};
template <class T>
struct IsOffsetPtr<OffsetPtr<T>> : std::true_type {};

template <class TransferFunction>
void SetConstantAllocator(TransferFunction& transfer, memory::Allocator* allocator) {
  transfer.SetUserData(allocator);
}

template <class TransferFunction>
memory::Allocator& ConstantAllocatorOf(TransferFunction& transfer) {
  auto* allocator = static_cast<memory::Allocator*>(transfer.GetUserData());
  assert(allocator != nullptr && "the owner sets its allocator before it transfers a constant");
  return *allocator;
}

// A default record of type T from the allocator; null when the allocator could not serve it.
template <class T>
T* NewDefault(memory::Allocator& allocator) {
  void* memory = allocator.Allocate(sizeof(T), alignof(T));
  return memory != nullptr ? new (memory) T() : nullptr;
}

template <class TransferFunction>
inline constexpr bool kIsStreamedConstantReader =
    std::is_same_v<TransferFunction, StreamedReader> || std::is_same_v<TransferFunction, SwappedStreamedReader>;

template <class T>
template <class TransferFunction>
void OffsetPtr<T>::Transfer(TransferFunction& transfer) {
  static_assert(!std::is_same_v<TransferFunction, TypeTreeMatchingReader>,
                "runtime constants are not read under stored type trees yet");
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    return;  // constant records hold no object references
  } else if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>) {
    // The tree describes a default target when there is none; describing allocates nothing.
    T local{};
    transfer.Transfer(IsNull() ? local : *Get(), "data");
  } else {
    if (IsNull()) {
      Set(NewDefault<T>(ConstantAllocatorOf(transfer)));
      if (IsNull()) return;  // an allocator that cannot serve leaves the field null and reads nothing
    }
    transfer.Transfer(*Get(), "data");
  }
}

// The bytes an element takes at least in a stream, for refusing counts that cannot fit.
template <class E>
constexpr uint64_t MinimumStreamedElementSize() {
  if constexpr (IsOffsetPtr<E>::value)
    return MinimumStreamedSize<typename E::Target>();
  else
    return MinimumStreamedSize<E>();
}

template <class E>
E* NewElements(memory::Allocator& allocator, uint32_t count) {
  void* memory = allocator.Allocate(sizeof(E) * count, alignof(E));
  if (memory == nullptr) return nullptr;
  auto* elements = static_cast<E*>(memory);
  for (uint32_t i = 0; i < count; ++i) new (elements + i) E();
  return elements;
}

// A counted array: "name" : "vector" { "Array" { "size" : "int", "data" : E } } in a tree; the count and
// the elements in a stream.
template <class TransferFunction, class E>
void TransferCountedArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<E>& elements, const char* name) {
  static_assert(!std::is_same_v<TransferFunction, TypeTreeMatchingReader>,
                "runtime constants are not read under stored type trees yet");
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    return;
  } else if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>) {
    transfer.BeginTransfer(name, "vector", &count, 0);
    int32_t size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, 0);
    E element{};
    transfer.Transfer(element, "data");
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
  } else if constexpr (std::is_same_v<TransferFunction, StreamedWriter>) {
    // A count without elements (a record filled by hand) writes as empty rather than reading nowhere.
    const uint32_t stored = elements.IsNull() ? 0 : count;
    transfer.TransferBasicData(stored);
    E* data = elements.Get();
    for (uint32_t i = 0; i < stored; ++i) transfer.Transfer(data[i], "data");
  } else {
    static_assert(kIsStreamedConstantReader<TransferFunction>, "every back end is handled above");
    int32_t stored;
    transfer.ReadCount(stored, MinimumStreamedElementSize<E>());
    count = 0;
    elements.Set(nullptr);
    if (stored == 0) return;
    E* data = NewElements<E>(ConstantAllocatorOf(transfer), static_cast<uint32_t>(stored));
    if (data == nullptr) return;
    count = static_cast<uint32_t>(stored);
    elements.Set(data);
    if constexpr (std::is_same_v<E, bool>) {
      transfer.ReadDirect(data, count);
      // A bool must never hold another bit pattern than 0 or 1.
      auto* bytes = reinterpret_cast<uint8_t*>(data);
      for (uint32_t i = 0; i < count; ++i) bytes[i] = bytes[i] != 0 ? 1 : 0;
    } else if constexpr (kIsBlockCopyElement<E> && sizeof(E) == 4) {
      transfer.ReadDirect(data, uint64_t{count} * 4);
      if constexpr (TransferFunction::IsSwapped())
        for (uint32_t i = 0; i < count; ++i) data[i] = ByteSwapped(data[i]);
    } else {
      for (uint32_t i = 0; i < count; ++i) transfer.Transfer(data[i], "data");
    }
  }
}

// An owner's constant held in its chained allocator, with the "size" companion in front: the number of
// bytes the whole constant takes in its relocatable layout. A reader that meets a null constant first
// reserves one block of that size, so the records it reads land in one piece (a size too small only
// makes the chain go on in new blocks); every back end but the generator then gives a null constant a
// default top record, which stays allocated, and transfers it.
// No record of the runtime takes more bytes in memory than 8 per byte of its stream (a blend tree node,
// the largest, takes under 3).
constexpr uint64_t kMaximumLayoutBytesPerStreamByte = 8;

template <class TransferFunction, class T>
void TransferConstantWithSize(TransferFunction& transfer, uint32_t& size, T*& constant,
                              memory::ChainedAllocator& allocator, const char* sizeName, const char* name) {
  SetConstantAllocator(transfer, &allocator);
  transfer.Transfer(size, sizeName);
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    return;
  } else if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>) {
    T local{};
    transfer.Transfer(constant != nullptr ? *constant : local, name);
  } else {
    if (constant == nullptr) {
      if constexpr (kIsStreamedConstantReader<TransferFunction>) {
        // The stored size is outside input: a size the bytes left could not describe reserves nothing,
        // and the records then simply go into ordinary blocks.
        if (size <= kMaximumLayoutBytesPerStreamByte * transfer.GetCachedReader().GetBytesLeft())
          allocator.Reserve(size);
      }
      constant = NewDefault<T>(allocator);
      if (constant == nullptr) return;
    }
    transfer.Transfer(*constant, name);
  }
}

}  // namespace kinemo
