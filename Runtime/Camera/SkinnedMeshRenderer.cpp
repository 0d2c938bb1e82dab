/*
 * Deforms a mesh by its bones and blend shapes, keeps its bounds and hands the result to the draw
 * code. Visibility messages move a renderer in and out of one shared list; UpdateAllSkinnedMeshes
 * walks it, PrepareSkin builds a record per renderer, and StartSkin turns that into a device
 * skinning call or a CPU geometry job. Both fill m_SkinnedVertexBuffer, which Render and
 * AppendDrawRecord put in place of the mesh's first stream, skinning on the spot when the result
 * is stale. Skinned vertices lie in the root bone's position-and-rotation frame, so
 * UpdateTransformInfo has to build the world matrix to match. Renderers with a cloth take a
 * separate path: ScheduleClothSkinning first, then CompleteClothSkinning on the list it returned.
 */
#include "Runtime/Camera/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <limits>

#include "Runtime/Camera/MeshRenderNode.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Geometry/TransformScaleBits.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/SkinningKernels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Utilities/HandleAllocator.h"
#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/SkinDeformation.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"

namespace {

// The renderers to deform this frame: visible, enabled and on an active game object.
IntrusiveList<SkinnedMeshRenderer>& VisibleSkinned() {
  // Built on the first call, so the list does not depend on the order in which static objects are
  // initialised.
  static IntrusiveList<SkinnedMeshRenderer> list;
  return list;
}

// The renderers whose mesh a cloth simulates.
IntrusiveList<SkinnedMeshRenderer>& ClothSkinned() {
  static IntrusiveList<SkinnedMeshRenderer> list;
  return list;
}

// Whether the renderer draws what its cloth wrote (once the cloth step filled its buffer).
bool DrawsClothResult(const SkinnedMeshRenderer& renderer) {
  // While the buffer is still missing this is false, and the draw methods fall back to SkinNow.
  return renderer.GetCloth() != nullptr && renderer.GetSkinnedVertexBuffer() != nullptr;
}


// Bone-matrix arrays for bounds live on the stack up to this many.
constexpr uint32_t kStackBoneMatrices = 31;

// Room for n matrices: 31 still fit the stack array, 32 go to the heap. The data pointer aims into
// the object's own storage, so a copy would point at the original's array.
struct BoneMatrices {
  explicit BoneMatrices(uint32_t n) : heap(kMemTempAlloc) {
    if (n > kStackBoneMatrices) heap.resize_uninitialized(n);
    data = n > kStackBoneMatrices ? heap.data() : stack;
  }
  Matrix4x4f stack[kStackBoneMatrices];
  dynamic_array<Matrix4x4f> heap;
  Matrix4x4f* data;
};

// An ID of 0 gives null without a lookup. The class test has to come before the static_cast;
// classes derived from Transform pass it, whereas ResolveMesh takes the exact Mesh class only.
Transform* ResolveTransform(int32_t instanceID) {
  Object* object = instanceID != 0 ? ResolvePPtr(&instanceID) : nullptr;
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDTransform) ? static_cast<Transform*>(object)
                                                                                            : nullptr;
}

Mesh* ResolveMesh(int32_t instanceID) {
  Object* object = instanceID != 0 ? ResolvePPtr(&instanceID) : nullptr;
  return object != nullptr && object->GetClassID() == kClassIDMesh ? static_cast<Mesh*>(object) : nullptr;
}

// The scale class (0, 1, 2) of a matrix's axes, within tolerance.
uint32_t ScaleTypeOf(const Matrix4x4f& m) {
  // Lengths lose the sign of an axis, so mirroring goes unnoticed here and the caller adds the
  // odd-negative bit itself. Axis lengths (2, 2, 2) count as uniform, (1, 1, 2) as non-uniform and
  // (1, 1, 1) as no scale.
  const float x = Magnitude(m.GetAxis(0)), y = Magnitude(m.GetAxis(1)), z = Magnitude(m.GetAxis(2));
  constexpr float kTolerance = 1e-5f;
  if (std::fabs(x - y) > kTolerance || std::fabs(x - z) > kTolerance) return kNonUniformScaleTransform;
  return std::fabs(x - 1.0f) > kTolerance ? kUniformScaleTransform : kNoScaleTransform;
}

