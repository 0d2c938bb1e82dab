// The skinned mesh renderer on the recording device: its stored layout as an independent Python writer
// lays it out (both byte orders, and the former name of its mesh field), through every reader; blend-shape
// weights with the out-of-bounds report; the transform type of a mirrored root; bounds from the bones;
// the frame's deformation into its own vertex buffer, drawn in place of the mesh's first stream; the
// bones per vertex the quality level gives; and a failed skin, which keeps the previous vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Camera/FixtureWriter.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Meshes/MeshTestDevice.h"
#include "Meshes/SkinnedMeshTestSupport.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/SkinDeformation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

using namespace camera_test;
using layout_test::ObjectBytes;
using layout_test::ReadObject;

namespace {

using skin_test::BuildSkinnedMesh;
using skin_test::SkinnedMeshSpec;
using skin_test::TranslationMatrix;

// Binds channel c to itself for each set bit c among the low eight: a mask of 5 would bind
// channels 0 and 2. The tests here pass 1, which binds channel 0 alone.
ChannelAssigns PassChannels(uint32_t mask) {
  ChannelAssigns channels;
  for (int c = 0; c < 8; ++c)
    if ((mask >> c & 1) != 0) channels.Bind(c, c);
  return channels;
}

// Gives each test an empty world and a recording device installed as the current one. The device
// is shared between tests, so it is reset first, and the device that was current before is put
// back at the end.
class SkinnedMeshRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    device.Reset();
    SetGfxDevice(&device);
    BuildRenderingMessageTable([] { SkinnedMeshRenderer::InitializeClass(); });
    world = std::make_unique<World>();
  }
  void TearDown() override {
    // The world goes first, so the renderers are gone before the meshes they use. The meshes
    // follow, newest first, and the previous device returns last, so that all of this destruction
    // still runs with the recording device current.
    world.reset();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroySingleObject(*it);
    SetGfxDevice(previous);
  }

  // Two bones 1 apart on x; vertices 0-2 follow bone 0, 3-5 bone 1. Bind poses undo the bones' rest places.
  Mesh& MakeMesh() {
    // The mesh is listed in objects, which TearDown destroys. A test that destroys it earlier has
    // to take it off that list itself.
    Mesh* mesh = NewRegisteredObject<Mesh>();
    objects.push_back(mesh);
    SkinnedMeshSpec spec;
    spec.positions = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}};
    for (int v = 0; v < 6; ++v) spec.influences.push_back(BoneInfluence{{1, 0, 0, 0}, {v < 3 ? 0 : 1, 0, 0, 0}});
    // Bone 1 rests at x = 1, so its bind pose moves by -1. Vertex 3 at (1, 0, 0) becomes (0, 0, 0)
    // relative to the bone, and the resting bone carries it back to (1, 0, 0).
    spec.bindPoses = {TranslationMatrix(0, 0, 0), TranslationMatrix(-1, 0, 0)};
    BuildSkinnedMesh(*mesh, spec);
    mesh->RecalculateBounds();
    mesh->AfterLoad(0);
    return *mesh;
  }
  struct Rig {
    SkinnedMeshRenderer* renderer;
    Transform* root;
    Transform* bones[2];
  };
  Rig MakeRig(Mesh& mesh) {
    Rig rig;
    GameObject& body = world->Make("body");
    rig.root = body.GetTransform();
    for (int b = 0; b < 2; ++b) {
      GameObject& bone = world->Make(b == 0 ? "bone0" : "bone1");
      rig.bones[b] = bone.GetTransform();
      rig.bones[b]->SetParent(rig.root, false);
      rig.bones[b]->SetLocalPosition(Vector3f(static_cast<float>(b), 0, 0));
    }
    rig.renderer = &world->Add<SkinnedMeshRenderer>(body);
    // The order of these ids has to match the bone indices in the influences and the order of the
    // bind poses: entry 0 moves vertices 0-2, entry 1 moves vertices 3-5.
    const int32_t ids[2] = {rig.bones[0]->GetInstanceID(), rig.bones[1]->GetInstanceID()};
    rig.renderer->SetBones(ids, 2);
    rig.renderer->SetQuality(1);
    rig.renderer->SetMesh(mesh.GetInstanceID());
    return rig;
  }
  // Reads the buffer as tightly packed positions of 12 bytes each, which holds for MakeMesh's
  // vertices because they have neither normals nor tangents. With more attributes in the stream
  // the results would be meaningless.
  static std::vector<Vector3f> Positions(const GfxBuffer* buffer) {
    const std::vector<uint8_t> bytes = mesh_test::CapturingDevice::Bytes(buffer);
    std::vector<Vector3f> out(bytes.size() / 12);
    std::memcpy(out.data(), bytes.data(), out.size() * 12);
    return out;
  }

  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = nullptr;
  std::unique_ptr<World> world;
  std::vector<Object*> objects;
};

