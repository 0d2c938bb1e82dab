#pragma once
// The persistent manager's objects produced or read and not yet integrated, by instance ID.
//
// Most records arrive as a whole file's objects, whose IDs are a run handed out together (first,
// first + 2, ...): those sit in a flat window indexed by arithmetic, made once for the run, so that a
// whole-file load costs no table probe (nor a table sized for all of them) per object. Every other ID
// goes to an open-addressing table (-1 empty, -2 deleted, never IDs of loaded objects). A record in the
// window never moves until the map is cleared or a new window replaces the emptied old one; a record in
// the table may move when the table changes.
//
// No lock of its own: the manager's loading mutex guards it.
#include <cstddef>
#include <cstdint>
#include <sparsehash/dense_hash_map>
#include <utility>

#include "Runtime/Foundation/Base/IntegerHash.h"
#include "Runtime/Foundation/Containers/SparseHashAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;
class TypeTree;

struct LoadingObjectRecord {
  int32_t instanceID;
  const TypeTree* typeTree;
  Object* object;
  bool readThroughTypeTree;
  bool completed;
  bool readRequested;
};

class LoadingObjectMap {
 public:
  LoadingObjectMap();
  LoadingObjectMap(const LoadingObjectMap&) = delete;
  LoadingObjectMap& operator=(const LoadingObjectMap&) = delete;

  // Null when the ID has no record.
  LoadingObjectRecord* Find(int32_t instanceID);
  // The ID's record; a copy of record (whose instance ID is the key) when there was none, then true.
  std::pair<LoadingObjectRecord*, bool> Insert(const LoadingObjectRecord& record);
  void Erase(int32_t instanceID);

  size_t Size() const { return m_WindowLive + m_Table.size(); }
  bool Empty() const { return Size() == 0; }
  // Drops every record; the table goes back to its smallest size and the window is freed.
  void Clear();

  // Makes room for the records of count IDs about to arrive (0 entries skipped): a window over their range
  // when they are dense enough and the window holds nothing, else a table grown once for all of them.
  void Prepare(const int32_t* instanceIDs, size_t count);

  // Every record, the window's in ascending ID, then the table's in bucket order. f may not change the map.
  template <class F>
  void ForEach(F f) const {
    if (m_WindowLive > 0)
      for (const LoadingObjectRecord& record : m_Window)
        if (record.instanceID != 0) f(record);
    for (const auto& entry : m_Table) f(entry.second);
  }

 private:
  struct Hash {
    size_t operator()(int32_t id) const { return RunIntegerHash32<1>(static_cast<uint32_t>(id)); }
  };
  using Table = google::dense_hash_map<int32_t, LoadingObjectRecord, Hash, std::equal_to<int32_t>,
                                       SparseHashAllocator<std::pair<const int32_t, LoadingObjectRecord>, kMemSerialization>>;

  // The window's slot of the ID, or null when the ID lies outside it.
  LoadingObjectRecord* WindowSlot(int32_t instanceID) {
    const int64_t offset = int64_t{instanceID} - m_WindowFirst;
    if (offset < 0 || (offset & 1) != 0 || static_cast<uint64_t>(offset / 2) >= m_Window.size()) return nullptr;
    return &m_Window[static_cast<size_t>(offset / 2)];
  }

  // Slots of unused IDs hold instance ID 0, which no object has.
  dynamic_array<LoadingObjectRecord> m_Window{kMemSerialization};
  int32_t m_WindowFirst = 0;
  size_t m_WindowLive = 0;
  Table m_Table;
};
