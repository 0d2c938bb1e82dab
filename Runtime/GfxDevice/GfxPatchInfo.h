#pragma once
// The shader values a recorded run of device commands must not freeze: where each one sits in the
// recorded bytes and what it is read from (a property by name, or one of the device's built-in values),
// in one list per kind. A replay resolves every entry against the values current at that moment and
// writes it over the recorded bytes before they run.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

enum GfxPatchKind : int32_t {
  kGfxPatchFloat = 0,    // a scalar's float (built-in vectors give their first component)
  kGfxPatchVector = 1,   // 16 bytes
  kGfxPatchMatrix = 2,   // 64 bytes; also arrays
  kGfxPatchTexture = 3,  // a GfxTextureParam (units, texture)
  kGfxPatchBuffer = 4,   // a compute buffer ID, from the sheet only
  kGfxPatchKindCount = 5,
};

inline constexpr uint32_t kGfxPatchValueSize[kGfxPatchKindCount] = {4, 16, 64, 12, 4};

struct GfxPatch {
  // -1: the property is looked up by name at every replay.
  int32_t index = -1;
  // Either top bit set (other than -1): a built-in value, its slot in the low 30 bits.
  int32_t nameID = -1;
  // Where the value goes, counted from the start of the recorded bytes.
  int64_t offset = 0;
  // Textures only: the units the binding names, and the dimension whose default texture stands in for
  // a property without one.
  int32_t textureUnit = 0;
  int32_t samplerUnit = 0;
  int32_t dimension = 0;
};

class GfxPatchInfo {
 public:
  void Add(GfxPatchKind kind, const GfxPatch& patch) { m_Lists[kind].push_back(patch); }
  const dynamic_array<GfxPatch>& Get(GfxPatchKind kind) const { return m_Lists[kind]; }
  size_t GetCount(GfxPatchKind kind) const { return m_Lists[kind].size(); }
  // The number of entries of each kind, to move the entries appended after it (MoveFrom).
  struct Mark {
    size_t counts[kGfxPatchKindCount];
  };
  Mark GetMark() const {
    Mark mark;
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind) mark.counts[kind] = m_Lists[kind].size();
    return mark;
  }
  // Adds delta to the offsets of the entries appended since the mark: a buffer's values were patched
  // relative to its own start before it was placed in the recording.
  void MoveFrom(const Mark& mark, int64_t delta) {
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
      for (size_t i = mark.counts[kind]; i < m_Lists[kind].size(); ++i) m_Lists[kind][i].offset += delta;
  }
  // Empties the lists; their storage stays for the next recording.
  void Clear() {
    for (dynamic_array<GfxPatch>& list : m_Lists) list.clear();
  }

 private:
  dynamic_array<GfxPatch> m_Lists[kGfxPatchKindCount];
};
