/*
 * Manages the life of one kit effect unit per filter component: made on demand, bypassed while the
 * filter is disabled, released on clean-up or destruction, and steered by a normalized cutoff
 * value.
 */
#include "Runtime/Audio/BuiltInAudioFilter.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

BuiltInAudioFilter::~BuiltInAudioFilter() { Cleanup(); }

audiokit::DSP* BuiltInAudioFilter::GetOrCreateDSP() {
  if (m_DSP == nullptr) Init();
  return m_DSP;
}

void BuiltInAudioFilter::Init() {
  AudioManager* manager = GetAudioManagerPtr();
  // The test of m_DSP keeps a repeated call from overwriting, and so leaking, a live unit.
  if (manager == nullptr || manager->m_DisableAudio || m_DSP != nullptr || m_DSPType == kNoDSPType) return;
  audiokit::System* system = manager->GetKitSystem();
  if (system == nullptr) return;
  // Neither call is checked: a filter the kit cannot make is left out of the chain.
  if (system->createDSPByType(m_DSPType, &m_DSP) != audiokit::kOK) {
    m_DSP = nullptr;
    return;
  }
  m_DSP->setBypass(!GetEnabled());
}

void BuiltInAudioFilter::Cleanup() {
  if (m_DSP == nullptr) return;
  m_DSP->release();
  // Nulled so that a second Cleanup does nothing and GetOrCreateDSP can make a new unit.
  m_DSP = nullptr;
}

BuiltInAudioFilter* BuiltInAudioFilter::FromComponent(Component& component) {
  return dynamic_cast<BuiltInAudioFilter*>(&component);
}

BuiltInAudioFilter* BuiltInAudioFilter::FindLowPass(GameObject& gameObject) {
  Component* component = gameObject.QueryComponentByExactClassID(kLowPassClassID);
  return component != nullptr ? FromComponent(*component) : nullptr;
}

float BuiltInAudioFilter::CutoffFrequency(float value) {
  if (value < 0.0f) return 10.0f;
  if (value > 1.0f) return 22000.0f;
  // Meets both limits: 0 gives 10 Hz, 0.5 gives 11005, 1 gives 22000.
  return value * 21990.0f + 10.0f;
}

void BuiltInAudioFilter::ApplyCutoff(float value) {
  if (m_DSP != nullptr) m_DSP->setParameter(0, CutoffFrequency(value));
}
