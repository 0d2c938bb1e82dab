#pragma once
// A recorded list of rendering commands that scripts build once and attach to a point of a camera's or a
// light's rendering, and the per-event lists cameras and lights keep them in. Each command starts at the
// next 4-byte boundary with its int32 ID; its payload follows (four-byte values unless said otherwise);
// a command carrying a property block is followed by the flattened sheet, 4-byte aligned. Object fields
// are instance IDs; name fields shader property name IDs (-1 none). The render pipeline executes a list
// when it reaches its event (the executor is defined there, since it draws meshes). Buffers are
// reference counted; lists hold one reference per entry. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class RenderTexture;
class ShaderPropertySheet;
struct ShaderPassContext;
using PluginEventCallback = void (*)(int eventID);

enum RenderCommandID : int32_t {
  kRenderCommandDrawRenderer = 0,
  kRenderCommandDrawMesh = 1,
  kRenderCommandDrawProcedural = 2,
  kRenderCommandDrawProceduralIndirect = 3,
  kRenderCommandSetRenderTarget = 4,
  kRenderCommandSetRenderTargets = 5,
  kRenderCommandBlit = 6,
  kRenderCommandClearRenderTarget = 7,
  kRenderCommandGetTemporaryRT = 8,
  kRenderCommandReleaseTemporaryRT = 9,
  kRenderCommandSetGlobalFloat = 10,
  kRenderCommandSetGlobalVector = 11,
  kRenderCommandSetGlobalMatrix = 12,
  kRenderCommandSetGlobalTexture = 13,
  kRenderCommandSetShadowSamplingMode = 14,
  kRenderCommandIssuePluginEvent = 15,
  kRenderCommandCount = 16,
};

// Built-in render target types: 0 none (the ID or the temporary name), 1 the active render target,
// 2 the current camera's target, 3-14 the render loop's built-in textures of that slot.
enum BuiltinRenderTextureType : int32_t {
  kBuiltinRenderTextureNone = 0,
  kBuiltinRenderTextureCurrentActive = 1,
  kBuiltinRenderTextureCameraTarget = 2,
  kBuiltinRenderTextureLast = 14,
};

struct RenderTargetIdentifier {
  int32_t instanceID = 0;
  int32_t builtinType = kBuiltinRenderTextureNone;
  int32_t temporaryName = -1;

  static RenderTargetIdentifier Texture(int32_t id) { return {id, kBuiltinRenderTextureNone, -1}; }
  static RenderTargetIdentifier Builtin(int32_t type) { return {0, type, -1}; }
  static RenderTargetIdentifier Temporary(int32_t name) { return {0, kBuiltinRenderTextureNone, name}; }
};

class RenderingCommandBuffer : public ThreadSharedObject {
 public:
  struct Temporary {
    int32_t name;
    RenderTexture* texture;
  };

  explicit RenderingCommandBuffer(MemLabel label);
  // The stream, the temporaries and the name (a light's record copied before a write copies its buffers).
  RenderingCommandBuffer(const RenderingCommandBuffer& source, MemLabel label);

  static RenderingCommandBuffer* Create(MemLabel label);
  static RenderingCommandBuffer* CreateCopy(const RenderingCommandBuffer& source, MemLabel label);
  static void Release(RenderingCommandBuffer* buffer) {
    if (buffer != nullptr) ThreadSharedObject::Release(buffer, buffer->m_Label);
  }

