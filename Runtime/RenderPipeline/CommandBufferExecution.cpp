// Running a recorded command stream: each command read back in the writer's layout, its objects
// resolved from their instance IDs, its targets from the current camera or the buffer's temporaries.
// Nothing a buffer does stops the frame: an unresolvable target skips its command, a bad pass index
// skips its draw, an unknown command stops that buffer. The device matrices and the render targets the
// pipeline had are put back afterwards.
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Orvex::Material;

namespace {

// The pass context's first word marks that a command buffer is running.
constexpr uint32_t kContextInCommandBuffer = 1;
// The render-texture format of shadow maps.
constexpr int32_t kShadowMapFormat = 3;
// The command ID the first command's "previous command" reads as.
constexpr int32_t kNoPreviousCommand = 16;

// Gives null for ID 0, for an ID that resolves to nothing and for an object whose class does not
// derive from classID, so callers need a single null test. classID has to be the class ID of T:
// the static_cast itself checks nothing.
template <class T>
T* ResolveAs(int32_t instanceID, int classID) {
  if (instanceID == 0) return nullptr;
  Object* object = ResolvePPtr(&instanceID);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), classID) ? static_cast<T*>(object) : nullptr;
}

// A forward cursor over bytes it does not own; the stream must not change or move while a reader
// is in use. The cursor advances even when a read runs past the end, so a truncated stream ends
// the command loop instead of stalling it.
class StreamReader {
 public:
  StreamReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
  bool AtEnd() const { return m_At >= m_Size; }
  // Rounds the offset up to a multiple of the argument, counted from the start of the stream: 13
  // aligned to 4 gives (13 + 3) / 4 * 4 = 16, and 16 stays 16.
  void Align(size_t to) { m_At = (m_At + to - 1) / to * to; }
  template <class T>
  T Read() {
    T value{};
    // Copied bytewise because the stream gives no alignment guarantee for T. A read that does not
    // fit yields the zero value.
    if (m_At + sizeof(T) <= m_Size) std::memcpy(&value, m_Data + m_At, sizeof(T));
    m_At += sizeof(T);
    return value;
  }
  Matrix4x4f ReadMatrix() {
    Matrix4x4f m;
    for (float& f : m.m_Data) f = Read<float>();
    return m;
  }
  RenderTargetIdentifier ReadTarget() {
    RenderTargetIdentifier target;
    target.instanceID = Read<int32_t>();
    target.builtinType = Read<int32_t>();
    target.temporaryName = Read<int32_t>();
    return target;
  }
  // The property block after its size: a view over the stream, or none.
  bool ReadProperties(ShaderPropertySheet& sheet) {
    // A size below 1 means no block, and the cursor stays right behind the size field. Otherwise
    // the block starts at the next multiple of 4.
    const int32_t size = Read<int32_t>();
    if (size < 1) return false;
    Align(4);
    const size_t at = m_At;
    m_At += static_cast<size_t>(size);
    // The cursor has already moved past the announced size, so a block that overruns the stream
    // puts it beyond the end: the command goes on without a block and the loop stops after it.
    if (m_At > m_Size) return false;
    sheet.InitFromFlattened(m_Data + at, static_cast<size_t>(size));
    return true;
  }

 private:
  const uint8_t* m_Data;
  size_t m_Size;
  size_t m_At = 0;
};

void LogOnce(int mode, const EngineString& text) { LogMessageOnce(text, mode, 0); }

// The passes a pass field names: every pass for -1, else the one; false with the message when it is out
// of range.
bool PassRange(int32_t pass, int32_t passCount, const char* command, int32_t& first, int32_t& last) {
  // With three passes, -1 gives 0 to 2, 2 gives 2 to 2, and 3 is refused. With no passes, -1 gives
  // 0 to -1, so the caller's loop runs zero times without a message.
  if (pass == -1) {
    first = 0;
    last = passCount - 1;
    return true;
  }
  if (pass < 0 || pass >= passCount) {
    LogOnce(kLogModeError, FormatString("RenderingCommandBuffer: invalid pass index %i in %s", pass, command));
    return false;
  }
  first = last = pass;
  return true;
}

