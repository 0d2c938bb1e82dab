#pragma once
// The base of the audio components (sources, listeners). It adds no serialized fields to Behaviour's.
// The audio system that will drive live sources and listeners is not built yet, so becoming live or not
// does nothing here: AddToManager and RemoveFromManager are empty and no update manager is joined. The
// lifecycle itself (m_Enabled, live state) is Behaviour's and works as for every behaviour.
#include "Runtime/Objects/GameObjects/Behaviour.h"

class AudioBehaviour : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDAudioBehaviour;

  AudioBehaviour(MemLabel label, CreationMode mode) : Behaviour(label, mode) {}
  ~AudioBehaviour() override;

  int GetClassID() const override { return kClassIDAudioBehaviour; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  void AddToManager() override {}
  void RemoveFromManager() override {}
};
