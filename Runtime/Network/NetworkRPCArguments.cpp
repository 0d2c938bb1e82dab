/*
 * Turns the bits of a received call into one plain value per parameter, without creating any
 * managed object. ReadRPCArguments walks the parameter types in order; single values are read by
 * ReadValue through a reading wrapper, arrays as a 32-bit count followed by raw element bytes
 * taken from the stream itself. Both advance the same stream, so each argument must use up exactly
 * the bits it was sent with, or all later ones are misread.
 */
#include "Runtime/Network/NetworkRPCArguments.h"

#include <cstring>

#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Network/NetworkViewID.h"

namespace {

constexpr uint32_t kRPCStringLimit = 4096;

template <class T>
void Store(RPCArgumentValue& value, const T& from) {
  // The slot has 16 bytes; a quaternion's four floats fill it exactly.
  static_assert(sizeof(T) <= sizeof(value.value), "a value fits its slot");
  std::memcpy(value.value, &from, sizeof(T));
}

// False when the kind does not travel.
bool ReadValue(RPCArgumentKind kind, ::BitStream& reader, RPCArgumentValue& value) {
  switch (kind) {
    case RPCArgumentKind::kBool: {
      bool flag = false;
      reader.Serialize(flag);
      Store(value, static_cast<uint8_t>(flag ? 1 : 0));
      return true;
    }
    // A player travels as its 32-bit index, so it is read like an int.
    case RPCArgumentKind::kInt:
    case RPCArgumentKind::kPlayer: {
      int32_t number = 0;
      reader.Serialize(number);
      Store(value, number);
      return true;
    }
    case RPCArgumentKind::kFloat: {
      float number = 0.0f;
      reader.Serialize(number, 0.0f);
      Store(value, number);
      return true;
    }
    case RPCArgumentKind::kString: {
      std::vector<char> text(kRPCStringLimit, '\0');
      uint32_t length = 0;
      value.hasText = netkit::string_coder::Decode(text.data(), kRPCStringLimit, reader.GetStream(), &length);
      // The decoded length ends the text, not a terminator, so zero bytes inside it are kept.
      if (value.hasText) value.text.assign(text.data(), length);
      return true;
    }
    case RPCArgumentKind::kViewID: {
      NetworkViewID id;
      reader.Serialize(id);
      const int32_t fields[3] = {static_cast<int32_t>(id.m_ID), static_cast<int32_t>(id.m_LevelPrefix), id.m_Type};
      Store(value, fields);
      return true;
    }
    case RPCArgumentKind::kVector3: {
      Vector3f vector;
      reader.Serialize(vector, 0.0f);
      const float fields[3] = {vector.x, vector.y, vector.z};
      Store(value, fields);
      return true;
    }
    case RPCArgumentKind::kQuaternion: {
      Quaternionf rotation;
      reader.Serialize(rotation, 0.0f);
      const float fields[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
      Store(value, fields);
      return true;
    }
    // Takes no bits; the invocation fills it in from the call itself.
    case RPCArgumentKind::kMessageInfo:
      return true;
    // A single byte ends here as well: bytes are read only as array elements.
    default:
      return false;
  }
}

}  // namespace

int RPCArrayElementSize(RPCArgumentKind kind) {
  switch (kind) {
    case RPCArgumentKind::kBool:
    case RPCArgumentKind::kByte:
      return 1;
    case RPCArgumentKind::kInt:
    case RPCArgumentKind::kFloat:
    case RPCArgumentKind::kPlayer:
      return 4;
    case RPCArgumentKind::kViewID:
    case RPCArgumentKind::kVector3:
      return 12;
    case RPCArgumentKind::kQuaternion:
      return 16;
    default:
      return 0;
  }
}

bool IsSupportedRPCArrayElement(RPCArgumentKind kind) {
  // Text must be named apart, because its element size is 0 like that of the kinds that do not
  // travel.
  return kind == RPCArgumentKind::kString || RPCArrayElementSize(kind) > 0;
}

bool ReadRPCArguments(const std::vector<RPCArgumentType>& types, netkit::BitStream& stream,
                      std::vector<RPCArgumentValue>& values) {
  values.assign(types.size(), RPCArgumentValue());
  ::BitStream reader(stream, true);
  bool matched = true;
  bool fits = true;
  for (size_t i = 0; i < types.size(); ++i) {
    const RPCArgumentType& type = types[i];
    RPCArgumentValue& value = values[i];
    if (!type.array) {
      if (!ReadValue(type.kind, reader, value)) matched = false;
      continue;
    }
    if (!IsSupportedRPCArrayElement(type.kind)) {
      matched = false;
      continue;
    }
    int32_t count = 0;
    reader.Serialize(count);
    const int size = RPCArrayElementSize(type.kind);
    // The count comes from the wire: the elements must be in what is left before any memory is given.
    const uint64_t bytes = count > 0 ? static_cast<uint64_t>(count) * static_cast<uint64_t>(size) : 0;
    // A count of 100 vectors means 1200 bytes, so at least 9600 bits must be left. The product is
    // formed in 64 bits, where even the largest count times 16 bytes times 8 does not overflow.
    if (!reader.IsReadOk() || count < 0 || bytes * 8 > stream.GetNumberOfUnreadBits() ||
        (type.kind == RPCArgumentKind::kString && count != 0)) {
      fits = false;
      continue;
    }
    value.count = count;
    value.elements.resize(static_cast<size_t>(bytes));
    if (bytes > 0) stream.ReadBytes(value.elements.data(), static_cast<size_t>(bytes));
  }
  return matched && fits && reader.IsReadOk();
}