// Falls back to subshader 0 when the material has no shader or the shader has no runtime form, so
// SetPass gets an index in either case.
int32_t ActiveSubShader(const Material& material) {
  Shader* shader = material.GetShader();
  return shader != nullptr && shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->activeSubShader : 0;
}

// Turns depth bits into the pool's depth format: 0 gives 0, 16 gives 1, 24 gives 2.
int32_t DepthFormatForBits(int32_t bits) { return bits <= 0 ? 0 : bits <= 16 ? 1 : 2; }

// The saved render targets of the pipeline.
struct SavedTargets {
  int count = 0;
  RenderSurfaceBase* colors[8] = {};
  RenderSurfaceBase* depth = nullptr;
  RenderTexture* textures[8] = {};
  RectInt viewport{};

  void Save(GfxDevice& device) {
    // At least one slot is recorded even if the device reports no target, and at most eight, the
    // length of the arrays.
    count = std::clamp(device.GetActiveRenderTargetCount(), 1, 8);
    for (int i = 0; i < count; ++i) {
      colors[i] = device.GetActiveRenderColorSurface(i);
      // The textures are kept beside their surfaces because SetRenderTargets takes both when the
      // targets are bound again.
      textures[i] = RenderTexture::GetActive(i);
    }
    depth = device.GetActiveRenderDepthSurface();
    viewport = device.GetViewport();
  }
  void Restore(GfxDevice& device) {
    SetRenderTargets(count, colors, depth, textures, 0, -1, 0);
    // Set after the targets, so that the saved rectangle wins over whatever binding them did to
    // the viewport.
    device.SetViewport(viewport);
  }
};

}  // namespace

