/*
 * Keeps a mesh's vertices as interleaved streams in one buffer, and changes, copies and restores
 * that layout. UpdateStreams works out offsets and strides without touching the bytes; Resize
 * calls it, then keeps, reallocates or replaces the buffer, moving the shared channels with
 * CopyChannels. For loaded data, WidenStoredChannels brings old records to the present channel
 * count, SetStoredChannels stores them and RebuildStreamsFromChannels derives the streams,
 * clearing the object when they make no sense. Objects are zeroed and moved as raw bytes, so
 * all-zero must remain a valid empty state and just one object may own a buffer.
 */
#include "Runtime/Meshes/VertexData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/HalfConversion.h"

// Each pair is a format and a dimension, indexed by channel. RebuildStreamsFromChannels falls back
// on them when no stored record describes a channel.
const ChannelFormats kDefaultChannelFormats = {{0, 3}, {0, 3}, {2, 4}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4}};
const VertexStreamsLayout kVertexStreamsSingle = {{0xFF, 0, 0, 0}};
// Bits 0, 1 and 7 go to stream 0 and bits 2 to 6 to stream 1. The masks do not overlap and
// together cover all eight channels, so none is lost in the split.
const VertexStreamsLayout kVertexStreamsSplitForDeformation = {{0x83, 0x7C, 0, 0}};

namespace {

// Extra bytes behind the data, not counted in m_DataSize; each allocation in this file has to add
// them itself.
constexpr size_t kDataPadding = 16;
constexpr size_t kDataAlignment = 32;

// 20 becomes 32 and 32 stays. The result is cut to 32 bits, which holds because UpdateStreams
// rejects a running size above 2^32 - 32 before it aligns the next stream.
uint32_t AlignTo16(uint64_t size) { return static_cast<uint32_t>((size + 15) & ~uint64_t{15}); }

}  // namespace

// Copies the records byte for byte, so `channels` must point at as many as the key holds.
ChannelLayoutKey MakeChannelLayoutKey(const ChannelInfo* channels) {
  ChannelLayoutKey key;
  std::memcpy(key.channels, channels, sizeof(key.channels));
  return key;
}

VertexData::VertexData() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

// Makes a deep copy. The layout fields are copied before the null test, so a source with a layout
// but no buffer still passes its layout on.
VertexData::VertexData(const VertexData& source) {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  std::memcpy(m_Channels, source.m_Channels, sizeof(m_Channels));
  std::memcpy(m_Streams, source.m_Streams, sizeof(m_Streams));
  m_VertexSize = source.m_VertexSize;
  m_CurrentChannels = source.m_CurrentChannels;
  m_VertexCount = source.m_VertexCount;
  m_DataSize = source.m_DataSize;
  if (source.m_Data == nullptr) return;
  m_Data = AllocateData(m_DataSize);
  std::memcpy(m_Data, source.m_Data, m_DataSize);
}

VertexData::~VertexData() { FreeData(); }

// Zeroes the data and the padding, so channels that nobody fills afterwards read as zero instead
// of old memory.
uint8_t* VertexData::AllocateData(size_t size) {
  void* p = AllocateWithLabel(size + kDataPadding, kDataAlignment, kMemVertexData, 0, __FILE__, __LINE__);
  std::memset(p, 0, size + kDataPadding);
  return static_cast<uint8_t*>(p);
}

// Leaves the layout and counts in place; Clear is what resets those too. Nulling the pointer makes
// a second call harmless.
void VertexData::FreeData() {
  if (m_Data != nullptr) FreeWithLabel(m_Data, kMemVertexData);
  m_Data = nullptr;
}

