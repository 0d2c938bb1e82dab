/*
 * Turns blend, depth, stencil and raster descriptions into shared records and sends GL the changes
 * between them. The Create methods insert into sets and return the address of the stored element,
 * so equal descriptions share one pointer and the setters can detect a repeat by comparing
 * pointers. Each setter compares the new record with the current one, then makes it current. State
 * changed behind this class goes unnoticed until Reset drops the current records and sends
 * defaults. Global depth bias and forced culling are only stored, and take effect at the next
 * SetRasterState.
 */
#include "Runtime/GfxDevice/GLES/RenderStateGLES.h"

#include <cmath>

#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Source factor one with destination factor zero simply replaces the target's colour, so blending
// can stay disabled for it.
bool BlendingOn(const GLBlendRecord& r) {
  return !(r.srcColor == GL_ONE && r.dstColor == GL_ZERO && r.srcAlpha == GL_ONE && r.dstAlpha == GL_ZERO);
}

}  // namespace

// Both records are made up front because the setters substitute them when the target has no depth
// or no colour.
RenderStateGLES::RenderStateGLES(ApiLayerGLES& api) : m_Api(api) {
  DepthStateDesc off;
  off.depthWrite = 0;
  off.depthFunc = kFuncDisabled;
  m_DefaultDepth = CreateDepthState(off);
  BlendStateDesc noColor;
  noColor.renderTargetWriteMask = 0;
  m_NoColorBlend = CreateBlendState(noColor);
}

const BlendStateGLES* RenderStateGLES::CreateBlendState(const BlendStateDesc& desc) {
  // Only the fields copied here reach MakeGLBlendRecord. A field added to BlendStateDesc has to be
  // added to this list as well.
  BlendStateDesc clean;
  std::memset(static_cast<void*>(&clean), 0, sizeof(clean));
  clean.renderTargetWriteMask = desc.renderTargetWriteMask;
  clean.srcBlend = desc.srcBlend;
  clean.dstBlend = desc.dstBlend;
  clean.srcBlendAlpha = desc.srcBlendAlpha;
  clean.dstBlendAlpha = desc.dstBlendAlpha;
  clean.blendOp = desc.blendOp;
  clean.blendOpAlpha = desc.blendOpAlpha;
  clean.alphaToMask = desc.alphaToMask;
  BlendStateGLES record;
  record.sourceState = desc;
  record.gl = MakeGLBlendRecord(clean);
  return &*m_BlendStates.insert(record).first;
}

const DepthStateGLES* RenderStateGLES::CreateDepthState(const DepthStateDesc& desc) {
  DepthStateGLES record;
  record.sourceState = desc;
  // Packs the write flag into the low byte and the function into the high one: write 1 with
  // function 4 gives 1 + 4 * 256 = 1025.
  record.key = static_cast<uint16_t>(desc.depthWrite | desc.depthFunc << 8);
  record.glFunc = static_cast<uint16_t>(desc.depthFunc == kFuncDisabled ? 0 : TranslateCompareFunction(desc.depthFunc));
  return &*m_DepthStates.insert(record).first;
}

const StencilStateGLES* RenderStateGLES::CreateStencilState(const StencilStateDesc& desc) {
  StencilStateGLES record;
  record.sourceState = desc;
  record.gl = MakeGLStencilRecord(desc);
  return &*m_StencilStates.insert(record).first;
}

const RasterStateGLES* RenderStateGLES::CreateRasterState(const RasterStateDesc& desc) {
  RasterStateGLES record;
  record.sourceState = desc;
  return &*m_RasterStates.insert(record).first;
}

void RenderStateGLES::Reset() {
  // Nothing is assumed of GL: with no current record every setter sends its whole state.
  m_Blend = nullptr;
  m_Depth = nullptr;
  m_Stencil = nullptr;
  m_Raster = nullptr;
  SetBlendState(CreateBlendState(BlendStateDesc()));
  SetDepthState(m_DefaultDepth);
  SetStencilState(CreateStencilState(StencilStateDesc()), 0);
  // The global bias and forced culling are set aside so that the default raster state goes out
  // unmodified. They are put back afterwards but reach GL only with the next SetRasterState.
  const float bias = m_GlobalBias, slope = m_GlobalSlopeBias;
  const int forced = m_ForcedCull;
  m_GlobalBias = m_GlobalSlopeBias = 0.0f;
  m_ForcedCull = -1;
  SetRasterState(CreateRasterState(RasterStateDesc()));
  m_GlobalBias = bias;
  m_GlobalSlopeBias = slope;
  m_ForcedCull = forced;
}

