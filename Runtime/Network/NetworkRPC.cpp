// Remote procedure calls on the manager: the server forwards calls to the other players, keeps buffered
// calls for players who join later, relays calls addressed to one player, and removes buffered calls on
// request; every peer receives calls and hands them to the scripts of the view's game object.
//
// A call's payload: the view ID (compact form), three mode bits (the target in the low two, the buffered
// flag), for target 3 a bit saying whether a target player's index (32 bits) follows, then the
// arguments.
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

namespace {

// Calls and the remove command both go out reliable and ordered on this channel, so a client's
// removal does not overtake the calls it sent here before it.
constexpr uint8_t kRPCChannel = 0;

// The errors the debug level does not silence.
void LogAlwaysError(const char* text) { ReportLogMessage(text, 0, __FILE__, __LINE__, kLogModeError, 0, 0, nullptr); }

// The payload's bytes, as many as its bits need, the last one's low bits zero.
void CopyBits(const netkit::BitStream& from, netkit::BitStream& to) {
  // The count stays in bits: a payload of 13 bits is copied as 13, not as the 16 of its two bytes,
  // so every later send has the original length.
  to.Reset();
  to.WriteBits(from.GetData(), from.GetNumberOfBitsUsed(), false);
}

}  // namespace

// The handler looks the manager up again on each call instead of capturing the pointer found here,
// so a call that arrives when there is no manager is dropped.
void RegisterRPCName(const char* methodName) {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr || methodName == nullptr) return;
  manager->RegisterRPC(methodName, [](const netkit::RPCParameters& call) {
    if (NetworkManager* receiver = GetNetworkManagerPtr()) receiver->ReceiveRPC(call);
  });
}

// Takes effect only while a peer exists. Without one the name is dropped silently and not
// remembered, so it has to be registered again once there is a peer.
void NetworkManager::RegisterRPC(const char* name, netkit::RPCHandler handler) {
  if (m_Peer != nullptr) m_Peer->RegisterRPC(name, std::move(handler));
}

// Needs a peer; the callers see to that. A relayed player is reached through the proxy, which gets
// the player's own address as the destination. Nothing is logged here: false goes back to the
// caller, which words the error for its own case.
bool NetworkManager::SendRPCToPlayer(const PlayerTable& player, const char* name, const netkit::BitStream& payload,
                                     int priority, const uint64_t* sendTime) {
  if (player.relayed)
    return m_Peer->CallRPCThroughProxy(name, payload.GetData(), payload.GetNumberOfBitsUsed(), priority,
                                       netkit::kReliableOrdered, kRPCChannel, m_ProxyAddress, player.playerAddress,
                                       sendTime);
  return m_Peer->CallRPC(name, payload.GetData(), payload.GetNumberOfBitsUsed(), priority, netkit::kReliableOrdered,
                         kRPCChannel, player.playerAddress, false, sendTime);
}

void NetworkManager::BroadcastRPC(const char* name, const netkit::BitStream& payload, int priority,
                                  const netkit::SystemAddress& excluded, const uint64_t* sendTime, uint32_t group) {
  // A copy: a send may not change the list, but a log line's handler could reach the manager.
  const std::vector<PlayerTable> players = m_Players;
  // A refused send is logged and the loop goes on, so one unreachable player does not keep the
  // call from the rest.
  for (const PlayerTable& player : players) {
    if (player.playerAddress == excluded || !MaySendToPlayer(player.playerAddress, static_cast<int32_t>(group)) ||
        player.isDisconnected)
      continue;
    if (!SendRPCToPlayer(player, name, payload, priority, sendTime)) {
      if (player.relayed)
        NetworkError("Couldn't send RPC function '%s' through proxy\n", name);
      else
        NetworkError("Couldn't send RPC function '%s'\n", name);
    }
  }
}

// The server's share of a received call: forward it, keep it, or both. On any other peer it ends
// after the log line, so ReceiveRPC can call it without asking which role it has.
void NetworkManager::PerformRPCRelay(const char* name, uint32_t mode, const NetworkViewID& viewID, uint32_t group,
                                     uint64_t sendTime, const netkit::SystemAddress& sender,
                                     const netkit::BitStream& payload) {
  NetworkFull("Relay RPC - name: %s - mode %d - sender %s", name, static_cast<int>(mode & kRPCTargetMask),
              sender.ToString().c_str());
  if (m_PeerType != kServer) return;
  const uint32_t target = mode & kRPCTargetMask;
  // Both targets lead to the same broadcast. The sender is passed as the excluded address in
  // either case, so a call meant for all is not echoed to the peer it came from.
  if (target == kRPCTargetOthers || target == kRPCTargetAll)
    BroadcastRPC(name, payload, netkit::kHighPriority, sender, &sendTime, group);
  // Buffering does not depend on the target: a flagged call is kept even when nothing was
  // broadcast. The sender is stored as a player index because RemoveRPCs matches on that.
  if ((mode & kRPCBuffered) != 0) AddRPCToBuffer(name, GetPlayerIndexForAddress(sender), viewID, group, payload);
}