void VertexData::Clear() {
  FreeData();
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

// Exchanges raw bytes, so buffers change owner without being copied. Without the final clear, the
// temporary's destructor would free the buffer this object has just received.
void VertexData::Swap(VertexData& other) {
  VertexData temporary;
  std::memcpy(static_cast<void*>(&temporary), &other, sizeof(VertexData));
  std::memcpy(static_cast<void*>(&other), this, sizeof(VertexData));
  std::memcpy(static_cast<void*>(this), &temporary, sizeof(VertexData));
  std::memset(static_cast<void*>(&temporary), 0, sizeof(VertexData));  // owns nothing now
}

// Added channels take their format from `formats`, kept ones hold on to their own. The buffer is
// left alone, so after success it may no longer fit the new layout until Resize has dealt with it.
bool VertexData::UpdateStreams(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                               const VertexStreamsLayout& streams, const ChannelFormats& formats) {
  // Worked out on copies first: a layout whose bytes overflow the 32-bit data size leaves this one alone.
  ChannelInfo channels[kVertexChannelCount];
  std::memcpy(channels, m_Channels, sizeof(channels));
  StreamInfo streamInfos[kMaxVertexStreams];
  const uint32_t previous = m_CurrentChannels;
  uint32_t current = 0;
  uint64_t vertexSize = 0;
  uint64_t running = 0;
  for (int s = 0; s < kMaxVertexStreams; ++s) {
    StreamInfo& stream = streamInfos[s];
    stream = StreamInfo{0, 0, 0};
    // Adding wins over removing when a channel is in both masks. A channel that no stream mask
    // names is dropped, even if it was present before.
    stream.channelMask = (addChannels | (previous & ~removeChannels)) & streams.masks[s] & kAllVertexChannelsMask;
    // A channel already placed in a lower stream stays there.
    stream.channelMask &= ~current;
    if (stream.channelMask == 0) continue;
    current |= stream.channelMask;
    uint32_t stride = 0;
    // Channels are packed in index order without gaps: sizes of 12, 12 and 16 bytes get offsets 0,
    // 12 and 24 and a stride of 40.
    for (int c = 0; c < kVertexChannelCount; ++c) {
      if ((stream.channelMask >> c & 1) == 0) continue;
      ChannelInfo& channel = channels[c];
      if ((addChannels >> c & 1) != 0) {
        channel.format = formats[c].format;
        channel.dimension = formats[c].dimension;
      }
      channel.stream = static_cast<uint8_t>(s);
      channel.offset = static_cast<uint8_t>(stride);
      stride += GetChannelFormatSize(channel.format) * channel.dimension;
    }
    // Offsets and strides are stored in 8 bits. An offset that was cut short above implies a
    // stride beyond 255, so it is thrown away here with the copies.
    if (stride > 255) {
      ORVEX_LOG_ERROR("A vertex stream may not be larger than 255 bytes per vertex");
      return false;
    }
    stream.stride = static_cast<uint8_t>(stride);
    // Each stream starts on a 16-byte boundary: after 3 vertices of 20 bytes, which end at 60, the
    // next one starts at 64.
    running = AlignTo16(running);
    stream.offset = static_cast<uint32_t>(running);
    running += static_cast<uint64_t>(vertexCount) * stride;
    vertexSize += stride;
    // Past 2^32 - 32 the size with its padding would no longer fit the 32-bit data size.
    if (running > UINT32_MAX - 32) {
      ORVEX_LOG_ERROR(FormatString("Vertex data of %u vertices is too large", vertexCount).c_str());
      return false;
    }
  }
  // A dimension of 0 is how the other methods recognise an absent channel, so records of dropped
  // channels must not keep old values.
  for (int c = 0; c < kVertexChannelCount; ++c)
    if ((current >> c & 1) == 0) channels[c] = ChannelInfo{0, 0, 0, 0};
  std::memcpy(m_Channels, channels, sizeof(channels));
  std::memcpy(m_Streams, streamInfos, sizeof(streamInfos));
  m_CurrentChannels = current;
  m_VertexCount = vertexCount;
  m_VertexSize = vertexSize;
  m_DataSize = static_cast<uint32_t>(running);
  return true;
}

// Keeps the values of channels that exist before and after. Both `old` and this object hold the
// same buffer pointer at first, so every way out has to leave exactly one of them owning it.
bool VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                        const VertexStreamsLayout& streams, const ChannelFormats& formats) {
  VertexData old;
  std::memcpy(static_cast<void*>(&old), this, sizeof(VertexData));
  if (!UpdateStreams(vertexCount, addChannels, removeChannels, streams, formats)) {
    // This object was not changed and still owns the buffer, so `old` must forget it before its
    // destructor runs.
    std::memset(static_cast<void*>(&old), 0, sizeof(VertexData));
    return false;
  }
  if (vertexCount == 0) {
    // The new layout is kept without a buffer. `old` is cleared first so that FreeData is the only
    // one to free the memory.
    std::memset(static_cast<void*>(&old), 0, sizeof(VertexData));
    FreeData();
    return true;
  }
  // Field by field: a stream's record has padding, which holds whatever the stack held when it was made.
  bool sameLayout = std::memcmp(old.m_Channels, m_Channels, sizeof(m_Channels)) == 0;
  for (int s = 0; s < kMaxVertexStreams && sameLayout; ++s)
    sameLayout = old.m_Streams[s].channelMask == m_Streams[s].channelMask &&
                 old.m_Streams[s].offset == m_Streams[s].offset && old.m_Streams[s].stride == m_Streams[s].stride;
  // The vertex bytes are kept as they are, not zeroed; only the padding is cleared again.
  if (old.m_Data != nullptr && sameLayout && m_DataSize == old.m_DataSize) {
    // A read into a mesh of the same shape, the common case: the buffer already is the right one.
    m_Data = old.m_Data;
    std::memset(m_Data + m_DataSize, 0, kDataPadding);
    std::memset(static_cast<void*>(&old), 0, sizeof(VertexData));
    return true;
  }
  // With equal offsets and strides every old vertex stays at the same place, so growing in place
  // is enough. That is usual for a single stream; with several, a new count normally shifts the
  // later offsets.
  if (old.m_Data != nullptr && sameLayout) {
    void* p = ReallocateWithLabel(old.m_Data, m_DataSize + kDataPadding, kDataAlignment, kMemVertexData, 0,
                                  __FILE__, __LINE__);
    m_Data = static_cast<uint8_t*>(p);
    // Clears from the end of the old data, which covers the old padding, the new vertices and the
    // new padding. Growing from 1000 to 1600 bytes clears 616.
    if (m_DataSize + kDataPadding > old.m_DataSize)
      std::memset(m_Data + old.m_DataSize, 0, m_DataSize + kDataPadding - old.m_DataSize);
    std::memset(static_cast<void*>(&old), 0, sizeof(VertexData));
    return true;
  }
  // Overwriting the pointer loses nothing here, since `old` still holds the previous buffer and
  // serves as the source of the copy.
  m_Data = AllocateData(m_DataSize);
  if (old.m_Data != nullptr)
    CopyChannels(std::min(old.m_VertexCount, vertexCount), old.m_CurrentChannels & m_CurrentChannels, old, *this);
  // old frees its buffer as it goes.
  return true;
}

