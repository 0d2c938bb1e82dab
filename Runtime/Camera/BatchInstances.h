#pragma once
// What a render loop hands a renderer class (or its draw records) to draw as one batch: consecutive
// draws that share the applied pass and the renderer type. Each instance names its renderer, or the draw
// record it was flattened into, with the placement and subset it is drawn with.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

class BaseRenderer;

struct BatchInstance {
  Matrix4x4f worldMatrix;
  BaseRenderer* renderer;
  int32_t node;  // -1: from a renderer, not a draw record
  int32_t subsetIndex;
  int32_t transformType;
};

// What a batched draw receives through BaseRenderer::RenderMultiple and a record's draw-several callback.
struct BatchInstanceList {
  const BatchInstance* instances;
  int32_t count;
  uint8_t dynamicBatching;  // small meshes may be merged into the frame's dynamic buffer
};
