// GPU skinning by transform feedback on llvmpipe, OpenGL ES 3 (level 2) and desktop core (level 13): for
// each bone method (forced by overriding the capabilities) and one, two and four bones per vertex the
// skinned vertices equal the CPU deformation's; the pose buffer's capacity, the method choice and the
// uniform method's size; the generated program text; one program per key; rasterisation back on after a
// batch; and a request whose program cannot be built, which leaves its destination as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "GfxDevice/GLES/DeviceTestSupport.h"
#include "Meshes/SkinnedMeshTestSupport.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/SkinningGLES.h"
#include "Runtime/GfxDevice/GLES/TranslateTablesGLES.h"
#include "Runtime/Meshes/SkinDeformation.h"

namespace {

using skin_test::BuildSkinnedMesh;
using skin_test::SkinnedMeshSpec;

// The device of a GL level made directly, on a host context of its family.
class SkinningDevice {
 public:
  // The capabilities and the host context are reset before the device is made, so nothing carries
  // over from an earlier test, perhaps of the other GL family. Levels from 6 up ask for a desktop
  // context, lower ones for ES. ok is true only if the device reports exactly the level asked for,
  // since another level would test other code.
  explicit SkinningDevice(int level) {
    GetGraphicsCaps().InitDefaults();
    InstallHostGLESContextHooks(16, 16, level >= 6);
    GetHostGLContext().Destroy();
    InstallGLESBackEndHooks();
    SetPlatformRenderingSelection(3);
    device = static_cast<GfxDeviceGLES*>(CreateRealGfxDevice(level >= 6 ? 17 : 11, false));
    if (device != nullptr) {
      SetGfxDevice(device);
      PrepareGfxDevice(*device);
    }
    ok = device != nullptr && device->GetDeviceLevel() == level;
  }
  ~SkinningDevice() {
    // The device goes first, while its context and hooks still exist. Resetting the capabilities
    // at the end also undoes whatever a test has overridden in them.
    DestroyGfxDevice();
    SetPlatformRenderingSelection(0);
    SetGfxBackEndHooks(GfxBackEndHooks());
    GetHostGLContext().Destroy();
    SetGLESContextHooks(GLESContextHooks());
    GetGraphicsCaps().InitDefaults();
  }
  // An empty vector means that there was no data buffer or that the mapping failed; callers check
  // the size before they read from it.
  std::vector<uint8_t> ReadBack(GfxBuffer* buffer, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    DataBufferGLES* data = static_cast<DrawBufferGLES*>(buffer)->GetDataBuffer();
    if (data == nullptr) return {};
    ApiLayerGLES& api = device->Api();
    const void* mapped = api.MapBufferRange(data->GetName(), kGLBufferArray, 0, bytes, GL_MAP_READ_BIT);
    if (mapped == nullptr) return {};
    std::memcpy(out.data(), mapped, bytes);
    api.UnmapBuffer(data->GetName(), kGLBufferArray);
    return out;
  }

  GfxDeviceGLES* device = nullptr;
  bool ok = false;
};

// Capability overrides that leave exactly one method able to hold the bones.
void ForceMethod(int32_t kind) {
  // Must run after the device exists, whose set-up comes with a reset of the capabilities, and
  // before the pose buffer is filled. The uniform method needs no override because the bones of
  // these tests fit its array.
  GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
  if (kind == kTFMethodUniform) return;
  caps.maxVertexUniformComponents = 40;  // (40 / 4 - 10) / 3 = 0 bones
  // With no room in the uniform array, this flag decides between the two methods left: the uniform
  // buffer if set, otherwise the texture.
  caps.useUniformBuffersForSkinning = kind == kTFMethodUniformBuffer;
}

struct GPUCase {
  int level;
  int32_t method;
  int bonesPerVertex;
  bool normals;
  bool tangents;
};

// Makes the test name, such as one ending in _bones2_normals. GoogleTest allows only letters,
// digits and underscores there and wants each name once, so a new field in GPUCase needs a part
// here if cases differ only by it.
std::string Describe(const GPUCase& c) {
  return "level" + std::to_string(c.level) + "_method" + std::to_string(c.method) + "_bones" +
         std::to_string(c.bonesPerVertex) + (c.normals ? "_normals" : "") + (c.tangents ? "_tangents" : "");
}

Vector3f Unit(std::mt19937& random) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  // The shift puts z between 1 and 3, so the length is at least 1 and the division never meets a
  // zero vector.
  Vector3f v(d(random), d(random), d(random) + 2.0f);
  return v / Magnitude(v);
}

class GPUSkinningTest : public ::testing::TestWithParam<GPUCase> {};

