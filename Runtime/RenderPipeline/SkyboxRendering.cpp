/*
 * Draws the sky by replacing the device's projection and world matrices, writing the light
 * parameters and then issuing one draw for each usable material pass. DrawCameraSkybox and
 * RenderSkyboxForCamera resolve the camera's material and hand it to RenderSkyboxMaterial, which
 * picks the cube or the sphere by the number of passes. The geometry lives in file-wide buffers
 * that are filled on first use and shared by later draws. ReleaseSkyboxBuffers resets that state,
 * after which the next draw builds it again.
 */
#include "Runtime/RenderPipeline/SkyboxRendering.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraEvents.h"
#include "Runtime/RenderPipeline/ForwardLights.h"
#include "Runtime/RenderPipeline/ForwardRenderLoop.h"
#include "Runtime/RenderPipeline/SkyboxGeometry.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

using Orvex::Material;

namespace {

constexpr int kSkyboxFaceCount = 6;

// The device the buffers were made on: at its shut-down it is no longer the installed one.
GfxDevice* gBufferDevice = nullptr;
GfxBuffer* gCubeBuffer = nullptr;
GfxBuffer* gSphereBuffer = nullptr;
// Set together with the sphere's upload; while it is 0, Draw returns without drawing the sphere.
int gSphereVertexCount = 0;

// Position, colour bytes and the first texture coordinate, with 2 (cube) or 3 (sphere) components.
VertexChannelsInfo SkyboxVertexFormat(uint8_t uvComponents, const ChannelAssigns& channels) {
  VertexChannelsInfo format;
  std::memset(&format, 0, sizeof(format));
  format.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
  // The offsets follow the vertex structs: three position floats end at byte 12 and four colour
  // bytes end at 16, where the texture coordinate starts in both layouts.
  format.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
  format.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, uvComponents};
  // Only the channels the pass reads are declared.
  const uint32_t used = channels.GetSourceMap();
  // Bit n of used stands for channel n. Clearing an unused channel does not move the others:
  // without colour, the texture coordinate still starts at byte 16, because the stride covers the
  // whole vertex.
  for (int channel = 0; channel < kShaderChannelCountDevice; ++channel)
    if ((used & (1u << channel)) == 0) format.channels[channel] = ChannelInfo{};
  return format;
}

// Returns the cached buffer, building it on the first call. When creation fails the pointer stays
// null, so Draw skips the face and the next call tries again.
GfxBuffer* CubeBuffer(GfxDevice& device) {
  if (gCubeBuffer == nullptr) {
    SkyboxCubeVertex vertices[kSkyboxCubeVertexCount];
    BuildSkyboxCube(vertices);
    gCubeBuffer = device.CreateVertexBuffer();
    gBufferDevice = &device;
    if (gCubeBuffer != nullptr) device.UpdateBuffer(gCubeBuffer, 0, 0, sizeof(vertices), vertices, 0);
  }
  return gCubeBuffer;
}

// Works like CubeBuffer but also records the vertex count, which is known only after the sphere
// has been built.
GfxBuffer* SphereBuffer(GfxDevice& device) {
  if (gSphereBuffer == nullptr) {
    dynamic_array<SkyboxSphereVertex> vertices;
    BuildSkyboxSphere(vertices);
    gSphereBuffer = device.CreateVertexBuffer();
    gBufferDevice = &device;
    if (gSphereBuffer != nullptr) {
      device.UpdateBuffer(gSphereBuffer, 0, 0, vertices.size() * sizeof(SkyboxSphereVertex), vertices.data(), 0);
      gSphereVertexCount = static_cast<int>(vertices.size());
    }
  }
  return gSphereBuffer;
}

// Draws count vertices from first without an index buffer. The stride and uvComponents must
// describe the same struct: 24 bytes with 2 components for the cube, 28 with 3 for the sphere. The
// declaration is looked up for each draw because it depends on the channels the pass reads.
void Draw(GfxDevice& device, GfxBuffer* buffer, uint32_t stride, uint8_t uvComponents, uint32_t first,
          uint32_t count, const ChannelAssigns& channels) {
  if (buffer == nullptr || count == 0) return;
  const VertexStream stream = {buffer, stride};
  const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, first, count, 0};
  device.DrawBuffers(nullptr, &stream, 1, &range, 1,
                     device.GetVertexDeclaration(SkyboxVertexFormat(uvComponents, channels)), channels);
}

