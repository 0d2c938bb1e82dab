/*
 * Runs one player of a multi-process test as a loop driven by commands on standard input and
 * answered by lines on standard output. Run sets up the message handlers, managers, peer, observed
 * cube and prefab in that order, then repeats one pass: read input, carry out the complete lines,
 * update the manager, advance the clock, run the delayed calls, and report what changed. Reports
 * come by two routes: the tap and the message handlers print as events happen, while the end of
 * each pass compares the current state with the last one printed. Both go through Say, so their
 * order on the output is the order in which things happened in the process.
 */
#include "NetworkPlayerLoop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Platform/Net/NetPeer.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace network_player_loop {
namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  // Standard output into a pipe is fully buffered, so without the flush a script waiting for this
  // line would not see it until the buffer filled or the process ended.
  std::fflush(stdout);
}

std::string Hex(const uint8_t* data, uint32_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint32_t i = 0; i < length; ++i) {
    // High half first, always two digits a byte: 0x0e gives "0e", so the reader can split the text
    // by pairs.
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

// Shows every state message as it arrives, before the manager reads it.
class StateTap : public netkit::Plugin {
 public:
  bool OnReceive(netkit::Packet& packet) override {
    uint8_t id = packet.length > 0 ? packet.data[0] : 0;
    // A timestamped message carries its own ID at offset 9, hence the minimum of 10 bytes. A
    // shorter one keeps the timestamp's ID and prints nothing. The text printed below is the whole
    // packet, timestamp included.
    if (id == netkit::kIDTimestamp && packet.length >= 10) id = packet.data[9];
    if (id == kStateUpdate || id == kInitialState) Say("recv " + Hex(packet.data, packet.length));
    if (id == netkit::kIDRPC) Say("call " + Hex(packet.data, packet.length));
    return false;
  }
};

void HandleMessage(const char* name, MessageData* data, bool withArgument) {
  // The data is read only when an argument is wanted, so the handler registered without a
  // parameter never touches it.
  Say(std::string("message ") + name + (withArgument ? " " + std::to_string(data->intValue) : ""));
}
void OnConnectedToServer(Object*, int32_t, MessageData* data) { HandleMessage("OnConnectedToServer", data, false); }
void OnPlayerConnected(Object*, int32_t, MessageData* data) { HandleMessage("OnPlayerConnected", data, true); }
void OnPlayerDisconnected(Object*, int32_t, MessageData* data) { HandleMessage("OnPlayerDisconnected", data, true); }
void OnDisconnectedFromServer(Object*, int32_t, MessageData* data) {
  HandleMessage("OnDisconnectedFromServer", data, true);
}

// The prefab every player knows by this asset GUID: a root and a child half a unit along x, each with a
// view that synchronises nothing; inactive, as an asset is.
NetworkAssetGUID PrefabGUID() {
  // Run's prefab table and InstantiatePayload both take the GUID from here. A change made in only
  // one process would leave its calls naming a prefab the others do not have.
  NetworkAssetGUID guid;
  guid.data[0] = 0x0E7;
  guid.data[3] = 7;
  return guid;
}

GameObject* MakePrefab() {
  GameObject* root = CreateGameObject("piece");
  GameObject* child = CreateGameObject("piece child");
  child->GetTransform()->SetParent(root->GetTransform(), false);
  // Set after the parenting, so the offset is relative to the root: an instance whose root is at x
  // 3 has its child at 3.5.
  child->GetTransform()->SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
  for (GameObject* object : {root, child}) {
    auto* view = static_cast<NetworkView*>(AddComponent(*object, kClassIDNetworkView, nullptr, nullptr));
    view->SetStateSynchronization(kSyncOff);
  }
  return root;
}

// The instantiate call's payload as a sender writes it: group 0, the prefab's GUID, the game object
// itself (255), at x on the x axis unrotated, and the view IDs.
netkit::BitStream InstantiatePayload(float x, const std::vector<uint32_t>& ids) {
  netkit::BitStream stream;
  BitStream writer(stream, false);
  int32_t group = 0;
  writer.Serialize(group);
  for (uint32_t word : PrefabGUID().data) {
    int32_t value = static_cast<int32_t>(word);
    writer.Serialize(value);
  }
  // Goes out as one byte with all bits set, whether or not char is signed on this platform.
  char index = static_cast<char>(255);
  writer.Serialize(index);
  Vector3f position(x, 0.0f, 0.0f);
  Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
  writer.Serialize(position, 0.0f);
  writer.Serialize(rotation, 0.0f);
  int32_t count = static_cast<int32_t>(ids.size());
  // The count precedes the IDs so that the reader knows how many follow; the root's ID comes
  // first, then the child's.
  writer.Serialize(count);
  for (uint32_t number : ids) {
    NetworkViewID id = NetworkViewID::MakeAllocatedID(number);
    writer.Serialize(id);
  }
  return stream;
}

// The views of the instances this player holds: "ID@X" for each, X the view's position on the x axis,
// by ID.
std::string InstanceViewsText(NetworkManager& manager) {
  std::vector<std::pair<uint32_t, float>> views;
  for (NetworkView* view : manager.GetAllViews()) {
    const NetworkViewID& id = view->GetViewID();
    GameObject* object = view->GetGameObjectPtr();
    // Leaves out the cube, whose view has a scene ID, and the prefab, which is never activated.
    if (id.m_Type != NetworkViewID::kAllocated || id == kUnassignedViewID || object == nullptr || !object->IsActive())
      continue;
    views.emplace_back(id.m_ID, object->GetTransform()->GetPosition().x);
  }
  std::sort(views.begin(), views.end());
  std::string text = "views";
  char item[48];
  for (const auto& [number, x] : views) {
    std::snprintf(item, sizeof(item), " %u@%g", number, static_cast<double>(x));
    text += item;
  }
  return text;
}

}  // namespace

