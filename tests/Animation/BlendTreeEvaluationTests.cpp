// Blend tree evaluation: the weight rules of the five node kinds on the cases that pin them, the leaf
// list and the duration, nodes whose weights cannot be computed, and a grid of parameters over trees of
// every kind against a Python model written from the rules alone.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/BlendTreeSupport.h"
#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"

namespace {

using kinemo::memory::ChainedAllocator;
using kinemo_test::Leaf;
using kinemo_test::NodeSpec;
using kinemo_test::Parameters;

constexpr uint32_t kX = 0x1001, kY = 0x1002, kA = 0x2001, kB = 0x2002, kC = 0x2003;

struct Leafs {
  uint32_t clip;
  float weight;
  uint32_t ordinal;
};

// Evaluates a tree over records sized for it, the output's capacity the tree's node count.
struct Evaluation {
  ChainedAllocator allocator;
  kinemo::BlendTreeConstant* tree = nullptr;
  kinemo::BlendTreeOutput* output = nullptr;
  kinemo::BlendTreeWorkspace* workspace = nullptr;
  std::vector<float> clipLengths;

  explicit Evaluation(const std::vector<NodeSpec>& nodes, std::vector<float> lengths = {}) : clipLengths(std::move(lengths)) {
    tree = kinemo_test::BuildTree(allocator, nodes);
    output = kinemo::CreateBlendTreeOutput(tree->m_NodeCount, allocator);
    workspace = kinemo::CreateBlendTreeWorkspace(tree->m_NodeCount, allocator);
  }
  std::vector<Leafs> Run(const kinemo::BlendTreeInput& input) {
    kinemo::EvaluateBlendTree(*tree, input, *output, *workspace,
                              kinemo::BlendTreeClipTable{clipLengths.data(), static_cast<uint32_t>(clipLengths.size())});
    std::vector<Leafs> leaves;
    for (uint32_t e = 0; e < output->m_Count && output->m_Leaves[e].m_ClipID != kinemo::kInvalidClip; ++e)
      leaves.push_back({output->m_Leaves[e].m_ClipID, output->m_Leaves[e].m_Weight, output->m_Leaves[e].m_LeafOrdinal});
    return leaves;
  }
};

NodeSpec OneD(std::vector<float> thresholds, std::vector<uint32_t> children) {
  NodeSpec node;
  node.kind = kinemo::kBlend1d;
  node.x = kX;
  node.thresholds = std::move(thresholds);
  node.children = std::move(children);
  return node;
}

NodeSpec TwoD(uint32_t kind, std::vector<Vector2f> positions, uint32_t firstChild) {
  NodeSpec node;
  node.kind = kind;
  node.x = kX;
  node.y = kY;
  node.positions = std::move(positions);
  for (uint32_t k = 0; k < node.positions.size(); ++k) node.children.push_back(firstChild + k);
  if (kind != kinemo::kBlendSimpleDirectional2d) kinemo_test::DerivePairs(node);
  return node;
}

NodeSpec Direct(std::vector<uint32_t> ids, bool normalized, uint32_t firstChild) {
  NodeSpec node;
  node.kind = kinemo::kBlendDirect;
  node.direct = std::move(ids);
  node.normalized = normalized;
  for (uint32_t k = 0; k < node.direct.size(); ++k) node.children.push_back(firstChild + k);
  return node;
}

void ExpectLeaves(const std::vector<Leafs>& actual, const std::vector<Leafs>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(actual[k].clip, expected[k].clip) << k;
    EXPECT_NEAR(actual[k].weight, expected[k].weight, 1e-6) << k;
    EXPECT_EQ(actual[k].ordinal, expected[k].ordinal) << k;
  }
}

