#include "Runtime/iOS/AdsIdHandler.h"

#include <cassert>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Settings/ApplicationInfo.h"

namespace {

constinit RuntimeStatic<AdsIdHandler> gAdsIdHandler(kMemManager, 16);
struct RegisterAdsIdHandler {
  RegisterAdsIdHandler() { gAdsIdHandler.Initialize("", "", kRuntimeStaticCreateAtStartup, 0); }
} gRegisterAdsIdHandler;

template <class Node>
Node* NewNode() {
  void* p = NewWithLabel(sizeof(Node), kMemDefault, alignof(Node), __FILE__, __LINE__);
  return p != nullptr ? new (p) Node() : nullptr;
}

}  // namespace

AdsIdHandler* GetAdsIdHandler() { return gAdsIdHandler.GetIfCreated(); }

bool GetAdvertisingInfo(AdsIdHandler& handler) {
  const ApplicationInfoSettings& settings = GetApplicationInfoSettings();
  const char* identifier = settings.advertisingIdentifier != nullptr ? settings.advertisingIdentifier : "";
  handler.SetAdvertisingInfo(identifier, settings.advertisingTrackingEnabled);
  return true;
}

AdsIdHandler::AdsIdHandler() {
  m_Callbacks.previous = m_Callbacks.next = &m_Callbacks;
  m_Listeners.previous = m_Listeners.next = &m_Listeners;
}

AdsIdHandler::~AdsIdHandler() {
  FreeAll(m_Callbacks);
  Mutex::AutoLock lock(m_ListenersLock);
  FreeAll(m_Listeners);
}

void AdsIdHandler::SetAdvertisingInfo(std::string_view identifier, bool trackingEnabled) {
  m_Identifier = identifier;
  m_TrackingEnabled = trackingEnabled ? 1 : 0;
}

void AdsIdHandler::Append(ListLinks& list, ListLinks* node) {
  node->previous = list.previous;
  node->next = &list;
  list.previous->next = node;
  list.previous = node;
}

void AdsIdHandler::Detach(ListLinks& list, ListLinks& into) {
  into.previous = into.next = &into;
  if (list.next == &list) return;
  into.next = list.next;
  into.previous = list.previous;
  into.next->previous = &into;
  into.previous->next = &into;
  list.previous = list.next = &list;
}

void AdsIdHandler::FreeAll(ListLinks& list) {
  ListLinks* node = list.next;
  while (node != &list) {
    ListLinks* next = node->next;
    FreeWithLabel(node, kMemDefault);
    node = next;
  }
  list.previous = list.next = &list;
}

bool AdsIdHandler::RequestAdvertisingIdentifier(ScriptingObject* callback) {
  const AdsIdScriptingCalls* calls = GetAdsIdScriptingCalls();
  if (calls == nullptr) return false;
  CallbackNode* node = NewNode<CallbackNode>();
  if (node == nullptr) return false;
  node->gcHandle = calls->newGCHandle(callback);
  Append(m_Callbacks, node);

  GetAdvertisingInfo(*this);

  // Delivery works on a detached queue: a callback that asks again is answered by its own request
  // instead of growing the list being walked.
  ListLinks delivering;
  Detach(m_Callbacks, delivering);
  for (ListLinks* link = delivering.next; link != &delivering;) {
    ListLinks* next = link->next;
    CallbackNode* queued = static_cast<CallbackNode*>(link);
    if (ScriptingObject* target = calls->getGCHandleTarget(queued->gcHandle))
      calls->invokeCallback(target, "Invoke", m_Identifier, m_TrackingEnabled != 0, m_ErrorText);
    calls->freeGCHandle(queued->gcHandle);
    FreeWithLabel(queued, kMemDefault);
    link = next;
  }
  return true;
}

bool AdsIdHandler::AddListener(IAdsIdListener* listener) {
  assert(listener != nullptr);
  {
    Mutex::AutoLock lock(m_ListenersLock);
    ListenerNode* node = NewNode<ListenerNode>();
    if (node == nullptr) return false;
    node->listener = listener;
    Append(m_Listeners, node);
  }

  GetAdvertisingInfo(*this);

  Mutex::AutoLock lock(m_ListenersLock);
  ListLinks delivering;
  Detach(m_Listeners, delivering);
  for (ListLinks* link = delivering.next; link != &delivering;) {
    ListLinks* next = link->next;
    ListenerNode* queued = static_cast<ListenerNode*>(link);
    queued->listener->OnAdvertisingIdentifier(m_Identifier, m_TrackingEnabled != 0, m_ErrorText);
    FreeWithLabel(queued, kMemDefault);
    link = next;
  }
  return true;
}
