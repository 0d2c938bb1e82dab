// CPU skin deformation over the foundation's skinning kernels. The kernels read and write packed
// streams (position; position and normal; position, normal and tangent); a first stream laid out any
// other way is copied whole and its skinned channels gathered, skinned and scattered back in runs.
#include "Runtime/Meshes/SkinDeformation.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <cstring>

#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/SkinningKernels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"

namespace {

// Division rather than a bit mask, so any non-zero alignment works: AlignUp(100, 64) is 163 / 64 *
// 64 = 128, and 64 stays 64.
size_t AlignUp(size_t n, size_t alignment) { return (n + alignment - 1) / alignment * alignment; }

// The kernels take the end of the input instead of a count. Any bone count other than 1 or 2 goes
// to the four-bone kernel, so the influences must then be BoneInfluence4 records.
template <int kChannels>
void SkinPacked(int bonesPerVertex, const Matrix4x4f* bones, const void* influences, const uint8_t* in, size_t count,
                uint8_t* out) {
  // Three floats of position, three more for a normal, four more for a tangent: 12, 24 or 40 bytes
  // with no gaps.
  constexpr size_t kBytes = kChannels == kSkinPosition ? 12 : kChannels == kSkinPositionNormal ? 24 : 40;
  const uint8_t* end = in + count * kBytes;
  switch (bonesPerVertex) {
    case 1: SkinVertices1Bone<kChannels>(bones, in, end, static_cast<const BoneInfluence1*>(influences), out); break;
    case 2: SkinVertices2Bones<kChannels>(bones, in, end, static_cast<const BoneInfluence2*>(influences), out); break;
    default: SkinVertices4Bones<kChannels>(bones, in, end, static_cast<const BoneInfluence4*>(influences), out); break;
  }
}

// Turns the channel set known at run time into the template argument. Anything but the two larger
// sets is skinned as position alone.
void SkinPacked(int channels, int bonesPerVertex, const Matrix4x4f* bones, const void* influences, const uint8_t* in,
                size_t count, uint8_t* out) {
  if (channels == kSkinPositionNormalTangent)
    SkinPacked<kSkinPositionNormalTangent>(bonesPerVertex, bones, influences, in, count, out);
  else if (channels == kSkinPositionNormal)
    SkinPacked<kSkinPositionNormal>(bonesPerVertex, bones, influences, in, count, out);
  else
    SkinPacked<kSkinPosition>(bonesPerVertex, bones, influences, in, count, out);
}

// The record size is chosen by the same rule as the kernel in SkinPacked. If the two disagreed,
// each run after the first would start at the wrong influence.
const void* InfluencesAt(const void* influences, int bonesPerVertex, size_t vertex) {
  const size_t size = bonesPerVertex == 1 ? sizeof(BoneInfluence1) : bonesPerVertex == 2 ? sizeof(BoneInfluence2)
                                                                                         : sizeof(BoneInfluence4);
  return static_cast<const uint8_t*>(influences) + vertex * size;
}

// Skins `count` vertices of `source` into `destination`, both with the info's stride.
void SkinVertexStream(const SkinMeshInfo& info, const uint8_t* source, uint8_t* destination, size_t count) {
  const size_t stride = static_cast<size_t>(info.sourceStride);
  const bool normals = info.hasNormals, tangents = info.hasTangents;
  // The layouts the kernels take as they are.
  int direct = 0;
  // At most one of these three tests can hold, since each needs a different pair of flags. The
  // stride must match exactly: one extra colour in the stream already sends it down the gathering
  // path.
  if (!normals && !tangents && stride == 12) direct = kSkinPosition;
  if (normals && !tangents && info.normalOffset == 12 && stride == 24) direct = kSkinPositionNormal;
  if (normals && tangents && info.normalOffset == 12 && info.tangentOffset == 24 && stride == 40)
    direct = kSkinPositionNormalTangent;
  if (direct != 0) {
    SkinPacked(direct, info.bonesPerVertex, info.boneMatrices, info.boneInfluences, source, count, destination);
    return;
  }
  // Every other byte of a vertex (and a tangent without a normal, which is not skinned) comes from the source.
  std::memcpy(destination, source, count * stride);
  const int channels = normals ? (tangents ? kSkinPositionNormalTangent : kSkinPositionNormal) : kSkinPosition;
  const size_t packed = channels == kSkinPosition ? 12 : channels == kSkinPositionNormal ? 24 : 40;
  // A run bounds the stack use: 128 vertices of at most 40 bytes make 5120 bytes for each of the
  // two buffers.
  constexpr size_t kRun = 128;
  alignas(16) uint8_t in[kRun * 40];
  alignas(16) uint8_t out[kRun * 40];
  for (size_t first = 0; first < count; first += kRun) {
    // The last run takes what is left: 300 vertices go as 128, 128 and 44.
    const size_t n = std::min(kRun, count - first);
    for (size_t v = 0; v < n; ++v) {
      const uint8_t* vertex = source + (first + v) * stride;
      uint8_t* to = in + v * packed;
      std::memcpy(to, vertex, 12);
      if (channels >= kSkinPositionNormal) std::memcpy(to + 12, vertex + info.normalOffset, 12);
      if (channels == kSkinPositionNormalTangent) std::memcpy(to + 24, vertex + info.tangentOffset, 16);
    }
    // The packed buffers start again at zero in every run while the influences cover the whole
    // mesh, so only the influences are advanced by `first`.
    SkinPacked(channels, info.bonesPerVertex, info.boneMatrices, InfluencesAt(info.boneInfluences, info.bonesPerVertex, first),
               in, n, out);
    for (size_t v = 0; v < n; ++v) {
      uint8_t* vertex = destination + (first + v) * stride;
      const uint8_t* from = out + v * packed;
      // Just the skinned channels go back, over the vertex copied above, so colours or texture
      // coordinates between them keep their source bytes.
      std::memcpy(vertex, from, 12);
      if (channels >= kSkinPositionNormal) std::memcpy(vertex + info.normalOffset, from + 12, 12);
      if (channels == kSkinPositionNormalTangent) std::memcpy(vertex + info.tangentOffset, from + 24, 16);
    }
  }
}

// Works through a local copy because a channel's address inside a vertex need not be aligned for a
// Vector3f. It touches three floats, so the fourth component of a tangent keeps its value.
void AddScaled(uint8_t* at, const Vector3f& offset, float weight) {
  Vector3f v;
  std::memcpy(&v, at, 12);
  v = v + offset * weight;
  std::memcpy(at, &v, 12);
}

}  // namespace

