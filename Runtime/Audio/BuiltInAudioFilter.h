#pragma once
// The base of the engine's built-in filter components: behaviours whose unit is one of the kit's effect
// types (no script behind it), which an audio source on the same game object collects into its chain
// beside the script filters, switches with its effect activation and releases in its clean-up. Such a
// unit carries no user data, which is how a source tells it from a script filter's.
//
// No concrete filter derives from it yet: no stored layout of one exists, so no class registers one and
// the family reaches a source only from components made in code. Main thread only.
#include <cstdint>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"

class BuiltInAudioFilter : public Behaviour {
 public:
  using Super = Behaviour;
  // The unit type of a filter that has none.
  static constexpr int32_t kNoDSPType = 0x10000;

  BuiltInAudioFilter(MemLabel label, CreationMode mode, int32_t dspType = kNoDSPType)
      : Behaviour(label, mode), m_DSPType(dspType) {}
  // Releases a unit still alive, so that a filter destroyed while its source plays leaves nothing in
  // the kit's graph.
  ~BuiltInAudioFilter() override;

  // The unit, made first when there is none (nothing while audio is disabled or without a unit type).
  audiokit::DSP* GetOrCreateDSP();
  audiokit::DSP* GetDSP() const { return m_DSP; }
  // Makes the unit of the filter's type, bypassed unless the filter is enabled.
  void Init();
  void Cleanup();
  int32_t GetDSPType() const { return m_DSPType; }

  // Whether a component is one of the family, and which.
  static BuiltInAudioFilter* FromComponent(Component& component);

  // The family's low-pass member: its unit's parameter 0 is the cutoff in Hz, which sources and the
  // listener set from its distance curve (over the source's normalized distance).
  static constexpr int kLowPassClassID = 169;
  virtual AnimationCurve* GetDistanceCurve() { return nullptr; }
  // The low-pass component of the game object (exact class), or null.
  static BuiltInAudioFilter* FindLowPass(GameObject& gameObject);
  // The cutoff a distance curve's value gives: below 0 the lowest, above 1 the highest, linear between.
  static float CutoffFrequency(float value);
  // Sets the cutoff from the value when the unit exists.
  void ApplyCutoff(float value);

  void AddToManager() override {}
  void RemoveFromManager() override {}

 protected:
  int32_t m_DSPType;
  audiokit::DSP* m_DSP = nullptr;
};
