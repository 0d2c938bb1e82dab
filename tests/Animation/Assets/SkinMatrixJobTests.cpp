// The skin-matrix job: its matrices against a numpy model written apart from it (skin_model.py), the
// root inverse's orthonormal rotation (a degenerate root gives the identity rotation and -t), bones whose
// node is not a node of the pose (what the bone mapping leaves behind a missing bone). The job over a real
// Animator is the animator module's test.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/SkinMatrixJob.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"

namespace {

using kinemo::AffineX;
using kinemo::float4;

constexpr uint16_t kUnmapped = 0xFFFF;  // the mapping's -1 read as a node index

// A matrix pose over storage of its own; it stays where it was made (its array is self-relative).
struct MatrixPose {
  explicit MatrixPose(std::vector<AffineX> matrices) : nodes(std::move(matrices)) {
    pose.m_Count = static_cast<uint32_t>(nodes.size());
    pose.m_X.Set(nodes.data());
  }
  MatrixPose(const MatrixPose&) = delete;
  MatrixPose& operator=(const MatrixPose&) = delete;
  std::vector<AffineX> nodes;
  kinemo::SkeletonMatrixPose pose;
};

AffineX Affine(const float (&rows)[12]) {
  AffineX x;
  x.c0 = {rows[0], rows[4], rows[8], 0};
  x.c1 = {rows[1], rows[5], rows[9], 0};
  x.c2 = {rows[2], rows[6], rows[10], 0};
  x.c3 = {rows[3], rows[7], rows[11], 1};
  return x;
}

// Rotation from a random unit quaternion, scaled per axis; every fourth one also sheared.
AffineX RandomMatrix(std::mt19937& random, int index) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), scale(0.4f, 2.5f), offset(-3.0f, 3.0f);
  float q[4];
  float length = 0;
  do {
    length = 0;
    for (float& c : q) {
      c = unit(random);
      length += c * c;
    }
  } while (length < 0.01f);
  for (float& c : q) c /= std::sqrt(length);
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                         {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                         {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  const float s[3] = {scale(random), scale(random), scale(random)};
  const float shear = index % 4 == 3 ? 0.6f : 0.0f;
  float rows[12];
  for (int i = 0; i < 3; ++i) {
    rows[4 * i] = r[i][0] * s[0];
    rows[4 * i + 1] = r[i][1] * s[1] + shear * r[i][0] * s[0];
    rows[4 * i + 2] = r[i][2] * s[2];
    rows[4 * i + 3] = offset(random);
  }
  return Affine(rows);
}

Matrix4x4f ToMatrix(const AffineX& x) {
  Matrix4x4f m;
  const float4* columns[4] = {&x.c0, &x.c1, &x.c2, &x.c3};
  for (int c = 0; c < 4; ++c) {
    m[4 * c] = columns[c]->x;
    m[4 * c + 1] = columns[c]->y;
    m[4 * c + 2] = columns[c]->z;
    m[4 * c + 3] = c == 3 ? 1.0f : 0.0f;
  }
  return m;
}

// The 3 x 4 top row by row, as the model reads and prints it.
void AppendRows(std::ostringstream& out, const Matrix4x4f& m) {
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) out << ' ' << m.Get(row, column);
}

bool IsIdentity(const Matrix4x4f& m) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

struct ModelCase {
  std::vector<AffineX> pose;
  int32_t root;
  std::vector<uint16_t> bones;
  int mode;  // 0 pose matrices only, 1 no bind poses, 2 bind poses
  std::vector<Matrix4x4f> binds;
};

