// The manager's own calls on a server: a prefab's instance made from an instantiate call with its view
// IDs given out in pre-order (too few or too many: the count error), refused for a disabled group, kept
// for later joiners; the errors of an unknown asset and a component index past the prefab's; view-ID
// batches asked for by players and delivered only by the server; a destroy for an unknown view still
// relayed, in group 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace network_instantiate_test {
namespace {

// Drives a server's remote-call handlers by hand: payloads are built in memory and passed straight
// to the manager, so no second peer takes part. SetUp starts the server, enters one player in its
// table and registers a three-level prefab under a GUID. The tests then go through Call or
// Instantiate and judge the result by the log, the buffered calls, the view-ID allocator and the
// views of the made instance. Each instance a test makes has to be put in m_Objects, because
// TearDown destroys only what is listed there.
constexpr int32_t kPlayer = 1;

// Only the last of the four words varies. SetUp registers Guid(5) alone, which leaves Guid(6) free
// to stand for an asset the manager does not know.
NetworkAssetGUID Guid(uint32_t last) {
  NetworkAssetGUID guid;
  guid.data[3] = last;
  return guid;
}

// An instantiate payload as a sender writes it: group, asset GUID, component index, position,
// rotation, the view IDs.
netkit::BitStream InstantiatePayload(int32_t group, const NetworkAssetGUID& guid, uint8_t component,
                                     const std::vector<NetworkViewID>& ids, int32_t declaredCount = -1) {
  netkit::BitStream stream;
  BitStream writer(stream, false);
  writer.Serialize(group);
  for (uint32_t word : guid.data) {
    int32_t value = static_cast<int32_t>(word);
    writer.Serialize(value);
  }
  char index = static_cast<char>(component);
  writer.Serialize(index);
  Vector3f position(1.0f, 2.0f, 3.0f);
  Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
  writer.Serialize(position, 0.0f);
  writer.Serialize(rotation, 0.0f);
  // A negative declaredCount means the true number of IDs. Any other value is written as it
  // stands, so the payload can announce 0x7FFFFFFF IDs and carry none.
  int32_t count = declaredCount >= 0 ? declaredCount : static_cast<int32_t>(ids.size());
  writer.Serialize(count);
  for (NetworkViewID id : ids) writer.Serialize(id);
  return stream;
}

// Holds one server manager, its prefab and the list of root objects to destroy. The player's table
// entry and the default caller share m_Sender, which is how a call made from that address is
// credited to kPlayer.
class NetworkInstantiateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Manager = static_cast<NetworkManager*>(
        ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
    m_Manager->Reset();
    SetManagerInContext(kManagerSlotNetworkManager, m_Manager);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    // A player the server knows, though no connection stands behind it: sends to it are refused.
    PlayerTable player;
    player.playerIndex = kPlayer;
    player.playerAddress = m_Sender;
    // The record goes straight into the table in place of a handshake, so the manager can look the
    // player up by address although its peer has no such connection.
    m_Manager->GetPlayersForChange().push_back(player);
    // The prefab: a root, a child and a grandchild, each with a view; inactive, as an asset is.
    m_Prefab = CreateGameObject("prefab");
    // Only the root is listed, since destroying its hierarchy takes the child and grandchild with
    // it.
    m_Objects.push_back(m_Prefab);
    GameObject* child = CreateGameObject("child");
    GameObject* grandchild = CreateGameObject("grandchild");
    child->GetTransform()->SetParent(m_Prefab->GetTransform(), false);
    grandchild->GetTransform()->SetParent(child->GetTransform(), false);
    for (GameObject* object : {m_Prefab, child, grandchild}) {
      auto* view = static_cast<NetworkView*>(AddComponent(*object, kClassIDNetworkView, nullptr, nullptr));
      view->SetStateSynchronization(kSyncOff);
      // All three views carry 900, so a view of an instance that still shows 900 is one no sent ID
      // reached.
      view->SetViewID(NetworkViewID::MakeSceneID(900));
    }
    m_Manager->GetAssetToPrefabForChange()[Guid(5)] = PPtr<GameObject>(m_Prefab);
  }
  void TearDown() override {
    for (GameObject* object : m_Objects) DestroyGameObjectHierarchy(*object);
    m_Manager->Disconnect(0, true);
    // The slot is cleared before the manager is destroyed, so the context never holds a pointer to
    // a dead object.
    SetManagerInContext(kManagerSlotNetworkManager, nullptr);
    DestroySingleObject(m_Manager);
  }

  // Fills in the call parameters as if the payload had arrived from the sender and invokes the
  // handler directly. The input points into the payload's own buffer, so the payload must live
  // until the handler returns.
  void Call(void (NetworkManager::*handler)(const netkit::RPCParameters&), const char* name,
            const netkit::BitStream& payload, const netkit::SystemAddress& sender) {
    netkit::RPCParameters call;
    call.input = payload.GetData();
    call.numberOfBitsOfData = payload.GetNumberOfBitsUsed();
    call.sender = sender;
    call.remoteTimestamp = 2000;
    call.functionName = name;
    (m_Manager->*handler)(call);
  }