// Loads the Python writer's bytes through the plain, the byte-swapping and the type-tree reader,
// and writes each loaded object out again. The output is compared with the little-endian bytes in
// each case, whichever order was read.
TEST_F(SkinnedMeshRendererTest, StoredBytesMatchTheIndependentWriterThroughEveryReader) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::map<int, std::vector<uint8_t>> little = RunFixtureWriter("skinned_mesh_renderer_fixture_writer.py", "<", "Meshes");
  std::map<int, std::vector<uint8_t>> big = RunFixtureWriter("skinned_mesh_renderer_fixture_writer.py", ">", "Meshes");
  ASSERT_EQ(little.count(kClassIDSkinnedMeshRenderer), 1u) << "the Python writer did not run";
  const std::vector<uint8_t>& expected = little[kClassIDSkinnedMeshRenderer];
  // The byte comparison alone would also pass if reading and writing mixed up two fields in the
  // same way, so the values are checked by name too. The size checks are ASSERTs because the lines
  // after them index into the lists.
  auto checkValues = [](const SkinnedMeshRenderer& loaded, const char* how) {
    SCOPED_TRACE(how);
    EXPECT_EQ(loaded.GetQuality(), 2);
    EXPECT_TRUE(loaded.GetUpdateWhenOffscreen());
    EXPECT_EQ(loaded.GetMeshID(), 77);
    ASSERT_EQ(loaded.GetBoneCount(), 3u);
    EXPECT_EQ(loaded.GetBone(2), 13);
    ASSERT_EQ(loaded.GetBlendShapeWeights().size(), 2u);
    EXPECT_EQ(loaded.GetBlendShapeWeights()[1], 25.0f);
    EXPECT_EQ(loaded.GetRootBone(), 12);
    EXPECT_EQ(loaded.GetStoredAABB(), AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    EXPECT_FALSE(loaded.IsAABBDirty());
    EXPECT_EQ(loaded.GetMaterial(1), 4322);
    EXPECT_EQ(loaded.GetSortingOrder(), -3);
  };
  // Blocks of 8 bytes split the object over many blocks, so the reader has to cross block borders.
  for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
    SkinnedMeshRenderer loaded(kMemBaseObject, CreationMode::Register);
    const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, loaded, blockSize);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, expected.size());
    EXPECT_EQ(ObjectBytes(loaded), expected) << "streamed, blocks of " << blockSize;
    checkValues(loaded, "streamed");
  }
  SkinnedMeshRenderer swapped(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[kClassIDSkinnedMeshRenderer], swapped, 12).failed);
  EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";
  checkValues(swapped, "byte-swapped");

  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &swapped, static_cast<int32_t>(sizeof(SkinnedMeshRenderer)));
  swapped.VirtualTransfer(generator);
  // Read with the current tree, and with the tree of data that still named the mesh "m_LodMesh".
  for (const char* meshName : {"m_Mesh", "m_LodMesh"}) {
    // Both names are matched, so the pass finds the node whichever name the previous pass left on
    // it. In the first pass the name stays as it was generated.
    for (size_t i = 0; i < tree.Nodes().size(); ++i) {
      const TypeTreeIterator node(&tree, i);
      if (std::strcmp(node.Name(), "m_Mesh") == 0 || std::strcmp(node.Name(), "m_LodMesh") == 0) tree.SetName(node, meshName);
    }
    for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianess)}) {
      const std::vector<uint8_t>& stored = flags == 0 ? expected : big[kClassIDSkinnedMeshRenderer];
      // Made by the class's factory: the former names are looked up under its registered name.
      Object* produced = ProduceObject(kClassIDSkinnedMeshRenderer, 0, kMemBaseObject, CreationMode::Register);
      ASSERT_NE(produced, nullptr);
      SkinnedMeshRenderer& matched = static_cast<SkinnedMeshRenderer&>(*produced);
      serialize_test::BufferBlocks blocks(stored, 16);
      TypeTreeMatchingReader reader;
      reader.Init(tree.Root(), 0, static_cast<int64_t>(stored.size()), flags, matched.GetMemoryLabel())
          .InitRead(blocks.Cache(), 0, stored.size());
      matched.VirtualTransfer(reader);
      reader.GetCachedReader().End();
      EXPECT_FALSE(reader.DidFail());
      EXPECT_EQ(ObjectBytes(matched), expected) << "type tree with " << meshName << ", flags " << flags;
      checkValues(matched, meshName);
      DestroySingleObject(produced);
    }
  }
}

