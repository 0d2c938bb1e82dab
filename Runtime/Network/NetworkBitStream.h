#pragma once
// The engine's two-way serializer for network payloads over the kit's bit stream. Made for reading or
// for writing, so that one routine (a script's OnSerializeNetworkView, a built-in state packer) serves
// both directions: each Serialize call appends the value or replaces the caller's variable with the
// next one.
//
// With a delta state (a new-state vector given) every value but a bool is preceded by one changed bit;
// an unchanged value costs that bit alone, and the new byte image (one native little-endian slot per
// call, in call order) is written for the next exchange. An unchanged value is stored as the previous
// one, so the writer's image always equals what the reader holds. The previous image is never trusted
// to be long enough: slots past its end read as 0 or empty.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Net/NetBitStream.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

class BitStream {
 public:
  // Strings travel with at most kStringLimit - 1 bytes.
  static constexpr uint32_t kStringLimit = 4096;

  BitStream(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
            int32_t previousSize, bool reading)
      : m_Stream(stream),
        m_PreviousState(previousState),
        m_PreviousSize(previousState != nullptr ? previousSize : 0),
        m_NewState(newState),
        m_Reading(reading) {}
  BitStream(netkit::BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}
  BitStream(const BitStream&) = delete;
  BitStream& operator=(const BitStream&) = delete;

  void Serialize(bool& value);
  void Serialize(char& value);
  void Serialize(int16_t& value);
  void Serialize(int32_t& value);
  void Serialize(float& value, float maxDelta);
  void Serialize(Vector3f& value, float maxDelta);
  void Serialize(Quaternionf& value, float maxDelta);
  void Serialize(NetworkViewID& value);
  void Serialize(std::string& value);
  // A block the caller sized beforehand; its length travels apart.
  void SerializeBytes(uint8_t* bytes, int32_t length);

  bool IsReading() const { return m_Reading; }
  bool IsWriting() const { return !m_Reading; }
  bool IsWritten() const { return m_Written; }
  bool IsReadOk() const { return m_ReadOk; }
  netkit::BitStream& GetStream() { return m_Stream; }

 private:
  bool HasDelta() const { return m_NewState != nullptr; }
  void ReadPrevious(void* out, int32_t size);
  bool ReadPreviousBlock(std::string& out);
  void StoreNew(const void* bytes, int32_t size);
  void StoreNewBlock(const void* bytes, int32_t length);
  // The wire form of a fixed-size value.
  void WriteValue(const char& value) { m_Stream.Write(static_cast<uint8_t>(value)); }
  void WriteValue(const int16_t& value) { m_Stream.Write(value); }
  void WriteValue(const int32_t& value) { m_Stream.Write(value); }
  void WriteValue(const float& value) { m_Stream.Write(value); }
  void WriteValue(const NetworkViewID& value) { value.Write(m_Stream); }
  bool ReadValue(char& value) { return m_Stream.Read(reinterpret_cast<int8_t&>(value)); }
  bool ReadValue(int16_t& value) { return m_Stream.Read(value); }
  bool ReadValue(int32_t& value) { return m_Stream.Read(value); }
  bool ReadValue(float& value) { return m_Stream.Read(value); }
  bool ReadValue(NetworkViewID& value) { return value.Read(m_Stream); }
  template <class T, class Equal>
  void SerializeFixed(T& value, Equal equal);

  netkit::BitStream& m_Stream;
  int32_t m_PreviousReadPosition = 0;
  const uint8_t* m_PreviousState = nullptr;
  int32_t m_PreviousSize = 0;
  std::vector<uint8_t>* m_NewState = nullptr;
  int32_t m_NewWritePosition = 0;
  bool m_Written = false;
  bool m_Reading = false;
  bool m_ReadOk = true;
};
