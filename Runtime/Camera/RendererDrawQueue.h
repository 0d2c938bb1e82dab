#pragma once
// Renderers flattened into self-contained draw records (placement, bounds, lightmap data, flags,
// material data, subsets, property overrides) that jobs read while the main thread changes the
// renderers. Each record holds references on what it points at; Cleanup lets go of them. Records and
// their variable parts live in two growable arrays; consumers index the byte buffer by offset, since it
// may move while records are appended. Built and cleaned up on the main thread.
#include <cstdint>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class BaseRenderer;
class ChannelAssigns;
class RendererDrawQueue;
class ShaderPropertySheet;
struct BatchInstanceList;

using RendererDrawCallback = void (*)(RendererDrawQueue& queue, int32_t node, const ChannelAssigns& channels,
                                      int32_t subset);
// The instances name their records; sharedProperties: the records' property sheets may be sent as shared.
using RendererDrawSeveralCallback = void (*)(RendererDrawQueue& queue, const BatchInstanceList& instances,
                                             const ChannelAssigns& channels, bool sharedProperties);
using RendererCleanupCallback = void (*)(RendererDrawQueue& queue, int32_t node);

struct RendererDrawRecord {
  int32_t list;
  int32_t index;
  Matrix4x4f worldMatrix;
  uint32_t transformType;
  int32_t materialCount;
  uint32_t customPropertyHash;
  int32_t meshKey;
  int32_t staticBatchKey;
  Vector4f lightmapTilingOffset;
  Vector4f lightmapTilingOffsetDynamic;
  uint16_t lightmapIndex;
  uint16_t lightmapIndexDynamic;
  int32_t reflectionProbeUsage;
  int64_t probeData;
  int32_t probeIndex;
  AABB worldAABB;
  uint32_t materialsOffset;
  uint32_t subsetsOffset;
  int32_t customDataOffset;
  RendererDrawCallback draw;
  RendererDrawSeveralCallback drawSeveral;
  RendererCleanupCallback cleanup;
  uint8_t flags;  // 1 render-node flag, 2 casts shadows only, 4 receives shadows
  int32_t rendererType;
  int32_t renderable;
  int32_t batchRecord;  // the renderer's GetBatchRecord(), for batches that read no renderer
  BaseRenderer* renderer;
  ShaderPropertySheet* customProperties;  // one reference held
};

struct RendererMaterialRecord {
  ThreadSharedObject* sharedMaterial;  // one reference held, or null
  int32_t tagValue;                    // -1: no tag or no material
};

class RendererDrawQueue {
 public:
  RendererDrawQueue();
  ~RendererDrawQueue() { Cleanup(); }
  RendererDrawQueue(const RendererDrawQueue&) = delete;
  RendererDrawQueue& operator=(const RendererDrawQueue&) = delete;

  int32_t AppendRecord();
  // Zeroed bytes at the end of the data buffer, 8-byte aligned; returns their offset. The buffer may move.
  uint32_t AllocateData(size_t bytes);
  uint8_t* GetData(uint32_t offset) { return m_Data.data() + offset; }
  RendererDrawRecord& GetRecord(int32_t node) { return m_Records[static_cast<size_t>(node)]; }
  int32_t GetRecordCount() const { return static_cast<int32_t>(m_Records.size()); }
  const RendererMaterialRecord* GetMaterials(int32_t node) {
    return reinterpret_cast<const RendererMaterialRecord*>(GetData(GetRecord(node).materialsOffset));
  }
  const int32_t* GetSubsets(int32_t node) {
    return reinterpret_cast<const int32_t*>(GetData(GetRecord(node).subsetsOffset));
  }
  // Runs every record's clean-up callback and releases the materials and property sheets they hold;
  // the queue is empty afterwards.
  void Cleanup();

 private:
  dynamic_array<RendererDrawRecord> m_Records;
  dynamic_array<uint8_t> m_Data;
};
