/*
 * Moves values between the caller's variables and the wire, with m_Reading choosing the direction
 * at run time. Without a new-state vector the values go straight through; with one, each call also
 * takes its slot from the previous image and appends a slot to the new one. Both images are
 * addressed by running positions with no tags, so writer and reader must make the same calls in
 * the same order, and every delta path has to consume and store a slot even when a read fails.
 * IsWritten and IsReadOk gather the outcome over all calls.
 */
#include "Runtime/Network/NetworkBitStream.h"

#include <cmath>
#include <cstring>

// Zeroes the output first, then copies when the whole slot fits; a partly present slot counts as
// missing. The position advances either way. With a 6-byte image, a first int32 takes bytes 0 to
// 3, a second would end at 8 and so reads as 0.
void BitStream::ReadPrevious(void* out, int32_t size) {
  std::memset(out, 0, static_cast<size_t>(size));
  if (m_PreviousReadPosition >= 0 && m_PreviousReadPosition + size <= m_PreviousSize)
    std::memcpy(out, m_PreviousState + m_PreviousReadPosition, static_cast<size_t>(size));
  m_PreviousReadPosition += size;
}

// A length field, then its bytes. Fewer than 4 bytes left: nothing consumed, empty. The bytes missing:
// empty, and the position moves past them all the same.
bool BitStream::ReadPreviousBlock(std::string& out) {
  out.clear();
  if (m_PreviousReadPosition < 0 || m_PreviousReadPosition + 4 > m_PreviousSize) return false;
  int32_t length = 0;
  std::memcpy(&length, m_PreviousState + m_PreviousReadPosition, 4);
  m_PreviousReadPosition += 4;
  // A negative length has used up its four bytes and leaves the text empty.
  if (length < 0) return false;
  // The sum is made in 64 bits so that a huge length cannot wrap around and pass the test.
  if (static_cast<int64_t>(m_PreviousReadPosition) + length <= m_PreviousSize)
    out.assign(reinterpret_cast<const char*>(m_PreviousState + m_PreviousReadPosition), static_cast<size_t>(length));
  m_PreviousReadPosition += length;
  return true;
}

// Needs a new-state vector, so call it only when HasDelta() holds. The vector grows on demand and
// is overwritten from its start.
void BitStream::StoreNew(const void* bytes, int32_t size) {
  const size_t end = static_cast<size_t>(m_NewWritePosition) + static_cast<size_t>(size);
  if (m_NewState->size() < end) m_NewState->resize(end);
  std::memcpy(m_NewState->data() + m_NewWritePosition, bytes, static_cast<size_t>(size));
  m_NewWritePosition += size;
}

void BitStream::StoreNewBlock(const void* bytes, int32_t length) {
  StoreNew(&length, 4);
  if (length > 0) StoreNew(bytes, length);
}

// With a delta state m_Written is set only by a changed value; without one, any write sets it. T
// is copied as raw bytes into the image, so it must be trivially copyable.
template <class T, class Equal>
void BitStream::SerializeFixed(T& value, Equal equal) {
  if (!m_Reading) {
    if (!HasDelta()) {
      WriteValue(value);
      m_Written = true;
      return;
    }
    T previous;
    ReadPrevious(&previous, sizeof(T));
    if (equal(value, previous)) {
      m_Stream.Write0();
      // Storing the previous value stops slow drift from being lost. With maxDelta 0.1 and
      // previous 1.0, a value of 1.05 is not sent and 1.0 stays stored; a later 1.12 then differs
      // by 0.12 and goes out, where against 1.05 it would not.
      StoreNew(&previous, sizeof(T));
    } else {
      m_Stream.Write1();
      WriteValue(value);
      StoreNew(&value, sizeof(T));
      m_Written = true;
    }
    return;
  }
  if (!HasDelta()) {
    // Reads into a copy, so a failed read leaves the caller's variable as it was.
    T read = value;
    if (ReadValue(read))
      value = read;
    else
      m_ReadOk = false;
    return;
  }
  T previous;
  ReadPrevious(&previous, sizeof(T));
  bool changed = false;
  if (!m_Stream.ReadBit(changed)) {
    m_ReadOk = false;
    value = previous;
  } else if (changed) {
    T read = value;
    if (ReadValue(read))
      value = read;
    else
      m_ReadOk = false;
  } else {
    value = previous;
  }
  StoreNew(&value, sizeof(T));
}

// A bool takes no changed bit, since the value itself costs one bit. The delta state here only
// decides m_Written and keeps the one-byte image slot.
void BitStream::Serialize(bool& value) {
  if (!m_Reading) {
    m_Stream.WriteBit(value);
    if (!HasDelta()) {
      m_Written = true;
      return;
    }
    uint8_t previous = 0;
    ReadPrevious(&previous, 1);
    const uint8_t current = value ? 1 : 0;
    if (current == previous) {
      StoreNew(&previous, 1);
    } else {
      StoreNew(&current, 1);
      m_Written = true;
    }
    return;
  }
  // The previous byte is not needed, but its slot must be passed or the later ones would be read
  // one byte off.
  if (HasDelta()) {
    uint8_t skipped = 0;
    ReadPrevious(&skipped, 1);
  }
  bool bit = false;
  if (m_Stream.ReadBit(bit))
    value = bit;
  else
    m_ReadOk = false;
  if (HasDelta()) {
    const uint8_t stored = value ? 1 : 0;
    StoreNew(&stored, 1);
  }
}

