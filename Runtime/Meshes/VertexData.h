#pragma once
// A mesh's per-vertex attributes: up to eight channels interleaved in up to four streams of one byte
// buffer, so that each stream can go to the device as one vertex buffer. The channel order, the format
// codes and the 16-byte alignment of every stream are part of the stored form and of every mesh on disk.
//
// Invariants: within a stream the channels lie in channel order, packed; streams with channels follow
// each other in stream order, each starting at a multiple of 16; a channel is present exactly when its
// bit is in the current channels and its dimension is not 0. The buffer is 16 bytes longer than the data
// size, aligned to 32 and zero-filled, under label VertexData.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

inline constexpr int kMaxVertexStreams = 4;
inline constexpr int kVertexChannelCount = kShaderChannelCountDevice;
inline constexpr uint32_t kAllVertexChannelsMask = 0xFF;
inline constexpr uint32_t kTexCoordChannelsMask = 0x78;

struct StreamInfo {
  uint32_t channelMask;
  uint32_t offset;
  uint8_t stride;
};

// A channel's (format, dimension) as the layout functions take them.
struct ChannelFormat {
  uint8_t format;
  uint8_t dimension;
};
using ChannelFormats = ChannelFormat[kVertexChannelCount];

// Which channels each stream holds.
struct VertexStreamsLayout {
  uint32_t masks[kMaxVertexStreams];
};

// Position Float x 3, normal Float x 3, colour Color x 4, the four texture coordinates Float x 2, tangent Float x 4.
extern const ChannelFormats kDefaultChannelFormats;
extern const VertexStreamsLayout kVertexStreamsSingle;              // 0xFF, 0, 0, 0
extern const VertexStreamsLayout kVertexStreamsSplitForDeformation;  // 0x83, 0x7C, 0, 0

// Bytes per component of a format code; 0 for codes above 3, which no channel may have.
inline uint32_t GetChannelFormatSize(uint32_t format) {
  static constexpr uint8_t kSizes[4] = {4, 2, 1, 1};
  return format < 4 ? kSizes[format] : 0;
}

// The eight channel records of a layout, compared as 32 raw bytes (the vertex-format cache's key).
struct ChannelLayoutKey {
  ChannelInfo channels[kVertexChannelCount];
};
ChannelLayoutKey MakeChannelLayoutKey(const ChannelInfo* channels);
inline bool CompareChannelLayoutKeys(const ChannelLayoutKey& a, const ChannelLayoutKey& b) {
  return std::memcmp(&a, &b, sizeof(ChannelLayoutKey)) < 0;
}

// A channel walk: the first vertex's bytes and the distance to the next.
struct StrideIterator {
  uint8_t* pointer;
  uint32_t stride;
};

class VertexData {
 public:
  VertexData();
  VertexData(const VertexData& source);
  VertexData& operator=(const VertexData&) = delete;
  ~VertexData();

  // Recomputes every channel and stream record, the vertex size and the data size for the count; the
  // bytes are left alone. Refused (false, nothing changed, an error reported) when the data would not
  // fit in the 32-bit data size.
  bool UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                     const VertexStreamsLayout& streams, const ChannelFormats& formats);
  // UpdateStreams, then keeps the bytes in place (same layout), or converts them into a new buffer.
  bool Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamsLayout& streams,
              const ChannelFormats& formats);

  VertexStreamsLayout GetStreamMasks() const;
  void GetChannelFormats(ChannelFormats& out) const;

  void Swap(VertexData& other);
  void FreeData();
  // size + 16 zeroed bytes, aligned to 32, under label VertexData.
  static uint8_t* AllocateData(size_t size);

  // (null, 1) for channel -1, no data or an absent channel.
  StrideIterator MakeStrideIterator(int channel, uint32_t firstVertex = 0) const;

  // Describes caller memory as a one-channel, one-stream vertex data, for CopyChannels. The vertex data
  // must own no bytes; ForgetExternalData hands the memory back before it is destroyed.
  void InitExternalChannel(void* memory, uint32_t vertexCount, int channel, ChannelFormat format);
  void ForgetExternalData() { m_Data = nullptr; }
  // Copies and converts the channels of the mask for vertexCount vertices from source to destination.
  static void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                           VertexData& destination);
  // Channel bytes of [first, first + count) set to 0; colour bytes to 0xFF.
  void SetDefaultValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask);
  // Reverses every Float and Float16 component; Color and Byte stay.
  void ByteSwap();

  bool HasChannel(int channel) const {
    return (m_CurrentChannels >> channel & 1) != 0 && m_Channels[channel].dimension != 0;
  }
  const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
  const ChannelInfo* GetChannels() const { return m_Channels; }
  const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
  const StreamInfo* GetStreams() const { return m_Streams; }
  uint32_t GetChannelMask() const { return m_CurrentChannels; }
  uint32_t GetVertexCount() const { return m_VertexCount; }
  uint32_t GetDataSize() const { return m_DataSize; }
  uint64_t GetVertexSize() const { return m_VertexSize; }
  uint8_t* GetDataPtr() { return m_Data; }
  const uint8_t* GetDataPtr() const { return m_Data; }
  uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

  // The stored form: "m_CurrentChannels", "m_VertexCount", "m_Channels" (8 records; 0 and 6 of older
  // data are widened), "m_DataSize" (typeless bytes). Stored data whose records name an unknown format,
  // a dimension above 4 or a stream above 3, whose bytes do not cover the rebuilt layout, or whose vertex
  // count exceeds its stored byte count (no channel, or no bytes stored), is reported and read as empty
  // vertex data.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);
  static const char* GetTypeString() { return "VertexData"; }

  // After records were read: rebuild the streams, then check them; false empties the vertex data.
  bool RebuildStreamsFromChannels(uint32_t storedMask);
  // No channels, no vertices, no bytes.
  void Clear();
  void SetStoredChannels(uint32_t mask, uint32_t vertexCount, const ChannelInfo* channels);

 private:
  static void ReportVertexDataTooShort();
  static void ReportVerticesWithoutBytes(uint32_t vertexCount, uint32_t byteCount);

  ChannelInfo m_Channels[kVertexChannelCount];
  StreamInfo m_Streams[kMaxVertexStreams];
  uint64_t m_VertexSize;
  uint8_t* m_Data;
  uint32_t m_CurrentChannels;
  uint32_t m_VertexCount;
  uint32_t m_DataSize;
};

// A stored channel-record list widened to the eight in-memory records: 0 records (oldest data) keep mask
// bits 0-4 and move bit 5 to the tangent's; 6 records put the sixth on the tangent and give a Color
// colour 4 components; 8 are taken as they are. Any other count reports "Unknown shader channel count"
// and gives mask 0. Returns the mask.
uint32_t WidenStoredChannels(uint32_t storedMask, const ChannelInfo* stored, size_t storedCount,
                             ChannelInfo* channels);

// Packed single-stream layouts of vertices built outside a mesh.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const ChannelFormats& formats, uint8_t* offsets = nullptr);
uint32_t BuildDefaultChannelLayout(uint32_t channelMask, const ChannelFormats& formats, ChannelInfo* channels);
uint32_t BuildChannelLayout(uint32_t maskA, const ChannelFormats& formatsA, uint32_t maskB,
                            const ChannelFormats& formatsB, ChannelInfo* channels);

// The vertex's value of the channel and its stream's stride; (null, 1) when the channel is -1, absent
// or there are no bytes.
const uint8_t* GetChannelDataAndStride(const VertexData& data, int channel, uint32_t vertexIndex, uint32_t& stride);

#include "Runtime/Meshes/VertexDataTransfer.inl"
