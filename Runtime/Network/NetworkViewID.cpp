/*
 * Turns view IDs into text and a compact bit form and back, and tracks which player owns which
 * batch of allocated IDs. Write picks the shortest form that fits, and Read follows the same
 * leading bits to find the field widths. The allocator maps an ID to its batch by dividing by the
 * batch size, so Reset must set that size before batches are added.
 */
#include "Runtime/Network/NetworkViewID.h"

#include <algorithm>
#include <cstdio>

namespace {

// A field goes as its little-endian bytes through the stream's right-aligned bit write: whole bytes
// first, then the low bits of the last one.
void WriteField(netkit::BitStream& stream, uint32_t value, uint32_t bits) {
  // Shifts give the same byte order on any host. A 14-bit 0x1234 goes as 0x34, then the low six
  // bits of 0x12.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  stream.WriteBits(bytes, bits, true);
}

uint32_t ReadField(netkit::BitStream& stream, uint32_t bits) {
  // A 14-bit read fills only the first two bytes, so the others must start at zero.
  uint8_t bytes[4] = {0, 0, 0, 0};
  stream.ReadBits(bytes, bits, true);
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

}  // namespace

EngineString NetworkViewID::ToString() const {
  char text[128];
  if (m_Type == kScene)
    std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
  else
    std::snprintf(text, sizeof(text), "AllocatedID: %u", m_ID);
  return EngineString(text);
}

void NetworkViewID::Write(netkit::BitStream& stream) const {
  if (m_Type == kScene) {
    // Two leading bits, 4 of prefix and 10 of ID make 16. Scene ID 1000 with prefix 3 fits; ID
    // 1024 needs the 32-bit form below.
    if (m_ID < 1024 && m_LevelPrefix <= 15) {
      stream.Write0();
      stream.Write0();
      WriteField(stream, m_LevelPrefix, 4);
      WriteField(stream, m_ID, 10);
      return;
    }
    if (m_LevelPrefix <= 32767 && m_ID <= 16383) {
      stream.Write1();
      stream.Write0();
      stream.Write0();
      WriteField(stream, m_LevelPrefix, 15);
      WriteField(stream, m_ID, 14);
      return;
    }
  } else {
    if (m_ID <= 16383) {
      stream.Write0();
      stream.Write1();
      WriteField(stream, m_ID, 14);
      return;
    }
    // The limit is the largest 29-bit value; with three leading bits the form takes 32.
    if (m_ID <= 536870911u) {
      stream.Write1();
      stream.Write0();
      stream.Write1();
      WriteField(stream, m_ID, 29);
      return;
    }
  }
  // Out of range: the writer must not produce one; the unassigned ID keeps the stream readable.
  kUnassignedViewID.Write(stream);
}

bool NetworkViewID::Read(netkit::BitStream& stream) {
  *this = kUnassignedViewID;
  if (stream.GetNumberOfUnreadBits() < 16) return false;
  int form = 16;
  if (stream.ReadBit()) {
    if (!stream.ReadBit()) {
      // Two bits are already consumed, so 30 more complete the 32-bit form. A failure here leaves
      // the stream past those two bits.
      if (stream.GetNumberOfUnreadBits() < 30) return false;
      form = 32;
    } else {
      if (stream.GetNumberOfUnreadBits() < 62) return false;
      form = 64;
    }
  }
  const bool allocated = stream.ReadBit();
  m_Type = allocated ? kAllocated : kScene;
  if (form == 64) return true;
  if (allocated) {
    m_ID = ReadField(stream, form == 16 ? 14 : 29);
  } else {
    m_LevelPrefix = ReadField(stream, form == 16 ? 4 : 15);
    m_ID = ReadField(stream, form == 16 ? 10 : 14);
  }
  return true;
}

void NetworkViewIDAllocator::Reset(int32_t batchSize, int32_t minimumIDs, int32_t serverPlayer, int32_t ownPlayer) {
  m_BatchOwners.clear();
  m_OwnBatches.clear();
  m_Available.clear();
  m_OutstandingRequests = 0;
  m_BatchSize = batchSize;
  m_MinimumViewIDs = minimumIDs;
  m_ServerPlayer = serverPlayer;
  m_OwnPlayer = ownPlayer;
}

void NetworkViewIDAllocator::AddBatch(int32_t batch) {
  m_OwnBatches.push_back(batch);
  // With a batch size of 50, batch 3 covers IDs 150 to 199.
  m_Available.push_back({batch * m_BatchSize, m_BatchSize});
}

// The batch number is the index of its entry, so entries must keep their positions until Reset.
int32_t NetworkViewIDAllocator::AllocateBatch(int32_t player) {
  m_BatchOwners.push_back(player);
  return static_cast<int32_t>(m_BatchOwners.size() - 1);
}

int32_t NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const {
  if (id.m_Type == NetworkViewID::kScene) return m_ServerPlayer;
  const uint32_t batch = m_BatchSize == 0 ? 0 : id.m_ID / static_cast<uint32_t>(m_BatchSize);
  // Holding no batches of its own, a peer looks the owner up in m_BatchOwners. With a batch size
  // of 50, ID 120 falls in batch 2.
  if (m_OwnBatches.empty()) return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
  const bool own = std::find(m_OwnBatches.begin(), m_OwnBatches.end(), static_cast<int32_t>(batch)) != m_OwnBatches.end();
  // A peer with batches of its own recognises only those; any other allocated ID is put down to
  // the server, even if another client holds it.
  return own ? m_OwnPlayer : m_ServerPlayer;
}
