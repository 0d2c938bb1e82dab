// World-space queries of random hierarchies against an independent numpy model: each level is the
// affine map T(position) R(rotation) S(scale), worlds compose parent first, inverses come from
// numpy.linalg.inv and the mirror bit from the sign of the determinant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "GameObjectTestHelpers.h"

using namespace game_object_tests;

namespace {

// Each input line is a parent index followed by 13 numbers: position, rotation as x y z w, scale
// and a probe point. A parent is looked up among the nodes already read, so it must come on an
// earlier line than its children. Matrices are flattened after a transpose, which lists them
// column by column. The scale bits are OR-ed down the chain and 2 swallows 1; 4 is added when the
// world determinant is negative, so two mirrors in one chain cancel out.
const char* kReferenceScript = R"PY(
import sys
import numpy as np

def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([aw*bx + ax*bw + ay*bz - az*by,
                     aw*by + ay*bw + az*bx - ax*bz,
                     aw*bz + az*bw + ax*by - ay*bx,
                     aw*bw - ax*bx - ay*by - az*bz])

def quat_matrix(q):
    x, y, z, w = q
    return np.array([[1 - 2*(y*y + z*z), 2*(x*y - z*w), 2*(x*z + y*w)],
                     [2*(x*y + z*w), 1 - 2*(x*x + z*z), 2*(y*z - x*w)],
                     [2*(x*z - y*w), 2*(y*z + x*w), 1 - 2*(x*x + y*y)]])

def level_bits(s):
    # A level counts as scaled unless its scale is exactly one; the test uses no scale near one.
    if s[0] == s[1] == s[2]:
        if s[0] == 1.0: return 0
        return 1 if s[0] > 0 else 2
    return 2

nodes = []
out = []
for line in sys.stdin:
    f = line.split()
    if not f: continue
    parent = int(f[0])
    v = [float(t) for t in f[1:]]
    pos, rot, scale = np.array(v[0:3]), np.array(v[3:7]), np.array(v[7:10])
    point = np.array(v[10:13])
    local = np.identity(4)
    local[:3, :3] = quat_matrix(rot) @ np.diag(scale)
    local[:3, 3] = pos
    if parent >= 0:
        pworld, prot, pbits = nodes[parent]
        world = pworld @ local
        wrot = quat_mul(prot, rot)
        bits = pbits | level_bits(scale)
    else:
        world, wrot, bits = local, rot, level_bits(scale)
    nodes.append((world, wrot, bits))
    combined = bits & 3
    if combined & 2: combined = 2
    if np.linalg.det(world[:3, :3]) < 0: combined |= 4
    inv = np.linalg.inv(world)
    ph = np.append(point, 1.0)
    lossy = np.diag(quat_matrix(wrot).T @ world[:3, :3])
    values = list(world[:3, 3]) + list(wrot) + list(world.T.flatten()) + list(inv.T.flatten())
    values += list((world @ ph)[:3]) + list((inv @ ph)[:3])
    values += list(quat_matrix(wrot) @ point) + list(quat_matrix(wrot).T @ point) + list(lossy)
    out.append(str(combined) + " " + " ".join(repr(float(x)) for x in values))
print("\n".join(out))
)PY";

// The parent is an index into m_Nodes, or -1 for a root, and doubles as the line number the model
// looks up. It is kept by hand, so a test that re-parents the transform must update it as well.
struct Node {
  Transform* transform;
  int parent;
  Vector3f point;
};

class TransformReference : public ::testing::Test {
 protected:
  void SetUp() override { ORVEX_REQUIRE_PYTHON_REFERENCE(); }

