/*
 * Keeps two mappings in step: one table per file from local ID to instance ID, and one shared
 * table from instance ID back to file and local ID. Lookups by identifier create the missing pair
 * on the spot, while lookups by instance ID never add anything. At most one file at a time can
 * instead be the block file, whose IDs are computed by arithmetic and checked before the tables.
 * New IDs and blocks both advance the same highest ID, so neither reuses numbers the other has
 * handed out.
 */
#include "Runtime/Files/InstanceIDRemapper.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"

InstanceIDRemapper::InstanceIDRemapper() {
  // dense_hash_map needs its empty key before the first insert and its deleted key before the
  // first erase; neither may then be used as a real key.
  m_IDToIdentifier.set_empty_key(kEmptyID);
  m_IDToIdentifier.set_deleted_key(kDeletedID);
}

InstanceIDRemapper::LocalTable* InstanceIDRemapper::FileTable(int32_t serializedFileIndex, bool create) {
  if (serializedFileIndex < 0) return nullptr;
  const auto index = static_cast<size_t>(serializedFileIndex);
  if (index >= m_IdentifierToID.size()) {
    if (!create) return nullptr;
    // Indices may arrive with gaps, so every table up to the index is made ready. Growth can move
    // the tables, so pointers from earlier calls do not survive it.
    while (m_IdentifierToID.size() <= index) {
      LocalTable& table = m_IdentifierToID.emplace_back();
      table.set_empty_key(kEmptyLocalID);
      table.set_deleted_key(kDeletedLocalID);
    }
  }
  return &m_IdentifierToID[index];
}

const InstanceIDRemapper::LocalTable* InstanceIDRemapper::FileTable(int32_t serializedFileIndex) const {
  if (serializedFileIndex < 0 || static_cast<size_t>(serializedFileIndex) >= m_IdentifierToID.size()) return nullptr;
  return &m_IdentifierToID[static_cast<size_t>(serializedFileIndex)];
}

bool InstanceIDRemapper::InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier* identifier) const {
  // Block IDs have no table entries. With a block starting at 102, ID 108 gives local ID (108 -
  // 102) / 2 = 3.
  if (m_BlockFile != -1 && instanceID >= m_BlockStart && instanceID <= m_BlockEnd) {
    *identifier = {m_BlockFile, (instanceID - m_BlockStart) / 2};
    return true;
  }
  // The reserved keys must not reach find, so they count as not found.
  auto found =
      instanceID == kEmptyID || instanceID == kDeletedID ? m_IDToIdentifier.end() : m_IDToIdentifier.find(instanceID);
  if (found == m_IDToIdentifier.end()) {
    *identifier = {-1, 0};
    return false;
  }
  *identifier = found->second;
  return true;
}

void InstanceIDRemapper::Reserve(int32_t serializedFileIndex, size_t count) {
  LocalTable* table = FileTable(serializedFileIndex, true);
  if (table == nullptr) return;
  table->resize(table->size() + count);
  m_IDToIdentifier.resize(m_IDToIdentifier.size() + count);
}

int32_t InstanceIDRemapper::IdentifierToInstanceID(const SerializedObjectIdentifier& identifier) {
  if (identifier.serializedFileIndex < 0) return 0;
  const int64_t local = identifier.localIdentifierInFile;
  if (m_BlockFile != -1 && identifier.serializedFileIndex == m_BlockFile) {
    // A stored local ID outside the block would land on another object's ID: it names nothing.
    if (local < 0 || local > (int64_t{m_BlockEnd} - m_BlockStart) / 2) return 0;
    return static_cast<int32_t>(m_BlockStart + 2 * local);
  }
  if (local == kEmptyLocalID || local == kDeletedLocalID) return 0;
  LocalTable& table = *FileTable(identifier.serializedFileIndex, true);
  // One probe both looks up and inserts: a known identifier returns its ID, a new one holds 0
  // until the ID is assigned below.
  auto [entry, inserted] = table.insert({local, 0});
  if (!inserted) return entry->second;
  m_HighestID += 2;
  entry->second = m_HighestID;
  m_IDToIdentifier[m_HighestID] = identifier;
  return m_HighestID;
}

