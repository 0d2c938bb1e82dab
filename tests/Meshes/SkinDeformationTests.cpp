// CPU skin deformation against an independent numpy model: generated meshes with one, two and four
// bones per vertex, every first-stream layout (with and without normals and tangents, and a tangent
// without a normal), non-uniform bone scales and blend shapes with interpolated, scaled, clamped and
// past-the-last frames; and the frame choice and the blend-weight count on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Meshes/SkinnedMeshTestSupport.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Meshes/SkinDeformation.h"
#include "BuildPaths.h"

namespace {

using skin_test::BuildSkinnedMesh;
using skin_test::SkinnedMeshSpec;

// One row of the case table for the parametrised test. The name becomes the suffix of the test's
// name, so it must be unique; the flags are independent of one another.
struct SkinCase {
  const char* name;
  int bonesPerVertex;  // 0: blend shapes only
  bool normals;
  bool tangents;
  bool blendShapes;
};

constexpr int kBoneCount = 5;
constexpr uint32_t kVertexCount = 300;  // more than one run of the gathering path

// Blend-shape data of five channels over the mesh: weights between frames, on a single frame past its
// full weight, past the last of two frames, below the first frame, and zero.
void AddBlendShapes(Mesh& mesh, std::mt19937& random, float weights[5]) {
  std::uniform_real_distribution<float> offset(-0.5f, 0.5f);
  BlendShapeData& data = mesh.m_Shapes;
  // Rows are padded with zeros to three entries. The loop stores the first frames[c] entries of a
  // row, so the padding does not reach the mesh.
  const float full[][3] = {{25, 50, 100}, {100, 0, 0}, {40, 80, 0}, {50, 100, 0}, {100, 0, 0}};
  const int frames[] = {3, 1, 2, 2, 1};
  // At 70 the first channel lies between 50 and 100, which gives 0.6 of its second frame and 0.4
  // of its third. 20 against a first frame at 50 gives 0.4 of that frame. The zero at the end
  // makes the trimmed weight count 4 instead of 5.
  const float chosen[] = {70, 150, 95, 20, 0};
  for (int c = 0; c < 5; ++c) {
    MeshBlendShapeChannel channel;
    // Frames of all channels share one array, so the index has to be taken before this channel's
    // frames are pushed: the channels start at 0, 3, 4, 6 and 8.
    channel.frameIndex = static_cast<int32_t>(data.shapes.size());
    channel.frameCount = frames[c];
    data.channels.push_back(channel);
    for (int f = 0; f < frames[c]; ++f) {
      MeshBlendShape shape;
      shape.firstVertex = static_cast<uint32_t>(data.vertices.size());
      // Over the nine frames the two flags come out as normals alone, tangents alone and both. The
      // deltas below are filled in whatever the flags say, so a deformation that ignored a flag
      // would add an offset the shape does not claim to have.
      shape.hasNormals = (c + f) % 3 != 2;
      shape.hasTangents = (c + f) % 2 == 0;
      // Each frame moves every eleventh vertex from its own start, so a delta's place in the array
      // is not the index of its vertex: frame 1 of channel 2 moves vertices 15, 26, 37 and so on.
      for (uint32_t v = static_cast<uint32_t>(c * 7 + f); v < kVertexCount; v += 11) {
        BlendShapeVertex vertex;
        vertex.vertex = Vector3f(offset(random), offset(random), offset(random));
        vertex.normal = Vector3f(offset(random), offset(random), offset(random));
        vertex.tangent = Vector3f(offset(random), offset(random), offset(random));
        vertex.index = v;
        data.vertices.push_back(vertex);
        ++shape.vertexCount;
      }
      data.shapes.push_back(shape);
      data.fullWeights.push_back(full[c][f]);
    }
    weights[c] = chosen[c];
  }
}

// Each value gets a leading space, so the result can follow a keyword directly and a count of zero
// adds nothing. Nine significant digits are enough to identify a float exactly, so the text costs
// no precision.
std::string Floats(const float* values, int count) {
  std::ostringstream out;
  out.precision(9);
  for (int i = 0; i < count; ++i) out << ' ' << values[i];
  return out.str();
}

// Returns the model's source text. The check is an EXPECT because googletest's ASSERT macros
// cannot be used in a function that returns a value; a missing file gives an empty string and a
// recorded failure.
std::string SkinModel() {
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/Meshes/skin_model.py");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << "the numpy model is missing";
  return text.str();
}

class SkinDeformationTest : public ::testing::TestWithParam<SkinCase> {};

// Deforms a random mesh into a byte buffer, writes the same inputs as text for the Python model,
// and compares the two results float by float. Both sides must see the same data, so an input
// added to the mesh or the request has to be added to the text as well.
TEST_P(SkinDeformationTest, DeformsTheFirstStreamAsTheNumpyModelDoes) {
  const SkinCase& c = GetParam();
  // The flags act as bits below the bone count, so each row has its own fixed seed: four bones
  // with normals and tangents but no blend shapes gives 1234 + 32 + 4 + 2 = 1272.
  std::mt19937 random(1234u + static_cast<uint32_t>(c.bonesPerVertex * 8 + c.normals * 4 + c.tangents * 2 + c.blendShapes));
  std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
  std::uniform_real_distribution<float> unit(0.05f, 1.0f);
  std::uniform_int_distribution<int32_t> bone(0, kBoneCount - 1);

  SkinnedMeshSpec spec;
  for (uint32_t v = 0; v < kVertexCount; ++v) {
    spec.positions.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    if (c.normals) spec.normals.emplace_back(coordinate(random), coordinate(random), coordinate(random));
    if (c.tangents) spec.tangents.emplace_back(coordinate(random), coordinate(random), coordinate(random), v % 2 ? 1.0f : -1.0f);
    BoneInfluence influence;
    for (int k = 0; k < 4; ++k) {
      influence.weight[k] = unit(random);
      influence.boneIndex[k] = bone(random);
    }
    // Stored weights need not sum to one: the four-bone blend takes them as they are.
    spec.influences.push_back(influence);
  }
  // The model is not told about bind poses, so identities keep them from mattering to the result.
  for (int b = 0; b < kBoneCount; ++b) spec.bindPoses.push_back(Matrix4x4f::identity);
  auto mesh = std::make_unique<Mesh>(kMemBaseObject, CreationMode::Register);
  BuildSkinnedMesh(*mesh, spec);
  float weights[5] = {};
  if (c.blendShapes) AddBlendShapes(*mesh, random, weights);

  std::vector<Matrix4x4f> matrices(kBoneCount);
  for (int b = 0; b < kBoneCount; ++b) {
    const Quaternionf rotation = NormalizeSafe(Quaternionf(unit(random), -unit(random), unit(random), unit(random)));
    // Non-uniform, and one bone mirrored.
    const Vector3f scale(0.5f + unit(random), 1.5f * unit(random) + 0.2f, b == 3 ? -0.7f : 1.3f);
    matrices[b].SetTRS(Vector3f(coordinate(random), coordinate(random), coordinate(random)), rotation, scale);
  }

  const int32_t blendCount = c.blendShapes ? CountBlendWeights(weights, 5, 5) : 0;
  const SkinRequest request{c.bonesPerVertex > 0 ? matrices.data() : nullptr, c.bonesPerVertex > 0 ? kBoneCount : 0,
                            c.bonesPerVertex, weights, blendCount};
  SkinMeshInfo* info = MakeSkinMeshInfo(*mesh, request);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->hasNormals, c.normals);
  EXPECT_EQ(info->hasTangents, c.tangents);
  const size_t stride = static_cast<size_t>(info->sourceStride);
  // The filler makes unwritten output visible: four 0xCD bytes read as a float of about -4.3e8,
  // far from the expected values.
  std::vector<uint8_t> out(stride * kVertexCount, 0xCD);
  info->destination = out.data();
  DeformSkinnedMesh(*info);
  FreeSkinMeshInfo(info);