TEST_P(GPUSkinningTest, TransformFeedbackWritesWhatTheCPUDeformationWrites) {
  const GPUCase& c = GetParam();
  SkinningDevice gl(c.level);
  ASSERT_TRUE(gl.ok) << "no GL level " << c.level << " device on this machine";
  ASSERT_TRUE(GetGraphicsCaps().hasGPUSkinning);
  ForceMethod(c.method);

  constexpr int kBones = 11;  // capacity 16
  constexpr uint32_t kVertices = 97;
  // The seed is built from the case, so each run of a case sees the same data and a failure can be
  // repeated.
  std::mt19937 random(77u + static_cast<uint32_t>(c.level * 16 + c.method * 4 + c.bonesPerVertex));
  std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
  std::uniform_real_distribution<float> weight(0.05f, 1.0f);
  std::uniform_int_distribution<int32_t> bone(0, kBones - 1);
  SkinnedMeshSpec spec;
  for (uint32_t v = 0; v < kVertices; ++v) {
    spec.positions.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    // The program normalises what it reads: unit normals and tangents deform alike on both sides.
    if (c.normals) spec.normals.push_back(Unit(random));
    if (c.tangents) {
      const Vector3f t = Unit(random);
      // Every third vertex gets the opposite handedness, so a w that is lost or set to a constant
      // on the way through the program is noticed.
      spec.tangents.emplace_back(t.x, t.y, t.z, v % 3 == 0 ? -1.0f : 1.0f);
    }
    BoneInfluence influence;
    for (int k = 0; k < 4; ++k) {
      influence.weight[k] = weight(random);
      influence.boneIndex[k] = bone(random);
    }
    spec.influences.push_back(influence);
  }
  // The bind poses only have to exist in the right number. The matrices made below go directly to
  // both deformations.
  for (int b = 0; b < kBones; ++b) spec.bindPoses.push_back(Matrix4x4f::identity);
  Mesh mesh(kMemBaseObject, CreationMode::Register);
  BuildSkinnedMesh(mesh, spec);
  std::vector<Matrix4x4f> matrices(kBones);
  for (int b = 0; b < kBones; ++b) {
    // No component is smaller than 0.05 in magnitude, so the quaternion has a length to normalise
    // by.
    Quaternionf rotation = NormalizeSafe(Quaternionf(weight(random), -weight(random), weight(random), weight(random)));
    // The scale differs per axis, and bones with an odd index mirror z, so normals and tangents
    // are tested with more than pure rotations.
    matrices[b].SetTRS(Vector3f(coordinate(random), coordinate(random), coordinate(random)), rotation,
                       Vector3f(0.5f + weight(random), 1.2f, b % 2 ? -0.8f : 1.5f));
  }

  SkinMeshInfo* info = MakeSkinMeshInfo(mesh, SkinRequest{matrices.data(), kBones, c.bonesPerVertex, nullptr, 0});
  ASSERT_NE(info, nullptr);
  const size_t stride = static_cast<size_t>(info->sourceStride);
  const size_t bytes = stride * kVertices;
  std::vector<uint8_t> cpu(bytes);
  // The CPU result goes to a vector, and the mesh's own vertices remain the undeformed source that
  // is uploaded below.
  info->destination = cpu.data();
  DeformSkinnedMesh(*info);
  FreeSkinMeshInfo(info);

  GfxDeviceGLES& device = *gl.device;
  const VertexData& vertices = mesh.GetVertexData();
  GfxBuffer* source = device.CreateVertexBuffer();
  device.UpdateBuffer(source, 0, 0, bytes, vertices.GetDataPtr() + vertices.GetStream(0).offset, 0);
  // One bone needs only a 4-byte index. Two bones take two float weights and two indices, 16
  // bytes, and four take 32. A wrong size would shift the record of every vertex after the first.
  const size_t record = c.bonesPerVertex == 1 ? 4 : c.bonesPerVertex == 2 ? 16 : 32;
  GfxBuffer* skin = device.CreateVertexBuffer();
  device.UpdateBuffer(skin, 0, 0, record * kVertices, mesh.GetSkinData(c.bonesPerVertex), 0);
  GfxBuffer* destination = device.CreateVertexBuffer();
  // No data is passed: the call only gives the buffer its size, and the skinning has to write all
  // of its content.
  device.UpdateBuffer(destination, 3, 0, bytes, nullptr, 0);
  GPUSkinPoseBuffer* poses = device.CreateGPUSkinningPoseBuffer();
  ASSERT_NE(poses, nullptr);
  device.UpdateSkinPoseBuffer(poses, matrices.data(), kBones);
  EXPECT_EQ(poses->GetBoneCapacity(), 16);
  ASSERT_NE(static_cast<TransformFeedbackSkinPoseBuffer*>(poses)->GetMethod(), nullptr);
  // Confirms that the override worked. Without this check a case could pass by way of another
  // method and leave its own untested.
  EXPECT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(poses)->GetMethod()->GetKind(), c.method);
  const uint32_t flags = kSkinFlagPosition | (c.normals ? kSkinFlagNormal : 0) | (c.tangents ? kSkinFlagTangent : 0);
  LogCapture log;
  // The final true runs the batch at once and does not leave it queued, so the destination can be
  // read back below.
  device.SkinOnGPU(VertexStream{source, static_cast<uint32_t>(stride)}, skin, poses, destination, kVertices,
                   c.bonesPerVertex, flags, true);
  EXPECT_FALSE(device.Api().IsEnabled(kGLCapRasterizerDiscard)) << "rasterisation is back on after the batch";
  EXPECT_FALSE(log.Contains("ERROR")) << log.All();
  const std::vector<uint8_t> gpu = gl.ReadBack(destination, bytes);
  ASSERT_EQ(gpu.size(), bytes);
  for (size_t f = 0; f < bytes / 4; ++f) {
    float want, got;
    std::memcpy(&want, cpu.data() + 4 * f, 4);
    std::memcpy(&got, gpu.data() + 4 * f, 4);
    // The message turns the running float index into a vertex and a position inside it: with a
    // stride of 40 bytes, float 23 is float 3 of vertex 2.
    ASSERT_NEAR(got, want, 1e-5 * std::max(1.0f, std::fabs(want))) << "float " << f % (stride / 4) << " of vertex " << f / (stride / 4);
  }
  device.DeleteGPUSkinningPoseBuffer(poses);
  // The buffers are released here, while the device that made them still exists.
  for (GfxBuffer* buffer : {source, skin, destination}) device.DeleteBuffer(buffer);
}