// The weight list starts empty and grows on the first valid write to one entry per channel, with
// the others at zero. With three channels, writing index 3 logs an error and leaves the list
// empty; reading index 7 just gives 0.
TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsGrowToTheChannelsAndAnIndexPastThemIsReported) {
  Mesh& mesh = MakeMesh();
  mesh.m_Shapes.channels.resize_initialized(3);
  Rig rig = MakeRig(mesh);
  rig.renderer->UpdateCachedMesh();
  ASSERT_EQ(rig.renderer->GetBlendShapeChannelCount(), 3u);
  {
    LogCapture log;
    rig.renderer->SetBlendShapeWeight(3, 50);
    EXPECT_EQ(log.LevelOf("Array index (3) is out of bounds (size=3)"), kConsoleLevelError);
    EXPECT_TRUE(rig.renderer->GetBlendShapeWeights().empty()) << "nothing changes";
  }
  rig.renderer->SetBlendShapeWeight(1, 50);
  ASSERT_EQ(rig.renderer->GetBlendShapeWeights().size(), 3u);
  EXPECT_EQ(rig.renderer->GetBlendShapeWeight(0), 0.0f);
  EXPECT_EQ(rig.renderer->GetBlendShapeWeight(1), 50.0f);
  EXPECT_EQ(rig.renderer->GetBlendShapeWeight(7), 0.0f);
}

// The root's scale (-2, 1, 3) is both mirrored and non-uniform, yet one bone per vertex gives 4,
// the negative scale bit alone. Two and four bones add the renormalising bit: 4 + 2 = 6.
TEST_F(SkinnedMeshRendererTest, AMirroredRootKeepsOnlyTheNegativeScaleBitPlusRenormalisingForSeveralBones) {
  Mesh& mesh = MakeMesh();
  Rig rig = MakeRig(mesh);
  rig.root->SetLocalScale(Vector3f(-2, 1, 3));
  struct Case {
    int32_t quality;
    uint32_t type;
  };
  for (const Case& c : {Case{1, 4u}, Case{2, 6u}, Case{4, 6u}}) {
    rig.renderer->SetQuality(c.quality);
    // Without this the transform info of the previous quality could be kept. The box is not looked
    // at; GetWorldAABB is called because it brings the transform info up to date.
    rig.renderer->SetTransformDirty();
    AABB box;
    rig.renderer->GetWorldAABB(box);
    EXPECT_EQ(rig.renderer->GetTransformInfo().transformType, c.type) << c.quality;
  }
}

