// The server's relay of remote procedure calls over real connections on 127.0.0.1: calls to the others
// and to everybody forwarded by the players' outgoing groups, buffered calls kept and sent to players
// who join later with their join time, calls to the server alone neither forwarded nor (unbuffered)
// kept, calls for one player relayed to it alone, and the removal of buffered calls by player, view and
// group, also on a client's request.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Network/NetTestSupport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"

namespace network_rpc_relay_test {
namespace {

using net_test::WaitUntil;

constexpr char kCall[] = "Kick";

NetworkManager* NewManager() {
  auto* manager =
      static_cast<NetworkManager*>(ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
  manager->Reset();
  return manager;
}

// A call's payload: the view, the three mode bits, for target 3 the target, then one int argument.
netkit::BitStream Payload(const NetworkViewID& view, uint32_t mode, int32_t argument, const int32_t* target = nullptr) {
  netkit::BitStream stream;
  view.Write(stream);
  const uint8_t bits = static_cast<uint8_t>(mode);
  stream.WriteBits(&bits, 3, true);
  if ((mode & 3) == 3) {
    stream.WriteBit(target != nullptr);
    if (target != nullptr) stream.Write(*target);
  }
  stream.Write(argument);
  return stream;
}

struct Received {
  uint32_t mode = 0;
  bool hasTarget = false;
  int32_t argument = 0;
  uint64_t sendTime = 0;
};

// A client: a network manager of its own (not in the manager slot) that records the calls it gets.
struct Client {
  NetworkManager* manager = nullptr;
  std::vector<Received> calls;

  void Record(const netkit::RPCParameters& call) {
    netkit::BitStream stream(call.input, (call.numberOfBitsOfData + 7) / 8);
    NetworkViewID view;
    view.Read(stream);
    Received received;
    uint8_t mode = 0;
    stream.ReadBits(&mode, 3, true);
    received.mode = mode;
    if ((mode & 3) == 3) received.hasTarget = stream.ReadBit();
    stream.Read(received.argument);
    received.sendTime = call.remoteTimestamp;
    calls.push_back(received);
  }
  bool Got(int32_t argument) const {
    for (const Received& call : calls)
      if (call.argument == argument) return true;
    return false;
  }
};

class NetworkRPCRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Server = NewManager();
    SetManagerInContext(kManagerSlotNetworkManager, m_Server);
    ASSERT_EQ(m_Server->InitializeServer(8, 0), 0);
    RegisterRPCName(kCall);
    GameObject* object = CreateGameObject("viewed");
    m_Objects.push_back(object);
    auto* view = static_cast<NetworkView*>(AddComponent(*object, kClassIDNetworkView, nullptr, nullptr));
    object->Activate();
    view->SetViewID(m_View);
    // Only calls travel: no state for the clients, which have no view.
    view->SetStateSynchronization(kSyncOff);
  }
  void TearDown() override {
    for (GameObject* object : m_Objects) DestroyGameObjectHierarchy(*object);
    for (auto& client : m_Clients) {
      client->manager->Disconnect(0, true);
      DestroySingleObject(client->manager);
    }
    m_Server->Disconnect(0, true);
    SetManagerInContext(kManagerSlotNetworkManager, nullptr);
    DestroySingleObject(m_Server);
  }

  void Pump() {
    m_Server->Update();
    for (auto& client : m_Clients) client->manager->Update();
  }

  Client& Connect() {
    m_Clients.push_back(std::make_unique<Client>());
    Client& client = *m_Clients.back();
    client.manager = NewManager();
    Client* self = &client;
    client.manager->RegisterRPC(kCall, [self](const netkit::RPCParameters& call) { self->Record(call); });
    const size_t players = m_Server->GetPlayers().size();
    EXPECT_EQ(client.manager->Connect("127.0.0.1", m_Server->GetLocalPort(), ""), 0);
    EXPECT_TRUE(WaitUntil([&] {
      Pump();
      return client.manager->IsClient() && m_Server->GetPlayers().size() == players + 1;
    }));
    return client;
  }

  void Call(Client& from, const netkit::BitStream& payload) {
    const uint64_t now = netkit::GetTimeMS();
    ASSERT_TRUE(from.manager->GetPeer()->CallRPC(kCall, payload.GetData(), payload.GetNumberOfBitsUsed(),
                                                 netkit::kHighPriority, netkit::kReliableOrdered, 0,
                                                 from.manager->GetServerAddress(), false, &now));
  }

