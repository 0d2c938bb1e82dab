#pragma once
// The network kit's plain types: a system's address and identity, the message identifiers the kit and
// its users share, and the send options. The kit includes no engine code.
#include <cstdint>
#include <string>

namespace netkit {

// An IPv4 address and port. The address is kept as it travels (network byte order in memory); the
// index is the kit's own slot number and takes no part in comparisons.
struct SystemAddress {
  uint32_t binaryAddress = 0xFFFFFFFFu;
  uint16_t port = 0xFFFF;
  uint16_t systemIndex = 0xFFFF;

  bool operator==(const SystemAddress& other) const {
    return binaryAddress == other.binaryAddress && port == other.port;
  }
  bool operator!=(const SystemAddress& other) const { return !(*this == other); }
  bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }

  // The dotted address, with ":" and the port when asked; "UNASSIGNED_SYSTEM_ADDRESS" when unassigned.
  std::string ToString(bool withPort = true) const;
  // Parses "a.b.c.d" or "a.b.c.d:port" (the port keeps its value without one); false leaves it unchanged.
  bool FromString(const char* text);
  // From a host-order address and port.
  static SystemAddress FromHost(uint32_t hostOrderAddress, uint16_t port);
  uint32_t HostOrderAddress() const;
};

inline constexpr SystemAddress kUnassignedSystemAddress{};

// A system's identity for the whole life of its peer: 64 random bits.
struct NetGUID {
  uint64_t g = ~uint64_t{0};
  bool operator==(const NetGUID& other) const { return g == other.g; }
  bool operator!=(const NetGUID& other) const { return g != other.g; }
  // Decimal, or "UNASSIGNED_RAKNET_GUID" for the unassigned identity.
  std::string ToString() const;
};

inline constexpr NetGUID kUnassignedGUID{};

// The message identifiers: the first byte of every packet the kit hands up.
enum MessageID : uint8_t {
  kIDConnectedPing = 0,
  kIDUnconnectedPing = 1,
  kIDRPC = 11,
  kIDConnectionRequestAccepted = 14,
  kIDConnectionAttemptFailed = 15,
  kIDAlreadyConnected = 16,
  kIDNewIncomingConnection = 17,
  kIDNoFreeIncomingConnections = 18,
  kIDDisconnectionNotification = 19,
  kIDConnectionLost = 20,
  kIDRSAPublicKeyMismatch = 21,
  kIDConnectionBanned = 22,
  kIDInvalidPassword = 23,
  kIDModifiedPacket = 26,
  kIDTimestamp = 27,
  kIDPong = 28,
  kIDNatPunchthroughRequest = 68,
  kIDNatTargetNotConnected = 69,
  kIDNatTargetUnresponsive = 71,
  kIDNatPunchthroughFailed = 73,
  kIDNatPunchthroughSucceeded = 74,
  kIDNatTypeDetectionRequest = 107,
  kIDNatTypeDetectionResult = 108,
  kIDUserPacketEnum = 127,
};

enum PacketPriority : int {
  kSystemPriority = 0,
  kHighPriority = 1,
  kMediumPriority = 2,
  kLowPriority = 3,
};

enum PacketReliability : int {
  kUnreliable = 0,
  kUnreliableSequenced = 1,
  kReliable = 2,
  kReliableOrdered = 3,
  kReliableSequenced = 4,
};

// One message received: the sender, its identity and the bytes, the first of which is the message
// identifier. Given back to the peer that made it.
struct Packet {
  SystemAddress systemAddress;
  NetGUID guid;
  uint32_t length = 0;
  uint32_t bitSize = 0;
  uint8_t* data = nullptr;
};

}  // namespace netkit