// All offsets are worked out before the one allocation, so a single free in FreeSkinMeshInfo
// returns the record and its arrays together. A negative bone, blend or frame count takes no more
// room than zero would.
SkinMeshInfo* AllocateSkinMeshInfo(int32_t boneCount, int32_t blendCount, int32_t frameCount, uint32_t blendVertexCount) {
  const size_t matrices = AlignUp(sizeof(SkinMeshInfo), 64);
  const size_t weights = matrices + sizeof(Matrix4x4f) * static_cast<size_t>(std::max(boneCount, 1));
  const size_t frames = AlignUp(weights + sizeof(float) * static_cast<size_t>(std::max(blendCount, 0)), 16);
  const size_t vertices = AlignUp(frames + sizeof(SkinBlendFrame) * static_cast<size_t>(std::max(frameCount, 0)), 16);
  const size_t total = vertices + sizeof(BlendShapeVertex) * blendVertexCount;
  uint8_t* block = static_cast<uint8_t*>(AllocateWithLabel(total, 64, kMemTempJobAlloc, 0, __FILE__, __LINE__));
  // The braces clear the record alone. Nothing here clears the arrays behind it, so the matrices,
  // weights, frames and vertices must be written before they are read.
  auto* info = new (block) SkinMeshInfo{};
  info->boneMatrices = reinterpret_cast<Matrix4x4f*>(block + matrices);
  info->blendWeights = reinterpret_cast<float*>(block + weights);
  info->blendFrames = reinterpret_cast<SkinBlendFrame*>(block + frames);
  info->blendVertices = reinterpret_cast<BlendShapeVertex*>(block + vertices);
  info->boneCount = boneCount;
  info->blendCount = blendCount;
  info->freeAfterJob = true;
  // These two pointers lead back into the record itself, so a record copied elsewhere by value
  // would still point at the old one.
  info->job.output = &info->mapped;
  info->job.userData = info;
  return info;
}

