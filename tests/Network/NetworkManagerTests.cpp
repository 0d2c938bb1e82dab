// The network manager over real connections on 127.0.0.1: the handshake (players, init indices reused,
// view-ID batches), the accessors, the dispatch of messages that must not be taken from anyone, the
// send pass and state synchronisation of a view, and the delta state kept when a send is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Network/NetTestSupport.h"
#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace network_manager_test {
namespace {

using net_test::WaitUntil;

// Runs a server manager and its clients inside one process and moves them along by calling Update
// by hand, since nothing else pumps their messages. The fixture starts the server, connects and
// disconnects clients by waiting on the server's player table, and makes views served by the
// manager in the context slot. Tests either watch real traffic this way or hand a made-up packet,
// player record or message directly to the manager or view. Waits end at a deadline, so a stalled
// exchange fails the test and does not hang it.
std::vector<uint8_t> MessageForView(const NetworkViewID& id) {
  netkit::BitStream stream;
  stream.Write(static_cast<uint8_t>(kInitialState));
  id.Write(stream);
  // The bytes are copied out because the stream that owns the buffer ends with this function.
  return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The caller owns the manager and must disconnect it and destroy it with DestroySingleObject, as
// TearDown does for the server and each client.
NetworkManager* NewManager() {
  auto* manager =
      static_cast<NetworkManager*>(ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
  manager->Reset();
  return manager;
}

// Owns the managers and the viewed objects. Clients stay in m_Clients even after they disconnect,
// so they are destroyed once, in TearDown.
class NetworkManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Server = NewManager();
    // Only the server ever takes the context slot; clients are reached through their pointers.
    SetManagerInContext(kManagerSlotNetworkManager, m_Server);
  }
  void TearDown() override {
    // Objects go first, while the manager that serves their views is still alive and still in the
    // slot.
    for (GameObject* object : m_Objects) DestroyGameObjectHierarchy(*object);
    for (NetworkManager* client : m_Clients) {
      client->Disconnect(0, true);
      DestroySingleObject(client);
    }
    m_Server->Disconnect(0, true);
    SetManagerInContext(kManagerSlotNetworkManager, nullptr);
    DestroySingleObject(m_Server);
  }

  // Clients read the port to dial from GetLocalPort afterwards, so the server must be started
  // before ConnectClient is called.
  void StartServer() { ASSERT_EQ(m_Server->InitializeServer(8, 0), 0); }

  // A client connected through the whole handshake: it has its player ID, the server its record.
  NetworkManager* ConnectClient() {
    NetworkManager* client = NewManager();
    m_Clients.push_back(client);
    // Taken before connecting, so that the wait can recognise the new record by the count having
    // grown by one.
    const size_t players = m_Server->GetPlayers().size();
    EXPECT_EQ(client->Connect("127.0.0.1", m_Server->GetLocalPort(), ""), 0);
    // The handshake has messages in both directions, so both sides are updated in the same loop;
    // with either one idle the wait would run to its deadline.
    EXPECT_TRUE(WaitUntil([&] {
      m_Server->Update();
      client->Update();
      return client->IsClient() && m_Server->GetPlayers().size() == players + 1;
    }));
    return client;
  }

  // The client must be registered, since success is the server's player count falling by one. Only
  // the server is updated: the client's part is over once Disconnect returns, and the server
  // learns of it in its own Update.
  void DisconnectClient(NetworkManager* client) {
    const size_t players = m_Server->GetPlayers().size();
    client->Disconnect(500, true);
    EXPECT_TRUE(WaitUntil([&] {
      m_Server->Update();
      return m_Server->GetPlayers().size() == players - 1;
    }));
  }

  NetworkView& MakeView(const NetworkViewID& id) {
    GameObject* object = CreateGameObject("viewed");
    m_Objects.push_back(object);
    auto* view = static_cast<NetworkView*>(AddComponent(*object, kClassIDNetworkView, nullptr, nullptr));
    view->SetObserved(object->GetTransform());
    // Activation comes before the ID is set, because the manager finds the views of active
    // objects.
    object->Activate();
    view->SetViewID(id);
    return *view;
  }

  NetworkManager* m_Server = nullptr;
  std::vector<NetworkManager*> m_Clients;
  std::vector<GameObject*> m_Objects;
};

TEST_F(NetworkManagerTest, ResetGivesTheStoredDefaultsAndADisconnectedPeerAnswersEmpty) {
  // Values other than the defaults are set first, so the checks below prove that Reset puts them
  // back.
  m_Server->SetDebugLevel(3);
  m_Server->SetSendrate(2.0f);
  m_Server->Reset();
  EXPECT_EQ(m_Server->GetDebugLevel(), 0);
  EXPECT_EQ(m_Server->GetSendrate(), 15.0f);
  EXPECT_TRUE(m_Server->GetAssetToPrefab().empty());
  EXPECT_EQ(m_Server->GetPeerType(), kDisconnected);
  // With no connection there is no player index, shown as -1, and asking about player 3 gives
  // neutral answers, not an error.
  EXPECT_EQ(m_Server->GetPlayerIndex(), -1);
  EXPECT_EQ(m_Server->GetGUID(3), "0");
  EXPECT_EQ(m_Server->GetIPAddress(3), "");
  EXPECT_EQ(m_Server->GetPort(3), 0);
  EXPECT_EQ(m_Server->GetLocalPort(), 0);
  EXPECT_EQ(m_Server->GetExternalIP(), "UNASSIGNED_SYSTEM_ADDRESS");
}

TEST_F(NetworkManagerTest, AClientGetsItsPlayerIndexAndBatchesByTheMinimumOfViewIDs) {
  struct Case {
    int minimum;
    std::vector<int32_t> batches;
  };
  // Batches hold 50 IDs and the minimum is rounded up to whole batches: 100 needs two, 50 exactly
  // one, and 51 needs a second for a single ID.
  const Case cases[] = {{100, {0, 1}}, {50, {0}}, {51, {0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minimum);
    // Restarting the server each round starts player indices and batch numbers afresh, which is
    // why every case expects player 1 and batches from 0.
    m_Server->Disconnect(0, true);
    m_Server->SetMinimumViewIDs(c.minimum);
    StartServer();
    NetworkManager* client = ConnectClient();
    EXPECT_EQ(client->GetPlayerIndex(), 1);
    EXPECT_EQ(client->GetViewIDAllocator().GetOwnBatches(), c.batches);
    EXPECT_EQ(client->GetViewIDAllocator().GetBatchSize(), 50);
    EXPECT_EQ(client->GetViewIDAllocator().GetServerPlayer(), 0);
    // A client's table lists the server alone, as player 0.
    ASSERT_EQ(client->GetPlayers().size(), 1u);
    EXPECT_EQ(client->GetPlayers()[0].playerIndex, 0);
    EXPECT_EQ(client->GetPlayers()[0].playerAddress, m_Server->GetOwnAddress());
    EXPECT_EQ(client->GetSendingGroups(), ~0u);
    // The server's record: the index, the client's address and identity.
    const PlayerTable& record = m_Server->GetPlayers()[0];
    EXPECT_EQ(record.playerIndex, 1);
    EXPECT_EQ(record.playerAddress, client->GetOwnAddress());
    EXPECT_EQ(m_Server->GetGUID(1), client->GetLocalGUID());
    EXPECT_EQ(m_Server->GetIPAddress(1), "127.0.0.1");
    EXPECT_EQ(m_Server->GetPort(1), client->GetLocalPort());
    EXPECT_EQ(client->GetExternalPort(), client->GetLocalPort());
    // ID 10 lies in batch 0, which covers 0 to 49 and was given to player 1, so both the server
    // and the client name that client as its owner.
    EXPECT_EQ(m_Server->GetOwnerOfViewID(NetworkViewID::MakeAllocatedID(10)), 1);
    EXPECT_TRUE(client->WasViewIdAllocatedByMe(NetworkViewID::MakeAllocatedID(10)));
    DisconnectClient(client);
  }
}

TEST_F(NetworkManagerTest, InitIndicesAreReusedAndAReusedIndexLosesItsInitialState) {
  StartServer();
  NetworkView& view = MakeView(NetworkViewID::MakeSceneID(1));
  NetworkManager* first = ConnectClient();
  NetworkManager* second = ConnectClient();
  NetworkManager* third = ConnectClient();
  (void)first;
  (void)third;
  std::vector<int32_t> indices;
  for (const PlayerTable& player : m_Server->GetPlayers()) indices.push_back(player.initIndex);
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2}));
  // The view's initial state went out to all three at some send pass.
  ASSERT_TRUE(WaitUntil([&] {
    m_Server->Update();
    return view.GetInitialStateSent(0) && view.GetInitialStateSent(1) && view.GetInitialStateSent(2);
  }));
  // Leaving frees init index 1 but does not touch the view's bit for it; the bit is cleared only
  // when the index is handed out again.
  DisconnectClient(second);
  EXPECT_TRUE(view.GetInitialStateSent(1));
  NetworkManager* fourth = ConnectClient();
  EXPECT_EQ(m_Server->GetPlayers().back().initIndex, 1);
  // Player indices are not reused: the fourth client becomes player 4 while taking over init index
  // 1. If the view kept the old bit, this client would be treated as already having the initial
  // state.
  EXPECT_EQ(m_Server->GetPlayers().back().playerIndex, 4);
  EXPECT_EQ(fourth->GetPlayerIndex(), 4);
  EXPECT_FALSE(view.GetInitialStateSent(1));
  EXPECT_TRUE(view.CheckScope(1));
}

