// The network kit's peers over 127.0.0.1 (ports taken free and read back): connection events, the
// greeting's identities and addresses, delivery order, the refusals (password, no free slot, nobody
// listening, already connected), disconnection notices and remote procedures by name; an owner's wait
// for arrivals, and the acknowledgements that ride on its replies (counted by a relay in between).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "Network/NetTestSupport.h"
#include "Platform/Net/NetPeer.h"

namespace net_kit_peer_test {
namespace {

using net_test::WaitForPacket;

// A peer from CreatePeer has to go back through DestroyPeer, not delete. Held this way, it is also
// returned when an ASSERT leaves a test early.
struct PeerDeleter {
  void operator()(netkit::Peer* peer) const { netkit::DestroyPeer(peer); }
};
using PeerPtr = std::unique_ptr<netkit::Peer, PeerDeleter>;

// The count is the number of incoming connections the peer takes; tests pass 0 for peers that only
// connect out. Port 0 asks the system for a free port, so tests can run side by side.
PeerPtr StartPeer(uint16_t connections) {
  PeerPtr peer(netkit::CreatePeer());
  EXPECT_TRUE(peer->Startup(connections, 0, "127.0.0.1"));
  return peer;
}

// Valid once the peer has started, since the system chose the port.
uint16_t PortOf(const netkit::Peer& peer) { return peer.GetInternalID().port; }

// Connects client to server and waits for both sides' events.
void Connect(netkit::Peer& client, netkit::Peer& server, const char* password = "") {
  // An ASSERT here leaves just this helper; the calling test carries on, with the failure
  // recorded. An empty password gives a length of 0.
  ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), password, static_cast<int>(std::strlen(password))));
  netkit::Packet* accepted = WaitForPacket(client, {netkit::kIDConnectionRequestAccepted});
  ASSERT_NE(accepted, nullptr);
  client.DeallocatePacket(accepted);
  // Both events are taken off the queues here, so a later Receive in a test does not find them in
  // place of its own packets.
  netkit::Packet* incoming = WaitForPacket(server, {netkit::kIDNewIncomingConnection});
  ASSERT_NE(incoming, nullptr);
  server.DeallocatePacket(incoming);
}

// Each side's event must carry the other side's address and identity: the client is told about the
// server, and the server about the client.
TEST(NetKitPeerTest, AConnectionGivesBothSidesTheirEventsIdentitiesAndAddresses) {
  PeerPtr server = StartPeer(4);
  PeerPtr client = StartPeer(0);
  ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
  netkit::Packet* accepted = WaitForPacket(*client, {netkit::kIDConnectionRequestAccepted});
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->systemAddress, server->GetInternalID());
  EXPECT_EQ(accepted->guid, server->GetMyGUID());
  client->DeallocatePacket(accepted);
  netkit::Packet* incoming = WaitForPacket(*server, {netkit::kIDNewIncomingConnection});
  ASSERT_NE(incoming, nullptr);
  EXPECT_EQ(incoming->systemAddress, client->GetInternalID());
  EXPECT_EQ(incoming->guid, client->GetMyGUID());
  server->DeallocatePacket(incoming);

  EXPECT_TRUE(client->IsConnected(server->GetInternalID()));
  EXPECT_EQ(server->GetGuidFromSystemAddress(client->GetInternalID()), client->GetMyGUID());
  // Asked about the unassigned address, a peer answers with its own identity.
  EXPECT_EQ(server->GetGuidFromSystemAddress(netkit::kUnassignedSystemAddress), server->GetMyGUID());
  // The server saw the client's address, and told it.
  EXPECT_EQ(client->GetExternalID(netkit::kUnassignedSystemAddress), client->GetInternalID());
  EXPECT_EQ(server->GetInternalID().ToString(), "127.0.0.1:" + std::to_string(PortOf(*server)));
  EXPECT_EQ(server->GetInternalID().ToString(false), "127.0.0.1");
}

