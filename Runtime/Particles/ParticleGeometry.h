#pragma once
// What the particle geometry job computes from one system as one camera sees it: the settings it
// completes on the job thread, the per-particle render data, the four corners of every quad in the
// billboard modes and the shared quad index list, and the sort the renderer asks for before any of it.
// Everything here is a plain function of its inputs, so a job thread can run it while the main thread
// goes on; nothing writes the particle arrays but the sort.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class ParticleArrays;
class SharedMeshData;
struct ParticleSharedData;
struct VertexDeclaration;

enum ParticleRenderMode : uint16_t {
  kParticleRenderBillboard = 0,
  kParticleRenderStretched = 1,
  kParticleRenderHorizontal = 2,
  kParticleRenderVertical = 3,
  kParticleRenderMesh = 4,
};

enum ParticleSortMode : uint16_t {
  kParticleSortNone = 0,
  kParticleSortDistance = 1,
  kParticleSortOldestInFront = 2,
  kParticleSortYoungestInFront = 3,
};

enum ParticleRenderAlignment : int32_t {
  kParticleAlignView = 0,
  kParticleAlignWorld = 1,
  kParticleAlignLocal = 2,
};

// The renderer's settings as the job copies them.
struct ParticleRendererSettings {
  uint16_t renderMode = kParticleRenderBillboard;
  uint16_t sortMode = kParticleSortNone;
  float minParticleSize = 0.0f;
  float maxParticleSize = 0.5f;
  float cameraVelocityScale = 0.0f;
  float velocityScale = 0.0f;
  float lengthScale = 2.0f;
  float sortingFudge = 0.0f;
  float normalDirection = 1.0f;
  int32_t renderAlignment = kParticleAlignView;
  Vector3f pivot{0.0f, 0.0f, 0.0f};
  float maxMeshExtent = 0.0f;
};

struct ParticleGeometrySettings {
  Matrix4x4f viewMatrix = Matrix4x4f::identity;
  Matrix4x4f cameraToWorld = Matrix4x4f::identity;
  Matrix4x4f localToWorld = Matrix4x4f::identity;
  Matrix4x4f localToCamera = Matrix4x4f::identity;
  Matrix4x4f emitterRotation = Matrix4x4f::identity;
  Vector3f cameraVelocity{0.0f, 0.0f, 0.0f};
  uint16_t tilesX = 1;
  uint16_t tilesY = 1;  // low 15 bits; the top bit says the render data has sheet frames
  float minSizeFactor = 0.0f, maxSizeFactor = 0.0f, minSizeConstant = 0.0f, maxSizeConstant = 0.0f;
  float frameCount = 1.0f;
  float invTilesX = 1.0f, invTilesY = 1.0f;
  Vector3f axisA{-1.0f, 0.0f, 0.0f};
  Vector3f axisB{0.0f, 0.0f, 1.0f};
  float normalBend = 0.0f;
  Vector3f normalOffset{0.0f, 0.0f, 0.0f};
  Vector3f particleScale{1.0f, 1.0f, 1.0f};
  bool uniformRotation = false;
  bool simulateInLocalSpace = false;

  static constexpr uint16_t kSheetFramesBit = 0x8000;
  uint16_t TilesDown() const { return static_cast<uint16_t>(tilesY & 0x7FFF); }
  bool HasSheetFrames() const { return (tilesY & kSheetFramesBit) != 0; }
};

// Per-particle values the render-time modules give: colours, sizes and, with a texture sheet, frames in
// [0, 1). The arrays are the caller's; sheetFrames is null without a sheet.
struct ParticleRenderData {
  ColorRGBA32* colors = nullptr;
  float* sizes = nullptr;
  float* sheetFrames = nullptr;
  uint32_t count = 0;
};

// Position, normal, colour, texture coordinate 0, and the next sheet frame's corner with the blend factor.
struct ParticleQuadVertex {
  Vector3f position;
  Vector3f normal;
  ColorRGBA32 color;
  float u, v;
  float nextU, nextV, blend, zero;
};
static_assert(sizeof(ParticleQuadVertex) == 52, "the quad vertex is the default layout of mask 0x8F");