  // A call to the others that the server always forwards, sent after the one under test: once it has
  // arrived, so has everything the server forwarded before it.
  void Fence(Client& from, Client& to, int32_t marker) {
    Call(from, Payload(m_View, kRPCTargetOthers, marker));
    EXPECT_TRUE(WaitUntil([&] {
      Pump();
      return to.Got(marker);
    }));
  }

  PlayerTable& RecordOf(const Client& client) {
    for (PlayerTable& player : m_Server->GetPlayersForChange())
      if (player.playerIndex == client.manager->GetPlayerIndex()) return player;
    ADD_FAILURE() << "no record";
    return m_Server->GetPlayersForChange().front();
  }

  const NetworkViewID m_View = NetworkViewID::MakeSceneID(1);
  NetworkManager* m_Server = nullptr;
  std::vector<std::unique_ptr<Client>> m_Clients;
  std::vector<GameObject*> m_Objects;
};

TEST_F(NetworkRPCRelayTest, ABufferedCallToEverybodyReachesThePlayersOfItsGroupAndALaterJoinerWithItsJoinTime) {
  Client& sender = Connect();
  Client& other = Connect();
  Client& muted = Connect();
  RecordOf(muted).outgoingGroups &= ~1u;  // group 0 off towards this player
  Call(sender, Payload(m_View, kRPCTargetAll | kRPCBuffered, 42));
  ASSERT_TRUE(WaitUntil([&] {
    Pump();
    return other.Got(42);
  }));
  // The call has been forwarded: with the group on again, a later call shows what reached the player.
  RecordOf(muted).outgoingGroups = ~0u;
  Fence(sender, muted, 7);
  EXPECT_FALSE(muted.Got(42));
  EXPECT_FALSE(sender.Got(42));
  ASSERT_EQ(m_Server->GetRPCBuffer().size(), 1u);
  EXPECT_EQ(m_Server->GetRPCBuffer()[0].playerIndex, sender.manager->GetPlayerIndex());
  EXPECT_EQ(m_Server->GetRPCBuffer()[0].viewID, m_View);

  const uint64_t joining = netkit::GetTimeMS();
  Client& late = Connect();
  ASSERT_TRUE(WaitUntil([&] {
    Pump();
    return late.Got(42);
  }));
  ASSERT_EQ(late.calls.size(), 1u);
  EXPECT_GE(late.calls[0].sendTime, joining);
  EXPECT_EQ(late.calls[0].mode, kRPCTargetAll | kRPCBuffered);
}

TEST_F(NetworkRPCRelayTest, EachModeIsForwardedAndKeptByItsTargetAndItsBufferedBit) {
  Client& sender = Connect();
  Client& other = Connect();
  struct Case {
    uint32_t mode;
    bool forwarded;
    bool buffered;
  };
  const Case cases[] = {
      {kRPCTargetServer, false, false},
      {kRPCTargetServer | kRPCBuffered, false, true},
      {kRPCTargetOthers, true, false},
      {kRPCTargetOthers | kRPCBuffered, true, true},
      {kRPCTargetAll, true, false},
      {kRPCTargetPlayer, false, false},  // no target player: delivered on the server like any call
  };
  int32_t argument = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const size_t kept = m_Server->GetRPCBuffer().size();
    Call(sender, Payload(m_View, c.mode, ++argument));
    Fence(sender, other, 1000 + argument);
    EXPECT_EQ(other.Got(argument), c.forwarded);
    EXPECT_FALSE(sender.Got(argument));
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), kept + (c.buffered ? 1 : 0));
  }
}

TEST_F(NetworkRPCRelayTest, ACallForOnePlayerReachesItAloneAndOneForAnAbsentPlayerIsDroppedWithItsError) {
  Client& sender = Connect();
  Client& target = Connect();
  Client& bystander = Connect();
  const int32_t index = target.manager->GetPlayerIndex();
  Call(sender, Payload(m_View, kRPCTargetPlayer, 5, &index));
  ASSERT_TRUE(WaitUntil([&] {
    Pump();
    return target.Got(5);
  }));
  // Relayed without its target: the receiver delivers it to itself.
  EXPECT_FALSE(target.calls.back().hasTarget);
  EXPECT_EQ(target.calls.back().mode, kRPCTargetPlayer);
  Fence(sender, bystander, 6);
  EXPECT_FALSE(bystander.Got(5));
  EXPECT_TRUE(m_Server->GetRPCBuffer().empty());

  LogCapture log;
  const int32_t absent = 99;
  Call(sender, Payload(m_View, kRPCTargetPlayer, 8, &absent));
  EXPECT_TRUE(WaitUntil([&] {
    Pump();
    return log.Contains("Couldn't relay RPC call 'Kick' because the player 99 is not connected");
  }));
}