// Turns corners into centre and half size: (0, 0, 0) and (2, 4, 6) give centre (1, 2, 3) and
// extent (1, 2, 3).
AABB ToBox(const Vector3f& minimum, const Vector3f& maximum) {
  return AABB((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f);
}

void SkinnedRendererBecameVisible(Object* receiver, int32_t, MessageData*) { static_cast<SkinnedMeshRenderer*>(receiver)->OnBecameVisible(); }
void SkinnedRendererBecameInvisible(Object* receiver, int32_t, MessageData*) {
  static_cast<SkinnedMeshRenderer*>(receiver)->OnBecameInvisible();
}
void SkinnedRendererMeshDeleted(Object* receiver, int32_t, MessageData*) { static_cast<SkinnedMeshRenderer*>(receiver)->ForgetCachedMesh(); }
// Each preparation reads the mesh afresh: a changed mesh needs nothing here.
void SkinnedRendererMeshModified(Object*, int32_t, MessageData*) {}

// The GPU path needs a pose buffer, the player setting and the device capability together; missing
// settings mean CPU skinning.
bool ShouldUseGPUSkinning(const SkinnedMeshRenderer& renderer) {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  return renderer.GetGPUSkinPoseBuffer() != nullptr && settings != nullptr && settings->gpuSkinning &&
         GetGraphicsCaps().hasGPUSkinning;
}

// The device's skinning writes position, normal and tangent packed one after another: a first stream
// laid out any other way is skinned on the CPU, which keeps its other bytes.
bool HasPackedSkinStream(const Mesh& mesh) {
  const VertexData& data = mesh.GetVertexData();
  const StreamInfo& stream = data.GetStream(0);
  // Any further channel in the first stream, a colour for example, rules the packed layout out at
  // once.
  if ((stream.channelMask & ~((1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent))) != 0)
    return false;
  uint32_t offset = 0;
  // Walks the channels in their packed order and adds up the expected offset. With all three
  // present they must start at 0, 12 and 24 with a stride of 40; without a normal the tangent is
  // expected at 12.
  for (const auto& [channel, dimension] : {std::pair{kShaderChannelVertex, 3}, std::pair{kShaderChannelNormal, 3},
                                          std::pair{kShaderChannelTangent, 4}}) {
    if ((stream.channelMask & (1u << channel)) == 0) continue;
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.stream != 0 || info.offset != offset || info.format != kChannelFormatFloat || info.dimension != dimension)
      return false;
    offset += 4u * static_cast<uint32_t>(dimension);
  }
  // Positions are required, and a stride larger than the sum means padding, which the packed
  // layout does not have.
  return (stream.channelMask & 1u) != 0 && stream.stride == offset;
}

}  // namespace

ORVEX_DEFINE_VIRTUAL_TRANSFERS(SkinnedMeshRenderer)

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabel label, CreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_Bones(label), m_ResolvedBones(label), m_BlendShapeWeights(label), m_SkinnedVertices(label) {}

// The device buffers and the running job are not handled here but in ReleaseBeforeDestroy.
SkinnedMeshRenderer::~SkinnedMeshRenderer() = default;

// The handlers cast the receiver without a check and rely on being registered for this class ID.
void SkinnedMeshRenderer::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDSkinnedMeshRenderer, Messages::kOnBecameVisible, &SkinnedRendererBecameVisible,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDSkinnedMeshRenderer, Messages::kOnBecameInvisible, &SkinnedRendererBecameInvisible,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDSkinnedMeshRenderer, Messages::kOnDidModifyMesh, &SkinnedRendererMeshModified,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDSkinnedMeshRenderer, Messages::kOnDidModifyMeshDelete, &SkinnedRendererMeshDeleted,
                                     kClassIDMesh);
}

void SkinnedMeshRenderer::CleanupClass() {
}

void SkinnedMeshRenderer::AfterLoad(int mode) {
  // The null test keeps a repeated load from creating a second buffer. Without a device it stays
  // null, and ShouldUseGPUSkinning then chooses the CPU.
  if (m_GPUSkinPoseBuffer == nullptr && HasGfxDevice()) m_GPUSkinPoseBuffer = GetGfxDevice().CreateGPUSkinningPoseBuffer();
  Super::AfterLoad(mode);
  UpdateCachedMesh();
  UpdateVisibleSkinnedMembership();
  SetTransformDirty();
}

void SkinnedMeshRenderer::Reset() {
  Super::Reset();
  // 0 means no override: GetBonesPerVertex then asks the quality settings.
  m_Quality = 0;
  m_UpdateWhenOffscreen = false;
  m_AABB = AABB::zero;
}

void SkinnedMeshRenderer::Deactivate(int mode) {
  Super::Deactivate(mode);
  // Leaves the list at once, so that the next UpdateAllSkinnedMeshes does not skin an inactive
  // renderer.
  m_VisibleNode.RemoveFromList();
}

void SkinnedMeshRenderer::ReleaseBeforeDestroy() {
  // Has to come first: a CPU job may still be writing to the vertex buffer deleted below and
  // reading the mesh's data.
  EndSkinGeometryJob();
  m_MeshNode.Clear();
  m_VisibleNode.RemoveFromList();
  m_ClothNode.RemoveFromList();
  m_Cloth = nullptr;
  if (HasGfxDevice()) {
    GfxDevice& device = GetGfxDevice();
    if (m_GPUSkinPoseBuffer != nullptr) device.DeleteGPUSkinningPoseBuffer(m_GPUSkinPoseBuffer);
    if (m_SkinnedVertexBuffer != nullptr) device.DeleteBuffer(m_SkinnedVertexBuffer);
  }
  // Cleared outside the device test, so no pointer is left behind when there is no device any
  // more.
  m_GPUSkinPoseBuffer = nullptr;
  m_SkinnedVertexBuffer = nullptr;
  m_CachedMesh = nullptr;
  Super::ReleaseBeforeDestroy();
}

// Mesh, bones, root.

void SkinnedMeshRenderer::SetMesh(int32_t meshInstanceID) {
  m_Mesh = SkinnedMeshRef(meshInstanceID);
  UpdateCachedMesh();
}

// Resolves the stored reference and, when the mesh differs from the cached one, moves the user
// node and marks scene and transform dirty. Calling it again with the same mesh costs only the
// lookup and the channel count.
void SkinnedMeshRenderer::UpdateCachedMesh() {
  Mesh* mesh = ResolveMesh(m_Mesh.GetInstanceID());
  if (mesh != m_CachedMesh) {
    m_CachedMesh = mesh;
    SetDirtyInScene();
    SetTransformDirty();
    // Leaves the old mesh's user list before joining the new one; with no new mesh the node stays
    // out of any list.
    m_MeshNode.Clear();
    if (mesh != nullptr) mesh->GetObjectUsers().AddUser(m_MeshNode);
  }
  // Read even when the mesh is the same one, because its blend shapes may have changed since.
  m_BlendShapeChannelCount = mesh != nullptr ? static_cast<uint32_t>(mesh->m_Shapes.channels.size()) : 0;
}

