#pragma once
// The one door of the OpenGL ES back end to GL: the entry-point table, the translation tables and a
// cache of the state it last set, so a setter whose value is already current sends no GL call.
//
// Cache rule: until ResetState has run (and while it runs) every cached setter sends its call and
// records the value; afterwards a setter whose value equals the cached one returns at once. The one
// exception is BindFramebuffer, which compares even before. The layer is used on the thread that owns
// the context only and takes no locks.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/GfxDevice/GLES/GLESEntryPoints.h"
#include "Runtime/GfxDevice/GLES/TranslateTablesGLES.h"

struct GraphicsCaps;
struct GraphicsCapsGLES;
struct StencilStateDesc;
struct BlendStateDesc;

inline constexpr uint32_t kGLNoName = 0xFFFFFFFFu;  // as 0: no object; what every delete leaves
inline constexpr int kGLMaxTextureUnits = 32;
inline constexpr int kGLMaxVertexAttributes = 11;
inline constexpr int kGLMaxUniformBufferSlots = 64;
inline constexpr int kGLMaxTransformFeedbackSlots = 4;
inline constexpr int kGLMaxShaderStorageSlots = 24;
inline constexpr int kGLMaxAtomicCounterSlots = 8;

// Who called the GL function a debug message is about; nothing in the layer fills it.
struct GLDebugCallSite {
  const char* function = nullptr;
  const char* file = nullptr;
  int64_t line = 0;
};

// The blend and stencil records the device's state caches keep: the descriptor as it is, then its
// values as GL enumerants.
struct GLBlendRecord {
  uint8_t source[12];
  uint16_t srcColor, dstColor, srcAlpha, dstAlpha;
  uint16_t colorOp, alphaOp;
  uint8_t kind;  // bit 0 min or max, bit 1 an advanced equation
};
struct GLStencilRecord {
  uint8_t source[12];
  uint16_t funcFront, passFront, failFront, zFailFront;
  uint16_t funcBack, passBack, failBack, zFailBack;
};
GLBlendRecord MakeGLBlendRecord(const BlendStateDesc& desc);
GLStencilRecord MakeGLStencilRecord(const StencilStateDesc& desc);

// The framebuffer bits of QueryFramebufferBits.
struct GLFramebufferBits {
  int red, green, blue, alpha, depth, stencil, samples, sampleBuffers, coverageSamples, coverageBuffers;
};

// Formats the debug callback prints (empty for any value outside its lists).
const char* DebugSourceName(uint32_t source);
const char* DebugTypeName(uint32_t type);
const char* DebugSeverityName(uint32_t severity);
void GLDebugCallback(uint32_t source, uint32_t type, uint32_t id, uint32_t severity, int32_t length,
                     const char* message, const void* userParam);

class ApiLayerGLES {
 public:
  ApiLayerGLES();
  ~ApiLayerGLES();
  ApiLayerGLES(const ApiLayerGLES&) = delete;
  ApiLayerGLES& operator=(const ApiLayerGLES&) = delete;

  // Publishes the layer as the current one, loads the entry points, runs the capability probe, builds
  // the translation tables and probes the render-texture formats. The level may come back lowered.
  void Init(int& level);
  // Makes every cached value equal to GL's and the cache valid; run whenever the layer takes over a
  // context.
  void ResetState();
  void LoadEntryPoints(int level);

  // Queries.
  bool HasExtension(const char* name) const;
  // All extension names, one text: level 1 GL's own string; otherwise each name after one blank.
  EngineString GetExtensionString() const;
  const char* GetString(int index) const;  // 0 vendor, 1 renderer, 2 version, 3 extensions
  int GetInteger(uint32_t name) const;
  GLFramebufferBits QueryFramebufferBits() const;

  // Cached setters.
  void UseProgram(uint32_t program, bool hasTessellation = false);
  uint32_t GetFramebufferBinding(int which) const { return which == 0 ? m_DrawFramebuffer : m_ReadFramebuffer; }
  void BindFramebuffer(int which, uint32_t name);
  void Enable(int capability);
  void Disable(int capability);
  bool IsEnabled(int capability) const { return (m_EnabledMask >> capability) & 1u; }
  void SetCullMode(int mode);
  void SetWireframe(bool on);
  void SetStencilState(const StencilStateDesc* desc, uint32_t reference);
  void SetPatchVertices(int count);
  void ActiveTexture(int unit);
  // The hit is inline: the draw paths bind textures per draw, and most binds repeat the cached one.
  void BindTexture(uint32_t name, int kind) {
    const Unit& unit = m_Units[m_ActiveUnit < kGLMaxTextureUnits ? m_ActiveUnit : 0];
    if (m_CacheValid && unit.texture == name && unit.kind == static_cast<uint32_t>(kind)) return;
    BindTextureUncached(name, kind);
  }
  void BindTextureOnUnit(int unit, uint32_t name, int kind);
  void BindSampler(int unit, uint32_t sampler);
  void BindVertexArray(uint32_t name);
  void EnableVertexAttribute(int index, uint32_t buffer, int kind, int componentCount, int componentType, int stride,
                             uint64_t offset);
  void DisableVertexAttribute(int index);

