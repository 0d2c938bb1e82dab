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
#include "Runtime/Foundation/Math/Vector2.h"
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
  // The matching reader gets here only for a field the stored data holds; a missing one stays as it was.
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

// count elements of E from the allocator, each initialised; null when the allocator could not serve them.
template <class E>
E* NewElements(memory::Allocator& allocator, uint32_t count) {
  void* memory = allocator.Allocate(sizeof(E) * count, alignof(E));
  if (memory == nullptr) return nullptr;
  auto* elements = static_cast<E*>(memory);
  for (uint32_t i = 0; i < count; ++i) new (elements + i) E();
  return elements;
}

// As NewElements, but no block at all for a count of 0 (per-instance arrays of the runtime).
template <class E>
E* NewElementsOrNull(memory::Allocator& allocator, uint32_t count) {
  return count == 0 ? nullptr : NewElements<E>(allocator, count);
}

// A counted array seen as an array of the transfer framework: every back end then moves it as it moves
// any array (the generator's element template, the streamed readers' count check before anything is
// allocated and their block reads, the matching reader's placed or matched elements, the writer). Readers
// resize it from the constant's allocator; the previous element block, if any, is not freed.
template <class E>
class CountedArray {
 public:
  using value_type = E;
  CountedArray(uint32_t& count, OffsetPtr<E>& elements, memory::Allocator* allocator)
      : m_Count(count), m_Elements(elements), m_Allocator(allocator) {}

  // A count without elements (a record filled by hand) counts as empty rather than reading nowhere.
  size_t size() const { return m_Elements.IsNull() ? 0 : m_Count; }
  bool empty() const { return size() == 0; }
  E* data() const { return m_Elements.Get(); }
  E* begin() const { return data(); }
  E* end() const { return data() + size(); }
  E& operator[](size_t index) const { return data()[index]; }

  // Count n, every element initialised; 0 allocates nothing. An allocator that cannot serve leaves the
  // array empty.
  void Resize(size_t n) {
    m_Count = 0;
    m_Elements.Set(nullptr);
    if (n == 0) return;
    assert(m_Allocator != nullptr && "the owner sets its allocator before it transfers a constant");
    E* elements = NewElements<E>(*m_Allocator, static_cast<uint32_t>(n));
    if (elements == nullptr) return;
    m_Count = static_cast<uint32_t>(n);
    m_Elements.Set(elements);
  }

 private:
  uint32_t& m_Count;
  OffsetPtr<E>& m_Elements;
  memory::Allocator* m_Allocator;
};

// "name" : "vector" { "Array" { "size" : "int", "data" : E } } in a tree; the count and the elements in a
// stream.
// The type-tree meta flag of the two-float vector elements of the runtime's counted arrays; like every
// node flag, the element's own fields inherit it.
constexpr uint32_t kVector2fElementMetaFlag = 0x200000;

// Adds the flag to the element node of the last array described under parent, and to the nodes below it.
inline void MarkLastArrayElement(TypeTree& tree, TypeTreeIterator parent, uint32_t flag) {
  TypeTreeIterator vector;
  for (TypeTreeIterator child = parent.FirstChild(); !child.IsNull(); child = child.NextSibling()) vector = child;
  if (vector.IsNull() || vector.FirstChild().IsNull()) return;
  // "vector" holds "Array", which holds "size" then the element "data".
  TypeTreeIterator element = vector.FirstChild().FirstChild();
  if (element.IsNull() || (element = element.NextSibling()).IsNull()) return;
  auto mark = [&tree, flag](auto& self, TypeTreeIterator node) -> void {
    tree.GetNode(node).m_MetaFlags |= flag;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) self(self, child);
  };
  mark(mark, element);
}

template <class TransferFunction, class E>
void TransferCountedArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<E>& elements, const char* name) {
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    return;
  } else {
    CountedArray<E> array(count, elements, static_cast<memory::Allocator*>(transfer.GetUserData()));
    transfer.Transfer(array, name);
    if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator> && std::is_same_v<E, Vector2f>)
      MarkLastArrayElement(transfer.GetTree(), transfer.GetCurrentNode(), kVector2fElementMetaFlag);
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

template <class E>
struct ArrayTransferTraits<kinemo::CountedArray<E>> {
  static constexpr bool kIsArray = true;
  static constexpr bool kIsContiguous = true;
  using Element = E;
  static void ResizeForRead(kinemo::CountedArray<E>& array, size_t count, MemLabel) { array.Resize(count); }
  static void ResizeForOverwrite(kinemo::CountedArray<E>& array, size_t count, MemLabel) { array.Resize(count); }
};