// The job works on the mesh's data and must end before the pointer goes. The reference in m_Mesh
// stays, so a later UpdateCachedMesh can resolve it again. A channel count of 0 makes blend
// weights read as 0 and refuses new ones.
void SkinnedMeshRenderer::ForgetCachedMesh() {
  EndSkinGeometryJob();
  m_CachedMesh = nullptr;
  m_BlendShapeChannelCount = 0;
}

// Stores the IDs only; they are resolved when matrices are needed. The order matters, since bone i
// is combined with bind pose i of the mesh. An empty list leaves blend shapes as the only
// deformation in PrepareSkin.
void SkinnedMeshRenderer::SetBones(const int32_t* transformInstanceIDs, uint32_t count) {
  m_Bones.clear();
  for (uint32_t i = 0; i < count; ++i) m_Bones.push_back(BoneRef(transformInstanceIDs[i]));
  // The stored box was derived from the old bones; this makes UpdateTransformInfo derive it again.
  m_DirtyAABB = true;
  SetTransformDirty();
}

void SkinnedMeshRenderer::SetRootBone(int32_t transformInstanceID) {
  m_RootBone = BoneRef(transformInstanceID);
  SetTransformDirty();
  // A root bone ID other than 0 asks for the per-frame update, which is requested there.
  UpdateSceneRegistration();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update) {
  m_UpdateWhenOffscreen = update;
  UpdateSceneRegistration();
}

// The root bone when it resolves, else the placement transform. Callers test the result for null
// and use position zero and no rotation in that case.
Transform* SkinnedMeshRenderer::GetActualRootBone() const {
  if (Transform* root = ResolveTransform(m_RootBone.GetInstanceID())) return root;
  return GetPlacementTransform();
}

int32_t SkinnedMeshRenderer::GetBonesPerVertex() const {
  // The renderer's own value wins: with m_Quality 2 and a quality level of 4, two bones per vertex
  // are used.
  if (m_Quality != 0) return m_Quality;
  const QualitySettings* quality = GetQualitySettingsPtr();
  // Without settings, what a fresh quality level holds.
  return quality != nullptr && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().blendWeights : QualitySetting{}.blendWeights;
}

// Blend shapes.

float SkinnedMeshRenderer::GetBlendShapeWeight(uint32_t index) const {
  // Bounded by both the stored weights and the mesh's channels. With 2 weights stored and 5
  // channels, index 3 reads 0; weights beyond the current mesh's channels are kept but not
  // reported.
  return index < std::min<size_t>(m_BlendShapeWeights.size(), m_BlendShapeChannelCount) ? m_BlendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t index, float value) {
  if (index >= m_BlendShapeChannelCount) {
    ORVEX_LOG_ERROR(FormatString("Array index (%d) is out of bounds (size=%d)", static_cast<int>(index),
                                 static_cast<int>(m_BlendShapeChannelCount)).c_str());
    return;
  }
  // The array grows only when a weight is first set, straight to the full channel count with
  // zeros. It does not shrink for a mesh with fewer channels.
  if (m_BlendShapeWeights.size() < m_BlendShapeChannelCount) m_BlendShapeWeights.resize_initialized(m_BlendShapeChannelCount, 0.0f);
  m_BlendShapeWeights[index] = value;
}

// Matrices and bounds.

Transform* SkinnedMeshRenderer::ResolveBone(uint32_t index) const {
  const int32_t id = m_Bones[index].GetInstanceID();
  if (m_ResolvedBones.size() != m_Bones.size()) m_ResolvedBones.resize_initialized(m_Bones.size(), ResolvedBone{0, 0, nullptr});
  ResolvedBone& cached = m_ResolvedBones[index];
  // A kept pointer counts only while the ID is the same and nothing was erased from the ID's shard
  // since. If 7 erasures were noted and the shard now reports 8, the transform itself may be gone,
  // so it is looked up again; an unrelated erasure costs just that lookup.
  if (cached.transform != nullptr && cached.instanceID == id && cached.shardErasures == ShardErasuresOf(id))
    return cached.transform;
  // Cleared before the lookup, so that each early return below leaves no stale pointer in the
  // entry.
  cached.transform = nullptr;
  uint32_t erasures = 0;
  Object* object = id != 0 ? LookupObjectInMemory(id, erasures) : nullptr;
  // Only an object the map held is kept: one missing may be loaded by the next resolve.
  if (object == nullptr) return ResolveTransform(id);
  if (!IsDerivedFrom(object->GetCachedClassID(), kClassIDTransform)) return nullptr;
  cached = ResolvedBone{id, erasures, static_cast<Transform*>(object)};
  return cached.transform;
}

