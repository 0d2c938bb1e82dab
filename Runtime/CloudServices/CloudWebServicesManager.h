#pragma once
// The global manager of the cloud services: one handler per service type (Analytics and EditorAnalytics
// only), the frame's update of the initialised ones, and their uninitialisation when play ends. Main
// thread only.
#include <list>
#include <map>

#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"

class CloudWebServicesManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  using Handler = OrvexEngine::CloudWebService::CloudServiceHandler;
  static constexpr int kStaticClassID = kClassIDCloudWebServicesManager;

  CloudWebServicesManager(MemLabel label, CreationMode mode);
  ~CloudWebServicesManager() override;
  int GetClassID() const override { return kClassIDCloudWebServicesManager; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  // The type's handler, made on first use for types 1 and 2; null for any other type.
  Handler* GetOrCreateHandler(int32_t type);
  void RemoveHandler(Handler* handler);
  void AddToUpdateList(Handler* handler);
  void RemoveFromUpdateList(Handler* handler);
  void UpdateHandlers();
  void UninitializeHandlers();
  size_t GetUpdateListSize() const { return m_UpdateList.size(); }

 private:
  std::map<int32_t, Handler*> m_Handlers;
  std::list<Handler*> m_UpdateList;
};

CloudWebServicesManager* GetCloudWebServicesManagerPtr();
// The player loop's cloud hook: the manager's handler updates, when the manager exists.
void CloudWebServicesUpdateHook();