TEST_F(NetworkManagerTest, AStateTravelsAsAnInitialStateThenAsUpdatesOfWhatChanged) {
  // A high send rate keeps the pause between send passes short, so the waits below end quickly.
  m_Server->SetSendrate(1000.0f);
  StartServer();
  NetworkManager* client = ConnectClient();
  // The client's copy of the view lives in its own process in the game; here the tap keeps what
  // arrives at the client's peer.
  std::vector<std::vector<uint8_t>> received;
  struct Tap : netkit::Plugin {
    std::vector<std::vector<uint8_t>>* into;
    bool OnReceive(netkit::Packet& packet) override {
      // The message type is at byte 9, so a packet needs at least ten bytes before it may be
      // looked at. Other traffic is not recorded.
      if (packet.length >= 10 && (packet.data[9] == kStateUpdate || packet.data[9] == kInitialState))
        into->emplace_back(packet.data, packet.data + packet.length);
      return false;
    }
  } tap;
  tap.into = &received;
  client->GetPeer()->AttachPlugin(tap);
  NetworkView& served = MakeView(NetworkViewID::MakeSceneID(1));
  Transform& moving = *served.GetGameObject().GetTransform();
  // Set before the next server update, so the initial state already carries this position and the
  // later move differs from it in y alone.
  moving.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
  ASSERT_TRUE(WaitUntil([&] {
    m_Server->Update();
    client->Update();
    return !received.empty();
  }));
  EXPECT_EQ(received[0][9], kInitialState);
  moving.SetLocalPosition(Vector3f(1.0f, 5.0f, 3.0f));
  ASSERT_TRUE(WaitUntil([&] {
    m_Server->Update();
    client->Update();
    return received.size() >= 2;
  }));
  // The tap is a local object while the client's peer lives until TearDown, so it must be detached
  // before the test returns.
  client->GetPeer()->DetachPlugin(tap);
  EXPECT_EQ(received[1][9], kStateUpdate);
  // After the head (10 bytes and the 16-bit view ID): x unchanged (0), y changed (1 + 32 bits), then
  // eight unchanged values: 42 bits.
  netkit::BitStream update(received[1].data(), received[1].size());
  update.IgnoreBits(8 * 10 + 16);
  EXPECT_FALSE(update.ReadBit());
  EXPECT_TRUE(update.ReadBit());
  float y = 0.0f;
  update.Read(y);
  EXPECT_EQ(y, 5.0f);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(update.ReadBit());
  // The 42 bits fill six whole bytes, 48 bits, which leaves 6 bits of padding unread.
  EXPECT_EQ(update.GetNumberOfUnreadBits(), 6u);
}

