#include "Runtime/Files/InstanceIDRemapper.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

bool InstanceIDRemapper::InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier* identifier) const {
  if (m_BlockFile != -1 && instanceID >= m_BlockStart && instanceID <= m_BlockEnd) {
    *identifier = {m_BlockFile, (instanceID - m_BlockStart) / 2};
    return true;
  }
  auto found = m_IDToIdentifier.find(instanceID);
  if (found == m_IDToIdentifier.end()) {
    *identifier = {-1, 0};
    return false;
  }
  *identifier = found->second;
  return true;
}

int32_t InstanceIDRemapper::IdentifierToInstanceID(const SerializedObjectIdentifier& identifier) {
  if (identifier.serializedFileIndex == -1) return 0;
  if (m_BlockFile != -1 && identifier.serializedFileIndex == m_BlockFile) {
    // A stored local ID outside the block would land on another object's ID: it
    // names nothing.
    const int64_t local = identifier.localIdentifierInFile;
    if (local < 0 || local > (int64_t{m_BlockEnd} - m_BlockStart) / 2) return 0;
    return static_cast<int32_t>(m_BlockStart + 2 * local);
  }
  auto found = m_IdentifierToID.find(identifier);
  if (found != m_IdentifierToID.end()) return found->second;
  m_HighestID += 2;
  m_IdentifierToID.emplace(identifier, m_HighestID);
  m_IDToIdentifier.emplace(m_HighestID, identifier);
  return m_HighestID;
}

void InstanceIDRemapper::SetIdentifier(int32_t instanceID, const SerializedObjectIdentifier& identifier) {
  Remove(instanceID);
  auto previous = m_IdentifierToID.find(identifier);
  if (previous != m_IdentifierToID.end()) {
    m_IDToIdentifier.erase(previous->second);
    m_IdentifierToID.erase(previous);
  }
  m_IdentifierToID.emplace(identifier, instanceID);
  m_IDToIdentifier.emplace(instanceID, identifier);
}

void InstanceIDRemapper::RemoveFile(int32_t serializedFileIndex, std::vector<int32_t>* removed) {
  auto begin = m_IdentifierToID.lower_bound({serializedFileIndex, INT64_MIN});
  auto end = m_IdentifierToID.lower_bound({serializedFileIndex + 1, INT64_MIN});
  for (auto i = begin; i != end; ++i) {
    if (i->first.serializedFileIndex != serializedFileIndex)
      ORVEX_LOG_ERROR("i->first.serializedFileIndex != serializedFileIndex");
    m_IDToIdentifier.erase(i->second);
    if (removed != nullptr) removed->push_back(i->second);
  }
  m_IdentifierToID.erase(begin, end);
}

void InstanceIDRemapper::Remove(int32_t instanceID) {
  auto found = m_IDToIdentifier.find(instanceID);
  if (found == m_IDToIdentifier.end()) return;
  m_IdentifierToID.erase(found->second);
  m_IDToIdentifier.erase(found);
}

void InstanceIDRemapper::CollectIDsOfFile(int32_t serializedFileIndex, std::vector<int32_t>& out) const {
  auto begin = m_IdentifierToID.lower_bound({serializedFileIndex, INT64_MIN});
  auto end = m_IdentifierToID.lower_bound({serializedFileIndex + 1, INT64_MIN});
  for (auto i = begin; i != end; ++i) out.push_back(i->second);
}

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
