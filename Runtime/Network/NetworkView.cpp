/*
 * Keeps a view's identity, its owner's address and its bits per player index, and links the view
 * into the network manager's lists. AfterLoad enters it in the list of all views, while
 * AddToManager picks a second list by synchronisation mode. SetViewID works out the owner from the
 * ID through the manager. Methods that use the manager first check that there is one.
 */
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Transform/Transform.h"

NetworkView::NetworkView(MemLabel label, CreationMode mode)
    : Behaviour(label, mode), m_SyncNode(this), m_AllNode(this) {}

NetworkView::~NetworkView() = default;

void NetworkView::InitializeClass() {
  MarkClass(kClassIDNetworkView);
  SetRPCMethodRegistrationCallback(&RegisterRPCName);
}

// Both nodes are members of the view, so they must leave the manager's lists before its memory
// goes.
void NetworkView::ReleaseBeforeDestroy() {
  m_SyncNode.RemoveFromList();
  m_AllNode.RemoveFromList();
  Super::ReleaseBeforeDestroy();
}

void NetworkView::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr) return;
  manager->AddToAllViews(*this);
  GameObject* owner = GetGameObjectPtr();
  if (owner != nullptr && owner->IsActive()) SetupSceneViewID();
  // The level prefix is not among the fields NetworkViewID transfers, so it is stamped here. This
  // comes after SetupSceneViewID, so the test sees the ID as that call left it.
  if ((mode & 1) != 0 && m_ViewID.IsSceneID()) m_ViewID.m_LevelPrefix = manager->GetLevelPrefix();
}

void NetworkView::Reset() {
  Super::Reset();
  GameObject* owner = GetGameObjectPtr();
  // An observed reference that no longer resolves counts as unset and is replaced by the object's
  // own transform.
  if (m_Observed.Resolve() == nullptr && owner != nullptr) {
    Transform* transform = owner->GetTransform();
    m_Observed = PPtr<Component>(transform != nullptr ? transform->GetInstanceID() : 0);
  }
}

void NetworkView::SetObserved(Component* observed) {
  m_Observed = PPtr<Component>(observed != nullptr ? observed->GetInstanceID() : 0);
}

void NetworkView::AddToManager() {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr) return;
  if (m_StateSynchronization != kSyncOff)
    manager->AddToSyncViews(*this);
  else
    manager->AddToNonSyncViews(*this);
}

// m_AllNode stays linked, so a view removed here is still in the list of all views.
void NetworkView::RemoveFromManager() { m_SyncNode.RemoveFromList(); }

void NetworkView::SetStateSynchronization(int32_t mode) {
  m_StateSynchronization = mode;
  // The view is not unlinked first: the move relies on the manager relinking m_SyncNode, which
  // serves both lists.
  if (IsAddedToManager()) AddToManager();
}

void NetworkView::SetupSceneViewID() {
  if (IsPlaying()) return;
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr) return;
  if (m_ViewID == kUnassignedViewID)
    manager->AllocateSceneViewID(*this);
  else
    manager->ValidateSceneViewID(*this);
}

// m_ViewID is replaced last because the log line prints the old ID. A client that does not own the
// ID stores a zero owner address. Without a manager only the ID changes.
void NetworkView::SetViewID(const NetworkViewID& id) {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager != nullptr) {
    manager->NetworkFull("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                         id.ToString().c_str());
    const int32_t owner = manager->GetOwnerOfViewID(id);
    if (owner == manager->GetPlayerIndex()) {
      m_OwnerAddress = manager->GetOwnAddress();
    } else if (manager->IsServer()) {
      m_OwnerAddress = manager->GetPlayerAddress(owner);
    } else {
      m_OwnerAddress.binaryAddress = 0;
    }
    const size_t handedOut = manager->GetUsedInitIndices().size();
    // Player indices already handed out start in scope, and existing bits are kept: with one bit
    // stored and three indices used, bits 1 and 2 become true.
    if (m_InScope.size() < handedOut) m_InScope.resize(handedOut, true);
  }
  m_ViewID = id;
}

bool NetworkView::CheckScope(int32_t initIndex) {
  if (initIndex < 0) return false;
  if (static_cast<size_t>(initIndex) < m_InScope.size()) return m_InScope[initIndex];
  // An index with no bit yet counts as in scope, and the answer is stored so that later calls find
  // it.
  SetScope(initIndex, true);
  return true;
}

void NetworkView::SetScope(int32_t initIndex, bool inScope) {
  if (initIndex < 0) return;
  const bool grew = static_cast<size_t>(initIndex) >= m_InScope.size();
  if (grew) m_InScope.resize(static_cast<size_t>(initIndex) + 1, false);
  m_InScope[initIndex] = inScope;
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr) return;
  manager->NetworkInfo(grew ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s",
                       initIndex, inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}

void NetworkView::SetInitialStateSent(int32_t initIndex, bool sent) {
  if (initIndex < 0) return;
  if (static_cast<size_t>(initIndex) < m_InitialStateSent.size()) {
    m_InitialStateSent[initIndex] = sent;
    if (NetworkManager* manager = GetNetworkManagerPtr())
      manager->NetworkInfo("Initial state being sent to index %d", initIndex);
    return;
  }
  // GetInitialStateSent reads false past the end, so clearing a bit there needs no storage.
  if (!sent) return;
  m_InitialStateSent.resize(static_cast<size_t>(initIndex) + 1, false);
  m_InitialStateSent[initIndex] = true;
}

// Scope bits and the view ID are left as they are; afterwards each index reads as not having had
// the initial state.
void NetworkView::ClearOwnerAndInitialState() {
  m_InitialStateSent.clear();
  m_OwnerAddress.binaryAddress = 0;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(NetworkView)