// All 300 messages are sent before the first is read, so many are under way at once. Each carries
// its number, and a lost, doubled or swapped one shows as a mismatch at that index.
TEST(NetKitPeerTest, ReliableOrderedMessagesArriveAllAndInOrder) {
  PeerPtr server = StartPeer(4);
  PeerPtr client = StartPeer(0);
  Connect(*client, *server);
  constexpr int kCount = 300;
  for (int i = 0; i < kCount; ++i) {
    netkit::BitStream stream;
    stream.Write(static_cast<uint8_t>(200));
    stream.Write(static_cast<uint32_t>(i));
    ASSERT_TRUE(client->Send(stream, netkit::kHighPriority, netkit::kReliableOrdered, 0, server->GetInternalID(), false));
  }
  for (int i = 0; i < kCount; ++i) {
    netkit::Packet* packet = WaitForPacket(*server, {200});
    ASSERT_NE(packet, nullptr) << i;
    netkit::BitStream stream(packet->data, packet->length);
    // Steps over the kind byte, 200, to the 32-bit number behind it.
    stream.IgnoreBits(8);
    uint32_t number = 0;
    ASSERT_TRUE(stream.Read(number));
    EXPECT_EQ(number, static_cast<uint32_t>(i));
    EXPECT_EQ(packet->systemAddress, client->GetInternalID());
    server->DeallocatePacket(packet);
  }
}

// The last argument of Send changes what the address means: with true it is the one peer to leave
// out, with false it is the single receiver.
TEST(NetKitPeerTest, ABroadcastSkipsTheTargetAndASendToAStrangerIsRefused) {
  PeerPtr server = StartPeer(4);
  PeerPtr first = StartPeer(0);
  PeerPtr second = StartPeer(0);
  Connect(*first, *server);
  Connect(*second, *server);
  const uint8_t message[] = {201, 7};
  ASSERT_TRUE(server->Send(message, 2, netkit::kHighPriority, netkit::kReliableOrdered, 0, first->GetInternalID(), true));
  netkit::Packet* got = WaitForPacket(*second, {201});
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->length, 2u);
  second->DeallocatePacket(got);
  // Looked at once the second peer has its copy, and without a further wait.
  EXPECT_EQ(first->Receive(), nullptr);
  netkit::SystemAddress stranger;
  // A well-formed address that nobody has connected from. Send answers false straight away, with
  // no packet to wait for.
  ASSERT_TRUE(stranger.FromString("127.0.0.1:9"));
  EXPECT_FALSE(server->Send(message, 2, netkit::kHighPriority, netkit::kReliableOrdered, 0, stranger, false));
}

// Each case runs with new peers, so a password or a taken slot does not carry over to the next.
TEST(NetKitPeerTest, RefusedConnectionsReportTheirReasons) {
  struct Case {
    const char* name;
    const char* serverPassword;
    const char* clientPassword;
    uint16_t connections;
    bool fillFirst;
    uint8_t expected;
  };
  const Case cases[] = {
      {"wrong password", "secret", "guess", 4, false, netkit::kIDInvalidPassword},
      {"no password given", "secret", "", 4, false, netkit::kIDInvalidPassword},
      {"right password", "secret", "secret", 4, false, netkit::kIDConnectionRequestAccepted},
      {"no free slot", "", "", 1, true, netkit::kIDNoFreeIncomingConnections},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerPtr server = StartPeer(c.connections);
    server->SetIncomingPassword(c.serverPassword, static_cast<int>(std::strlen(c.serverPassword)));
    PeerPtr filler = StartPeer(0);
    // With one slot in all, the filler's connection leaves none for the client. The filler lives
    // to the end of the loop body, so the slot stays taken while the client tries.
    if (c.fillFirst) Connect(*filler, *server);
    PeerPtr client = StartPeer(0);
    // True even in the cases that end in a refusal: it says that the attempt has begun. The
    // outcome comes later as a packet.
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), c.clientPassword,
                                static_cast<int>(std::strlen(c.clientPassword))));
    // Waits for every outcome a case may have, not just the expected one, so a wrong answer fails
    // on its kind byte at once and not as a time-out.
    netkit::Packet* outcome =
        WaitForPacket(*client, {netkit::kIDInvalidPassword, netkit::kIDNoFreeIncomingConnections,
                                netkit::kIDConnectionRequestAccepted, netkit::kIDConnectionAttemptFailed});
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->data[0], c.expected);
    client->DeallocatePacket(outcome);
  }
}

