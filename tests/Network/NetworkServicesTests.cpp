// The outside services against test peers of our own on 127.0.0.1 speaking their messages over the
// network kit, each on a free port in place of its default: a server relayed by a proxy (136 both
// ways, 135 in with a player's handshake, a timestamped state and an unknown message, 134 out), the
// punch-through request to a facilitator and its results 69, 71, 73 and 74, and the connection
// tester's type answers, its reachability answer and its time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Network/NetTestSupport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkNAT.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

namespace network_services_test {
namespace {

using net_test::WaitUntil;

// A service's side: a bare kit peer that accepts connections on a free port.
struct ServicePeer {
  netkit::Peer* peer = netkit::CreatePeer();
  ServicePeer() { EXPECT_TRUE(peer->Startup(4, 0, "127.0.0.1")); }
  ~ServicePeer() { netkit::DestroyPeer(peer); }
  netkit::SystemAddress Address() const { return peer->GetInternalID(); }
  void Send(const netkit::BitStream& stream, const netkit::SystemAddress& to) {
    EXPECT_TRUE(peer->Send(stream, netkit::kHighPriority, netkit::kReliableOrdered, 0, to, false));
  }
};

class NetworkServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Manager = static_cast<NetworkManager*>(
        ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
    m_Manager->Reset();
    SetManagerInContext(kManagerSlotNetworkManager, m_Manager);
  }
  void TearDown() override {
    m_Manager->Disconnect(0, true);
    SetManagerInContext(kManagerSlotNetworkManager, nullptr);
    DestroySingleObject(m_Manager);
  }

  // The next message of the service's peer with the identifier, the manager running meanwhile.
  netkit::Packet* Expect(ServicePeer& service, uint8_t identifier) {
    netkit::Packet* found = nullptr;
    WaitUntil([&] {
      m_Manager->Update();
      while (netkit::Packet* packet = service.peer->Receive()) {
        if (packet->length > 0 && packet->data[0] == identifier) {
          found = packet;
          return true;
        }
        service.peer->DeallocatePacket(packet);
      }
      return false;
    });
    return found;
  }

