/*
 * Turns a channel layout and the channels a pass requests into a device declaration, and supplies
 * the constant streams such a declaration can name. GetVertexDeclaration reduces the request to a
 * key, searches its cache and calls BuildDeclaration on a miss. BuildDeclaration numbers the
 * default streams while AddDefaultVertexStreams binds them; each works out the order by itself,
 * walking the channels upwards, so the two must be changed together.
 */
#include "Runtime/Meshes/MeshVertexFormat.h"

#include <bit>

#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// constinit has this object ready before the registering constructor below runs, whatever the
// order of dynamic initialisation.
constinit RuntimeStatic<MeshVertexFormatManager> gMeshVertexFormatManager(kMemDefault, 16);
struct RegisterMeshVertexFormatManager {
  RegisterMeshVertexFormatManager() {
    gMeshVertexFormatManager.Initialize("Managers", "MeshVertexFormatManager", kRuntimeStaticCreateAtStartup, 0);
  }
} gRegisterMeshVertexFormatManager;

uint32_t AvailableChannelsOf(const ChannelLayoutKey& layout) {
  uint32_t mask = 0;
  for (int c = 0; c < kVertexChannelCount; ++c)
    if (layout.channels[c].dimension != 0) mask |= 1u << c;
  return mask;
}

int StreamCountOf(const ChannelInfo* channels, uint32_t available) {
  int count = 1;
  // The shift gives 0 once no higher channel is present, which ends the loop early.
  for (int c = 0; c < kVertexChannelCount && (available >> c) != 0; ++c)
    if (channels[c].dimension != 0) count = std::max(count, channels[c].stream + 1);
  return count;
}

bool IsTexCoord(int channel) { return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3; }
int DefaultStreamKind(int channel) { return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0; }

}  // namespace

MeshVertexFormatManager* GetMeshVertexFormatManager() { return gMeshVertexFormatManager.GetIfCreated(); }

MeshVertexFormat::MeshVertexFormat(int32_t id, const ChannelLayoutKey& layout, bool useRealDevice)
    : m_ID(id), m_AvailableChannels(AvailableChannelsOf(layout)), m_Layout(layout), m_Cache(kMemGeometry),
      m_UseRealDevice(useRealDevice) {}

int MeshVertexFormat::GetStreamCount() const { return StreamCountOf(m_Layout.channels, m_AvailableChannels); }

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t requestedChannels, const MeshVertexFormat* second) {
  // Requests that differ only in bits dropped here share one cache entry. Texture coordinates are
  // kept even when the layout lacks them, because BuildDeclaration can substitute a lower one.
  const uint32_t mask =
      requestedChannels & (m_AvailableChannels | GetGraphicsCaps().alwaysNeededVertexChannels | kTexCoordChannelsMask);
  // The second format's ID fills the upper half: ID 3 with mask 0x5 gives 0x300000005. The manager
  // numbers formats from 1, so such a key never equals one made without a second format.
  const uint64_t key = second != nullptr ? (uint64_t{static_cast<uint32_t>(second->m_ID)} << 32) | mask : mask;
  GfxDevice& device = m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice();
  // Serials are compared rather than addresses, since a new device may be allocated where the old
  // one stood.
  if (device.GetCreationSerial() != m_CacheDeviceSerial) {
    m_Cache.clear();
    m_CacheDeviceSerial = device.GetCreationSerial();
  }
  // Ends with low at the first entry whose key is not below the wanted one, which is either the
  // match or the place to insert.
  size_t low = 0, high = m_Cache.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (m_Cache[middle].key < key)
      low = middle + 1;
    else
      high = middle;
  }
  if (low < m_Cache.size() && m_Cache[low].key == key) return m_Cache[low].declaration;
  VertexDeclaration* declaration = BuildDeclaration(device, mask, second);
  // Grows the array by one, then shifts the larger keys up: with 2, 5, 9 and a new 7, the 9 moves
  // to index 3 and 7 takes index 2.
  m_Cache.emplace_back(CacheEntry{0, nullptr});
  for (size_t i = m_Cache.size() - 1; i > low; --i) m_Cache[i] = m_Cache[i - 1];
  m_Cache[low] = CacheEntry{key, declaration};
  return declaration;
}