TEST_F(SkinnedMeshRendererTest, BoundsComeFromTheBonesAndFollowThemWhenUpdatedOffscreen) {
  Mesh& mesh = MakeMesh();
  Rig rig = MakeRig(mesh);
  rig.root->SetPosition(Vector3f(10, 0, 0));
  AABB world;
  rig.renderer->GetWorldAABB(world);
  // Rest pose: the vertices span x 0..1, y 0..1, z 0..1 around the root.
  EXPECT_EQ(rig.renderer->GetStoredAABB(), AABB(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f)));
  // The stored box is relative to the root, so the root's x of 10 moves the centre from 0.5 to
  // 10.5 and leaves the extents alone.
  EXPECT_EQ(world, AABB(Vector3f(10.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f)));
  EXPECT_FALSE(rig.renderer->IsAABBDirty());

  // Moving a bone changes nothing until the stored bounds are dirty, unless updated offscreen.
  rig.bones[1]->SetLocalPosition(Vector3f(3, 0, 0));
  // Marking the transform dirty does not mark the stored bounds dirty, so the next call still
  // answers from the old box.
  rig.renderer->SetTransformDirty();
  rig.renderer->GetWorldAABB(world);
  EXPECT_EQ(world, AABB(Vector3f(10.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f)));
  rig.renderer->SetUpdateWhenOffscreen(true);
  rig.renderer->SetTransformDirty();
  rig.renderer->GetWorldAABB(world);
  // Bone 1 at x = 3 carries vertices 3-5 to x = 3, so the box spans 0 to 3 in the root's space:
  // centre 1.5, extent 1.5. The root's 10 makes the centre 11.5 in the world.
  EXPECT_EQ(world, AABB(Vector3f(11.5f, 0.5f, 0.5f), Vector3f(1.5f, 0.5f, 0.5f)));
  AABB local;
  rig.renderer->GetLocalAABB(local);
  EXPECT_EQ(local, AABB(Vector3f(1.5f, 0.5f, 0.5f), Vector3f(1.5f, 0.5f, 0.5f)));
}

// A renderer without bones cannot get bounds from a mesh skinned to two. The stored box must then
// be zero and stay dirty, since a cleared flag would keep the zero box after the bones are set.
TEST_F(SkinnedMeshRendererTest, FailingBoundsLeaveThemZeroAndDirtyForTheNextTry) {
  Mesh& mesh = MakeMesh();
  Rig rig = MakeRig(mesh);
  rig.renderer->SetBones(nullptr, 0);
  AABB world;
  rig.renderer->GetWorldAABB(world);
  EXPECT_EQ(rig.renderer->GetStoredAABB(), AABB::zero);
  EXPECT_TRUE(rig.renderer->IsAABBDirty());
}

