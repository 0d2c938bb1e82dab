// The skybox's cube and sphere tables: the cube's faces, corners and texture coordinates as tabled, and
// the sphere's vertex count against an independent Python build of the same construction, with every
// vertex on the unit sphere and every triangle facing inwards alike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/RenderPipeline/SkyboxGeometry.h"

namespace {

TEST(SkyboxGeometry, TheCubeHasSixFacesOfTwoTrianglesWithTheirCorners) {
  SkyboxCubeVertex cube[kSkyboxCubeVertexCount];
  BuildSkyboxCube(cube);
  EXPECT_EQ(sizeof(cube), 864u);
  // Face 0 (+z): TL (-1, 1, 1) with (0, 1), then TR, BR; the second triangle TL, BR, BL.
  EXPECT_EQ(cube[0].position[0], -1.0f);
  EXPECT_EQ(cube[0].uv[1], 1.0f);
  EXPECT_EQ(cube[5].position[0], -1.0f);
  EXPECT_EQ(cube[5].position[1], -1.0f);
  for (int f = 0; f < 6; ++f) {
    // Every vertex of a face lies on its plane: the axis of face f is fixed at plus or minus 1.
    const int axis = f < 2 ? 2 : (f < 4 ? 0 : 1);
    const float side = f % 2 == 0 ? 1.0f : -1.0f;
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(cube[f * 6 + k].position[axis], side) << f << " " << k;
      EXPECT_EQ(cube[f * 6 + k].color[3], 0xFF);
    }
  }
}

TEST(SkyboxGeometry, TheSpheresVertexCountMatchesAnIndependentBuild) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const char* script = R"(
import numpy as np
def unit(v): return v / np.linalg.norm(v)
X, Y, Z = np.eye(3)
tris = [(Y, -Z, X), (Y, X, Z), (Y, Z, -X), (Y, -X, -Z), (-Y, X, -Z), (-Y, Z, X), (-Y, -X, Z), (-Y, -Z, -X)]
for _ in range(3):
    out = []
    for a, b, c in tris:
        ab, bc, ca = unit(a + b), unit(b + c), unit(c + a)
        out += [(a, ab, ca), (ab, b, bc), (ca, bc, c), (ab, bc, ca)]
    tris = out
for limit in (0.5, 0.25):
    out = []
    for t in tris:
        if max(abs(p[1]) for p in t) > limit:
            out.append(t)
            continue
        # The corner across from the edge of closest heights stays; its two edges are halved and the
        # quad left over is cut along its shorter diagonal.
        gaps = [abs(t[(k + 1) % 3][1] - t[(k + 2) % 3][1]) for k in range(3)]
        k = gaps.index(min(gaps))
        a, b, c = t[k], t[(k + 1) % 3], t[(k + 2) % 3]
        mb, mc = unit(a + b), unit(a + c)
        out.append((a, mb, mc))
        if np.linalg.norm(mb - c) <= np.linalg.norm(b - mc):
            out += [(mb, b, c), (mb, c, mc)]
        else:
            out += [(mb, b, mc), (b, c, mc)]
    tris = out
print(len(tris) * 3)
)";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  dynamic_array<SkyboxSphereVertex> sphere(kMemTempAlloc);
  BuildSkyboxSphere(sphere);
  EXPECT_EQ(std::to_string(sphere.size()), lines[0]);
  ASSERT_EQ(sphere.size() % 3, 0u);
  for (size_t i = 0; i < sphere.size(); ++i) {
    const SkyboxSphereVertex& v = sphere[i];
    const float length = std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] +
                                   v.position[2] * v.position[2]);
    ASSERT_NEAR(length, 1.0f, 1e-5f) << i;
    ASSERT_EQ(v.uvw[1], v.position[1]);
  }
  // Every triangle winds the same way about the centre as the octahedron's first one.
  for (size_t t = 0; t < sphere.size(); t += 3) {
    Vector3f p[3];
    for (int k = 0; k < 3; ++k)
      p[k] = Vector3f(sphere[t + k].position[0], sphere[t + k].position[1], sphere[t + k].position[2]);
    const float winding = Dot(Cross(p[1] - p[0], p[2] - p[0]), p[0] + p[1] + p[2]);
    ASSERT_LT(winding, 0.0f) << "triangle " << t / 3;
  }
}

}  // namespace