// The wait comes first because work behind the fence may still be using the matrices in this
// block. The mesh data reference goes next, while the record can still be read.
void FreeSkinMeshInfo(SkinMeshInfo* info) {
  if (info == nullptr) return;
  if (IsFenceArmed(info->skinMatricesFence)) SyncFence(info->skinMatricesFence);
  if (info->sharedMeshData != nullptr) ThreadSharedObject::Release(info->sharedMeshData, kMemVertexData);
  FreeWithLabel(info, kMemTempJobAlloc);
}

// Scans from the end, so zeros between active weights are kept and an index still names its
// channel. Weights {0.5, 0, 0.2, 0} give 3 with four channels, but 1 with two.
int32_t CountBlendWeights(const float* weights, uint32_t weightCount, uint32_t channelCount) {
  const uint32_t n = std::min(weightCount, channelCount);
  for (uint32_t i = n; i > 0; --i)
    if (weights[i - 1] > kBlendShapeWeightEpsilon) return static_cast<int32_t>(i);
  return 0;
}

// Below its first full weight a channel scales that frame up from nothing; between two full
// weights it blends the two neighbours. `out` needs room for 2 * blendCount entries, as no bound
// is checked here.
uint32_t ResolveBlendShapeFrames(const BlendShapeData& data, const float* weights, int32_t blendCount,
                                 ResolvedBlendFrame* out, int32_t& outCount) {
  outCount = 0;
  uint32_t vertices = 0;
  auto apply = [&](int64_t frame, float weight) {
    // Written as a negated comparison so that NaN is turned away as well.
    if (!(weight > kBlendShapeWeightEpsilon)) return;
    const MeshBlendShape& shape = data.shapes[static_cast<size_t>(frame)];
    // Subtracting on the right avoids a sum of first vertex and count that could wrap round and
    // pass the test.
    if (shape.firstVertex > data.vertices.size() || shape.vertexCount > data.vertices.size() - shape.firstVertex) return;
    out[outCount++] = ResolvedBlendFrame{static_cast<int32_t>(frame), std::min(weight, 1.0f)};
    vertices += shape.vertexCount;
  };
  const int32_t channels = std::min<int32_t>(blendCount, static_cast<int32_t>(data.channels.size()));
  for (int32_t c = 0; c < channels; ++c) {
    const float w = weights[c];
    if (!(w > kBlendShapeWeightEpsilon)) continue;
    const MeshBlendShapeChannel& channel = data.channels[static_cast<size_t>(c)];
    // Held in 64 bits so that f + k cannot overflow on bad stored values before it is compared.
    const int64_t f = channel.frameIndex, k = channel.frameCount;
    // A channel naming frames the data does not hold is skipped whole.
    if (f < 0 || k < 1 || f + k > static_cast<int64_t>(data.shapes.size()) ||
        f + k > static_cast<int64_t>(data.fullWeights.size()))
      continue;
    const float* full = data.fullWeights.data();
    // With a full weight of 100, w = 25 applies the first frame at 0.25. A single-frame channel at
    // w = 150 gives 1.5, which `apply` cuts to 1.
    if (w < full[f] || k == 1) {
      apply(f, w / full[f]);
      continue;
    }
    // Stops at the pair of frames around w. With full weights {50, 100}, w = 75 leaves j at 0, and
    // w = 120 moves it to 1, the last frame.
    int64_t j = 0;
    while (j < k - 1 && full[f + 1 + j] < w) ++j;
    const int64_t lower = f + j;
    if (j == k - 1) {
      // Past the last frame's full weight there is no upper frame: the last frame applies fully.
      apply(lower, 1.0f);
      continue;
    }
    const float span = full[lower + 1] - full[lower];
    // For {50, 100} and w = 75, t is 25 / 50 = 0.5. Two frames with equal full weights have no
    // span to divide by, so the upper one is taken whole.
    const float t = span > 0 ? (w - full[lower]) / span : 1.0f;
    // At w = 100 the lower weight is 0 and `apply` drops it, so a weight exactly on a frame yields
    // one entry, not two.
    apply(lower, 1.0f - t);
    apply(lower + 1, t);
  }
  return vertices;
}

