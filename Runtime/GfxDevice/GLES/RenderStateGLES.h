#pragma once
// The render state of the OpenGL ES device: blend, depth, stencil and raster records translated to GL
// once when created, kept one per distinct descriptor (so equal descriptors give the same handle, which
// lives as long as the device), and applied by sending only what differs from the state last applied.
#include <cstdint>
#include <cstring>
#include <set>

#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct BlendStateGLES : DeviceBlendState {
  GLBlendRecord gl;
};
struct DepthStateGLES : DeviceDepthState {
  uint16_t key;     // low byte depth write, high byte compare function
  uint16_t glFunc;  // the GL compare function; unused when the test is off
};
struct StencilStateGLES : DeviceStencilState {
  GLStencilRecord gl;
};
struct RasterStateGLES : DeviceRasterState {};

class RenderStateGLES {
 public:
  explicit RenderStateGLES(ApiLayerGLES& api);

  const BlendStateGLES* CreateBlendState(const BlendStateDesc& desc);
  const DepthStateGLES* CreateDepthState(const DepthStateDesc& desc);
  const StencilStateGLES* CreateStencilState(const StencilStateDesc& desc);
  const RasterStateGLES* CreateRasterState(const RasterStateDesc& desc);

  // What the current render target can store decides what is written: no colour storage takes the
  // no-colour blend, no depth storage the default depth state.
  void SetBlendState(const BlendStateGLES* state, bool targetHasColor = true);
  void SetDepthState(const DepthStateGLES* state, bool targetHasDepth = true);
  void SetStencilState(const StencilStateGLES* state, int reference);
  void SetRasterState(const RasterStateGLES* state);
  void SetGlobalDepthBias(float bias, float slopeBias);
  void SetForcedCullMode(int cullMode);  // -1: none

  // The known start state (after the API layer's reset): no blending, the default depth, stencil off,
  // back-face culling without bias.
  void Reset();

  const BlendStateGLES* CurrentBlend() const { return m_Blend; }
  const DepthStateGLES* CurrentDepth() const { return m_Depth; }
  const StencilStateGLES* CurrentStencil() const { return m_Stencil; }
  int CurrentStencilReference() const { return m_StencilReference; }
  const RasterStateGLES* CurrentRaster() const { return m_Raster; }
  const BlendStateGLES* NoColorBlend() const { return m_NoColorBlend; }
  const DepthStateGLES* DefaultDepth() const { return m_DefaultDepth; }

 private:
  template <class T>
  struct BySource {
    bool operator()(const T& a, const T& b) const {
      return std::memcmp(&a.sourceState, &b.sourceState, sizeof(a.sourceState)) < 0;
    }
  };
  // The blend descriptor has a padding byte: its records compare the descriptor's bytes as the GL
  // record keeps them, with the padding zeroed when the record is made.
  struct BlendBySource {
    bool operator()(const BlendStateGLES& a, const BlendStateGLES& b) const {
      return std::memcmp(a.gl.source, b.gl.source, sizeof(a.gl.source)) < 0;
    }
  };

  ApiLayerGLES& m_Api;
  std::set<BlendStateGLES, BlendBySource> m_BlendStates;
  std::set<DepthStateGLES, BySource<DepthStateGLES>> m_DepthStates;
  std::set<StencilStateGLES, BySource<StencilStateGLES>> m_StencilStates;
  std::set<RasterStateGLES, BySource<RasterStateGLES>> m_RasterStates;
  const BlendStateGLES* m_Blend = nullptr;
  const DepthStateGLES* m_Depth = nullptr;
  const StencilStateGLES* m_Stencil = nullptr;
  const RasterStateGLES* m_Raster = nullptr;
  int m_StencilReference = 0;
  const BlendStateGLES* m_NoColorBlend;
  const DepthStateGLES* m_DefaultDepth;
  float m_GlobalBias = 0.0f;
  float m_GlobalSlopeBias = 0.0f;
  int m_ForcedCull = -1;
};