void BitStream::Serialize(char& value) {
  SerializeFixed(value, [](char a, char b) { return a == b; });
}

void BitStream::Serialize(int16_t& value) {
  SerializeFixed(value, [](int16_t a, int16_t b) { return a == b; });
}

void BitStream::Serialize(int32_t& value) {
  SerializeFixed(value, [](int32_t a, int32_t b) { return a == b; });
}

void BitStream::Serialize(float& value, float maxDelta) {
  // A NaN difference fails the test and counts as changed.
  SerializeFixed(value, [maxDelta](float a, float b) { return std::fabs(a - b) <= maxDelta; });
}

// Each component has its own changed bit and tolerance test, so a move along x alone sends one
// float and two single bits for y and z.
void BitStream::Serialize(Vector3f& value, float maxDelta) {
  Serialize(value.x, maxDelta);
  Serialize(value.y, maxDelta);
  Serialize(value.z, maxDelta);
}

void BitStream::Serialize(Quaternionf& value, float maxDelta) {
  Serialize(value.x, maxDelta);
  Serialize(value.y, maxDelta);
  Serialize(value.z, maxDelta);
  Serialize(value.w, maxDelta);
}

// A plain read goes directly into the caller's ID, with no copy to fall back on.
void BitStream::Serialize(NetworkViewID& value) {
  static_assert(sizeof(NetworkViewID) == 12, "the image slot of a view ID is 12 bytes");
  if (m_Reading && !HasDelta()) {
    if (!value.Read(m_Stream)) m_ReadOk = false;
    return;
  }
  SerializeFixed(value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; });
  // A failed read inside the fixed path cleared the ID; fold it into read ok.
}

void BitStream::Serialize(std::string& value) {
  char buffer[kStringLimit];
  if (!m_Reading) {
    if (HasDelta()) {
      std::string previous;
      ReadPreviousBlock(previous);
      // Only the part that can travel is compared and stored: for a text of 5000 bytes, a change
      // after byte 4095 counts as unchanged.
      const size_t cut = value.size() < kStringLimit - 1 ? value.size() : kStringLimit - 1;
      const bool same = previous.size() == cut && std::memcmp(previous.data(), value.data(), cut) == 0;
      if (same) {
        m_Stream.Write0();
        StoreNewBlock(previous.data(), static_cast<int32_t>(previous.size()));
        return;
      }
      m_Stream.Write1();
      netkit::string_coder::Encode(value.data(), value.size(), kStringLimit, m_Stream);
      StoreNewBlock(value.data(), static_cast<int32_t>(cut));
      m_Written = true;
      return;
    }
    netkit::string_coder::Encode(value.data(), value.size(), kStringLimit, m_Stream);
    m_Written = true;
    return;
  }
  uint32_t length = 0;
  // A failed decode gives an empty text and, unlike the fixed-size values, leaves m_ReadOk alone.
  if (!HasDelta()) {
    if (netkit::string_coder::Decode(buffer, kStringLimit, m_Stream, &length))
      value.assign(buffer, length);
    else
      value.clear();
    return;
  }
  std::string previous;
  ReadPreviousBlock(previous);
  bool changed = false;
  // A missing bit does not count against read ok for texts.
  if (m_Stream.ReadBit(changed) && changed && netkit::string_coder::Decode(buffer, kStringLimit, m_Stream, &length))
    value.assign(buffer, length);
  else
    value = previous;
  StoreNewBlock(value.data(), static_cast<int32_t>(value.size()));
}

// Both sides must pass the same length, as only the bytes are sent. The image does keep the
// length, so a block of another size counts as changed.
void BitStream::SerializeBytes(uint8_t* bytes, int32_t length) {
  if (length < 0) return;
  if (!HasDelta()) {
    if (m_Reading) {
      if (!m_Stream.ReadBits(bytes, static_cast<uint32_t>(length) * 8u, true)) m_ReadOk = false;
    } else {
      m_Stream.WriteBytes(bytes, static_cast<size_t>(length));
      m_Written = true;
    }
    return;
  }
  std::string previous;
  ReadPreviousBlock(previous);
  if (!m_Reading) {
    const bool same = previous.size() == static_cast<size_t>(length) &&
                      (length == 0 || std::memcmp(previous.data(), bytes, static_cast<size_t>(length)) == 0);
    if (same) {
      m_Stream.Write0();
    } else {
      m_Stream.Write1();
      m_Stream.WriteBytes(bytes, static_cast<size_t>(length));
      m_Written = true;
    }
    StoreNewBlock(bytes, length);
    return;
  }
  bool changed = false;
  if (!m_Stream.ReadBit(changed)) {
    m_ReadOk = false;
    // A shorter previous block fills only its own part: with 4 bytes stored and a length of 10,
    // bytes 4 to 9 keep what the caller had in them.
    const size_t copied = previous.size() < static_cast<size_t>(length) ? previous.size() : static_cast<size_t>(length);
    std::memcpy(bytes, previous.data(), copied);
  } else if (changed) {
    if (!m_Stream.ReadBits(bytes, static_cast<uint32_t>(length) * 8u, true)) m_ReadOk = false;
  } else {
    const size_t copied = previous.size() < static_cast<size_t>(length) ? previous.size() : static_cast<size_t>(length);
    std::memcpy(bytes, previous.data(), copied);
  }
  StoreNewBlock(bytes, length);
}
