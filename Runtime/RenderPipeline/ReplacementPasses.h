#pragma once
// Scene passes that draw renderers with shaders the pass chooses: the replacement pass draws each
// renderer's materials with the subshader of a replacement shader that carries the material's value of a
// tag. Its items are collected on the main thread (one draw record per renderer however many materials
// it has), sorted in parallel jobs and drawn by the device as an asynchronous command that holds the
// pass until it has run. The caller binds the render target; the pass sets only the view matrix.
#include <cstdint>
#include <unordered_map>

#include "Runtime/Camera/CameraDrawContext.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

class Shader;
namespace Orvex {
class Material;
}
struct VisibleNode;

// The subshader of the replacement shader that draws a material of the shader: without a replacement
// the shader's active one; without a tag the first; otherwise the first whose tag carries the value
// (-1 for the value: the shader's own active subshader's value), or -1 when none does.
int32_t FindReplacementSubShader(const Shader* shader, const Shader* replacement, int32_t tagNameID,
                                 int32_t tagValueID);

struct ReplacementItem {
  uint32_t sortKey;
  int32_t nodeIndex;
  int32_t subShader;
  Shader* shader;
  int32_t materialIndex;
  float lodFade;
  uint32_t layerAndOrderKey;
  uint16_t drawOrderHint;
};

// Bits from the top: subshader (5), static-batch key (8), the view depth's sign, exponent and top
// mantissa bit (10), material instance ID bits 1-5 (5), then four zero bits.
uint32_t ComputeReplacementSortKey(int32_t subShader, int32_t staticBatchKey, float viewDepth, int32_t materialID);
// Layer-and-order key, then sort key (both ascending), then draw-order hint (descending).
bool CompareReplacementItems(const ReplacementItem& a, const ReplacementItem& b, const void* extra);

class ReplacementPass : public ThreadSharedObject {
 public:
  ReplacementPass(Shader* replacement, int32_t tagNameID);
  ~ReplacementPass() override;

  static ReplacementPass* Create(Shader* replacement, int32_t tagNameID);

  // Every material slot of the visible nodes (shadows-only renderers included).
  void CollectFromNodes(const dynamic_array<VisibleNode>& nodes, const Matrix4x4f& worldToCamera);
  // One item per draw item, its sort distance in place of the view depth.
  void CollectFromDrawItems(const DrawItemList& items, const Matrix4x4f& worldToCamera);
  // Copies the shader context, sorts the items in jobs and hands the pass to the device, which draws it
  // once the sort is done and then releases it. The caller's reference goes with it.
  void Schedule(const ShaderPassContext& state);
  void Execute();

  const dynamic_array<ReplacementItem>& GetItems() const { return m_Items; }
  RendererDrawQueue& GetNodes() { return m_Nodes; }

 private:
  void AddItem(Orvex::Material* material, int32_t tagValue, int32_t slot, const VisibleNode& node, float viewDepth);

  RendererDrawQueue m_Nodes;
  ShaderPassContext m_State;
  Matrix4x4f m_WorldToCamera;
  dynamic_array<ReplacementItem> m_Items;
  JobFence m_Fence;
  Shader* m_Replacement;
  int32_t m_TagNameID;
  // Renderer to node index while collecting.
  std::unordered_map<const void*, int32_t> m_NodeOfRenderer;
};

// The visible nodes of a camera's results drawn with the replacement shader (a tag name, "" for none).
void DrawSceneWithReplacement(const dynamic_array<VisibleNode>& nodes, const Matrix4x4f& worldToCamera,
                              Shader* replacement, const char* tagName, ShaderPassContext& state);
void DrawItemsWithReplacement(const DrawItemList& items, const Matrix4x4f& worldToCamera, Shader* replacement,
                              const char* tagName, ShaderPassContext& state);
