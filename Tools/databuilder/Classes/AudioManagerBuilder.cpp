// "AudioManager": starts from the Reset values. Every setting by its serialized name: numbers, the flags
// 0 or 1, and the spatializer plug-in's name as text.
#include "Runtime/Audio/AudioManager.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace audio_manager_builder {
namespace {

// Fills an AudioManager from text properties: Apply takes one property per call and hands it with
// this table, which pairs an accepted key with the member it sets, to ApplySettingsField. Prepare
// puts the object back to its Reset values, and kBuilder ties both functions to the class name and
// ID for the registrar.
constexpr SettingsField<AudioManager> kFields[] = {
    {"m_Volume", &AudioManager::m_Volume},
    {"Rolloff Scale", &AudioManager::m_RolloffScale},
    {"Doppler Factor", &AudioManager::m_DopplerFactor},
    {"Default Speaker Mode", &AudioManager::m_DefaultSpeakerMode},
    {"m_SampleRate", &AudioManager::m_SampleRate},
    {"m_DSPBufferSize", &AudioManager::m_DSPBufferSize},
    {"m_VirtualVoiceCount", &AudioManager::m_VirtualVoiceCount},
    {"m_RealVoiceCount", &AudioManager::m_RealVoiceCount},
    {"m_SpatializerPlugin", &AudioManager::m_SpatializerPlugin},
    {"m_DisableAudio", &AudioManager::m_DisableAudio},
    {"m_VirtualizeEffects", &AudioManager::m_VirtualizeEffects},
};

bool Apply(Object& object, const Property& property, BuildContext& context) {
  bool found = false;
  const bool ok = ApplySettingsField(static_cast<AudioManager&>(object), kFields, property, context, &found);
  if (!found) context.Error(property.line, "AudioManager has no property '" + property.key + "'");
  // An unknown key fails here whatever the helper returned, because found stays false after the
  // error above.
  return ok && found;
}

void Prepare(Object& object) { object.Reset(); }

// Must stay above kRegistrar: objects of one file are initialized in order, and the registrar's
// constructor receives this one.
const ClassBuilder kBuilder{"AudioManager", kClassIDAudioManager, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace audio_manager_builder
}  // namespace databuilder
