#pragma once
// The two level managers the scene manager itself owns: the scene's culling settings and its navigation
// settings. Every scene has one of each in manager slots 23 and 26 while it is active; a scene file
// without them gets default ones. Neither holds any setting this engine reads yet, so both read and
// write only their base; stored fields they do not know are skipped by the matching reader.
#include "Runtime/Objects/GameManager.h"

class SceneSettings : public LevelGameManager {
 public:
  using Super = LevelGameManager;
  static constexpr int kStaticClassID = kClassIDSceneSettings;

  SceneSettings(MemLabel label, CreationMode mode) : LevelGameManager(label, mode) {}
  ~SceneSettings() override;

  int GetClassID() const override { return kClassIDSceneSettings; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }
};

class NavMeshSettings : public LevelGameManager {
 public:
  using Super = LevelGameManager;
  static constexpr int kStaticClassID = kClassIDNavMeshSettings;

  NavMeshSettings(MemLabel label, CreationMode mode) : LevelGameManager(label, mode) {}
  ~NavMeshSettings() override;

  int GetClassID() const override { return kClassIDNavMeshSettings; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }
};
