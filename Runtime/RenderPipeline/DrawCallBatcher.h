#pragma once
// Every render loop draws through one of these stack objects: consecutive draws of batchable renderers
// that share the applied pass and the renderer type wait in a pending list and reach the renderer as
// one batch; anything else is drawn at once. Its property sheet holds the loop's per-object values,
// sent to the device right before the next draw. The applied pass is what applying a pass returns (its
// channel bindings); passFlags bit 0 says the pass allows batching. Callers flush before they write
// per-object properties and before the batcher goes out of scope. Main thread only.
#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

class ChannelAssigns;
class GfxDevice;
class RendererDrawQueue;
class Shader;
struct BuiltinShaderParamValues;
struct ShaderPassContext;
namespace Orvex {
class Material;
}

enum : uint32_t { kPassAllowsBatching = 1 };

class DrawCallBatcher {
 public:
  explicit DrawCallBatcher(void* owner);
  ~DrawCallBatcher();
  DrawCallBatcher(const DrawCallBatcher&) = delete;
  DrawCallBatcher& operator=(const DrawCallBatcher&) = delete;

  void FlushProperties();
  void Add(BaseRenderer& renderer, const RendererTransformData& transform, int32_t subsetIndex,
           const ChannelAssigns* pass, uint32_t passFlags);
  void AddNode(int32_t node, int32_t subsetIndex, const ChannelAssigns* pass, uint32_t passFlags);
  void RenderNow(BaseRenderer& renderer, const RendererTransformData& transform, int32_t subsetIndex,
                 const ChannelAssigns* pass);
  void DrawRecordNow(int32_t node, int32_t subsetIndex, const ChannelAssigns* pass);
  void Flush();

  ShaderPropertySheet& GetProperties() { return m_Properties; }
  void SetRenderNodes(RendererDrawQueue* nodes) { m_Nodes = nodes; }
  void SetDynamicBatchingAllowed(bool allowed) { m_DynamicBatchingAllowed = allowed ? 1 : 0; }
  size_t GetPendingCount() const { return m_Pending.size(); }
  void* GetOwner() const { return m_Owner; }

 private:
  void SwitchPass(const ChannelAssigns* pass, int32_t key, bool batchable);
  void DrawNode(int32_t node, int32_t subsetIndex, const ChannelAssigns* pass);

  ShaderPropertySheet m_Properties;
  BuiltinShaderParamValues* m_BuiltinValues;
  GfxDevice* m_Device;
  dynamic_array<BatchInstance> m_Pending;
  const ChannelAssigns* m_CurrentPass = nullptr;
  int32_t m_CurrentKey = 0;
  uint8_t m_DynamicBatchingAllowed = 1;
  void* m_Owner;
  RendererDrawQueue* m_Nodes = nullptr;
};

// What decides whether a draw item can join the previous item's pass state.
struct DrawStateKey {
  const Orvex::Material* material = nullptr;
  const Shader* shader = nullptr;
  int32_t customPropertiesHash = 0;
  uint16_t subShader = 0;  // index in bits 0-14, mirrored transform in bit 15
  uint32_t lightmapIndices = 0;
  float lodFade = 0.0f;

  bool Differs(const DrawStateKey& other) const;
};

// orvex_LODFade from |fade|; LOD_FADE_CROSSFADE for fade > 0, LOD_FADE_PERCENTAGE for fade < 0.
void SetLODFadeAndKeywords(GfxDevice& device, ShaderPassContext& context, float fade);
// The w of orvex_WorldTransformParams: -1 for a mirrored transform, else 1.
void SetWorldTransformParamsSign(GfxDevice& device, bool mirrored);