  // The view IDs of an instance's hierarchy in pre-order.
  static void CollectIDs(Transform& transform, std::vector<NetworkViewID>& ids) {
    GameObject& object = *transform.GetGameObjectPtr();
    for (int i = 0; i < object.GetComponentCount(); ++i)
      if (object.GetComponentClassIDAtIndex(i) == kClassIDNetworkView)
        ids.push_back(static_cast<NetworkView&>(object.GetComponentAtIndex(i)).GetViewID());
    // An object's own views are added before its children are visited, which makes the order root,
    // child, grandchild for this prefab.
    for (int i = 0; i < transform.GetChildCount(); ++i) CollectIDs(transform.GetChild(i), ids);
  }
  static std::vector<NetworkViewID> IDsOf(GameObject& root) {
    std::vector<NetworkViewID> ids;
    CollectIDs(*root.GetTransform(), ids);
    return ids;
  }

  NetworkManager* m_Manager = nullptr;
  GameObject* m_Prefab = nullptr;
  std::vector<GameObject*> m_Objects;
  const netkit::SystemAddress m_Sender = netkit::SystemAddress::FromHost(0x7F000001u, 4000);
};

TEST_F(NetworkInstantiateTest, AnInstanceGetsItsViewIDsInPreOrderAndACountThatDoesNotMatchIsReported) {
  const NetworkViewID a = NetworkViewID::MakeAllocatedID(101), b = NetworkViewID::MakeAllocatedID(102),
                      c = NetworkViewID::MakeAllocatedID(103), d = NetworkViewID::MakeAllocatedID(104);
  const NetworkViewID cloned = NetworkViewID::MakeSceneID(900);
  struct Case {
    std::vector<NetworkViewID> sent;
    std::vector<NetworkViewID> got;
    bool countError;
  };
  // With two IDs the grandchild's view keeps the prefab's 900; with four the last one goes unused.
  // A wrong count is reported but still yields an instance, so every case checks the object too.
  const Case cases[] = {
      {{a, b, c}, {a, b, c}, false},
      {{a, b}, {a, b, cloned}, true},
      {{a, b, c, d}, {a, b, c}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent.size());
    // Component index 255 asks for the game object itself, as the class ID check below confirms; a
    // smaller number picks a component by its index.
    netkit::BitStream payload = InstantiatePayload(0, Guid(5), 255, c.sent);
    // A new capture for each case keeps one case's count error from being found in the next.
    LogCapture log;
    Object* made = m_Manager->Instantiate(payload, m_Sender, 2000);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetClassID(), kClassIDGameObject);
    auto* instance = static_cast<GameObject*>(made);
    m_Objects.push_back(instance);
    EXPECT_EQ(IDsOf(*instance), c.got);
    EXPECT_EQ(instance->GetTransform()->GetPosition().y, 2.0f);
    EXPECT_EQ(log.Contains("Network.Instantiate received non-matching number of view id's as contained in prefab"),
              c.countError);
  }
}

TEST_F(NetworkInstantiateTest, AnInstantiateCallIsKeptForLaterJoinersUnlessItsGroupIsDisabled) {
  // An active prefab makes active instances, whose views the manager finds.
  m_Prefab->Activate();
  const std::vector<NetworkViewID> ids = {NetworkViewID::MakeAllocatedID(101), NetworkViewID::MakeAllocatedID(102),
                                          NetworkViewID::MakeAllocatedID(103)};
  Call(&NetworkManager::RPCNetworkInstantiate, kRPCNetworkInstantiateName, InstantiatePayload(0, Guid(5), 255, ids),
       m_Sender);
  ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
  EXPECT_EQ(m_Manager->GetRPCBuffer()[0].name, kRPCNetworkInstantiateName);
  EXPECT_EQ(m_Manager->GetRPCBuffer()[0].playerIndex, kPlayer);
  // The buffered instantiate call is tied to no view, so its entry carries the unassigned ID.
  EXPECT_EQ(m_Manager->GetRPCBuffer()[0].viewID, kUnassignedViewID);
  EXPECT_NE(m_Manager->ViewIDToNetworkView(ids[0]), nullptr);

  // Clears bit 3 alone (0xFFFFFFF7): group 3 is refused from this player while the other groups, 0
  // among them, stay open.
  m_Manager->GetPlayersForChange().front().incomingGroups = ~(1u << 3);
  m_Manager->SetDebugLevel(1);
  LogCapture log;
  // These IDs differ from the first call's, so the lookup of other[0] below cannot be satisfied by
  // the instance that already exists.
  const std::vector<NetworkViewID> other = {NetworkViewID::MakeAllocatedID(201), NetworkViewID::MakeAllocatedID(202),
                                            NetworkViewID::MakeAllocatedID(203)};
  Call(&NetworkManager::RPCNetworkInstantiate, kRPCNetworkInstantiateName, InstantiatePayload(3, Guid(5), 255, other),
       m_Sender);
  EXPECT_TRUE(log.Contains("Network.Instantiate was ignored since the group of the network view is disabled."));
  EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
  m_Manager->SetDebugLevel(0);
  EXPECT_EQ(m_Manager->ViewIDToNetworkView(other[0]), nullptr);
  // The instance the first call made goes with the test's objects.
  if (NetworkView* view = m_Manager->ViewIDToNetworkView(ids[0])) m_Objects.push_back(view->GetGameObjectPtr());
}