void RenderStateGLES::SetBlendState(const BlendStateGLES* state, bool targetHasColor) {
  if (state == nullptr) return;
  if (!targetHasColor || state->sourceState.renderTargetWriteMask == 0) state = m_NoColorBlend;
  if (state == m_Blend) return;
  const GLBlendRecord& n = state->gl;
  const int newMask = state->sourceState.renderTargetWriteMask;
  const bool hadPrevious = m_Blend != nullptr;
  // A mask of -1 matches no real one, so the first call always sends the colour mask. Bits 3 to 0
  // are red, green, blue and alpha: 8 writes red only and 15 writes all four.
  const int oldMask = hadPrevious ? m_Blend->sourceState.renderTargetWriteMask : -1;
  if (newMask != oldMask)
    m_Api.gl.ColorMask((newMask >> 3) & 1, (newMask >> 2) & 1, (newMask >> 1) & 1, newMask & 1);
  const bool wasOn = hadPrevious && BlendingOn(m_Blend->gl);
  const bool on = BlendingOn(n);
  if (!on) {
    if (wasOn || !hadPrevious) m_Api.Disable(kGLCapBlend);
  } else {
    // Factors and equations are compared only if blending was already on. After a state with
    // blending off, both are treated as unknown and sent again.
    const GLBlendRecord* p = wasOn ? &m_Blend->gl : nullptr;
    if (!wasOn) m_Api.Enable(kGLCapBlend);
    if (p == nullptr || p->srcColor != n.srcColor || p->dstColor != n.dstColor || p->srcAlpha != n.srcAlpha ||
        p->dstAlpha != n.dstAlpha)
      m_Api.gl.BlendFuncSeparate(n.srcColor, n.dstColor, n.srcAlpha, n.dstAlpha);
    if (p == nullptr || p->colorOp != n.colorOp || p->alphaOp != n.alphaOp) {
      const GraphicsCaps& caps = GetGraphicsCaps();
      // Advanced equations take a single operation for colour and alpha together, hence the
      // separate call. If the device lacks the needed capability, the equation is left unchanged.
      if ((n.kind & 2) != 0) {
        if (caps.hasBlendAdvanced) m_Api.gl.BlendEquation(n.colorOp);
      } else if ((n.kind & 1) == 0 || caps.hasBlendMinMax) {
        m_Api.gl.BlendEquationSeparate(n.colorOp, n.alphaOp);
      }
    }
  }
  if (state->sourceState.alphaToMask)
    m_Api.Enable(kGLCapSampleAlphaToCoverage);
  else
    m_Api.Disable(kGLCapSampleAlphaToCoverage);
  m_Blend = state;
}

void RenderStateGLES::SetDepthState(const DepthStateGLES* state, bool targetHasDepth) {
  if (state == nullptr) return;
  if (!targetHasDepth) state = m_DefaultDepth;
  if (state == m_Depth) return;
  const int oldFunc = m_Depth != nullptr ? m_Depth->sourceState.depthFunc : -1;
  const int newFunc = state->sourceState.depthFunc;
  if (newFunc != oldFunc) {
    if (newFunc == kFuncDisabled) {
      m_Api.Disable(kGLCapDepthTest);
    } else {
      // The test is enabled only when it was off or unknown; a change between two active functions
      // sends just the function.
      if (oldFunc == kFuncDisabled || oldFunc == -1) m_Api.Enable(kGLCapDepthTest);
      m_Api.gl.DepthFunc(state->glFunc);
    }
  }
  if (m_Depth == nullptr || m_Depth->sourceState.depthWrite != state->sourceState.depthWrite)
    m_Api.gl.DepthMask(state->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
  m_Depth = state;
}

void RenderStateGLES::SetStencilState(const StencilStateGLES* state, int reference) {
  if (state == nullptr) return;
  // The reference is not part of the record, so the same record with another reference must still
  // be sent.
  if (state == m_Stencil && reference == m_StencilReference) return;
  m_Api.SetStencilState(&state->sourceState, static_cast<uint32_t>(reference));
  m_Stencil = state;
  m_StencilReference = reference;
}

void RenderStateGLES::SetGlobalDepthBias(float bias, float slopeBias) {
  m_GlobalBias = bias;
  m_GlobalSlopeBias = slopeBias;
}

void RenderStateGLES::SetForcedCullMode(int cullMode) { m_ForcedCull = cullMode; }

void RenderStateGLES::SetRasterState(const RasterStateGLES* state) {
  if (state == nullptr) return;
  if (m_GlobalBias != 0.0f || m_GlobalSlopeBias != 0.0f) {
    RasterStateDesc biased = state->sourceState;
    // The sum is cut toward zero: 2 with a global bias of 1.7 becomes 3, and -1 with -0.5 becomes
    // -1.
    biased.depthBias = static_cast<int32_t>(std::trunc(static_cast<float>(biased.depthBias) + m_GlobalBias));
    biased.slopeScaledDepthBias += m_GlobalSlopeBias;
    state = CreateRasterState(biased);
  }
  // Built from the state that may already be biased, so both overrides combine. -1 means that no
  // cull mode is forced.
  if (m_ForcedCull != -1) {
    RasterStateDesc culled = state->sourceState;
    culled.cullMode = m_ForcedCull;
    state = CreateRasterState(culled);
  }
  // Compared only after the overrides, so passing the same state again still sends changes once
  // the bias or forced culling differs.
  if (state == m_Raster) return;
  const RasterStateDesc& n = state->sourceState;
  if (m_Raster == nullptr || m_Raster->sourceState.cullMode != n.cullMode) m_Api.SetCullMode(n.cullMode);
  if (m_Raster == nullptr || m_Raster->sourceState.depthBias != n.depthBias ||
      m_Raster->sourceState.slopeScaledDepthBias != n.slopeScaledDepthBias) {
    m_Api.gl.PolygonOffset(n.slopeScaledDepthBias, static_cast<float>(n.depthBias));
    if (n.depthBias != 0 || n.slopeScaledDepthBias != 0.0f)
      m_Api.Enable(kGLCapPolygonOffsetFill);
    else
      m_Api.Disable(kGLCapPolygonOffsetFill);
  }
  m_Raster = state;
}
