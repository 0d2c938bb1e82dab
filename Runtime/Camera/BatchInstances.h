#pragma once
// What a render loop hands a renderer class (or its draw records) to draw as one batch: consecutive
// draws that share the applied pass and the renderer type. Each instance names its renderer, or the draw
// record it was flattened into, with the placement and subset it is drawn with.
#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

struct BatchInstance {
  BatchInstance() = default;
  // The renderer's batch record is taken here, where the caller is reading the renderer anyway.
  BatchInstance(const Matrix4x4f& matrix, BaseRenderer* drawn, int32_t nodeIndex, int32_t subset, int32_t type)
      : BatchInstance(matrix, drawn, nodeIndex, subset, type, drawn != nullptr ? drawn->GetBatchRecord() : -1) {}
  BatchInstance(const Matrix4x4f& matrix, BaseRenderer* drawn, int32_t nodeIndex, int32_t subset, int32_t type,
                int32_t record)
      : worldMatrix(matrix), renderer(drawn), node(nodeIndex), subsetIndex(subset), transformType(type),
        batchRecord(record) {}

  Matrix4x4f worldMatrix;
  BaseRenderer* renderer = nullptr;
  int32_t node = -1;  // -1: from a renderer, not a draw record
  int32_t subsetIndex = 0;
  int32_t transformType = 0;
  int32_t batchRecord = -1;  // the renderer's GetBatchRecord()
};
static_assert(sizeof(BatchInstance) == 88, "the batch record takes the instance's padding");

// What a batched draw receives through BaseRenderer::RenderMultiple and a record's draw-several callback.
struct BatchInstanceList {
  const BatchInstance* instances;
  int32_t count;
  uint8_t dynamicBatching;  // small meshes may be merged into the frame's dynamic buffer
};