// Returns the layout in the form UpdateStreams and Resize accept, so a caller can change the count
// or channels and keep the split into streams.
VertexStreamsLayout VertexData::GetStreamMasks() const {
  VertexStreamsLayout layout;
  for (int s = 0; s < kMaxVertexStreams; ++s) layout.masks[s] = m_Streams[s].channelMask;
  return layout;
}

void VertexData::GetChannelFormats(ChannelFormats& out) const {
  for (int c = 0; c < kVertexChannelCount; ++c) out[c] = ChannelFormat{m_Channels[c].format, m_Channels[c].dimension};
}

// An absent channel or buffer gives a null pointer with stride 1. Otherwise vertex 2 in a stream
// at 64 with stride 24 and channel offset 12 starts at byte 48 + 64 + 12 = 124. The vertex number
// itself is not checked.
StrideIterator VertexData::MakeStrideIterator(int channel, uint32_t firstVertex) const {
  if (channel < 0 || channel >= kVertexChannelCount || m_Data == nullptr || m_Channels[channel].dimension == 0)
    return {nullptr, 1};
  const ChannelInfo& info = m_Channels[channel];
  const StreamInfo& stream = m_Streams[info.stream];
  return {m_Data + static_cast<size_t>(firstVertex) * stream.stride + stream.offset + info.offset, stream.stride};
}

// Describes the caller's memory as one tightly packed channel in stream 0, so that the iterators
// and CopyChannels can work on it. The bytes are not copied and must outlive their use here.
void VertexData::InitExternalChannel(void* memory, uint32_t vertexCount, int channel, ChannelFormat format) {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  const uint32_t size = GetChannelFormatSize(format.format) * format.dimension;
  m_Channels[channel] = ChannelInfo{0, 0, format.format, format.dimension};
  m_Streams[0] = StreamInfo{1u << channel, 0, static_cast<uint8_t>(size)};
  m_CurrentChannels = 1u << channel;
  m_VertexCount = vertexCount;
  m_VertexSize = size;
  m_DataSize = vertexCount * size;
  m_Data = static_cast<uint8_t*>(memory);
}

