/*
 * Packs values into a growable byte vector bit by bit and takes them out again in the same order.
 * One position appends and another reads, and the read position never passes the write position,
 * so the unread bits are a plain subtraction. Numbers are split into bytes and go through
 * WriteBits and ReadBits, and string_coder builds its counted texts on top. No type marks are
 * stored, so a reader has to repeat the writer's sequence of calls exactly.
 */
#include "Platform/Net/NetBitStream.h"

#include <cstring>

namespace netkit {

void BitStream::SetData(const uint8_t* data, size_t length) {
  m_Data.assign(data, data + length);
  m_BitsUsed = static_cast<uint32_t>(length * 8);
  m_ReadOffset = 0;
}

// Makes room without moving m_BitsUsed, so m_Data.size() is the space at hand and not the amount
// written. Growth at least doubles: with 8 full bytes, one more bit needs 9 and gets 16.
void BitStream::AddBits(uint32_t bitCount) {
  const size_t bytes = (static_cast<size_t>(m_BitsUsed) + bitCount + 7) / 8;
  if (bytes > m_Data.size()) m_Data.resize(bytes < m_Data.size() * 2 ? m_Data.size() * 2 : bytes, 0);
}

void BitStream::WriteBit(bool bit) {
  AddBits(1);
  uint8_t& byte = m_Data[m_BitsUsed >> 3];
  // At m_BitsUsed 10 this is byte 1 and mask 0x20, the third bit from the top.
  const uint8_t mask = static_cast<uint8_t>(0x80u >> (m_BitsUsed & 7u));
  if (bit)
    byte |= mask;
  else
    byte &= static_cast<uint8_t>(~mask);
  ++m_BitsUsed;
}

void BitStream::WriteBits(const uint8_t* input, uint32_t bitCount, bool rightAligned) {
  // With nothing to write the vector may still be empty, and the element access below needs at
  // least one byte.
  if (bitCount == 0) return;
  AddBits(bitCount);
  const uint32_t whole = bitCount / 8;
  if ((m_BitsUsed & 7u) == 0) {
    std::memcpy(&m_Data[m_BitsUsed >> 3], input, whole);
    m_BitsUsed += whole * 8;
  } else {
    for (uint32_t i = 0; i < whole; ++i) {
      const uint32_t shift = m_BitsUsed & 7u;
      uint8_t* out = &m_Data[m_BitsUsed >> 3];
      // Each input byte straddles two bytes here. With shift 3 the mask's low byte is 0xE0, which
      // keeps the three bits already written; input 0xAB then adds 0x15 here and leaves 0x60 in
      // out[1]. AddBits has already made room for out[1].
      out[0] = static_cast<uint8_t>((out[0] & (0xFF00u >> shift)) | (input[i] >> shift));
      out[1] = static_cast<uint8_t>(input[i] << (8 - shift));
      m_BitsUsed += 8;
    }
  }
  const uint32_t rest = bitCount & 7u;
  if (rest == 0) return;
  const uint8_t last = input[whole];
  for (uint32_t b = 0; b < rest; ++b) {
    const uint32_t bitIndex = rightAligned ? rest - 1 - b : 7 - b;
    WriteBit(((last >> bitIndex) & 1u) != 0);
  }
}

void BitStream::Write(uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  WriteBits(bytes, 16);
}

void BitStream::Write(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  WriteBits(bytes, 32);
}

void BitStream::Write(uint64_t value) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
  WriteBits(bytes, 64);
}

void BitStream::Write(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  Write(bits);
}

void BitStream::Write(const BitStream& other) {
  const uint32_t whole = other.m_BitsUsed / 8;
  WriteBits(other.m_Data.data(), whole * 8);
  // The leftover bits sit at the top of the other stream's last byte, so they are copied one by
  // one from there. The other stream's read position plays no part.
  for (uint32_t bit = whole * 8; bit < other.m_BitsUsed; ++bit)
    WriteBit(((other.m_Data[bit >> 3] >> (7 - (bit & 7u))) & 1u) != 0);
}

void BitStream::PadWithZeroToByteBoundary() {
  while ((m_BitsUsed & 7u) != 0) Write0();
}

