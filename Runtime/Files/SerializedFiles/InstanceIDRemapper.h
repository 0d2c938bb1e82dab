#pragma once
// Instance IDs of file objects and where they live: (serialized-file index, local ID) <-> a positive
// even instance ID, handed out in increasing order. A scene loaded whole takes a block of IDs instead,
// computed from local IDs without entries in the tables.
//
// Both directions are open-addressing tables (one per file for identifier -> ID), since every object
// reference read from a file goes through them; the per-file split keeps dropping a file's pairs
// proportional to that file. The IDs a whole file's objects are given at once are kept as runs
// instead: consecutive local IDs of one file with consecutive IDs, found by arithmetic, so that loading
// and forgetting a file costs no table entry (and no rehash) per object.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <sparsehash/dense_hash_map>
#include <vector>

#include "Runtime/Foundation/Base/IntegerHash.h"
#include "Runtime/Foundation/Containers/SparseHashAllocator.h"

struct SerializedObjectIdentifier {
  int32_t serializedFileIndex = -1;
  int64_t localIdentifierInFile = 0;
  friend bool operator<(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b) {
    return a.serializedFileIndex != b.serializedFileIndex ? a.serializedFileIndex < b.serializedFileIndex
                                                          : a.localIdentifierInFile < b.localIdentifierInFile;
  }
  friend bool operator==(const SerializedObjectIdentifier&, const SerializedObjectIdentifier&) = default;
};

class InstanceIDRemapper {
 public:
  InstanceIDRemapper();
  // Runs are found through pointers into their own map.
  InstanceIDRemapper(const InstanceIDRemapper&) = delete;
  InstanceIDRemapper& operator=(const InstanceIDRemapper&) = delete;

  bool InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier* identifier) const;
  // Hands out the next ID for an identifier not seen before; 0 for index -1 and for the two local IDs the
  // tables reserve (the lowest two 64-bit values), which no writer gives an object.
  int32_t IdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
  // IdentifierToInstanceID for count local IDs of one file, in their order: the IDs handed out are the
  // same as one call per local ID would give.
  void IdentifiersToInstanceIDs(int32_t serializedFileIndex, const int64_t* localIDs, int32_t* instanceIDs,
                                size_t count);
  // Maps an ID the caller chose (an object made in memory and then stored in a file).
  void SetIdentifier(int32_t instanceID, const SerializedObjectIdentifier& identifier);
  // Drops every pair of the file; their IDs are appended to removed (when given) in ascending order.
  void RemoveFile(int32_t serializedFileIndex, std::vector<int32_t>* removed);
  void Remove(int32_t instanceID);
  // Adds the file's IDs whose objects are in memory (in the instance-ID map); takes the object-registry
  // lock.
  void CollectLoadedIDsOfFile(int32_t serializedFileIndex, std::set<int32_t>& out) const;

  int32_t GetHighestID() const { return m_HighestID; }
  void SetHighestID(int32_t id) { m_HighestID = id; }

  // The block of a whole-file scene load; false when its IDs would not fit in 32 bits.
  bool SetBlock(int32_t serializedFileIndex, int64_t largestLocalID);
  void ClearBlock() {
    m_BlockStart = 0;
    m_BlockEnd = 0;
    m_BlockFile = -1;
  }
  int32_t GetBlockStart() const { return m_BlockStart; }

 private:
  struct IDHash {
    size_t operator()(int32_t id) const { return IntegerHash32(static_cast<uint32_t>(id)); }
  };
  struct LocalIDHash {
    size_t operator()(int64_t id) const {
      const auto bits = static_cast<uint64_t>(id);
      return IntegerHash32(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32) * 0x9E3779B9u);
    }
  };
  using IDTable = google::dense_hash_map<
      int32_t, SerializedObjectIdentifier, IDHash, std::equal_to<int32_t>,
      SparseHashAllocator<std::pair<const int32_t, SerializedObjectIdentifier>, kMemSerialization>>;
  using LocalTable = google::dense_hash_map<int64_t, int32_t, LocalIDHash, std::equal_to<int64_t>,
                                            SparseHashAllocator<std::pair<const int64_t, int32_t>, kMemSerialization>>;
  static constexpr int32_t kEmptyID = INT32_MIN;
  static constexpr int32_t kDeletedID = INT32_MIN + 1;
  static constexpr int64_t kEmptyLocalID = INT64_MIN;
  static constexpr int64_t kDeletedLocalID = INT64_MIN + 1;

  // The IDs first, first + 2, ... of the local IDs firstLocal, firstLocal + 1, ... of one file. A pair
  // removed from a run clears its bit; the run goes when its last pair does. The local ranges of one
  // file's runs never overlap, and no pair of a run is in the tables.
  struct Run {
    int32_t firstID = 0;
    int32_t count = 0;
    int32_t fileIndex = -1;
    int32_t live = 0;
    int64_t firstLocal = 0;
    std::vector<uint64_t> present;
    bool Has(int64_t k) const { return ((present[static_cast<size_t>(k) >> 6] >> (k & 63)) & 1u) != 0; }
    int32_t IDAt(int64_t k) const { return firstID + static_cast<int32_t>(2 * k); }
  };
  // Shorter stretches go into the tables: a run's own cost pays only for many pairs.
  static constexpr int32_t kMinRunLength = 16;

  LocalTable* FileTable(int32_t serializedFileIndex, bool create);
  const LocalTable* FileTable(int32_t serializedFileIndex) const;
  // The run of the file whose local range holds local (its pair may be removed), or null.
  Run* RunOfLocal(int32_t serializedFileIndex, int64_t local) const;
  // The run whose ID range holds the ID with its pair present, and the pair's index in it; or null.
  Run* RunOfID(int32_t instanceID, int64_t* index) const;
  void RemoveFromRun(Run& run, int64_t index);
  // Keeps the pairs firstID + 2k <-> firstLocal + k (k < count) as a run, or in the tables when short.
  void AddStretch(int32_t serializedFileIndex, int64_t firstLocal, int32_t firstID, int32_t count);

  std::vector<LocalTable> m_IdentifierToID;  // by serialized-file index
  IDTable m_IDToIdentifier;
  std::map<int32_t, Run> m_Runs;                 // by first ID
  std::vector<std::vector<Run*>> m_RunsOfFile;   // by serialized-file index, each by first local ID
  int32_t m_HighestID = 0;
  int32_t m_BlockStart = 0;
  int32_t m_BlockEnd = 0;
  int32_t m_BlockFile = -1;
};
