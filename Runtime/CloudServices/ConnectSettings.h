#pragma once
// The project's analytics switches (OrvexConnectSettings) and the manager that answers the analytics
// code's questions about the device (OrvexAnalyticsManager). Both are global managers read from the
// global managers file; the analytics manager holds nothing of its own.
#include <string>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"

class OrvexConnectSettings;

struct OrvexAnalyticsSettings {
  explicit OrvexAnalyticsSettings(OrvexConnectSettings* o) : owner(o) {}
  static constexpr const char* GetTypeString() { return "OrvexAnalyticsSettings"; }
  OrvexConnectSettings* owner;
  bool m_Enabled = false;
  bool m_InitializeOnStartup = true;
  bool m_TestMode = false;
  EngineString m_TestEventUrl;
  EngineString m_TestConfigUrl;

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Align();
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
  }
};

class OrvexConnectSettings : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDOrvexConnectSettings;
  OrvexConnectSettings(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode), m_AnalyticsSettings(this) {}
  ~OrvexConnectSettings() override;
  int GetClassID() const override { return kClassIDOrvexConnectSettings; }
  // The three switches to their defaults; the addresses stay.
  void Reset() override;
  void CheckConsistency() override {}

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(m_AnalyticsSettings, "OrvexAnalyticsSettings");
    transfer.Align();
  }

  OrvexAnalyticsSettings m_AnalyticsSettings;
};

class OrvexAnalyticsManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDOrvexAnalyticsManager;
  OrvexAnalyticsManager(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}
  ~OrvexAnalyticsManager() override;
  int GetClassID() const override { return kClassIDOrvexAnalyticsManager; }
  void Reset() override {}
  void CheckConsistency() override {}
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }
};

OrvexConnectSettings* GetOrvexConnectSettingsPtr();
OrvexAnalyticsManager* GetOrvexAnalyticsManagerPtr();
