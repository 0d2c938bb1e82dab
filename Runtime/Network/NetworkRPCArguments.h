#pragma once
// The arguments of a remote procedure call as they travel, read apart from the scripting layer: each by
// its parameter's kind, value types in their managed layout, texts and arrays as their bytes. The
// invocation (NetworkRPCInvoke.cpp) turns them into the method's arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Net/NetBitStream.h"

enum class RPCArgumentKind : uint8_t {
  kUnsupported,
  kBool,
  kByte,
  kInt,
  kFloat,
  kString,
  kPlayer,
  kViewID,
  kVector3,
  kQuaternion,
  kMessageInfo,
};

struct RPCArgumentType {
  RPCArgumentKind kind = RPCArgumentKind::kUnsupported;
  bool array = false;  // a one-dimensional array of the kind
};

struct RPCArgumentValue {
  // A value type's bytes in its managed layout: a bool's one byte, 32-bit numbers, a view ID as its
  // number, level prefix and type, a vector's or quaternion's floats. The message info is left to the
  // caller: it travels as nothing.
  alignas(8) uint8_t value[16] = {};
  // A text that decoded; null (false) for one that did not, which does not fail the call.
  bool hasText = false;
  std::string text;
  // An array's elements in the element's managed layout.
  int32_t count = 0;
  std::vector<uint8_t> elements;
};

// The size of an array element of the kind, 0 for the kinds whose arrays do not travel. A text has no
// fixed size: only an empty text array decodes.
int RPCArrayElementSize(RPCArgumentKind kind);
bool IsSupportedRPCArrayElement(RPCArgumentKind kind);

// Reads one value per type in order. False when a type does not travel (the later ones are still read)
// or when the bits run out before the arguments do: an array's count is checked against what is left.
bool ReadRPCArguments(const std::vector<RPCArgumentType>& types, netkit::BitStream& stream,
                      std::vector<RPCArgumentValue>& values);
