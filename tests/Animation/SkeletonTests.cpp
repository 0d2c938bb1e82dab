// Skeletons and their poses: creation defaults, node look-up and index maps, copies, the local and global
// conversions of whole poses, chains and rotations against a numpy model of random 64-node skeletons
// (pose_model.py, written apart from the runtime), the matrix form's degenerate parent, and the checks
// that refuse stored skeletons the operations could not trust.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/KinemoTestSupport.h"
#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace {

using kinemo::AffineX;
using kinemo::float4;
using kinemo::xform;
using kinemo::memory::ChainedAllocator;

// A skeleton whose node i has parents[i] and identifier ids[i] (i + 1 when ids is short).
kinemo::Skeleton* MakeSkeleton(const std::vector<int32_t>& parents, kinemo::memory::Allocator& allocator,
                               const std::vector<uint32_t>& ids = {}) {
  // The skeleton is made without axes, so its nodes keep the axes index -1 that creation gives
  // them. Parents are stored as given and not checked here, so a caller that goes on to convert
  // poses must list each parent before its children.
  auto* skeleton = kinemo::CreateSkeleton(static_cast<uint32_t>(parents.size()), 0, allocator);
  for (size_t i = 0; i < parents.size(); ++i) {
    skeleton->m_Node[i].m_ParentId = parents[i];
    skeleton->m_ID[i] = i < ids.size() ? ids[i] : static_cast<uint32_t>(i + 1);
  }
  return skeleton;
}

// Four independent normal draws favour no direction in four dimensions, so dividing them by their
// length gives unit quaternions spread evenly over all rotations. Uniform draws from a cube would
// crowd towards its corners.
float4 RandomRotation(std::mt19937& random) {
  std::normal_distribution<float> normal;
  float4 q{normal(random), normal(random), normal(random), normal(random)};
  return (1.0f / std::sqrt(kinemo::Dot(q, q))) * q;
}

// The scale stays between 0.5 and 1.5, well clear of zero, so that a local transform can be undone
// again when globals are turned back into locals.
xform RandomXform(std::mt19937& random) {
  std::uniform_real_distribution<float> offset(-2, 2), scale(0.5f, 1.5f);
  xform x;
  x.t = {offset(random), offset(random), offset(random), 0};
  x.q = RandomRotation(random);
  x.s = {scale(random), scale(random), scale(random), 1};
  return x;
}

TEST(Skeleton, ANewSkeletonHasDefaultNodesZeroIdentifiersAndDefaultAxes) {
  ChainedAllocator allocator;
  auto* skeleton = kinemo::CreateSkeleton(3, 2, allocator);
  ASSERT_EQ(skeleton->m_Count, 3u);
  ASSERT_EQ(skeleton->m_AxesCount, 2u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(skeleton->m_Node[i].m_ParentId, -1);
    EXPECT_EQ(skeleton->m_Node[i].m_AxesId, -1);
    EXPECT_EQ(skeleton->m_ID[i], 0u);
  }
  for (uint32_t i = 0; i < 2; ++i) {
    const kinemo::Axes& axes = skeleton->m_AxesArray[i];
    EXPECT_EQ(axes.m_PreQ, float4(0, 0, 0, 1));
    EXPECT_EQ(axes.m_PostQ, float4(0, 0, 0, 1));
    EXPECT_EQ(axes.m_Sgn, float4(1, 1, 1, 1));
    // The default minimum lies above the default maximum, so new axes start with a reversed range
    // and not with one that spans -1 to 1.
    EXPECT_EQ(axes.m_Limit.m_Min, float4(1, 1, 1, 1));
    EXPECT_EQ(axes.m_Limit.m_Max, float4(-1, -1, -1, -1));
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Type, 3u);
  }
  // A count of zero leaves the arrays null, and the look-up has to cope with that. Identifier 0 is
  // the telling one to ask for: it is what a fresh node carries, so even one node would have made
  // the answer 0 instead of -1.
  auto* empty = kinemo::CreateSkeleton(0, 0, allocator);
  EXPECT_TRUE(empty->m_Node.IsNull() && empty->m_ID.IsNull() && empty->m_AxesArray.IsNull());
  EXPECT_EQ(kinemo::FindSkeletonNode(*empty, 0), -1);
}

