#pragma once
// The depth pass: every opaque renderer (render queue up to 2500, shadows-only renderers left out)
// drawn with its material's shadow-caster pass into the bound depth target, sorted by state and batched
// while the state stays the same; and the camera's depth and depth-normals textures drawn before its
// scene, with the camera events around each. Main thread; the item sort runs in worker jobs.
#include <cstdint>
#include <unordered_map>

#include "Runtime/Camera/CameraDrawContext.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

class Camera;
class Shader;
struct CameraCullingResult;
struct VisibleNode;
namespace Orvex {
class Material;
}

struct DepthItem {
  uint32_t sortKey;
  int32_t nodeIndex;
  int32_t subShader;
  Shader* shader;
  int32_t materialIndex;
  float lodFade;
};

class DepthPass : public ThreadSharedObject {
 public:
  DepthPass(Shader* replacement, int32_t tagNameID, bool noBatch);
  ~DepthPass() override;
  static DepthPass* Create(Shader* replacement, int32_t tagNameID, bool noBatch);

  void CollectFromNodes(const dynamic_array<VisibleNode>& nodes, const Matrix4x4f& worldToCamera);
  void CollectFromDrawItems(const DrawItemList& items, const Matrix4x4f& worldToCamera);
  // Copies the shader context, sorts in jobs and hands the pass to the device, which draws and releases it.
  void Schedule(const ShaderPassContext& state);
  void Execute();

  const dynamic_array<DepthItem>& GetItems() const { return m_Items; }
  RendererDrawQueue& GetNodes() { return m_Nodes; }

 private:
  void AddItem(Orvex::Material* material, int32_t tagValue, int32_t slot, const VisibleNode& node, float viewDepth);

  RendererDrawQueue m_Nodes;
  ShaderPassContext m_State;
  Matrix4x4f m_WorldToCamera;
  dynamic_array<DepthItem> m_Items;
  JobFence m_Fence;
  int32_t m_NoBatch;
  Shader* m_Replacement;
  int32_t m_TagNameID;
  std::unordered_map<const void*, int32_t> m_NodeOfRenderer;
};

// The camera's visible opaque nodes drawn with their depth passes into the bound target.
void DrawSceneDepth(const dynamic_array<VisibleNode>& nodes, const Matrix4x4f& worldToCamera, Shader* replacement,
                    int32_t tagNameID, ShaderPassContext& state);
// The draw items with their depth passes (no-batch: equal states are still drawn one by one).
void DrawItemsDepth(const DrawItemList& items, const Matrix4x4f& worldToCamera, Shader* replacement,
                    int32_t tagNameID, bool noBatch, ShaderPassContext& state);

// Before the scene draws: the camera's depth texture (mode bit 0) and depth-normals texture (bit 1), kept
// in the culling results for the rest of the camera's render.
void PrepareCameraDepthTextures(Camera& camera, CameraCullingResult& results);