TEST(SkinMatrixJob, SkinMatricesMatchTheNumpyModel) {
  std::mt19937 random(96);
  std::vector<ModelCase> cases;
  int index = 0;
  // Roots: a plain node, a sheared one, a degenerate one, and roots outside the pose.
  for (int32_t root : {1, 3, 0, -1, 9}) {
    for (int mode = 0; mode < 3; ++mode) {
      ModelCase c;
      for (int i = 0; i < 9; ++i) c.pose.push_back(RandomMatrix(random, index++));
      if (root == 0) {
        const float flat[12] = {1, 2, 3, 0.5f, 2, 4, 6, -1, 0, 0, 0, 2};
        c.pose[0] = Affine(flat);
      }
      c.root = root;
      c.bones = {0, 2, 3, 8, 1, kUnmapped, 9, 4};
      c.mode = mode;
      if (mode == 2)
        for (size_t i = 0; i < c.bones.size(); ++i) c.binds.push_back(ToMatrix(RandomMatrix(random, index++)));
      cases.push_back(std::move(c));
    }
  }

  std::ostringstream input;
  input.precision(9);
  for (const ModelCase& c : cases) {
    input << c.pose.size();
    for (const AffineX& x : c.pose) AppendRows(input, ToMatrix(x));
    input << ' ' << c.root << ' ' << c.bones.size();
    for (uint16_t bone : c.bones) input << ' ' << bone;
    input << ' ' << c.mode;
    for (const Matrix4x4f& m : c.binds) AppendRows(input, m);
    input << '\n';
  }
  std::ifstream script(std::string(build_paths::kTestsSourceDir) + "/Animation/skin_model.py");
  ASSERT_TRUE(script.good());
  const std::string source((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(source, input.str(), &lines));
  ASSERT_EQ(lines.size(), cases.size());

  for (size_t k = 0; k < cases.size(); ++k) {
    const ModelCase& c = cases[k];
    SCOPED_TRACE("root " + std::to_string(c.root) + " mode " + std::to_string(c.mode));
    MatrixPose pose(c.pose);
    std::vector<Matrix4x4f> out(c.bones.size());
    ComputeSkinMatrices(&pose.pose, c.bones.data(), c.root, static_cast<int32_t>(c.bones.size()),
                        c.mode == 2 ? c.binds.data() : nullptr, c.binds.size(), c.mode == 0, out.data());
    std::istringstream numbers(lines[k]);
    std::vector<double> expected;
    for (double x; numbers >> x;) expected.push_back(x);
    ASSERT_EQ(expected.size(), 12 * c.bones.size());
    for (size_t i = 0; i < c.bones.size(); ++i) {
      for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
          const double want = expected[12 * i + 4 * row + column];
          EXPECT_NEAR(out[i].Get(row, column), want, 2e-4 * std::max(1.0, std::fabs(want)))
              << "bone " << i << " (" << row << ", " << column << ")";
        }
      EXPECT_EQ(out[i].Get(3, 0), 0.0f);
      EXPECT_EQ(out[i].Get(3, 1), 0.0f);
      EXPECT_EQ(out[i].Get(3, 2), 0.0f);
      EXPECT_EQ(out[i].Get(3, 3), 1.0f);
    }
    // What the mapping leaves behind a missing bone never reaches into the pose.
    EXPECT_TRUE(IsIdentity(out[5]));
    EXPECT_TRUE(IsIdentity(out[6]));
  }
}

TEST(SkinMatrixJob, TheRootInverseIsAnOrthonormalRotationAndMinusItsTurnedTranslation) {
  struct Case {
    const char* name;
    float rows[12];
    bool degenerate;
  };
  const Case cases[] = {
      {"zero", {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}, true},
      {"rank one", {1, 2, 3, -4, 2, 4, 6, 5, 3, 6, 9, 0.5f}, true},
      // A quarter turn about z, scaled 2, 3 and 0.5 along the turned axes.
      {"scaled", {0, -3, 0, 1, 2, 0, 0, 2, 0, 0, 0.5f, 3}, false},
      {"sheared", {1, 0.8f, 0, 4, 0, 1, 0, -2, 0, 0.3f, 2, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AffineX root = Affine(c.rows);
    const AffineX inverse = SkinRootInverse(root);
    const float4 axes[3] = {inverse.c0, inverse.c1, inverse.c2};
    const float t[3] = {c.rows[3], c.rows[7], c.rows[11]};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const float dot = axes[i].x * axes[j].x + axes[i].y * axes[j].y + axes[i].z * axes[j].z;
        EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5f) << i << ", " << j;
      }
    if (c.degenerate) {
      EXPECT_EQ(inverse.c0, float4(1, 0, 0, 0));
      EXPECT_EQ(inverse.c1, float4(0, 1, 0, 0));
      EXPECT_EQ(inverse.c2, float4(0, 0, 1, 0));
      EXPECT_EQ(inverse.c3, float4(-t[0], -t[1], -t[2], 1));
    }
  }
  // The scaled root: the inverse turns back by the quarter turn alone, so the root's own skin matrix
  // keeps its scale and no translation.
  std::vector<AffineX> nodes = {Affine(cases[2].rows)};
  MatrixPose pose(nodes);
  const uint16_t bone = 0;
  Matrix4x4f skin;
  ComputeSkinMatrices(&pose.pose, &bone, 0, 1, nullptr, 0, false, &skin);
  const float diagonal[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(skin[i], diagonal[i], 1e-5f) << i;
}

}  // namespace