  NetworkManager* m_Manager = nullptr;
};

TEST_F(NetworkServicesTest, AServerBehindTheProxyGetsItsRelayPortAndTakesARelayedPlayerThroughIt) {
  ServicePeer proxy;
  ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
  m_Manager->SetProxy(true, proxy.Address(), "");
  m_Manager->SetDebugLevel(2);
  ASSERT_TRUE(m_Manager->GetPeer()->Connect("127.0.0.1", proxy.Address().port, nullptr, 0));
  // The server's init to the proxy: 136 and version 1.
  netkit::Packet* init = Expect(proxy, kProxyServerReply);
  ASSERT_NE(init, nullptr);
  const netkit::SystemAddress server = init->systemAddress;
  {
    netkit::BitStream stream(init->data, init->length);
    stream.IgnoreBits(8);
    int32_t version = 0;
    EXPECT_TRUE(stream.Read(version));
    EXPECT_EQ(version, 1);
  }
  proxy.peer->DeallocatePacket(init);
  netkit::BitStream answer;
  answer.Write(static_cast<uint8_t>(kProxyServerReply));
  answer.Write(static_cast<int32_t>(3));
  answer.Write(static_cast<uint16_t>(4321));
  proxy.Send(answer, server);
  EXPECT_TRUE(WaitUntil([&] {
    m_Manager->Update();
    return m_Manager->GetRelayPort() == 4321;
  }));

  // A client's init as the proxy relays it: 135, the client's inverted address and port, then 131 with
  // the proxy's version and the client's protocol version.
  const netkit::SystemAddress client = netkit::SystemAddress::FromHost(0x0A000005u, 6000);
  auto relayed = [&](const std::vector<uint8_t>& inner) {
    netkit::BitStream message;
    message.Write(static_cast<uint8_t>(kProxyRelayed));
    message.Write(~client.binaryAddress);
    message.Write(client.port);
    message.WriteBytes(inner.data(), inner.size());
    return message;
  };
  proxy.Send(relayed({kClientInit, 0, 0, 0, 2, 0, 0, 0, 1}), server);
  netkit::Packet* reply = Expect(proxy, kProxyMessage);
  ASSERT_NE(reply, nullptr);
  {
    netkit::BitStream stream(reply->data, reply->length);
    stream.IgnoreBits(8);
    uint32_t inverted = 0;
    uint16_t port = 0;
    uint8_t inner = 0;
    int32_t version = 0, serverIndex = -1, playerIndex = -1;
    stream.Read(inverted);
    stream.Read(port);
    stream.Read(inner);
    stream.Read(version);
    stream.Read(serverIndex);
    stream.Read(playerIndex);
    EXPECT_EQ(~inverted, client.binaryAddress);
    EXPECT_EQ(port, client.port);
    EXPECT_EQ(inner, kPlayerIDAndBatches);
    EXPECT_EQ(serverIndex, 0);
    EXPECT_EQ(playerIndex, 1);
  }
  proxy.peer->DeallocatePacket(reply);
  ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
  EXPECT_TRUE(m_Manager->GetPlayers()[0].relayed);
  EXPECT_EQ(m_Manager->GetPlayers()[0].playerAddress, client);

  // A timestamped state dispatches on the identifier after the time; an unknown one is reported.
  LogCapture log;
  std::vector<uint8_t> timed = {netkit::kIDTimestamp, 0, 0, 0, 0, 0, 0, 1, 0, kStateUpdate, 0x00, 0x09};
  proxy.Send(relayed(timed), server);
  proxy.Send(relayed({99}), server);
  EXPECT_TRUE(WaitUntil([&] {
    m_Manager->Update();
    return log.Contains("Unhandled relayed message 99 from");
  }));
  EXPECT_TRUE(log.Contains("State update from client 10.0.0.5:6000, through proxy"));
}

TEST_F(NetworkServicesTest, AClientAsksTheFacilitatorForItsTargetAndFollowsASuccessfulPunchThrough) {
  ServicePeer facilitator;
  m_Manager->SetFacilitatorAddress(facilitator.Address());
  netkit::NetGUID target;
  target.g = 77;
  m_Manager->AttachNATClient(target);
  ASSERT_TRUE(m_Manager->GetPeer()->Startup(0, 0, "127.0.0.1"));
  ASSERT_TRUE(m_Manager->GetPeer()->Connect("127.0.0.1", facilitator.Address().port, nullptr, 0));
  netkit::Packet* request = Expect(facilitator, netkit::kIDNatPunchthroughRequest);
  ASSERT_NE(request, nullptr);
  netkit::BitStream stream(request->data, request->length);
  stream.IgnoreBits(8);
  uint64_t guid = 0;
  EXPECT_TRUE(stream.Read(guid));
  EXPECT_EQ(guid, 77u);
  const netkit::SystemAddress client = request->systemAddress;
  facilitator.peer->DeallocatePacket(request);
  // The punch-through made: the client takes the sender for its server and connects to it.
  netkit::BitStream done;
  done.Write(static_cast<uint8_t>(netkit::kIDNatPunchthroughSucceeded));
  done.Write(static_cast<uint8_t>(1));
  facilitator.Send(done, client);
  EXPECT_TRUE(WaitUntil([&] {
    m_Manager->Update();
    return m_Manager->GetServerAddress() == facilitator.Address();
  }));
}

TEST_F(NetworkServicesTest, ThePunchThroughResultsAreReportedByTheirKind) {
  m_Manager->SetDebugLevel(1);
  struct Case {
    std::vector<uint8_t> bytes;
    const char* logged;
  };
  const Case cases[] = {
      {{netkit::kIDNatTargetNotConnected, 0, 0, 0, 0, 0, 0, 0, 77}, "NAT target 77 not connected to NAT facilitator 127.0.0.1:4000"},
      {{netkit::kIDNatTargetUnresponsive, 0, 0, 0, 0, 0, 0, 0, 77}, "Connection to target 77 lost"},
      {{netkit::kIDNatPunchthroughFailed, 0x80}, "Initiating NAT punchthrough attempt to target 9 failed"},
      {{netkit::kIDNatPunchthroughFailed, 0x00}, "Receiving NAT punchthrough attempt from target 9 failed"},
      // Without its bit: the receiving side's failure.
      {{netkit::kIDNatPunchthroughFailed}, "Receiving NAT punchthrough attempt from target 9 failed"},
      {{netkit::kIDNatPunchthroughSucceeded, 0}, "Successfully accepted NAT punchthrough connection from 127.0.0.1:4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    std::vector<uint8_t> bytes = c.bytes;
    netkit::Packet packet;
    packet.systemAddress = netkit::SystemAddress::FromHost(0x7F000001u, 4000);
    packet.guid.g = 9;
    packet.data = bytes.data();
    packet.length = static_cast<uint32_t>(bytes.size());
    LogCapture log;
    m_Manager->ProcessForeignPacket(packet);
    EXPECT_TRUE(log.Contains(c.logged)) << log.All();
  }
}

TEST_F(NetworkServicesTest, TheTestersTypeAnswerGivesTheStatusOfItsKindAndAReachabilityAnswerGivesThree) {
  ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
  struct Case {
    int32_t mode;
    uint8_t type;  // the type of a 108 answer; 254 answers the reachability request
    int32_t status;
  };
  const Case cases[] = {{1, 0, 2}, {1, 1, 7}, {1, 2, 8}, {1, 3, 5}, {1, 4, 6}, {1, 9, -2}, {2, 254, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    ServicePeer tester;
    LogCapture log;
    ASSERT_TRUE(m_Manager->StartConnectionTest(c.mode, tester.Address(), 1e9));
    netkit::Packet* request = Expect(tester, c.mode == 1 ? netkit::kIDNatTypeDetectionRequest : 253);
    ASSERT_NE(request, nullptr);
    netkit::BitStream stream(request->data, request->length);
    stream.IgnoreBits(8);
    netkit::BitStream answer;
    if (c.mode == 1) {
      EXPECT_TRUE(stream.ReadBit());
      answer.Write(static_cast<uint8_t>(netkit::kIDNatTypeDetectionResult));
      answer.Write(c.type);
    } else {
      int32_t port = 0;
      EXPECT_TRUE(stream.Read(port));
      EXPECT_EQ(port, m_Manager->GetLocalPort());
      answer.Write(static_cast<uint8_t>(254));
    }
    const netkit::SystemAddress from = request->systemAddress;
    tester.peer->DeallocatePacket(request);
    tester.Send(answer, from);
    EXPECT_TRUE(WaitUntil([&] {
      m_Manager->Update();
      return m_Manager->GetTestStatus() != -1 && m_Manager->GetConnectionTester()->GetMode() == 0;
    }));
    EXPECT_EQ(m_Manager->GetTestStatus(), c.status);
    EXPECT_EQ(log.Contains("Connection Tester returned invalid NAT type."), c.status == -2);
  }
}

TEST_F(NetworkServicesTest, TheFirstInternalAddressToAnswerIsConnectedToAndSixSecondsWithoutOneGiveUp) {
  ServicePeer server;
  LogCapture log;
  m_Manager->SetAwaitingInternalConnect(true, 100.0);
  m_Manager->UpdateInternalConnect(105.9);  // 5 whole seconds: still waiting
  EXPECT_TRUE(m_Manager->IsAwaitingInternalConnect());
  netkit::Packet pong;
  uint8_t data[1] = {netkit::kIDPong};
  pong.data = data;
  pong.length = 1;
  pong.systemAddress = server.Address();
  m_Manager->ProcessForeignPacket(pong);
  EXPECT_FALSE(m_Manager->IsAwaitingInternalConnect());
  netkit::Packet* connected = Expect(server, netkit::kIDNewIncomingConnection);
  ASSERT_NE(connected, nullptr);
  server.peer->DeallocatePacket(connected);
  EXPECT_FALSE(log.Contains("Unable to connect internally"));

  m_Manager->SetAwaitingInternalConnect(true, 200.0);
  m_Manager->UpdateInternalConnect(206.0);
  EXPECT_FALSE(m_Manager->IsAwaitingInternalConnect());
  EXPECT_TRUE(log.Contains("Unable to connect internally to NAT target(s), no response."));
}

TEST(ConnectionTesterTest, ATestWithoutAnAnswerFor61SecondsReportsFailureOnceAndThenItsStatus) {
  netkit::Peer* silent = netkit::CreatePeer();
  ASSERT_TRUE(silent->Startup(1, 0, "127.0.0.1"));
  ConnectionTester tester(1, silent->GetInternalID(), 100.0);
  LogCapture log;
  EXPECT_EQ(tester.Update(150.0), -1);
  EXPECT_EQ(tester.Update(161.0), -2);
  EXPECT_TRUE(log.Contains("Timeout during connection test"));
  EXPECT_EQ(tester.Update(162.0), -1);
  netkit::DestroyPeer(silent);
}

}  // namespace
}  // namespace network_services_test
