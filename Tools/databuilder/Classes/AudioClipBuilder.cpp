// "AudioClip": starts from the Reset values; name, m_Resource <path> <offset> <size> (the offset and size
// as unsigned 64-bit numbers), and the other stored fields by their serialized names.
#include <charconv>
#include <cstdint>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace audio_clip_builder {
namespace {

constexpr SettingsField<AudioClip> kFields[] = {
    {"m_LoadType", &AudioClip::m_LoadType},
    {"m_Channels", &AudioClip::m_Channels},
    {"m_Frequency", &AudioClip::m_Frequency},
    {"m_BitsPerSample", &AudioClip::m_BitsPerSample},
    {"m_Length", &AudioClip::m_Length},
    {"m_IsTrackerFormat", &AudioClip::m_IsTrackerFormat},
    {"m_SubsoundIndex", &AudioClip::m_SubsoundIndex},
    {"m_PreloadAudioData", &AudioClip::m_PreloadAudioData},
    {"m_LoadInBackground", &AudioClip::m_LoadInBackground},
    {"m_Legacy3D", &AudioClip::m_Legacy3D},
    {"m_CompressionFormat", &AudioClip::m_CompressionFormat},
};

bool ParseU64(const std::string& text, uint64_t* value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && at == end && !text.empty();
}

bool ApplyResource(AudioClip& clip, const Property& property, BuildContext& context) {
  if (property.values.size() != 3) {
    context.Error(property.line, "m_Resource takes a path, an offset and a size");
    return false;
  }
  uint64_t offset = 0;
  uint64_t size = 0;
  if (!ParseU64(property.values[1], &offset) || !ParseU64(property.values[2], &size)) {
    context.Error(property.line, "m_Resource's offset and size are unsigned 64-bit numbers");
    return false;
  }
  clip.m_Resource.m_Source = property.values[0].c_str();
  clip.m_Resource.m_Offset = offset;
  clip.m_Resource.m_Size = size;
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& clip = static_cast<AudioClip&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    clip.SetName(property.values[0].c_str());
    return true;
  }
  if (property.key == "m_Resource") return ApplyResource(clip, property, context);
  bool found = false;
  const bool applied = ApplySettingsField(clip, kFields, property, context, &found);
  if (!found) context.Error(property.line, "AudioClip has no property '" + property.key + "'");
  return applied;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"AudioClip", kClassIDAudioClip, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace audio_clip_builder
}  // namespace databuilder