// Writes n bone-to-world matrices and returns true when at least one bone resolved. With n at 0 or
// above the bone count it returns false and leaves the output untouched.
bool SkinnedMeshRenderer::CalculateBoneMatrices(Matrix4x4f* out, uint32_t n) const {
  // Without bone transforms the matrices would come from an Animator, which is not built.
  if (n < 1 || n > m_Bones.size()) return false;
  bool found = false;
  // Sized before the raw pointer below is taken. ResolveBone then finds the sizes equal and does
  // not resize, which could move the storage under that pointer.
  if (m_ResolvedBones.size() != m_Bones.size()) m_ResolvedBones.resize_initialized(m_Bones.size(), ResolvedBone{0, 0, nullptr});
  const BoneRef* ids = m_Bones.data();
  const ResolvedBone* resolved = m_ResolvedBones.data();
  // Bones are scattered objects, each a few lines away from the last: a run's transforms are resolved
  // and their lines requested first, so that their misses overlap instead of following one another.
  constexpr uint32_t kRun = 16;
  Transform* bones[kRun];
  for (uint32_t first = 0; first < n; first += kRun) {
    // The last run may be short: 40 bones are handled as 16, 16 and 8.
    const uint32_t count = std::min(kRun, n - first);
    for (uint32_t k = 0; k < count; ++k) {
      // The kept transform while its ID and its shard's erasures are unchanged, else a fresh resolve.
      const uint32_t i = first + k;
      const int32_t id = ids[i].GetInstanceID();
      Transform* bone = resolved[i].transform;
      if (bone == nullptr || resolved[i].instanceID != id || resolved[i].shardErasures != ShardErasuresOf(id))
        bone = ResolveBone(i);
      bones[k] = bone;
      if (bone != nullptr) {
        // The flags open the object and the cached matrix closes it.
        const char* at = reinterpret_cast<const char*>(bone);
        __builtin_prefetch(at);
        __builtin_prefetch(at + sizeof(Transform) - sizeof(Matrix4x4f));
        // The matrix at the object's end can straddle two cache lines, so its last byte is
        // requested as well as its first.
        __builtin_prefetch(at + sizeof(Transform) - 1);
      }
    }
    for (uint32_t k = 0; k < count; ++k) {
      if (bones[k] == nullptr) {
        // Callers multiply all n entries, so a missing bone's slot must still hold a valid matrix.
        out[first + k].SetIdentity();
        continue;
      }
      bones[k]->CalculateLocalToWorld(out[first + k]);
      found = true;
    }
  }
  return found;
}

// Builds rootInverse * bone * bind pose, which takes a vertex from mesh space through the bone and
// the world into the root's frame. With a bind pose of x - 1, a bone at x = 5 and a root at x = 3,
// mesh point x = 1 becomes 0, then 5, then 2. The products are formed in place; with fewer than n
// bind poses that factor is left out.
bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out, uint32_t n) const {
  if (!CalculateBoneMatrices(out, n)) return false;
  const Mesh* mesh = m_CachedMesh;
  if (mesh != nullptr && mesh->GetBindPoseCount() >= n)
    MultiplyMatrixArrayWithBase4x4(rootInverse, out, mesh->GetBindPoses(), out, n);
  else
    for (uint32_t i = 0; i < n; ++i) MatrixProduct4x4(rootInverse, out[i], out[i]);
  return true;
}

// Only widens the box passed in, so the caller must start it at +infinity and -infinity. The
// result lies in whatever space the matrices lead to: the world for offscreen updates, the root's
// local space for the stored box.
bool SkinnedMeshRenderer::CalculateBoundsFromBones(const Matrix4x4f* matrices, uint32_t n, Vector3f& minimum,
                                                   Vector3f& maximum) const {
  if (m_CachedMesh == nullptr) return false;
  const dynamic_array<MinMaxAABB>& bounds = m_CachedMesh->GetCachedBoneBounds();
  if (bounds.size() < n) return false;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (uint32_t i = 0; i < n; ++i) {
    const MinMaxAABB& box = bounds[i];
    // An inverted infinite box marks a bone without extent; transforming infinities would spoil
    // the total with NaN.
    if (box.m_Min == Vector3f(kInf, kInf, kInf) || box.m_Max == Vector3f(-kInf, -kInf, -kInf)) continue;
    AABB moved;
    TransformAABB(ToAABB(box), matrices[i], moved);
    minimum = Min(minimum, moved.GetMin());
    maximum = Max(maximum, moved.GetMax());
  }
  return true;
}