TEST(BlendTreeEvaluation, WeightRulesOfEachKind) {
  const std::vector<Vector2f> cross = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  struct Case {
    const char* name;
    std::vector<NodeSpec> nodes;
    float x, y;
    std::vector<Leafs> expected;
  };
  auto withLeaves = [](NodeSpec root, uint32_t count) {
    std::vector<NodeSpec> nodes = {std::move(root)};
    for (uint32_t k = 0; k < count; ++k) nodes.push_back(Leaf(k));
    return nodes;
  };
  const Case cases[] = {
      {"1D between", withLeaves(OneD({0, 1}, {1, 2}), 2), 0.25f, 0, {{0, 0.75f, 0}, {1, 0.25f, 1}}},
      {"1D below the first", withLeaves(OneD({0, 1}, {1, 2}), 2), -3, 0, {{0, 1, 0}}},
      // The first leaf, of weight 0, still counts among the ordinals.
      {"1D above the last", withLeaves(OneD({0, 1}, {1, 2}), 2), 9, 0, {{1, 1, 1}}},
      {"1D equal thresholds", withLeaves(OneD({0, 0}, {1, 2}), 2), 0.5f, 0, {{0, 1, 0}, {1, 1, 1}}},
      {"simple directional between two", withLeaves(TwoD(1, cross, 1), 5), 0.5f, 0.5f, {{1, 0.5f, 1}, {2, 0.5f, 2}}},
      {"simple directional near the centre", withLeaves(TwoD(1, cross, 1), 5), 0.1f, 0, {{0, 0.9f, 0}, {1, 0.1f, 1}}},
      {"simple directional at the centre", withLeaves(TwoD(1, cross, 1), 5), 0, 0, {{0, 1, 0}}},
      {"simple directional with two centres", withLeaves(TwoD(1, {{0, 0}, {0, 0}, {1, 0}}, 1), 3), 0.5f, 0.5f, {}},
      {"simple directional without centre at zero",
       withLeaves(TwoD(1, {{1, 0}, {-1, 0}}, 1), 2), 0, 0, {{0, 0.5f, 0}, {1, 0.5f, 1}}},
      {"simple directional of one child", withLeaves(TwoD(1, {{3, 3}}, 1), 1), -2, 5, {{0, 1, 0}}},
      {"freeform cartesian on a child", withLeaves(TwoD(3, {{0, 0}, {1, 0}, {0, 1}}, 1), 3), 1, 0, {{1, 1, 1}}},
      {"freeform directional on a child", withLeaves(TwoD(2, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}}, 1), 4), 0, 1,
       {{2, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Evaluation evaluation(c.nodes);
    Parameters parameters(evaluation.allocator, {kX, kY});
    parameters.Set(kX, c.x);
    parameters.Set(kY, c.y);
    ExpectLeaves(evaluation.Run(parameters.Input()), c.expected);
  }
}

TEST(BlendTreeEvaluation, DirectWeightsAndTheirNormalisation) {
  struct Case {
    std::vector<float> values;
    bool normalized;
    std::vector<Leafs> expected;
  };
  const Case cases[] = {
      // The total 0.3 is not above 1: the values stay, the negative one weighs 0.
      {{0.5f, -1, 0.8f}, true, {{0, 0.5f, 0}, {2, 0.8f, 2}}},
      {{2, 2, 0}, true, {{0, 0.5f, 0}, {1, 0.5f, 1}}},
      {{2, 2, 0}, false, {{0, 2, 0}, {1, 2, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<NodeSpec> nodes = {Direct({kA, kB, kC}, c.normalized, 1), Leaf(0), Leaf(1), Leaf(2)};
    Evaluation evaluation(nodes);
    Parameters parameters(evaluation.allocator, {kA, kB, kC});
    for (uint32_t k = 0; k < 3; ++k) parameters.Set(kA + k, c.values[k]);
    ExpectLeaves(evaluation.Run(parameters.Input()), c.expected);
  }
  // A child without parameter (-1) or with an unknown one weighs 0.
  std::vector<NodeSpec> nodes = {Direct({0xFFFFFFFFu, 0x777, kA}, false, 1), Leaf(0), Leaf(1), Leaf(2)};
  Evaluation evaluation(nodes);
  Parameters parameters(evaluation.allocator, {kA});
  parameters.Set(kA, 0.5f);
  ExpectLeaves(evaluation.Run(parameters.Input()), {{2, 0.5f, 2}});
}

TEST(BlendTreeEvaluation, LeafFieldsAndDuration) {
  // Two leaves of weight 0.25 whose clip length times duration are 2 and 4: (0.5 + 1) / 0.5.
  std::vector<NodeSpec> nodes = {Direct({kA, kB, kC}, false, 1), Leaf(0, 1), Leaf(1, 2), Leaf(2, 0)};
  nodes[2].mirror = true;
  nodes[2].cycleOffset = 0.75f;
  Evaluation evaluation(nodes, {2, 2, 10});
  Parameters parameters(evaluation.allocator, {kA, kB, kC});
  parameters.Set(kA, 0.25f);
  parameters.Set(kB, 0.25f);
  ExpectLeaves(evaluation.Run(parameters.Input()), {{0, 0.25f, 0}, {1, 0.25f, 1}});
  EXPECT_FLOAT_EQ(evaluation.output->m_Duration, 3);
  EXPECT_FLOAT_EQ(evaluation.output->m_Leaves[1].m_TimeScale, 0.5f);
  EXPECT_TRUE(evaluation.output->m_Leaves[1].m_Mirror);
  EXPECT_EQ(evaluation.output->m_Leaves[1].m_CycleOffset, 0.75f);
  EXPECT_EQ(evaluation.output->m_Leaves[2].m_ClipID, kinemo::kInvalidClip);

  // A leaf of duration 0: time scale 1, nothing added to the duration, its weight still counted.
  parameters.Set(kA, 0);
  parameters.Set(kB, 0);
  parameters.Set(kC, 0.5f);
  ExpectLeaves(evaluation.Run(parameters.Input()), {{2, 0.5f, 2}});
  EXPECT_EQ(evaluation.output->m_Leaves[0].m_TimeScale, 1);
  EXPECT_EQ(evaluation.output->m_Duration, 0);

  // No leaf above zero: an empty list and duration 1.
  parameters.Set(kC, 0);
  ExpectLeaves(evaluation.Run(parameters.Input()), {});
  EXPECT_EQ(evaluation.output->m_Leaves[0].m_ClipID, kinemo::kInvalidClip);
  EXPECT_EQ(evaluation.output->m_Duration, 1);

  // A single leaf: weight 1, ordinal 0, its clip's length times its duration; a clip beyond the table
  // counts as length 0.
  Evaluation single({Leaf(1, 1.5f)}, {4, 2});
  ExpectLeaves(single.Run(parameters.Input()), {{1, 1, 0}});
  EXPECT_FLOAT_EQ(single.output->m_Duration, 3);
  Evaluation beyond({Leaf(5, 1.5f)}, {4, 2});
  ExpectLeaves(beyond.Run(parameters.Input()), {{5, 1, 0}});
  EXPECT_EQ(beyond.output->m_Duration, 0);
}

// Children of a node whose weights cannot be computed got what the scratch array held from the node
// before; they get 0, and a cartesian node whose children all weigh 0 stays at 0 rather than 0/0.
TEST(BlendTreeEvaluation, NodesWithoutComputableWeightsGiveTheirChildrenNothing) {
  struct Case {
    const char* name;
    uint32_t kind;
    uint32_t parameter;
  };
  const Case cases[] = {
      {"missing parameter", kinemo::kBlend1d, 0x5555},
      {"missing y parameter", kinemo::kBlendFreeformCartesian2d, kX},
      {"kind beyond the five", 5, kX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The root is a 1D node that leaves (1, 0) in the scratch array; its first child is the node under
    // test, whose own children come after.
    NodeSpec root = OneD({0, 1}, {1, 2});
    NodeSpec broken = OneD({0, 1}, {3, 4});
    broken.kind = c.kind;
    broken.x = c.parameter;
    broken.y = 0x6666;
    broken.positions = {{0, 0}, {1, 0}};
    kinemo_test::DerivePairs(broken);
    Evaluation evaluation({root, broken, Leaf(0), Leaf(1), Leaf(2)});
    Parameters parameters(evaluation.allocator, {kX});
    parameters.Set(kX, 0);  // all of the root's weight to the node under test
    ExpectLeaves(evaluation.Run(parameters.Input()), {});
    EXPECT_EQ(evaluation.output->m_Duration, 1);
  }

  // Each child cut off by its pair with the other (both pair values 1 - 10 * 0.5 at x = 0.5): the
  // cartesian weights stay 0.
  NodeSpec far = TwoD(kinemo::kBlendFreeformCartesian2d, {{0, 0}, {1, 0}}, 0);
  far.pairInv = {0, 10, 10, 0};
  ChainedAllocator allocator;
  kinemo::BlendTreeConstant* tree = kinemo_test::BuildTree(allocator, {far});
  float weights[2] = {7, 7};
  Vector2f offsets[2];
  kinemo::ComputeWeightsFreeformCartesian2d(*tree->m_NodeArray[0]->m_Blend2dData, weights, offsets, 0.5f, 9);
  EXPECT_EQ(weights[0], 0);
  EXPECT_EQ(weights[1], 0);
}

TEST(BlendTreeEvaluation, FreeformDirectionalWithAllWeightsZeroSharesEvenly) {
  NodeSpec node = TwoD(kinemo::kBlendFreeformDirectional2d, {{1, 0}, {0, 1}, {-1, 0}}, 0);
  // Pair vectors (0, 1) with a large inverse: every pair value is 1 - e, below 0 at |p| = 1.
  for (Vector2f& v : node.pairs) v = Vector2f{0, 1};
  for (float& inverse : node.pairInv) inverse = 2;
  node.magnitudes = {0, 0, 0};
  ChainedAllocator allocator;
  kinemo::BlendTreeConstant* tree = kinemo_test::BuildTree(allocator, {node});
  float weights[3];
  Vector2f offsets[3];
  kinemo::ComputeWeightsFreeformDirectional2d(*tree->m_NodeArray[0]->m_Blend2dData, weights, offsets, 1, 0);
  for (float w : weights) EXPECT_FLOAT_EQ(w, 1.f / 3);
}

// Indices a stored tree holds beyond its arrays, left as read (no load check ran): the evaluation skips
// them and stays inside its records.
TEST(BlendTreeEvaluation, IndicesBeyondTheArraysContributeNothing) {
  NodeSpec root = OneD({0, 1, 2}, {1, 9, 2});
  NodeSpec cartesian = TwoD(kinemo::kBlendFreeformCartesian2d, {{0, 0}, {1, 0}}, 3);
  cartesian.neighbours[0].push_back(40);
  Evaluation evaluation({root, cartesian, Leaf(0), Leaf(1), Leaf(2)});
  Parameters parameters(evaluation.allocator, {kX, kY});
  parameters.Set(kX, 1);  // all to the child at 9
  ExpectLeaves(evaluation.Run(parameters.Input()), {});
  EXPECT_EQ(evaluation.output->m_Duration, 1);
  parameters.Set(kX, 2);
  ExpectLeaves(evaluation.Run(parameters.Input()), {{0, 1, 0}});
  // Half to the cartesian node, whose neighbour 40 is skipped, half to the child at 9.
  parameters.Set(kX, 0.5f);
  ExpectLeaves(evaluation.Run(parameters.Input()), {{1, 0.25f, 1}, {2, 0.25f, 2}});
}

TEST(BlendTreeEvaluation, RecordsComeAndGoThroughTheAllocator) {
  kinemo::memory::KinemoAllocator allocator(kMemAnimation);
  kinemo::BlendTreeWorkspace* empty = kinemo::CreateBlendTreeWorkspace(0, allocator);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->m_NodeWeights, nullptr);
  EXPECT_EQ(empty->m_ChildOffsets, nullptr);
  kinemo::BlendTreeOutput* none = kinemo::CreateBlendTreeOutput(0, allocator);
  EXPECT_EQ(none->m_Leaves, nullptr);
  kinemo::BlendTreeOutput* some = kinemo::CreateBlendTreeOutput(3, allocator);
  EXPECT_EQ(some->m_Count, 3u);
  EXPECT_EQ(some->m_Leaves[2].m_TimeScale, 1);
  EXPECT_EQ(some->m_Leaves[2].m_ClipID, 0u);
  kinemo::BlendTreeInput* input = kinemo::CreateBlendTreeInput(allocator);
  EXPECT_EQ(input->m_Values, nullptr);
  kinemo::DestroyBlendTreeInput(input, allocator);
  kinemo::DestroyBlendTreeOutput(some, allocator);
  kinemo::DestroyBlendTreeOutput(none, allocator);
  kinemo::DestroyBlendTreeWorkspace(empty, allocator);
  kinemo::DestroyBlendTreeInput(nullptr, allocator);
  kinemo::DestroyBlendTreeOutput(nullptr, allocator);
  kinemo::DestroyBlendTreeWorkspace(nullptr, allocator);
}

// The trees of the grid: one of each kind, and a nested one whose 1D root mixes a cartesian subtree, a
// directional subtree and a leaf.
std::vector<std::vector<NodeSpec>> GridTrees() {
  auto withLeaves = [](NodeSpec root) {
    std::vector<NodeSpec> nodes = {root};
    for (uint32_t k = 0; k < root.children.size(); ++k) nodes.push_back(Leaf(k, 0.5f + k));
    return nodes;
  };
  std::vector<std::vector<NodeSpec>> trees;
  trees.push_back(withLeaves(OneD({-1, 0, 0.3f, 1.2f}, {1, 2, 3, 4})));
  trees.push_back(withLeaves(TwoD(1, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0.7f, 0.7f}}, 1)));
  trees.push_back(withLeaves(TwoD(1, {{1, 0}, {0, 1.5f}, {-1, -1}}, 1)));
  trees.push_back(withLeaves(TwoD(2, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0.5f, 0.5f}, {1.4f, 1.4f}}, 1)));
  trees.push_back(withLeaves(TwoD(2, {{1, 0}, {0.2f, 1}, {-1, 0.1f}, {0.3f, -1}}, 1)));
  trees.push_back(withLeaves(TwoD(3, {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0.8f, 0.9f}}, 1)));
  NodeSpec direct = Direct({kX, kY, 0xFFFFFFFFu}, true, 1);
  trees.push_back(withLeaves(direct));
  std::vector<NodeSpec> nested = {OneD({0, 0.5f, 1}, {1, 2, 6})};
  nested.push_back(TwoD(3, {{0, 0}, {1, 1}, {-1, 1}}, 3));
  nested.push_back(TwoD(2, {{1, 0}, {0, 1}, {-1, 0}}, 7));
  for (uint32_t k = 0; k < 3; ++k) nested.push_back(Leaf(k, 1));
  nested.push_back(Leaf(3, 2));
  for (uint32_t k = 0; k < 3; ++k) nested.push_back(Leaf(4 + k, 0.25f));
  nested[0].x = kY;  // the root blends on y, its subtrees on x and y
  trees.push_back(nested);
  return trees;
}