TEST(Skeleton, FindTakesTheFirstMatchAndIndexMapsAndTheirInverseUseMinusOne) {
  ChainedAllocator allocator;
  // Identifier 20 occurs twice on both sides, at source nodes 1 and 3 and at destination nodes 1
  // and 2, so both the choice of the first match and the clash in the inverse are exercised.
  auto* source = MakeSkeleton({-1, 0, 1, 1}, allocator, {10, 20, 30, 20});
  auto* destination = MakeSkeleton({-1, 0, 0, 2, 2}, allocator, {30, 20, 20, 99, 10});
  EXPECT_EQ(kinemo::FindSkeletonNode(*destination, 20), 1);
  EXPECT_EQ(kinemo::FindSkeletonNode(*destination, 77), -1);
  int32_t map[4];
  // The map has one entry for each source node, holding the destination node with the same
  // identifier: 10 is found at 4, 20 at 1, 30 at 0, and the second 20 at 1 again.
  kinemo::BuildSkeletonIndexMap(map, *source, *destination);
  EXPECT_EQ(std::vector<int32_t>(map, map + 4), (std::vector<int32_t>{4, 1, 0, 1}));
  int32_t inverse[5];
  // The inverse is sized by the destination, five entries here, and is made from the finished map,
  // so the two calls cannot change places.
  kinemo::InvertSkeletonIndexMap(inverse, map, *source, *destination);
  // Source nodes 1 and 3 both map to 1: the later one stays. Nothing maps to 2 or 3.
  EXPECT_EQ(std::vector<int32_t>(inverse, inverse + 5), (std::vector<int32_t>{2, 3, -1, -1, 0}));
}

TEST(Skeleton, CopiesTakeTheSourcesCountsAndPosesOfDifferentSizesCopyTheSmallerCount) {
  ChainedAllocator allocator;
  auto* source = MakeSkeleton({-1, 0, 1}, allocator, {5, 6, 7});
  source->m_Node[2].m_AxesId = 0;
  auto* withAxes = kinemo::CreateSkeleton(3, 1, allocator);
  withAxes->m_AxesArray[0].m_Length = 4;
  // The source was made without axes, so its count and pointer are set by hand and must agree. It
  // now shares the array of withAxes, which stays alive because both come from the same allocator.
  source->m_AxesCount = 1;
  source->m_AxesArray.Set(withAxes->m_AxesArray.Get());
  // The destination starts with more nodes and axes than the source, so the counts checked below
  // must come down from 5 to 3 and from 2 to 1.
  auto* destination = kinemo::CreateSkeleton(5, 2, allocator);
  kinemo::CopySkeleton(*source, *destination);
  EXPECT_EQ(destination->m_Count, 3u);
  EXPECT_EQ(destination->m_AxesCount, 1u);
  EXPECT_EQ(destination->m_Node[1].m_ParentId, 0);
  EXPECT_EQ(destination->m_Node[2].m_AxesId, 0);
  EXPECT_EQ(destination->m_ID[2], 7u);
  EXPECT_EQ(destination->m_AxesArray[0].m_Length, 4.0f);

  auto* small = kinemo::CreateSkeletonPose(*source, allocator);
  auto* large = kinemo::CreateSkeletonPose(*kinemo::CreateSkeleton(5, 0, allocator), allocator);
  // Each node's x is its own index, which shows afterwards where a copied value came from and
  // which nodes were left alone.
  for (uint32_t i = 0; i < 5; ++i) large->m_X[i].t = {float(i), 0, 0, 0};
  kinemo::SkeletonPoseCopy(*large, *small);
  EXPECT_EQ(small->m_X[2].t.x, 2.0f);
  // Only y changes before the copy back. Nodes 0 to 2 of the large pose then show 9, while nodes 3
  // and 4, beyond the smaller count, keep their old y and x.
  for (uint32_t i = 0; i < 3; ++i) small->m_X[i].t.y = 9;
  kinemo::SkeletonPoseCopy(*small, *large);
  EXPECT_EQ(large->m_X[2].t.y, 9.0f);
  EXPECT_EQ(large->m_X[3].t.y, 0.0f);
  EXPECT_EQ(large->m_X[4].t.x, 4.0f);
}