std::vector<GPUCase> AllCases() {
  std::vector<GPUCase> cases;
  for (int level : {2, 13})
    for (int32_t method : {kTFMethodUniform, kTFMethodUniformBuffer, kTFMethodTexture})
      for (int bones : {1, 2, 4}) {
        // Every bone count runs with all channels. Two bones run again without tangents and four
        // with positions alone, which makes five cases per method and 2 * 3 * 5 = 30 in all.
        cases.push_back(GPUCase{level, method, bones, true, true});
        if (bones == 4) cases.push_back(GPUCase{level, method, bones, false, false});
        if (bones == 2) cases.push_back(GPUCase{level, method, bones, true, false});
      }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(LevelsAndMethods, GPUSkinningTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<GPUCase>& info) { return Describe(info.param); });

TEST(GPUSkinningPlan, CapacityRoundsToEightAndTheMethodFollowsTheCapabilities) {
  struct CapacityCase {
    int32_t bones, capacity;
  };
  for (const CapacityCase& c : {CapacityCase{1, 8}, CapacityCase{8, 8}, CapacityCase{9, 16}, CapacityCase{16, 16},
                                CapacityCase{81, 88}})
    EXPECT_EQ(SkinningBoneCapacity(c.bones), c.capacity) << c.bones;

  GetGraphicsCaps().InitDefaults();
  GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
  caps.maxVertexUniformComponents = 1024;  // the uniform array holds fewer than (1024 / 4 - 10) / 3 = 82
  caps.useUniformBuffersForSkinning = true;
  // A bone takes three vec4, 48 bytes, and 16384 / 48 is 341 when rounded down. The 344 bones
  // asked for below no longer fit and fall through to the texture.
  caps.maxUniformBlockSize = 16384;  // 341 bones
  EXPECT_EQ(ChooseTFMethodKind(80), kTFMethodUniform);
  EXPECT_EQ(ChooseTFMethodKind(81), kTFMethodUniform);
  EXPECT_EQ(ChooseTFMethodKind(82), kTFMethodUniformBuffer);
  EXPECT_EQ(ChooseTFMethodKind(88), kTFMethodUniformBuffer);
  EXPECT_EQ(ChooseTFMethodKind(344), kTFMethodTexture);
  // With uniform buffers off, a count that had just fitted the block must go to the texture as
  // well.
  caps.useUniformBuffersForSkinning = false;
  EXPECT_EQ(ChooseTFMethodKind(88), kTFMethodTexture);
  // The capabilities are global, so the values set here must not reach the next test.
  GetGraphicsCaps().InitDefaults();
}