  std::ostringstream input;
  input.precision(9);
  // The layout line comes before the vertices because a vertex line has no placeholder for a
  // missing normal or tangent. Its number of floats, from 3 to 10, follows from these two flags.
  input << "bpv " << c.bonesPerVertex << "\nlayout " << c.normals << ' ' << c.tangents << '\n';
  for (uint32_t v = 0; v < kVertexCount; ++v) {
    input << 'v' << Floats(&spec.positions[v].x, 3);
    if (c.normals) input << Floats(&spec.normals[v].x, 3);
    if (c.tangents) input << Floats(&spec.tangents[v].x, 4);
    const BoneInfluence& influence = spec.influences[v];
    input << "\ninfluence" << Floats(influence.weight, 4);
    for (int k = 0; k < 4; ++k) input << ' ' << influence.boneIndex[k];
    input << '\n';
  }
  for (const Matrix4x4f& m : matrices) input << 'm' << Floats(m.GetPtr(), 16) << '\n';
  const BlendShapeData& shapes = mesh->m_Shapes;
  input << "fullweights" << Floats(shapes.fullWeights.data(), static_cast<int>(shapes.fullWeights.size())) << '\n';
  for (const MeshBlendShapeChannel& channel : shapes.channels) input << "channel " << channel.frameIndex << ' ' << channel.frameCount << '\n';
  for (const MeshBlendShape& shape : shapes.shapes)
    input << "shape " << shape.firstVertex << ' ' << shape.vertexCount << ' ' << shape.hasNormals << ' ' << shape.hasTangents << '\n';
  for (const BlendShapeVertex& vertex : shapes.vertices)
    input << "sv " << vertex.index << Floats(&vertex.vertex.x, 3) << Floats(&vertex.normal.x, 3) << Floats(&vertex.tangent.x, 3) << '\n';
  // The trimmed count is used here too, so the model gets the same weights as the request. Without
  // blend shapes the line is the bare keyword.
  input << "weights" << Floats(weights, blendCount) << '\n';

  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(SkinModel(), input.str(), &lines));
  ASSERT_EQ(lines.size(), kVertexCount);
  const VertexData& layout = mesh->GetVertexData();
  for (uint32_t v = 0; v < kVertexCount; ++v) {
    std::istringstream expected(lines[v]);
    const uint8_t* vertex = out.data() + v * stride;
    // Takes the model's numbers in the order they stand on the line, so the calls below must stay
    // in the order position, normal, tangent. A failing ASSERT leaves just this lambda, so the
    // other attributes and vertices are still checked.
    auto check = [&](size_t offset, int count, const char* what) {
      for (int k = 0; k < count; ++k) {
        double want = 0;
        expected >> want;
        float got;
        std::memcpy(&got, vertex + offset + 4 * k, 4);
        // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-5 for an
        // expected 0.2, 3e-5 for an expected 3.
        ASSERT_NEAR(got, want, 1e-5 * std::max(1.0, std::fabs(want))) << what << " " << k << " of vertex " << v;
      }
    };
    check(0, 3, "position");
    if (c.normals) check(layout.GetChannel(kShaderChannelNormal).offset, 3, "normal");
    if (c.tangents) check(layout.GetChannel(kShaderChannelTangent).offset, 4, "tangent");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SkinDeformationTest,
    ::testing::Values(SkinCase{"OneBonePositions", 1, false, false, false}, SkinCase{"TwoBonesNormals", 2, true, false, false},
                      SkinCase{"FourBonesTangents", 4, true, true, false}, SkinCase{"FourBonesTangentNoNormal", 4, false, true, false},
                      SkinCase{"OneBoneTangentsBlend", 1, true, true, true}, SkinCase{"TwoBonesTangentNoNormalBlend", 2, false, true, true},
                      SkinCase{"FourBonesPositionsBlend", 4, false, false, true}, SkinCase{"FourBonesNormalsBlend", 4, true, false, true},
                      SkinCase{"BlendShapesOnly", 0, true, true, true}),
    [](const ::testing::TestParamInfo<SkinCase>& info) { return std::string(info.param.name); });