TEST(Skeleton, IdentityLocalsGiveIdentityGlobalsAndARootChainCopiesItsLocal) {
  ChainedAllocator allocator;
  auto* skeleton = MakeSkeleton({-1, 0, 1, 0}, allocator);
  auto* local = kinemo::CreateSkeletonPose(*skeleton, allocator);
  auto* global = kinemo::CreateSkeletonPose(*skeleton, allocator);
  kinemo::SkeletonPoseLocalToGlobal(*skeleton, *local, *global);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(global->m_X[i], xform()) << i;
  // The global pose still holds the identity from the full conversion, so the equality below can
  // hold only if the chain call really wrote the root.
  local->m_X[0].t = {1, 2, 3, 0};
  kinemo::SkeletonPoseLocalToGlobalChain(*skeleton, *local, *global, 0, 0);
  EXPECT_EQ(global->m_X[0], local->m_X[0]);
}

TEST(Skeleton, AParentScaleOfTwoDoublesTheChildsTranslationAndScaleAndComesBack) {
  ChainedAllocator allocator;
  auto* skeleton = MakeSkeleton({-1, 0}, allocator);
  auto* local = kinemo::CreateSkeletonPose(*skeleton, allocator);
  auto* global = kinemo::CreateSkeletonPose(*skeleton, allocator);
  auto* back = kinemo::CreateSkeletonPose(*skeleton, allocator);
  // Twos and halves are exact in binary, which is why this test can compare with equality: 2 * (1,
  // -0.5, 3) gives (2, -1, 6), and 2 * (1.5, 1, 0.25) gives (3, 2, 0.5).
  local->m_X[0].s = {2, 2, 2, 1};
  local->m_X[1].t = {1, -0.5f, 3, 0};
  local->m_X[1].s = {1.5f, 1, 0.25f, 1};
  kinemo::SkeletonPoseLocalToGlobal(*skeleton, *local, *global);
  EXPECT_EQ(global->m_X[1].t, float4(2, -1, 6, 0));
  EXPECT_EQ(global->m_X[1].s, float4(3, 2, 0.5f, 1));
  // The last two arguments are the node to start from and the ancestor to stop at. The root has no
  // parent to take out, so its local value is its global one.
  kinemo::SkeletonPoseGlobalToLocalChain(*skeleton, *global, *back, 1, 0);
  EXPECT_EQ(back->m_X[1].t, local->m_X[1].t);
  EXPECT_EQ(back->m_X[1].s, local->m_X[1].s);
  EXPECT_EQ(back->m_X[0], global->m_X[0]);
}

TEST(Skeleton, ADegenerateParentMatrixCountsAsTheIdentity) {
  AffineX parent;
  parent.c0 = {0, 0, 0, 0};  // zero scale in x: determinant 0
  parent.c3 = {1, 2, 3, 0};
  AffineX global;
  global.c0 = {0.5f, 0.25f, 0, 0};
  global.c1 = {0, 2, 0, 0};
  global.c2 = {0.1f, 0, 3, 0};
  global.c3 = {4, 6, 8, 1};
  // Only the rotation and scale part of the parent is replaced by the identity. Its translation is
  // still taken off: (4, 6, 8) - (1, 2, 3) leaves (3, 4, 5), while the other columns come through
  // unchanged.
  const AffineX local = kinemo::MatrixLocalFromGlobal(parent, global);
  EXPECT_EQ(local.c0, global.c0);
  EXPECT_EQ(local.c1, global.c1);
  EXPECT_EQ(local.c2, global.c2);
  EXPECT_EQ(local.c3, float4(3, 4, 5, 1));
  // Just above the threshold the inverse is taken.
  AffineX small;
  small.c0 = {0.0011f, 0, 0, 0};
  small.c1 = {0, 1, 0, 0};
  small.c2 = {0, 0, 0.001f, 0};
  // Multiplying by the small matrix and then taking it out should return the global matrix, though
  // its determinant is only about 1.1e-6. Falling back to the identity would leave c3.x near
  // 0.0044 instead of 4.
  const AffineX undone = kinemo::MatrixLocalFromGlobal(small, kinemo::MatrixMultiply(small, global));
  EXPECT_NEAR(undone.c1.y, 2.0f, 1e-3);
  EXPECT_NEAR(undone.c3.x, 4.0f, 1e-2);
}