TEST(GPUSkinningPlan, TheProgramTextNamesOnlyTheChannelsItSkins) {
  // The first argument picks the ES dialect, as the version lines show. Positions alone are asked
  // for, so no text for normals or tangents may appear.
  const std::string plain = BuildSkinningVertexShaderGLES(true, 4, kSkinFlagPosition, 16, kTFMethodUniform);
  EXPECT_EQ(plain.find("in_normal"), std::string::npos);
  EXPECT_EQ(plain.find("in_tangent"), std::string::npos);
  EXPECT_EQ(plain.find("out_normal"), std::string::npos);
  EXPECT_NE(plain.find("out vec3 out_pos;\n"), std::string::npos);
  EXPECT_EQ(plain.rfind("#version 300 es\n", 0), 0u);
  EXPECT_NE(plain.find("const int max_bone_count = 16;"), std::string::npos);
  EXPECT_NE(plain.find(") in ivec4 in_boneIndices;\n"), std::string::npos);
  EXPECT_NE(plain.find("uniform vec4 bones[max_bone_count*3];\n"), std::string::npos);
  const std::string full = BuildSkinningVertexShaderGLES(false, 1, kSkinFlagPosition | kSkinFlagNormal | kSkinFlagTangent, 8,
                                                         kTFMethodUniformBuffer);
  // GLSL 1.50 has no layout(location) for attributes of its own, so the extension must be enabled
  // before the declarations that use it.
  EXPECT_EQ(full.rfind("#version 150\n#extension GL_ARB_explicit_attrib_location : enable\n", 0), 0u);
  EXPECT_NE(full.find("layout(location=2) in vec3 in_normal;\n"), std::string::npos);
  EXPECT_NE(full.find("layout(location=3) in vec4 in_tangent;\n"), std::string::npos);
  // A single bone is read as one int, where four bones are read as an ivec4 above.
  EXPECT_NE(full.find(") in int in_boneIndices;\n"), std::string::npos);
  EXPECT_NE(full.find("uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"), std::string::npos);
  EXPECT_NE(BuildSkinningVertexShaderGLES(false, 2, kSkinFlagPosition, 8, kTFMethodTexture).find("uniform sampler2D bones;\n"),
            std::string::npos);
  // ES fetches the bones at full precision.
  EXPECT_NE(BuildSkinningVertexShaderGLES(true, 2, kSkinFlagPosition, 8, kTFMethodTexture).find("uniform highp sampler2D bones;\n"),
            std::string::npos);
}

// A small skinned batch on a level-2 device, for the tests of the queue itself.
struct SmallBatch {
  // Holds two vertices of three floats each, without normals or tangents. Both follow bone 0, so
  // the skin record is a bare index with no weight.
  explicit SmallBatch(SkinningDevice& gl) : device(*gl.device) {
    const float positions[6] = {1, 2, 3, 4, 5, 6};
    source = device.CreateVertexBuffer();
    device.UpdateBuffer(source, 0, 0, sizeof(positions), positions, 0);
    const int32_t indices[2] = {0, 0};
    skin = device.CreateVertexBuffer();
    device.UpdateBuffer(skin, 0, 0, sizeof(indices), indices, 0);
    destination = device.CreateVertexBuffer();
    device.UpdateBuffer(destination, 3, 0, sizeof(positions), nullptr, 0);
    poses = device.CreateGPUSkinningPoseBuffer();
  }
  // Needs the device alive: declare the batch after its SkinningDevice, so that it is destroyed
  // first.
  ~SmallBatch() {
    device.DeleteGPUSkinningPoseBuffer(poses);
    for (GfxBuffer* buffer : {source, skin, destination}) device.DeleteBuffer(buffer);
  }
  // bones must be at least 1, since matrix 0 is written. Only that matrix moves anything, by 10 in
  // x, so vertex (1, 2, 3) becomes (11, 2, 3) whatever the count; a larger count just raises the
  // capacity and with it the program's key.
  void Skin(int bones, bool runNow) {
    std::vector<Matrix4x4f> matrices(static_cast<size_t>(bones), Matrix4x4f::identity);
    matrices[0].SetTranslate(Vector3f(10, 0, 0));
    device.UpdateSkinPoseBuffer(poses, matrices.data(), bones);
    device.SkinOnGPU(VertexStream{source, 12}, skin, poses, destination, 2, 1, kSkinFlagPosition, runNow);
  }
  GfxDeviceGLES& device;
  GfxBuffer* source;
  GfxBuffer* skin;
  GfxBuffer* destination;
  GPUSkinPoseBuffer* poses;
};

