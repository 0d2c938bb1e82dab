// The tessellator adapter over GLU: non-zero winding over several contours, crossings resolved by new
// vertices, triangles only (none of zero area), indices in range, and empty input. Sample points sit off
// the diagonals a triangulation of these squares may use, so each is inside exactly one triangle.
#include <gtest/gtest.h>

#include <vector>

#include "Geometry/TriangleMeshChecks.h"
#include "Runtime/Foundation/Geometry/PolygonTessellator.h"

namespace {

// One closed loop as a flat x, y, x, y list. The end point is not repeated, so a square holds 8
// floats and counts as 4 points.
struct Contour {
  std::vector<float> xy;
};

// Goes (x0, y0), (x1, y0), (x1, y1), (x0, y1), which has a positive shoelace area when x0 < x1 and
// y0 < y1. The reversed order starts at the same corner but winds the other way, so it contributes
// -1 instead of +1 to the winding number.
Contour Square(float x0, float y0, float x1, float y1, bool reversed = false) {
  Contour c;
  c.xy = reversed ? std::vector<float>{x0, y0, x0, y1, x1, y1, x1, y0}
                  : std::vector<float>{x0, y0, x1, y0, x1, y1, x0, y1};
  return c;
}

// Holds copies of the output, so it stays usable after the tessellator that produced it is
// deleted.
struct Result {
  int ok = 0;
  std::vector<float> vertices;
  std::vector<int> elements;

  double Area() const {
    return triangle_mesh::TotalArea([this](int i, double& x, double& y) { x = vertices[i * 2]; y = vertices[i * 2 + 1]; },
                                    elements.data(), elements.size());
  }
  // Counts the triangles that contain the point: 0 is a gap, 1 is proper coverage and 2 or more
  // means triangles overlap.
  int Covers(double px, double py) const {
    return triangle_mesh::CoverCount([this](int i, double& x, double& y) { x = vertices[i * 2]; y = vertices[i * 2 + 1]; },
                                     elements.data(), elements.size(), px, py);
  }
};

// Contours are added with a 12-byte stride (x, y and a float the tessellator must skip).
Result Tessellate(const std::vector<Contour>& contours) {
  PolygonTessellator* tess = tessNewTess();
  EXPECT_NE(tess, nullptr);
  for (const Contour& c : contours) {
    std::vector<float> strided;
    for (size_t i = 0; i + 1 < c.xy.size(); i += 2) {
      strided.push_back(c.xy[i]);
      strided.push_back(c.xy[i + 1]);
      // A value no test uses as a coordinate. If the stride were ignored, it would be read as an x
      // or y and show up in the output, where the last loop of this function looks for it.
      strided.push_back(-999.0f);
    }
    // The strided buffer is destroyed at the end of each pass, before tessTesselate runs, so this
    // helper depends on the points having been taken over during the call.
    tessAddContour(tess, 2, strided.data(), 3 * sizeof(float), static_cast<int>(c.xy.size() / 2));
  }
  Result r;
  r.ok = tessTesselate(tess, kTessWindingNonZero, kTessPolygons, 3, 2, nullptr);
  const float* v = tessGetVertices(tess);
  // Both arrays are copied before tessDeleteTess, with 2 floats per vertex and 3 indices per
  // triangle, matching the 3 and 2 passed to tessTesselate.
  r.vertices.assign(v, v + tessGetVertexCount(tess) * 2);
  const int* e = tessGetElements(tess);
  r.elements.assign(e, e + tessGetElementCount(tess) * 3);
  tessDeleteTess(tess);
  // Area and Covers index the vertices without a bounds check, so a bad index is reported here
  // first.
  for (int index : r.elements) {
    EXPECT_GE(index, 0);
    EXPECT_LT(index, static_cast<int>(r.vertices.size() / 2));
  }
  for (float value : r.vertices) EXPECT_NE(value, -999.0f) << "the stride was not honoured";
  return r;
}

struct WindingCase {
  const char* name;
  std::vector<Contour> contours;
  double area;
  std::vector<std::pair<double, double>> inside;
  std::vector<std::pair<double, double>> outside;
};

class PolygonTessellatorWinding : public ::testing::TestWithParam<WindingCase> {};

TEST_P(PolygonTessellatorWinding, CoversTheNonZeroRegionOnce) {
  const WindingCase& c = GetParam();
  const Result r = Tessellate(c.contours);
  ASSERT_EQ(r.ok, 1);
  EXPECT_NEAR(r.Area(), c.area, 1e-4);
  // The total area alone would miss an overlap that happens to make up for a gap elsewhere, so
  // single points are checked for being covered exactly once.
  for (auto [x, y] : c.inside) EXPECT_EQ(r.Covers(x, y), 1) << x << ", " << y;
  for (auto [x, y] : c.outside) EXPECT_EQ(r.Covers(x, y), 0) << x << ", " << y;
  for (size_t t = 0; t < r.elements.size(); t += 3) {
    const int* e = &r.elements[t];
    // This is twice the signed area. Its absolute value is taken because the test does not
    // prescribe an orientation for the triangles.
    const double twice = triangle_mesh::SignedArea2(r.vertices[e[0] * 2], r.vertices[e[0] * 2 + 1], r.vertices[e[1] * 2],
                                                    r.vertices[e[1] * 2 + 1], r.vertices[e[2] * 2], r.vertices[e[2] * 2 + 1]);
    EXPECT_GT(std::fabs(twice), 1e-9) << "degenerate triangle " << t / 3;
  }
}

// The areas follow from the shapes: the overlap is 16 + 16 - 4 = 28 and the hole 36 - 4 = 32. The
// bow-tie is two triangles of base 2 and height 1, wound +1 and -1; both are non-zero, so both are
// filled and the area is 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolygonTessellatorWinding,
    ::testing::Values(
        WindingCase{"Square", {Square(0, 0, 4, 3)}, 12.0, {{1.1, 0.7}, {3.5, 2.6}}, {{5, 1}, {-0.5, 1}}},
        WindingCase{"ReversedSquare", {Square(0, 0, 4, 3, true)}, 12.0, {{1.1, 0.7}}, {{5, 1}}},
        // Non-zero: equally wound overlapping squares merge into their union.
        WindingCase{"OverlapSameWinding", {Square(0, 0, 4, 4), Square(2, 2, 6, 6)}, 28.0, {{1.1, 0.7}, {3.1, 2.7}, {5.1, 4.7}},
                    {{5, 1}, {1, 5}}},
        // An oppositely wound inner contour cuts a hole.
        WindingCase{"HoleByOppositeWinding", {Square(0, 0, 6, 6), Square(2, 2, 4, 4, true)}, 32.0, {{1.1, 0.7}, {5.1, 4.7}},
                    {{3, 3}, {7, 3}}},
        // A bow-tie needs the vertex at its crossing.
        WindingCase{"BowTie", {Contour{{0, 0, 2, 2, 2, 0, 0, 2}}}, 2.0, {{0.2, 1.0}, {1.8, 1.0}}, {{1.0, 0.2}, {1.0, 1.8}}},
        WindingCase{"TwoIslands", {Square(0, 0, 1, 1), Square(3, 0, 5, 2)}, 5.0, {{0.6, 0.3}, {4.1, 0.7}}, {{2, 0.5}}}),
    [](const ::testing::TestParamInfo<WindingCase>& info) { return std::string(info.param.name); });