// Fills m_TransformInfo with the world matrix, the scale type and the local and world boxes. The
// boxes come either straight from the current bones or from the stored m_AABB, which is kept in
// the root's local space.
void SkinnedMeshRenderer::UpdateTransformInfo() {
  Transform* root = GetActualRootBone();
  Vector3f position(0, 0, 0);
  Quaternionf rotation = Quaternionf::identity();
  uint32_t rootType = 0;
  if (root != nullptr) rootType = root->GetPositionRotationAndScaleBits(position, rotation);
  Matrix4x4f rootTR;
  // Position and rotation without scale: the frame in which PrepareSkin leaves the vertices.
  rootTR.SetTR(position, rotation);
  Matrix4x4f rootLocalToWorld = rootTR;
  if (root != nullptr) root->CalculateLocalToWorld(rootLocalToWorld);

  Mesh* mesh = m_CachedMesh;
  const bool skinned = mesh == nullptr || mesh->HasBoneInfluences();
  uint32_t boundsType = rootType;
  RendererTransformData& info = m_TransformInfo;
  // The bones have already put their scale into skinned vertices, so applying the root's scale
  // here would count it twice. Only the mirroring bit is passed on.
  if (skinned || rootType == 0) {
    info.worldMatrix = rootTR;
    info.transformType = rootType & kOddNegativeScaleTransform;
  } else {
    // Without bone influences nothing has scaled the vertices yet, so the full matrix is used and
    // its scale is classified anew.
    info.worldMatrix = rootLocalToWorld;
    boundsType = ScaleTypeOf(rootLocalToWorld) | (rootType & kOddNegativeScaleTransform);
    info.transformType = boundsType;
  }
  // Blending several bones shortens normals: the device renormalises them.
  if (GetBonesPerVertex() != 1) info.transformType |= kNonUniformScaleTransform;

  constexpr float kInf = std::numeric_limits<float>::infinity();
  const uint32_t bones = mesh != nullptr ? mesh->GetBindPoseCount() : 0;
  // With offscreen updates on, the world box is taken from the bones on each call and m_AABB is
  // left alone. If the bone matrices or the bone bounds are missing, control falls through to the
  // stored box.
  if (mesh != nullptr && mesh->HasBoneInfluences() && m_UpdateWhenOffscreen && bones > 0) {
    BoneMatrices matrices(bones);
    Vector3f minimum(kInf, kInf, kInf), maximum(-kInf, -kInf, -kInf);
    if (CalculateBoneMatrices(matrices.data, bones) && CalculateBoundsFromBones(matrices.data, bones, minimum, maximum)) {
      info.worldAABB = ToBox(minimum, maximum);
      InverseTransformAABB(info.worldAABB, position, rotation, info.localAABB);
      return;
    }
  }
  // The flag is cleared only on success. After a failure the box is zero and the next call tries
  // again, for instance once the bones are loaded.
  if (m_DirtyAABB) {
    if (mesh != nullptr && !mesh->HasBoneInfluences()) {
      m_AABB = mesh->GetLocalAABB();
      m_DirtyAABB = false;
    } else if (mesh != nullptr && bones > 0) {
      BoneMatrices matrices(bones);
      Vector3f minimum(kInf, kInf, kInf), maximum(-kInf, -kInf, -kInf);
      bool ok = CalculateBoneMatrices(matrices.data, bones);
      if (ok) {
        // The full inverse, scale included, because the stored box is multiplied by the root's
        // full matrix further down.
        const Matrix4x4f worldToRoot = root != nullptr ? root->GetWorldToLocalMatrix() : Matrix4x4f::identity;
        for (uint32_t i = 0; i < bones; ++i) MatrixProduct4x4(worldToRoot, matrices.data[i], matrices.data[i]);
        ok = CalculateBoundsFromBones(matrices.data, bones, minimum, maximum);
      }
      if (ok) {
        m_AABB = ToBox(minimum, maximum);
        m_DirtyAABB = false;
      } else {
        m_AABB = AABB::zero;
      }
    } else {
      m_AABB = AABB::zero;
    }
  }
  // Without scale or mirroring the two root matrices agree, and the stored box already is the
  // local one.
  if (boundsType == 0) {
    info.localAABB = m_AABB;
    TransformAABB(m_AABB, rootTR, info.worldAABB);
  } else {
    TransformAABB(m_AABB, rootLocalToWorld, info.worldAABB);
    Matrix4x4f inverseTR;
    inverseTR.SetTRInverse(position, rotation);
    // Cancelling position and rotation leaves just the scale part of the root's matrix. A stored
    // extent of 1 under a root scaled by 2 gives a local extent of 2.
    MatrixProduct4x4(inverseTR, rootLocalToWorld, inverseTR);
    TransformAABB(m_AABB, inverseTR, info.localAABB);
  }
}

// Visibility and registration.

void SkinnedMeshRenderer::OnBecameVisible() {
  // Set before the membership update, which reads it.
  m_Visible = true;
  if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0) SetTransformDirty();
  UpdateVisibleSkinnedMembership();
  // The bones may have moved while the renderer was out of the list, so the next draw skins again
  // unless UpdateAllSkinnedMeshes gets there first.
  m_NeedsSkinning = true;
}

void SkinnedMeshRenderer::OnBecameInvisible() {
  m_Visible = false;
  UpdateVisibleSkinnedMembership();
}

void SkinnedMeshRenderer::UpdateVisibleSkinnedMembership() {
  GameObject* gameObject = GetGameObjectPtr();
  const bool member = m_Visible && GetEnabled() && gameObject != nullptr && gameObject->IsActive();
  // Nothing happens when the list already agrees, so any change of visibility or registration can
  // simply call this.
  if (member == m_VisibleNode.IsInList()) return;
  if (!member) {
    m_VisibleNode.RemoveFromList();
    return;
  }
  // New members go to the front of the list, ahead of those already there.
  IntrusiveList<SkinnedMeshRenderer>& list = VisibleSkinned();
  if (auto* first = list.front())
    m_VisibleNode.InsertBefore(*first);
  else
    list.push_back(m_VisibleNode);
}

void SkinnedMeshRenderer::UpdateSceneRegistration() {
  GameObject* gameObject = GetGameObjectPtr();
  if (GetEnabled() && gameObject != nullptr && gameObject->IsActive() &&
      (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)) {
    // Bounds that follow the bones are refreshed every frame.
    SetPendingUpdate(true);
    SetTransformDirty();
  }
  UpdateVisibleSkinnedMembership();
  Super::UpdateSceneRegistration();
}

uint32_t SkinnedMeshRenderer::GetVisibleSkinnedCount() {
  uint32_t n = 0;
  for (SkinnedMeshRenderer* renderer : VisibleSkinned()) {
    (void)renderer;
    ++n;
  }
  return n;
}