  // The writer: each appends one command in the stream's layout. Pass -1 means every pass.
  void DrawRenderer(int32_t rendererID, int32_t materialID, int32_t submesh, int32_t pass);
  void DrawMesh(const Matrix4x4f& matrix, int32_t meshID, int32_t materialID, int32_t submesh, int32_t pass,
                const ShaderPropertySheet* properties);
  void DrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int32_t pass, int32_t topology,
                      int32_t vertexCount, int32_t instanceCount, const ShaderPropertySheet* properties);
  void DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int32_t pass, int32_t topology,
                              uint32_t argumentBuffer, int32_t argumentOffset, const ShaderPropertySheet* properties);
  void SetRenderTarget(const RenderTargetIdentifier& target, int32_t mipLevel, int32_t face);
  // colorCount 1-8 colour targets and one depth target.
  void SetRenderTargets(int32_t colorCount, const RenderTargetIdentifier* colors, const RenderTargetIdentifier& depth,
                        int32_t mipLevel, int32_t face);
  void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination, int32_t materialID,
            int32_t pass);
  void ClearRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil);
  void GetTemporaryRT(int32_t name, int32_t width, int32_t height, int32_t format, int32_t depthBits,
                      int32_t filterMode, int32_t readWrite, int32_t antiAliasing);
  void ReleaseTemporaryRT(int32_t name);
  void SetGlobalFloat(int32_t name, float value);
  void SetGlobalVector(int32_t name, const Vector4f& value);
  void SetGlobalMatrix(int32_t name, const Matrix4x4f& value);
  void SetGlobalTexture(int32_t name, const RenderTargetIdentifier& texture);
  void SetShadowSamplingMode(const RenderTargetIdentifier& shadowMap, int32_t mode);
  void IssuePluginEvent(PluginEventCallback callback, int32_t eventID);
  // Appends raw words (a command the writer above does not make, or a damaged stream in tests).
  void AppendWord(int32_t value);

  // Runs the stream (the render pipeline defines it).
  static void Execute(RenderingCommandBuffer& buffer, ShaderPassContext& state);
  // The texture of a built-in type or a temporary name; false (with a warning once per text) when it
  // cannot be found. Types 1 and 2 succeed with null, which stands for the back buffer.
  static bool ResolveTarget(RenderingCommandBuffer& buffer, int32_t builtinType, int32_t temporaryName,
                            const char* commandName, RenderTexture*& inOut);
  // Returns every temporary still held to the temporary pool.
  void ReleaseTemporaries();

  const dynamic_array<uint8_t>& GetStream() const { return m_Stream; }
  const dynamic_array<Temporary>& GetTemporaries() const { return m_Temporaries; }
  dynamic_array<Temporary>& GetTemporaries() { return m_Temporaries; }
  const EngineString& GetName() const { return m_Name; }
  void SetName(const char* name) { m_Name = name; }
  MemLabel GetLabel() const { return m_Label; }

 private:
  void BeginCommand(int32_t id);
  void Write(const void* data, size_t size);
  template <class T>
  void Write(const T& value) {
    Write(&value, sizeof(T));
  }
  void WriteTarget(const RenderTargetIdentifier& target);
  void WriteProperties(const ShaderPropertySheet* properties);

  dynamic_array<uint8_t> m_Stream;
  dynamic_array<Temporary> m_Temporaries;
  EngineString m_Name;
  MemLabel m_Label;
};

// The event lists of a camera (23 events) or a light (4), each in attachment order.
class CommandBufferEvents {
 public:
  static constexpr int kCameraEventCount = 23;
  static constexpr int kLightEventCount = 4;

  CommandBufferEvents(int eventCount, MemLabel label);
  // An independent copy: every buffer is copied into a new one.
  CommandBufferEvents(const CommandBufferEvents& source, MemLabel label);
  // Drops this table's buffers, then takes a copy of each of the source's (same events, same order).
  void CopyFrom(const CommandBufferEvents& source);
  ~CommandBufferEvents();
  CommandBufferEvents(const CommandBufferEvents&) = delete;
  CommandBufferEvents& operator=(const CommandBufferEvents&) = delete;

  int GetEventCount() const { return m_EventCount; }
  // Takes a reference; an event outside the lists changes nothing and returns false.
  bool Add(int event, RenderingCommandBuffer* buffer);
  // Every entry of the buffer in that event.
  void Remove(int event, const RenderingCommandBuffer* buffer);
  void RemoveEvent(int event);
  void RemoveAll();
  size_t GetCount(int event) const;
  RenderingCommandBuffer* Get(int event, size_t index) const;

  // Each buffer of the event in list order (the render pipeline defines it).
  void Execute(int event, ShaderPassContext& state);
  void ReleaseTemporaries();

 private:
  int m_EventCount;
  MemLabel m_Label;
  dynamic_array<dynamic_array<RenderingCommandBuffer*>> m_Lists;
};