TEST(PolygonTessellator, CrossingGetsANewVertex) {
  const Result r = Tessellate({Contour{{0, 0, 2, 2, 2, 0, 0, 2}}});
  ASSERT_EQ(r.ok, 1);
  bool found = false;
  // Starts behind the four input points, so the vertex at the crossing (1, 1) is expected at index
  // 4 or later.
  for (size_t i = 4; i < r.vertices.size() / 2; ++i)
    found |= std::fabs(r.vertices[i * 2] - 1.0f) < 1e-6f && std::fabs(r.vertices[i * 2 + 1] - 1.0f) < 1e-6f;
  EXPECT_TRUE(found);
  EXPECT_EQ(r.elements.size(), 6u);
}

TEST(PolygonTessellator, NoContoursGiveNoTriangles) {
  const Result r = Tessellate({});
  EXPECT_EQ(r.ok, 1);
  EXPECT_TRUE(r.elements.empty());
}

// The second call is made without adding the contour again, so the first call must not use it up.
// A square gives 2 triangles both times.
TEST(PolygonTessellator, TessellatingAgainGivesTheSameResult) {
  PolygonTessellator* tess = tessNewTess();
  const float square[] = {0, 0, 2, 0, 2, 2, 0, 2};
  tessAddContour(tess, 2, square, 2 * sizeof(float), 4);
  ASSERT_EQ(tessTesselate(tess, kTessWindingNonZero, kTessPolygons, 3, 2, nullptr), 1);
  const int first = tessGetElementCount(tess);
  ASSERT_EQ(tessTesselate(tess, kTessWindingNonZero, kTessPolygons, 3, 2, nullptr), 1);
  EXPECT_EQ(tessGetElementCount(tess), first);
  EXPECT_EQ(first, 2);
  tessDeleteTess(tess);
}

}  // namespace
