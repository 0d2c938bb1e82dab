#include "Runtime/CloudServices/ConnectSettings.h"

OrvexConnectSettings::~OrvexConnectSettings() = default;
OrvexAnalyticsManager::~OrvexAnalyticsManager() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(OrvexConnectSettings)
ORVEX_DEFINE_VIRTUAL_TRANSFERS(OrvexAnalyticsManager)

void OrvexConnectSettings::Reset() {
  Super::Reset();
  m_AnalyticsSettings.m_Enabled = false;
  m_AnalyticsSettings.m_InitializeOnStartup = true;
  m_AnalyticsSettings.m_TestMode = false;
}

OrvexConnectSettings* GetOrvexConnectSettingsPtr() {
  return ManagerOfClass<OrvexConnectSettings>(kManagerSlotOrvexConnectSettings);
}

OrvexAnalyticsManager* GetOrvexAnalyticsManagerPtr() {
  return ManagerOfClass<OrvexAnalyticsManager>(kManagerSlotOrvexAnalyticsManager);
}
