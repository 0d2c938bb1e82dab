/*
 * Searches ascending GUID arrays and inserts into one so that it stays sorted and free of
 * duplicates.
 */
#include "Runtime/GI/GuidContainers.h"

int32_t FindGuidIndex(const Geo::GeoGuid* guids, int32_t count, const Geo::GeoGuid& key) {
  const int32_t n = count;
  int32_t i = n / 2;
  int32_t step = std::max(n / 4, 1);
  // With eight GUIDs, five of them below key, i goes 4, 6, 5 and the result is 5.
  while (i < n) {
    if (!(guids[i] < key)) {
      if (i == 0) return 0;
      if (guids[i - 1] < key) return i;
      i -= step;
    } else {
      i += step;
    }
    step = std::max(step / 2, 1);
  }
  return i;
}

int32_t FindGuidExact(const Geo::GeoGuid* guids, int32_t count, const Geo::GeoGuid& key) {
  const int32_t i = FindGuidIndex(guids, count, key);
  return i < count && guids[i] == key ? i : -1;
}

std::pair<size_t, bool> SortedGuidVector::Insert(const Geo::GeoGuid& guid) {
  const Geo::GeoGuid* first = std::lower_bound(m_Guids.begin(), m_Guids.end(), guid);
  const size_t position = static_cast<size_t>(first - m_Guids.begin());
  if (position < m_Guids.size() && m_Guids[position] == guid) return {position, false};
  // Growing may move the storage, which is why position is kept as an index.
  if (m_Guids.size() == m_Guids.capacity()) m_Guids.reserve(std::max<size_t>(m_Guids.capacity() * 2, 4));
  m_Guids.push_back(guid);
  // Inserting 30 into 10, 20, 40 appends it, then rotates it back to position 2.
  std::rotate(m_Guids.begin() + position, m_Guids.end() - 1, m_Guids.end());
  return {position, true};
}
