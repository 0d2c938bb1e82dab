#pragma once
// Stands in for the lightmap settings until lightmaps are built: a level manager with no fields of its
// own, so that every scene can hold one in manager slot 25. Stored fields are skipped by the matching
// reader. Not the real class: nothing here binds lightmaps or light probes.
#include "Runtime/Objects/GameManager.h"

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