// Follows one renderer through a frame: becoming visible enters it in the count, the update starts
// its geometry job, ending the job makes the vertices readable, and drawing binds the skinned
// buffer as stream 0.
TEST_F(SkinnedMeshRendererTest, AVisibleRendererIsDeformedByAGeometryJobAndDrawnInPlaceOfTheFirstStream) {
  Mesh& mesh = MakeMesh();
  Rig rig = MakeRig(mesh);
  EXPECT_EQ(SkinnedMeshRenderer::GetVisibleSkinnedCount(), 0u);
  rig.renderer->OnBecameVisible();
  EXPECT_EQ(SkinnedMeshRenderer::GetVisibleSkinnedCount(), 1u);
  EXPECT_TRUE(rig.renderer->NeedsSkinning());
  // Bone 1 rises by 2 in y from its rest place, so vertex 3 goes from (1, 0, 0) to (1, 2, 0) and
  // vertex 4 to (1, 3, 0), while vertices 0-2 stay.
  rig.bones[1]->SetLocalPosition(Vector3f(1, 2, 0));
  rig.root->SetPosition(Vector3f(5, 0, 0));  // skinned in the root's space: its place is the world matrix
  SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
  EXPECT_FALSE(rig.renderer->NeedsSkinning());
  EXPECT_NE(rig.renderer->GetGeometryJobHandle(), 0u);
  // The job writes the vertex buffer, so it has to be ended before the buffer is read below.
  rig.renderer->EndSkinGeometryJob();
  EXPECT_EQ(rig.renderer->GetGeometryJobHandle(), 0u);
  GfxBuffer* skinned = rig.renderer->GetSkinnedVertexBuffer();
  ASSERT_NE(skinned, nullptr);
  EXPECT_EQ(skinned->GetUsageMode(), 1);
  const std::vector<Vector3f> expected = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 0}, {1, 3, 0}, {1, 2, 1}};
  EXPECT_EQ(Positions(skinned), expected);

  device.draws.clear();
  ChannelAssigns positions = PassChannels(1);
  rig.renderer->Render(0, &positions);
  ASSERT_EQ(device.draws.size(), 1u);
  ASSERT_GE(device.draws[0].streams.size(), 1u);
  EXPECT_EQ(device.draws[0].streams[0].buffer, skinned);
  EXPECT_EQ(device.draws[0].range.indexCount, 6u);

  rig.renderer->OnBecameInvisible();
  EXPECT_EQ(SkinnedMeshRenderer::GetVisibleSkinnedCount(), 0u);
}

// A good skin comes first, so there are vertices to keep. The bone is then moved far away, so that
// a skin that ran in spite of the mismatch would change the buffer and be noticed.
TEST_F(SkinnedMeshRendererTest, AFailedSkinKeepsThePreviousVerticesAndReportsItsBones) {
  Mesh& mesh = MakeMesh();
  Rig rig = MakeRig(mesh);
  ASSERT_TRUE(rig.renderer->SkinNow());
  rig.renderer->EndSkinGeometryJob();
  const std::vector<Vector3f> before = Positions(rig.renderer->GetSkinnedVertexBuffer());
  // One bind pose fewer: bone 1 is named by influences but has none.
  mesh.GetWritableSharedData().m_BindPose.resize_uninitialized(1);
  rig.bones[1]->SetLocalPosition(Vector3f(7, 7, 7));
  LogCapture log;
  rig.renderer->OnBecameVisible();
  SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
  rig.renderer->EndSkinGeometryJob();
  EXPECT_EQ(log.LevelOf("Bone influences do not match bones."), kConsoleLevelError);
  EXPECT_EQ(Positions(rig.renderer->GetSkinnedVertexBuffer()), before);
  EXPECT_FALSE(rig.renderer->SkinNow());
}

// At quality 0 the renderer takes its bones per vertex from the current quality level, and the
// influences must be the mesh's data for that same number. A quality of its own wins: 2 holds
// although the level was last set to 4.
TEST_F(SkinnedMeshRendererTest, QualityZeroFollowsTheQualityLevelsBlendWeights) {
  Mesh& mesh = MakeMesh();
  Rig rig = MakeRig(mesh);
  QualitySettings settings(kMemBaseObject, CreationMode::Register);
  settings.Reset();
  ASSERT_GT(settings.GetQualitySettingsCount(), 0);
  SetManagerInContext(kManagerSlotQualitySettings, &settings);
  QualitySetting& level = settings.m_QualitySettings[static_cast<size_t>(settings.m_CurrentQuality)];
  rig.renderer->SetQuality(0);
  for (int32_t weights : {1, 2, 4}) {
    level.blendWeights = weights;
    SkinMeshInfo* info = rig.renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bonesPerVertex, weights);
    EXPECT_EQ(info->boneInfluences, mesh.GetSkinData(weights));
    // The prepared info belongs to the caller, and no job is started for it here, so each one is
    // freed before the next is made.
    FreeSkinMeshInfo(info);
  }
  rig.renderer->SetQuality(2);
  SkinMeshInfo* info = rig.renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->bonesPerVertex, 2);
  FreeSkinMeshInfo(info);
  // The settings object is a local of this test, so it has to leave the manager slot before it
  // goes out of scope.
  SetManagerInContext(kManagerSlotQualitySettings, nullptr);
}