TEST(Skeleton, ChainRotationsAreNormalisedAndARootKeepsItsOwn) {
  ChainedAllocator allocator;
  auto* skeleton = MakeSkeleton({-1, 0}, allocator);
  auto* local = kinemo::CreateSkeletonPose(*skeleton, allocator);
  auto* global = kinemo::CreateSkeletonPose(*skeleton, allocator);
  local->m_X[0].q = {0, 0, 0, 2};  // not unit: the product is normalised
  local->m_X[1].q = {0, 3, 0, 4};
  // The raw product is (0, 6, 0, 8), of length 10, so normalising gives 0.6 and 0.8. The root goes
  // through no product and therefore keeps its length of 2.
  kinemo::SkeletonRotationLocalToGlobalChain(*skeleton, *local, *global, 1, 0);
  EXPECT_EQ(global->m_X[0].q, local->m_X[0].q);  // a root keeps its local rotation as it is
  EXPECT_NEAR(global->m_X[1].q.y, 0.6f, 1e-6);
  EXPECT_NEAR(global->m_X[1].q.w, 0.8f, 1e-6);
  EXPECT_EQ(global->m_X[1].t, float4());  // rotations alone
}

// Encodes a skeleton for the model: count, parents, then per node t.xyz q.xyzw s.xyz.
std::string ModelLine(const std::vector<int32_t>& parents, const std::vector<xform>& local) {
  std::ostringstream line;
  // Nine significant digits are enough to restore any float exactly, so the model starts from the
  // same values as the runtime and no part of the tolerance is spent on the text.
  line.precision(9);
  line << parents.size();
  for (int32_t p : parents) line << ' ' << p;
  for (const xform& x : local) {
    // The order of these ten numbers is shared with the model's input and with ExpectXformNear, so
    // a change here has to be made in all of them. The fourth components of translation and scale
    // are not sent.
    for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w, x.s.x, x.s.y, x.s.z}) line << ' ' << v;
  }
  return line.str();
}

// Rotations are compared up to sign, the model's having w >= 0. Numbers are compared relative to scale
// (at least their own size).
void ExpectXformNear(const xform& x, const double* expected, const std::string& what, double scale = 0) {
  // A quaternion and its negative are the same rotation, so the result is flipped to the sign the
  // model uses before its four numbers are compared.
  const double sign = x.q.w < 0 ? -1 : 1;
  const float got[10] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w, x.s.x, x.s.y, x.s.z};
  for (int k = 0; k < 10; ++k) {
    const double value = k >= 3 && k < 7 ? sign * got[k] : got[k];
    // The tolerance grows with the larger of the two sizes: an expected 0 allows 1e-5, an expected
    // 9 allows 1e-4, and a scale of 99 allows 1e-3 even where the expected number is small.
    EXPECT_NEAR(value, expected[k], 1e-5 * (1 + std::max(scale, std::fabs(expected[k])))) << what << " number " << k;
  }
}

