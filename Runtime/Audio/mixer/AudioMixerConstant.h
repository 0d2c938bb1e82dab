#pragma once
// The compiled, position-independent data of one audio mixer: a header whose tables are reached through
// signed 64-bit offsets counted from the address of the offset field itself, used in place. The block
// comes from outside, so nothing reads it before AudioMixerConstantView::Check has seen that every
// count, offset, index and name of it stays inside the block's size; after that the accessors read
// without checks. Every field is loaded with memcpy: the block carries no alignment promise.
#include <cstddef>
#include <cstdint>
#include <cstring>

enum : int32_t {
  kMixerEffectDuckVolume = -5,
  kMixerEffectReceive = -4,
  kMixerEffectSend = -3,
  kMixerEffectEmbeddedFader = -2,
  kMixerEffectFirstPlugin = 1000,
};
constexpr uint32_t kMixerNoIndex = 0xFFFFFFFFu;

// Header offsets.
enum : size_t {
  kMixerHeaderGroupCount = 0,
  kMixerHeaderGroups = 8,
  kMixerHeaderGroupIDs = 16,
  kMixerHeaderEffectCount = 24,
  kMixerHeaderEffects = 32,
  kMixerHeaderSendBufferCount = 48,
  kMixerHeaderSnapshotCount = 56,
  kMixerHeaderSnapshots = 64,
  kMixerHeaderGroupNames = 88,
  kMixerHeaderEffectNames = 120,
  kMixerHeaderExposedCount = 128,
  kMixerHeaderExposed = 144,
  kMixerHeaderSize = 152,
};
constexpr size_t kMixerGroupRecordSize = 16;
constexpr size_t kMixerGroupIDSize = 16;
constexpr size_t kMixerEffectRecordSize = 40;
constexpr size_t kMixerSnapshotRecordSize = 40;

struct MixerGroupRecord {
  int32_t parent;
  uint32_t volumeParameter;
  uint32_t pitchParameter;
  bool mute, solo, bypassEffects;
};

struct MixerEffectRecord {
  int32_t type;
  uint32_t group;
  uint32_t sendTarget;     // kMixerNoIndex: none
  uint32_t wetParameter;   // kMixerNoIndex: none
  uint32_t dryReference;   // kMixerNoIndex: none
  bool bypass;
  uint32_t parameterCount;
  size_t parameters;  // block position of parameterCount u32 mixer-parameter indices
};

struct MixerSnapshotRecord {
  uint32_t valueCount;
  size_t values;  // block position of valueCount floats
  int32_t defaultTransition;
  uint32_t overrideCount;
  size_t overrideTypes;       // block position of overrideCount i32 transition types
  size_t overrideParameters;  // block position of overrideCount u32 parameter indices
};

class AudioMixerConstantView {
 public:
  AudioMixerConstantView() = default;
  AudioMixerConstantView(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}

  // Null when the block can be used; else what is wrong with it. Also finds the effect names, so it
  // runs before any accessor.
  const char* Check();

  const uint8_t* Data() const { return m_Data; }
  uint32_t GroupCount() const { return U32(kMixerHeaderGroupCount); }
  uint32_t EffectCount() const { return U32(kMixerHeaderEffectCount); }
  uint32_t SendBufferCount() const { return U32(kMixerHeaderSendBufferCount); }
  uint32_t SnapshotCount() const { return U32(kMixerHeaderSnapshotCount); }
  uint32_t ExposedCount() const { return U32(kMixerHeaderExposedCount); }
  // The value count of snapshot 0: the number of mixer parameters.
  uint32_t ParameterCount() const { return Snapshot(0).valueCount; }

  MixerGroupRecord Group(uint32_t index) const;
  void GroupID(uint32_t index, uint32_t id[4]) const { std::memcpy(id, m_Data + Table(kMixerHeaderGroupIDs) + 16 * index, 16); }
  const char* GroupName(uint32_t index) const { return reinterpret_cast<const char*>(m_Data) + m_GroupNames[index]; }
  MixerEffectRecord Effect(uint32_t index) const;
  // The name of plug-in effect type (type - kMixerEffectFirstPlugin).
  const char* EffectName(uint32_t index) const { return reinterpret_cast<const char*>(m_Data) + m_EffectNames[index]; }
  MixerSnapshotRecord Snapshot(uint32_t index) const;
  uint32_t ExposedParameter(uint32_t index) const { return U32(Table(kMixerHeaderExposed) + 4 * size_t{index}); }

  uint32_t U32(size_t at) const {
    uint32_t value;
    std::memcpy(&value, m_Data + at, 4);
    return value;
  }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  float F32(size_t at) const {
    float value;
    std::memcpy(&value, m_Data + at, 4);
    return value;
  }

  // Names are found by Check: at most this many groups and plug-in names are kept.
  static constexpr uint32_t kMaxGroups = 1024;
  static constexpr uint32_t kMaxEffectNames = 256;

 private:
  // The block position the offset field at `at` points to (unchecked form).
  size_t Table(size_t at) const {
    int64_t offset;
    std::memcpy(&offset, m_Data + at, 8);
    return static_cast<size_t>(static_cast<int64_t>(at) + offset);
  }
  // The checked form: false unless the offset field lies inside the block and count records of size
  // bytes from where it points do too.
  bool Reach(size_t field, uint64_t count, size_t size, size_t* position) const;
  // The position just past the zero-terminated text at position, or 0 when none ends inside the block.
  size_t TextEnd(size_t position) const;

  const uint8_t* m_Data = nullptr;
  size_t m_Size = 0;
  uint32_t m_GroupNames[kMaxGroups] = {};
  uint32_t m_EffectNames[kMaxEffectNames] = {};
};