VertexDeclaration* MeshVertexFormat::BuildDeclaration(GfxDevice& device, uint32_t mask,
                                                      const MeshVertexFormat* second) const {
  int streamCount = GetStreamCount();
  ChannelInfo secondChannels[kVertexChannelCount] = {};
  if (second != nullptr) {
    std::memcpy(secondChannels, second->m_Layout.channels, sizeof(secondChannels));
    // The second format's streams are bound after the main ones: behind two main streams its
    // stream 0 becomes 2. Only the local copy is renumbered, as the format itself is shared.
    for (ChannelInfo& channel : secondChannels)
      if (channel.dimension != 0) channel.stream = static_cast<uint8_t>(channel.stream + streamCount);
    streamCount += second->GetStreamCount();
  }
  const uint32_t alwaysNeeded = GetGraphicsCaps().alwaysNeededVertexChannels;
  VertexChannelsInfo info = {};
  const ChannelInfo* lastTexCoord = nullptr;
  int defaultStream[2] = {-1, -1};
  const int highest = mask == 0 ? -1 : 31 - std::countl_zero(mask);
  for (int c = 0; c <= highest && c < kVertexChannelCount; ++c) {
    // Where both formats have a channel, the second one's data is used.
    const ChannelInfo* source = secondChannels[c].dimension != 0 ? &secondChannels[c] : &m_Layout.channels[c];
    const bool present = source->dimension != 0;
    // Noted before the mask test, so a coordinate the pass did not request can still stand in: a
    // mesh with only the first one feeds it to a pass that asks only for the second.
    if (IsTexCoord(c) && present) lastTexCoord = source;
    if ((mask >> c & 1) == 0) continue;
    if (present) {
      info.channels[c] = *source;
    } else if (IsTexCoord(c) && lastTexCoord != nullptr) {
      info.channels[c] = *lastTexCoord;
    } else if ((alwaysNeeded >> c & 1) != 0) {
      const int kind = DefaultStreamKind(c);
      // Numbered at first need: behind one mesh stream, the first kind needed becomes stream 1 and
      // the other, if needed, stream 2.
      if (defaultStream[kind] < 0) defaultStream[kind] = streamCount++;
      // Two channels can share a default stream by reading it at different offsets, as normal does
      // at 0 and tangent at 4.
      const uint8_t offset = c == kShaderChannelNormal || c == kShaderChannelColor ? 0 : 4;
      info.channels[c] = ChannelInfo{static_cast<uint8_t>(defaultStream[kind]), offset, kChannelFormatColor, 4};
    }
  }
  return device.GetVertexDeclaration(info);
}

MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(const ChannelLayoutKey& layout) {
  auto found = m_Formats.find(layout);
  if (found != m_Formats.end()) return &found->second;
  const int32_t id = ++m_LastFormatID;
  // A std::map does not move its elements on insertion, so pointers handed out earlier stay valid.
  return &m_Formats.try_emplace(layout, id, layout, false).first->second;
}

MeshVertexFormat* MeshVertexFormatManager::GetDefaultVertexFormat(uint32_t channelMask) {
  // Zeroed first, because layouts are compared as raw bytes and stray values would produce a
  // separate format.
  ChannelLayoutKey layout = {};
  BuildDefaultChannelLayout(channelMask, kDefaultChannelFormats, layout.channels);
  return GetVertexFormat(layout);
}

bool AddDefaultVertexStreams(GfxDevice& device, VertexStream* streams, int& streamCount, int capacity,
                             uint32_t vertexCount, uint32_t requestedChannels, uint32_t presentChannels) {
  const uint32_t needed = requestedChannels & ~presentChannels & GetGraphicsCaps().alwaysNeededVertexChannels & 0xFF;
  // Appended in the order the declaration builder numbered them: the first channel needing a kind wins.
  int order[2] = {-1, -1};
  int count = 0;
  for (int c = 0; c < kVertexChannelCount; ++c) {
    if ((needed >> c & 1) == 0) continue;
    const int kind = DefaultStreamKind(c);
    if (order[0] != kind && order[1] != kind) order[count++] = kind;
  }
  // With three streams bound and both kinds needed, 3 + 2 exceeds a capacity of 4 and the call
  // fails.
  if (streamCount + count > capacity) return false;
  for (int i = 0; i < count; ++i)
    streams[streamCount++] = VertexStream{device.GetDefaultVertexStream(order[i], static_cast<int>(vertexCount)), 8};
  return true;
}
