#pragma once
// The component that makes a game object take part in a networked game: its view ID, the component
// whose state is synchronised and how, and per-player bookkeeping (who is in scope, who has had the
// initial state) with the last sent and received state images the delta compression works from. The
// manager owns the lists of views and drives the sending (NetworkStateSync.cpp). Main thread only.
#include <cstdint>
#include <vector>

#include "Platform/Net/NetTypes.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Network/NetworkViewID.h"

class BitStream;
class Transform;
namespace netkit {
class BitStream;
class Transform;
}

enum StateSyncMode : int32_t {
  kSyncOff = 0,
  kSyncReliableDelta = 1,
  kSyncUnreliable = 2,
};

// What a script's state and RPC methods are handed: the send time in seconds (-1 without one), the
// sender's player index (-1 when unknown) and the view.
struct NetworkMessageInfo {
  double timestamp = -1.0;
  int32_t sender = -1;
  NetworkViewID viewID;
};

class NetworkView : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDNetworkView;
  static constexpr uint32_t kViewIDMetaFlags = 16;

  NetworkView(MemLabel label, CreationMode mode);
  ~NetworkView() override;

  int GetClassID() const override { return kClassIDNetworkView; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void Reset() override;
  void AddToManager() override;
  void RemoveFromManager() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  static void InitializeClass();

  const NetworkViewID& GetViewID() const { return m_ViewID; }
  void SetViewID(const NetworkViewID& id);
  const netkit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
  int32_t GetGroup() const { return m_Group; }
  void SetGroup(int32_t group) { m_Group = group; }
  int32_t GetStateSynchronization() const { return m_StateSynchronization; }
  // Moves the view between the manager's synchronised and unsynchronised lists while it is live.
  void SetStateSynchronization(int32_t mode);
  PPtr<Component> GetObserved() const { return m_Observed; }
  void SetObserved(Component* observed);
  bool HasReceivedInitialState() const { return m_HasReceivedInitialState; }
  const std::vector<uint8_t>& GetLastSentState() const { return m_LastSentState; }
  const std::vector<uint8_t>& GetLastReceivedState() const { return m_LastReceivedState; }

  bool CheckScope(int32_t initIndex);
  void SetScope(int32_t initIndex, bool inScope);
  bool GetInitialStateSent(int32_t initIndex) const {
    return initIndex >= 0 && static_cast<size_t>(initIndex) < m_InitialStateSent.size() && m_InitialStateSent[initIndex];
  }
  void SetInitialStateSent(int32_t initIndex, bool sent);
  size_t GetScopeBitCount() const { return m_InScope.size(); }
  size_t GetInitialStateBitCount() const { return m_InitialStateSent.size(); }
  void ClearOwnerAndInitialState();
  void SetupSceneViewID();

  // State synchronisation.
  void Send(const netkit::SystemAddress& target, bool broadcast);
  void SendToAllButOwner() { Send(m_OwnerAddress, true); }
  bool Pack(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, int32_t previousSize,
            uint8_t messageID);
  void Unpack(netkit::BitStream& stream, NetworkMessageInfo& info, uint8_t messageID);

  // The manager's links: synchronised or unsynchronised list, and the list of all views.
  IntrusiveListNode<NetworkView>& GetSyncNode() { return m_SyncNode; }
  IntrusiveListNode<NetworkView>& GetAllNode() { return m_AllNode; }

 private:
  bool SerializeObserved(::BitStream& stream, NetworkMessageInfo& info);

  NetworkViewID m_ViewID;
  PPtr<Component> m_Observed;
  netkit::SystemAddress m_OwnerAddress{0, 0, 0};
  int32_t m_Group = 0;
  int32_t m_StateSynchronization = kSyncReliableDelta;
  std::vector<uint8_t> m_LastSentState;
  std::vector<uint8_t> m_LastReceivedState;
  std::vector<bool> m_InitialStateSent;
  std::vector<bool> m_InScope;
  IntrusiveListNode<NetworkView> m_SyncNode;
  IntrusiveListNode<NetworkView> m_AllNode;
  bool m_HasReceivedInitialState = false;
};

template <class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
  transfer.Transfer(m_Observed, "m_Observed");
  transfer.Transfer(m_ViewID, "m_ViewID", kViewIDMetaFlags);
}

// The packers of the observed kinds, each writing or reading through the stream; true when the writer
// put a value on the wire the peer has to apply.
bool PackTransformState(Transform& transform, ::BitStream& stream);
bool UnpackTransformState(Transform& transform, ::BitStream& stream);
