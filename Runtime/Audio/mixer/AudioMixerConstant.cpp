/*
 * Validates a mixer block and decodes its records. Check walks snapshots, groups, effects and
 * exposed parameters in that order, since later tables are tested against counts the earlier ones
 * gave, and it stores the name positions on the way. Group, Effect and Snapshot then rebuild a
 * record from an index on each call, without testing that index.
 */
#include "Runtime/Audio/mixer/AudioMixerConstant.h"

#include <cmath>

bool AudioMixerConstantView::Reach(size_t field, uint64_t count, size_t size, size_t* position) const {
  if (field + 8 > m_Size) return false;
  int64_t offset;
  std::memcpy(&offset, m_Data + field, 8);
  // Both bounds before any sum, so no arithmetic can wrap.
  if (offset < -static_cast<int64_t>(field) || offset > static_cast<int64_t>(m_Size - field)) return false;
  // The offset counts from its own field: field 64 with offset 88 gives position 152, the first
  // byte after the header.
  const size_t at = static_cast<size_t>(static_cast<int64_t>(field) + offset);
  // Dividing the room left avoids an overflowing count * size. With 50 bytes left and 40-byte
  // records, 50 / 40 = 1, so one record passes and two fail. A count of zero passes even at the
  // very end of the block.
  if (count > (m_Size - at) / size) return false;
  *position = at;
  return true;
}

// Zero can mean failure because a found terminator yields at least 1. For "ab" at 160 the
// terminator is at 162 and the result is 163, where the next packed name starts.
size_t AudioMixerConstantView::TextEnd(size_t position) const {
  if (position >= m_Size) return 0;
  const void* end = std::memchr(m_Data + position, 0, m_Size - position);
  return end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - m_Data) + 1 : 0;
}

MixerGroupRecord AudioMixerConstantView::Group(uint32_t index) const {
  const size_t at = Table(kMixerHeaderGroups) + kMixerGroupRecordSize * index;
  return {I32(at), U32(at + 4), U32(at + 8), m_Data[at + 12] != 0, m_Data[at + 13] != 0, m_Data[at + 14] != 0};
}

// The last field is an offset, which Table turns into a block position counted from at + 32, not
// from the start of the record.
MixerEffectRecord AudioMixerConstantView::Effect(uint32_t index) const {
  const size_t at = Table(kMixerHeaderEffects) + kMixerEffectRecordSize * index;
  return {I32(at),          U32(at + 4),  U32(at + 8), U32(at + 12), U32(at + 16), m_Data[at + 20] != 0,
          U32(at + 24),     Table(at + 32)};
}

MixerSnapshotRecord AudioMixerConstantView::Snapshot(uint32_t index) const {
  const size_t at = Table(kMixerHeaderSnapshots) + kMixerSnapshotRecordSize * index;
  return {U32(at + 4), Table(at + 8), I32(at + 16), U32(at + 20), Table(at + 24), Table(at + 32)};
}