TEST(Skeleton, RandomSixtyFourNodePosesMatchTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  constexpr uint32_t kNodes = 64;
  // The fixed seed repeats the same skeletons on each run with the same standard library. Another
  // library may draw differently, which does no harm because the drawn values themselves are sent
  // to the model.
  std::mt19937 random(92);
  ChainedAllocator allocator;
  struct Case {
    kinemo::Skeleton* skeleton;
    std::vector<xform> local;
  };
  std::vector<Case> cases;
  std::string input;
  for (int c = 0; c < 6; ++c) {
    // Node 0 is the root, and each later parent is drawn from below its own index, which keeps
    // parents before children. Node 5, for example, gets 3 or 4 in an odd case and 0 to 4 in an
    // even one.
    std::vector<int32_t> parents{-1};
    // Odd cases make long chains (each parent one or two nodes back), even ones bushy trees.
    for (int32_t i = 1; i < int32_t(kNodes); ++i)
      parents.push_back(std::uniform_int_distribution<int32_t>(c % 2 ? std::max(0, i - 2) : 0, i - 1)(random));
    std::vector<xform> local;
    for (uint32_t i = 0; i < kNodes; ++i) local.push_back(RandomXform(random));
    // Each skeleton takes one line, so a single run of the script serves all six and its answers
    // come back in the same order.
    input += ModelLine(parents, local) + "\n";
    cases.push_back({MakeSkeleton(parents, allocator), local});
  }
  std::ifstream script(std::string(build_paths::kTestsSourceDir) + "/Animation/pose_model.py");
  ASSERT_TRUE(script.good());
  const std::string source((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(source, input, &lines));
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t c = 0; c < cases.size(); ++c) {
    std::istringstream numbers(lines[c]);
    std::vector<double> expected;
    // Reading stops at the end of the line or at the first text that is not a number. The size
    // check that follows therefore also catches an answer that is garbled or cut short.
    for (double x; numbers >> x;) expected.push_back(x);
    // The answer is three blocks, not one record per node: 640 numbers for the global transforms,
    // 768 for the global matrices as three rows of four, then 640 for the local transforms. The
    // offsets 10 and 22 times kNodes used below come from this layout.
    ASSERT_EQ(expected.size(), kNodes * (10 + 12 + 10));
    const kinemo::Skeleton& skeleton = *cases[c].skeleton;
    auto* local = kinemo::CreateSkeletonPose(skeleton, allocator);
    for (uint32_t i = 0; i < kNodes; ++i) local->m_X[i] = cases[c].local[i];
    auto* global = kinemo::CreateSkeletonPose(skeleton, allocator);
    auto* chain = kinemo::CreateSkeletonPose(skeleton, allocator);
    auto* back = kinemo::CreateSkeletonPose(skeleton, allocator);
    auto* matrices = kinemo::CreateSkeletonMatrixPose(skeleton, allocator);
    auto* globalMatrices = kinemo::CreateSkeletonMatrixPose(skeleton, allocator);
    auto* chainMatrices = kinemo::CreateSkeletonMatrixPose(skeleton, allocator);
    auto* backMatrices = kinemo::CreateSkeletonMatrixPose(skeleton, allocator);
    kinemo::SkeletonPoseLocalToGlobal(skeleton, *local, *global);
    kinemo::SkeletonPoseToMatrixPose(*local, *matrices);
    kinemo::SkeletonMatrixPoseLocalToGlobal(skeleton, *matrices, *globalMatrices);
    // Every node's chain from the root, and back from the global pose to the root.
    for (int32_t i = 0; i < int32_t(kNodes); ++i) {
      // Chains overlap, so nodes near the root are written many times. Ending at node 0 each time
      // leaves every node filled once the loop is done.
      kinemo::SkeletonPoseLocalToGlobalChain(skeleton, *local, *chain, i, 0);
      kinemo::SkeletonMatrixPoseLocalToGlobalChain(skeleton, *matrices, *chainMatrices, i, 0);
    }
    for (int32_t i = 0; i < int32_t(kNodes); ++i) {
      // The chain starts and ends at the same node, so each call is asked for one local value. The
      // result goes to a separate pose, which keeps the globals intact for the nodes that follow.
      kinemo::SkeletonPoseGlobalToLocalChain(skeleton, *global, *back, i, i);
      kinemo::SkeletonMatrixPoseGlobalToLocalChain(skeleton, *globalMatrices, *backMatrices, i, i);
    }
    const std::string name = "skeleton " + std::to_string(c);
    for (uint32_t i = 0; i < kNodes; ++i) {
      const std::string node = name + " node " + std::to_string(i);
      ExpectXformNear(global->m_X[i], &expected[10 * i], node + " global");
      ExpectXformNear(chain->m_X[i], &expected[10 * i], node + " chain");
      // A local value taken back from globals is the difference of two of them: as exact as their size.
      const double* g = &expected[10 * i];
      // The extra scale is the node's distance from the origin in the global pose. For a node 100
      // units out the allowance is about 1e-3, even if its local offset is close to zero.
      ExpectXformNear(back->m_X[i], &expected[kNodes * 22 + 10 * i], node + " back",
                      std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]));
      const double* m = &expected[kNodes * 10 + 12 * i];
      for (const AffineX* matrix : {&globalMatrices->m_X[i], &chainMatrices->m_X[i]}) {
        // The runtime keeps columns and the model writes rows, so the element at row 1, column 3
        // is c3.y here and number 7 there. The fourth component of each column is not compared.
        const float4* columns[4] = {&matrix->c0, &matrix->c1, &matrix->c2, &matrix->c3};
        for (int row = 0; row < 3; ++row) {
          for (int column = 0; column < 4; ++column) {
            const float4& v = *columns[column];
            const float got = row == 0 ? v.x : row == 1 ? v.y : v.z;
            EXPECT_NEAR(got, m[4 * row + column], 1e-5 * (1 + std::fabs(m[4 * row + column])))
                << node << " matrix " << row << column;
          }
        }
      }
      // The matrix form's way back gives the local matrices again, as closely as single-precision inverses
      // of products down long chains allow.
      const AffineX& recovered = backMatrices->m_X[i];
      const AffineX& original = matrices->m_X[i];
      for (const auto& [a, b] : {std::pair{&recovered.c0, &original.c0}, std::pair{&recovered.c1, &original.c1},
                                 std::pair{&recovered.c2, &original.c2}, std::pair{&recovered.c3, &original.c3}}) {
        EXPECT_NEAR(a->x, b->x, 1e-3 * (1 + std::fabs(b->x))) << node;
        EXPECT_NEAR(a->y, b->y, 1e-3 * (1 + std::fabs(b->y))) << node;
        EXPECT_NEAR(a->z, b->z, 1e-3 * (1 + std::fabs(b->z))) << node;
      }
    }
    // Rotations alone agree with the full conversion's rotations.
    auto* rotations = kinemo::CreateSkeletonPose(skeleton, allocator);
    for (int32_t i = 0; i < int32_t(kNodes); ++i)
      kinemo::SkeletonRotationLocalToGlobalChain(skeleton, *local, *rotations, i, 0);
    for (uint32_t i = 0; i < kNodes; ++i) {
      // Both quaternions come from the runtime, so neither has a preferred sign. Their dot product
      // tells whether they lie on the same side, and does so even when w is close to zero.
      const float sign = kinemo::Dot(rotations->m_X[i].q, global->m_X[i].q) < 0 ? -1.0f : 1.0f;
      EXPECT_NEAR(sign * rotations->m_X[i].q.x, global->m_X[i].q.x, 1e-5) << name << " node " << i;
      EXPECT_NEAR(sign * rotations->m_X[i].q.w, global->m_X[i].q.w, 1e-5) << name << " node " << i;
      EXPECT_EQ(rotations->m_X[i].t, float4()) << name << " node " << i;
    }
  }
}