// Light modes the sphere draws with: always, vertex and forward base.
bool IsSpherePass(int32_t lightMode) {
  return lightMode == Shadeform::kPassLightModeAlways || lightMode == Shadeform::kPassLightModeVertex ||
         lightMode == Shadeform::kPassLightModeForwardBase;
}

// Writes the light values that sky shaders read, straight into the device's built-in parameters.
// Without a sun the light is black and its direction is (0, 0, -1); a sun without a transform
// keeps that direction but still supplies its colour.
void SetSkyboxLighting(GfxDevice& device, ShaderPassContext& state) {
  const RenderSettings& settings = GetRenderSettings();
  Light* sun = settings.GetSun();
  Vector4f& position = device.GetBuiltinParamValues().vectors[kBuiltinVectorWorldSpaceLightPos0];
  Vector4f& color = device.GetBuiltinParamValues().vectors[kBuiltinVectorMainLightColor];
  position = Vector4f(0, 0, -1, 0);
  color = Vector4f(0, 0, 0, 0);
  if (sun != nullptr) {
    GameObject* owner = sun->GetGameObjectPtr();
    Transform* transform = owner != nullptr ? owner->GetTransform() : nullptr;
    if (transform != nullptr) {
      // The light's local -z axis in world space points against its forward direction, back
      // towards the sun. The w of 0 marks a direction rather than a position.
      const Vector3f d = transform->TransformDirection(Vector3f(0, 0, -1));
      position = Vector4f(d.x, d.y, d.z, 0);
    }
    // No reflection probe is ever rendered here, so the sun's colour always reaches the sky.
    color = sun->GetLightData().m_RenderData.color;
  }
  // No light list is passed, so the sky's vertex-lit passes get none of the scene's lights from
  // here.
  SetupVertexLightsFromData(device, 0, nullptr, state);
  WriteSphericalHarmonics(device, settings.m_AmbientProbeInUse.sh);
}

}  // namespace

void ComputeSkyboxMatrices(Camera& camera, Matrix4x4f& world, Matrix4x4f& projection) {
  const float nearPlane = camera.GetNear() * 0.01f;
  const float scale = camera.GetFar() * 10.0f;
  // The identity rotation keeps the sky aligned with the world while the camera turns, and the
  // camera's position as origin means that moving never brings the sky closer. A far plane of 1000
  // gives a scale of 10000.
  world.SetTRS(camera.GetPosition(), Quaternionf::identity(), Vector3f(scale, scale, scale));
  // The depth entries below are written over either matrix. With the identity, w becomes 1 minus
  // eye z, so an orthographic camera also sees the sky in perspective.
  if (camera.GetOrthographic())
    projection.SetIdentity();
  else
    camera.GetNonObliqueProjectionForNear(projection, nearPlane);
  // Every sky fragment lands just inside the far plane.
  projection.Get(2, 2) = -0.999999f;
  projection.Get(3, 2) = -1.0f;
  // For a perspective camera at eye distance d and near plane n, depth becomes 0.999999 - 1.999999
  // * n / d. That is -1 at d = n and approaches 0.999999 as d grows, so however large the sphere
  // is, the far plane does not clip it.
  projection.Get(2, 3) = nearPlane * -1.999999f;
}