// The record must have been allocated with this frame count and the vertex total that
// ResolveBlendShapeFrames returned. Vertices are laid end to end: frames of 10 and 5 vertices
// start at 0 and 10.
void CopyBlendShapeFrames(const BlendShapeData& data, const ResolvedBlendFrame* frames, int32_t count, SkinMeshInfo& info) {
  uint32_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const MeshBlendShape& shape = data.shapes[static_cast<size_t>(frames[i].shape)];
    info.blendFrames[i] = SkinBlendFrame{at, shape.vertexCount, frames[i].weight, shape.hasNormals, shape.hasTangents};
    if (shape.vertexCount != 0)
      std::memcpy(static_cast<void*>(info.blendVertices + at), data.vertices.data() + shape.firstVertex,
                  sizeof(BlendShapeVertex) * shape.vertexCount);
    at += shape.vertexCount;
  }
  info.blendFrameCount = count;
}

// Every check that can fail comes before AllocateSkinMeshInfo, so a null return leaves no record
// behind to free.
SkinMeshInfo* MakeSkinMeshInfo(Mesh& mesh, const SkinRequest& request) {
  const VertexData& vertices = mesh.GetVertexData();
  const uint32_t vertexCount = vertices.GetVertexCount();
  const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
  const StreamInfo& stream = vertices.GetStream(0);
  if (vertexCount == 0 || vertices.GetDataPtr() == nullptr || position.dimension < 3 || position.stream != 0 ||
      position.offset != 0 || position.format != kChannelFormatFloat || stream.stride < 12)
    return nullptr;
  const bool bones = request.boneCount > 0;
  const void* influences = bones ? mesh.GetSkinData(request.bonesPerVertex) : nullptr;
  // The kernels trust every influence to name one of the matrices.
  if (bones && (influences == nullptr || !mesh.ValidateBoneIndices(static_cast<uint32_t>(request.boneCount)))) return nullptr;

  const BlendShapeData& shapes = mesh.m_Shapes;
  const int32_t blendCount = std::max(request.blendCount, 0);
  // At most two frames per channel.
  dynamic_array<ResolvedBlendFrame> frames(kMemTempAlloc);
  // The entries are left unset; ResolveBlendShapeFrames fills the first frameCount of them and
  // only those are read.
  frames.resize_uninitialized(static_cast<size_t>(2 * blendCount));
  int32_t frameCount = 0;
  const uint32_t blendVertices =
      blendCount > 0 ? ResolveBlendShapeFrames(shapes, request.blendWeights, blendCount, frames.data(), frameCount) : 0;

  // The block cannot grow later, which is why the frames are resolved before it is allocated.
  SkinMeshInfo* info = AllocateSkinMeshInfo(bones ? request.boneCount : 0, blendCount, frameCount, blendVertices);
  if (bones) {
    info->bonesPerVertex = request.bonesPerVertex;
    info->boneInfluences = influences;
    if (request.skinMatrices != nullptr)
      std::memcpy(static_cast<void*>(info->boneMatrices), request.skinMatrices, sizeof(Matrix4x4f) * request.boneCount);
  }
  if (blendCount > 0) std::memcpy(info->blendWeights, request.blendWeights, sizeof(float) * blendCount);
  CopyBlendShapeFrames(shapes, frames.data(), frameCount, *info);
  info->vertexCount = static_cast<int32_t>(vertexCount);
  // Points into the mesh's vertex buffer instead of copying it. That buffer has to stay alive
  // until the deformation has run.
  info->source = vertices.GetDataPtr() + stream.offset;
  info->sourceStride = info->destinationStride = stream.stride;
  // A normal or tangent is deformed only where it is three (four) floats inside the first stream.
  auto inStream = [&](int channel, int dimension) {
    const ChannelInfo& c = vertices.GetChannel(channel);
    // The last test keeps the whole value inside the vertex: a tangent at offset 24 ends at 40 and
    // fits a 40-byte stride, one at 28 would end at 44 and is left out.
    return c.dimension >= dimension && c.stream == 0 && c.format == kChannelFormatFloat &&
           c.offset + 4u * dimension <= stream.stride;
  };
  info->hasNormals = inStream(kShaderChannelNormal, 3);
  // An offset of 0 also stands for a missing channel and is where the position lies, so the flag
  // must be tested before the offset is used.
  info->normalOffset = info->hasNormals ? vertices.GetChannel(kShaderChannelNormal).offset : 0;
  info->hasTangents = inStream(kShaderChannelTangent, 4);
  info->tangentOffset = info->hasTangents ? vertices.GetChannel(kShaderChannelTangent).offset : 0;
  return info;
}

