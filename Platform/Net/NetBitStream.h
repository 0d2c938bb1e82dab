#pragma once
// The kit's growable bit buffer. Bits go most significant first within each byte, with no alignment
// between values; multi-byte numbers travel in network byte order (most significant byte first). Every
// read reports running out of data and then leaves its destination as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netkit {

class BitStream {
 public:
  BitStream() = default;
  // A copy of the bytes, ready to read from the first bit.
  BitStream(const uint8_t* data, size_t length) { SetData(data, length); }

  void Reset() {
    m_Data.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
  }
  void SetData(const uint8_t* data, size_t length);
  void ResetReadPointer() { m_ReadOffset = 0; }
  void IgnoreBits(uint32_t bits) { m_ReadOffset = m_ReadOffset + bits > m_BitsUsed ? m_BitsUsed : m_ReadOffset + bits; }
  void IgnoreBytes(uint32_t bytes) { IgnoreBits(bytes * 8u); }
  void SetReadOffset(uint32_t bit) { m_ReadOffset = bit > m_BitsUsed ? m_BitsUsed : bit; }

  const uint8_t* GetData() const { return m_Data.data(); }
  uint32_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
  uint32_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7u) / 8u; }
  uint32_t GetReadOffset() const { return m_ReadOffset; }
  uint32_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }

  void Write1() { WriteBit(true); }
  void Write0() { WriteBit(false); }
  void WriteBit(bool bit);
  // bitCount bits from input. Right-aligned: whole bytes first, each from its top bit, then the low
  // bitCount % 8 bits of the last byte. Left-aligned: the top bits of the last byte instead.
  void WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned = true);
  void WriteBytes(const uint8_t* input, size_t length) { WriteBits(input, static_cast<uint32_t>(length * 8), true); }
  void WriteAlignedBytes(const uint8_t* input, size_t length) { WriteBytes(input, length); }
  void Write(uint8_t value) { WriteBits(&value, 8); }
  void Write(int8_t value) { Write(static_cast<uint8_t>(value)); }
  void Write(uint16_t value);
  void Write(int16_t value) { Write(static_cast<uint16_t>(value)); }
  void Write(uint32_t value);
  void Write(int32_t value) { Write(static_cast<uint32_t>(value)); }
  void Write(uint64_t value);
  void Write(float value);
  void Write(const BitStream& other);  // every bit of the other stream
  void PadWithZeroToByteBoundary();

  bool ReadBit(bool& bit);
  bool ReadBit();  // false as well when no bit is left
  bool ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned = true);
  bool ReadBytes(uint8_t* output, size_t length) { return ReadBits(output, static_cast<uint32_t>(length * 8), true); }
  bool Read(uint8_t& value) { return ReadBits(&value, 8); }
  bool Read(int8_t& value) { return ReadBits(reinterpret_cast<uint8_t*>(&value), 8); }
  bool Read(uint16_t& value);
  bool Read(int16_t& value);
  bool Read(uint32_t& value);
  bool Read(int32_t& value);
  bool Read(uint64_t& value);
  bool Read(float& value);

 private:
  void AddBits(uint32_t bitCount);

  std::vector<uint8_t> m_Data;
  uint32_t m_BitsUsed = 0;
  uint32_t m_ReadOffset = 0;
};

// Texts on the wire: a 16-bit byte count, then the bytes. At most limit - 1 bytes travel; a longer text
// is cut. Decoding fails on a count of limit or more and on missing bytes, and then consumes nothing
// past what it read.
namespace string_coder {
void Encode(const char* text, size_t length, uint32_t limit, BitStream& stream);
bool Decode(char* output, uint32_t limit, BitStream& stream, uint32_t* lengthOut);
}  // namespace string_coder

}  // namespace netkit
