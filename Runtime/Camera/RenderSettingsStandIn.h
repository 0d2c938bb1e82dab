#pragma once
// Stands in for the render settings and lightmap settings of cameras, lights and render settings until
// that subsystem builds them: level managers with no fields of their own, so that every scene can hold
// one of each in manager slots 24 and 25. Stored fields are skipped by the matching reader. Not the
// real classes: nothing here renders, lights or applies ambient settings.
#include "Runtime/Objects/GameManager.h"

class RenderSettings : public LevelGameManager {
 public:
  using Super = LevelGameManager;
  static constexpr int kStaticClassID = kClassIDRenderSettings;

  RenderSettings(MemLabel label, CreationMode mode) : LevelGameManager(label, mode) {}
  ~RenderSettings() override;

  int GetClassID() const override { return kClassIDRenderSettings; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }
};

class LightmapSettings : public LevelGameManager {
 public:
  using Super = LevelGameManager;
  static constexpr int kStaticClassID = kClassIDLightmapSettings;

  LightmapSettings(MemLabel label, CreationMode mode) : LevelGameManager(label, mode) {}
  ~LightmapSettings() override;

  int GetClassID() const override { return kClassIDLightmapSettings; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }
};
