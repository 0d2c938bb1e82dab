#pragma once
// The behaviour that plays a playable tree: Play makes a graph player for the root, binds this player
// to it and starts it; the manager then updates the root each frame and runs this class's update steps.
// The base class runs one ProcessFrame pass after the scripts' Update (stage 2); the animator overrides
// the steps, the bindings and the time mode.
#include <cstdint>

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"

class DirectorPlayer : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDDirectorPlayer;

  DirectorPlayer(MemLabel label, CreationMode mode) : Behaviour(label, mode) {}
  ~DirectorPlayer() override;

  int GetClassID() const override { return kClassIDDirectorPlayer; }
  // Its graphs leave the manager at the next stage run; the graph player is released.
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override { Super::AfterLoad(mode); }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Align();
  }

  // Enabling and disabling do not stop the graph here; the animator stops and restarts it.
  void AddToManager() override { OnEnableHook(); }
  void RemoveFromManager() override { OnDisableHook(); }
  virtual void OnEnableHook() {}
  virtual void OnDisableHook() {}

  virtual void AddUpdateSteps(dynamic_array<DirectorUpdateStep>& steps);
  // A root's tree changed since the last update; may run on a job worker for a thread-safe graph.
  virtual void RefreshBindings(FrameData& frame, Playable* root, int32_t outputIndex);
  virtual void ReleaseControllerPlayable() {}
  virtual uint32_t GetTimeMode() const { return kDirectorTimeGame; }
  virtual void SetTime(double time);
  virtual double GetTime() const;
  virtual void Play(Playable* root, void* userData);
  virtual void Stop();
  virtual void ReleasePlayables() {}
  virtual void ApplyGraphUpdateStage();

  // The base update step: a ProcessFrame pass over each root of the group.
  static void ProcessFrameStep(dynamic_array<DirectorRootEntry>& entries);

  PlayableGraphPlayer* GetGraphPlayer() const { return m_GraphPlayer; }

 private:
  PlayableGraphPlayer* m_GraphPlayer = nullptr;
};