TEST(NetKitPeerTest, NobodyListeningFailsTheAttemptAndASecondConnectSaysAlreadyConnected) {
  // Starting a peer and shutting it down gives a port that was free a moment ago and that nobody
  // listens on now.
  PeerPtr gone = StartPeer(1);
  const uint16_t port = PortOf(*gone);
  gone->Shutdown(0);
  PeerPtr client = StartPeer(0);
  ASSERT_TRUE(client->Connect("127.0.0.1", port, nullptr, 0, 2, 100));
  netkit::Packet* failed = WaitForPacket(*client, {netkit::kIDConnectionAttemptFailed});
  ASSERT_NE(failed, nullptr);
  client->DeallocatePacket(failed);

  // The same client goes on after its failed attempt, which must not keep it from connecting
  // elsewhere.
  PeerPtr server = StartPeer(2);
  Connect(*client, *server);
  // Connecting again to the same server is no error of the call either: it returns true, and the
  // answer arrives as an event.
  ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
  netkit::Packet* again = WaitForPacket(*client, {netkit::kIDAlreadyConnected});
  ASSERT_NE(again, nullptr);
  client->DeallocatePacket(again);
}

TEST(NetKitPeerTest, AShutdownIsHeardAsADisconnectionAndAClosedConnectionIsSilentOnItsSide) {
  PeerPtr server = StartPeer(4);
  PeerPtr client = StartPeer(0);
  Connect(*client, *server);
  // Read while the client is still running, for comparison with the notice after it has shut down.
  const netkit::SystemAddress clientAddress = client->GetInternalID();
  client->Shutdown(500);
  // A lost connection is accepted by the wait too, so that a shutdown without a notice fails on
  // the kind byte below.
  netkit::Packet* notice = WaitForPacket(*server, {netkit::kIDDisconnectionNotification, netkit::kIDConnectionLost});
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->data[0], netkit::kIDDisconnectionNotification);
  EXPECT_EQ(notice->systemAddress, clientAddress);
  server->DeallocatePacket(notice);

  PeerPtr other = StartPeer(0);
  Connect(*other, *server);
  // The true asks for a notice to the other side. The server itself gets no event from its own
  // call; it sees the result in IsConnected, which must be false afterwards.
  server->CloseConnection(other->GetInternalID(), true);
  netkit::Packet* closed = WaitForPacket(*other, {netkit::kIDDisconnectionNotification, netkit::kIDConnectionLost});
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->data[0], netkit::kIDDisconnectionNotification);
  other->DeallocatePacket(closed);
  EXPECT_FALSE(server->IsConnected(other->GetInternalID()));
}