// The bones' transforms are kept between frames: a bone named anew, or destroyed, must be seen at once.
TEST_F(SkinnedMeshRendererTest, ABoneRenamedOrDestroyedAfterAFrameIsNoLongerRead) {
  Mesh& mesh = MakeMesh();
  Rig rig = MakeRig(mesh);
  // This bone is not parented to the rig, so it can be destroyed on its own while the renderer
  // still names it.
  GameObject* loose = CreateGameObjectWithHideFlags("loose", false, 0, "Transform", nullptr);
  loose->GetTransform()->SetPosition(Vector3f(4, 0, 0));
  const int32_t withLoose[2] = {rig.bones[0]->GetInstanceID(), loose->GetTransform()->GetInstanceID()};
  const int32_t withRig[2] = {rig.bones[0]->GetInstanceID(), rig.bones[1]->GetInstanceID()};
  Matrix4x4f m[2];
  // Switching between the two lists and back shows that SetBones drops the kept transforms each
  // time. The arrays decay to pointers in the pairs, so both must outlive the loop.
  for (const auto& [ids, x] : {std::pair{withLoose, 4.0f}, std::pair{withRig, 1.0f}, std::pair{withLoose, 4.0f}}) {
    rig.renderer->SetBones(ids, 2);
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(rig.renderer->CalculateBoneMatrices(m, 2));
      // The rig's bone 1 gives x = 1, its plain place, and not 1 - 1 = 0, so the bind pose is not
      // part of these matrices.
      EXPECT_EQ(m[1].GetPosition(), Vector3f(x, 0, 0));
    }
  }
  DestroyGameObjectHierarchy(*loose);
  // A destroyed bone does not make the call fail: its matrix becomes the exact identity, and bone
  // 0 keeps its own place.
  ASSERT_TRUE(rig.renderer->CalculateBoneMatrices(m, 2));
  EXPECT_EQ(0, std::memcmp(m[1].GetPtr(), Matrix4x4f::identity.GetPtr(), sizeof(Matrix4x4f)));
  EXPECT_EQ(m[0].GetPosition(), Vector3f(0, 0, 0));
}

TEST_F(SkinnedMeshRendererTest, ADeletedMeshIsForgottenAndNothingIsDrawn) {
  Mesh& mesh = MakeMesh();
  mesh.m_Shapes.channels.resize_initialized(2);
  Rig rig = MakeRig(mesh);
  rig.renderer->UpdateCachedMesh();
  ASSERT_EQ(rig.renderer->GetMesh(), &mesh);
  ASSERT_EQ(rig.renderer->GetBlendShapeChannelCount(), 2u);
  // The mesh must leave the list before it is destroyed here, or TearDown would destroy it a
  // second time.
  objects.erase(std::find(objects.begin(), objects.end(), &mesh));
  DestroySingleObject(&mesh);
  EXPECT_EQ(rig.renderer->GetMesh(), nullptr);
  EXPECT_EQ(rig.renderer->GetBlendShapeChannelCount(), 0u);
  EXPECT_EQ(rig.renderer->PrepareSkin(0), nullptr);
  device.draws.clear();
  ChannelAssigns channels = PassChannels(1);
  rig.renderer->Render(0, &channels);
  EXPECT_TRUE(device.draws.empty());
}

}  // namespace