bool BitStream::ReadBit(bool& bit) {
  if (m_ReadOffset >= m_BitsUsed) return false;
  bit = ((m_Data[m_ReadOffset >> 3] >> (7 - (m_ReadOffset & 7u))) & 1u) != 0;
  ++m_ReadOffset;
  return true;
}

bool BitStream::ReadBit() {
  bool bit = false;
  return ReadBit(bit) && bit;
}

bool BitStream::ReadBits(uint8_t* output, uint32_t bitCount, bool rightAligned) {
  if (bitCount == 0) return true;
  // Checked before anything is copied, so a read that fails changes neither the output nor the
  // read position. It also guarantees that in[1] below exists and that the single-bit reads at the
  // end succeed.
  if (bitCount > m_BitsUsed - m_ReadOffset) return false;
  const uint32_t whole = bitCount / 8;
  if ((m_ReadOffset & 7u) == 0) {
    std::memcpy(output, &m_Data[m_ReadOffset >> 3], whole);
    m_ReadOffset += whole * 8;
  } else {
    for (uint32_t i = 0; i < whole; ++i) {
      const uint32_t shift = m_ReadOffset & 7u;
      const uint8_t* in = &m_Data[m_ReadOffset >> 3];
      output[i] = static_cast<uint8_t>((in[0] << shift) | (in[1] >> (8 - shift)));
      m_ReadOffset += 8;
    }
  }
  const uint32_t rest = bitCount & 7u;
  if (rest == 0) return true;
  uint8_t last = 0;
  for (uint32_t b = 0; b < rest; ++b) {
    bool bit = false;
    ReadBit(bit);
    last = static_cast<uint8_t>((last << 1) | (bit ? 1 : 0));
  }
  // Three last bits 101 give 0x05 right-aligned and 0xA0 left-aligned; the other bits of the byte
  // become zero.
  output[whole] = rightAligned ? last : static_cast<uint8_t>(last << (8 - rest));
  return true;
}

bool BitStream::Read(uint16_t& value) {
  uint8_t bytes[2];
  if (!ReadBits(bytes, 16)) return false;
  value = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  return true;
}

bool BitStream::Read(int16_t& value) {
  uint16_t raw = 0;
  if (!Read(raw)) return false;
  value = static_cast<int16_t>(raw);
  return true;
}

bool BitStream::Read(uint32_t& value) {
  uint8_t bytes[4];
  if (!ReadBits(bytes, 32)) return false;
  value = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  return true;
}

bool BitStream::Read(int32_t& value) {
  uint32_t raw = 0;
  if (!Read(raw)) return false;
  value = static_cast<int32_t>(raw);
  return true;
}

bool BitStream::Read(uint64_t& value) {
  uint8_t bytes[8];
  if (!ReadBits(bytes, 64)) return false;
  uint64_t result = 0;
  for (uint8_t b : bytes) result = result << 8 | b;
  value = result;
  return true;
}

bool BitStream::Read(float& value) {
  uint32_t bits = 0;
  if (!Read(bits)) return false;
  std::memcpy(&value, &bits, 4);
  return true;
}

namespace string_coder {

void Encode(const char* text, size_t length, uint32_t limit, BitStream& stream) {
  // A limit of 0 would wrap when 1 is taken off. The limit may be 65536 at most, so that the count
  // fits its 16 bits.
  const size_t most = limit == 0 ? 0 : limit - 1;
  const uint16_t count = static_cast<uint16_t>(length < most ? length : most);
  stream.Write(count);
  stream.WriteBytes(reinterpret_cast<const uint8_t*>(text), count);
}

bool Decode(char* output, uint32_t limit, BitStream& stream, uint32_t* lengthOut) {
  const uint32_t start = stream.GetReadOffset();
  uint16_t count = 0;
  if (!stream.Read(count)) return false;
  // A count equal to the limit would leave no room for the terminator: with limit 32, 31 bytes
  // pass and 32 do not. On failure the position goes back to before the count.
  if (count >= limit || !stream.ReadBytes(reinterpret_cast<uint8_t*>(output), count)) {
    stream.SetReadOffset(start);
    return false;
  }
  output[count] = '\0';
  if (lengthOut != nullptr) *lengthOut = count;
  return true;
}

}  // namespace string_coder

}  // namespace netkit