TEST(NetKitPeerTest, ARemoteProcedureRunsByNameWithItsBitsAndSendTime) {
  PeerPtr server = StartPeer(4);
  PeerPtr client = StartPeer(0);
  Connect(*client, *server);
  std::vector<uint8_t> bits;
  uint32_t bitCount = 0;
  uint64_t stamp = 0;
  netkit::SystemAddress sender;
  // Runs when the test calls DispatchRPC, not when the packet arrives, so the variables it fills
  // are written on the test's own thread.
  server->RegisterRPC("Hop", [&](const netkit::RPCParameters& call) {
    // Bits are rounded up to whole bytes, (11 + 7) / 8 = 2. They are copied because the checks
    // come after the packet has been freed.
    bits.assign(call.input, call.input + (call.numberOfBitsOfData + 7) / 8);
    bitCount = call.numberOfBitsOfData;
    stamp = call.remoteTimestamp;
    sender = call.sender;
  });
  const uint8_t arguments[] = {0xA5, 0xE0};  // 11 bits: 10100101 111
  const uint64_t sendTime = 123456789;
  ASSERT_TRUE(client->CallRPC("Hop", arguments, 11, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                              server->GetInternalID(), false, &sendTime));
  // A call with a send time starts with the timestamp's kind byte and eight bytes of time, which
  // puts the call's own kind byte at index 1 + 8 = 9.
  netkit::Packet* call = WaitForPacket(*server, {netkit::kIDTimestamp, netkit::kIDRPC});
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->data[9], netkit::kIDRPC);
  EXPECT_EQ(server->DispatchRPC(call->data, call->length, call->systemAddress), nullptr);
  server->DeallocatePacket(call);
  EXPECT_EQ(bitCount, 11u);
  ASSERT_EQ(bits.size(), 2u);
  EXPECT_EQ(bits[0], 0xA5);
  // Of the second byte just the upper three bits were sent, 8 + 3 = 11, so the mask leaves out the
  // other five, whose content is not promised.
  EXPECT_EQ(bits[1] & 0xE0, 0xE0);
  EXPECT_EQ(stamp, sendTime);
  EXPECT_EQ(sender, client->GetInternalID());

  // Without a send time the packet starts directly with the call's kind byte. Sending works for a
  // name nobody knows; the receiver finds that out when it dispatches.
  ASSERT_TRUE(client->CallRPC("Nobody", nullptr, 0, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                              server->GetInternalID(), false, nullptr));
  netkit::Packet* unknown = WaitForPacket(*server, {netkit::kIDRPC});
  ASSERT_NE(unknown, nullptr);
  const char* error = server->DispatchRPC(unknown->data, unknown->length, unknown->systemAddress);
  // Null means success, so this must hold before the text is compared.
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error, "RPC Nobody is not registered");
  // Cut short: an error, no call.
  EXPECT_NE(server->DispatchRPC(unknown->data, 3, unknown->systemAddress), nullptr);
  server->DeallocatePacket(unknown);
}

TEST(NetKitPeerTest, AnOwnersWaitEndsWithWhatArrivesOrWhenItsTimeIsUp) {
  PeerPtr server = StartPeer(4);
  PeerPtr client = StartPeer(0);
  Connect(*client, *server);
  // Connect has taken both events, so nothing is waiting and the wait should last its full 30 ms.
  // A steady clock keeps a change of the system time out of the measurement.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(server->WaitForArrival(30));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30));
  EXPECT_EQ(server->Receive(), nullptr);

  // A message sent while the owner sleeps, from another thread; then the client's going.
  const uint8_t message[] = {202, 1};
  std::thread sender([&] {
    client->Send(message, 2, netkit::kHighPriority, netkit::kReliableOrdered, 0, server->GetInternalID(), false);
  });
  const bool arrived = server->WaitForArrival(net_test::kDeadlineMS);
  // Joined before the assertion: should that fail and leave the test, destroying a thread that is
  // still joinable would end the whole program.
  sender.join();
  ASSERT_TRUE(arrived);
  netkit::Packet* got = server->Receive();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->data[0], 202);
  server->DeallocatePacket(got);

  client->Shutdown(500);
  netkit::Packet* notice = nullptr;
  // An arrival need not yield a packet, so a null from Receive starts another wait. The end time
  // is checked between waits, and a wait begun just before it may still last its full length, so
  // the loop can take up to twice the deadline.
  for (const uint64_t end = netkit::GetTimeMS() + net_test::kDeadlineMS; notice == nullptr && netkit::GetTimeMS() < end;)
    if (server->WaitForArrival(net_test::kDeadlineMS)) notice = server->Receive();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->data[0], netkit::kIDDisconnectionNotification);
  server->DeallocatePacket(notice);
}

// Forwards datagrams between a client (which connects to the relay's front port) and a server, counting
// each direction.
class CountingRelay {
 public:
  // Both sockets are bound and the server's address is filled in before the thread starts, because
  // Run reads them without a lock.
  explicit CountingRelay(uint16_t serverPort) {
    m_Front = Bound(&m_FrontAddress);
    m_Back = Bound(&m_BackAddress);
    m_Server.sin_family = AF_INET;
    m_Server.sin_port = htons(serverPort);
    inet_pton(AF_INET, "127.0.0.1", &m_Server.sin_addr);
    m_Thread = std::thread([this] { Run(); });
  }
  // The order matters: the thread is stopped and joined first, as it may be polling the two
  // sockets, and only then are they closed. The join waits at most about one poll time-out when no
  // traffic comes.
  ~CountingRelay() {
    m_Stop.store(true);
    m_Thread.join();
    close(m_Front);
    close(m_Back);
  }
  uint16_t Port() const { return ntohs(m_FrontAddress.sin_port); }
  int ToServer() const { return m_ToServer.load(); }
  int ToClient() const { return m_ToClient.load(); }

