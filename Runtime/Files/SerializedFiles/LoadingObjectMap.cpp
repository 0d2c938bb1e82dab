/*
 * Keeps records in two places, a flat window asked first and a hash table for the rest. Prepare
 * sets up the storage before a batch, then Insert, Find and Erase each try the ID's window slot
 * and fall back to the table. A slot with instance ID 0 is free, and m_WindowLive counts the taken
 * ones, so that Prepare replaces the window just when it holds no record.
 */
#include "Runtime/Files/SerializedFiles/LoadingObjectMap.h"

#include <algorithm>

LoadingObjectMap::LoadingObjectMap() {
  m_Table.set_empty_key(-1);
  m_Table.set_deleted_key(-2);
}

LoadingObjectRecord* LoadingObjectMap::Find(int32_t instanceID) {
  LoadingObjectRecord* slot = WindowSlot(instanceID);
  if (slot != nullptr && slot->instanceID != 0) return slot;
  // The table's own lookup may not be given its empty or deleted key, so these two IDs are
  // answered here.
  if (m_Table.empty() || instanceID == -1 || instanceID == -2) return nullptr;
  auto found = m_Table.find(instanceID);
  return found != m_Table.end() ? &found->second : nullptr;
}

std::pair<LoadingObjectRecord*, bool> LoadingObjectMap::Insert(const LoadingObjectRecord& record) {
  const int32_t instanceID = record.instanceID;
  LoadingObjectRecord* slot = WindowSlot(instanceID);
  if (slot != nullptr && slot->instanceID != 0) return {slot, false};
  // An ID is in the window or in the table, never in both: one the table took before the window came
  // stays there.
  if (!m_Table.empty()) {
    auto found = m_Table.find(instanceID);
    if (found != m_Table.end()) return {&found->second, false};
  }
  // ID 0 would leave the slot looking free, so such a record goes to the table.
  if (slot != nullptr && instanceID != 0) {
    *slot = record;
    ++m_WindowLive;
    return {slot, true};
  }
  auto [entry, inserted] = m_Table.insert({instanceID, record});
  return {&entry->second, inserted};
}

void LoadingObjectMap::Erase(int32_t instanceID) {
  LoadingObjectRecord* slot = WindowSlot(instanceID);
  if (slot != nullptr && slot->instanceID != 0) {
    slot->instanceID = 0;
    --m_WindowLive;
    return;
  }
  if (!m_Table.empty() && instanceID != -1 && instanceID != -2) m_Table.erase(instanceID);
}

void LoadingObjectMap::Clear() {
  m_Table.clear();
  m_Window = dynamic_array<LoadingObjectRecord>(kMemSerialization);
  m_WindowFirst = 0;
  m_WindowLive = 0;
}

void LoadingObjectMap::Prepare(const int32_t* instanceIDs, size_t count) {
  int64_t lowest = INT64_MAX;
  int64_t highest = INT64_MIN;
  size_t listed = 0;
  for (size_t i = 0; i < count; ++i) {
    if (instanceIDs[i] == 0) continue;
    lowest = std::min<int64_t>(lowest, instanceIDs[i]);
    highest = std::max<int64_t>(highest, instanceIDs[i]);
    ++listed;
  }
  if (listed == 0) return;
  // Half the window's slots used at least, or the table is the smaller.
  const int64_t span = (highest - lowest) / 2 + 1;
  // IDs 100, 102 and 106 span 4 slots, within the limit of 6, and 106 gets slot 3; 100 and 200
  // span 51 against a limit of 4 and go to the table.
  if (m_WindowLive == 0 && static_cast<uint64_t>(span) <= 2 * static_cast<uint64_t>(listed)) {
    m_Window.clear();
    m_Window.resize_initialized(static_cast<size_t>(span), LoadingObjectRecord{});
    m_WindowFirst = static_cast<int32_t>(lowest);
    return;
  }
  m_Table.resize(m_Table.size() + listed);
}