// Skinning.

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(uint32_t flags) {
  // Cleared before the early returns, so a failed preparation does not leave the flag set.
  m_NeedsSkinning = false;
  Mesh* mesh = m_CachedMesh;
  if (mesh == nullptr || mesh->GetSubMeshCount() == 0) return nullptr;
  const uint32_t bindPoses = mesh->GetBindPoseCount();
  const int32_t blendCount = CountBlendWeights(m_BlendShapeWeights.data(), static_cast<uint32_t>(m_BlendShapeWeights.size()),
                                               m_BlendShapeChannelCount);
  bool skin = false;
  bool useGPU = false;
  if (bindPoses > 0) {
    // The deformation uses the vertices' bone indices to address the matrix array, which holds
    // exactly bindPoses entries.
    if (!mesh->ValidateBoneIndices(bindPoses)) {
      ORVEX_LOG_ERROR_OBJECT("Bone influences do not match bones.", GetInstanceID());
      return nullptr;
    }
    // Without bone transforms the bones would come from an Animator, which is not built: blend shapes only.
    skin = mesh->HasBoneInfluences() && !m_Bones.empty();
    // A blend shape with weight forces the CPU path, as does a first stream that is not tightly
    // packed.
    useGPU = skin && (flags & kPrepareAllowGPU) != 0 && blendCount == 0 && ShouldUseGPUSkinning(*this) &&
             HasPackedSkinStream(*mesh);
  }
  m_ChannelMask = mesh->GetAvailableChannels();

  // The skin matrices are built straight into the record.
  const SkinRequest request{nullptr, skin ? static_cast<int32_t>(bindPoses) : 0, skin ? GetBonesPerVertex() : 0,
                            m_BlendShapeWeights.data(), blendCount};
  SkinMeshInfo* info = MakeSkinMeshInfo(*mesh, request);
  if (info == nullptr) return nullptr;
  if (skin) {
    Vector3f position(0, 0, 0);
    Quaternionf rotation = Quaternionf::identity();
    // The same position and rotation as the world matrix in UpdateTransformInfo. If the two
    // differed, the drawn mesh would be displaced from its bones.
    if (Transform* root = GetActualRootBone()) root->GetPositionAndRotation(position, rotation);
    Matrix4x4f rootInverse;
    rootInverse.SetTRInverse(position, rotation);
    if (!CalculateSkinMatrices(rootInverse, info->boneMatrices, bindPoses)) {
      // Until it is returned the record belongs to this method, so the failure path has to free
      // it.
      FreeSkinMeshInfo(info);
      return nullptr;
    }
  }
  info->useGPU = useGPU;

  if ((flags & kPrepareKeepVertexBuffer) == 0 && HasGfxDevice()) {
    GfxDevice& device = GetGfxDevice();
    if (m_SkinnedVertexBuffer == nullptr) m_SkinnedVertexBuffer = device.CreateVertexBuffer();
    if (m_SkinnedVertexBuffer != nullptr) {
      const int mode = useGPU ? 3 : device.GetRenderer() == 0 ? 2 : 1;
      // Widened before the multiplication, so that a large mesh cannot overflow 32 bits. 1000
      // vertices of 40 bytes need 40000.
      const uint64_t bytes = static_cast<uint64_t>(info->sourceStride) * static_cast<uint64_t>(info->vertexCount);
      // The buffer is set up again only when its usage or size changes, and without contents,
      // since the skinning fills it.
      if (m_SkinnedVertexBuffer->GetUsageMode() != mode || m_SkinnedVertexBuffer->GetSize() != bytes)
        device.UpdateBuffer(m_SkinnedVertexBuffer, mode, 0, static_cast<size_t>(bytes), nullptr, 0);
    }
  }
  // The GPU writes directly to the vertex buffer, so no CPU destination is needed.
  if (useGPU) return info;
  if ((flags & kPrepareCPUVertices) != 0) {
    m_SkinnedVertices.resize_uninitialized(static_cast<size_t>(info->sourceStride) * static_cast<size_t>(info->vertexCount));
    // The vertices go to memory the renderer owns and so outlive the record. The stride is copied
    // for the same reason: CompleteClothSkinning needs it after the record is freed.
    info->destination = m_SkinnedVertices.data();
    m_SkinnedStride = info->destinationStride;
  }
  return info;
}

// Finishes the running CPU deformation and gives its handle back. A handle of 0 means there is
// none, so repeated calls do nothing.
void SkinnedMeshRenderer::EndSkinGeometryJob() {
  if (m_GeometryJobHandle == 0) return;
  // The handle came from the device's allocator, which every user of its job table shares.
  if (HasGfxDevice()) {
    GfxDevice& device = GetGfxDevice();
    device.EndGeometryJob(m_GeometryJobHandle);
    HandleAllocator& handles = device.GetGeometryJobHandles();
    if (handles.IsValid(m_GeometryJobHandle)) handles.Free(m_GeometryJobHandle);
  }
  m_GeometryJobHandle = 0;
}