TEST_F(NetworkInstantiateTest, AnUnknownAssetAComponentPastThePrefabsAndAHugeIDCountFailWithTheirErrors) {
  struct Case {
    const char* name;
    netkit::BitStream payload;
    const char* error;
  };
  // The first payload names an unregistered GUID, the second an index beyond the prefab's
  // components, and the third a count with no IDs behind it, which must end in the count error and
  // not in a huge read.
  const Case cases[] = {
      {"unknown asset", InstantiatePayload(0, Guid(6), 255, {}),
       "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"},
      {"component past the prefab's", InstantiatePayload(0, Guid(5), 7, {}),
       "Network.Instantiate component index is out of bounds."},
      {"a count the payload cannot hold", InstantiatePayload(0, Guid(5), 255, {}, 0x7FFFFFFF),
       "Network.Instantiate received non-matching number of view id's as contained in prefab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reading moves the stream's position, so each case works on its own copy of the constant
    // table's payload.
    netkit::BitStream payload = c.payload;
    LogCapture log;
    // A count error can still return an instance, which then has to be destroyed. The cast holds
    // because that case asks for index 255, the game object.
    if (Object* made = m_Manager->Instantiate(payload, m_Sender, 0)) m_Objects.push_back(static_cast<GameObject*>(made));
    EXPECT_TRUE(log.Contains(c.error)) << log.All();
  }
}

TEST_F(NetworkInstantiateTest, BatchesGoToPlayersOnRequestAndComeOnlyFromTheServer) {
  LogCapture log;
  netkit::BitStream empty;
  Call(&NetworkManager::RPCRequestViewIDBatch, kRPCRequestViewIDBatchName, empty,
       netkit::SystemAddress::FromHost(0x7F000001u, 4001));
  EXPECT_TRUE(log.Contains("Failed to send RPC batch to because he is not in the player list!"));
  // Counted after the stranger's refused request, so the growth by one below belongs to the
  // player's request alone.
  const size_t owners = m_Manager->GetViewIDAllocator().GetBatchOwners().size();
  Call(&NetworkManager::RPCRequestViewIDBatch, kRPCRequestViewIDBatchName, empty, m_Sender);
  // The batch is booked to the player even though the send to it is refused.
  ASSERT_EQ(m_Manager->GetViewIDAllocator().GetBatchOwners().size(), owners + 1);
  EXPECT_EQ(m_Manager->GetViewIDAllocator().GetBatchOwners().back(), kPlayer);

  // A delivered batch counts only from the server this peer is a client of: none here.
  netkit::BitStream batch;
  batch.Write(static_cast<int32_t>(4));
  const size_t own = m_Manager->GetViewIDAllocator().GetOwnBatches().size();
  Call(&NetworkManager::RPCReceiveViewIDBatch, kRPCReceiveViewIDBatchName, batch, m_Sender);
  EXPECT_TRUE(log.Contains("Failed receiving RPC batch index"));
  EXPECT_EQ(m_Manager->GetViewIDAllocator().GetOwnBatches().size(), own);
}

TEST_F(NetworkInstantiateTest, ADestroyForAnUnknownViewIsStillRelayedInGroupZero) {
  netkit::BitStream payload;
  NetworkViewID::MakeAllocatedID(555).Write(payload);
  LogCapture log;
  // The call comes from an address other than the player's, which leaves the player as somebody to
  // relay it to.
  Call(&NetworkManager::RPCNetworkDestroy, kRPCNetworkDestroyName, payload, netkit::SystemAddress::FromHost(0x7F000001u, 4002));
  EXPECT_TRUE(log.Contains("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: 555' could "
                           "not be located."));
  // Relayed to the player, in group 0, whose connection refuses it.
  EXPECT_TRUE(log.Contains("Couldn't send RPC function '__RPCNetworkDestroy'"));
  // The destroy is passed on but not buffered, so later joiners would not receive it.
  EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());
}

}  // namespace
}  // namespace network_instantiate_test
