#pragma once
// The network kit's peer: one UDP endpoint that accepts and opens connections and carries messages over
// them, reliable and ordered, reliable, or unreliable and sequenced (the newest wins). Made by
// CreatePeer over ENet; a service thread of its own takes datagrams off the socket as they come and
// queues the packets, which the owner takes off with Receive on its own thread. Every operation is
// safe from any thread; a peer is used by one owner thread in practice.
//
// Connection events arrive as packets whose first byte says what happened (NetTypes.h): 14 our
// connection was accepted, 15 our attempt failed, 16 we were already connected, 17 a new incoming
// connection, 18 the remote system is full, 19 a system disconnected, 20 a connection was lost, 23 the
// password was refused.
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Net/NetBitStream.h"
#include "Platform/Net/NetTypes.h"

namespace netkit {

class Peer;

// What a registered remote procedure gets.
struct RPCParameters {
  const uint8_t* input = nullptr;  // the argument bits, from the first byte's top bit
  uint32_t numberOfBitsOfData = 0;
  SystemAddress sender;
  uint64_t remoteTimestamp = 0;  // 0 when the call carried no send time
  const char* functionName = nullptr;
  Peer* recipient = nullptr;
};
using RPCHandler = std::function<void(const RPCParameters&)>;

// Something that rides on a peer: it sees every packet before the owner does, on the owner's thread,
// and may keep it (true: consumed, the owner does not get it).
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual void OnAttach(Peer& peer) { (void)peer; }
  virtual void OnDetach(Peer& peer) { (void)peer; }
  virtual void Update() {}
  virtual bool OnReceive(Packet& packet) {
    (void)packet;
    return false;
  }
};

class Peer {
 public:
  virtual ~Peer() = default;

  // Binds bindAddress:port (null or "" for every interface; port 0 takes a free one) and accepts up to
  // maxConnections incoming connections. False when bound already or when the socket cannot be made.
  virtual bool Startup(uint16_t maxConnections, uint16_t port, const char* bindAddress) = 0;
  virtual bool IsActive() const = 0;
  // Closes every connection, telling the remote systems and waiting up to blockMilliseconds for them
  // to hear it, then releases the socket. Queued packets are dropped.
  virtual void Shutdown(uint32_t blockMilliseconds, uint8_t orderingChannel = 0, int priority = kLowPriority) = 0;

  // Starts a connection; the outcome arrives as a packet. Attempts are made attempts times,
  // attemptIntervalMs apart, before 15. False when the peer is not active or the host does not resolve.
  virtual bool Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                       unsigned attempts = 12, unsigned attemptIntervalMs = 500) = 0;
  virtual void CloseConnection(const SystemAddress& target, bool notify, uint8_t orderingChannel = 0,
                               int priority = kLowPriority) = 0;
  virtual bool IsConnected(const SystemAddress& target) const = 0;
  virtual int GetConnectionCount() const = 0;

  // Queues the bytes for the target (or, with broadcast, for every connected system but the target).
  // False when nothing could be queued.
  virtual bool Send(const uint8_t* data, uint32_t length, int priority, int reliability, uint8_t orderingChannel,
                    const SystemAddress& target, bool broadcast) = 0;
  bool Send(const BitStream& stream, int priority, int reliability, uint8_t orderingChannel,
            const SystemAddress& target, bool broadcast) {
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, orderingChannel, target,
                broadcast);
  }
  // The next packet, or null. RPC packets (11, also behind the send time 27) come up like any other:
  // the owner hands them to DispatchRPC.
  virtual Packet* Receive() = 0;
  virtual void DeallocatePacket(Packet* packet) = 0;
  // Sleeps the calling owner until something arrives for Receive (a packet, a connection event) or
  // milliseconds have passed; true when something did (a plug-in may still keep it). For an owner with
  // nothing to do until the next packet: the kernel wakes it on arrival, where a polling owner that
  // lost its core to another program would learn of the packet only when it got one back.
  virtual bool WaitForArrival(uint32_t milliseconds) = 0;

  // Remote procedures by name. A call goes as 11, the name and the argument bits, with the send time 27
  // in front when given.
  virtual void RegisterRPC(const char* name, RPCHandler handler) = 0;
  virtual void UnregisterRPC(const char* name) = 0;
  virtual bool CallRPC(const char* name, const uint8_t* bits, uint32_t bitCount, int priority, int reliability,
                       uint8_t orderingChannel, const SystemAddress& target, bool broadcast,
                       const uint64_t* sendTime) = 0;
  // The same call for a system behind a proxy: sent to the proxy as the relay identifier 134, the final
  // target's address with every bit inverted and its port, then the call as above.
  virtual bool CallRPCThroughProxy(const char* name, const uint8_t* bits, uint32_t bitCount, int priority,
                                   int reliability, uint8_t orderingChannel, const SystemAddress& proxy,
                                   const SystemAddress& finalTarget, const uint64_t* sendTime) = 0;
  // Runs the procedure an RPC packet names; the error text when it is damaged or names no registered
  // procedure, else null.
  virtual const char* DispatchRPC(const uint8_t* data, uint32_t length, const SystemAddress& sender) = 0;

  // An incoming connection must bring these bytes; empty accepts any.
  virtual void SetIncomingPassword(const char* password, int length) = 0;
  virtual std::string GetIncomingPassword() const = 0;
  virtual void DisableSecurity() = 0;
  // Each connected system is pinged every 5000 ms while on.
  virtual void SetOccasionalPing(bool on) = 0;
  virtual bool GetOccasionalPing() const = 0;
  // The round trip to a connected system in milliseconds, -1 when not connected.
  virtual int GetAveragePing(const SystemAddress& target) const = 0;

  // The bound address (127.0.0.1 when bound to every interface), unassigned when not active.
  virtual SystemAddress GetInternalID() const = 0;
  // This system as the target, or the first connected system, sees it; unassigned before any connection.
  virtual SystemAddress GetExternalID(const SystemAddress& target) const = 0;
  // The identity of a connected system; this peer's own for the unassigned address.
  virtual NetGUID GetGuidFromSystemAddress(const SystemAddress& address) const = 0;
  virtual NetGUID GetMyGUID() const = 0;

  virtual void AttachPlugin(Plugin& plugin) = 0;
  virtual void DetachPlugin(Plugin& plugin) = 0;
};

Peer* CreatePeer();
void DestroyPeer(Peer* peer);

// Milliseconds on the system's monotonic clock, the same in every process of the machine.
uint64_t GetTimeMS();
void SleepMS(uint32_t milliseconds);

// How often each connected system is pinged while occasional pings are on.
inline constexpr int kOccasionalPingIntervalMS = 5000;

}  // namespace netkit