TEST_F(NetworkManagerTest, ARefusedUpdateKeepsTheLastSentState) {
  StartServer();
  NetworkView& view = MakeView(NetworkViewID::MakeSceneID(1));
  // A player record the peer has no connection to: every send to it is refused.
  PlayerTable ghost;
  ghost.playerIndex = 9;
  // The index comes from the server's own allocator, so the view's per-player bits for this record
  // do not collide with another player's.
  ghost.initIndex = m_Server->AllocateInitIndex();
  ASSERT_TRUE(ghost.playerAddress.FromString("127.0.0.1:9"));
  m_Server->GetPlayersForChange().push_back(ghost);
  LogCapture log;
  view.SendToAllButOwner();  // the initial state: refused, logged, and its image taken
  EXPECT_TRUE(log.Contains("Failed to send initial update"));
  const std::vector<uint8_t> sent = view.GetLastSentState();
  // Ten values of four bytes each, the same ten that a delta update describes with one change bit
  // apiece.
  ASSERT_EQ(sent.size(), 40u);
  view.GetGameObject().GetTransform()->SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
  view.SendToAllButOwner();
  EXPECT_TRUE(log.Contains("Failed to send state update"));
  // The image must stay as it was: the next update is measured against it, so x = 7 still counts
  // as changed. Had the image moved on, the new value would be taken as already delivered.
  EXPECT_EQ(view.GetLastSentState(), sent);
}

