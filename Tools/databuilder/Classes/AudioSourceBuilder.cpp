// "AudioSource" and "AudioListener": start from the Reset values; gameObject <file> <local ID> (first),
// enabled (0 or 1). A source also takes clip <file> <local ID> (an AudioClip), spatialBlend (the single
// key of its blend curve) and its plain stored fields by their serialized names.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace audio_source_builder {
namespace {

// Fills audio sources and listeners from text properties, one property per call. ApplySource and
// ApplyListener both try ApplyBehaviour first for the keys the two classes share. A source then
// goes on to its clip, its blend and this table of plain fields, while a listener reports what is
// left as an error. Each class has its own ClassBuilder, and both use the same Prepare.
constexpr SettingsField<AudioSource> kFields[] = {
    {"m_PlayOnAwake", &AudioSource::m_PlayOnAwake},
    {"m_Volume", &AudioSource::m_Volume},
    {"m_Pitch", &AudioSource::m_Pitch},
    {"Loop", &AudioSource::m_Loop},
    {"Mute", &AudioSource::m_Mute},
    {"Spatialize", &AudioSource::m_Spatialize},
    {"Priority", &AudioSource::m_Priority},
    {"DopplerLevel", &AudioSource::m_DopplerLevel},
    {"MinDistance", &AudioSource::m_MinDistance},
    {"MaxDistance", &AudioSource::m_MaxDistance},
    {"Pan2D", &AudioSource::m_Pan2D},
    {"rolloffMode", &AudioSource::m_RolloffMode},
    {"BypassEffects", &AudioSource::m_BypassEffects},
    {"BypassListenerEffects", &AudioSource::m_BypassListenerEffects},
    {"BypassReverbZones", &AudioSource::m_BypassReverbZones},
};

// The properties every audio behaviour takes; false with handled unset for any other key.
bool ApplyBehaviour(Behaviour& behaviour, const Property& property, BuildContext& context, bool* handled) {
  *handled = true;
  if (property.key == "gameObject") return AttachComponent(behaviour, property, context);
  if (property.key == "enabled") {
    int64_t value = 0;
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &value)) return false;
    behaviour.SetEnabled(value != 0);
    return true;
  }
  *handled = false;
  // This false alone does not mean failure: a bad value also returns false, but with handled set.
  // Callers must test handled before they use the result.
  return false;
}

// The cast has no run-time check, so the object must be an AudioSource; kSourceBuilder pairs this
// function with that class ID.
bool ApplySource(Object& object, const Property& property, BuildContext& context) {
  auto& source = static_cast<AudioSource&>(object);
  bool handled = false;
  const bool applied = ApplyBehaviour(source, property, context, &handled);
  // A shared key ends here even when its value was rejected, so a bad enabled line is not reported
  // a second time as an unknown property.
  if (handled) return applied;
  if (property.key == "clip") {
    AudioClip* clip = ReferencedObject<AudioClip>(property, context, "AudioClip");
    if (clip == nullptr) return false;
    // The source keeps the clip's instance ID, not the pointer, so the clip has to be resolved
    // before this line and a null one has already returned.
    source.m_AudioClip.SetInstanceID(clip->GetInstanceID());
    return true;
  }
  if (property.key == "spatialBlend") {
    float blend = 0.0f;
    if (!SingleValue(property, context) || !ParseFloat(property, context, 0, &blend)) return false;
    // Blend goes through a setter instead of the table because it is stored as a curve, not as a
    // plain number.
    source.SetSpatialBlend(blend);
    return true;
  }
  bool found = false;
  const bool set = ApplySettingsField(source, kFields, property, context, &found);
  if (!found) context.Error(property.line, "AudioSource has no property '" + property.key + "'");
  return set;
}

bool ApplyListener(Object& object, const Property& property, BuildContext& context) {
  bool handled = false;
  const bool applied = ApplyBehaviour(static_cast<AudioListener&>(object), property, context, &handled);
  if (!handled) context.Error(property.line, "AudioListener has no property '" + property.key + "'");
  // For an unknown key applied is already false, since ApplyBehaviour returns false when it leaves
  // handled unset.
  return applied;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kSourceBuilder{"AudioSource", kClassIDAudioSource, &ApplySource, &Prepare};
const ClassBuilderRegistrar kSourceRegistrar(kSourceBuilder);
const ClassBuilder kListenerBuilder{"AudioListener", kClassIDAudioListener, &ApplyListener, &Prepare};
const ClassBuilderRegistrar kListenerRegistrar(kListenerBuilder);

}  // namespace
}  // namespace audio_source_builder
}  // namespace databuilder