void RenderSkyboxMaterial(Material* material, Camera& camera) {
  if (material == nullptr || !HasGfxDevice()) return;
  Shader* shader = material->GetShader();
  const Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
  if (runtime == nullptr) return;
  // The index is checked on both sides before it is used, and these early returns come before any
  // device state is changed.
  const int active = runtime->activeSubShader;
  if (active < 0 || active >= static_cast<int>(runtime->subShaders.size())) return;
  const Shadeform::SubShader& subShader = *runtime->subShaders[active];
  GfxDevice& device = GetGfxDevice();
  // Must be constructed before the matrices are set, since it restores what it found when it goes
  // out of scope, on the cube path's early return as well.
  DeviceMatricesState saved(device);
  Matrix4x4f world, projection;
  ComputeSkyboxMatrices(camera, world, projection);
  // The view matrix is not set here: the sky is drawn with the one already on the device, so
  // callers must have installed the camera's view.
  device.SetProjectionMatrix(projection);
  device.SetWorldMatrix(world);
  ShaderPassContext& state = GetDefaultPassContext();
  SetSkyboxLighting(device, state);

  if (subShader.passCount == kSkyboxFaceCount) {
    GfxBuffer* cube = CubeBuffer(device);
    for (int face = 0; face < kSkyboxFaceCount; ++face) {
      // The face number selects both the pass and the vertices: face 3 uses pass 3 and vertices 18
      // to 23. A pass that cannot be set leaves out its own face only.
      const ChannelAssigns* channels = material->SetPass(face, state, active);
      if (channels == nullptr) continue;
      Draw(device, cube, sizeof(SkyboxCubeVertex), 2, static_cast<uint32_t>(face * 6), 6, *channels);
    }
    return;
  }
  GfxBuffer* sphere = SphereBuffer(device);
  for (int i = 0; i < subShader.passCount; ++i) {
    // Tested before SetPass, so passes for other light modes are never bound. Each accepted pass
    // draws the whole sphere.
    if (!IsSpherePass(subShader.passes[static_cast<size_t>(i)]->state.lightMode)) continue;
    const ChannelAssigns* channels = material->SetPass(i, state, active);
    if (channels == nullptr) continue;
    Draw(device, sphere, sizeof(SkyboxSphereVertex), 3, 0, static_cast<uint32_t>(gSphereVertexCount), *channels);
  }
  // Native test runs free the geometry at once so their leak checks see nothing held.
  if (HasCommandLineArgument("runNativeTests")) ReleaseSkyboxBuffers();
}

void DrawCameraSkybox(Camera& camera) {
  if (camera.GetClearFlags() != Camera::kClearSkybox) return;
  Material* material = camera.ResolveSkyboxMaterial();
  // Checked before the command buffers run, so a camera without a sky material triggers neither
  // event. A material whose shader turns out unusable still triggers both.
  if (material == nullptr) return;
  ExecuteCameraCommandBuffers(camera, kCameraEventBeforeSkybox);
  RenderSkyboxMaterial(material, camera);
  ExecuteCameraCommandBuffers(camera, kCameraEventAfterSkybox);
}

// Ignores the camera's clear flags and runs no camera events, unlike DrawCameraSkybox.
void RenderSkyboxForCamera(bool clearDepth, Camera* camera) {
  if (camera == nullptr || !HasGfxDevice()) return;
  Material* material = camera->ResolveSkyboxMaterial();
  if (material == nullptr) return;
  GfxDevice& device = GetGfxDevice();
  Matrix4x4f projection;
  camera->GetNonObliqueProjectionForNear(projection, camera->GetNear());
  device.SetProjectionMatrix(projection);
  device.SetViewMatrix(camera->GetWorldToCameraMatrix());
  // Receives only the device, so it has to follow the projection and view set above.
  SetupDeviceFrustumPlanes(device);
  if (clearDepth) device.Clear(6, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
  // The matrices saved inside this call are the ones set above, so the device is left with the
  // camera's own projection and view.
  RenderSkyboxMaterial(material, *camera);
}

void ReleaseSkyboxBuffers() {
  // Deletion goes through the remembered device, not the installed one. With the pointers cleared
  // below, a second call does nothing.
  if (gBufferDevice != nullptr) {
    if (gCubeBuffer != nullptr) gBufferDevice->DeleteBuffer(gCubeBuffer);
    if (gSphereBuffer != nullptr) gBufferDevice->DeleteBuffer(gSphereBuffer);
  }
  gBufferDevice = nullptr;
  gCubeBuffer = nullptr;
  gSphereBuffer = nullptr;
  gSphereVertexCount = 0;
}

int GetSkyboxSphereVertexCount() { return gSphereVertexCount; }
