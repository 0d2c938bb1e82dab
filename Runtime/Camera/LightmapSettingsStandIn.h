#pragma once
// Stands in for the lightmap settings until lightmaps are built: a level manager whose only state is its
// global-illumination settings, so that every scene can hold one in manager slot 25. Stored fields are
// skipped by the matching reader, those settings included: a scene's settings are the defaults until the
// stored record is read. Not the real class: nothing here binds lightmaps or light probes.
#include <cstdint>

#include "Runtime/Objects/GameManager.h"

// The scene's global-illumination settings, in their stored order.
struct GISettings {
  float m_BounceScale = 1.0f;
  float m_IndirectOutputScale = 1.0f;
  float m_AlbedoBoost = 1.0f;
  float m_TemporalCoherenceThreshold = 1.0f;
  uint32_t m_EnvironmentLightingMode = 0;
  bool m_EnableBakedLightmaps = true;
  bool m_EnableRealtimeLightmaps = true;

  // Realtime lightmaps are on, and the environment lighting is realtime (mode 0) or nothing is baked
  // that would hold it instead.
  bool UsesRealtimeGI() const {
    return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
  }
};

class LightmapSettings : public LevelGameManager {
 public:
  using Super = LevelGameManager;
  static constexpr int kStaticClassID = kClassIDLightmapSettings;

  LightmapSettings(MemLabel label, CreationMode mode) : LevelGameManager(label, mode) {}
  ~LightmapSettings() override;

  int GetClassID() const override { return kClassIDLightmapSettings; }
  void Reset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  GISettings& GetGISettings() { return m_GISettings; }
  const GISettings& GetGISettings() const { return m_GISettings; }

 private:
  GISettings m_GISettings;
};

// The active scene's lightmap settings; null while no scene holds one.
LightmapSettings* GetLightmapSettingsPtr();
// The active scene's global-illumination settings, or the defaults while no scene holds lightmap
// settings; what the realtime global illumination asks before doing realtime work.
const GISettings& GetGISettings();