TEST(SkinBlendFramesTest, EachWeightPicksItsFramesAndAWeightPastTheLastFrameAppliesItFully) {
  BlendShapeData data(kMemTempAlloc);
  // Channel c owns frames from frameIndex; full weights per frame.
  const float full[] = {25, 50, 100, 100, 40, 80};
  for (float f : full) {
    data.fullWeights.push_back(f);
    data.shapes.emplace_back();
  }
  const int32_t channelFrames[][2] = {{0, 3}, {3, 1}, {4, 2}};
  for (const auto& frames : channelFrames) {
    MeshBlendShapeChannel channel;
    channel.frameIndex = frames[0];
    channel.frameCount = frames[1];
    data.channels.push_back(channel);
  }
  // Each expected pair is a shape index and its share. For 70, (70 - 50) / (100 - 50) gives 0.4 to
  // shape 2 and leaves 0.6 to shape 1; for 10, 10 / 25 gives 0.4 of shape 0. Channels at weight
  // zero add no pair.
  struct Case {
    float weights[3];
    std::vector<std::pair<int32_t, float>> frames;
  };
  const Case cases[] = {
      {{70, 0, 0}, {{1, 0.6f}, {2, 0.4f}}},  // between the second and third frames
      {{10, 0, 0}, {{0, 0.4f}}},             // below the first frame: scaled
      {{0, 150, 0}, {{3, 1.0f}}},            // a single frame past its full weight: clamped
      {{0, 0, 95}, {{5, 1.0f}}},             // past the last of two frames: the last, fully
      {{0, 0, 80}, {{5, 1.0f}}},             // on the last frame's full weight
      {{50, 0, 0}, {{1, 1.0f}}},             // on a middle frame's full weight: that frame alone
  };
  for (const Case& c : cases) {
    ResolvedBlendFrame out[6];
    int32_t count = -1;
    ResolveBlendShapeFrames(data, c.weights, 3, out, count);
    std::vector<std::pair<int32_t, float>> got;
    for (int32_t i = 0; i < count; ++i) got.emplace_back(out[i].shape, out[i].weight);
    const std::vector<std::pair<int32_t, float>>& want = c.frames;
    ASSERT_EQ(got.size(), want.size()) << c.weights[0] << " " << c.weights[1] << " " << c.weights[2];
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, want[i].first);
      EXPECT_FLOAT_EQ(got[i].second, want[i].second);
    }
  }
}