TEST_F(NetworkRPCRelayTest, RemovalTakesTheBufferedCallsOfThePlayerViewAndGroupsAsked) {
  const NetworkViewID other = NetworkViewID::MakeAllocatedID(7);
  struct Entry {
    int32_t player;
    NetworkViewID view;
    uint32_t group;
  };
  const Entry entries[] = {{1, m_View, 0}, {2, m_View, 0}, {1, other, 0}, {2, other, 3}};
  struct Case {
    const char* name;
    int32_t player;
    NetworkViewID view;
    uint32_t mask;
    std::vector<int> left;  // indices into entries
  };
  const Case cases[] = {
      {"everything", -1, kUnassignedViewID, ~0u, {}},
      {"one view, any player", -1, m_View, ~0u, {2, 3}},
      {"one player, any view", 2, kUnassignedViewID, ~0u, {0, 2}},
      {"one group", -1, kUnassignedViewID, 1u << 3, {0, 1, 2}},
      {"a group no call has", -1, kUnassignedViewID, 1u << 5, {0, 1, 2, 3}},
      {"view and player", 1, other, ~0u, {0, 1, 3}},
  };
  m_Server->SetDebugLevel(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Server->RemoveRPCs(-1, kUnassignedViewID, ~0u);
    int argument = 0;
    for (const Entry& e : entries)
      m_Server->AddRPCToBuffer(kCall, e.player, e.view, e.group, Payload(e.view, kRPCTargetAll | kRPCBuffered, argument++));
    LogCapture log;
    m_Server->RemoveRPCs(c.player, c.view, c.mask);
    ASSERT_EQ(m_Server->GetRPCBuffer().size(), c.left.size());
    for (size_t i = 0; i < c.left.size(); ++i) {
      const Entry& expected = entries[c.left[i]];
      EXPECT_EQ(m_Server->GetRPCBuffer()[i].playerIndex, expected.player);
      EXPECT_EQ(m_Server->GetRPCBuffer()[i].viewID, expected.view);
      EXPECT_EQ(m_Server->GetRPCBuffer()[i].group, expected.group);
    }
    EXPECT_TRUE(log.Contains(std::to_string(4 - c.left.size()) + " RPC function were removed with RemoveRPC"));
  }
}

TEST_F(NetworkRPCRelayTest, AClientsRemovalRequestEmptiesTheServersBufferAndAStrangersIsIgnored) {
  Client& sender = Connect();
  Call(sender, Payload(m_View, kRPCTargetServer | kRPCBuffered, 1));
  Call(sender, Payload(m_View, kRPCTargetServer | kRPCBuffered, 2));
  ASSERT_TRUE(WaitUntil([&] {
    Pump();
    return m_Server->GetRPCBuffer().size() == 2;
  }));

  // The same request from a system that is no player changes nothing.
  netkit::BitStream request;
  request.Write(static_cast<uint8_t>(kRemoveBufferedRPCs));
  request.Write(static_cast<int32_t>(-1));
  kUnassignedViewID.Write(request);
  request.Write(~0u);
  netkit::Packet stranger;
  stranger.systemAddress = netkit::SystemAddress::FromHost(0x7F000001u, 1);
  std::vector<uint8_t> bytes(request.GetData(), request.GetData() + request.GetNumberOfBytesUsed());
  stranger.data = bytes.data();
  stranger.length = static_cast<uint32_t>(bytes.size());
  m_Server->ProcessForeignPacket(stranger);
  EXPECT_EQ(m_Server->GetRPCBuffer().size(), 2u);
  // Cut short, from a player: nothing removed either.
  netkit::Packet cut = stranger;
  cut.systemAddress = RecordOf(sender).playerAddress;
  cut.length = 5;
  m_Server->ProcessForeignPacket(cut);
  EXPECT_EQ(m_Server->GetRPCBuffer().size(), 2u);

  sender.manager->RemoveRPCs(-1, kUnassignedViewID, ~0u);
  EXPECT_TRUE(WaitUntil([&] {
    Pump();
    return m_Server->GetRPCBuffer().empty();
  }));
}

}  // namespace
}  // namespace network_rpc_relay_test
