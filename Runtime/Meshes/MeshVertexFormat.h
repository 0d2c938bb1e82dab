#pragma once
// Device vertex declarations cached at two levels: one shared MeshVertexFormat per distinct channel
// layout (32 bytes compared raw), and in each format the declarations it built, keyed by the requested
// channel mask and, for additional streams drawn after the main ones, the second format's ID. Building a
// declaration decides what a pass reads for a channel the mesh lacks: a lower texture coordinate, a
// constant default stream, or nothing.
//
// Main thread only; no locks. Formats live until shut-down, so their pointers may be kept.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Meshes/VertexData.h"

class GfxDevice;
struct VertexDeclaration;

class MeshVertexFormat {
 public:
  MeshVertexFormat(int32_t id, const ChannelLayoutKey& layout, bool useRealDevice);

  // Never fails; what the device makes of an unusable declaration is the device's affair. The
  // declarations belong to the device that made them: once another device is in use the cache starts
  // again, since a destroyed device freed its own.
  VertexDeclaration* GetVertexDeclaration(uint32_t requestedChannels, const MeshVertexFormat* second = nullptr);
  // 1 + the highest stream of a present channel; 1 without channels.
  int GetStreamCount() const;

  int32_t GetID() const { return m_ID; }
  uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
  const ChannelInfo* GetChannels() const { return m_Layout.channels; }
  size_t GetCachedDeclarationCount() const { return m_Cache.size(); }

 private:
  struct CacheEntry {
    uint64_t key;
    VertexDeclaration* declaration;
  };
  VertexDeclaration* BuildDeclaration(GfxDevice& device, uint32_t mask, const MeshVertexFormat* second) const;

  int32_t m_ID;
  uint32_t m_AvailableChannels;
  ChannelLayoutKey m_Layout;
  dynamic_array<CacheEntry> m_Cache;  // sorted by key
  uint64_t m_CacheDeviceSerial = 0;   // of the device m_Cache's declarations came from
  bool m_UseRealDevice;
};

class MeshVertexFormatManager {
 public:
  MeshVertexFormatManager() = default;
  MeshVertexFormat* GetVertexFormat(const ChannelLayoutKey& layout);
  // The packed single-stream default layout of the mask.
  MeshVertexFormat* GetDefaultVertexFormat(uint32_t channelMask);
  size_t GetFormatCount() const { return m_Formats.size(); }

 private:
  struct Less {
    bool operator()(const ChannelLayoutKey& a, const ChannelLayoutKey& b) const { return CompareChannelLayoutKeys(a, b); }
  };
  std::map<ChannelLayoutKey, MeshVertexFormat, Less> m_Formats;
  int32_t m_LastFormatID = 0;
};

// The process-wide manager, made by the start-up; null before it and after the shut-down.
MeshVertexFormatManager* GetMeshVertexFormatManager();

// Appends to streams (count in and out, at most capacity) the device's default streams a draw of
// vertexCount vertices needs for the requested channels the mesh lacks; kind 1 serves normal and tangent,
// kind 0 the rest. False, with nothing appended, when they would not fit.
bool AddDefaultVertexStreams(GfxDevice& device, VertexStream* streams, int& streamCount, int capacity,
                             uint32_t vertexCount, uint32_t requestedChannels, uint32_t presentChannels);