namespace {

// Integer formats are scaled to a unit range: a colour byte of 51 reads as 0.2, a signed byte of
// -127 as -1. The float formats are copied out because the address may be unaligned.
float ReadComponent(const uint8_t* p, uint8_t format) {
  switch (format) {
    case kChannelFormatFloat: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case kChannelFormatFloat16: {
      uint16_t h;
      std::memcpy(&h, p, 2);
      return HalfToFloat(h);
    }
    case kChannelFormatColor: return static_cast<float>(*p) / 255.0f;
    default: return static_cast<float>(static_cast<int8_t>(*p)) * (1.0f / 127.0f);
  }
}

// The last branch takes every format that is neither float nor colour, so half floats must not get
// this far; IsSupportedConversion keeps them out. A colour of 0.5 becomes 127.5 + 0.5, stored as
// 128.
void WriteComponent(uint8_t* p, uint8_t format, float value) {
  if (format == kChannelFormatFloat) {
    std::memcpy(p, &value, 4);
  } else if (format == kChannelFormatColor) {
    // NaN passes a clamp unchanged; it takes the lower bound instead of reaching the cast.
    const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    *p = static_cast<uint8_t>(static_cast<int>(clamped * 255.0f + 0.5f));
  } else {  // Byte
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    // Adding a half and taking the floor rounds to nearest for negative values too, where a plain
    // cast would round towards zero: -1 gives floor(-126.5) = -127, and 0.5 gives 64.
    const int code = clamped >= 1.0f ? 127 : static_cast<int>(std::floor(clamped * 127.0f + 0.5f));
    *p = static_cast<uint8_t>(static_cast<int8_t>(code));
  }
}

// One side must be float. Equal formats are not listed because CopyChannels handles them before it
// asks.
bool IsSupportedConversion(uint8_t from, uint8_t to) {
  if (to == kChannelFormatFloat) return from == kChannelFormatFloat16 || from == kChannelFormatColor || from == kChannelFormatByte;
  if (from == kChannelFormatFloat) return to == kChannelFormatColor || to == kChannelFormatByte;
  return false;
}

}  // namespace

// Both buffers must hold at least vertexCount vertices. A channel missing on either side, or with
// no conversion, is skipped, and its destination bytes stay as they were.
void VertexData::CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                              VertexData& destination) {
  if (source.m_Data == nullptr || destination.m_Data == nullptr) return;
  for (int c = 0; c < kVertexChannelCount; ++c) {
    if ((channelMask >> c & 1) == 0) continue;
    const ChannelInfo& s = source.m_Channels[c];
    const ChannelInfo& d = destination.m_Channels[c];
    if (s.dimension == 0 || d.dimension == 0) continue;
    const StrideIterator from = source.MakeStrideIterator(c);
    const StrideIterator to = destination.MakeStrideIterator(c);
    const uint32_t sourceSize = GetChannelFormatSize(s.format) * s.dimension;
    const uint32_t destinationSize = GetChannelFormatSize(d.format) * d.dimension;
    // Equal formats need no conversion, so raw bytes are copied and extra components zeroed: two
    // floats into three copy 8 bytes and clear 4.
    if (s.format == d.format) {
      const uint32_t copied = std::min(sourceSize, destinationSize);
      for (uint32_t v = 0; v < vertexCount; ++v) {
        uint8_t* out = to.pointer + static_cast<size_t>(v) * to.stride;
        std::memcpy(out, from.pointer + static_cast<size_t>(v) * from.stride, copied);
        if (destinationSize > copied) std::memset(out + copied, 0, destinationSize - copied);
      }
      continue;
    }
    if (!IsSupportedConversion(s.format, d.format)) {
      ORVEX_LOG_ERROR("Unsupported conversion of vertex formats");
      continue;
    }
    const uint32_t sourceComponent = GetChannelFormatSize(s.format);
    const uint32_t destinationComponent = GetChannelFormatSize(d.format);
    const int shared = std::min(s.dimension, d.dimension);
    for (uint32_t v = 0; v < vertexCount; ++v) {
      const uint8_t* in = from.pointer + static_cast<size_t>(v) * from.stride;
      uint8_t* out = to.pointer + static_cast<size_t>(v) * to.stride;
      int k = 0;
      for (; k < shared; ++k) WriteComponent(out + k * destinationComponent, d.format, ReadComponent(in + k * sourceComponent, s.format));
      // Components the source lacks become 0, except the fourth of a position, which becomes 1 so
      // that it still stands for a point.
      for (; k < d.dimension; ++k)
        WriteComponent(out + k * destinationComponent, d.format, k == 3 && c == kShaderChannelVertex ? 1.0f : 0.0f);
    }
  }
}

