#pragma once
// The records a canvas keeps of what its renderers want drawn. A renderer owns up to two slots (its
// main one and, with a pop instruction, a second one after its subtree); each attached slot points at
// one element record of the canvas's store. Records are written on the main thread only, while no
// generation of the canvas runs.
#include <cstdint>
#include <limits>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Meshes/MeshRecords.h"

class Canvas;
class SharedMeshData;

inline constexpr int32_t kCanvasElementSubMeshes = 8;

struct CanvasElementSlot {
  Canvas* store = nullptr;
  int32_t elementIndex = -1;
  int32_t slotIndex = -1;
  int32_t renderOrder = -1;
  void Reset() { *this = CanvasElementSlot(); }
};

struct CanvasElement {
  CanvasElement() { matrix.SetIdentity(); }

  int32_t materials[kCanvasElementSubMeshes] = {};
  SubMesh subMeshes[kCanvasElementSubMeshes];
  int32_t subMeshCount = 0;
  int32_t textureID = 0;
  float texelSizeX = 0, texelSizeY = 0, dataWidth = 0, dataHeight = 0;
  SharedMeshData* meshData = nullptr;  // one counted reference
  int32_t elementIndex = -1;
  Matrix4x4f matrix;
  Vector3f localMin{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::infinity()};
  Vector3f localMax{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()};
  Vector3f worldMin = localMin, worldMax = localMax;
  // (min x, min y, -max x, -max y) and (max x, max y, -min x, -min y).
  float lo[4] = {0, 0, 0, 0};
  float hi[4] = {0, 0, 0, 0};
  ColorRGBAf color{1, 1, 1, 1};
  float groupAlpha = 1.0f;
  float clipRect[4] = {0, 0, 0, 0};
  bool alphaOnly = false;
  bool clipping = false;
  bool placeholder = false;
  bool flat = true;
  bool cull = false;
};

// World bounds of local bounds under a matrix (the box of the eight transformed corners), and the
// screen-rectangle vectors and flat flag that follow from them.
void SetCanvasElementWorldBounds(CanvasElement& element);