 private:
  // Binds to port 0 and has getsockname write the chosen port back into the caller's address. It
  // stays in network byte order there, which is why Port() converts it.
  static int Bound(sockaddr_in* address) {
    const int handle = socket(AF_INET, SOCK_DGRAM, 0);
    address->sin_family = AF_INET;
    address->sin_port = 0;
    inet_pton(AF_INET, "127.0.0.1", &address->sin_addr);
    bind(handle, reinterpret_cast<sockaddr*>(address), sizeof(*address));
    socklen_t length = sizeof(*address);
    getsockname(handle, reinterpret_cast<sockaddr*>(address), &length);
    return handle;
  }
  // Serves one client at a time: replies go to whoever sent last to the front. The server sees the
  // back socket's address as its client, and the client sees the front as its server, so neither
  // knows the other's true address.
  void Run() {
    uint8_t buffer[4096];
    sockaddr_in client{};
    while (!m_Stop.load()) {
      pollfd watch[2] = {{m_Front, POLLIN, 0}, {m_Back, POLLIN, 0}};
      if (poll(watch, 2, 5) <= 0) continue;  // the time-out only lets the thread see m_Stop
      if (watch[0].revents & POLLIN) {
        socklen_t length = sizeof(client);
        const ssize_t got = recvfrom(m_Front, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&client), &length);
        if (got > 0) {
          // Counted before it is passed on, so by the time the receiver has the datagram the count
          // includes it.
          ++m_ToServer;
          sendto(m_Back, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&m_Server), sizeof(m_Server));
        }
      }
      if (watch[1].revents & POLLIN) {
        const ssize_t got = recv(m_Back, buffer, sizeof(buffer), 0);
        // A port of 0 means that no client has been heard from yet, so there is nowhere to send
        // the datagram; it is neither counted nor forwarded.
        if (got > 0 && client.sin_port != 0) {
          ++m_ToClient;
          sendto(m_Front, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&client), sizeof(client));
        }
      }
    }
  }

  int m_Front = -1, m_Back = -1;
  sockaddr_in m_FrontAddress{}, m_BackAddress{}, m_Server{};
  // The flag and the counters are shared between the relay's thread and the test, hence atomic.
  std::atomic<bool> m_Stop{false};
  std::atomic<int> m_ToServer{0}, m_ToClient{0};
  std::thread m_Thread;
};

// Returns the next message of kind 203, which the caller frees, or null once the deadline has
// passed. Other packets are freed on the way. It sleeps in WaitForArrival for up to 100 ms at a
// time and so looks at the deadline regularly.
netkit::Packet* WaitForData(netkit::Peer& peer) {
  for (const uint64_t end = netkit::GetTimeMS() + net_test::kDeadlineMS; netkit::GetTimeMS() < end;) {
    if (!peer.WaitForArrival(100)) continue;
    while (netkit::Packet* packet = peer.Receive()) {
      if (packet->data[0] == 203) return packet;
      peer.DeallocatePacket(packet);
    }
  }
  return nullptr;
}