// The range must lie within the vertex count, as it is not checked here. Colours are filled with
// 0xFF bytes, which makes 8-bit components 255, or opaque white.
void VertexData::SetDefaultValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask) {
  for (int c = 0; c < kVertexChannelCount; ++c) {
    if ((channelMask >> c & 1) == 0 || !HasChannel(c)) continue;
    const StrideIterator it = MakeStrideIterator(c, firstVertex);
    if (it.pointer == nullptr) continue;
    const uint32_t size = GetChannelFormatSize(m_Channels[c].format) * m_Channels[c].dimension;
    const int fill = c == kShaderChannelColor ? 0xFF : 0;
    for (uint32_t v = 0; v < count; ++v) std::memset(it.pointer + static_cast<size_t>(v) * it.stride, fill, size);
  }
}

// Reverses the bytes of each component, not of the whole channel, so the component order stays.
// Single-byte formats have nothing to swap, and a second call restores the data.
void VertexData::ByteSwap() {
  if (m_Data == nullptr) return;
  for (int c = 0; c < kVertexChannelCount; ++c) {
    if (!HasChannel(c)) continue;
    const uint8_t format = m_Channels[c].format;
    if (format != kChannelFormatFloat && format != kChannelFormatFloat16) continue;
    const uint32_t width = GetChannelFormatSize(format);
    const StrideIterator it = MakeStrideIterator(c);
    for (uint32_t v = 0; v < m_VertexCount; ++v) {
      uint8_t* p = it.pointer + static_cast<size_t>(v) * it.stride;
      for (int k = 0; k < m_Channels[c].dimension; ++k, p += width) std::reverse(p, p + width);
    }
  }
}

// Sets the records, mask and count only. Stream offsets, strides and the data size are out of step
// until RebuildStreamsFromChannels has run.
void VertexData::SetStoredChannels(uint32_t mask, uint32_t vertexCount, const ChannelInfo* channels) {
  std::memcpy(m_Channels, channels, sizeof(m_Channels));
  m_CurrentChannels = mask;
  m_VertexCount = vertexCount;
}

void VertexData::ReportVertexDataTooShort() {
  ORVEX_LOG_ERROR("Corrupt vertex data: the stored bytes are fewer than its channels need");
}

void VertexData::ReportVerticesWithoutBytes(uint32_t vertexCount, uint32_t byteCount) {
  ORVEX_LOG_ERROR(
      FormatString("Corrupt vertex data: %u vertices stored with only %u bytes", vertexCount, byteCount).c_str());
}

// Takes format, dimension and stream from the stored records but works out offsets and strides
// anew, so stored offsets have no effect. On failure the object ends up empty.
bool VertexData::RebuildStreamsFromChannels(uint32_t storedMask) {
  VertexStreamsLayout streams = {{0, 0, 0, 0}};
  uint32_t described = 0;
  bool valid = true;
  for (int c = 0; c < kVertexChannelCount; ++c) {
    const ChannelInfo& channel = m_Channels[c];
    if (channel.dimension == 0) continue;
    // Must come before the stream number is used as an index into the masks below.
    if (channel.format > kChannelFormatByte || channel.dimension > 4 || channel.stream >= kMaxVertexStreams) {
      valid = false;
      break;
    }
    streams.masks[channel.stream] |= 1u << c;
    described |= 1u << c;
  }
  const uint32_t vertexCount = m_VertexCount;
  const bool recordsValid = valid;
  if (valid) {
    if (described != 0) {
      ChannelFormats formats;
      GetChannelFormats(formats);
      // With no channel counted as present, the result holds just the described ones. They are
      // passed as added with their own formats, which leaves those formats unchanged.
      m_CurrentChannels = 0;
      valid = UpdateStreams(vertexCount, described, kAllVertexChannelsMask & ~described, streams, formats);
    } else {
      // No record describes a channel, so the stored mask alone decides what exists, laid out in
      // one stream with the default formats.
      std::memset(m_Channels, 0, sizeof(m_Channels));
      m_CurrentChannels = 0;
      valid = UpdateStreams(vertexCount, storedMask & kAllVertexChannelsMask, 0, kVertexStreamsSingle,
                            kDefaultChannelFormats);
    }
  }
  if (!valid) {
    // UpdateStreams has reported a layout too large itself.
    if (!recordsValid) ORVEX_LOG_ERROR("Corrupt vertex data: a channel has an unknown format, dimension or stream");
    Clear();
  }
  return valid;
}