TEST_F(NetworkManagerTest, MessagesThatOnlyAServerOrItsClientMayTakeAreRefusedFromOthers) {
  StartServer();
  LogCapture log;
  struct Case {
    std::vector<uint8_t> bytes;
    const char* logged;
  };
  const Case cases[] = {
      // Player IDs come only from the server this peer connected to.
      {{129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 3}, "Unhandled message 129"},
      {{250}, "Unhandled message 250"},
      {{27, 1, 2, 3}, "Unhandled message 27"},
      {MessageForView(NetworkViewID::MakeAllocatedID(5)),
       "Received state update for view id' AllocatedID: 5' but the NetworkView doesn't exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // The packet points at this copy, which must outlive ProcessForeignPacket; the table's bytes
    // are const and cannot be lent to it.
    std::vector<uint8_t> bytes = c.bytes;
    netkit::Packet packet;
    packet.data = bytes.data();
    packet.length = static_cast<uint32_t>(bytes.size());
    ASSERT_TRUE(packet.systemAddress.FromString("127.0.0.1:4000"));
    m_Server->ProcessForeignPacket(packet);
    EXPECT_TRUE(log.Contains(c.logged));
  }
  // After all four messages the manager still holds its role and its index 0, so none of them was
  // acted on.
  EXPECT_TRUE(m_Server->IsServer());
  EXPECT_EQ(m_Server->GetPlayerIndex(), 0);
  // A departure of someone never registered changes nothing.
  netkit::SystemAddress stranger;
  ASSERT_TRUE(stranger.FromString("127.0.0.1:4001"));
  m_Server->ClientDisconnected(stranger);
  EXPECT_TRUE(log.Contains("A client which was not in the connected player list disconnected. ???"));
}

TEST_F(NetworkManagerTest, AnUpdateBeforeAnyInitialStateIsDroppedInReliableDeltaMode) {
  NetworkView& view = MakeView(NetworkViewID::MakeSceneID(1));
  LogCapture log;
  netkit::BitStream message;
  message.Write(static_cast<uint8_t>(kStateUpdate));
  view.GetViewID().Write(message);
  // In delta mode a set bit precedes each changed value; this one announces the new x that
  // follows.
  message.Write1();
  message.Write(9.0f);
  NetworkMessageInfo info;
  // Skips the type byte and the 16-bit view ID, 24 bits in all, since Unpack expects to start at
  // the values.
  message.SetReadOffset(8 + 16);
  view.Unpack(message, info, kStateUpdate);
  EXPECT_TRUE(log.Contains("but no initial state has ever been sent. Ignoring message."));
  EXPECT_EQ(view.GetGameObject().GetTransform()->GetLocalPosition().x, 0.0f);
  // Without delta coding the values come bare, and are applied without an initial state.
  view.SetStateSynchronization(kSyncUnreliable);
  netkit::BitStream bare;
  bare.Write(static_cast<uint8_t>(kStateUpdate));
  view.GetViewID().Write(bare);
  // The payload holds x alone, with no change bit before it; y is then expected to remain 0.
  bare.Write(9.0f);
  bare.SetReadOffset(8 + 16);
  view.Unpack(bare, info, kStateUpdate);
  EXPECT_EQ(view.GetGameObject().GetTransform()->GetLocalPosition().x, 9.0f);
  EXPECT_EQ(view.GetGameObject().GetTransform()->GetLocalPosition().y, 0.0f);
}

TEST_F(NetworkManagerTest, ScopeBitsGrowOnDemand) {
  NetworkView& view = MakeView(NetworkViewID::MakeSceneID(1));
  m_Server->SetDebugLevel(1);
  LogCapture log;
  // Setting index 5 on a view without scope bits makes bits 0 to 5, and the ones below 5 come out
  // false as well.
  view.SetScope(5, false);
  EXPECT_EQ(view.GetScopeBitCount(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(view.CheckScope(i)) << i;
  EXPECT_TRUE(log.Contains("New scope index 5 is now out of scope for SceneID: 1 Level Prefix: 0"));
  // A query also grows the bits: asking for index 9 extends them to ten, and the new index starts
  // in scope. The count of 6 therefore has to be checked before this call.
  EXPECT_TRUE(view.CheckScope(9));
  EXPECT_EQ(view.GetScopeBitCount(), 10u);
}

}  // namespace
}  // namespace network_manager_test