TEST(NetKitPeerTest, AReplyCarriesTheAcknowledgementOfWhatItAnswersAndAnUnansweredMessageIsStillAcknowledged) {
  PeerPtr server = StartPeer(4);
  PeerPtr client = StartPeer(0);
  CountingRelay relay(PortOf(*server));
  ASSERT_TRUE(client->Connect("127.0.0.1", relay.Port(), nullptr, 0));
  netkit::Packet* accepted = WaitForPacket(*client, {netkit::kIDConnectionRequestAccepted});
  ASSERT_NE(accepted, nullptr);
  const netkit::SystemAddress serverSeen = accepted->systemAddress;  // the relay's front
  client->DeallocatePacket(accepted);
  netkit::Packet* incoming = WaitForPacket(*server, {netkit::kIDNewIncomingConnection});
  ASSERT_NE(incoming, nullptr);
  const netkit::SystemAddress clientSeen = incoming->systemAddress;
  server->DeallocatePacket(incoming);

  // Exchanges of a message and its answer, each reliable: a message, with the acknowledgement of the
  // answer before it, and an answer with the acknowledgement of the message; an acknowledgement of its
  // own for each would make four datagrams an exchange.
  constexpr int kExchanges = 100;
  // Taken after both connection events, so that the greeting's datagrams stay out of the sum as
  // far as they have passed by then.
  const int toServerBefore = relay.ToServer(), toClientBefore = relay.ToClient();
  const uint8_t message[] = {203, 0};
  // Strictly in turn: the next message goes out when the answer to the last one is in, so either
  // side has something to send soon after each arrival, and the acknowledgement can ride on it.
  for (int i = 0; i < kExchanges; ++i) {
    ASSERT_TRUE(client->Send(message, 2, netkit::kHighPriority, netkit::kReliableOrdered, 0, serverSeen, false));
    netkit::Packet* asked = WaitForData(*server);
    ASSERT_NE(asked, nullptr) << i;
    server->DeallocatePacket(asked);
    ASSERT_TRUE(server->Send(message, 2, netkit::kHighPriority, netkit::kReliableOrdered, 0, clientSeen, false));
    netkit::Packet* answer = WaitForData(*client);
    ASSERT_NE(answer, nullptr) << i;
    client->DeallocatePacket(answer);
  }
  const int datagrams = relay.ToServer() - toServerBefore + relay.ToClient() - toClientBefore;
  // Room for resends and pings on a loaded machine; acknowledgements of their own reach four an exchange.
  EXPECT_GE(datagrams, 2 * kExchanges);
  // For 100 exchanges the ideal is 200 datagrams, a message and an answer each. Separate
  // acknowledgements would make 400, so a limit of 300 tells the two apart with room on both
  // sides.
  EXPECT_LT(datagrams, 3 * kExchanges);

  // A message the server takes and never answers: its acknowledgement still goes, by itself.
  const int toClient = relay.ToClient();
  ASSERT_TRUE(client->Send(message, 2, netkit::kHighPriority, netkit::kReliableOrdered, 0, serverSeen, false));
  netkit::Packet* unanswered = WaitForData(*server);
  ASSERT_NE(unanswered, nullptr);
  server->DeallocatePacket(unanswered);
  // The server sends no message of its own here, so the count can rise only by a datagram the kit
  // sends by itself.
  EXPECT_TRUE(net_test::WaitUntil([&] { return relay.ToClient() > toClient; }));
}

TEST(NetKitTypesTest, TextsOfAddressesAndIdentities) {
  EXPECT_EQ(netkit::kUnassignedSystemAddress.ToString(), "UNASSIGNED_SYSTEM_ADDRESS");
  EXPECT_EQ(netkit::kUnassignedGUID.ToString(), "UNASSIGNED_RAKNET_GUID");
  EXPECT_EQ(netkit::NetGUID{1234567890123ull}.ToString(), "1234567890123");
  netkit::SystemAddress address;
  // The port does not fit in 16 bits, whose largest value is 65535; it must be refused and not cut
  // to size.
  EXPECT_FALSE(address.FromString("127.0.0.1:70000"));
  EXPECT_FALSE(address.FromString("not an address"));
  ASSERT_TRUE(address.FromString("10.1.2.3:4567"));
  EXPECT_EQ(address.ToString(), "10.1.2.3:4567");
  // The first part of the address is the highest byte: 10, 1, 2, 3 become 0A, 01, 02, 03, whatever
  // the byte order of the machine.
  EXPECT_EQ(address.HostOrderAddress(), 0x0A010203u);
  netkit::SystemAddress samePlace = address;
  samePlace.systemIndex = 9;
  EXPECT_EQ(samePlace, address);  // the index takes no part
}

}  // namespace
}  // namespace net_kit_peer_test
