#pragma once
// The component that draws a ribbon behind a moving game object. While the object moves it records
// points of its path in a ring, forgets points older than its lifetime, and every frame draws a
// camera-facing triangle strip through the object's position and the recorded points. The strips of all
// trails a camera sees are written by geometry jobs into one chunk of the frame's dynamic vertex buffer
// and drawn from there; a trail rebuilds its share only when the chunk expired or the camera changed.
// Everything but the geometry job runs on the main thread.
#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class Camera;

struct TrailPoint {
  Vector3f position;
  float time;  // game time, in seconds, when the point was recorded
};

// The five colours from the head (0) to the end (4), stored as one "Gradient" node.
struct TrailGradient {
  ColorRGBA32 colors[5];
  static const char* GetTypeString() { return "Gradient"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    static constexpr const char* kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
    for (int i = 0; i < 5; ++i) transfer.Transfer(colors[i], kNames[i]);
  }
};

namespace trail_render {
// Position (3 floats), colour (4 bytes), first texture coordinate (2 floats).
constexpr uint32_t kVertexChannels = 0x0D;
constexpr uint32_t kVertexStride = 24;

struct StripInput {
  const Vector3f* points;  // head first, then the recorded points newest to oldest
  int32_t count;           // at least 3
  Matrix4x4f worldToCamera;
  Matrix4x4f cameraToWorld;
  float startWidth;
  float endWidth;
  const ColorRGBA32* colors;  // five
};
// Writes 2 x count vertices of kVertexStride bytes: per point the left and right edge of the strip, in
// world space, facing the camera.
void BuildTrailStrip(const StripInput& input, void* vertices);
// The colour of five packed colours at a fixed-point position (16 bits of index, 8 of weight above 8 more):
// two channels at once per multiplication, so the blend reaches at most 255/256 of the way to the next.
uint32_t SampleTrailColors(const uint32_t* colors, uint32_t position);
// The gradient's colour at t in [0, 1]: SampleTrailColors at t x 262143, truncated.
ColorRGBA32 GradientColor(const ColorRGBA32* colors, float t);
}  // namespace trail_render

class TrailRenderer : public Renderer {
 public:
  using Super = Renderer;
  static constexpr int kStaticClassID = kClassIDTrailRenderer;

  TrailRenderer(MemLabel label, CreationMode mode);
  ~TrailRenderer() override;
  int GetClassID() const override { return kClassIDTrailRenderer; }
  void Reset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Class set-up: the transform-changed handler and the preparation callback of renderer type 6.
  static void InitializeClass();
  static void CleanupClass();
  // Makes sure each listed trail's geometry in the frame's chunk fits the camera.
  static void PrepareGeometry(void* renderers, int count, Camera& camera);

  // The renderer's update, then the trail's: expiry, recording, bounds and autodestruction.
  void UpdateSceneRegistration() override;
  void UpdateTransformInfo() override;
  void Render(int32_t subsetIndex, const ChannelAssigns* pass) override;
  bool GetRenderNodeFlag() const override { return true; }
  void RenderMultiple(void* instances, const ChannelAssigns* pass) override;

  void OnTransformChanged();

  float GetTime() const { return m_Time; }
  void SetTime(float seconds) { m_Time = seconds; }
  float GetStartWidth() const { return m_StartWidth; }
  void SetStartWidth(float width) { m_StartWidth = width; }
  float GetEndWidth() const { return m_EndWidth; }
  void SetEndWidth(float width) { m_EndWidth = width; }
  float GetMinVertexDistance() const { return m_MinVertexDistance; }
  void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
  bool GetAutodestruct() const { return m_Autodestruct; }
  void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
  const ColorRGBA32& GetColor(int index) const { return m_Colors.colors[index]; }
  void SetColor(int index, const ColorRGBA32& color) { m_Colors.colors[index] = color; }

  int32_t GetPointCount() const { return m_PointCount; }
  size_t GetPointCapacity() const { return m_Points.size(); }
  // The live point `age` steps older than the newest (0: the newest).
  const TrailPoint& GetPoint(int32_t age) const;
  bool HasDrawn() const { return m_HasDrawn; }
  bool HasMoved() const { return m_Moved; }
  const Vector3f& GetBoundsMin() const { return m_BoundsMin; }
  const Vector3f& GetBoundsMax() const { return m_BoundsMax; }
  const DynamicVBOChunk& GetChunk() const { return m_Chunk; }
  int32_t GetVertexByteOffset() const { return m_VertexByteOffset; }

 private:
  void UpdateTrail();
  void RecordPoint(const Vector3f& position, float now);

  bool m_Moved = false;
  bool m_HasDrawn = false;
  dynamic_array<TrailPoint> m_Points;
  int32_t m_NewestIndex = 0;
  int32_t m_OldestIndex = 0;
  int32_t m_PointCount = 0;
  Vector3f m_BoundsMin{0, 0, 0};
  Vector3f m_BoundsMax{0, 0, 0};
  TrailGradient m_Colors;
  float m_StartWidth = 1.0f;
  float m_EndWidth = 1.0f;
  float m_Time = 0.0f;
  float m_MinVertexDistance = 0.0f;
  bool m_Autodestruct = false;
  DynamicVBOChunk m_Chunk;
  int32_t m_VertexByteOffset = 0;
  uint32_t m_CachedCameraMatrix[16] = {};
  uint32_t m_CachedCullingMask = 0;
};

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Time, "m_Time", 0x800);
  transfer.Transfer(m_StartWidth, "m_StartWidth", 0x800);
  transfer.Transfer(m_EndWidth, "m_EndWidth", 0x800);
  transfer.Transfer(m_Colors, "m_Colors", 0x800);
  transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
  transfer.Transfer(m_Autodestruct, "m_Autodestruct");
  if constexpr (TransferFunction::IsReading())
    if (!m_Autodestruct) m_HasDrawn = false;
}
