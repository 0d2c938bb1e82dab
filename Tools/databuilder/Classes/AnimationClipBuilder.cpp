// "AnimationClip": name, sampleRate, wrapMode, legacy, compressed, bounds (centre, extent); curves as key
// groups (rotationCurve path, then time x y z w per key with zero slopes; floatCurve classID path
// attribute, then time value inSlope outSlope per key); event time function data float int options; and
// the compiled clip: muscleClipSize, stopTime, loopTime, streamedCurveCount, one streamedFrame per frame
// (time, then curve c0 c1 c2 c3 per key), denseClip frames curves rate begin samples..., constants; binding
// <path> position|rotation|scale (repeated: what the compiled curves animate, in their order; the path's
// identifier is its CRC-32). Clips from keyframes: key <path> position|euler <time> <x> <y> <z> (repeated,
// each channel's keys in time order; euler angles in degrees, applied z, x, y, as the transforms' Euler
// rotations), then compile <sample rate> makes the bindings (position, or rotation for euler), in the
// order the channels first appear, and the dense clip sampled from 0 to the last key: linear between keys,
// rotations as normalised quaternion blends on the shorter arc, each channel held before its first key
// and after its last; its stop time is the last key's. A float channel, key <path> float <class ID> <field>
// <time> <value>, animates a float field of a component of that class on the object at the path (its
// binding's attribute is the CRC-32 of the field's name, as the binder hashes a field's path).
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace animation_clip_builder {
namespace {

bool Floats(const Property& property, BuildContext& context, size_t first, std::vector<float>& out) {
  out.clear();
  for (size_t i = first; i < property.values.size(); ++i) {
    float value;
    if (!ParseFloat(property, context, i, &value)) return false;
    out.push_back(value);
  }
  return true;
}

// The integer at index of a property of several values.
bool IntegerAt(const Property& property, BuildContext& context, size_t index, int64_t minimum, int64_t maximum,
               int64_t* value) {
  Property one = property;
  one.values = {property.values[index]};
  return ParseInteger(one, context, minimum, maximum, value);
}

bool Count(const Property& property, BuildContext& context, size_t expected, size_t group) {
  const size_t n = property.values.size();
  if (n >= expected && (n - expected) % group == 0) return true;
  context.Error(property.line, "'" + property.key + "' needs " + std::to_string(expected) + " values, then groups of " +
                                   std::to_string(group));
  return false;
}

// The compiled clip, made on its first property; its parts come from the clip's own allocator.
kinemo::ClipMuscleConstant& MuscleClip(AnimationClip& clip) {
  if (clip.m_MuscleClip == nullptr) {
    clip.m_MuscleClip = kinemo::NewDefault<kinemo::ClipMuscleConstant>(clip.GetAllocator());
    clip.m_MuscleClip->m_Clip.Set(kinemo::NewDefault<kinemo::Clip>(clip.GetAllocator()));
  }
  return *clip.m_MuscleClip;
}

template <class E>
E* Place(AnimationClip& clip, const std::vector<E>& values) {
  if (values.empty()) return nullptr;
  auto* target = static_cast<E*>(clip.GetAllocator().Allocate(sizeof(E) * values.size(), alignof(E)));
  for (size_t i = 0; i < values.size(); ++i) target[i] = values[i];
  return target;
}

struct Channel {
  std::string path;
  bool rotation = false;
  // A float field of a component: its class and name (empty for a transform channel).
  int32_t classID = 0;
  std::string field;
  std::vector<float> values;
  std::vector<float> times;
  std::vector<Quaternionf> rotations;
  std::vector<Vector3f> positions;
};
struct PendingKeys {
  std::vector<Channel> channels;
  bool compiled = false;
};
std::map<const Object*, PendingKeys> gPendingKeys;

Quaternionf FromEulerDegrees(const Vector3f& degrees) {
  constexpr float kRad = 3.14159265358979323846f / 180.0f;
  const float hx = degrees.x * kRad * 0.5f, hy = degrees.y * kRad * 0.5f, hz = degrees.z * kRad * 0.5f;
  const Quaternionf qx(std::sin(hx), 0, 0, std::cos(hx)), qy(0, std::sin(hy), 0, std::cos(hy)), qz(0, 0, std::sin(hz), std::cos(hz));
  return qy * qx * qz;
}

// The channel's value at time t: held outside its keys, linear (rotations normalised) between them.
void SampleChannel(const Channel& channel, float t, float* out) {
  const std::vector<float>& times = channel.times;
  size_t next = 0;
  while (next < times.size() && times[next] < t) ++next;
  const size_t a = next == 0 ? 0 : (next >= times.size() ? times.size() - 1 : next - 1);
  const size_t b = next >= times.size() ? times.size() - 1 : next;
  const float span = times[b] - times[a];
  const float w = span > 0 ? (t - times[a]) / span : 0.0f;
  if (!channel.field.empty()) {
    out[0] = channel.values[a] + (channel.values[b] - channel.values[a]) * w;
    return;
  }
  if (channel.rotation) {
    Quaternionf qa = channel.rotations[a], qb = channel.rotations[b];
    if (Dot(qa, qb) < 0) qb = Quaternionf(-qb.x, -qb.y, -qb.z, -qb.w);
    Quaternionf q(qa.x + (qb.x - qa.x) * w, qa.y + (qb.y - qa.y) * w, qa.z + (qb.z - qa.z) * w, qa.w + (qb.w - qa.w) * w);
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    out[0] = q.x / length;
    out[1] = q.y / length;
    out[2] = q.z / length;
    out[3] = q.w / length;
  } else {
    const Vector3f& pa = channel.positions[a];
    const Vector3f& pb = channel.positions[b];
    for (int i = 0; i < 3; ++i) out[i] = pa[i] + (pb[i] - pa[i]) * w;
  }
}

bool ApplyKey(AnimationClip& clip, const Property& property, BuildContext& context) {
  PendingKeys& pending = gPendingKeys[&clip];
  if (pending.compiled) {
    context.Error(property.line, "the clip's keys were compiled already");
    return false;
  }
  if (property.values.size() == 6 && property.values[1] == "float") {
    int64_t classID;
    float t, value;
    if (!IntegerAt(property, context, 2, 1, INT32_MAX, &classID) || !ParseFloat(property, context, 4, &t) ||
        !ParseFloat(property, context, 5, &value))
      return false;
    Channel* channel = nullptr;
    for (Channel& c : pending.channels)
      if (c.path == property.values[0] && c.classID == classID && c.field == property.values[3]) channel = &c;
    if (channel == nullptr) {
      pending.channels.push_back(Channel{property.values[0], false, static_cast<int32_t>(classID), property.values[3], {}, {}, {}, {}});
      channel = &pending.channels.back();
    }
    if (t < 0 || (!channel->times.empty() && t <= channel->times.back())) {
      context.Error(property.line, "a channel's key times start at 0 or later and grow");
      return false;
    }
    channel->times.push_back(t);
    channel->values.push_back(value);
    return true;
  }
  if (property.values.size() != 6 || (property.values[1] != "position" && property.values[1] != "euler")) {
    context.Error(property.line, "'key' takes a path, position or euler, a time and three numbers, or a path, float, a class ID, a field, a time and a number");
    return false;
  }
  float n[4];
  for (int i = 0; i < 4; ++i)
    if (!ParseFloat(property, context, static_cast<size_t>(2 + i), &n[i])) return false;
  const bool rotation = property.values[1] == "euler";
  Channel* channel = nullptr;
  for (Channel& c : pending.channels)
    if (c.path == property.values[0] && c.rotation == rotation) channel = &c;
  if (channel == nullptr) {
    pending.channels.push_back(Channel{property.values[0], rotation, 0, {}, {}, {}, {}, {}});
    channel = &pending.channels.back();
  }
  if (n[0] < 0 || (!channel->times.empty() && n[0] <= channel->times.back())) {
    context.Error(property.line, "a channel's key times start at 0 or later and grow");
    return false;
  }
  channel->times.push_back(n[0]);
  if (rotation)
    channel->rotations.push_back(FromEulerDegrees(Vector3f(n[1], n[2], n[3])));
  else
    channel->positions.push_back(Vector3f(n[1], n[2], n[3]));
  return true;
}

uint32_t CurvesOf(const Channel& channel) { return !channel.field.empty() ? 1 : channel.rotation ? 4 : 3; }

bool CompileKeys(AnimationClip& clip, const Property& property, BuildContext& context) {
  PendingKeys& pending = gPendingKeys[&clip];
  float rate;
  if (!SingleValue(property, context) || !ParseFloat(property, context, 0, &rate)) return false;
  if (!(rate >= 1.0f && rate <= 240.0f)) {
    context.Error(property.line, "'compile' takes a sample rate from 1 to 240");
    return false;
  }
  if (pending.channels.empty() || pending.compiled) {
    context.Error(property.line, pending.compiled ? "the clip's keys were compiled already" : "'compile' needs key lines before it");
    return false;
  }
  pending.compiled = true;
  float stop = 0;
  uint32_t curves = 0;
  for (const Channel& channel : pending.channels) {
    stop = std::max(stop, channel.times.back());
    curves += CurvesOf(channel);
    GenericBinding binding;
    binding.path = CRC32End(CRC32Update(CRC32Begin(), channel.path.data(), channel.path.size()));
    if (!channel.field.empty()) {
      binding.attribute = CRC32End(CRC32Update(CRC32Begin(), channel.field.data(), channel.field.size()));
      binding.classID = static_cast<uint16_t>(channel.classID);
      clip.m_ClipBindingConstant.genericBindings.push_back(binding);
      continue;
    }
    binding.attribute = channel.rotation ? kBindTransformRotation : kBindTransformPosition;
    binding.classID = kClassIDTransform;
    clip.m_ClipBindingConstant.genericBindings.push_back(binding);
  }
  const int32_t frames = static_cast<int32_t>(std::lround(stop * rate)) + 1;
  std::vector<float> samples;
  samples.reserve(static_cast<size_t>(frames) * curves);
  for (int32_t frame = 0; frame < frames; ++frame) {
    const float t = std::min(stop, static_cast<float>(frame) / rate);
    for (const Channel& channel : pending.channels) {
      float value[4];
      SampleChannel(channel, t, value);
      samples.insert(samples.end(), value, value + CurvesOf(channel));
    }
  }
  kinemo::ClipMuscleConstant& muscle = MuscleClip(clip);
  muscle.m_StopTime = stop;
  kinemo::DenseClip& dense = muscle.m_Clip->m_DenseClip;
  dense.m_FrameCount = frames;
  dense.m_CurveCount = curves;
  dense.m_SampleRate = rate;
  dense.m_BeginTime = 0;
  dense.m_SampleArray.Set(Place(clip, samples));
  dense.m_SampleCount = static_cast<uint32_t>(samples.size());
  clip.m_SampleRate = rate;
  // The compiled clip's stored size, as the clips built from explicit lines give it.
  if (clip.m_MuscleClipSize == 0) clip.m_MuscleClipSize = 1024;
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& clip = static_cast<AnimationClip&>(object);
  if (property.key == "key") return ApplyKey(clip, property, context);
  if (property.key == "compile") return CompileKeys(clip, property, context);
  const std::string& key = property.key;
  std::vector<float> numbers;
  if (key == "name") {
    if (!SingleValue(property, context)) return false;
    clip.SetName(property.values[0].c_str());
    return true;
  }
  if (key == "sampleRate" || key == "stopTime") {
    if (!SingleValue(property, context)) return false;
    float* target = key == "sampleRate" ? &clip.m_SampleRate : &MuscleClip(clip).m_StopTime;
    return ParseFloat(property, context, 0, target);
  }
  if (key == "wrapMode" || key == "muscleClipSize" || key == "streamedCurveCount") {
    int64_t value;
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, INT32_MAX, &value)) return false;
    if (key == "wrapMode") clip.m_WrapMode = static_cast<int32_t>(value);
    if (key == "muscleClipSize") clip.m_MuscleClipSize = static_cast<uint32_t>(value);
    if (key == "streamedCurveCount") MuscleClip(clip).m_Clip->m_StreamedClip.curveCount = static_cast<uint32_t>(value);
    return true;
  }
  if (key == "legacy" || key == "compressed" || key == "loopTime") {
    int64_t value;
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &value)) return false;
    bool& target = key == "legacy"       ? clip.m_Legacy
                   : key == "compressed" ? clip.m_Compressed
                                         : MuscleClip(clip).m_LoopTime;
    target = value != 0;
    return true;
  }
  if (key == "bounds") {
    if (!Count(property, context, 6, 1) || property.values.size() != 6 || !Floats(property, context, 0, numbers))
      return false;
    clip.m_Bounds = AABB(Vector3f(numbers[0], numbers[1], numbers[2]), Vector3f(numbers[3], numbers[4], numbers[5]));
    return true;
  }
  if (key == "rotationCurve") {
    if (!Count(property, context, 1, 5) || !Floats(property, context, 1, numbers)) return false;
    QuaternionCurve curve;
    curve.path = property.values[0].c_str();
    for (size_t i = 0; i < numbers.size(); i += 5)
      curve.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(
          numbers[i], Quaternionf(numbers[i + 1], numbers[i + 2], numbers[i + 3], numbers[i + 4])));
    clip.m_RotationCurves.push_back(curve);
    return true;
  }
  if (key == "floatCurve") {
    int64_t classID;
    if (!Count(property, context, 3, 4) || !IntegerAt(property, context, 0, 0, INT32_MAX, &classID) ||
        !Floats(property, context, 3, numbers))
      return false;
    FloatCurve curve;
    curve.classID = static_cast<int32_t>(classID);
    curve.path = property.values[1].c_str();
    curve.attribute = property.values[2].c_str();
    for (size_t i = 0; i < numbers.size(); i += 4) {
      Keyframe keyframe(numbers[i], numbers[i + 1]);
      keyframe.inSlope = numbers[i + 2];
      keyframe.outSlope = numbers[i + 3];
      curve.curve.GetKeys().push_back(keyframe);
    }
    clip.m_FloatCurves.push_back(curve);
    return true;
  }
  if (key == "event") {
    if (!Count(property, context, 6, 1) || property.values.size() != 6) return false;
    AnimationEvent event;
    float time, number;
    int64_t integer, options;
    if (!ParseFloat(property, context, 0, &time) || !ParseFloat(property, context, 3, &number)) return false;
    if (!IntegerAt(property, context, 4, INT32_MIN, INT32_MAX, &integer) ||
        !IntegerAt(property, context, 5, INT32_MIN, INT32_MAX, &options))
      return false;
    event.time = time;
    event.functionName = property.values[1].c_str();
    event.data = property.values[2].c_str();
    event.floatParameter = number;
    event.intParameter = static_cast<int32_t>(integer);
    event.messageOptions = static_cast<int32_t>(options);
    clip.m_Events.push_back(event);
    return true;
  }
  if (key == "streamedFrame") {
    float time;
    if (!Count(property, context, 1, 5) || !ParseFloat(property, context, 0, &time)) return false;
    // The stream so far, with this frame behind it, placed anew: the allocator frees nothing alone, and a
    // clip is built once.
    kinemo::StreamedClip& streamed = MuscleClip(clip).m_Clip->m_StreamedClip;
    std::vector<uint32_t> words;
    if (!streamed.m_Data.IsNull()) words.assign(streamed.m_Data.Get(), streamed.m_Data.Get() + streamed.m_DataCount);
    words.push_back(std::bit_cast<uint32_t>(time));
    words.push_back(static_cast<uint32_t>((property.values.size() - 1) / 5));
    for (size_t i = 1; i < property.values.size(); i += 5) {
      int64_t curve;
      if (!IntegerAt(property, context, i, INT32_MIN, INT32_MAX, &curve)) return false;
      words.push_back(static_cast<uint32_t>(static_cast<int32_t>(curve)));
      for (size_t k = 1; k <= 4; ++k) {
        float coefficient;
        if (!ParseFloat(property, context, i + k, &coefficient)) return false;
        words.push_back(std::bit_cast<uint32_t>(coefficient));
      }
    }
    streamed.m_Data.Set(Place(clip, words));
    streamed.m_DataCount = static_cast<uint32_t>(words.size());
    return true;
  }
  if (key == "denseClip") {
    int64_t frames, curves;
    if (!Count(property, context, 4, 1) || !IntegerAt(property, context, 0, 1, INT32_MAX, &frames) ||
        !IntegerAt(property, context, 1, 0, INT32_MAX, &curves) || !Floats(property, context, 2, numbers))
      return false;
    if (numbers.size() - 2 != uint64_t(frames) * uint64_t(curves)) {
      context.Error(property.line, "'denseClip' needs frames x curves samples");
      return false;
    }
    kinemo::DenseClip& dense = MuscleClip(clip).m_Clip->m_DenseClip;
    dense.m_FrameCount = static_cast<int32_t>(frames);
    dense.m_CurveCount = static_cast<uint32_t>(curves);
    dense.m_SampleRate = numbers[0];
    dense.m_BeginTime = numbers[1];
    const std::vector<float> samples(numbers.begin() + 2, numbers.end());
    dense.m_SampleArray.Set(Place(clip, samples));
    dense.m_SampleCount = static_cast<uint32_t>(samples.size());
    return true;
  }
  if (key == "binding") {
    // What the compiled curves animate, in their order: a transform's position, rotation or scale.
    static const struct {
      const char* name;
      uint32_t attribute;
    } kKinds[] = {{"position", kBindTransformPosition}, {"rotation", kBindTransformRotation}, {"scale", kBindTransformScale}};
    if (property.values.size() != 2) {
      context.Error(property.line, "'binding' needs a path and position, rotation or scale");
      return false;
    }
    for (const auto& kind : kKinds) {
      if (property.values[1] != kind.name) continue;
      const std::string& path = property.values[0];
      GenericBinding binding;
      binding.path = CRC32End(CRC32Update(CRC32Begin(), path.data(), path.size()));
      binding.attribute = kind.attribute;
      binding.classID = kClassIDTransform;
      clip.m_ClipBindingConstant.genericBindings.push_back(binding);
      return true;
    }
    context.Error(property.line, "'binding' animates position, rotation or scale, not '" + property.values[1] + "'");
    return false;
  }
  if (key == "constants") {
    if (!Floats(property, context, 0, numbers)) return false;
    kinemo::ConstantClip& constants = MuscleClip(clip).m_Clip->m_ConstantClip;
    constants.m_Data.Set(Place(clip, numbers));
    constants.m_DataCount = static_cast<uint32_t>(numbers.size());
    return true;
  }
  context.Error(property.line, "AnimationClip has no property '" + key + "'");
  return false;
}

// A new clip starts without keys, also where an earlier build's clip stood at the same address.
void Prepare(Object& object) { gPendingKeys.erase(&object); }

const ClassBuilder kBuilder{"AnimationClip", kClassIDAnimationClip, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace animation_clip_builder
}  // namespace databuilder