// A built-in type is tried first, then a temporary's name. If the identifier has neither, inOut
// keeps what the caller put there and the result is true; this is how a texture found by instance
// ID gets through. On failure inOut is left untouched.
bool RenderingCommandBuffer::ResolveTarget(RenderingCommandBuffer& buffer, int32_t builtinType, int32_t temporaryName,
                                           const char* commandName, RenderTexture*& inOut) {
  if (builtinType >= kBuiltinRenderTextureCurrentActive && builtinType <= kBuiltinRenderTextureLast) {
    CameraManager* manager = GetCameraManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    Object* found = camera != nullptr ? camera->GetBuiltinTarget(builtinType) : nullptr;
    // Without a current camera, the current-active type can still be answered from the active
    // render texture. The camera-target type then means the back buffer, and the later types end
    // in the warning below.
    if (builtinType == kBuiltinRenderTextureCurrentActive && camera == nullptr) found = RenderTexture::GetActive(0);
    // An object that is not a render texture counts as not found.
    RenderTexture* texture =
        found != nullptr && IsDerivedFrom(found->GetCachedClassID(), kClassIDRenderTexture) ? static_cast<RenderTexture*>(found) : nullptr;
    // Null stands for the back buffer for the two current targets.
    if (texture != nullptr || builtinType <= kBuiltinRenderTextureCameraTarget) {
      inOut = texture;
      return true;
    }
    LogOnce(kLogModeWarning, FormatString("CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                                          builtinType, buffer.m_Name.c_str(), commandName));
    return false;
  }
  if (temporaryName == -1) return true;
  // The first match wins, so if a name was requested twice the entry nearer the front is used.
  for (const Temporary& temporary : buffer.m_Temporaries) {
    if (temporary.name == temporaryName && temporary.texture != nullptr) {
      inOut = temporary.texture;
      return true;
    }
  }
  // Wraps the index only to get the name's text for the message.
  FastPropertyName name;
  name.index = temporaryName;
  LogOnce(kLogModeWarning, FormatString("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                                        name.GetName(), buffer.m_Name.c_str(), commandName));
  return false;
}

// Runs the stream from front to back. Most commands read their operands in full before checking
// them, so a break inside the switch skips just that command and leaves the reader at the next
// one. Temporaries that the stream requests but does not release are still in m_Temporaries on
// return.
void RenderingCommandBuffer::Execute(RenderingCommandBuffer& buffer, ShaderPassContext& state) {
  if (buffer.m_Stream.empty() || !HasGfxDevice()) return;
  GfxDevice& device = GetGfxDevice();
  // Holds the device matrices for the whole function; it has to exist before the first draw sets a
  // world matrix.
  const DeviceMatricesState matrices(device);
  SavedTargets saved;
  saved.Save(device);
  // The whole word is saved instead of clearing the bit at the end, so if the mark was already set
  // on entry it is still set on return.
  const uint32_t savedFlag = state.reserved;
  state.reserved |= kContextInCommandBuffer;
  // Set by the commands that bind targets, so a buffer that binds none skips the rebinding at the
  // end.
  bool targetsChanged = false;
  // The shadow map whose filter mode this run is overriding, and the mode it had before. One map
  // is remembered at a time; moving to another puts the first one's mode back.
  RenderTexture* lastShadowMap = nullptr;
  int32_t shadowMapFilter = 0;

  // Looks up the instance ID first, then lets a built-in type or a temporary's name replace the
  // result. A null texture together with true means the back buffer.
  auto textureTarget = [&](const RenderTargetIdentifier& id, const char* command, RenderTexture*& out) {
    out = ResolveAs<RenderTexture>(id.instanceID, kClassIDRenderTexture);
    return ResolveTarget(buffer, id.builtinType, id.temporaryName, command, out);
  };

  StreamReader reader(buffer.m_Stream.data(), buffer.m_Stream.size());
  int32_t previous = kNoPreviousCommand;
  while (!reader.AtEnd()) {
    // Commands may end off a multiple of 4. A blit's operands take 12 + 12 + 4 + 2 = 30 bytes, so
    // two bytes of padding follow before the next ID.
    reader.Align(4);
    // Tested again because the alignment may have stepped over trailing padding; reading on would
    // give 0 as a command ID.
    if (reader.AtEnd()) break;
    const int32_t command = reader.Read<int32_t>();
    switch (command) {
      case kRenderCommandDrawRenderer: {
        const int32_t rendererID = reader.Read<int32_t>();
        const int32_t materialID = reader.Read<int32_t>();
        // Submesh and pass are stored in 16 bits here and widened with their sign, so a stored -1
        // still means every pass.
        const int32_t submesh = reader.Read<int16_t>();
        const int32_t pass = reader.Read<int16_t>();
        Material* material = ResolveAs<Material>(materialID, kClassIDMaterial);
        Renderer* renderer = ResolveAs<Renderer>(rendererID, kClassIDRenderer);
        if (material == nullptr || renderer == nullptr || material->GetShader() == nullptr) break;
        // The world matrix is read just below, so a pending transform change has to be applied
        // first or the renderer is drawn where it used to be.
        if (renderer->IsTransformInfoDirty()) {
          renderer->UpdateTransformInfo();
          renderer->ClearTransformDirty();
        }
        const RendererTransformData& transform = renderer->GetTransformInfo();
        int32_t first = 0, last = -1;
        if (!PassRange(pass, material->GetPassCount(), "DrawRenderer", first, last)) break;
        for (int32_t p = first; p <= last; ++p) {
          device.SetWorldMatrixAndType(transform.worldMatrix, static_cast<int>(transform.transformType));
          // Null means that the pass could not be applied; it is left out and the next one tried.
          const ChannelAssigns* channels = material->SetPass(p, state, ActiveSubShader(*material));
          if (channels != nullptr)
            renderer->Render(renderer->GetSubsetIndex(submesh), channels);
        }
        break;
      }
      case kRenderCommandDrawMesh: {
        // The fixed operands are 64 bytes of matrix, two IDs and two 16-bit values, 76 in all.
        // With the 4-byte command ID the block's size field sits 80 bytes into the command.
        const Matrix4x4f matrix = reader.ReadMatrix();
        const int32_t meshID = reader.Read<int32_t>();
        const int32_t materialID = reader.Read<int32_t>();
        const int32_t submesh = reader.Read<int16_t>();
        const int32_t pass = reader.Read<int16_t>();
        ShaderPropertySheet block(kMemTempAlloc);
        const bool hasBlock = reader.ReadProperties(block);
        Material* material = ResolveAs<Material>(materialID, kClassIDMaterial);
        Mesh* mesh = ResolveAs<Mesh>(meshID, kClassIDMesh);
        if (material == nullptr || mesh == nullptr) break;
        device.SetWorldMatrixAndType(matrix, 1);
        int32_t first = 0, last = -1;
        if (!PassRange(pass, material->GetPassCount(), "DrawMesh", first, last)) break;
        for (int32_t p = first; p <= last; ++p) {
          const ChannelAssigns* channels = material->SetPass(p, state, ActiveSubShader(*material));
          if (channels == nullptr) continue;
          // Set after SetPass and again for each pass drawn, so that the block's values are not
          // replaced by the material's own.
          if (hasBlock) device.SetShaderProperties(block);
          DrawMeshRaw(*channels, *mesh, submesh, nullptr);
        }
        break;
      }
      case kRenderCommandDrawProcedural:
      case kRenderCommandDrawProceduralIndirect: {
        // Both forms share one layout. The last two integers are a vertex count and an instance
        // count for the direct draw, but a compute buffer ID and an offset for the indirect one.
        // The pass takes 32 bits here, not 16.
        const bool indirect = command == kRenderCommandDrawProceduralIndirect;
        const Matrix4x4f matrix = reader.ReadMatrix();
        const int32_t materialID = reader.Read<int32_t>();
        const int32_t pass = reader.Read<int32_t>();
        const int32_t topology = reader.Read<int32_t>();
        const int32_t countOrBuffer = reader.Read<int32_t>();
        const int32_t instancesOrOffset = reader.Read<int32_t>();
        ShaderPropertySheet block(kMemTempAlloc);
        const bool hasBlock = reader.ReadProperties(block);
        Material* material = ResolveAs<Material>(materialID, kClassIDMaterial);
        if (material == nullptr) break;
        device.SetWorldMatrixAndType(matrix, 1);
        int32_t first = 0, last = -1;
        if (!PassRange(pass, material->GetPassCount(), indirect ? "DrawProceduralIndirect" : "DrawProcedural", first,
                       last))
          break;
        for (int32_t p = first; p <= last; ++p) {
          // There is no mesh, so the channels serve only as the sign that the pass was applied.
          if (material->SetPass(p, state, ActiveSubShader(*material)) == nullptr) continue;
          if (hasBlock) device.SetShaderProperties(block);
          if (indirect)
            ::DrawProceduralIndirect(static_cast<GfxPrimitiveType>(topology), static_cast<ComputeBufferID>(countOrBuffer),
                                   instancesOrOffset);
          else
            ::DrawProcedural(static_cast<GfxPrimitiveType>(topology), countOrBuffer, instancesOrOffset);
        }
        break;
      }
      case kRenderCommandSetRenderTarget: {
        const RenderTargetIdentifier target = reader.ReadTarget();
        const int32_t mip = reader.Read<int32_t>();
        const int32_t face = reader.Read<int32_t>();
        RenderTexture* texture = nullptr;
        // If the target cannot be resolved, the one bound before stays, and the draws that follow
        // go into it.
        if (!textureTarget(target, "SetRenderTarget", texture)) break;
        RenderTexture::SetActive(texture, mip, face, 0);
        targetsChanged = true;
        break;
      }
      case kRenderCommandSetRenderTargets: {
        // Count limits how many colours are used, not how many are stored: eight IDs, then eight
        // types, then eight names are read whatever it is. With a count of 2, slots 2 to 7 are
        // read and ignored.
        const int32_t count = std::clamp(reader.Read<int32_t>(), 1, 8);
        RenderTargetIdentifier colors[8];
        for (RenderTargetIdentifier& c : colors) c.instanceID = reader.Read<int32_t>();
        for (RenderTargetIdentifier& c : colors) c.builtinType = reader.Read<int32_t>();
        for (RenderTargetIdentifier& c : colors) c.temporaryName = reader.Read<int32_t>();
        const RenderTargetIdentifier depth = reader.ReadTarget();
        const int32_t mip = reader.Read<int32_t>();
        const int32_t face = reader.Read<int32_t>();
        RenderSurfaceBase* colorSurfaces[8] = {};
        RenderTexture* textures[8] = {};
        // All or nothing: one unresolved colour or depth target leaves the current binding as it
        // was.
        bool resolved = true;
        for (int32_t i = 0; i < count && resolved; ++i) {
          resolved = textureTarget(colors[i], "SetRenderTarget color buffer", textures[i]);
          // A null texture has to be turned into the back buffer's surface here, because the call
          // below takes surfaces as well as textures.
          colorSurfaces[i] = textures[i] != nullptr ? textures[i]->GetColorSurface() : device.GetBackBufferColorSurface();
        }
        RenderTexture* depthTexture = nullptr;
        if (resolved) resolved = textureTarget(depth, "SetRenderTarget depth buffer", depthTexture);
        if (!resolved) break;
        RenderSurfaceBase* depthSurface =
            depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.GetBackBufferDepthSurface();
        ::SetRenderTargets(count, colorSurfaces, depthSurface, textures, mip, face, 0);
        targetsChanged = true;
        break;
      }
      case kRenderCommandBlit: {
        const RenderTargetIdentifier source = reader.ReadTarget();
        const RenderTargetIdentifier destination = reader.ReadTarget();
        const int32_t materialID = reader.Read<int32_t>();
        const int32_t pass = reader.Read<int16_t>();
        // Resolved apart from the destination because the source may be any texture; textureTarget
        // would turn one that is not a render texture into null.
        Texture* sourceTexture = ResolveAs<Texture>(source.instanceID, kClassIDTexture);
        RenderTexture* resolvedSource = nullptr;
        if (!ResolveTarget(buffer, source.builtinType, source.temporaryName, "Blit source", resolvedSource)) break;
        // Null here means either that no built-in or temporary was named or that the back buffer
        // was meant; both keep the texture found by instance ID.
        if (resolvedSource != nullptr) sourceTexture = resolvedSource;
        RenderTexture* destinationTexture = nullptr;
        if (!textureTarget(destination, "Blit destination", destinationTexture)) break;
        if (Material* material = ResolveAs<Material>(materialID, kClassIDMaterial))
          BlitWithMaterial(sourceTexture, destinationTexture, material, pass, true, -1, Vector2f(1, 1), Vector2f(0, 0));
        else
          BlitTexture(sourceTexture, destinationTexture);
        targetsChanged = true;
        break;
      }
      case kRenderCommandClearRenderTarget: {
        ColorRGBAf color;
        color.r = reader.Read<float>();
        color.g = reader.Read<float>();
        color.b = reader.Read<float>();
        color.a = reader.Read<float>();
        const uint32_t flags = static_cast<uint32_t>(reader.Read<int32_t>());
        const float depth = reader.Read<float>();
        const int32_t stencil = reader.Read<int32_t>();
        device.Clear(flags, color, depth, stencil);
        break;
      }
      case kRenderCommandGetTemporaryRT: {
        // Stored as name, two sizes, format, depth bits, filter mode and two more pool arguments.
        // The pool wants the depth format ahead of the colour format, hence v[4] before v[3].
        int32_t v[8];
        for (int32_t& value : v) value = reader.Read<int32_t>();
        const int32_t name = v[0];
        TempRenderTexturePool* pool = GetTempRenderTexturePool();
        RenderTexture* texture =
            pool != nullptr ? pool->GetTempBuffer(v[1], v[2], DepthFormatForBits(v[4]), v[3], 0, v[6], v[7]) : nullptr;
        // Nothing is recorded on failure, so later commands that name this temporary log the
        // warning and are skipped.
        if (texture == nullptr) break;
        texture->SetFilterMode(v[5]);
        if (state.properties != nullptr)
          state.properties->SetTextureID(name, static_cast<int32_t>(texture->GetTextureID()), texture->GetDimension());
        // Added even if the name is already present; each release command removes one entry.
        buffer.m_Temporaries.push_back(Temporary{name, texture});
        break;
      }
      case kRenderCommandReleaseTemporaryRT: {
        const int32_t name = reader.Read<int32_t>();
        dynamic_array<Temporary>& temporaries = buffer.m_Temporaries;
        for (size_t i = 0; i < temporaries.size(); ++i) {
          // An unknown name falls through the loop without effect.
          if (temporaries[i].name != name) continue;
          if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            if (temporaries[i].texture != nullptr) pool->ReleaseTempBuffer(temporaries[i].texture);
          // The last entry fills the gap, so the list does not keep its order. The entry goes even
          // when there is no pool to give the texture back to.
          temporaries[i] = temporaries.back();
          temporaries.pop_back();
          break;
        }
        break;
      }
      case kRenderCommandSetGlobalFloat: {
        const int32_t name = reader.Read<int32_t>();
        const float value = reader.Read<float>();
        // Globals outlast the buffer: the steps at the end do not put their former values back.
        if (state.properties != nullptr) state.properties->SetFloat(name, false, value);
        break;
      }
      case kRenderCommandSetGlobalVector: {
        const int32_t name = reader.Read<int32_t>();
        Vector4f value;
        for (int i = 0; i < 4; ++i) value[i] = reader.Read<float>();
        if (state.properties != nullptr) state.properties->SetVector(name, value, false);
        break;
      }
      case kRenderCommandSetGlobalMatrix: {
        const int32_t name = reader.Read<int32_t>();
        const Matrix4x4f value = reader.ReadMatrix();
        if (state.properties != nullptr) state.properties->SetMatrix(name, value);
        break;
      }
      case kRenderCommandSetGlobalTexture: {
        const int32_t name = reader.Read<int32_t>();
        const RenderTargetIdentifier id = reader.ReadTarget();
        Texture* texture = ResolveAs<Texture>(id.instanceID, kClassIDTexture);
        RenderTexture* resolved = nullptr;
        if (!ResolveTarget(buffer, id.builtinType, id.temporaryName, "SetGlobalTexture", resolved)) break;
        if (resolved != nullptr) texture = resolved;
        // A null texture, including a target that stands for the back buffer, leaves the property
        // as it was.
        if (texture != nullptr && state.properties != nullptr)
          state.properties->SetTextureID(name, static_cast<int32_t>(texture->GetTextureID()), texture->GetDimension());
        break;
      }
      case kRenderCommandSetShadowSamplingMode: {
        const RenderTargetIdentifier id = reader.ReadTarget();
        const int32_t mode = reader.Read<int32_t>();
        RenderTexture* texture = nullptr;
        if (!textureTarget(id, "Shadowmap", texture) || texture == nullptr) break;
        if (texture->GetColorFormat() != kShadowMapFormat) break;
        // The mode is saved only when the map changes. If a map with filter mode 1 is named twice
        // with mode 1, the first command saves 1 and sets 0; saving again would record 0 and lose
        // the original.
        if (lastShadowMap != texture) {
          if (lastShadowMap != nullptr) lastShadowMap->SetFilterMode(shadowMapFilter);
          lastShadowMap = texture;
          shadowMapFilter = texture->GetSettings().m_FilterMode;
        }
        if (mode == 1) texture->SetFilterMode(0);
        break;
      }
      case kRenderCommandIssuePluginEvent: {
        // The callback is pointer-sized and stored at a multiple of 8: for a command at offset 16
        // the ID ends at 20 and the pointer starts at 24.
        reader.Align(8);
        const PluginEventCallback callback = reader.Read<PluginEventCallback>();
        const int32_t eventID = reader.Read<int32_t>();
        device.IssuePluginEventAndCallback(callback, eventID);
        break;
      }
      default:
        LogOnce(kLogModeError, FormatString("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                                            command, previous, buffer.m_Name.c_str()));
        // The operand size of an unknown ID is not known, so the next command cannot be found. The
        // jump still passes through the restoring steps.
        goto done;
    }
    previous = command;
  }
done:
  // Reached by the normal end and by the jump alike, so the last overridden shadow map gets its
  // filter mode back either way.
  if (lastShadowMap != nullptr) lastShadowMap->SetFilterMode(shadowMapFilter);
  if (targetsChanged) saved.Restore(device);
  state.reserved = savedFlag;
}

// Runs the event's buffers in index order with one shared pass context, so globals set by one are
// visible to the next. The count is read once, before the first buffer runs.
void CommandBufferEvents::Execute(int event, ShaderPassContext& state) {
  const size_t count = GetCount(event);
  for (size_t i = 0; i < count; ++i)
    if (RenderingCommandBuffer* buffer = Get(event, i)) RenderingCommandBuffer::Execute(*buffer, state);
}
