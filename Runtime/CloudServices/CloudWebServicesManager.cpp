#include "Runtime/CloudServices/CloudWebServicesManager.h"

#include "Runtime/Foundation/Containers/GlobalCallbacks.h"

using OrvexEngine::CloudWebService::kCloudAnalytics;
using OrvexEngine::CloudWebService::kCloudEditorAnalytics;

namespace {

void UninitializeHandlersCallback() {
  if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr()) manager->UninitializeHandlers();
}

}  // namespace

CloudWebServicesManager::CloudWebServicesManager(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode) {
  GetGlobalCallbacks().ExitPlayModeCallbacks.Register(&UninitializeHandlersCallback);
  GetGlobalCallbacks().PlayerQuitCallbacks.Register(&UninitializeHandlersCallback);
}

CloudWebServicesManager::~CloudWebServicesManager() {
  GetGlobalCallbacks().ExitPlayModeCallbacks.Unregister(&UninitializeHandlersCallback);
  GetGlobalCallbacks().PlayerQuitCallbacks.Unregister(&UninitializeHandlersCallback);
  const std::map<int32_t, Handler*> handlers = m_Handlers;
  for (const auto& [type, handler] : handlers) {
    handler->Uninitialize();
    handler->Release();
  }
  m_Handlers.clear();
  m_UpdateList.clear();
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(CloudWebServicesManager)

CloudWebServicesManager::Handler* CloudWebServicesManager::GetOrCreateHandler(int32_t type) {
  auto found = m_Handlers.find(type);
  if (found != m_Handlers.end()) return found->second;
  if (type != kCloudAnalytics && type != kCloudEditorAnalytics) return nullptr;
  Handler* handler = Handler::Create();
  m_Handlers[type] = handler;
  handler->SetServiceType(type);
  return handler;
}

void CloudWebServicesManager::RemoveHandler(Handler* handler) {
  auto found = m_Handlers.find(handler->GetServiceType());
  if (found != m_Handlers.end() && found->second == handler) m_Handlers.erase(found);
}

void CloudWebServicesManager::AddToUpdateList(Handler* handler) { m_UpdateList.push_back(handler); }

void CloudWebServicesManager::RemoveFromUpdateList(Handler* handler) { m_UpdateList.remove(handler); }

void CloudWebServicesManager::UpdateHandlers() {
  for (auto it = m_UpdateList.begin(); it != m_UpdateList.end();) {
    if ((*it)->Update()) {
      it = m_UpdateList.erase(it);
    } else {
      ++it;
    }
  }
}

void CloudWebServicesManager::UninitializeHandlers() {
  for (const auto& [type, handler] : m_Handlers) {
    if (type != kCloudEditorAnalytics) handler->Uninitialize();
  }
}

CloudWebServicesManager* GetCloudWebServicesManagerPtr() {
  return ManagerOfClass<CloudWebServicesManager>(kManagerSlotCloudWebServicesManager);
}

void CloudWebServicesUpdateHook() {
  if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr()) manager->UpdateHandlers();
}
