#pragma once
// A map kept as one array of entries sorted by key: lookups halve the array, iteration is in array
// order. Readers of stored data append entries through emplace_hint(end(), ...) exactly as stored,
// without re-sorting or dropping repeated keys, so data written out of order reads back and writes
// again byte for byte; a lookup in such data finds what the halving search finds.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"

template <class K, class V, MemLabel Label, class Compare = std::less<K>>
class SortedVectorMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using key_compare = Compare;
  using allocator_type = LabelledStlAllocator<value_type, Label>;
  using Storage = std::vector<value_type, allocator_type>;
  using iterator = typename Storage::iterator;
  using const_iterator = typename Storage::const_iterator;
  using size_type = typename Storage::size_type;

  SortedVectorMap() = default;
  SortedVectorMap(const Compare& compare, const allocator_type& allocator) : m_Entries(allocator), m_Compare(compare) {}

  iterator begin() { return m_Entries.begin(); }
  iterator end() { return m_Entries.end(); }
  const_iterator begin() const { return m_Entries.begin(); }
  const_iterator end() const { return m_Entries.end(); }
  size_type size() const { return m_Entries.size(); }
  bool empty() const { return m_Entries.empty(); }
  void clear() { m_Entries.clear(); }
  void reserve(size_type count) { m_Entries.reserve(count); }
  void swap(SortedVectorMap& other) noexcept {
    m_Entries.swap(other.m_Entries);
    std::swap(m_Compare, other.m_Compare);
  }
  key_compare key_comp() const { return m_Compare; }
  allocator_type get_allocator() const { return m_Entries.get_allocator(); }

  // Places the entry at the hint as given: the caller vouches for the order (readers pass end() for
  // each stored entry in turn).
  template <class... Args>
  iterator emplace_hint(const_iterator hint, Args&&... args) {
    return m_Entries.emplace(hint, std::forward<Args>(args)...);
  }

  // Inserts in key order unless the key is present, like std::map::emplace.
  std::pair<iterator, bool> emplace(value_type entry) {
    const iterator at = lower_bound(entry.first);
    if (at != m_Entries.end() && !m_Compare(entry.first, at->first)) return {at, false};
    return {m_Entries.insert(at, std::move(entry)), true};
  }

  V& operator[](const K& key) { return emplace(value_type(key, V())).first->second; }

  iterator lower_bound(const K& key) {
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                            [this](const value_type& entry, const K& k) { return m_Compare(entry.first, k); });
  }
  const_iterator lower_bound(const K& key) const {
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                            [this](const value_type& entry, const K& k) { return m_Compare(entry.first, k); });
  }
  iterator find(const K& key) {
    const iterator at = lower_bound(key);
    return at != m_Entries.end() && !m_Compare(key, at->first) ? at : m_Entries.end();
  }
  const_iterator find(const K& key) const {
    const const_iterator at = lower_bound(key);
    return at != m_Entries.end() && !m_Compare(key, at->first) ? at : m_Entries.end();
  }

  friend bool operator==(const SortedVectorMap& a, const SortedVectorMap& b) { return a.m_Entries == b.m_Entries; }

 private:
  Storage m_Entries;
  [[no_unique_address]] Compare m_Compare;
};