// Takes over the record: it is freed here on the GPU path and on failure, otherwise it stays with
// the job. Returns whether skinning was started.
bool SkinnedMeshRenderer::StartSkin(SkinMeshInfo* info, bool lastGPUSkin) {
  // The previous job writes to the same vertex buffer and must be done before new work targets it.
  EndSkinGeometryJob();
  GfxDevice& device = GetGfxDevice();
  Mesh* mesh = m_CachedMesh;
  if (info->useGPU) {
    // The matrices have to be complete before they are uploaded to the pose buffer.
    if (IsFenceArmed(info->skinMatricesFence)) SyncFence(info->skinMatricesFence);
    GfxBuffer* skinData = mesh->GetSkinBuffer(info->bonesPerVertex);
    MeshBuffers buffers;
    // Asks for the first stream's channels only, since that is the stream being skinned.
    const uint32_t streamChannels = mesh->GetVertexData().GetStream(0).channelMask;
    const bool ready = skinData != nullptr && m_SkinnedVertexBuffer != nullptr &&
                       mesh->GetMeshBuffers(buffers, streamChannels, nullptr, false) && buffers.streamCount > 0;
    if (ready) {
      device.UpdateSkinPoseBuffer(m_GPUSkinPoseBuffer, info->boneMatrices, info->boneCount);
      device.SkinOnGPU(buffers.streams[0], skinData, m_GPUSkinPoseBuffer, m_SkinnedVertexBuffer, info->vertexCount,
                       info->bonesPerVertex, m_ChannelMask, lastGPUSkin);
    }
    FreeSkinMeshInfo(info);
    return ready;
  }
  if (m_SkinnedVertexBuffer == nullptr) {
    FreeSkinMeshInfo(info);
    return false;
  }
  info->sharedMeshData = mesh->AcquireSharedMeshData();
  // Kept in the member so that EndSkinGeometryJob can wait for this job later.
  m_GeometryJobHandle = device.GetGeometryJobHandles().Allocate();
  GeometryJobData& job = info->job;
  job.jobID = m_GeometryJobHandle;
  job.vertexBuffer = m_SkinnedVertexBuffer;
  job.vertexOffset = 0;
  job.vertexSize = static_cast<uint32_t>(static_cast<uint64_t>(info->sourceStride) * static_cast<uint64_t>(info->vertexCount));
  job.indexBuffer = nullptr;
  // The record lives in the info's block until the job frees it, so the device may keep its address.
  device.AddGeometryJobs(&DeformSkinnedMeshJob, &job, 1);
  return true;
}

// Skins one renderer when a draw finds no current result. It is a batch of its own, so a GPU skin
// is marked as the last one.
bool SkinnedMeshRenderer::SkinNow() {
  if (!HasGfxDevice()) return false;
  const int renderer = GetGfxDevice().GetRenderer();
  // On these two device types the mesh is deformed on the CPU whatever the player setting says.
  const bool allowGPU = renderer != 11 && renderer != 17;
  SkinMeshInfo* info = PrepareSkin(allowGPU ? static_cast<uint32_t>(kPrepareAllowGPU) : 0u);
  if (info == nullptr) return false;
  return StartSkin(info, allowGPU);
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes() {
  IntrusiveList<SkinnedMeshRenderer>& list = VisibleSkinned();
  if (list.empty() || !HasGfxDevice()) return;
  // A CPU deformation starts as soon as it is prepared, so that the workers skin while the rest are
  // prepared; the GPU ones wait for the list's end, where the last of them is known to close the batch.
  dynamic_array<SkinnedMeshRenderer*> gpuRenderers(kMemTempAlloc);
  dynamic_array<SkinMeshInfo*> gpuInfos(kMemTempAlloc);
  for (SkinnedMeshRenderer* renderer : list) {
    // The cloth's step skins these and draws what the cloth wrote.
    if (renderer->m_Cloth != nullptr) continue;
    SkinMeshInfo* info = renderer->PrepareSkin(kPrepareAllowGPU);
    if (info == nullptr) continue;
    info->freeAfterJob = true;
    if (!info->useGPU) {
      renderer->StartSkin(info, false);
      continue;
    }
    // The two arrays run in parallel: entry i of each belongs to the same renderer.
    gpuRenderers.push_back(renderer);
    gpuInfos.push_back(info);
  }
  // Only the final entry carries the closing mark: of three, index 2.
  for (size_t i = 0; i < gpuInfos.size(); ++i) gpuRenderers[i]->StartSkin(gpuInfos[i], i + 1 == gpuInfos.size());
}

// Cloth.

void SkinnedMeshRenderer::SetCloth(Cloth* cloth) {
  // Swapping one cloth for another keeps the node where it is; only null takes it out of the list.
  m_Cloth = cloth;
  if (cloth == nullptr)
    m_ClothNode.RemoveFromList();
  else if (!m_ClothNode.IsInList())
    ClothSkinned().push_back(m_ClothNode);
}

// Deforms each cloth's mesh on the CPU, hands the vertices to physics and lists the renderers in
// out. Without a physics module nothing is skinned or listed.
void SkinnedMeshRenderer::ScheduleClothSkinning(dynamic_array<SkinnedMeshRenderer*>& out) {
  IPhysics* physics = GetIPhysics();
  for (SkinnedMeshRenderer* renderer : ClothSkinned()) {
    if (renderer->m_Cloth == nullptr || physics == nullptr) continue;
    // PrepareSkin may resize the vertex buffer, so a job still writing to it has to end first.
    renderer->EndSkinGeometryJob();
    // GPU skinning is not allowed here, because the cloth needs the vertices in main memory.
    SkinMeshInfo* info = renderer->PrepareSkin(kPrepareCPUVertices);
    if (info == nullptr) continue;
    // On this thread: the cloth reads the vertices right after.
    DeformSkinnedMesh(*info);
    uint8_t* vertices = renderer->m_SkinnedVertices.data();
    // A channel the mesh lacks is passed as null rather than as an offset into other data.
    const void* normals = info->hasNormals ? vertices + info->normalOffset : nullptr;
    const void* tangents = info->hasTangents ? vertices + info->tangentOffset : nullptr;
    const int32_t stride = info->destinationStride;
    // The offsets and stride were read out above, and the vertices belong to the renderer, so the
    // record can go now.
    FreeSkinMeshInfo(info);
    physics->UpdateClothFromSkin(*renderer->m_Cloth, vertices, normals, tangents, stride, false);
    out.push_back(renderer);
  }
}

// Takes the list from ScheduleClothSkinning, derives each renderer's box from its vertex bytes and
// uploads those bytes for drawing.
void SkinnedMeshRenderer::CompleteClothSkinning(const dynamic_array<SkinnedMeshRenderer*>& list) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (SkinnedMeshRenderer* renderer : list) {
    const dynamic_array<uint8_t>& bytes = renderer->m_SkinnedVertices;
    const size_t stride = static_cast<size_t>(renderer->m_SkinnedStride);
    // A zero stride would keep the loop below from advancing, and one shorter than a position
    // would make vertices overlap.
    if (stride < sizeof(Vector3f) || bytes.empty()) continue;
    // The vertices lie in the root bone's frame, as the stored bounds do.
    Vector3f minimum(kInf, kInf, kInf), maximum(-kInf, -kInf, -kInf);
    // Tests that a whole position still fits: 80 bytes with stride 40 are read at 0 and 40.
    for (size_t at = 0; at + sizeof(Vector3f) <= bytes.size(); at += stride) {
      Vector3f v;
      // Copied out because a byte array promises no alignment for a Vector3f.
      std::memcpy(&v, bytes.data() + at, sizeof v);
      minimum = Min(minimum, v);
      maximum = Max(maximum, v);
    }
    renderer->SetStoredAABB(ToBox(minimum, maximum));
    // The new stored box reaches the world box only through the next UpdateTransformInfo.
    renderer->SetTransformDirty();
    if (HasGfxDevice() && renderer->m_SkinnedVertexBuffer != nullptr)
      GetGfxDevice().UpdateBuffer(renderer->m_SkinnedVertexBuffer, renderer->m_SkinnedVertexBuffer->GetUsageMode(), 0,
                                  bytes.size(), bytes.data(), 0);
  }
}

