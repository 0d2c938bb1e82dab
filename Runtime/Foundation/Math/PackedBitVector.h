#pragma once
// Values quantised to a fixed number of bits and packed into one bit stream, item i at bits
// [i x b, (i + 1) x b), least significant bit first within each byte and within each item. Three
// kinds, all stored under the type name "PackedBitVector": unsigned integers, floats between a start
// and a range, and unit quaternions of 32 bits each. Compressed meshes and compressed rotation curves
// are built from them.
//
// Stored vectors are outside input: an item count, bit size and byte count that disagree are refused by
// IsConsistent before anything is unpacked; the unpackers never read past m_Data whatever it holds.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"

// The unsigned integer kind.
struct PackedIntVector {
  uint32_t m_NumItems = 0;
  dynamic_array<uint8_t> m_Data;  // read without zero-filling first: the reader writes every byte
  uint8_t m_BitSize = 0;

  // Bit size: the significant bits of the largest value (0 when all are 0).
  void PackInts(const uint32_t* values, size_t count);
  void PackInts(const uint16_t* values, size_t count);
  // All m_NumItems items, each masked to the bit size; out has room for them.
  void UnpackInts(uint32_t* out) const;
  void UnpackInts(uint16_t* out) const;
  // The first count items alone (count at most m_NumItems).
  void UnpackInts(uint32_t* out, size_t count) const;
  // Item i alone; 0 past the items.
  uint32_t GetItem(size_t index) const;
  // A bit size of at most 32 and at least ceil(items x bits / 8) bytes.
  bool IsConsistent() const;
  bool IsEmpty() const { return m_NumItems == 0; }

  static const char* GetTypeString() { return "PackedBitVector"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
  }
};

// The float kind: item value start + q x range / (2^b - 1).
struct PackedFloatVector {
  uint32_t m_NumItems = 0;
  float m_Range = 0;
  float m_Start = 0;
  dynamic_array<uint8_t> m_Data;  // read without zero-filling first: the reader writes every byte
  uint8_t m_BitSize = 0;

  // Packs chunkCount chunks of itemsPerChunk consecutive floats, the chunks chunkStride bytes apart.
  // With addRangeBits the bit size changes by ceil(log2(range)) for ranges above 0 (kept within 1 to 32).
  void PackFloats(const float* values, int itemsPerChunk, size_t chunkStride, size_t chunkCount, int bitSize,
                  bool addRangeBits);
  // Writes chunkCount chunks (-1: m_NumItems / itemsPerChunk) starting at item firstItem; items past the
  // stored ones are written as m_Start.
  void UnpackFloats(float* out, int itemsPerChunk, size_t chunkStride, size_t firstItem, int64_t chunkCount) const;
  // The same items, each value passed through convert and written as one byte (chunks of itemsPerChunk
  // bytes, chunkStride apart).
  void UnpackBytes(uint8_t* out, int itemsPerChunk, size_t chunkStride, size_t firstItem, int64_t chunkCount,
                   uint8_t (*convert)(float)) const;
  float GetItem(size_t index) const;
  bool IsConsistent() const;
  bool IsEmpty() const { return m_NumItems == 0; }

  static const char* GetTypeString() { return "PackedBitVector"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
  }
};

// Ranges of one float vector's items, for a caller that decodes several vectors into the same chunks a
// block of chunks at a time (so that each block's bytes are written while they are in the first-level
// cache): the values of the codes are worked out once for all the blocks. Gives the same values as
// PackedFloatVector's unpackers. The vector must outlive the unpacker and stay unchanged.
class PackedFloatUnpacker {
 public:
  // items: about how many items the blocks ask for in all, which decides whether the codes' values are
  // tabled. With convert the unpacker writes bytes (UnpackBytes); without, floats (UnpackFloats).
  PackedFloatUnpacker(const PackedFloatVector& vector, size_t items, uint8_t (*convert)(float) = nullptr);
  // As PackedFloatVector's unpackers, for chunkCount chunks starting at item firstItem.
  void UnpackFloats(float* out, int itemsPerChunk, size_t chunkStride, size_t firstItem, size_t chunkCount) const;
  void UnpackBytes(uint8_t* out, int itemsPerChunk, size_t chunkStride, size_t firstItem, size_t chunkCount) const;

 private:
  const PackedFloatVector& m_Vector;
  uint8_t (*m_Convert)(float);
  dynamic_array<float> m_Floats;  // the codes' values, when tabled
  dynamic_array<uint8_t> m_Bytes;  // the same converted, for bytes
};

// Unit quaternions: a 3-bit header (index of the largest component, bit 2 its sign), then the other
// three in index order, the one after the largest in 9 bits and the other two in 10 (3 + 9 + 10 + 10).
struct PackedQuatVector {
  uint32_t m_NumItems = 0;
  dynamic_array<uint8_t> m_Data;  // read without zero-filling first: the reader writes every byte

  void PackQuats(const Quaternionf* values, size_t count);
  // Writes m_NumItems quaternions; those m_Data does not cover are the identity.
  void UnpackQuats(Quaternionf* out) const;
  static uint32_t PackQuat(const Quaternionf& q);
  static Quaternionf UnpackQuat(uint32_t bits);

  static const char* GetTypeString() { return "PackedBitVector"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
  }
};

// Whether the bulk unpackers cut codes out eight at a time with AVX2 (chosen at start-up where the CPU has
// it) or one by one; both give the same items. Switching lets each way be checked against the other on
// one machine; false, changing nothing, when the CPU cannot. Not while unpacking runs on other threads.
bool SetPackedBitWideUnpack(bool wide);
bool PackedBitWideUnpackInUse();

// Bits [bit, bit + count) of a stream, count at most 32; bits past size read as 0.
uint32_t ReadPackedBits(const uint8_t* data, size_t size, uint64_t bit, int count);
// ORs value's low count bits into the stream at bit; the stream is large enough and zeroed there.
void WritePackedBits(uint8_t* data, uint64_t bit, int count, uint32_t value);
