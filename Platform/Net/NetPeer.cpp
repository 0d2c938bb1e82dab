#include "Platform/Net/NetPeer.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace netkit {

std::string SystemAddress::ToString(bool withPort) const {
  if (IsUnassigned()) return "UNASSIGNED_SYSTEM_ADDRESS";
  char text[32];
  in_addr address{};
  address.s_addr = binaryAddress;
  inet_ntop(AF_INET, &address, text, sizeof(text));
  std::string result(text);
  if (withPort) result += ":" + std::to_string(port);
  return result;
}

bool SystemAddress::FromString(const char* text) {
  if (text == nullptr) return false;
  std::string host(text);
  int newPort = -1;
  const size_t colon = host.find(':');
  if (colon != std::string::npos) {
    char* end = nullptr;
    const long value = std::strtol(host.c_str() + colon + 1, &end, 10);
    if (end == host.c_str() + colon + 1 || *end != '\0' || value < 0 || value > 65535) return false;
    newPort = static_cast<int>(value);
    host.resize(colon);
  }
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  binaryAddress = address.s_addr;
  if (newPort >= 0) port = static_cast<uint16_t>(newPort);
  return true;
}

SystemAddress SystemAddress::FromHost(uint32_t hostOrderAddress, uint16_t hostPort) {
  SystemAddress address;
  address.binaryAddress = htonl(hostOrderAddress);
  address.port = hostPort;
  return address;
}

uint32_t SystemAddress::HostOrderAddress() const { return ntohl(binaryAddress); }

std::string NetGUID::ToString() const {
  if (*this == kUnassignedGUID) return "UNASSIGNED_RAKNET_GUID";
  return std::to_string(g);
}