void InstanceIDRemapper::SetIdentifier(int32_t instanceID, const SerializedObjectIdentifier& identifier) {
  const int64_t local = identifier.localIdentifierInFile;
  if (instanceID == kEmptyID || instanceID == kDeletedID || local == kEmptyLocalID || local == kDeletedLocalID) return;
  LocalTable* table = FileTable(identifier.serializedFileIndex, true);
  if (table == nullptr) return;
  // The ID's former pair goes first, otherwise its old local ID would still lead here. Remove
  // never adds tables, so the pointer stays valid.
  Remove(instanceID);
  auto previous = table->find(local);
  // If the identifier belonged to another ID, that ID's reverse entry goes too, keeping the pairs
  // one to one.
  if (previous != table->end()) {
    m_IDToIdentifier.erase(previous->second);
    table->erase(previous);
  }
  (*table)[local] = instanceID;
  m_IDToIdentifier[instanceID] = identifier;
}

void InstanceIDRemapper::RemoveFile(int32_t serializedFileIndex, std::vector<int32_t>* removed) {
  LocalTable* table = FileTable(serializedFileIndex, false);
  if (table == nullptr) return;
  const size_t first = removed != nullptr ? removed->size() : 0;
  for (const auto& [local, id] : *table) {
    auto found = m_IDToIdentifier.find(id);
    if (found != m_IDToIdentifier.end()) {
      if (found->second.serializedFileIndex != serializedFileIndex)
        ORVEX_LOG_ERROR("i->first.serializedFileIndex != serializedFileIndex");
      m_IDToIdentifier.erase(found);
    }
    if (removed != nullptr) removed->push_back(id);
  }
  table->clear();
  // Hash order is arbitrary; only the part appended here is sorted, leaving the caller's earlier
  // entries in place.
  if (removed != nullptr) std::sort(removed->begin() + static_cast<ptrdiff_t>(first), removed->end());
}

void InstanceIDRemapper::Remove(int32_t instanceID) {
  if (instanceID == kEmptyID || instanceID == kDeletedID) return;
  auto found = m_IDToIdentifier.find(instanceID);
  if (found == m_IDToIdentifier.end()) return;
  // This reads the identifier through found, so it has to come before the erase below.
  if (LocalTable* table = FileTable(found->second.serializedFileIndex, false))
    table->erase(found->second.localIdentifierInFile);
  m_IDToIdentifier.erase(found);
}

void InstanceIDRemapper::CollectLoadedIDsOfFile(int32_t serializedFileIndex, std::set<int32_t>& out) const {
  const LocalTable* table = FileTable(serializedFileIndex);
  if (table == nullptr) return;
  // Held across the whole loop, so the object map cannot change between lookups by others that
  // take this lock.
  Mutex::AutoLock lock(GetObjectRegistryLock());
  const InstanceIDMap& objects = GetInstanceIDMap();
  for (const auto& entry : *table)
    if (objects.Find(entry.second) != objects.End()) out.insert(entry.second);
}

bool InstanceIDRemapper::SetBlock(int32_t serializedFileIndex, int64_t largestLocalID) {
  // With highest ID 100 and largest local ID 3, the block runs from 102 to 108 and the next single
  // ID is 110.
  const int64_t start = int64_t{m_HighestID} + 2;
  const int64_t end = start + 2 * largestLocalID;
  // Ending at least 2 below the limit leaves room for one more ID after the block. A refusal
  // changes nothing.
  if (largestLocalID < 0 || largestLocalID > INT32_MAX || end > INT32_MAX - 2) return false;
  m_BlockStart = static_cast<int32_t>(start);
  m_HighestID = static_cast<int32_t>(end);
  m_BlockEnd = m_HighestID;
  m_BlockFile = serializedFileIndex;
  return true;
}