// How a mesh-mode renderer's particles are laid out: the vertex format every copy is written in and the
// batches of fewer than 32768 vertices that 16-bit indices can address. Filled on the main thread by the
// renderer's set-up, which also holds a reference on each mesh's shared data until the job lets go.
struct ParticleMeshRecord {
  uint8_t texCoordDimensions[4];  // of the mesh's channels 3-6; 0 where it lacks one
  uint32_t triangleIndexCount;
  const uint16_t* triangleIndices;
  SharedMeshData* shared;  // retained; released by the job
};

struct ParticleMeshBatchTable {
  static constexpr int kMaxMeshes = 4;
  static constexpr int kMaxBatches = 8;
  static constexpr uint32_t kMaxBatchVertices = 32767;
  uint16_t meshCount = 0;
  uint16_t vertexStride = 0;
  uint16_t texCoordChannels = 0;
  uint16_t batchCount = 0;
  uint32_t maxVertexCount = 0;
  uint32_t normalTangentMask = 0;  // 0, 2 (normals) or 130 (normals and tangents)
  uint32_t channelMask = 0;
  VertexDeclaration* vertexDeclaration = nullptr;
  uint8_t texCoordFormatDimensions[4] = {};  // the vertex format's component count of each texture channel
  uint32_t batchEndParticle[kMaxBatches] = {};
  uint32_t batchEndVertex[kMaxBatches] = {};
  uint32_t batchEndIndex[kMaxBatches] = {};
  ParticleMeshRecord meshes[kMaxMeshes] = {};

  uint32_t TotalVertices() const { return batchCount > 0 ? batchEndVertex[batchCount - 1] : 0; }
  uint32_t TotalIndices() const { return batchCount > 0 ? batchEndIndex[batchCount - 1] : 0; }
};

namespace particle_geometry {

constexpr uint32_t kQuadVertexChannels = 0x8F;
constexpr uint32_t kQuadVertexStride = 52;
// Particles one quad draw record covers: 4 x 16384 vertices still fit 16-bit indices.
constexpr uint32_t kMaxQuadsPerDraw = 16384;

// Fills the job's half of the settings (inverse view, localToCamera, camera-space camera velocity,
// sheet factors, axes, normal parameters) from the main thread's half. Sets the sheet-frame bit when
// the render data has frames. Does not sort.
void CompleteGeometrySettings(ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                              const ParticleRenderData& renderData);

// Whether every particle shows one rotation, so that billboards fold it into their basis once: the
// start rotations are constants (or the initial module is off), the rotation and rotation-by-speed
// modules are off, and each present rotation array holds one value.
bool ParticlesShareOneRotation(const ParticleSharedData& shared, const ParticleArrays& particles);

// The render data of particles first .. end - 1: their colours and sizes as the colour and size modules
// change them (each only while enabled), and the sheet frames (0 without the texture-sheet module). The
// stored particles stay as they are.
void PrepareRenderData(const ParticleSharedData& shared, const ParticleArrays& particles, ParticleRenderData& renderData,
                       size_t first, size_t end);

// Four ParticleQuadVertex per particle, corner 0 to 3, for the billboard, stretched, horizontal and
// vertical modes.
void GenerateParticleQuads(const ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                           const ParticleArrays& particles, const ParticleRenderData& renderData,
                           ParticleQuadVertex* vertices);

// Which of meshCount meshes a particle of this seed shows: the first j with j/k <= r <= (j+1)/k for the
// particle's own fraction r, so that the mesh set-up and the job agree without storing the choice.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount);
int ChooseParticleMeshByFraction(float r, int meshCount);

// One transformed copy of the chosen mesh per particle, in the table's format and batches: vertices at
// vertices (the table's stride), indices relative to each batch's first vertex. Particles past the last
// batch are left out.
void GenerateMeshParticles(const ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                           const ParticleArrays& particles, const ParticleRenderData& renderData,
                           const ParticleMeshBatchTable& table, uint8_t* vertices, uint16_t* indices);

// The shared quad index list: for q < indexCount / 6 the two triangles 4q+0-1-2 and 4q+0-2-3.
void WriteQuadIndices(uint16_t* indices, uint32_t indexCount);

// Sorts the particle set in place for modes 1-3 (mode 1: farthest first, those at or behind the camera
// plane last; mode 2: youngest first; mode 3: oldest first). Mode 0 and unknown modes leave it alone.
void SortParticles(ParticleArrays& particles, const Matrix4x4f& localToCamera, const Matrix4x4f& cameraToLocal,
                   uint16_t sortMode);

}  // namespace particle_geometry