uint64_t GetTimeMS() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void SleepMS(uint32_t milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

// The connection's channels: one per kind of delivery, and the kit's own for the greeting.
constexpr uint8_t kChannelReliableOrdered = 0;
constexpr uint8_t kChannelReliable = 1;
constexpr uint8_t kChannelUnreliable = 2;
constexpr uint8_t kChannelControl = 3;
constexpr size_t kChannelCount = 4;

// The greeting on the control channel: the caller names itself and its password; the accepting side
// answers with its own name and the caller's address as it sees it, or refuses with a reason.
constexpr uint8_t kControlHello = 1;
constexpr uint8_t kControlWelcome = 2;
constexpr uint8_t kControlRefused = 3;

// The disconnection's data: 1 when a system closes on purpose, so the other side can tell 19 from 20.
constexpr enet_uint32 kDisconnectNotified = 1;

// Outgoing connections beside the incoming ones a peer accepts.
constexpr size_t kOutgoingSlots = 8;

// A bound socket sleeps at most this long between looks at its connections' timers.
constexpr enet_uint32 kServiceWaitMS = 5;

// The service thread leaves the socket to an owner that polled it this recently. Were both at it, every
// datagram would wake the thread as well, the two would take the host from each other, and an
// acknowledgement the thread sent at once would travel as a datagram of its own instead of riding on the
// owner's answer: twice the datagrams, each waking the other side's thread in turn.
constexpr auto kOwnerPollingWindow = std::chrono::milliseconds(2);

struct Link {
  SystemAddress address;
  NetGUID guid;
  bool initiated = false;
  bool established = false;
  bool refused = false;
  std::string password;  // what an outgoing connection presents
};

std::once_flag gENetInit;

// Set while an owner thread services its host. ENet hands every datagram it reads to the host's
// intercept before handling it, and a service that reads one whose handling left an event in place
// returns at once, before it sends what the handling queued (the acknowledgements). The mark is such an
// event: the datagram is handled as ever, and the owner's service returns with the acknowledgement still
// queued (ServiceOneForOwnerLocked). Other services (the service thread's, the shut-down's) are left
// alone and acknowledge at once.
thread_local bool tOwnerServicing = false;
// The mark is no member of the event type's enumeration, so it is written and read as the type's bytes:
// an enumeration value outside its members' range is no value of the type.
constexpr unsigned kDatagramTaken = 0x7f;
static_assert(sizeof(ENetEventType) == sizeof(unsigned), "the event type is stored as an unsigned int");

bool IsDatagramTaken(const ENetEvent& event) {
  unsigned type = 0;
  std::memcpy(&type, &event.type, sizeof(type));
  return type == kDatagramTaken;
}

int ENET_CALLBACK TakeDatagramFirst(ENetHost*, ENetEvent* event) {
  if (tOwnerServicing && event != nullptr && event->type == ENET_EVENT_TYPE_NONE)
    std::memcpy(&event->type, &kDatagramTaken, sizeof(kDatagramTaken));
  return 0;  // ENet handles the datagram itself
}

SystemAddress AddressOf(const ENetAddress& address) {
  SystemAddress result;
  result.binaryAddress = address.host;
  result.port = address.port;
  return result;
}

NetGUID RandomGUID() {
  std::random_device device;
  std::mt19937_64 engine((static_cast<uint64_t>(device()) << 32) ^ device() ^ GetTimeMS());
  NetGUID guid;
  do guid.g = engine();
  while (guid == kUnassignedGUID);
  return guid;
}

Packet* NewPacket(const SystemAddress& sender, const NetGUID& guid, const uint8_t* data, uint32_t length) {
  auto* storage = new uint8_t[sizeof(Packet) + length + 1];
  auto* packet = new (storage) Packet;
  packet->systemAddress = sender;
  packet->guid = guid;
  packet->length = length;
  packet->bitSize = length * 8;
  packet->data = storage + sizeof(Packet);
  if (length > 0) std::memcpy(packet->data, data, length);
  packet->data[length] = 0;
  return packet;
}

Packet* NewEventPacket(const SystemAddress& sender, const NetGUID& guid, uint8_t id) {
  return NewPacket(sender, guid, &id, 1);
}

void FreePacket(Packet* packet) {
  if (packet == nullptr) return;
  packet->~Packet();
  delete[] reinterpret_cast<uint8_t*>(packet);
}

class ENetPeerImpl final : public Peer {
 public:
  ENetPeerImpl() : m_GUID(RandomGUID()) {
    std::call_once(gENetInit, [] { enet_initialize(); });
  }
  ~ENetPeerImpl() override { Shutdown(0, 0, kLowPriority); }

  using Peer::Send;

  bool Startup(uint16_t maxConnections, uint16_t port, const char* bindAddress) override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    if (m_Host != nullptr) return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindAddress != nullptr && bindAddress[0] != '\0' && enet_address_set_host_ip(&address, bindAddress) != 0)
      return false;
    m_Host = enet_host_create(&address, maxConnections + kOutgoingSlots, kChannelCount, 0, 0);
    if (m_Host == nullptr) return false;
    m_Host->intercept = &TakeDatagramFirst;
    ENetAddress bound{};
    enet_socket_get_address(m_Host->socket, &bound);
    m_Bound = AddressOf(bound);
    if (m_Bound.binaryAddress == ENET_HOST_ANY) m_Bound.binaryAddress = htonl(INADDR_LOOPBACK);
    m_MaxIncoming = maxConnections;
    m_Running.store(true);
    m_Service = std::thread([this] { ServiceLoop(); });
    return true;
  }

  bool IsActive() const override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    return m_Host != nullptr;
  }

  void Shutdown(uint32_t blockMilliseconds, uint8_t, int) override {
    m_Running.store(false);
    if (m_Service.joinable()) m_Service.join();
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    if (m_Host == nullptr) return;
    if (blockMilliseconds > 0) {
      bool any = false;
      for (size_t i = 0; i < m_Host->peerCount; ++i) {
        ENetPeer& peer = m_Host->peers[i];
        if (peer.state == ENET_PEER_STATE_CONNECTED) {
          enet_peer_disconnect(&peer, kDisconnectNotified);
          any = true;
        }
      }
      const uint64_t end = GetTimeMS() + blockMilliseconds;
      ENetEvent event;
      while (any && GetTimeMS() < end) {
        const int result = enet_host_service(m_Host, &event, 1);
        if (result < 0) break;
        if (result > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        any = false;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
          if (m_Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED) any = true;
      }
    }
    for (size_t i = 0; i < m_Host->peerCount; ++i) {
      ENetPeer& peer = m_Host->peers[i];
      delete static_cast<Link*>(peer.data);
      peer.data = nullptr;
      if (peer.state != ENET_PEER_STATE_DISCONNECTED) enet_peer_reset(&peer);
    }
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Bound = kUnassignedSystemAddress;
    m_External = kUnassignedSystemAddress;
    std::lock_guard<std::mutex> queueLock(m_QueueMutex);
    for (Packet* packet : m_Queue) FreePacket(packet);
    m_Queue.clear();
  }

  bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned attempts,
               unsigned attemptIntervalMs) override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    if (m_Host == nullptr || host == nullptr) return false;
    ENetAddress address{};
    address.port = port;
    if (enet_address_set_host_ip(&address, host) != 0 && enet_address_set_host(&address, host) != 0) return false;
    if (ENetPeer* existing = FindPeerLocked(AddressOf(address), false)) {
      Link* link = static_cast<Link*>(existing->data);
      Enqueue(NewEventPacket(link->address, link->guid, kIDAlreadyConnected));
      return true;
    }
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
    if (peer == nullptr) return false;
    auto* link = new Link;
    link->address = AddressOf(address);
    link->initiated = true;
    if (password != nullptr && passwordLength > 0) link->password.assign(password, static_cast<size_t>(passwordLength));
    peer->data = link;
    const enet_uint32 total = static_cast<enet_uint32>(attempts == 0 ? 1 : attempts) * attemptIntervalMs;
    enet_peer_timeout(peer, 0, total, total);
    enet_host_flush(m_Host);
    return true;
  }

  void CloseConnection(const SystemAddress& target, bool notify, uint8_t, int) override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    if (m_Host == nullptr) return;
    ENetPeer* peer = FindPeerLocked(target, false);
    if (peer == nullptr) return;
    // Closing on purpose: no event for it reaches this side's owner.
    delete static_cast<Link*>(peer->data);
    peer->data = nullptr;
    if (notify) {
      enet_peer_disconnect_later(peer, kDisconnectNotified);
      enet_host_flush(m_Host);
    } else {
      enet_peer_reset(peer);
    }
  }

  bool IsConnected(const SystemAddress& target) const override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    return m_Host != nullptr && FindPeerLocked(target, true) != nullptr;
  }

  int GetConnectionCount() const override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    if (m_Host == nullptr) return 0;
    int count = 0;
    for (size_t i = 0; i < m_Host->peerCount; ++i) {
      const Link* link = static_cast<const Link*>(m_Host->peers[i].data);
      if (link != nullptr && link->established) ++count;
    }
    return count;
  }

  bool Send(const uint8_t* data, uint32_t length, int, int reliability, uint8_t, const SystemAddress& target,
            bool broadcast) override {
    if (data == nullptr || length == 0) return false;
    uint8_t channel = kChannelUnreliable;
    enet_uint32 flags = 0;
    switch (reliability) {
      case kReliableOrdered:
        channel = kChannelReliableOrdered;
        flags = ENET_PACKET_FLAG_RELIABLE;
        break;
      case kReliable:
      case kReliableSequenced:
        channel = kChannelReliable;
        flags = ENET_PACKET_FLAG_RELIABLE;
        break;
      case kUnreliable:
        flags = ENET_PACKET_FLAG_UNSEQUENCED;
        break;
      default:
        break;
    }
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    if (m_Host == nullptr) return false;
    bool sent = false;
    if (!broadcast) {
      ENetPeer* peer = FindPeerLocked(target, true);
      if (peer == nullptr) return false;
      ENetPacket* packet = enet_packet_create(data, length, flags);
      if (packet == nullptr) return false;
      sent = enet_peer_send(peer, channel, packet) == 0;
      if (!sent) enet_packet_destroy(packet);
    } else {
      ENetPacket* packet = enet_packet_create(data, length, flags);
      if (packet == nullptr) return false;
      for (size_t i = 0; i < m_Host->peerCount; ++i) {
        ENetPeer& peer = m_Host->peers[i];
        const Link* link = static_cast<const Link*>(peer.data);
        if (peer.state != ENET_PEER_STATE_CONNECTED || link == nullptr || !link->established) continue;
        if (link->address == target) continue;
        if (enet_peer_send(&peer, channel, packet) == 0) sent = true;
      }
      if (packet->referenceCount == 0) enet_packet_destroy(packet);
    }
    enet_host_flush(m_Host);
    return sent;
  }

  Packet* Receive() override {
    for (Plugin* plugin : m_Plugins) plugin->Update();
    for (;;) {
      Packet* packet = nullptr;
      if (QueueEmpty()) ServiceFromOwner();
      {
        std::lock_guard<std::mutex> queueLock(m_QueueMutex);
        if (m_Queue.empty()) return nullptr;
        packet = m_Queue.front();
        m_Queue.pop_front();
      }
      bool consumed = false;
      for (Plugin* plugin : m_Plugins)
        if (plugin->OnReceive(*packet)) {
          consumed = true;
          break;
        }
      if (!consumed) return packet;
      FreePacket(packet);
    }
  }

  void DeallocatePacket(Packet* packet) override { FreePacket(packet); }

  // The owner watches the socket itself while the service thread keeps off it: a datagram wakes the
  // owner straight from the kernel, and no second thread wakes for it or takes the host from it.
  bool WaitForArrival(uint32_t milliseconds) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    m_OwnerWaiting.fetch_add(1);
    bool arrived = false;
    // The first look takes only what the host holds already: the socket is asked by the wait below,
    // which returns at once when something is there.
    bool readSocket = false;
    for (;;) {
      int socket = -1;
      {
        // Taken outright, not tried: a service the thread began before it saw the owner waiting ends
        // first, and what it queued is seen below.
        std::lock_guard<std::mutex> hostLock(m_HostMutex);
        if (m_Host == nullptr) break;
        ENetEvent event;
        if (readSocket) {
          while (QueueEmpty() && ServiceOneForOwnerLocked()) {
          }
        } else {
          while (QueueEmpty() && enet_host_check_events(m_Host, &event) > 0) HandleEventLocked(event);
        }
        if (!QueueEmpty()) {
          arrived = true;
          break;
        }
        // What this side owes (acknowledgements it held back for a reply) goes before it sleeps.
        enet_host_flush(m_Host);
        socket = m_Host->socket;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      // The host's timers (resends, pings, time-outs) are looked at again at least this often.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      pollfd watch{socket, POLLIN, 0};
      poll(&watch, 1, static_cast<int>(std::min<long long>(left, kServiceWaitMS)));
      readSocket = true;
    }
    m_LastOwnerPoll.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    m_OwnerWaiting.fetch_sub(1);
    return arrived;
  }

  void RegisterRPC(const char* name, RPCHandler handler) override {
    if (name == nullptr) return;
    std::lock_guard<std::mutex> lock(m_RPCMutex);
    m_RPCs[name] = std::move(handler);
  }

  void UnregisterRPC(const char* name) override {
    if (name == nullptr) return;
    std::lock_guard<std::mutex> lock(m_RPCMutex);
    m_RPCs.erase(name);
  }

  bool CallRPC(const char* name, const uint8_t* bits, uint32_t bitCount, int priority, int reliability,
               uint8_t orderingChannel, const SystemAddress& target, bool broadcast,
               const uint64_t* sendTime) override {
    if (name == nullptr) return false;
    BitStream stream;
    WriteCall(stream, name, bits, bitCount, sendTime);
    return Send(stream, priority, reliability, orderingChannel, target, broadcast);
  }

  bool CallRPCThroughProxy(const char* name, const uint8_t* bits, uint32_t bitCount, int priority, int reliability,
                           uint8_t orderingChannel, const SystemAddress& proxy, const SystemAddress& finalTarget,
                           const uint64_t* sendTime) override {
    if (name == nullptr) return false;
    BitStream stream;
    stream.Write(kIDProxyRelay);
    stream.Write(~finalTarget.binaryAddress);
    stream.Write(finalTarget.port);
    WriteCall(stream, name, bits, bitCount, sendTime);
    return Send(stream, priority, reliability, orderingChannel, proxy, false);
  }

  const char* DispatchRPC(const uint8_t* data, uint32_t length, const SystemAddress& sender) override {
    if (data == nullptr || length == 0) return "RPC packet is empty";
    BitStream stream(data, length);
    uint64_t sendTime = 0;
    uint8_t id = 0;
    stream.Read(id);
    if (id == kIDTimestamp) {
      if (!stream.Read(sendTime) || !stream.Read(id)) return "RPC packet is too short";
    }
    if (id != kIDRPC) return "Packet is not an RPC call";
    char name[kRPCNameLimit];
    uint32_t bitCount = 0;
    if (!string_coder::Decode(name, kRPCNameLimit, stream, nullptr) || !stream.Read(bitCount) ||
        bitCount > stream.GetNumberOfUnreadBits())
      return "RPC packet is damaged";
    std::vector<uint8_t> bits((bitCount + 7) / 8 + 1, 0);
    stream.ReadBits(bits.data(), bitCount, false);
    RPCHandler handler;
    {
      std::lock_guard<std::mutex> lock(m_RPCMutex);
      auto found = m_RPCs.find(name);
      if (found == m_RPCs.end()) {
        m_RPCError = std::string("RPC ") + name + " is not registered";
        return m_RPCError.c_str();
      }
      handler = found->second;
    }
    RPCParameters parameters;
    parameters.input = bits.data();
    parameters.numberOfBitsOfData = bitCount;
    parameters.sender = sender;
    parameters.remoteTimestamp = sendTime;
    parameters.functionName = name;
    parameters.recipient = this;
    handler(parameters);
    return nullptr;
  }

  void SetIncomingPassword(const char* password, int length) override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    if (password == nullptr || length <= 0)
      m_IncomingPassword.clear();
    else
      m_IncomingPassword.assign(password, static_cast<size_t>(length));
  }

  std::string GetIncomingPassword() const override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    return m_IncomingPassword;
  }

  // Connections are not encrypted: there is nothing to switch off.
  void DisableSecurity() override {}

  void SetOccasionalPing(bool on) override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    m_OccasionalPing = on;
  }
  bool GetOccasionalPing() const override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    return m_OccasionalPing;
  }

  int GetAveragePing(const SystemAddress& target) const override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    if (m_Host == nullptr) return -1;
    const ENetPeer* peer = FindPeerLocked(target, true);
    return peer != nullptr ? static_cast<int>(peer->roundTripTime) : -1;
  }

  SystemAddress GetInternalID() const override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    return m_Bound;
  }

  SystemAddress GetExternalID(const SystemAddress&) const override {
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    return m_External;
  }

  NetGUID GetGuidFromSystemAddress(const SystemAddress& address) const override {
    if (address.IsUnassigned()) return m_GUID;
    std::lock_guard<std::mutex> hostLock(m_HostMutex);
    if (m_Host == nullptr) return kUnassignedGUID;
    const ENetPeer* peer = FindPeerLocked(address, true);
    return peer != nullptr ? static_cast<const Link*>(peer->data)->guid : kUnassignedGUID;
  }

  NetGUID GetMyGUID() const override { return m_GUID; }

  void AttachPlugin(Plugin& plugin) override {
    for (Plugin* attached : m_Plugins)
      if (attached == &plugin) return;
    m_Plugins.push_back(&plugin);
    plugin.OnAttach(*this);
  }

  void DetachPlugin(Plugin& plugin) override {
    for (auto it = m_Plugins.begin(); it != m_Plugins.end(); ++it) {
      if (*it != &plugin) continue;
      m_Plugins.erase(it);
      plugin.OnDetach(*this);
      return;
    }
  }

 private:
  static constexpr uint32_t kRPCNameLimit = 256;
  static constexpr uint8_t kIDProxyRelay = 134;

  static void WriteCall(BitStream& stream, const char* name, const uint8_t* bits, uint32_t bitCount,
                        const uint64_t* sendTime) {
    if (sendTime != nullptr) {
      stream.Write(static_cast<uint8_t>(kIDTimestamp));
      stream.Write(*sendTime);
    }
    stream.Write(static_cast<uint8_t>(kIDRPC));
    string_coder::Encode(name, std::strlen(name), kRPCNameLimit, stream);
    stream.Write(bitCount);
    if (bitCount > 0) stream.WriteBits(bits, bitCount, false);
  }

  ENetPeer* FindPeerLocked(const SystemAddress& address, bool establishedOnly) const {
    for (size_t i = 0; i < m_Host->peerCount; ++i) {
      ENetPeer& peer = m_Host->peers[i];
      const Link* link = static_cast<const Link*>(peer.data);
      if (link == nullptr || link->address != address) continue;
      if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE) continue;
      if (establishedOnly && !link->established) continue;
      return &peer;
    }
    return nullptr;
  }

  void Enqueue(Packet* packet) {
    std::lock_guard<std::mutex> queueLock(m_QueueMutex);
    m_Queue.push_back(packet);
  }

  void SendControl(ENetPeer* peer, const BitStream& stream) {
    ENetPacket* packet = enet_packet_create(stream.GetData(), stream.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(peer, kChannelControl, packet) != 0) enet_packet_destroy(packet);
  }

  void Refuse(ENetPeer* peer, Link* link, uint8_t reason) {
    BitStream answer;
    answer.Write(kControlRefused);
    answer.Write(reason);
    SendControl(peer, answer);
    link->refused = true;
    enet_peer_disconnect_later(peer, 0);
  }

  void HandleControl(ENetPeer* peer, Link* link, const uint8_t* data, size_t length) {
    BitStream stream(data, length);
    uint8_t kind = 0;
    if (!stream.Read(kind)) return;
    if (kind == kControlHello && !link->initiated && !link->established && !link->refused) {
      uint64_t guid = 0;
      uint16_t passwordLength = 0;
      if (!stream.Read(guid) || !stream.Read(passwordLength) || stream.GetNumberOfUnreadBits() < passwordLength * 8u)
        return;
      std::string password(passwordLength, '\0');
      stream.ReadBytes(reinterpret_cast<uint8_t*>(password.data()), passwordLength);
      if (!m_IncomingPassword.empty() && password != m_IncomingPassword) return Refuse(peer, link, kIDInvalidPassword);
      int incoming = 0;
      for (size_t i = 0; i < m_Host->peerCount; ++i) {
        const Link* other = static_cast<const Link*>(m_Host->peers[i].data);
        if (other != nullptr && other->established && !other->initiated) ++incoming;
      }
      if (incoming >= m_MaxIncoming) return Refuse(peer, link, kIDNoFreeIncomingConnections);
      link->guid.g = guid;
      link->established = true;
      if (m_OccasionalPing) enet_peer_ping_interval(peer, kOccasionalPingIntervalMS);
      BitStream answer;
      answer.Write(kControlWelcome);
      answer.Write(m_GUID.g);
      answer.Write(static_cast<uint32_t>(ntohl(peer->address.host)));
      answer.Write(static_cast<uint16_t>(peer->address.port));
      SendControl(peer, answer);
      Enqueue(NewEventPacket(link->address, link->guid, kIDNewIncomingConnection));
    } else if (kind == kControlWelcome && link->initiated && !link->established) {
      uint64_t guid = 0;
      uint32_t seenAddress = 0;
      uint16_t seenPort = 0;
      if (!stream.Read(guid) || !stream.Read(seenAddress) || !stream.Read(seenPort)) return;
      link->guid.g = guid;
      link->established = true;
      m_External = SystemAddress::FromHost(seenAddress, seenPort);
      enet_peer_timeout(peer, 0, 0, 0);
      if (m_OccasionalPing) enet_peer_ping_interval(peer, kOccasionalPingIntervalMS);
      Enqueue(NewEventPacket(link->address, link->guid, kIDConnectionRequestAccepted));
    } else if (kind == kControlRefused && link->initiated && !link->established) {
      uint8_t reason = 0;
      if (!stream.Read(reason)) return;
      if (reason != kIDInvalidPassword && reason != kIDNoFreeIncomingConnections) reason = kIDConnectionAttemptFailed;
      link->refused = true;
      Enqueue(NewEventPacket(link->address, link->guid, reason));
    }
  }

  void HandleEventLocked(const ENetEvent& event) {
    ENetPeer* peer = event.peer;
    Link* link = static_cast<Link*>(peer->data);
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        if (link == nullptr) {
          link = new Link;
          link->address = AddressOf(peer->address);
          peer->data = link;
        }
        if (link->initiated) {
          BitStream hello;
          hello.Write(kControlHello);
          hello.Write(m_GUID.g);
          hello.Write(static_cast<uint16_t>(link->password.size()));
          hello.WriteBytes(reinterpret_cast<const uint8_t*>(link->password.data()), link->password.size());
          SendControl(peer, hello);
        }
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        if (link == nullptr) break;
        if (link->established)
          Enqueue(NewEventPacket(link->address, link->guid,
                                 event.data == kDisconnectNotified ? kIDDisconnectionNotification : kIDConnectionLost));
        else if (link->initiated && !link->refused)
          Enqueue(NewEventPacket(link->address, link->guid, kIDConnectionAttemptFailed));
        delete link;
        peer->data = nullptr;
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        if (link != nullptr) {
          if (event.channelID == kChannelControl)
            HandleControl(peer, link, event.packet->data, event.packet->dataLength);
          else if (link->established && event.packet->dataLength > 0)
            Enqueue(NewPacket(link->address, link->guid, event.packet->data,
                              static_cast<uint32_t>(event.packet->dataLength)));
        }
        enet_packet_destroy(event.packet);
        break;
      }
      default:
        break;
    }
  }

  bool QueueEmpty() {
    std::lock_guard<std::mutex> queueLock(m_QueueMutex);
    return m_Queue.empty();
  }

  // An owner that asks with nothing queued takes what has arrived itself, unless the service thread is
  // at it: a reply then costs no wait for that thread to wake.
  void ServiceFromOwner() {
    m_LastOwnerPoll.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    std::unique_lock<std::mutex> hostLock(m_HostMutex, std::try_to_lock);
    if (!hostLock.owns_lock() || m_Host == nullptr) return;
    ServiceOneForOwnerLocked();
  }

  // The owner's look at the host: the datagrams that have arrived, one at a time, until one brings an
  // event, which is handled. Each datagram ends the host's service before the host answers it (see
  // TakeDatagramFirst), so the acknowledgement of what arrived rides on the owner's reply, sent with
  // its next Send, instead of travelling as a datagram of its own and waking the other side twice. An
  // owner that does not reply sends it at its next look, which the host's service begins with.
  bool ServiceOneForOwnerLocked() {
    ENetEvent event;
    bool handled = false;
    tOwnerServicing = true;
    // A look ends after as many datagrams as one service of the host reads at most, even while more
    // keep coming.
    for (int datagrams = 0; !handled && datagrams < 256 && enet_host_service(m_Host, &event, 0) > 0; ++datagrams) {
      if (IsDatagramTaken(event) && enet_host_check_events(m_Host, &event) <= 0) continue;
      tOwnerServicing = false;
      HandleEventLocked(event);
      handled = true;
    }
    tOwnerServicing = false;
    return handled;
  }

  void ServiceLoop() {
    bool resumed = false;
    while (m_Running.load()) {
      if (m_OwnerWaiting.load() > 0) {
        std::this_thread::sleep_for(kOwnerPollingWindow);
        resumed = true;
        continue;
      }
      const auto sinceOwner = std::chrono::steady_clock::now().time_since_epoch() -
                              std::chrono::steady_clock::duration(m_LastOwnerPoll.load(std::memory_order_relaxed));
      if (sinceOwner < kOwnerPollingWindow) {
        std::this_thread::sleep_for(kOwnerPollingWindow - sinceOwner);
        resumed = true;
        continue;
      }
      // Back from the owner's turn, what it left (an acknowledgement it did not answer, a timer) goes
      // first; then the socket is watched again.
      if (!resumed) {
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        // The socket stays open while this thread runs: Shutdown stops it first.
        enet_socket_wait(m_Host->socket, &condition, kServiceWaitMS);
      }
      resumed = false;
      std::lock_guard<std::mutex> hostLock(m_HostMutex);
      // An owner that began waiting since the look above takes what comes itself.
      if (m_OwnerWaiting.load() > 0) continue;
      ENetEvent event;
      while (enet_host_service(m_Host, &event, 0) > 0) HandleEventLocked(event);
    }
  }

  const NetGUID m_GUID;
  mutable std::mutex m_HostMutex;  // the ENet host and its peers, the password, the addresses
  ENetHost* m_Host = nullptr;
  SystemAddress m_Bound;
  SystemAddress m_External;
  int m_MaxIncoming = 0;
  std::string m_IncomingPassword;
  bool m_OccasionalPing = false;
  std::atomic<bool> m_Running{false};
  std::thread m_Service;
  // When the owner last polled, in steady-clock ticks.
  std::atomic<std::chrono::steady_clock::rep> m_LastOwnerPoll{0};
  // Owner threads in WaitForArrival, watching the socket themselves.
  std::atomic<int> m_OwnerWaiting{0};

  std::mutex m_QueueMutex;
  std::deque<Packet*> m_Queue;

  std::mutex m_RPCMutex;
  std::map<std::string, RPCHandler> m_RPCs;
  std::string m_RPCError;

  std::vector<Plugin*> m_Plugins;  // owner thread only
};

}  // namespace

Peer* CreatePeer() { return new ENetPeerImpl; }
void DestroyPeer(Peer* peer) { delete peer; }

}  // namespace netkit