TEST(SkinBlendFramesTest, AChannelNamingFramesPastTheDataIsLeftOut) {
  BlendShapeData data(kMemTempAlloc);
  data.fullWeights.push_back(100);
  data.shapes.emplace_back();
  MeshBlendShapeChannel channel;
  channel.frameIndex = 0;
  channel.frameCount = 3;
  data.channels.push_back(channel);
  // The pushed entry is a copy, so the variable can be reused, here for a channel whose first
  // frame lies before the data.
  channel.frameIndex = -1;
  channel.frameCount = 1;
  data.channels.push_back(channel);
  const float weights[2] = {100, 100};
  ResolvedBlendFrame out[4];
  int32_t count = -1;
  EXPECT_EQ(ResolveBlendShapeFrames(data, weights, 2, out, count), 0u);
  EXPECT_EQ(count, 0);
}

// The count is one past the last weight not close to zero, capped by the number of weights and of
// channels. Zeros before that weight still count, so {0, 0.5, 0, 0} gives 2, while 1e-4 is treated
// as zero and gives 0.
TEST(SkinBlendFramesTest, TheBlendCountEndsAtTheLastWeightThatMatters) {
  struct Case {
    std::vector<float> weights;
    uint32_t channels;
    int32_t count;
  };
  const Case cases[] = {
      {{0, 0.5f, 0, 0}, 4, 2},
      {{0.5f, 0.5f, 0.5f}, 2, 2},  // no more than the channels
      {{0.5f}, 4, 1},              // no more than the weights
      {{1e-4f, 0}, 2, 0},
      {{}, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountBlendWeights(c.weights.data(), static_cast<uint32_t>(c.weights.size()), c.channels), c.count);
}

}  // namespace
