#pragma once
// VertexData's stored form, shared by every transfer back end (included by VertexData.h).
#include "Runtime/Foundation/Containers/dynamic_array.h"

// A channel record as stored: four "UInt8" fields.
struct StoredChannelInfo {
  uint8_t stream = 0;
  uint8_t offset = 0;
  uint8_t format = 0;
  uint8_t dimension = 0;

  static const char* GetTypeString() { return "ChannelInfo"; }
  static constexpr uint64_t kMinimumStreamedSize = 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(stream, "stream", 1);
    transfer.Transfer(offset, "offset", 1);
    transfer.Transfer(format, "format", 1);
    transfer.Transfer(dimension, "dimension", 1);
  }
};
static_assert(sizeof(StoredChannelInfo) == sizeof(ChannelInfo), "stored and in-memory channel records are 4 bytes");

template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer) {
  constexpr uint32_t kFlags = 1;
  uint32_t mask = m_CurrentChannels;
  uint32_t vertexCount = m_VertexCount;
  transfer.Transfer(mask, "m_CurrentChannels", kFlags);
  transfer.Transfer(vertexCount, "m_VertexCount", kFlags);

  dynamic_array<StoredChannelInfo> channels(kMemTempAlloc);
  if constexpr (!TransferFunction::IsReading()) {
    channels.resize_uninitialized(kVertexChannelCount);
    std::memcpy(channels.data(), m_Channels, sizeof(m_Channels));
  }
  transfer.Transfer(channels, "m_Channels", kFlags);

  if constexpr (TransferFunction::IsReading()) {
    ChannelInfo widened[kVertexChannelCount];
    static_assert(sizeof(ChannelInfo) == sizeof(StoredChannelInfo));
    const uint32_t widenedMask = WidenStoredChannels(
        mask, reinterpret_cast<const ChannelInfo*>(channels.data()), channels.size(), widened);
    FreeData();
    SetStoredChannels(widenedMask, vertexCount, widened);
    const bool valid = RebuildStreamsFromChannels(widenedMask);

    uint32_t byteCount = 0;
    transfer.TransferTypeless(byteCount, "m_DataSize", kFlags);
    const bool found = transfer.DidReadLastField();
    // Each stored vertex takes at least one stored byte, the bound the readers put on every stored count.
    // Vertices of no channel, or with no bytes stored at all, pass the layout's own size, and the mesh
    // sizes its bone influences (and a draw its default streams) by the vertex count: a few bytes could
    // then ask for gigabytes.
    const bool backed = m_VertexCount <= (found ? byteCount : 0u);
    if (!valid || byteCount < m_DataSize || !backed) {
      transfer.TransferTypelessData(byteCount, nullptr);
      if (valid && found && byteCount < m_DataSize)
        ReportVertexDataTooShort();
      else if (valid && !backed)
        ReportVerticesWithoutBytes(m_VertexCount, found ? byteCount : 0u);
      if (!valid || found || !backed) Clear();
      return;
    }
    // A longer block than the layout needs is kept whole, so writing it back loses nothing the
    // channels describe; the data size stays the layout's.
    m_Data = AllocateData(byteCount);
    transfer.TransferTypelessData(byteCount, m_Data);
  } else {
    uint32_t byteCount = m_Data != nullptr ? m_DataSize : 0;
    transfer.TransferTypeless(byteCount, "m_DataSize", kFlags);
    transfer.TransferTypelessData(byteCount, m_Data);
  }
}
