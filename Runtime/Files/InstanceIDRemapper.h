#pragma once
// Instance IDs of file objects and where they live: (serialized-file index, local ID) <-> a positive
// even instance ID, handed out in increasing order. A scene loaded whole takes a block of IDs instead,
// computed from local IDs without entries in the tables.
//
// Both directions are open-addressing tables (one per file for identifier -> ID), since every object
// reference read from a file goes through them; the per-file split keeps dropping a file's pairs
// proportional to that file.
#include <cstdint>
#include <functional>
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

  bool InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier* identifier) const;
  // Hands out the next ID for an identifier not seen before; 0 for index -1 and for the two local IDs the
  // tables reserve (the lowest two 64-bit values), which no writer gives an object.
  int32_t IdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
  // Makes room for count more identifiers of the file, so that handing out a whole file's IDs does not
  // grow the tables step by step.
  void Reserve(int32_t serializedFileIndex, size_t count);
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

  LocalTable* FileTable(int32_t serializedFileIndex, bool create);
  const LocalTable* FileTable(int32_t serializedFileIndex) const;

  std::vector<LocalTable> m_IdentifierToID;  // by serialized-file index
  IDTable m_IDToIdentifier;
  int32_t m_HighestID = 0;
  int32_t m_BlockStart = 0;
  int32_t m_BlockEnd = 0;
  int32_t m_BlockFile = -1;
};
