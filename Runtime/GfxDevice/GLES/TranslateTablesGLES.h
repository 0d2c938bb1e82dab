#pragma once
// Engine enumerations to GL enumerants. The fixed tables are constant data; the tables that depend on
// the GL level and the capabilities (framebuffer and texture targets, the format rows, vertex component
// types, buffer targets, object-label kinds) are built once when the API layer starts.
//
// Every lookup is guarded: the indices come from stored shaders and unclamped script setters, so an index
// outside a table answers kGLInvalidEnum like an unsupported entry, which GL rejects as an invalid
// enumerant instead of reading past the table.
#include <cstdint>

struct GraphicsCaps;

inline constexpr uint32_t kGLInvalidEnum = 0xBEEFBEEFu;
inline constexpr int kGLFormatRowCount = 73;
inline constexpr int kGLTextureFormatCount = 62;
inline constexpr int kGLRenderTextureFormatCount = 22;
inline constexpr int kGLDepthModeCount = 3;

// Indices of the capability table, which are also the bits of the layer's enable mask.
enum GLCapability : int {
  kGLCapBlend = 0,
  kGLCapColorLogicOp,
  kGLCapCullFace,
  kGLCapDebugOutput,
  kGLCapDebugOutputSynchronous,
  kGLCapDepthClamp,
  kGLCapDepthTest,
  kGLCapDither,
  kGLCapFramebufferSRGB,
  kGLCapLineSmooth,
  kGLCapMultisample,
  kGLCapPolygonOffsetFill,
  kGLCapPolygonOffsetLine,
  kGLCapPolygonOffsetPoint,
  kGLCapPolygonSmooth,
  kGLCapPrimitiveRestart,
  kGLCapPrimitiveRestartFixedIndex,
  kGLCapRasterizerDiscard,
  kGLCapSampleAlphaToCoverage,
  kGLCapSampleAlphaToOne,
  kGLCapSampleCoverage,
  kGLCapSampleShading,
  kGLCapSampleMask,
  kGLCapScissorTest,
  kGLCapStencilTest,
  kGLCapTextureCubeMapSeamless,
  kGLCapProgramPointSize,
  kGLCapabilityCount,
};

// Buffer-target kinds: the index of the buffer-target table and of the layer's per-target cache.
enum GLBufferTarget : int {
  kGLBufferElementArray = 0,
  kGLBufferArray,
  kGLBufferCopyWrite,
  kGLBufferCopyRead,
  kGLBufferPixelPack,
  kGLBufferPixelUnpack,
  kGLBufferDispatchIndirect,
  kGLBufferDrawIndirect,
  kGLBufferParameter,
  kGLBufferQuery,
  kGLBufferUniform,
  kGLBufferTransformFeedback,
  kGLBufferShaderStorage,
  kGLBufferAtomicCounter,
  kGLBufferTargetCount,
};
inline constexpr int kGLCachedBufferTargetCount = 10;  // the targets with one binding (not indexed)

enum GLTextureKind : int { kGLTexture2D = 2, kGLTexture3D = 3, kGLTextureCube = 4 };

enum GLShaderStage : int {
  kGLStageVertex = 0,
  kGLStageTessControl,
  kGLStageTessEvaluation,
  kGLStageGeometry,
  kGLStageFragment,
  kGLStageCompute,
  kGLStageCount,
};

// Format-row flag bits.
enum GLFormatFlags : uint32_t {
  kGLFormatCompressed = 1,
  kGLFormatBlockLevelsOnly = 2,  // levels smaller than one 4x4 block are not kept (the ETC2/EAC rows)
  kGLFormatTextureStorage = 4,
  kGLFormatDepth = 8,
  kGLFormatStencil = 16,
  kGLFormatFloat32 = 32,
  kGLFormatFloat16 = 64,
  kGLFormatInteger = 128,
};

struct GLFormatRow {
  uint32_t internalFormat;
  uint32_t format;
  uint32_t type;
  uint32_t flags;
  uint32_t swizzle;
  uint32_t size;  // bytes per pixel, or per compressed block
};

struct GLSwizzle {
  uint32_t r, g, b, a;
};

// Fixed tables (engine index -> GL value).
uint32_t TranslateCompareFunction(int function);
uint32_t TranslateStencilOp(int op);
uint32_t TranslateBlendFactor(int factor);
uint32_t TranslateBlendOp(int op);
uint32_t TranslateShaderStage(int stage);
const char* ShaderStageName(int stage);  // "vertex shader" ...; "" outside the table
int ShaderStageFromGLType(uint32_t type);  // -1 when not a stage
uint32_t TranslateTopology(int topology);
uint32_t TranslateColorBuffer(int buffer);
uint32_t TranslateMinFilter(int filterMode, bool hasMipmaps);
uint32_t TranslateMagFilter(int filterMode);
uint32_t TranslateWrapMode(int wrapMode);
uint32_t TranslateBlitMask(int maskIndex);
uint32_t TranslateCapability(int capability);
uint32_t TranslateMemoryBarrier(int barrier);
const GLSwizzle& GetSwizzle(int kind);  // kind 0 (all zero, alpha one) outside the table

// The kinds ObjectLabelKind translates, in the order of its table.
enum GLObjectLabelKind : int {
  kGLLabelBuffer = 0,
  kGLLabelShader,
  kGLLabelProgram,
  kGLLabelVertexArray,
  kGLLabelQuery,
  kGLLabelProgramPipeline,
  kGLLabelTransformFeedback,
  kGLLabelSampler,
  kGLLabelTexture,
  kGLLabelRenderbuffer,
  kGLLabelFramebuffer,
};

struct TranslateTablesGLES {
  uint32_t framebufferTarget[2] = {};  // draw, read
  uint32_t textureTarget[5] = {};      // by texture kind; 0 and 1 unused
  GLFormatRow formatRows[kGLFormatRowCount] = {};
  uint32_t textureFormatRow[kGLTextureFormatCount] = {};
  uint32_t renderTextureFormatRow[kGLRenderTextureFormatCount] = {};
  uint32_t depthFormatRow[kGLDepthModeCount] = {};
  uint32_t vertexType[5] = {};
  uint32_t bufferTarget[kGLBufferTargetCount] = {};
  uint32_t objectLabel[11] = {};

  // The level- and caps-dependent tables; the format rows come last (BuildFormatRows).
  void Build(const GraphicsCaps& caps);
  void BuildFormatRows(const GraphicsCaps& caps);

  uint32_t FramebufferTarget(int which) const;
  uint32_t TextureTarget(int kind) const;
  uint32_t VertexType(int type) const;
  uint32_t BufferTarget(int kind) const;
  uint32_t ObjectLabelKind(int kind) const;

  const GLFormatRow& GetFormatRow(int row) const;  // row 0 (all zero) outside the table
  int GetTextureFormat(int textureFormat, bool sRGB) const;
  const GLFormatRow& GetTextureFormatRow(int textureFormat, bool sRGB) const { return GetFormatRow(GetTextureFormat(textureFormat, sRGB)); }
  int GetRenderTextureFormat(int renderTextureFormat, bool sRGB) const;
  const GLFormatRow& GetRenderTextureFormatRow(int renderTextureFormat, bool sRGB) const {
    return GetFormatRow(GetRenderTextureFormat(renderTextureFormat, sRGB));
  }
  int GetDepthFormat(int depthMode) const;
  static int GetFormatFromInternalFormat(uint32_t internalFormat);
  static int SRGBVariant(int row);
};
