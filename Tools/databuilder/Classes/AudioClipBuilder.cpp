// "AudioClip": starts from the Reset values; name, m_Resource <path> <offset> <size> (the offset and size
// as unsigned 64-bit numbers), and the other stored fields by their serialized names. A sound by formula:
// segment lines, one after another, `tone <seconds> <start Hz> <end Hz> <amplitude>` (a sine sweep),
// `noise <seconds> <amplitude> <cutoff Hz>` (white noise through a one-pole low-pass; 0 for none) and
// `silence <seconds>`, each shaped by an optional `envelope <attack> <decay> <sustain> <release>` line
// after it (seconds, the sustain a fraction 0 to 1); then `synth <file name> <rate>` writes them as a mono
// 16-bit WAVE file of the output folder (rate 8000 to 96000) and points the clip at it, with its channels,
// frequency, bits and length.
#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Tools/databuilder/Classes/SettingsFields.h"
#include "Tools/databuilder/Classes/SoundSynth.h"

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

struct PendingSound {
  std::vector<SoundSegment> segments;
  bool written = false;
};
std::map<const Object*, PendingSound> gPending;

bool Numbers(const Property& property, BuildContext& context, size_t count, float* out) {
  if (property.values.size() != count) {
    context.Error(property.line, "'" + property.key + "' takes " + std::to_string(count) + " numbers");
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!ParseFloat(property, context, static_cast<int>(i), &out[i])) return false;
    if (!(out[i] >= 0.0f)) {
      context.Error(property.line, "'" + property.key + "' takes numbers of 0 or more");
      return false;
    }
  }
  return true;
}

// Segment, envelope and synth lines; false with found unset for other keys.
bool ApplySound(AudioClip& clip, const Property& property, BuildContext& context, bool* found) {
  *found = true;
  PendingSound& pending = gPending[&clip];
  const std::string& key = property.key;
  if ((key == "tone" || key == "noise" || key == "silence" || key == "envelope" || key == "synth") && pending.written) {
    context.Error(property.line, "the sound was written by its synth line already");
    return false;
  }
  constexpr float kMaxSeconds = 60.0f;
  SoundSegment segment;
  float n[4];
  if (key == "tone") {
    if (!Numbers(property, context, 4, n)) return false;
    segment.kind = SoundSegment::kTone;
    segment.seconds = n[0];
    segment.startHz = n[1];
    segment.endHz = n[2];
    segment.amplitude = n[3];
  } else if (key == "noise") {
    if (!Numbers(property, context, 3, n)) return false;
    segment.kind = SoundSegment::kNoise;
    segment.seconds = n[0];
    segment.amplitude = n[1];
    segment.cutoffHz = n[2];
  } else if (key == "silence") {
    if (!Numbers(property, context, 1, n)) return false;
    segment.kind = SoundSegment::kSilence;
    segment.seconds = n[0];
  } else if (key == "envelope") {
    if (!Numbers(property, context, 4, n)) return false;
    if (pending.segments.empty()) {
      context.Error(property.line, "'envelope' shapes the segment line before it");
      return false;
    }
    SoundSegment& last = pending.segments.back();
    if (n[2] > 1.0f || n[0] + n[1] + n[3] > last.seconds) {
      context.Error(property.line, "'envelope' needs a sustain of at most 1 and times within its segment");
      return false;
    }
    last.attack = n[0];
    last.decay = n[1];
    last.sustain = n[2];
    last.release = n[3];
    return true;
  } else if (key == "synth") {
    int64_t rate;
    Property rateValue{key, {}, property.line};
    if (property.values.size() == 2) rateValue.values = {property.values[1]};
    if (property.values.size() != 2 || !ParseInteger(rateValue, context, 8000, 96000, &rate)) {
      if (property.values.size() != 2) context.Error(property.line, "'synth' takes a file name and a rate");
      return false;
    }
    if (pending.segments.empty()) {
      context.Error(property.line, "'synth' needs tone, noise or silence lines before it");
      return false;
    }
    const std::vector<int16_t> samples = RenderSound(pending.segments, static_cast<int>(rate));
    const std::string& name = property.values[0];
    std::string bytes = WaveFile(samples, static_cast<int>(rate));
    const uint64_t size = bytes.size();
    if (!context.AddResourceFile(name, std::move(bytes), property.line)) return false;
    pending.written = true;
    clip.m_Resource.m_Source = name.c_str();
    clip.m_Resource.m_Offset = 0;
    clip.m_Resource.m_Size = size;
    clip.m_Channels = 1;
    clip.m_Frequency = static_cast<int32_t>(rate);
    clip.m_BitsPerSample = 16;
    clip.m_Length = static_cast<float>(samples.size()) / static_cast<float>(rate);
    return true;
  } else {
    *found = false;
    return false;
  }
  if (segment.seconds > kMaxSeconds || segment.amplitude > 1.0f) {
    context.Error(property.line, "a segment lasts at most 60 seconds, at an amplitude of at most 1");
    return false;
  }
  pending.segments.push_back(segment);
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& clip = static_cast<AudioClip&>(object);
  bool sound = false;
  const bool made = ApplySound(clip, property, context, &sound);
  if (sound) return made;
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

// A new clip starts without segments, also where an earlier build's clip stood at the same address.
void Prepare(Object& object) {
  gPending.erase(&object);
  object.Reset();
}

const ClassBuilder kBuilder{"AudioClip", kClassIDAudioClip, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace audio_clip_builder
}  // namespace databuilder
