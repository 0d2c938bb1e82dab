/*
 * Converts between (file index, local ID) pairs and instance IDs, using three stores that are
 * asked in turn: the arithmetic block of one file, runs of consecutive pairs, and hash tables for
 * the rest. New IDs come from raising m_HighestID by 2, whether one at a time, in a batch or as a
 * whole block. A batch collects consecutive new pairs into a stretch and stores it as a run or as
 * table entries when it ends. The run and table mappings are one to one, so each change has to
 * update both directions. No locking is done here except around the object lookup in
 * CollectLoadedIDsOfFile.
 */
#include "Runtime/Files/SerializedFiles/InstanceIDRemapper.h"

#include <algorithm>
#include <iterator>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Object.h"

// A dense_hash_map needs its empty key before the first insertion and its deleted key before the
// first erase. Neither value may be used as a real key, which is why the public methods filter
// them out.
InstanceIDRemapper::InstanceIDRemapper() {
  m_IDToIdentifier.set_empty_key(kEmptyID);
  m_IDToIdentifier.set_deleted_key(kDeletedID);
}

// With create set, makes the tables for all indices up to the requested one, giving each its
// reserved keys. Growing the vector can move the tables, so a pointer from here must not be kept
// across a call that creates a higher index.
InstanceIDRemapper::LocalTable* InstanceIDRemapper::FileTable(int32_t serializedFileIndex, bool create) {
  if (serializedFileIndex < 0) return nullptr;
  const auto index = static_cast<size_t>(serializedFileIndex);
  if (index >= m_IdentifierToID.size()) {
    if (!create) return nullptr;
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

// Finds the first run starting after local and steps back one, which is the only candidate because
// a file's runs never overlap. With runs at 1 (20 pairs) and 100 (30 pairs), local 110 gives the
// second run, while 25 gives offset 24 in the first, past its 20 pairs, and so null.
InstanceIDRemapper::Run* InstanceIDRemapper::RunOfLocal(int32_t serializedFileIndex, int64_t local) const {
  if (serializedFileIndex < 0 || static_cast<size_t>(serializedFileIndex) >= m_RunsOfFile.size()) return nullptr;
  const std::vector<Run*>& runs = m_RunsOfFile[static_cast<size_t>(serializedFileIndex)];
  auto after = std::upper_bound(runs.begin(), runs.end(), local,
                                [](int64_t value, const Run* run) { return value < run->firstLocal; });
  if (after == runs.begin()) return nullptr;
  Run* run = *(after - 1);
  // local >= firstLocal, so the unsigned difference is the true one.
  const uint64_t offset = static_cast<uint64_t>(local) - static_cast<uint64_t>(run->firstLocal);
  return offset < static_cast<uint64_t>(run->count) ? run : nullptr;
}

// A run starting at ID 102 with 20 pairs covers the even IDs 102 to 140: ID 110 has offset 8 and
// index 4, while 111 has an odd offset and belongs to no run.
InstanceIDRemapper::Run* InstanceIDRemapper::RunOfID(int32_t instanceID, int64_t* index) const {
  if (m_Runs.empty()) return nullptr;
  auto after = m_Runs.upper_bound(instanceID);
  if (after == m_Runs.begin()) return nullptr;
  const Run& run = std::prev(after)->second;
  const int64_t offset = int64_t{instanceID} - run.firstID;
  // The range test must come before Has, which indexes the bit words without a check of its own.
  if ((offset & 1) != 0 || offset / 2 >= run.count || !run.Has(offset / 2)) return nullptr;
  *index = offset / 2;
  // The method is const for lookups, but Remove needs a run it can change.
  return const_cast<Run*>(&run);
}

// The pair must still be present, or live would count it twice. Index 70 is bit 6 of word 1. When
// the last pair goes, the run is destroyed, so callers must not touch it afterwards.
void InstanceIDRemapper::RemoveFromRun(Run& run, int64_t index) {
  run.present[static_cast<size_t>(index) >> 6] &= ~(uint64_t{1} << (index & 63));
  if (--run.live > 0) return;
  std::vector<Run*>& runs = m_RunsOfFile[static_cast<size_t>(run.fileIndex)];
  // The pointer leaves the file's list before the map entry it points to is destroyed.
  runs.erase(std::find(runs.begin(), runs.end(), &run));
  m_Runs.erase(run.firstID);
}

void InstanceIDRemapper::AddStretch(int32_t serializedFileIndex, int64_t firstLocal, int32_t firstID, int32_t count) {
  if (count < kMinRunLength) {
    LocalTable& table = *FileTable(serializedFileIndex, true);
    for (int32_t k = 0; k < count; ++k) {
      table[firstLocal + k] = firstID + 2 * k;
      m_IDToIdentifier[firstID + 2 * k] = {serializedFileIndex, firstLocal + k};
    }
    return;
  }
  // Map nodes keep their address when other runs are added or erased, so m_RunsOfFile can hold
  // plain pointers to them.
  Run& run = m_Runs[firstID];
  run.firstID = firstID;
  run.count = count;
  run.fileIndex = serializedFileIndex;
  run.live = count;
  run.firstLocal = firstLocal;
  // The word count is rounded up and all bits are set: 20 pairs take one word whose upper 44 bits
  // are set as well. Has is therefore meaningful only for an index below count.
  run.present.assign((static_cast<size_t>(count) + 63) / 64, ~uint64_t{0});
  if (m_RunsOfFile.size() <= static_cast<size_t>(serializedFileIndex))
    m_RunsOfFile.resize(static_cast<size_t>(serializedFileIndex) + 1);
  std::vector<Run*>& runs = m_RunsOfFile[static_cast<size_t>(serializedFileIndex)];
  // Keeps the list ordered by first local ID, which the binary search in RunOfLocal depends on.
  runs.insert(std::upper_bound(runs.begin(), runs.end(), firstLocal,
                               [](int64_t value, const Run* other) { return value < other->firstLocal; }),
              &run);
}

bool InstanceIDRemapper::InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier* identifier) const {
  // IDs of the block are in neither the runs nor the tables, so they are worked out first. With a
  // block from 102 to 122, ID 108 gives local ID 3.
  if (m_BlockFile != -1 && instanceID >= m_BlockStart && instanceID <= m_BlockEnd) {
    *identifier = {m_BlockFile, (instanceID - m_BlockStart) / 2};
    return true;
  }
  int64_t index;
  if (const Run* run = RunOfID(instanceID, &index)) {
    *identifier = {run->fileIndex, run->firstLocal + index};
    return true;
  }
  // The two reserved IDs must not reach find, as the table uses them to mark empty and deleted
  // slots.
  auto found =
      instanceID == kEmptyID || instanceID == kDeletedID ? m_IDToIdentifier.end() : m_IDToIdentifier.find(instanceID);
  if (found == m_IDToIdentifier.end()) {
    *identifier = {-1, 0};
    return false;
  }
  *identifier = found->second;
  return true;
}

void InstanceIDRemapper::IdentifiersToInstanceIDs(int32_t serializedFileIndex, const int64_t* localIDs,
                                                  int32_t* instanceIDs, size_t count) {
  // A negative index gives zeros and the block's file is pure arithmetic, so neither has new pairs
  // to gather into a stretch.
  if (serializedFileIndex < 0 || serializedFileIndex == m_BlockFile) {
    for (size_t i = 0; i < count; ++i) instanceIDs[i] = IdentifierToInstanceID({serializedFileIndex, localIDs[i]});
    return;
  }
  // The reference stays valid through the loop: the table now exists, so AddStretch asks for the
  // same index and the vector does not grow.
  LocalTable& table = *FileTable(serializedFileIndex, true);
  // The new pairs of consecutive local IDs, not kept anywhere until the stretch ends.
  int64_t stretchLocal = 0;
  int32_t stretchID = 0;
  int32_t stretchCount = 0;
  // Catches a local ID repeated while its pair is still pending and not yet in any store. With 100
  // as the highest ID, locals 5, 6, 7, 6 get 102, 104, 106 and then 102 + 2 * (6 - 5) = 104 again.
  const auto inStretch = [&](int64_t local) {
    return stretchCount > 0 && local >= stretchLocal &&
           static_cast<uint64_t>(local) - static_cast<uint64_t>(stretchLocal) < static_cast<uint64_t>(stretchCount);
  };
  const auto endStretch = [&] {
    if (stretchCount > 0) AddStretch(serializedFileIndex, stretchLocal, stretchID, stretchCount);
    stretchCount = 0;
  };
  for (size_t i = 0; i < count; ++i) {
    const int64_t local = localIDs[i];
    if (local == kEmptyLocalID || local == kDeletedLocalID) {
      instanceIDs[i] = 0;
      continue;
    }
    if (inStretch(local)) {
      instanceIDs[i] = stretchID + static_cast<int32_t>(2 * (local - stretchLocal));
      continue;
    }
    Run* run = RunOfLocal(serializedFileIndex, local);
    if (run != nullptr && run->Has(local - run->firstLocal)) {
      instanceIDs[i] = run->IDAt(local - run->firstLocal);
      continue;
    }
    if (!table.empty()) {
      auto found = table.find(local);
      if (found != table.end()) {
        instanceIDs[i] = found->second;
        continue;
      }
    }
    m_HighestID += 2;
    instanceIDs[i] = m_HighestID;
    // The stretch grows only when local is the next consecutive one. For a stretch from local 5
    // with ID 102 and count 3, that is local 8 with ID 108. A local ID inside an existing run is
    // excluded so that runs cannot overlap.
    if (run == nullptr && stretchCount > 0 && local > stretchLocal &&
        static_cast<uint64_t>(local) - static_cast<uint64_t>(stretchLocal) == static_cast<uint64_t>(stretchCount) &&
        m_HighestID == stretchID + 2 * stretchCount) {
      ++stretchCount;
      continue;
    }
    endStretch();
    if (run != nullptr) {
      // The removed pair of a run: its local ID lies in that run's range, which no other run may cover.
      table[local] = m_HighestID;
      m_IDToIdentifier[m_HighestID] = {serializedFileIndex, local};
      continue;
    }
    stretchLocal = local;
    stretchID = m_HighestID;
    stretchCount = 1;
  }
  // Stores the last stretch, whose IDs have been handed out but are not yet recorded.
  endStretch();
}

// Asks the block, then the runs, then the table. Skipping the run check would give a second ID to
// a pair held in a run, because those pairs have no table entry.
int32_t InstanceIDRemapper::IdentifierToInstanceID(const SerializedObjectIdentifier& identifier) {
  if (identifier.serializedFileIndex < 0) return 0;
  const int64_t local = identifier.localIdentifierInFile;
  if (m_BlockFile != -1 && identifier.serializedFileIndex == m_BlockFile) {
    // A stored local ID outside the block would land on another object's ID: it names nothing.
    if (local < 0 || local > (int64_t{m_BlockEnd} - m_BlockStart) / 2) return 0;
    return static_cast<int32_t>(m_BlockStart + 2 * local);
  }
  if (local == kEmptyLocalID || local == kDeletedLocalID) return 0;
  if (const Run* run = RunOfLocal(identifier.serializedFileIndex, local))
    if (run->Has(local - run->firstLocal)) return run->IDAt(local - run->firstLocal);
  LocalTable& table = *FileTable(identifier.serializedFileIndex, true);
  // A single insert serves as both lookup and reservation: a known local ID returns its stored ID,
  // and a new one gets a 0 that is replaced just below.
  auto [entry, inserted] = table.insert({local, 0});
  if (!inserted) return entry->second;
  m_HighestID += 2;
  entry->second = m_HighestID;
  m_IDToIdentifier[m_HighestID] = identifier;
  return m_HighestID;
}

// Both old partners are dropped before the new pair is written. If 104 stood for local 5 and 200
// for local 9 of a file, mapping 104 to local 9 leaves only that pair; 200 and local 5 then map to
// nothing. An identifier with a negative file index or a reserved key changes nothing.
void InstanceIDRemapper::SetIdentifier(int32_t instanceID, const SerializedObjectIdentifier& identifier) {
  const int64_t local = identifier.localIdentifierInFile;
  if (instanceID == kEmptyID || instanceID == kDeletedID || local == kEmptyLocalID || local == kDeletedLocalID) return;
  LocalTable* table = FileTable(identifier.serializedFileIndex, true);
  if (table == nullptr) return;
  // Remove never creates a table, so the pointer obtained above stays valid.
  Remove(instanceID);
  if (Run* run = RunOfLocal(identifier.serializedFileIndex, local))
    if (run->Has(local - run->firstLocal)) RemoveFromRun(*run, local - run->firstLocal);
  auto previous = table->find(local);
  if (previous != table->end()) {
    m_IDToIdentifier.erase(previous->second);
    table->erase(previous);
  }
  (*table)[local] = instanceID;
  m_IDToIdentifier[instanceID] = identifier;
}

// A file without a table has no runs either, since a batch creates the table before it adds a run.
// The file's slot stays in both vectors because they are indexed by file.
void InstanceIDRemapper::RemoveFile(int32_t serializedFileIndex, std::vector<int32_t>* removed) {
  LocalTable* table = FileTable(serializedFileIndex, false);
  if (table == nullptr) return;
  // The caller's list may already hold IDs; only those appended from this position on are sorted
  // at the end.
  const size_t first = removed != nullptr ? removed->size() : 0;
  if (static_cast<size_t>(serializedFileIndex) < m_RunsOfFile.size()) {
    std::vector<Run*>& runs = m_RunsOfFile[static_cast<size_t>(serializedFileIndex)];
    for (const Run* run : runs) {
      if (removed != nullptr)
        for (int32_t k = 0; k < run->count; ++k)
          if (run->Has(k)) removed->push_back(run->IDAt(k));
      // This destroys the run, so its IDs are read beforehand and the dangling pointers are
      // cleared after the loop.
      m_Runs.erase(run->firstID);
    }
    runs.clear();
  }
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
  // Table entries come out in hash order and runs in local ID order, so ascending IDs need a sort.
  if (removed != nullptr) std::sort(removed->begin() + static_cast<ptrdiff_t>(first), removed->end());
}

// An ID held in a run has no table entry, so clearing its bit there is enough. An unknown ID is
// ignored.
void InstanceIDRemapper::Remove(int32_t instanceID) {
  if (instanceID == kEmptyID || instanceID == kDeletedID) return;
  int64_t index;
  if (Run* run = RunOfID(instanceID, &index)) {
    RemoveFromRun(*run, index);
    return;
  }
  auto found = m_IDToIdentifier.find(instanceID);
  if (found == m_IDToIdentifier.end()) return;
  if (LocalTable* table = FileTable(found->second.serializedFileIndex, false))
    table->erase(found->second.localIdentifierInFile);
  m_IDToIdentifier.erase(found);
}

// The lock is held for the whole scan, so the instance-ID map is read under one lock. IDs are
// added to out without clearing it, and those of a block are not visited, as they have no stored
// pairs.
void InstanceIDRemapper::CollectLoadedIDsOfFile(int32_t serializedFileIndex, std::set<int32_t>& out) const {
  const LocalTable* table = FileTable(serializedFileIndex);
  if (table == nullptr) return;
  ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
  const ShardedInstanceIDMap& objects = GetInstanceIDMap();
  for (const auto& entry : *table)
    if (objects.Find(entry.second) != objects.End()) out.insert(entry.second);
  if (static_cast<size_t>(serializedFileIndex) < m_RunsOfFile.size())
    for (const Run* run : m_RunsOfFile[static_cast<size_t>(serializedFileIndex)])
      for (int32_t k = 0; k < run->count; ++k)
        if (run->Has(k) && objects.Find(run->IDAt(k)) != objects.End()) out.insert(run->IDAt(k));
}

// With 100 as the highest ID and 10 as the largest local ID, the block runs from 102 to 122, both
// included. Raising m_HighestID to 122 makes later IDs start at 124, outside the block. On false
// nothing has changed.
bool InstanceIDRemapper::SetBlock(int32_t serializedFileIndex, int64_t largestLocalID) {
  const int64_t start = int64_t{m_HighestID} + 2;
  const int64_t end = start + 2 * largestLocalID;
  if (largestLocalID < 0 || largestLocalID > INT32_MAX || end > INT32_MAX - 2) return false;
  m_BlockStart = static_cast<int32_t>(start);
  m_HighestID = static_cast<int32_t>(end);
  m_BlockEnd = m_HighestID;
  m_BlockFile = serializedFileIndex;
  return true;
}