// The entry owns copies of the name and the bits, since both belong to the call being received.
// Appending keeps the buffer in order of arrival, the order in which SendBufferedRPCs replays it.
void NetworkManager::AddRPCToBuffer(const char* name, int32_t playerIndex, const NetworkViewID& viewID,
                                    uint32_t group, const netkit::BitStream& payload) {
  BufferedRPC entry;
  entry.name = name;
  entry.viewID = viewID;
  entry.playerIndex = playerIndex;
  entry.group = group;
  CopyBits(payload, entry.payload);
  m_RPCBuffer.push_back(std::move(entry));
  NetworkInfo("Added RPC '%s' to buffer.", name);
}

void NetworkManager::SendBufferedRPCs(const PlayerTable& record) {
  // One time for the whole replay: a late joiner sees the moment of this send as the timestamp,
  // not the moment each call was first made.
  const uint64_t now = netkit::GetTimeMS();
  for (const BufferedRPC& entry : m_RPCBuffer) {
    if (SendRPCToPlayer(record, entry.name.c_str(), entry.payload, netkit::kHighPriority, &now)) continue;
    if (record.relayed)
      LogAlwaysError("Couldn't send buffered RPCs to proxied client");
    else
      LogAlwaysError("Couldn't send buffered RPCs to client");
  }
}

// Sends a call on to the one player with this index. The payload must already have its target bit
// cleared, as ReceiveRPC does, or the receiving peer would try to relay it again.
void NetworkManager::RelayTargetedRPC(const char* name, const netkit::BitStream& payload, int32_t targetIndex) {
  const PlayerTable* target = nullptr;
  for (const PlayerTable& player : m_Players)
    if (player.playerIndex == targetIndex) target = &player;
  if (target == nullptr) {
    NetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", name, targetIndex);
    return;
  }
  const uint64_t now = netkit::GetTimeMS();
  if (target->relayed)
    NetworkFull("Server sending proxied relay specific target RPC '%s' to %s", name,
                target->playerAddress.ToString().c_str());
  if (!SendRPCToPlayer(*target, name, payload, netkit::kHighPriority, &now))
    NetworkError("Couldn't relay RPC call '%s'", name);
}

// A client only asks the server to do the work; any other peer filters its own buffer. An entry
// goes when group, view and player all match.
void NetworkManager::RemoveRPCs(int32_t playerIndex, const NetworkViewID& viewID, uint32_t groupMask) {
  if (m_PeerType == kClient) {
    m_Stream.Reset();
    // ReceiveRemoveRPCs reads these fields back in this order: the message byte, the player index,
    // the view ID, the group mask. Both ends must change together.
    m_Stream.Write(static_cast<uint8_t>(kRemoveBufferedRPCs));
    m_Stream.Write(playerIndex);
    viewID.Write(m_Stream);
    m_Stream.Write(groupMask);
    if (m_Peer->Send(m_Stream, netkit::kHighPriority, netkit::kReliableOrdered, kRPCChannel, m_ServerAddress, false))
      NetworkInfo("Sent remove RPCs player command to server");
    else
      NetworkError("Failed to send remove RPCs command to network");
    return;
  }
  int removed = 0;
  for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();) {
    // Bit n of the mask selects group n: a mask of 5 (binary 101) takes groups 0 and 2. The test
    // for 32 comes first because shifting a 32-bit value that far is undefined; entries in such
    // groups stay in the buffer.
    const bool inGroup = it->group < 32 && (groupMask & (1u << it->group)) != 0;
    // The unassigned view ID stands for every view, and a player index of -1 below stands for
    // every player.
    const bool ofView = viewID == kUnassignedViewID || viewID == it->viewID;
    const bool ofPlayer = playerIndex == -1 || playerIndex == it->playerIndex;
    if (!(inGroup && ofView && ofPlayer)) {
      ++it;
      continue;
    }
    // Logged before the erase, which destroys the entry the text is taken from.
    NetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(),
                it->viewID.ToString().c_str(), it->playerIndex, static_cast<int>(it->group));
    it = m_RPCBuffer.erase(it);
    ++removed;
  }
  NetworkInfo("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::ReceiveRemoveRPCs() {
  m_Stream.SetData(m_Packet->data, m_Packet->length);
  // Skips the message byte that RemoveRPCs wrote first.
  m_Stream.IgnoreBits(8);
  int32_t playerIndex = 0;
  NetworkViewID viewID;
  uint32_t groupMask = 0;
  // A request cut short removes nothing: a missing mask or view would otherwise widen it.
  if (!m_Stream.Read(playerIndex) || !viewID.Read(m_Stream) || !m_Stream.Read(groupMask)) {
    NetworkError("Received a damaged remove RPCs command from %s", m_Packet->systemAddress.ToString().c_str());
    return;
  }
  // The fields were read into locals, because on a client RemoveRPCs resets m_Stream to write its
  // own request.
  RemoveRPCs(playerIndex, viewID, groupMask);
}