TEST(GPUSkinningQueue, OneProgramServesEveryRequestOfItsKey) {
  SkinningDevice gl(2);
  ASSERT_TRUE(gl.ok);
  SmallBatch batch(gl);
  // Earlier tests may have left programs in the count, so only the increase is compared.
  const size_t before = GetSkinningProgramCountGLES();
  // Left in the queue on purpose, so that the next request, which runs at once, meets an earlier
  // one with the same key.
  batch.Skin(3, false);
  batch.Skin(5, true);  // capacity 8 both times
  EXPECT_EQ(GetSkinningProgramCountGLES(), before + 1);
  batch.Skin(9, true);  // capacity 16: another key
  EXPECT_EQ(GetSkinningProgramCountGLES(), before + 2);
  // Two vertices of 12 bytes. The first float is 1 + 10, which a float holds exactly, so no
  // tolerance is needed.
  const std::vector<uint8_t> out = gl.ReadBack(batch.destination, 24);
  ASSERT_EQ(out.size(), 24u);
  float x;
  std::memcpy(&x, out.data(), 4);
  EXPECT_EQ(x, 11.0f);
}

TEST(GPUSkinningQueue, TheUniformMethodShrinksToTheLastUpdate) {
  SkinningDevice gl(2);
  ASSERT_TRUE(gl.ok);
  UniformTFMethod method(gl.device->Api());
  // A bone takes 12 floats, so this stands for two bones and the next update for one. Keeping the
  // larger count would send a stale bone along.
  method.BeginUpdate(24);
  EXPECT_EQ(method.GetFloatCount(), 24u);
  method.BeginUpdate(12);
  EXPECT_EQ(method.GetFloatCount(), 12u) << "Bind then sends 3 vectors";
}

TEST(GPUSkinningQueue, TheTextureMethodGrowsOnlyTheTextureInTurn) {
  SkinningDevice gl(2);
  ASSERT_TRUE(gl.ok);
  TextureTFMethod method(gl.device->Api());
  // Sized for the largest update below, 40 bones of 12 floats or 48 bytes each.
  std::vector<float> bones(40 * 12, 0.0f);
  auto update = [&](int count) {
    // BeginUpdate hands out the memory to fill, so the copy has to be finished before EndUpdate.
    float* out = method.BeginUpdate(static_cast<size_t>(count) * 12);
    std::memcpy(out, bones.data(), static_cast<size_t>(count) * 48);
    method.EndUpdate();
  };
  update(32);
  EXPECT_EQ(method.GetRows(0), 32);
  // There was no draw since the last update, so the same texture is used again and grows from 32
  // rows to 40, one per bone. The other one stays empty.
  update(40);
  EXPECT_EQ(method.GetRows(0), 40);
  EXPECT_EQ(method.GetRows(1), 0);
  // AfterDraw is what passes the turn on: the next update goes to texture 1, which only now gets
  // its rows.
  method.AfterDraw();
  update(40);
  EXPECT_EQ(method.GetCurrentIndex(), 1);
  EXPECT_EQ(method.GetRows(1), 40);
}

TEST(GPUSkinningQueue, ARequestWhoseProgramCannotBeBuiltLeavesItsDestinationAndIsReportedOnce) {
  SkinningDevice gl(2);
  ASSERT_TRUE(gl.ok);
  SmallBatch batch(gl);
  const float marked[6] = {-7, -7, -7, -7, -7, -7};
  // A known pattern in the destination shows whether anything was written; a successful run would
  // have replaced it with the moved positions.
  batch.device.UpdateBuffer(batch.destination, 3, 0, sizeof(marked), marked, 0);
  // Capabilities that claim a uniform array far larger than the driver compiles.
  GetGraphicsCaps().gles.maxVertexUniformComponents = 1 << 24;
  LogCapture log;
  batch.Skin(5000, true);
  // The same request again: the failure must be remembered, so that a mesh skinned in every frame
  // does not fill the log.
  batch.Skin(5000, true);
  EXPECT_TRUE(log.Contains("ERROR: Unable to")) << log.All();
  const std::string all = log.All();
  const std::string reported = "GPU skinning program could not be built";
  const size_t first = all.find(reported);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(all.find(reported, first + 1), std::string::npos) << "reported once for the source";
  const std::vector<uint8_t> out = gl.ReadBack(batch.destination, 24);
  ASSERT_EQ(out.size(), 24u);
  EXPECT_EQ(std::memcmp(out.data(), marked, 24), 0);
  // The failed path, too, must leave rasterisation on, or later draws would produce no pixels.
  EXPECT_FALSE(gl.device->Api().IsEnabled(kGLCapRasterizerDiscard));
}

}  // namespace