TEST(Skeleton, StoredSkeletonsThatBreakWhatTheOperationsTrustAreInvalid) {
  ChainedAllocator allocator;
  // The axes list may be shorter than the parents. Nodes without an entry keep the default index
  // of -1, which means no axes and is valid even when the skeleton has none.
  struct Case {
    const char* name;
    std::vector<int32_t> parents;
    std::vector<int32_t> axes;
    uint32_t axesCount;
    bool valid;
  };
  // A valid skeleton has node 0 as its one root and each other parent at a lower index than its
  // child. With {-1, 2, 0} there is no cycle, yet a pass from first to last would need node 2
  // before reaching it.
  const Case cases[] = {
      {"parents before children", {-1, 0, 1, 1, 0}, {-1, -1, 0, -1, 1}, 2, true},
      {"a parent after its child", {-1, 2, 0}, {}, 0, false},
      {"a node its own parent", {-1, 1}, {}, 0, false},
      {"a second root", {-1, 0, -1}, {}, 0, false},
      {"a root with a parent", {0, 0}, {}, 0, false},
      {"a parent below -1", {-1, -5}, {}, 0, false},
      {"an axes index past the axes", {-1, 0}, {-1, 1}, 1, false},
      {"an axes index below -1", {-1, 0}, {-2, -1}, 1, false},
  };
  for (const Case& c : cases) {
    auto* skeleton = kinemo::CreateSkeleton(uint32_t(c.parents.size()), c.axesCount, allocator);
    for (size_t i = 0; i < c.parents.size(); ++i) {
      skeleton->m_Node[i].m_ParentId = c.parents[i];
      if (i < c.axes.size()) skeleton->m_Node[i].m_AxesId = c.axes[i];
    }
    EXPECT_EQ(kinemo::SkeletonIsValid(skeleton), c.valid) << c.name;
  }
  // No skeleton at all and a skeleton without nodes both count as valid, so a true result does not
  // promise that there is a node 0 to read.
  EXPECT_TRUE(kinemo::SkeletonIsValid(nullptr));
  EXPECT_TRUE(kinemo::SkeletonIsValid(kinemo::CreateSkeleton(0, 0, allocator)));
}

}  // namespace