  // Draws and clears (never cached).
  void DrawArrays(int topology, int first, int count, int instances);
  void DrawElements(int topology, uint64_t indexOffset, int count, int baseVertex, int instances);
  void DrawTransformFeedback(int topology, int count);
  void DrawArraysIndirect(int topology, uint64_t offset);
  void Clear(uint32_t flags, const float color[4], float depth, int stencil);
  void DrawBuffers(int count, const uint32_t* buffers);
  void Submit(int mode);
  void SetObjectLabel(int kind, uint32_t name, int length, const char* text);
  void GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* text);
  void InsertDebugMessage(const char* text);

  // Shaders and programs: names of 0 and kGLNoName mean none; every delete leaves kGLNoName.
  uint32_t CreateShader(int stage, const char* source);
  bool CheckShader(uint32_t& shader);
  void DeleteShader(uint32_t& shader);
  uint32_t CreateProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                         uint32_t fragment);
  uint32_t CreateComputeProgram(uint32_t compute);
  void LinkProgram(uint32_t program);
  bool CheckProgram(uint32_t& program);
  void DeleteProgram(uint32_t& program);

  // Textures.
  uint32_t GenTexture();
  uint32_t CreateTexture(int kind, int graphicsFormat, int mipCount, int width, int height, int depth);
  int AllocateTextureStorage(uint32_t texture, int kind, int graphicsFormat, int mipCount, int width, int height,
                             int depth);
  bool AllocateSparseTexture(int kind, int graphicsFormat, int mipCount, int width, int height, int* tileWidth,
                             int* tileHeight, int* firstTailLevel);
  void CommitTexturePages(int kind, int level, int x, int y, int z, int width, int height, int depth, bool commit);
  void UploadTextureLevel(uint32_t texture, int kind, int face, int graphicsFormat, int level, int width, int height,
                          int depth, size_t size, const void* data);
  void UploadTextureRegion(uint32_t texture, int kind, int graphicsFormat, int level, int x, int y, int z, int width,
                           int height, int depth, size_t size, const void* data);
  void GenerateMipmaps(uint32_t texture, int kind);
  void SetTextureSampling(int kind, int filterMode, int wrapMode, int anisotropy, bool hasMipmaps, float mipBias,
                          int shadowCompareMode, int sRGBDecodeMode);
  void SetTextureSwizzle(int kind, int swizzle);
  void DeleteTexture(uint32_t& texture);
  bool QueryFormatFlags34(int graphicsFormat) const;
  bool QueryFormatFlags56(int graphicsFormat) const;
  bool QueryFormatFlag7(int graphicsFormat) const;

  // Samplers.
  uint32_t CreateSampler(int filterMode, int wrapMode, int anisotropy);
  void DeleteSampler(uint32_t& sampler);

  // Framebuffers and renderbuffers.
  uint32_t GenFramebuffer();
  void DeleteFramebuffer(uint32_t& framebuffer, uint32_t replacement);
  bool CheckFramebuffer(uint32_t framebuffer, bool report);
  uint32_t CreateRenderbuffer(int samples, int graphicsFormat, int width, int height);
  void DeleteRenderbuffer(uint32_t& renderbuffer);
  struct Rect {
    int x, y, width, height;
  };
  void BlitFramebuffer(uint32_t source, int readBuffer, uint32_t destination, uint32_t intermediate, const Rect& from,
                       const Rect& to, int maskIndex);
  void BlitFramebufferSameRect(uint32_t source, int readBuffer, uint32_t destination, const Rect& rect, int maskIndex);

  // Buffers (target kinds are GLBufferTarget values).
  void BindBuffer(uint32_t name, int kind);
  void UnbindBuffer(int kind);
  void BindElementArrayBuffer(uint32_t name);
  void BindDrawIndirectBuffer(uint32_t name);
  void BindUniformBufferBase(int slot, uint32_t name);
  void BindTransformFeedbackBufferBase(int slot, uint32_t name);
  void BindShaderStorageBufferBase(int slot, uint32_t name);
  void BindAtomicCounterBufferBase(int slot, uint32_t name);
  uint32_t CreateBuffer(int kind, size_t size, const void* data, uint32_t usage);
  void BufferData(uint32_t name, int kind, size_t size, const void* data, uint32_t usage);
  void BufferSubData(uint32_t name, int kind, size_t offset, size_t size, const void* data);
  void* MapBufferRange(uint32_t name, int kind, size_t offset, size_t size, uint32_t access);
  void UnmapBuffer(uint32_t name, int kind);
  void FlushMappedBufferRange(uint32_t name, int kind, size_t offset, size_t size);
  void CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                         size_t size);
  void ClearBuffer(uint32_t name, int kind);
  void ClearBufferRange(uint32_t name, int kind, size_t offset, size_t size);
  void DeleteBuffer(uint32_t& name);

  // Vertex arrays.
  uint32_t GenVertexArray();
  void DeleteVertexArray(uint32_t& name);
  bool IsVertexArray(uint32_t name);

  // The device's dirty bits that an element-array rebind sets (bits 0-2); null until a device gives them.
  void SetDeviceDirtyBits(uint32_t* bits) { m_DeviceDirtyBits = bits; }

  const TranslateTablesGLES& Tables() const { return *m_Tables; }
  bool IsCacheValid() const { return m_CacheValid; }
  uint32_t CurrentProgram() const { return m_Program; }
  uint32_t BoundTexture(int unit) const { return m_Units[unit].texture; }
  int ActiveUnit() const { return static_cast<int>(m_ActiveUnit); }
  uint32_t BoundBuffer(int kind) const { return m_Buffers[kind]; }

  // The GL functions every call goes through. Public so that tests can wrap a slot and count calls.
  GLESEntryPoints gl;

 private:
  struct Attribute {
    uint64_t offset;
    int32_t stride;
    uint32_t buffer;
    uint8_t format;
    uint8_t flags;
    bool operator==(const Attribute&) const = default;
  };
  struct Unit {
    uint32_t texture;
    uint32_t kind;
    uint32_t sampler;
  };

  void BindTextureUncached(uint32_t name, int kind);
  void BindBufferTarget(int kind, uint32_t name);
  int TargetForUpdate(int kind) const;
  void AfterUpdate(int kind);
  uint32_t TopologyForDraw(int topology) const;
  const GLFormatRow& Row(int graphicsFormat) const { return m_Tables->GetFormatRow(graphicsFormat); }
  uint32_t InternalFormat(const GLFormatRow& row) const;
  void SetEnabled(int capability, bool on);
  static void WrappedBindBuffer(GLenum target, GLuint buffer);

  TranslateTablesGLES* m_Tables = nullptr;
  GLDebugCallSite* m_DebugSite = nullptr;
  uint32_t m_Program = 0;
  uint32_t m_ProgramHasTessellation = 0;
  uint32_t m_DrawFramebuffer = 0;
  uint32_t m_ReadFramebuffer = 0;
  uint32_t m_Buffers[kGLCachedBufferTargetCount] = {};
  uint32_t m_UniformSlots[kGLMaxUniformBufferSlots] = {};
  uint32_t m_TransformFeedbackSlots[kGLMaxTransformFeedbackSlots] = {};
  uint32_t m_ShaderStorageSlots[kGLMaxShaderStorageSlots] = {};
  uint32_t m_AtomicCounterSlots[kGLMaxAtomicCounterSlots] = {};
  uint32_t m_VertexArray = 0;
  Attribute m_Attributes[kGLMaxVertexAttributes] = {};
  uint32_t m_DefaultVertexArray = 0;
  uint32_t m_EnabledAttributes = 0;
  uint32_t m_CullMode = 0;
  uint32_t m_PatchVertices = 0;
  const StencilStateDesc* m_StencilState = nullptr;
  uint32_t m_StencilReference = 0;
  uint64_t m_EnabledMask = 0;
  bool m_Wireframe = false;
  uint32_t m_ActiveUnit = 0;
  Unit m_Units[kGLMaxTextureUnits] = {};
  void* m_Context = nullptr;
  uint64_t m_Thread = 0;
  bool m_CacheValid = false;
  uint32_t* m_DeviceDirtyBits = nullptr;
};

// The layer the device made (null before); every GLES part reaches GL through it.
ApiLayerGLES* GetApiLayerGLES();
void SetApiLayerGLES(ApiLayerGLES* api);
