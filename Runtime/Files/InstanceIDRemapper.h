#pragma once
// Instance IDs of file objects and where they live: (serialized-file index,
// local ID) <-> a positive even instance ID, handed out in increasing order. A
// scene loaded whole takes a block of IDs instead, computed from local IDs
// without entries in the maps.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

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
  bool InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier* identifier) const;
  // Hands out the next ID for an identifier not seen before; 0 for index -1.
  int32_t IdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
  // Maps an ID the caller chose (an object made in memory and then stored in a
  // file).
  void SetIdentifier(int32_t instanceID, const SerializedObjectIdentifier& identifier);
  void RemoveFile(int32_t serializedFileIndex, std::vector<int32_t>* removed);
  void Remove(int32_t instanceID);
  void CollectIDsOfFile(int32_t serializedFileIndex, std::vector<int32_t>& out) const;

  int32_t GetHighestID() const { return m_HighestID; }
  void SetHighestID(int32_t id) { m_HighestID = id; }

  // The block of a whole-file scene load; false when its IDs would not fit in
  // 32 bits.
  bool SetBlock(int32_t serializedFileIndex, int64_t largestLocalID);
  void ClearBlock() {
    m_BlockStart = 0;
    m_BlockEnd = 0;
    m_BlockFile = -1;
  }
  int32_t GetBlockStart() const { return m_BlockStart; }

 private:
  std::map<SerializedObjectIdentifier, int32_t> m_IdentifierToID;
  std::map<int32_t, SerializedObjectIdentifier> m_IDToIdentifier;
  int32_t m_HighestID = 0;
  int32_t m_BlockStart = 0;
  int32_t m_BlockEnd = 0;
  int32_t m_BlockFile = -1;
};
