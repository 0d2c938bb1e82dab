/*
 * Draws the same three-vertex triangle with the pass and keyword set of the listed shader
 * variants, ahead of their first real use. ShaderVariantWarmup marks the collection, makes sure a
 * device frame is open and fills the vertices; DrawVariants then resolves the shaders, finds a
 * pass for each variant, applies it and draws. The default pass context's keywords are changed on
 * the way and put back after the loop.
 */
#include "Runtime/Camera/ShaderVariantWarmup.h"

#include <cstring>

#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

namespace {

constexpr int kNullDeviceRenderer = 4;
// Position, normal, colour, two texture coordinates and the tangent: 60 bytes packed.
constexpr uint32_t kWarmupChannels = 0x9F;

// The first pass of the first subshader within the LOD limit that has one of the pass type; null when
// none has, or when that pass is not a normal pass (a grab pass draws nothing).
Shadeform::Pass* FindWarmupPass(const Shadeform::RuntimeShader& shader, int32_t passType, int32_t* passIndex) {
  const int32_t maximumLOD = Shader::GetGlobalMaximumLOD();
  for (const Shadeform::SubShader* subShader : shader.subShaders) {
    // With a limit of 300, a subshader of LOD 600 is passed over and one of 200 is searched. A
    // subshader without a matching pass does not end the search; the first match does, whatever
    // its kind.
    if (subShader == nullptr || subShader->lod > maximumLOD || subShader->passes.empty()) continue;
    for (size_t i = 0; i < subShader->passes.size(); ++i) {
      Shadeform::Pass* pass = subShader->passes[i];
      if (pass == nullptr || pass->state.lightMode != passType) continue;
      *passIndex = static_cast<int32_t>(i);
      return pass->kind == Shadeform::kPassNormal ? pass : nullptr;
    }
  }
  return nullptr;
}

void DrawVariants(ShaderVariantCollection& collection, GfxDevice& device, const DynamicVBOChunk& chunk) {
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  MeshVertexFormat* format = formats != nullptr ? formats->GetDefaultVertexFormat(kWarmupChannels) : nullptr;
  DeviceMatricesState savedMatrices(device);
  LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
  ShaderPassContext& context = GetDefaultPassContext();
  const ShaderKeywordSet savedKeywords = context.keywords;
  for (auto& [reference, variants] : collection.shaders) {
    // The class ID check is what makes the downcast valid; a reference that does not lead to a
    // shader skips its variants.
    Object* object = reference.GetInstanceID() != 0 ? reference.Resolve() : nullptr;
    auto* shader = object != nullptr && object->GetClassID() == kClassIDShader ? static_cast<Shader*>(object) : nullptr;
    Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr) continue;
    for (const ShaderVariant& variant : variants) {
      if (variant.passType < 0 || variant.passType >= Shadeform::kPassLightModeCount) continue;
      int32_t passIndex = 0;
      Shadeform::Pass* pass = FindWarmupPass(*runtime, variant.passType, &passIndex);
      if (pass == nullptr) continue;
      context.keywords = variant.GetKeywordSet();
      const ChannelAssigns* channels = pass->ApplyPass(0, runtime->defaultProperties, context, shader, passIndex);
      // ApplyPass has already run here, so a missing vertex format costs the draw but not the pass
      // setup.
      if (channels == nullptr || format == nullptr) continue;
      device.GetDynamicVBO().DrawChunk(chunk, *channels, format->GetAvailableChannels(),
                                       format->GetVertexDeclaration(channels->GetSourceMap()), nullptr, 0);
    }
  }
  context.keywords = savedKeywords;
}

}  // namespace

void ShaderVariantWarmup(ShaderVariantCollection& collection) {
  if (collection.warmedUp) return;
  // Set before the early returns, so an empty collection, a missing device or a frame that fails
  // to begin also uses up the one warm-up of this load.
  collection.warmedUp = true;
  if (collection.shaders.empty() || !HasGfxDevice()) return;
  GfxDevice& device = GetGfxDevice();
  // A frame the caller already opened is left open; one begun here is ended on both ways out.
  const bool beganFrame = !device.IsInsideFrame();
  if (beganFrame) {
    device.BeginFrame();
    if (!device.IsValidState()) {
      device.EndFrame();
      return;
    }
  }
  if (device.GetRenderer() != kNullDeviceRenderer) {
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunk chunk;
    if (vbo.GetChunk(kWarmupVertexStride, 3, 0, kPrimitiveTriangleStrip, &chunk)) {
      // Zero positions put the three vertices on one point, so the triangle has no area and covers
      // no pixels.
      std::memset(chunk.vertices, 0, 3 * kWarmupVertexStride);
      vbo.ReleaseChunk(chunk, 3, 0);
      DrawVariants(collection, device, chunk);
    }
  }
  if (beganFrame) device.EndFrame();
}
