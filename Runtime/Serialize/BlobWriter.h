#pragma once
// The blob writer: lays a graph of constant structures out as one relocatable block, in which every
// pointer field holds the signed distance from itself to its target (0 for null), so the block stays
// valid wherever it is copied. Objects are placed in the order they are reserved, each at the buffer's
// length rounded up to its alignment, the gap zero-filled.
//
// Per field a caller's transfer (1) reserves the field's own storage when ShouldReserveNext () says a
// new object starts here, (2) aligns and writes the value, or calls WritePointer for a pointer, (3) for a
// non-null pointer transfers the target next, which then reserves itself at the end of the buffer, just
// where the offset points, and (4) leaves what it reserved in (1). Transfer and TransferPointer below
// follow that protocol for plain values, records with a Transfer (BlobWriter&) template and arrays.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferTraits.h"

class BlobWriter {
 public:
  struct Frame {
    uint64_t base;    // position of the object in the buffer
    uint64_t cursor;  // write position relative to base
    const void* source;
    uint64_t size;    // bytes reserved
  };

  // Every caller in the system passes flags 0 and target platform -2: native order, 8-byte offsets.
  BlobWriter(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform);

  static constexpr bool IsReading() { return false; }
  static constexpr bool IsWriting() { return true; }

  uint32_t GetFlags() const { return m_Flags; }
  int32_t GetTargetPlatform() const { return m_TargetPlatform; }
  bool ShouldReserveNext() const { return m_ReserveNext; }
  bool UsesWideOffsets() const { return m_WideOffsets; }
  size_t OffsetSize() const { return m_WideOffsets ? 8 : 4; }
  bool HasFrame() const { return !m_Frames.empty(); }
  const Frame& CurrentFrame() const { return m_Frames.back(); }

  // Starts a new object of size bytes at the buffer's end, aligned (a power of two).
  void Reserve(size_t size, const void* source, size_t alignment);
  // Ends the object the caller reserved last.
  void LeaveObject();

  // Moves the current object's cursor so that its absolute position is a multiple of alignment.
  void Align(size_t alignment);
  // Called at every alignment step; objects need no bookkeeping on entry here.
  void EnterObject() {}

  template <class T>
  void WriteValue(T value) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "blob values are plain numbers");
    Align(alignof(T));
    if (m_Swap) value = ByteSwapped(value);
    Store(&value, sizeof(T));
  }

  // Stores the offset from the pointer field to where the target will be reserved (the buffer's length
  // rounded up to targetAlignment), or 0 for null. After a non-null pointer the next value transferred
  // starts the target object.
  void WritePointer(bool nonNull, size_t targetAlignment);

  // A field: a plain number, or a record whose Transfer (BlobWriter&) visits its fields in order.
  template <class T>
  void Transfer(const T& field) {
    const bool reserved = ReserveIfStarting(sizeof(T), &field, alignof(T));
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
      WriteValue(field);
    } else {
      Align(alignof(T));
      const_cast<T&>(field).Transfer(*this);
    }
    if (reserved) LeaveObject();
  }

  // A pointer field to count elements of T (count is 0 for a null pointer); the elements become one
  // object placed right after everything written so far.
  template <class T>
  void TransferPointer(const T* target, size_t count = 1) {
    const bool reserved = ReserveIfStarting(OffsetSize(), nullptr, OffsetSize());
    const bool nonNull = target != nullptr && count != 0;
    WritePointer(nonNull, alignof(T));
    if (nonNull) {
      Reserve(sizeof(T) * count, target, alignof(T));
      for (size_t i = 0; i < count; ++i) Transfer(target[i]);
      LeaveObject();
    }
    if (reserved) LeaveObject();
  }

 private:
  bool ReserveIfStarting(size_t size, const void* source, size_t alignment) {
    if (!m_ReserveNext) return false;
    Reserve(size, source, alignment);
    return true;
  }
  void Store(const void* bytes, size_t size);
  void GrowTo(uint64_t length);

  uint32_t m_Flags;
  dynamic_array<uint8_t>& m_Output;
  int32_t m_TargetPlatform;
  bool m_ReserveNext = true;
  bool m_WideOffsets;
  bool m_Swap;
  dynamic_array<Frame> m_Frames;
};