void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination) {
  const size_t stride = static_cast<size_t>(info.sourceStride);
  const uint32_t vertexCount = static_cast<uint32_t>(info.vertexCount);
  // Frames list only some vertices by index, so the full copy supplies the others and the base
  // that the offsets are added to.
  std::memcpy(destination, info.source, stride * vertexCount);
  for (int32_t f = 0; f < info.blendFrameCount; ++f) {
    const SkinBlendFrame& frame = info.blendFrames[f];
    const bool normals = info.hasNormals && frame.hasNormals;
    // Tangents need normals here too, matching SkinVertexStream, which does not skin a tangent
    // without a normal.
    const bool tangents = info.hasNormals && info.hasTangents && frame.hasNormals && frame.hasTangents;
    for (uint32_t i = 0; i < frame.vertexCount; ++i) {
      const BlendShapeVertex& shapeVertex = info.blendVertices[frame.firstVertex + i];
      // The index comes from mesh data, and one past the last vertex would write outside the
      // destination.
      if (shapeVertex.index >= vertexCount) continue;
      uint8_t* vertex = destination + static_cast<size_t>(shapeVertex.index) * stride;
      AddScaled(vertex, shapeVertex.vertex, frame.weight);
      if (normals) AddScaled(vertex + info.normalOffset, shapeVertex.normal, frame.weight);
      if (tangents) AddScaled(vertex + info.tangentOffset, shapeVertex.tangent, frame.weight);
    }
  }
}

// Blend shapes are applied before bones because their offsets belong to the unskinned mesh. A
// mapped destination replaces one set earlier, and the early returns leave vertexBytesWritten as
// it was.
void DeformSkinnedMesh(SkinMeshInfo& info) {
  // The matrices may still be being written until this fence is reached, so nothing below may read
  // them sooner.
  if (IsFenceArmed(info.skinMatricesFence)) SyncFence(info.skinMatricesFence);
  const size_t bytes = static_cast<size_t>(info.sourceStride) * static_cast<size_t>(std::max(info.vertexCount, 0));
  if (info.mapped.vertexData != nullptr) {
    // A mapping smaller than the vertices is never written past.
    if (info.mapped.vertexCapacity < bytes) return;
    info.destination = info.mapped.vertexData;
  }
  if (info.destination == nullptr || info.source == nullptr || bytes == 0) return;
  assert(info.sourceStride == info.destinationStride);
  uint8_t* destination = static_cast<uint8_t*>(info.destination);
  const bool bones = info.boneCount > 0 && info.boneInfluences != nullptr;
  if (!bones && info.blendFrameCount == 0) {
    std::memcpy(destination, info.source, bytes);
  } else if (info.blendFrameCount == 0) {
    SkinVertexStream(info, info.source, destination, static_cast<size_t>(info.vertexCount));
  } else if (!bones) {
    ApplyBlendShapes(info, destination);
  } else {
    // SkinVertexStream may copy its source whole with memcpy, which forbids overlap, so blending
    // in the destination and skinning it in place will not do.
    uint8_t* blended = static_cast<uint8_t*>(AllocateWithLabel(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    ApplyBlendShapes(info, blended);
    SkinVertexStream(info, blended, destination, static_cast<size_t>(info.vertexCount));
    FreeWithLabel(blended, kMemTempAlloc);
  }
  if (info.mapped.vertexData != nullptr) info.mapped.vertexBytesWritten = static_cast<uint32_t>(bytes);
}

// The job data is a member of the record it points to, so neither may be used after the free. With
// freeAfterJob false, the record stays with whoever made it.
void DeformSkinnedMeshJob(void* geometryJobData) {
  auto* job = static_cast<GeometryJobData*>(geometryJobData);
  auto* info = static_cast<SkinMeshInfo*>(job->userData);
  DeformSkinnedMesh(*info);
  if (info->freeAfterJob) FreeSkinMeshInfo(info);
}