TEST(BlendTreeEvaluation, AGridOfParametersMatchesThePythonModel) {
  ASSERT_TRUE(python_reference::InterpreterAvailable());
  const std::vector<float> clips = {1, 2, 0.5f, 3, 1.5f, 2.5f, 4};
  std::vector<std::vector<NodeSpec>> trees = GridTrees();
  std::string input;
  std::vector<std::vector<float>> engine;
  for (const auto& nodes : trees) {
    Evaluation evaluation(nodes, clips);
    Parameters parameters(evaluation.allocator, {kX, kY});
    for (int i = 0; i <= 12; ++i) {
      for (int j = 0; j <= 12; ++j) {
        const float x = -1.55f + 0.26f * static_cast<float>(i);
        const float y = -1.55f + 0.26f * static_cast<float>(j);
        parameters.Set(kX, x);
        parameters.Set(kY, y);
        std::vector<float> result = {0};
        for (const Leafs& leaf : evaluation.Run(parameters.Input()))
          result.insert(result.end(), {static_cast<float>(leaf.clip), leaf.weight, static_cast<float>(leaf.ordinal),
                                       evaluation.output->m_Leaves[result.size() / 4].m_TimeScale});
        result[0] = evaluation.output->m_Duration;
        engine.push_back(result);
        input += kinemo_test::ScenarioJson(nodes, parameters.All(), clips) + "\n";
      }
    }
  }
  std::ifstream script(std::string(build_paths::kTestsSourceDir) + "/Animation/blend_tree_model.py");
  ASSERT_TRUE(script.good());
  const std::string source((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(source, input, &lines));
  ASSERT_EQ(lines.size(), engine.size());
  for (size_t k = 0; k < engine.size(); ++k) {
    std::istringstream numbers(lines[k]);
    std::vector<double> model;
    for (double v; numbers >> v;) model.push_back(v);
    SCOPED_TRACE(::testing::Message() << "tree " << k / 169 << " point " << k % 169 << ": " << lines[k]);
    ASSERT_EQ(model.size(), engine[k].size());
    // The weights within 1e-6; the duration, a single-precision sum of weights times factors up to 26,
    // within 1e-5 of its size.
    EXPECT_NEAR(engine[k][0], model[0], 1e-5 * std::max(1.0, std::fabs(model[0])));
    for (size_t n = 1; n < model.size(); ++n) EXPECT_NEAR(engine[k][n], model[n], 1e-6) << n;
  }
}

}  // namespace