namespace {

// The lowest byte goes first, so 0x01020304 is stored as 04 03 02 01.
void PutU32(std::vector<uint8_t>& bytes, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(v >> (8 * k)));
}

// A stored skeleton: nodes (parent, axes), identifiers, no axes.
std::vector<uint8_t> StoredSkeleton(const std::vector<int32_t>& parents, const std::vector<uint32_t>& ids) {
  std::vector<uint8_t> bytes;
  PutU32(bytes, uint32_t(parents.size()));
  for (int32_t p : parents) {
    // The conversion to unsigned wraps, so a parent of -1 is stored as FF FF FF FF, the same bytes
    // as the axes index of -1 written next.
    PutU32(bytes, uint32_t(p));
    PutU32(bytes, 0xFFFFFFFFu);
  }
  // Identifiers carry their own count, separate from that of the nodes, which is what lets the
  // bytes describe a skeleton whose two arrays disagree.
  PutU32(bytes, uint32_t(ids.size()));
  for (uint32_t id : ids) PutU32(bytes, id);
  PutU32(bytes, 0);
  return bytes;
}

TEST(SkeletonTransfer, NodesAndIdentifiersOfDifferentCountsReadAsAnInvalidSkeleton) {
  struct Case {
    const char* name;
    std::vector<int32_t> parents;
    std::vector<uint32_t> ids;
    bool valid;
  };
  const Case cases[] = {
      {"equal counts", {-1, 0}, {7, 8}, true},
      {"more identifiers than nodes", {-1, 0}, {7, 8, 9}, false},
      {"fewer identifiers than nodes", {-1, 0, 1}, {7, 8}, false},
      {"identifiers without nodes", {}, {7}, true},  // no nodes to identify: an empty skeleton
  };
  for (const Case& c : cases) {
    for (bool matching : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (matching ? " matching" : " streamed"));
      ChainedAllocator allocator;
      kinemo::Skeleton skeleton;
      const std::vector<uint8_t> bytes = StoredSkeleton(c.parents, c.ids);
      kinemo::Skeleton described;
      // The type tree is generated from a second skeleton, so the one being read has not been
      // touched by anything before the bytes reach it.
      const TypeTree tree = serialize_test::GenerateTree(described);
      const auto result = matching ? kinemo_test::ReadConstantMatching(tree.Root(), bytes, skeleton, allocator, false)
                                   : kinemo_test::ReadConstant<StreamedReader>(bytes, skeleton, allocator);
      // Differing counts are not a read error. The read succeeds with the node count it found, and
      // the mismatch shows as a null identifier array, which the validity check then refuses.
      EXPECT_FALSE(result.failed);
      EXPECT_EQ(skeleton.m_Count, c.parents.size());
      EXPECT_EQ(kinemo::SkeletonIsValid(&skeleton), c.valid);
      if (!c.parents.empty()) {
        EXPECT_EQ(skeleton.m_ID.IsNull(), !c.valid);
      }
      if (c.valid && !c.parents.empty()) {
        // The one valid case that has nodes has two of them, so index 1 exists.
        EXPECT_EQ(skeleton.m_ID[1], 8u);
      }
    }
  }
}

TEST(SkeletonTransfer, AnEmptySkeletonWritesThreeEmptyArraysAndReadsBackNull) {
  ChainedAllocator allocator;
  kinemo::Skeleton empty;
  const std::vector<uint8_t> bytes = kinemo_test::WriteConstant(empty, allocator);
  // An empty array is stored as its four-byte count of zero alone, and three of them make the 12
  // bytes.
  EXPECT_EQ(bytes, std::vector<uint8_t>(12, 0));
  kinemo::Skeleton read;
  EXPECT_FALSE(kinemo_test::ReadConstant<StreamedReader>(bytes, read, allocator).failed);
  EXPECT_TRUE(read.m_Node.IsNull() && read.m_ID.IsNull() && read.m_AxesArray.IsNull());
  EXPECT_EQ(read.m_Count, 0u);
}

}  // namespace