// Stops at the first failure, which may leave the name positions only partly filled.
const char* AudioMixerConstantView::Check() {
  if (m_Data == nullptr) return "no data";
  if (m_Size < kMixerHeaderSize) return "the header is cut short";
  // Name positions are kept as 32-bit values, so every position must fit in one.
  if (m_Size > 0xFFFFFFFFu) return "the block is too large";
  size_t at = 0;
  // Snapshots first: snapshot 0 fixes the parameter count every index is checked against.
  const uint32_t snapshots = SnapshotCount();
  if (snapshots == 0) return "no snapshot";
  if (!Reach(kMixerHeaderSnapshots, snapshots, kMixerSnapshotRecordSize, &at)) return "snapshots outside the block";
  const size_t snapshotTable = at;
  // This count bounds the parameter indices in all the tables below; a snapshot may hold more
  // values, but not fewer.
  const uint32_t parameters = U32(snapshotTable + 4);
  for (uint32_t s = 0; s < snapshots; ++s) {
    const size_t record = snapshotTable + kMixerSnapshotRecordSize * s;
    const uint32_t values = U32(record + 4);
    // Every transition reads all parameter values of its target snapshot.
    if (values < parameters) return "a snapshot has fewer values than snapshot 0";
    if (!Reach(record + 8, values, 4, &at)) return "snapshot values outside the block";
    const int32_t overrides = I32(record + 20);
    // Tested before the casts below, which would turn -1 into 4294967295.
    if (overrides < 0) return "a negative override count";
    if (!Reach(record + 24, static_cast<uint32_t>(overrides), 4, &at)) return "transition types outside the block";
    if (!Reach(record + 32, static_cast<uint32_t>(overrides), 4, &at)) return "override indices outside the block";
    for (int32_t o = 0; o < overrides; ++o)
      if (U32(at + 4 * static_cast<size_t>(o)) >= parameters) return "an override names no parameter";
  }

  const uint32_t groups = GroupCount();
  if (groups == 0) return "no master group";
  // Keeps the name loop below inside m_GroupNames.
  if (groups > kMaxGroups) return "too many groups";
  if (!Reach(kMixerHeaderGroups, groups, kMixerGroupRecordSize, &at)) return "groups outside the block";
  const size_t groupTable = at;
  if (!Reach(kMixerHeaderGroupIDs, groups, kMixerGroupIDSize, &at)) return "group identifiers outside the block";
  for (uint32_t g = 0; g < groups; ++g) {
    const size_t record = groupTable + kMixerGroupRecordSize * g;
    if (U32(record + 4) >= parameters || U32(record + 8) >= parameters) return "a group names no parameter";
    if (g == 0) continue;
    // Every group must reach the master group going up, or mute, solo and routing would loop.
    uint32_t up = g;
    // A valid path visits no group twice, so it takes fewer steps than there are groups. With 3
    // groups where 1 and 2 are each other's parent, steps 0 to 2 follow the loop and step 3 fails.
    // The master's own parent is never read.
    for (uint32_t steps = 0; up != 0; ++steps) {
      const int32_t parent = I32(groupTable + kMixerGroupRecordSize * up);
      if (parent < 0 || static_cast<uint32_t>(parent) >= groups || steps >= groups) return "a group without a way to the master";
      up = static_cast<uint32_t>(parent);
    }
  }
  // A count of zero checks only where the text starts; TextEnd then bounds each name.
  if (!Reach(kMixerHeaderGroupNames, 0, 1, &at)) return "group names outside the block";
  for (uint32_t g = 0; g < groups; ++g) {
    // Names lie back to back in group order, so each one's end gives the next one's start.
    m_GroupNames[g] = static_cast<uint32_t>(at);
    at = TextEnd(at);
    if (at == 0) return "a group name runs past the block";
  }

  const uint32_t effects = EffectCount();
  if (!Reach(kMixerHeaderEffects, effects, kMixerEffectRecordSize, &at)) return "effects outside the block";
  const size_t effectTable = at;
  uint32_t names = 0;
  uint32_t sideChainEffects = 0;
  for (uint32_t e = 0; e < effects; ++e) {
    const size_t record = effectTable + kMixerEffectRecordSize * e;
    const int32_t type = I32(record);
    if (type == 0) return "an effect of type 0";
    if (type == kMixerEffectDuckVolume || type == kMixerEffectReceive) ++sideChainEffects;
    if (type >= kMixerEffectFirstPlugin) {
      // Type 1003 is name index 3 and raises names to 4: names 0 to 3 must then all be present,
      // even if no effect uses the first three.
      const int64_t name = int64_t{type} - kMixerEffectFirstPlugin;
      if (name >= kMaxEffectNames) return "a plug-in effect past the name table";
      if (static_cast<uint32_t>(name) + 1 > names) names = static_cast<uint32_t>(name) + 1;
    }
    if (U32(record + 4) >= groups) return "an effect on no group";
    const uint32_t target = U32(record + 8), wet = U32(record + 12), dry = U32(record + 16);
    // Only the no-index value may lie outside its table; the send target and dry reference are
    // effect indices, the wet level a parameter index.
    if (target != kMixerNoIndex && target >= effects) return "a send to no effect";
    if (wet != kMixerNoIndex && wet >= parameters) return "a wet level of no parameter";
    if (dry != kMixerNoIndex && dry >= effects) return "a dry reference to no effect";
    const uint32_t count = U32(record + 24);
    if (!Reach(record + 32, count, 4, &at)) return "effect parameters outside the block";
    for (uint32_t p = 0; p < count; ++p)
      if (U32(at + 4 * size_t{p}) >= parameters) return "an effect parameter names no parameter";
  }
  // Plug-in side-chain targets are known only once their plug-ins are found; the built-in ones must fit.
  if (sideChainEffects > SendBufferCount() || SendBufferCount() > effects) return "a send buffer count that does not fit";
  // Without plug-in effects the name table's offset is not even looked at.
  if (names > 0) {
    if (!Reach(kMixerHeaderEffectNames, 0, 1, &at)) return "effect names outside the block";
    for (uint32_t n = 0; n < names; ++n) {
      m_EffectNames[n] = static_cast<uint32_t>(at);
      at = TextEnd(at);
      if (at == 0) return "an effect name runs past the block";
    }
  }

  // With nothing exposed, the table's offset must still point inside the block or to its end.
  const uint32_t exposed = ExposedCount();
  if (!Reach(kMixerHeaderExposed, exposed, 4, &at)) return "exposed parameters outside the block";
  for (uint32_t x = 0; x < exposed; ++x)
    if (U32(at + 4 * size_t{x}) >= parameters) return "an exposed parameter names no parameter";
  return nullptr;
}