// Drawing.

int32_t SkinnedMeshRenderer::GetMeshKey() const {
  // 0 stands for no mesh.
  return m_CachedMesh != nullptr ? static_cast<int32_t>(m_CachedMesh->GetHandle()) : 0;
}

void SkinnedMeshRenderer::Render(int32_t subsetIndex, const ChannelAssigns* pass) {
  Mesh* mesh = m_CachedMesh;
  if (mesh == nullptr || pass == nullptr) return;
  // A result from UpdateAllSkinnedMeshes or a cloth is used as it is; otherwise the mesh is
  // skinned now, and a failure skips the draw.
  if (!DrawsClothResult(*this) && (m_NeedsSkinning || m_SkinnedVertexBuffer == nullptr) && !SkinNow()) return;
  GfxDevice& device = GetGfxDevice();
  if (const ShaderPropertySheet* properties = GetCustomProperties()) device.SetShaderProperties(*properties);
  // The CPU job may still be filling the vertex buffer that this draw reads.
  EndSkinGeometryJob();
  const ChannelAssigns& channels = *pass;
  MeshBuffers buffers;
  if (!mesh->GetMeshBuffers(buffers, channels.GetSourceMap(), nullptr, false) || buffers.streamCount == 0) return;
  // Only the first stream is replaced by the skinned one; the others, and the indices, still come
  // from the mesh. This works because the skinned buffer keeps the first stream's stride and
  // vertex count.
  buffers.streams[0].buffer = m_SkinnedVertexBuffer;
  DrawMeshBuffersRaw(buffers, *mesh, channels, subsetIndex);
}

// Queues what Render would draw directly and returns the record's index, or -1 without a mesh or
// when skinning fails.
int32_t SkinnedMeshRenderer::AppendDrawRecord(RendererDrawQueue& queue, int32_t list, int32_t index, int32_t tagKey) {
  Mesh* mesh = m_CachedMesh;
  if (mesh == nullptr) return -1;
  // Pending mesh changes are uploaded first, so that skinning and the data acquired below see the
  // current mesh.
  if ((mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)) != 0) mesh->UploadToDevice();
  if (!DrawsClothResult(*this) && (m_NeedsSkinning || m_SkinnedVertexBuffer == nullptr) && !SkinNow()) return -1;
  EndSkinGeometryJob();
  const int32_t node = Renderer::AppendDrawRecord(queue, list, index, tagKey);
  const uint32_t offset = queue.AllocateData(sizeof(MeshRenderNodeData));
  // Fetched by index after both allocations, so growth of the queue's storage in between cannot
  // leave the reference dangling.
  RendererDrawRecord& record = queue.GetRecord(node);
  record.meshKey = static_cast<int32_t>(mesh->GetHandle());
  // Stored as an offset, not an address, so it stays valid if the queue's data block moves.
  record.customDataOffset = static_cast<int32_t>(offset);
  auto* data = reinterpret_cast<MeshRenderNodeData*>(queue.GetData(offset));
  *data = MeshRenderNodeData{mesh->AcquireSharedMeshData(), nullptr, mesh->AcquireSharedMeshRenderingData(), nullptr,
                             GetInstanceID(), m_SkinnedVertexBuffer};
  record.draw = &MeshRenderNodeDraw;
  // There is no combined draw for several of these records; each carries its own skinned vertex
  // buffer.
  record.drawSeveral = nullptr;
  record.cleanup = &MeshRenderNodeCleanup;
  return node;
}