  // Mild non-uniform scales keep deep chains well conditioned for float32; mirrors and uniform scales
  // cost no conditioning.
  Vector3f RandomScale() {
    // Two of the seven draws give exactly one, so unscaled levels are frequent. Case 2 yields
    // uniform scales from 0.84 to 1.2. Case 3 gives all three axes the same sign, while the
    // default case draws a sign per axis and so can mirror one, two or three of them.
    switch (std::uniform_int_distribution<int>(0, 6)(m_Random)) {
      case 0:
      case 1:
        return Vector3f(1, 1, 1);
      case 2:
        return Vector3f(1.2f, 1.2f, 1.2f) * Uniform(0.7f, 1.0f);
      case 3:
        return Vector3f(Uniform(0.9f, 1.1f), Uniform(0.9f, 1.1f), Uniform(0.9f, 1.1f)) * Sign();
      case 4:
        return Vector3f(-1, 1, 1);
      case 5:
        return Vector3f(-0.8f, -0.8f, -0.8f);
      default:
        return Vector3f(Uniform(0.9f, 1.1f) * Sign(), Uniform(0.9f, 1.1f) * Sign(), Uniform(0.9f, 1.1f) * Sign());
    }
  }
  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(m_Random); }
  float Sign() { return std::uniform_int_distribution<int>(0, 1)(m_Random) ? 1.0f : -1.0f; }
  Vector3f RandomVector(float range) { return Vector3f(Uniform(-range, range), Uniform(-range, range), Uniform(-range, range)); }
  Quaternionf RandomRotation() {
    // The four components are not of unit length. That does no harm to the comparison, because the
    // model is fed what GetLocalRotation returns after the setter, not these raw numbers.
    return Quaternionf(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
  }

  void Randomize(Transform& t) {
    t.SetLocalPosition(RandomVector(2.0f));
    t.SetLocalRotation(RandomRotation());
    t.SetLocalScale(RandomScale());
  }

  // A forest of random trees plus one chain deeper than the matrix walk's stack chain.
  void Build() {
    for (int i = 0; i < 120; ++i) {
      int parent = -1;
      // The test for i > 0 makes the first node a root and keeps the range 0 to i - 1 valid. Later
      // nodes become roots with a chance of one in six.
      if (i > 0 && std::uniform_int_distribution<int>(0, 5)(m_Random) != 0) {
        parent = std::uniform_int_distribution<int>(0, i - 1)(m_Random);
        // A parent at depth 30 or more is dropped and the node becomes a root, so the random trees
        // end at depth 30 and only the chain below goes deeper.
        if (m_Nodes[static_cast<size_t>(parent)].transform->GetDepth() >= 30) parent = -1;
      }
      AddNode(parent);
    }
    int parent = -1;
    // Starting from -1, this appends nodes 120 to 164 as one chain whose last link has depth 44.
    for (int i = 0; i < 45; ++i) {
      AddNode(parent);
      parent = static_cast<int>(m_Nodes.size()) - 1;
    }
  }
  void AddNode(int parent) {
    Transform& t = m_World.MakeTransform("node", parent >= 0 ? m_Nodes[static_cast<size_t>(parent)].transform : nullptr);
    Randomize(t);
    m_Nodes.push_back({&t, parent, RandomVector(3.0f)});
  }

  // Feeds the current local poses to the model and compares its world-space answers with the
  // transforms' own. A failed ASSERT leaves only this function, so the calling test carries on
  // with its next step.
  void CompareWithReference(const char* round) {
    std::ostringstream input;
    // Nine significant digits are enough to bring any 32-bit float back unchanged, so the model
    // starts from the same values as the transforms.
    input.precision(9);
    for (const Node& n : m_Nodes) {
      const Vector3f& p = n.transform->GetLocalPosition();
      const Quaternionf& q = n.transform->GetLocalRotation();
      const Vector3f& s = n.transform->GetLocalScale();
      input << n.parent << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' ' << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w
            << ' ' << s.x << ' ' << s.y << ' ' << s.z << ' ' << n.point.x << ' ' << n.point.y << ' ' << n.point.z << '\n';
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(python_reference::Run(kReferenceScript, input.str(), &lines));
    ASSERT_EQ(lines.size(), m_Nodes.size());

    for (size_t i = 0; i < m_Nodes.size(); ++i) {
      Transform& t = *m_Nodes[i].transform;
      const Vector3f& point = m_Nodes[i].point;
      std::istringstream line(lines[i]);
      int expectedBits = 0;
      line >> expectedBits;
      std::vector<double> expected;
      for (double v; line >> v;) expected.push_back(v);
      // 54 values in the order the script lists them. The pushes below must follow the same order,
      // since the two lists are compared purely by index.
      ASSERT_EQ(expected.size(), 3u + 4 + 16 + 16 + 3 + 3 + 3 + 3 + 3);

      std::vector<double> actual;
      const Vector3f position = t.GetPosition();
      Quaternionf rotation = t.GetRotation();
      Matrix4x4f localToWorld;
      const int bits = t.CalculateLocalToWorld(localToWorld);
      const Matrix4x4f worldToLocal = t.GetWorldToLocalMatrix();
      for (int k = 0; k < 3; ++k) actual.push_back(position[k]);
      // q and -q are one rotation.
      const double sign = rotation.x * expected[3] + rotation.y * expected[4] + rotation.z * expected[5] +
                                      rotation.w * expected[6] < 0 ? -1.0 : 1.0;
      // Entries 3 to 6 are the model's quaternion. When the dot product is negative all four
      // components are flipped, so (0, 0, 0, -1) matches (0, 0, 0, 1).
      for (int k = 0; k < 4; ++k) actual.push_back(sign * rotation[k]);
      for (int k = 0; k < 16; ++k) actual.push_back(localToWorld[k]);
      for (int k = 0; k < 16; ++k) actual.push_back(worldToLocal[k]);
      for (const Vector3f& v : {t.TransformPoint(point), t.InverseTransformPoint(point), t.TransformDirection(point),
                                t.InverseTransformDirection(point), t.GetLossyScale()})
        for (int k = 0; k < 3; ++k) actual.push_back(v[k]);

      for (size_t k = 0; k < expected.size(); ++k) {
        // Absolute for values up to one and relative above: an expected 50 may be off by 0.01.
        const double tolerance = 2e-4 * std::max(1.0, std::fabs(expected[k]));
        ASSERT_NEAR(actual[k], expected[k], tolerance)
            << round << ": node " << i << " (depth " << t.GetDepth() << "), value " << k;
      }
      EXPECT_EQ(bits, expectedBits) << round << ": node " << i;
    }
  }

  // The fixed seed gives each test the same starting sequence, as gtest builds a new fixture per
  // test. All draws share this generator, so an added or removed draw changes everything drawn
  // after it.
  std::mt19937 m_Random{20261216};
  TestWorld m_World;
  std::vector<Node> m_Nodes;
};

}  // namespace