// Brings records of an older channel set into the present order. With none stored, just the mask
// is translated: bit 5 moves to bit 7, so 0x3F becomes 0x9F, and the zeroed records make the
// rebuild use default formats.
uint32_t WidenStoredChannels(uint32_t storedMask, const ChannelInfo* stored, size_t storedCount, ChannelInfo* channels) {
  std::memset(channels, 0, sizeof(ChannelInfo) * kVertexChannelCount);
  switch (storedCount) {
    case 0: return (storedMask & 0x1F) | ((storedMask & 0x20) != 0 ? 0x80u : 0u);
    case 6:
      for (int c = 0; c < 5; ++c) channels[c] = stored[c];
      channels[kShaderChannelTangent] = stored[5];
      // A present 8-bit colour is given four components whatever dimension was stored, so 1
      // becomes 4. A dimension of 0 is left, since it means the channel is absent.
      if (channels[kShaderChannelColor].format == kChannelFormatColor && channels[kShaderChannelColor].dimension != 0)
        channels[kShaderChannelColor].dimension = 4;
      return storedMask;
    case 8:
      for (int c = 0; c < 8; ++c) channels[c] = stored[c];
      return storedMask;
    default: ORVEX_LOG_ERROR("Unknown shader channel count"); return 0;
  }
}

// Packs in the same index order as UpdateStreams. `offsets` may be null when only the stride is
// wanted, and entries of channels outside the mask are not written.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const ChannelFormats& formats, uint8_t* offsets) {
  uint32_t stride = 0;
  for (int c = 0; c < kVertexChannelCount; ++c) {
    if ((channelMask >> c & 1) == 0) continue;
    if (offsets != nullptr) offsets[c] = static_cast<uint8_t>(stride);
    stride += GetChannelFormatSize(formats[c].format) * formats[c].dimension;
  }
  return stride;
}

// Merges two channel sets into one stream; where both have a channel, the format of A wins.
// Records of channels in neither set are left untouched, so the caller must clear them beforehand
// if it reads them.
uint32_t BuildChannelLayout(uint32_t maskA, const ChannelFormats& formatsA, uint32_t maskB,
                            const ChannelFormats& formatsB, ChannelInfo* channels) {
  const uint32_t mask = (maskA | maskB) & kAllVertexChannelsMask;
  uint32_t stride = 0;
  // Stops as soon as no higher bit is left: a mask of 0x03 ends the loop after two channels.
  for (int c = 0; c < kVertexChannelCount && (mask >> c) != 0; ++c) {
    if ((mask >> c & 1) == 0) continue;
    const ChannelFormat& format = (maskA >> c & 1) != 0 ? formatsA[c] : formatsB[c];
    channels[c] = ChannelInfo{0, static_cast<uint8_t>(stride), format.format, format.dimension};
    stride += GetChannelFormatSize(format.format) * format.dimension;
  }
  return stride;
}

uint32_t BuildDefaultChannelLayout(uint32_t channelMask, const ChannelFormats& formats, ChannelInfo* channels) {
  // An empty second mask means its formats are never looked at, so passing the same ones again is
  // only a filler.
  return BuildChannelLayout(channelMask, formats, 0, formats, channels);
}

// On a missing channel or buffer the stride is still set, to 1, so a caller that steps before
// testing the pointer does not read an unset value.
const uint8_t* GetChannelDataAndStride(const VertexData& data, int channel, uint32_t vertexIndex, uint32_t& stride) {
  if (channel < 0 || channel >= kVertexChannelCount || data.GetDataPtr() == nullptr || !data.HasChannel(channel)) {
    stride = 1;
    return nullptr;
  }
  const StrideIterator it = data.MakeStrideIterator(channel, vertexIndex);
  stride = it.stride;
  return it.pointer;
}
