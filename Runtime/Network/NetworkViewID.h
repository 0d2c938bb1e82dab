#pragma once
// The identity of a network view on every peer: scene IDs (made unique per level load by the level
// prefix all peers set alike) and allocated IDs (handed out from numbered batches, which tell the owner),
// with their text and compact wire forms; and the batch bookkeeping the network manager embeds.
#include <cstdint>
#include <vector>

#include "Platform/Net/NetBitStream.h"
#include "Runtime/Foundation/Containers/EngineString.h"

struct NetworkViewID {
  static constexpr int32_t kAllocated = 0;
  static constexpr int32_t kScene = 1;

  uint32_t m_LevelPrefix = 0;
  uint32_t m_ID = 0;
  int32_t m_Type = kAllocated;

  bool operator==(const NetworkViewID& other) const {
    return m_ID == other.m_ID && m_LevelPrefix == other.m_LevelPrefix && m_Type == other.m_Type;
  }
  bool operator!=(const NetworkViewID& other) const { return !(*this == other); }

  bool IsSceneID() const { return m_Type == kScene; }
  // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
  EngineString ToString() const;
  static NetworkViewID MakeSceneID(uint32_t number) { return NetworkViewID{0, number, kScene}; }
  static NetworkViewID MakeAllocatedID(uint32_t number) { return NetworkViewID{0, number, kAllocated}; }
  void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }

  // The compact form: 16 bits for small scene (ID < 1024, prefix <= 15) and allocated (ID <= 16383) IDs,
  // 32 bits for the rest of the representable range. An ID outside it is written as the unassigned one.
  void Write(netkit::BitStream& stream) const;
  // False, with the ID all zero, when too few bits are left.
  bool Read(netkit::BitStream& stream);

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_ID, "m_ID");
    uint32_t type = static_cast<uint32_t>(m_Type);
    transfer.Transfer(type, "m_Type");
    if constexpr (TransferFunction::IsReading()) m_Type = static_cast<int32_t>(type);
  }
  static const char* GetTypeString() { return "NetworkViewID"; }
};

inline constexpr NetworkViewID kUnassignedViewID{};

// Server side: which player owns each batch. Client side: the batches received. Both: the ID ranges
// this peer may still hand out.
class NetworkViewIDAllocator {
 public:
  struct Range {
    int32_t first;
    int32_t count;
  };

  NetworkViewIDAllocator() { Reset(50, 100, 0, -1); }
  void Reset(int32_t batchSize, int32_t minimumIDs, int32_t serverPlayer, int32_t ownPlayer);
  void AddBatch(int32_t batch);
  // A batch the server sent on request: added, and one request fewer outstanding.
  void AddRequestedBatch(int32_t batch) {
    AddBatch(batch);
    --m_OutstandingRequests;
  }
  int32_t GetOutstandingRequests() const { return m_OutstandingRequests; }
  // The new batch's number.
  int32_t AllocateBatch(int32_t player);
  // The player owning the ID; -1 for an allocated ID whose batch the server never assigned.
  int32_t FindOwner(const NetworkViewID& id) const;

  int32_t GetBatchSize() const { return m_BatchSize; }
  int32_t GetMinimumViewIDs() const { return m_MinimumViewIDs; }
  int32_t GetOwnPlayer() const { return m_OwnPlayer; }
  int32_t GetServerPlayer() const { return m_ServerPlayer; }
  const std::vector<int32_t>& GetOwnBatches() const { return m_OwnBatches; }
  const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
  const std::vector<Range>& GetAvailable() const { return m_Available; }

 private:
  std::vector<int32_t> m_BatchOwners;
  std::vector<int32_t> m_OwnBatches;
  std::vector<Range> m_Available;
  int32_t m_BatchSize = 0;
  int32_t m_MinimumViewIDs = 0;
  int32_t m_OutstandingRequests = 0;
  int32_t m_OwnPlayer = -1;
  int32_t m_ServerPlayer = 0;
};