TEST_F(TransformReference, RandomHierarchiesMatchTheModelBeforeAndAfterChanges) {
  Build();
  CompareWithReference("fresh");
  // Cached now: the same answers again, then again after changing a few transforms' local poses.
  CompareWithReference("cached");
  // The same node may be picked more than once. Since the earlier rounds have queried every node,
  // a descendant still holding a matrix from before its ancestor changed would show up as a
  // mismatch.
  for (int i = 0; i < 25; ++i)
    Randomize(*m_Nodes[static_cast<size_t>(std::uniform_int_distribution<int>(0, static_cast<int>(m_Nodes.size()) - 1)(m_Random))].transform);
  CompareWithReference("changed");
}

TEST_F(TransformReference, ReparentingWithKeepWorldPoseMatchesTheModelAndKeepsThePose) {
  Build();
  for (int round = 0; round < 40; ++round) {
    const size_t child = static_cast<size_t>(std::uniform_int_distribution<int>(0, 119)(m_Random));
    const size_t parent = static_cast<size_t>(std::uniform_int_distribution<int>(0, 119)(m_Random));
    Transform& t = *m_Nodes[child].transform;
    Transform& p = *m_Nodes[parent].transform;
    // A target below t would close a cycle, which SetParent refuses, and the ASSERT would then end
    // the test. The depth limit looks at the target alone, so a moved subtree can still reach
    // further down.
    if (p.IsChildOf(t) || p.GetDepth() >= 29) continue;
    const Vector3f before = t.GetPosition();
    const Quaternionf rotationBefore = t.GetRotation();
    ASSERT_TRUE(t.SetParent(&p, true));
    m_Nodes[child].parent = static_cast<int>(parent);
    const Vector3f after = t.GetPosition();
    const Quaternionf rotationAfter = t.GetRotation();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], before[k], 1e-3 * std::max(1.0f, std::fabs(before[k])));
    EXPECT_NEAR(std::fabs(Dot(rotationAfter, rotationBefore)), 1.0f, 1e-4f);
  }
  // The model is given parents by index; keep the node list in an order where parents come first.
  std::vector<Node> ordered;
  std::vector<int> newIndex(m_Nodes.size(), -1);
  // Each pass places the nodes whose parent already has a new index. If node 5 now hangs under
  // node 80, the first pass skips it and a later one places it. The loop ends because the
  // hierarchy has no cycles, so every pass places at least one more node.
  while (ordered.size() < m_Nodes.size()) {
    for (size_t i = 0; i < m_Nodes.size(); ++i) {
      if (newIndex[i] >= 0) continue;
      const int parent = m_Nodes[i].parent;
      if (parent >= 0 && newIndex[static_cast<size_t>(parent)] < 0) continue;
      newIndex[i] = static_cast<int>(ordered.size());
      ordered.push_back({m_Nodes[i].transform, parent >= 0 ? newIndex[static_cast<size_t>(parent)] : -1, m_Nodes[i].point});
    }
  }
  m_Nodes = ordered;
  CompareWithReference("reparented");
}
