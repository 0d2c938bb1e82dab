#pragma once
// The bases of the engine's singleton managers. A manager lives in a slot of the manager table
// (ManagerContext.h) and leaves it when destroyed. Global managers are loaded once per run from the
// global managers file; level managers belong to a loaded scene. Only concrete managers are produced.
#include "Runtime/Objects/Object.h"

class GameManager : public Object {
 public:
  using Super = Object;
  static constexpr int kStaticClassID = kClassIDGameManager;

  GameManager(MemLabel label, CreationMode mode) : Object(label, mode) {}
  ~GameManager() override;

  // Clears every manager slot that holds this object.
  void ReleaseBeforeDestroy() override;
  int GetClassID() const override { return kClassIDGameManager; }

  // Appended after Object's operations, in this order.
  virtual bool GetManagerTraitA() const { return true; }
  // The network managers drop their connections and poll the network through these.
  virtual void NetworkOnApplicationQuit() {}
  virtual void NetworkUpdate() {}
};

class GlobalGameManager : public GameManager {
 public:
  using Super = GameManager;
  static constexpr int kStaticClassID = kClassIDGlobalGameManager;

  GlobalGameManager(MemLabel label, CreationMode mode) : GameManager(label, mode) {}
  ~GlobalGameManager() override;

  int GetClassID() const override { return kClassIDGlobalGameManager; }
  // Read from a file, a settings manager repairs what it read (CheckConsistency) before the derived
  // class's after-load step, which calls this first, acts on the values.
  void AfterLoad(int mode) override;
  // The class name, for example "TimeManager".
  const char* GetName() const override { return GetClassName(); }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  // No fields: derived managers transfer theirs after calling this.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }
};

class LevelGameManager : public GameManager {
 public:
  using Super = GameManager;
  static constexpr int kStaticClassID = kClassIDLevelGameManager;

  LevelGameManager(MemLabel label, CreationMode mode) : GameManager(label, mode) {}
  ~LevelGameManager() override;

  int GetClassID() const override { return kClassIDLevelGameManager; }
  const char* GetName() const override { return GetClassName(); }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }
};

// The object of a manager slot when it is a game manager (a damaged file can put anything there), else
// null. The player loop and the quit path reach the network managers of slots 13 and 14 through it.
GameManager* GameManagerPtrByIndex(int slot);
