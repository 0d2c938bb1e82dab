#pragma once
// What a camera keeps between the steps of one draw: the draw items of its visible renderers split into
// an opaque and a transparent list, the view it draws with, the queue range the forward loop is in and
// the built-in target slots. Plain data owned by the camera; the render pipeline fills and reads it.
// The lists keep their storage from draw to draw. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Object;
class Shader;
struct CameraCullingResult;
struct VisibleNode;
namespace Orvex {
class Material;
}

// Render queues up to this one are opaque; the transparent ones lie above it.
inline constexpr int32_t kGeometryQueueLast = 2500;
inline constexpr int32_t kTransparentQueueFirst = 2501;
inline constexpr int32_t kQueueRangeEnd = 5000;
// The subshader field's value while the forward loop has not chosen one yet; bit 15 is the node's
// odd-negative-scale flag.
inline constexpr uint16_t kSubShaderNotChosen = 0x7FFF;
inline constexpr uint16_t kSubShaderMirroredBit = 0x8000;
inline constexpr int kBuiltinTargetSlotCount = 15;

// One visible renderer and material slot.
struct DrawItem {
  Orvex::Material* material;
  int16_t queue;
  uint16_t submeshIndex;
  uint16_t subShader;
  uint16_t materialIndex;
  uint32_t lightmapIndices;  // static low, dynamic high
  int32_t staticBatchKey;
  float sortDistance;
  float cameraDepth;
  const VisibleNode* node;
  Shader* shader;
  uint16_t drawOrderHint;
  uint32_t layerAndOrderKey;
};

using DrawItemList = dynamic_array<DrawItem>;

struct CameraDrawContext {
  explicit CameraDrawContext(Camera* owner)
      : camera(owner), opaqueItems(kMemDynamicArray), transparentItems(kMemDynamicArray) {
    worldToCamera.SetIdentity();
  }

  Camera* camera;
  CameraCullingResult* cullingResult = nullptr;
  Matrix4x4f worldToCamera;
  float viewport[4] = {0, 0, 0, 0};
  Vector3f cameraPosition = Vector3f(0, 0, 0);
  bool orthographicSort = false;
  bool skipRenderables = false;
  bool hasReplacement = false;
  int32_t queueRange[2] = {0, kTransparentQueueFirst};
  DrawItemList opaqueItems;
  DrawItemList transparentItems;
  Object* builtinTargets[kBuiltinTargetSlotCount] = {};
};
