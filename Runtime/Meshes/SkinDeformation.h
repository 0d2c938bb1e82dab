#pragma once
// The CPU deformation of a skinned mesh's first vertex stream: blend shapes, then one, two or four
// weighted bones per vertex. A SkinMeshInfo is one deformation's work record, made on the main thread
// and read by one job: everything the job reads lives in the record's own block or in the SharedMeshData
// it holds a reference on, so the main thread may edit the mesh while the job runs.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/MeshRecords.h"

class SharedMeshData;

// Weights at or below this change nothing.
inline constexpr float kBlendShapeWeightEpsilon = 1e-4f;

// One blend-shape frame applied with a weight in (1e-4, 1]: its vertices are copied into the record.
struct SkinBlendFrame {
  uint32_t firstVertex;  // into SkinMeshInfo::blendVertices
  uint32_t vertexCount;
  float weight;
  bool hasNormals;
  bool hasTangents;
};

struct SkinMeshInfo {
  // Where the device's geometry job mapped the destination; when set it is the destination.
  GeometryJobOutput mapped;
  int32_t bonesPerVertex;
  const void* boneInfluences;  // BoneInfluence1/2/4 records, one per vertex, of the bones-per-vertex kind
  int32_t boneCount;
  const uint8_t* source;
  void* destination;
  int32_t sourceStride;
  int32_t destinationStride;
  int32_t normalOffset;
  int32_t tangentOffset;
  bool hasNormals;
  bool hasTangents;
  int32_t vertexCount;
  Matrix4x4f* boneMatrices;  // boneCount matrices inside the block
  float* blendWeights;       // blendCount weights inside the block
  int32_t blendCount;
  // The frames the weights select, resolved when the record is made, with their vertices.
  SkinBlendFrame* blendFrames;
  int32_t blendFrameCount;
  BlendShapeVertex* blendVertices;
  JobFence skinMatricesFence;
  bool freeAfterJob;
  bool useGPU;
  GfxBuffer* gpuSkinData;
  SharedMeshData* sharedMeshData;  // one reference while a job reads the source, or null
  // The geometry-job record handed to the device; its output points at `mapped`.
  GeometryJobData job;
};

// One block under TempJobAlloc, 64-byte aligned: the record, then room for max(boneCount, 1) matrices,
// blendCount weights, frameCount frames and blendVertexCount blend vertices; fields zeroed, the pointers
// into the block set, freeAfterJob true.
SkinMeshInfo* AllocateSkinMeshInfo(int32_t boneCount, int32_t blendCount, int32_t frameCount, uint32_t blendVertexCount);
// Waits for the skin-matrix fence when set, releases the SharedMeshData reference when held, frees the block.
void FreeSkinMeshInfo(SkinMeshInfo* info);

// How many leading weights matter: one past the last of the first min(channels, weights) above 1e-4.
int32_t CountBlendWeights(const float* weights, uint32_t weightCount, uint32_t channelCount);

// The frames the weights of the first blendCount channels select, each with its weight (already clamped
// to 1), appended to out (at most two per channel). A weight past a channel's last frame applies that
// frame fully; frames and vertex ranges outside the data are left out. Returns the vertices they hold.
struct ResolvedBlendFrame {
  int32_t shape;  // index into BlendShapeData::shapes
  float weight;
};
uint32_t ResolveBlendShapeFrames(const BlendShapeData& shapes, const float* weights, int32_t blendCount,
                                 ResolvedBlendFrame* out, int32_t& outCount);
// Fills a record's frames and vertices from the resolved frames.
void CopyBlendShapeFrames(const BlendShapeData& shapes, const ResolvedBlendFrame* frames, int32_t count, SkinMeshInfo& info);

// What one deformation of a mesh asks for: skin matrices (boneCount of them; none for blend shapes only),
// bones per vertex (1, 2 or 4; ignored without bones) and the blend-shape weights (blendCount leading
// ones, CountBlendWeights). Null matrices with a bone count leave the record's matrices for the caller to
// write before the deformation runs, so that a frame builds them in place instead of copying them in.
struct SkinRequest {
  const Matrix4x4f* skinMatrices;
  int32_t boneCount;
  int32_t bonesPerVertex;
  const float* blendWeights;
  int32_t blendCount;
};
class Mesh;
// The record of one deformation of the mesh's first stream: source, strides, normal and tangent
// offsets, the influences of the bones-per-vertex kind, the matrices, weights and selected frames
// copied in. No destination yet and no SharedMeshData reference. Null when the first stream holds no
// float position at its start, when the mesh has no vertices, or when bones are asked for and the mesh
// has no influences of that kind or an influence names no matrix.
SkinMeshInfo* MakeSkinMeshInfo(Mesh& mesh, const SkinRequest& request);

// Copies the source vertices to the destination and adds the frames' offsets (no renormalising).
void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination);
// The deformation itself: writes every byte of vertexCount x destinationStride (bytes skinning does not
// touch are copied from the source). Does nothing without a destination.
void DeformSkinnedMesh(SkinMeshInfo& info);
// The geometry-job entry: DeformSkinnedMesh on the record whose `job` it is, then frees it when asked.
void DeformSkinnedMeshJob(void* geometryJobData);