// Returns 0 after "quit" or the end of the input, 2 when the server cannot start, 3 when the
// connection cannot be begun and 4 when the subject gives no component. The subject's values are
// first read after observe has run, so they may rely on what observe stored.
int Run(const char* argument, const Subject& subject) {
  // The script messages reach the view's game object through handlers of the view's class.
  if (GetMessageHandlerTable() == nullptr) GameObject::InitializeMessageIdentifiers();
  GameObject::RegisterMessageHandler(kClassIDNetworkView, Messages::kOnConnectedToServer, &OnConnectedToServer,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDNetworkView, Messages::kOnPlayerConnected, &OnPlayerConnected,
                                     kMessageParamInt);
  GameObject::RegisterMessageHandler(kClassIDNetworkView, Messages::kOnPlayerDisconnected, &OnPlayerDisconnected,
                                     kMessageParamInt);
  GameObject::RegisterMessageHandler(kClassIDNetworkView, Messages::kOnDisconnectedFromServer,
                                     &OnDisconnectedFromServer, kMessageParamInt);
  GameObject::InitializeMessageHandlers();

  // Destroys (a network destroy's) run from the delayed calls, once a frame.
  DelayedCallManager* delayedCalls = GetDelayedCallManager();
  if (delayedCalls == nullptr) {
    delayedCalls = static_cast<DelayedCallManager*>(
        ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotDelayedCallManager, delayedCalls);
  }
  auto* manager =
      static_cast<NetworkManager*>(ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
  manager->Reset();
  manager->SetSendrate(100.0f);
  SetManagerInContext(kManagerSlotNetworkManager, manager);
  StateTap tap;

  const bool server = std::strcmp(argument, "server") == 0;
  if (server) {
    if (manager->InitializeServer(4, 0) != 0) return 2;
    // The server asks for port 0 and learns the real one only now; clients are started with the
    // number printed here.
    Say("port " + std::to_string(manager->GetLocalPort()));
  } else if (manager->Connect("127.0.0.1", std::atoi(argument), "") != 0) {
    return 3;
  }
  manager->GetPeer()->AttachPlugin(tap);
  // Calls by one name: the server relays and keeps them, every player reports what it receives.
  RegisterRPCName("Kick");
  size_t buffered = 0;

  GameObject* cube = CreateGameObject("cube");
  auto* view = static_cast<NetworkView*>(AddComponent(*cube, kClassIDNetworkView, nullptr, nullptr));
  Component* observed = subject.observe(*cube);
  if (observed == nullptr) return 4;
  view->SetObserved(observed);
  // Every player gives its cube the same scene ID, so the views match across processes without any
  // allocation. The "rpc" command addresses this ID too.
  view->SetViewID(NetworkViewID::MakeSceneID(1));
  cube->Activate();
  GameObject* prefab = MakePrefab();
  manager->GetAssetToPrefabForChange()[PrefabGUID()] = PPtr<GameObject>(prefab);
  std::string lastViews = InstanceViewsText(*manager);

  bool reported = false;
  std::string lastApplied = subject.values();
  std::string line;
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // The wait of at most 2 ms paces the frames, and input cuts it short. A closed input also
    // wakes it; the read then returns 0 and the loop ends, so the process does not outlive its
    // script.
    if (poll(&input, 1, 2) > 0) {
      char buffer[256];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
      if (got <= 0) break;
      line.append(buffer, static_cast<size_t>(got));
    }
    bool quit = false;
    // A read may end in the middle of a line, so only text up to a newline is run and the rest
    // waits. "move 1 0" followed by " 0\nquit\n" gives "move 1 0 0" and then "quit".
    for (size_t end; (end = line.find('\n')) != std::string::npos;) {
      const std::string command = line.substr(0, end);
      line.erase(0, end + 1);
      int mode = 0, value = 0, target = 0;
      // "rpc 2 5" gives 2 fields and "rpc 3 5 1" gives 3. Other commands give 0, or -1 for an
      // empty line, and so stay below the test for 2 further down.
      const int fields = std::sscanf(command.c_str(), "rpc %d %d %d", &mode, &value, &target);
      float x = 0;
      unsigned first = 0, second = 0, destroyed = 0;
      if (command == "quit") {
        // Lines already read after "quit" are still carried out, but no further frame runs.
        quit = true;
      } else if (std::sscanf(command.c_str(), "instantiate %f %u %u", &x, &first, &second) == 3) {
        // What a sender of the call does: the instance here, the call to the server.
        const uint64_t now = netkit::GetTimeMS();
        // One payload and one time serve both the local instance and the call, so this player and
        // the others work from the same IDs, position and send time.
        netkit::BitStream payload = InstantiatePayload(x, {first, second});
        manager->Instantiate(payload, netkit::kUnassignedSystemAddress, now);
        manager->GetPeer()->CallRPC(kRPCNetworkInstantiateName, payload.GetData(), payload.GetNumberOfBitsUsed(),
                                    netkit::kHighPriority, netkit::kReliableOrdered, 0, manager->GetServerAddress(),
                                    false, &now);
      } else if (std::sscanf(command.c_str(), "destroy %u", &destroyed) == 1) {
        const NetworkViewID id = NetworkViewID::MakeAllocatedID(destroyed);
        // The view may be unknown here; the call goes out all the same, because it carries only
        // the ID.
        if (NetworkView* local = manager->ViewIDToNetworkView(id))
          DestroyObjectFromScripting(local->GetGameObjectPtr()->GetInstanceID(), 0.0f);
        netkit::BitStream payload;
        id.Write(payload);
        manager->GetPeer()->CallRPC(kRPCNetworkDestroyName, payload.GetData(), payload.GetNumberOfBitsUsed(),
                                    netkit::kHighPriority, netkit::kReliableOrdered, 0, manager->GetServerAddress(),
                                    false, nullptr);
      } else if (command == "remove") {
        // Any player, any view and all 32 groups.
        manager->RemoveRPCs(-1, kUnassignedViewID, ~0u);
      } else if (fields >= 2) {
        // A call to the view: its ID, the mode's three bits, the target when one is given, an int.
        netkit::BitStream payload;
        NetworkViewID::MakeSceneID(1).Write(payload);
        const uint8_t bits = static_cast<uint8_t>(mode);
        payload.WriteBits(&bits, 3, true);
        // Only the low two bits choose the target, so modes 3 and 7 both come here. "rpc 3 5 1"
        // writes the mode, a set bit, 1 and then 5; "rpc 3 5" writes the mode, a clear bit and 5.
        // With other modes a given target is not sent.
        if ((mode & 3) == 3) {
          payload.WriteBit(fields == 3);
          if (fields == 3) payload.Write(static_cast<int32_t>(target));
        }
        payload.Write(static_cast<int32_t>(value));
        const uint64_t now = netkit::GetTimeMS();
        manager->GetPeer()->CallRPC("Kick", payload.GetData(), payload.GetNumberOfBitsUsed(), netkit::kHighPriority,
                                    netkit::kReliableOrdered, 0, manager->GetServerAddress(), false, &now);
      } else if (subject.command(command)) {
        // Reached only when no command of the loop matched; a line the subject refuses as well is
        // dropped without a report.
        Say("moved" + subject.values());
      }
    }
    if (quit) break;
    manager->Update();
    GetFrameClock().frameCount++;
    GetFrameClock().frameTime = static_cast<double>(netkit::GetTimeMS()) / 1000.0;
    delayedCalls->Update(kDelayedCallFrame);
    // Taken after the delayed calls, so an object they have just destroyed is no longer listed.
    const std::string views = InstanceViewsText(*manager);
    if (views != lastViews) {
      lastViews = views;
      Say(views);
    }
    // Only the size is compared, so a call added and another removed within one frame print
    // nothing.
    if (server && manager->GetRPCBuffer().size() != buffered) {
      buffered = manager->GetRPCBuffer().size();
      Say("buffered " + std::to_string(buffered));
    }
    if (!server && !reported && manager->IsClient()) {
      reported = true;
      std::string text = "connected " + std::to_string(manager->GetPlayerIndex()) + " " +
                         std::to_string(manager->GetViewIDAllocator().GetServerPlayer());
      for (int32_t batch : manager->GetViewIDAllocator().GetOwnBatches()) text += " " + std::to_string(batch);
      Say(text);
    }
    if (!server) {
      const std::string applied = subject.values();
      // Nothing else updates lastApplied, so a client's own command that changes the values is
      // followed by an "applied" line as well as its "moved" line.
      if (applied != lastApplied) {
        lastApplied = applied;
        Say("applied" + applied);
      }
    }
  }
  // The tap is a local of this function, so the peer must let go of it before Run returns. Packets
  // that arrive during the disconnect are therefore not shown.
  manager->GetPeer()->DetachPlugin(tap);
  manager->Disconnect(200, true);
  Say("done");
  return 0;
}

}  // namespace network_player_loop
