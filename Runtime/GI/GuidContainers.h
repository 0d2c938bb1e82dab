#pragma once
// GUID lookups and the GUID-keyed containers of the realtime GI's bookkeeping. Main thread only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Platform/GI/GeoCore.h"
#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// The first position whose GUID is not less than key (a halving-stride lower bound), or a value not below
// count when key is greater than every GUID. An empty table gives 0.
int32_t FindGuidIndex(const Geo::GeoGuid* guids, int32_t count, const Geo::GeoGuid& key);
// The index of key in the table, or -1.
int32_t FindGuidExact(const Geo::GeoGuid* guids, int32_t count, const Geo::GeoGuid& key);

struct GuidSetNoValue {};

// A GUID-keyed array, sorted and stripped of duplicate GUIDs on demand, with a hash of its GUIDs.
template <class Value = GuidSetNoValue>
class GuidSet {
 public:
  struct Entry {
    Geo::GeoGuid guid;
    [[no_unique_address]] Value value;
  };

  explicit GuidSet(MemLabel label = kMemGI) : m_Elements(label) {}

  // Appends without sorting; the set sorts before its next find, hash or difference.
  void Append(const Geo::GeoGuid& guid, const Value& value = Value()) {
    m_Elements.push_back(Entry{guid, value});
    MarkChanged();
  }
  Entry* Find(const Geo::GeoGuid& guid) {
    Sort();
    Entry* first = std::lower_bound(m_Elements.begin(), m_Elements.end(), guid,
                                    [](const Entry& e, const Geo::GeoGuid& g) { return e.guid < g; });
    return first != m_Elements.end() && first->guid == guid ? first : nullptr;
  }
  bool Contains(const Geo::GeoGuid& guid) { return Find(guid) != nullptr; }
  // The found entry is overwritten with the last one.
  void Erase(const Geo::GeoGuid& guid) {
    Entry* found = Find(guid);
    if (found == nullptr) return;
    *found = m_Elements.back();
    m_Elements.pop_back();
    MarkChanged();
  }
  void Clear() {
    m_Elements.clear();
    MarkChanged();
  }
  // The (0, 0) hash when empty, else the chained 128-bit hash of the sorted GUIDs.
  std::pair<uint64_t, uint64_t> Hash() {
    Sort();
    if (m_HashDirty) {
      uint64_t a = 0, b = 0;
      for (const Entry& e : m_Elements) SpookyHash::Hash128(&e.guid, sizeof(Geo::GeoGuid), &a, &b);
      m_Hash = {a, b};
      m_HashDirty = false;
    }
    return m_Hash;
  }
  size_t size() const { return m_Elements.size(); }
  bool empty() const { return m_Elements.empty(); }
  const Entry* begin() {
    Sort();
    return m_Elements.begin();
  }
  const Entry* end() { return m_Elements.end(); }

  // added: entries of b missing from a; removed: entries of a missing from b; both ascending. Nothing
  // when both hashes agree.
  template <class OtherValue>
  static size_t Difference(GuidSet& a, GuidSet<OtherValue>& b, dynamic_array<typename GuidSet<OtherValue>::Entry>& added,
                           dynamic_array<Entry>& removed) {
    added.clear();
    removed.clear();
    if (a.Hash() == b.Hash()) return 0;
    const Entry* i = a.begin();
    const auto* j = b.begin();
    while (i != a.end() || j != b.end()) {
      if (j == b.end() || (i != a.end() && i->guid < j->guid)) {
        removed.push_back(*i++);
      } else if (i == a.end() || j->guid < i->guid) {
        added.push_back(*j++);
      } else {
        ++i;
        ++j;
      }
    }
    return added.size() + removed.size();
  }

 private:
  template <class>
  friend class GuidSet;
  void MarkChanged() {
    m_Unsorted = true;
    m_HashDirty = true;
  }
  void Sort() {
    if (!m_Unsorted) return;
    std::sort(m_Elements.begin(), m_Elements.end(), [](const Entry& l, const Entry& r) { return l.guid < r.guid; });
    Entry* last = std::unique(m_Elements.begin(), m_Elements.end(),
                              [](const Entry& l, const Entry& r) { return l.guid == r.guid; });
    m_Elements.resize_uninitialized(static_cast<size_t>(last - m_Elements.begin()));
    m_Unsorted = false;
  }

  dynamic_array<Entry> m_Elements;
  bool m_Unsorted = false;
  std::pair<uint64_t, uint64_t> m_Hash{0, 0};
  bool m_HashDirty = false;
};

// A growable sorted array of GUIDs without duplicates.
class SortedGuidVector {
 public:
  SortedGuidVector() : m_Guids(kMemGI) {}
  // (position of the GUID, whether it was inserted).
  std::pair<size_t, bool> Insert(const Geo::GeoGuid& guid);
  size_t size() const { return m_Guids.size(); }
  bool empty() const { return m_Guids.empty(); }
  const Geo::GeoGuid& operator[](size_t i) const { return m_Guids[i]; }
  const Geo::GeoGuid* begin() const { return m_Guids.begin(); }
  const Geo::GeoGuid* end() const { return m_Guids.end(); }
  void clear() { m_Guids.clear(); }

 private:
  dynamic_array<Geo::GeoGuid> m_Guids;
};