// Handles a call in a fixed order: read the head, pass on a call addressed to one player, find the
// view, check its group, relay and buffer, and only then run the scripts. Each early return skips
// all later steps.
void NetworkManager::ReceiveRPC(const netkit::RPCParameters& call) {
  const char* name = call.functionName != nullptr ? call.functionName : "";
  // The length is rounded up to whole bytes: 13 bits give (13 + 7) / 8 = 2 bytes, so three padding
  // bits can be read after the call's own.
  netkit::BitStream stream(call.input, (call.numberOfBitsOfData + 7) / 8);
  NetworkViewID viewID;
  bool modeBits[3] = {false, false, false};
  if (!viewID.Read(stream) || !stream.ReadBit(modeBits[0]) || !stream.ReadBit(modeBits[1]) ||
      !stream.ReadBit(modeBits[2])) {
    NetworkError("Received a damaged RPC call '%s' from %s", name, call.sender.ToString().c_str());
    return;
  }
  // The mode's bits go most significant first: the buffered flag, then the target's two.
  const uint32_t mode = (modeBits[0] ? 4u : 0u) | (modeBits[1] ? 2u : 0u) | (modeBits[2] ? 1u : 0u);
  // Bits read as 1, 0, 1 make mode 5: the buffered flag (4) and target 1.
  const uint32_t target = mode & kRPCTargetMask;
  NetworkFull("Received RPC '%s'- mode %d - sender %s", name, static_cast<int>(target),
              call.sender.ToString().c_str());
  // The stream's bits past the payload's own (the last byte's padding) are not the call's.
  const uint32_t end = call.numberOfBitsOfData;
  if (target == kRPCTargetPlayer) {
    bool hasTarget = false;
    if (!stream.ReadBit(hasTarget)) {
      NetworkError("Received a damaged RPC call '%s' from %s", name, call.sender.ToString().c_str());
      return;
    }
    if (hasTarget) {
      int32_t targetPlayer = 0;
      if (!stream.Read(targetPlayer)) {
        NetworkError("Received a damaged RPC call '%s' from %s", name, call.sender.ToString().c_str());
        return;
      }
      NetworkFull("Relaying RPC '%s' to player %d", name, targetPlayer);
      // The call is rebuilt, not forwarded as it came: the target bit becomes 0 and the 32-bit
      // index is left out, so the payload shrinks by 32 bits. The receiver then finds no further
      // target and runs the call itself.
      netkit::BitStream relayed;
      viewID.Write(relayed);
      relayed.WriteBit(modeBits[0]);
      relayed.WriteBit(modeBits[1]);
      relayed.WriteBit(modeBits[2]);
      relayed.Write0();
      while (stream.GetReadOffset() < end) relayed.WriteBit(stream.ReadBit());
      RelayTargetedRPC(name, relayed, targetPlayer);
      // Returns before the view is looked up, so the view need not exist on the relaying peer.
      return;
    }
  }
  NetworkView* view = ViewIDToNetworkView(viewID);
  if (view == nullptr) {
    NetworkError("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                 viewID.ToString().c_str());
    return;
  }
  // Comes before the relay, so a call ignored for its group is neither forwarded nor buffered.
  if (!MayReceiveFromPlayer(call.sender, view->GetGroup())) {
    NetworkInfo("RPC %s is ignored since the group of the network view is disabled.", name);
    return;
  }
  // The relay needs the whole payload with its head, without the padding. The stream above has
  // already been read past the head, hence a second one made from the raw input.
  netkit::BitStream payload;
  payload.WriteBits(call.input, call.numberOfBitsOfData, false);
  PerformRPCRelay(name, mode, viewID, static_cast<uint32_t>(view->GetGroup()), call.remoteTimestamp, call.sender,
                  payload);
  GameObject* owner = view->GetGameObjectPtr();
  // A view without a game object runs nothing here, but the call has already been forwarded and
  // buffered for the others.
  if (owner == nullptr) return;
  // The arguments: what follows the head, up to the payload's last bit.
  netkit::BitStream arguments;
  while (stream.GetReadOffset() < end) arguments.WriteBit(stream.ReadBit());
  InvokeRPCOnScripts(*owner, name, arguments, call.sender, viewID, call.remoteTimestamp, *view);
}
