// Sprite outlines: grid building and dilation, contour tracing and its orientation, path creation,
// simplification and clipping, and the triangulation of the outlines, checked on small alpha bitmaps
// drawn in the tests. Polygon areas are checked against a numpy shoelace reference.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "Geometry/GeometryTestSupport.h"
#include "Geometry/TriangleMeshChecks.h"
#include "Runtime/Foundation/Geometry/SpriteOutline.h"
#include "Utilities/PythonReference.h"

namespace {

// Pixels are stored row by row, so (x, y) is at y * width + x. Set and Alpha do no range check;
// callers must stay inside the rectangle.
struct Bitmap {
  int width, height;
  std::vector<ColorRGBA32> pixels;

  // Starts out white but fully transparent, so a test draws its shape through alpha alone. The
  // width is widened before the multiplication to keep the product out of int arithmetic.
  Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, ColorRGBA32(255, 255, 255, 0)) {}
  void Set(int x, int y, uint8_t alpha = 255) { pixels[static_cast<size_t>(y) * width + x].a = alpha; }
  uint8_t Alpha(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x].a; }
  void FillRect(int x0, int y0, int x1, int y1, uint8_t alpha = 255) {  // inclusive corners
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, alpha);
  }
};

// The sprite code's settings: threshold 0, dilation 1, offset 1.
void GenerateLikeSprites(SpriteOutlineGenerator& g, const Bitmap& b, int dilation = 1) {
  g.Generate(b.pixels.data(), b.width, b.height, 0, dilation, 1.0f);
}

struct Traced {
  std::vector<std::pair<int, int>> points;
  int32_t sign;
  float area;
};

// Runs only the grid and tracing stages, without offset or simplification. Contours enclosing less
// than 4 are already missing from this result, but the limit that drops holes under a quarter of
// the rectangle is not applied here; it shows only in the paths of Generate.
std::vector<Traced> TraceAll(const Bitmap& b, uint8_t threshold, int dilation) {
  SpriteOutlineGenerator g;
  // Tracing works on two grids of the generator. Generate is not called here, so both have to be
  // built by hand, from the same pixels and settings.
  g.referenceGrid.Build(b.pixels.data(), b.width, b.height, threshold, dilation);
  g.workingGrid.Build(b.pixels.data(), b.width, b.height, threshold, dilation);
  std::vector<Traced> all;
  dynamic_array<OutlinePoint> points;
  Traced t;
  while (g.TraceNextContour(points, t.sign, t.area)) {
    // The same Traced is reused for each contour; without the clear, its points would pile up on
    // those of the contours before it.
    t.points.clear();
    // Traced points are pixel corners with whole coordinates, so the cast to int loses nothing and
    // the lists can be compared exactly.
    for (const OutlinePoint& p : points) t.points.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
    all.push_back(t);
  }
  return all;
}

// Positive for the order outer boundaries are traced in, negative for holes. The square (0, 0),
// (4, 0), (4, 4), (0, 4) sums to 32 and returns 16. The modulo closes the loop, and an empty list
// returns 0 without reaching it.
double ShoelaceSigned(const dynamic_array<OutlinePoint>& pts) {
  double s = 0.0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const OutlinePoint& a = pts[i];
    const OutlinePoint& b = pts[(i + 1) % pts.size()];
    s += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  }
  return s * 0.5;
}

OutlinePoint P(float x, float y) {
  // Value-initialised, so the fields that are not set here start from a defined state and not from
  // stack contents.
  OutlinePoint p{};
  p.x = x;
  p.y = y;
  return p;
}

// Sets the sign and the points only. A test that needs bounds must call SetRectSize or set them
// itself, and one that calls Simplify must also fill backupPoints.
OutlinePath PathOf(std::initializer_list<std::pair<float, float>> xy, int32_t sign = OutlinePath::kOuterSign) {
  OutlinePath path;
  path.sign = sign;
  for (auto [x, y] : xy) path.points.push_back(P(x, y));
  return path;
}

// Each input line is one polygon "x0 y0 x1 y1 ..."; prints its signed shoelace area.
const char* kShoelaceScript = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    v = np.array([float(x) for x in line.split()]).reshape(-1, 2)
    x, y = v[:, 0], v[:, 1]
    print(repr(float(0.5 * (np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1))))))
)PY";

// Returns one area per polygon, in input order. A failed run is recorded but does not stop the
// caller, which therefore has to check the size of the result before indexing it.
std::vector<double> ReferenceAreas(const std::vector<const dynamic_array<OutlinePoint>*>& polygons) {
  std::string input;
  for (const auto* pts : polygons) {
    for (const OutlinePoint& p : *pts) input += geometry_test::F(p.x) + " " + geometry_test::F(p.y) + " ";
    input += "\n";
  }
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(kShoelaceScript, input, &lines));
  std::vector<double> areas;
  for (const std::string& line : lines) areas.push_back(std::strtod(line.c_str(), nullptr));
  return areas;
}

// ---------------------------------------------------------------------------------------------------
// Grid building

TEST(SpriteOutlineDistances, MatchBruteForceCityBlockDistance) {
  // The fixed seed makes the 20 grids the same on every run, so a reported round can be
  // reproduced.
  geometry_test::Random rnd(131);
  for (int round = 0; round < 20; ++round) {
    const int w = 1 + static_cast<int>(rnd.Uniform(0.0f, 15.0f)), h = 1 + static_cast<int>(rnd.Uniform(0.0f, 15.0f));
    // One bit per pixel, running on across rows without padding. The word count is rounded up: 5 x
    // 7 = 35 pixels need (35 + 31) / 32 = 2 words.
    std::vector<uint32_t> bits((w * h + 31) / 32, 0u);
    std::vector<std::pair<int, int>> solid;
    for (int i = 0; i < w * h; ++i) {
      // Few solid pixels leave distances well above 1, and on small grids often no solid pixel at
      // all.
      if (rnd.Uniform(0.0f, 1.0f) < 0.08f) {
        bits[i >> 5] |= 1u << (i & 31);
        solid.emplace_back(i % w, i / w);
      }
    }
    std::vector<int32_t> d(static_cast<size_t>(w) * h);
    ComputeCityBlockDistances(bits.data(), w, h, d.data());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The value expected when nothing is solid. No real distance reaches it, since the
        // farthest two pixels are (w - 1) + (h - 1) apart, so the minimum below replaces it as
        // soon as there is one solid pixel.
        int expected = w + h;
        for (auto [sx, sy] : solid) expected = std::min(expected, std::abs(sx - x) + std::abs(sy - y));
        ASSERT_EQ(d[y * w + x], expected) << "round " << round << " at " << x << ", " << y;
      }
    }
  }
}

struct GridCase {
  const char* name;
  uint8_t threshold;
  int dilation;
};

class SpriteOutlineGrid : public ::testing::TestWithParam<GridCase> {};

// A corner is set exactly when one of its (up to four) pixels is solid after dilation.
TEST_P(SpriteOutlineGrid, SetsTheCornersOfSolidPixels) {
  const GridCase& c = GetParam();
  Bitmap b(9, 7);
  // Alphas 10 and 11 lie on either side of the threshold cases: threshold 10 drops the first
  // pixel, threshold 11 drops both. The pixel at (8, 0) sits in a corner of the bitmap, where
  // dilation has to stop at the edges.
  b.Set(2, 2, 10);
  b.Set(6, 4, 11);
  b.Set(8, 0, 200);
  OutlineVertexGrid grid;
  grid.Build(b.pixels.data(), b.width, b.height, c.threshold, c.dilation);
  // The grid holds pixel corners, not pixels, so it is one larger each way: 9 x 7 pixels have 10 x
  // 8 corners.
  ASSERT_EQ(grid.width, 10);
  ASSERT_EQ(grid.height, 8);
  // The definition written out by brute force: a pixel is solid when some pixel above the
  // threshold lies within the dilation in city-block distance.
  auto solid = [&](int px, int py) {
    // Corners on the border ask for pixels outside the bitmap. Without this test (9, 0), which is
    // 1 away from the solid (8, 0), would count as solid under dilation 1.
    if (px < 0 || py < 0 || px >= b.width || py >= b.height) return false;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        if (b.Alpha(x, y) > c.threshold && std::abs(x - px) + std::abs(y - py) <= c.dilation) return true;
    return false;
  };
  for (int y = 0; y < grid.height; ++y)
    for (int x = 0; x < grid.width; ++x)
      EXPECT_EQ(grid.Get(x, y), solid(x - 1, y - 1) || solid(x, y - 1) || solid(x - 1, y) || solid(x, y))
          << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteOutlineGrid,
                         ::testing::Values(GridCase{"NoDilation", 0, 0}, GridCase{"DilationOne", 0, 1},
                                           GridCase{"DilationThree", 0, 3},
                                           // Alpha equal to the threshold is not solid.
                                           GridCase{"ThresholdAtTen", 10, 1}, GridCase{"ThresholdAtEleven", 11, 2}),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Tracing

TEST(SpriteOutlineTrace, SinglePixelWithDilationOneIsTheOctagonOfAPlus) {
  Bitmap b(9, 8);
  const int x = 4, y = 3;
  b.Set(x, y);
  const std::vector<Traced> traced = TraceAll(b, 0, 1);
  ASSERT_EQ(traced.size(), 1u);
  // Dilation turns the pixel into a plus of 5 pixels. The trace cuts straight across its four
  // notches, adding half a pixel each, so the area is 5 + 4 * 0.5 = 7. It starts at the left
  // corner of the topmost edge, and the order of the points is part of the check.
  const std::vector<std::pair<int, int>> octagon = {{x, y - 1},     {x + 1, y - 1}, {x + 2, y},     {x + 2, y + 1},
                                                    {x + 1, y + 2}, {x, y + 2},     {x - 1, y + 1}, {x - 1, y}};
  EXPECT_EQ(traced[0].points, octagon);
  EXPECT_EQ(traced[0].sign, '+');
  EXPECT_EQ(traced[0].area, 7.0f);

  SpriteOutlineGenerator g;
  GenerateLikeSprites(g, b);
  ASSERT_EQ(g.paths.size(), 1u);
  EXPECT_EQ(g.paths[0].sign, '+');
  // The path keeps the area of the traced contour: it is still 7 although Generate was given an
  // offset of 1.
  EXPECT_EQ(g.paths[0].area, 7.0f);
}

// The hole is painted second, with alpha 0, and so erases the middle of the filled square. All
// four limits are inclusive pixel indices.
Bitmap SquareRing(int size, int ringFrom, int ringTo, int holeFrom, int holeTo) {
  Bitmap b(size, size);
  b.FillRect(ringFrom, ringFrom, ringTo, ringTo);
  b.FillRect(holeFrom, holeFrom, holeTo, holeTo, 0);
  return b;
}

// The 18 x 18 square dilates to 20 x 20 less 4 corner pixels, 396, and the diagonal cuts add 4 *
// 0.5 to give 398. The 12 x 12 hole shrinks to 10 x 10 pixels; its contour runs through the
// corners strictly inside, which span 8 x 8 = 64.
TEST(SpriteOutlineTrace, RingGivesOuterAndHoleContoursOfOppositeOrientation) {
  const Bitmap b = SquareRing(20, 1, 18, 4, 15);
  const std::vector<Traced> traced = TraceAll(b, 0, 1);
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced[0].sign, '+');
  EXPECT_EQ(traced[0].area, 398.0f);
  EXPECT_EQ(traced[1].sign, '-');
  EXPECT_EQ(traced[1].area, 64.0f);
}

TEST(SpriteOutlineGenerate, SmallHoleIsDroppedAndLargeHoleKept) {
  {
    SpriteOutlineGenerator g;
    GenerateLikeSprites(g, SquareRing(20, 1, 18, 4, 15));  // hole 64 < 400 / 4
    ASSERT_EQ(g.paths.size(), 1u);
    EXPECT_EQ(g.paths[0].sign, '+');
    EXPECT_EQ(g.paths[0].area, 398.0f);
  }
  {
    // 14 x 14 transparent pixels shrink to 12 x 12 under dilation; their inner corners enclose 100,
    // exactly a quarter of the rectangle, which is kept.
    SpriteOutlineGenerator g;
    GenerateLikeSprites(g, SquareRing(20, 1, 18, 3, 16));
    ASSERT_EQ(g.paths.size(), 2u);
    EXPECT_EQ(g.paths[0].sign, '+');
    EXPECT_EQ(g.paths[1].sign, '-');
    EXPECT_EQ(g.paths[1].area, 100.0f);
    // The sign character and the order of the points must agree, since the triangulation needs
    // holes wound against their outer boundary.
    EXPECT_GT(ShoelaceSigned(g.paths[0].points), 0.0);
    EXPECT_LT(ShoelaceSigned(g.paths[1].points), 0.0);
  }
}

// A bitmap of filled rectangles without holes, so each contour that is large enough must come out
// with sign '+' and give one path.
struct IslandCase {
  const char* name;
  std::vector<std::array<int, 4>> rects;  // inclusive pixel rectangles
  int dilation;
  std::vector<float> areas;                // traced contours in order
};

class SpriteOutlineIslands : public ::testing::TestWithParam<IslandCase> {};

TEST_P(SpriteOutlineIslands, TracesEveryContourBigEnough) {
  const IslandCase& c = GetParam();
  Bitmap b(24, 16);
  for (const auto& r : c.rects) b.FillRect(r[0], r[1], r[2], r[3]);
  const std::vector<Traced> traced = TraceAll(b, 0, c.dilation);
  ASSERT_EQ(traced.size(), c.areas.size());
  for (size_t i = 0; i < traced.size(); ++i) {
    EXPECT_EQ(traced[i].sign, '+');
    EXPECT_EQ(traced[i].area, c.areas[i]);
  }
  SpriteOutlineGenerator g;
  g.Generate(b.pixels.data(), b.width, b.height, 0, c.dilation, 1.0f);
  EXPECT_EQ(g.paths.size(), c.areas.size());
}

// Contours are found row by row from y = 0 up. The three islands start at rows 1, 2 and 10, which
// fixes the order of their areas: 3 * 3 = 9, 6 * 3 = 18 and 19 * 4 = 76.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteOutlineIslands,
    ::testing::Values(
        // Without dilation a pixel encloses 1, two pixels 2: both below 4 and dropped; 2 x 2 pixels make 4.
        IslandCase{"TinyBlocksDropped", {{1, 1, 1, 1}, {5, 1, 6, 1}, {10, 1, 11, 2}}, 0, {4.0f}},
        IslandCase{"ThreeIslands", {{1, 1, 3, 3}, {10, 2, 15, 4}, {2, 10, 20, 13}}, 0, {9.0f, 18.0f, 76.0f}},
        // Dilated by 1, each block gains a ring less its four corner pixels, and the traced corners cut
        // half a pixel off each of those.
        IslandCase{"ThreeIslandsDilated", {{1, 1, 3, 3}, {10, 2, 15, 4}, {2, 10, 20, 13}}, 1,
                   {9.0f + 12.0f + 2.0f, 18.0f + 18.0f + 2.0f, 76.0f + 46.0f + 2.0f}},
        // Pixels touching at a corner are one contour, and the trace cuts half a pixel across each side
        // of the touching corner.
        IslandCase{"DiagonalNeighbours", {{2, 2, 3, 3}, {4, 4, 5, 5}}, 0, {9.0f}}),
    [](const ::testing::TestParamInfo<IslandCase>& info) { return std::string(info.param.name); });

// Every pixel gets the same alpha, never above the threshold, so no case has a solid pixel. The
// zero sizes pass an empty pixel buffer.
struct EmptyCase {
  const char* name;
  int width, height, dilation;
  uint8_t alpha, threshold;
};

class SpriteOutlineEmpty : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(SpriteOutlineEmpty, NoPathAndOutputsLeftAlone) {
  const EmptyCase& c = GetParam();
  Bitmap b(c.width, c.height);
  for (ColorRGBA32& p : b.pixels) p.a = c.alpha;
  SpriteOutlineGenerator g;
  g.Generate(b.pixels.data(), b.width, b.height, c.threshold, c.dilation, 1.0f);
  EXPECT_TRUE(g.paths.empty());

  // Arbitrary values that must survive: GetOutlineBounds reports failure through its return value
  // and leaves the rectangle as it was.
  Rectf rect(1, 2, 3, 4);
  EXPECT_FALSE(GetOutlineBounds(g, rect));
  EXPECT_EQ(rect, Rectf(1, 2, 3, 4));

  dynamic_array<Vector2f> vertices;
  dynamic_array<uint16_t> indices;
  // With no paths TriangulateOutlines must return before it clears its outputs, so these entries
  // have to remain. The index 9 points at no vertex; it is only a marker to compare.
  vertices.push_back(Vector2f(7, 8));
  indices.push_back(9);
  TriangulateOutlines(g, vertices, indices, true);
  ASSERT_EQ(vertices.size(), 1u);
  EXPECT_EQ(vertices[0], Vector2f(7, 8));
  ASSERT_EQ(indices.size(), 1u);
  EXPECT_EQ(indices[0], 9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteOutlineEmpty,
    ::testing::Values(EmptyCase{"Transparent", 16, 16, 1, 0, 0},
                      // The distance of a pixel with no solid pixel anywhere starts at width + height; a
                      // dilation at least that large must still not make the rectangle solid.
                      EmptyCase{"TransparentUnderLargeDilation", 6, 5, 32, 0, 0},
                      EmptyCase{"AlphaAtThreshold", 8, 8, 32, 40, 40}, EmptyCase{"ZeroSize", 0, 0, 1, 0, 0},
                      EmptyCase{"ZeroWidth", 0, 9, 1, 0, 0}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

// Dilation and offset would both push the outline past the bitmap, so this checks that it stays at
// the rectangle. Each point must have x of 0 or 16 and y of 0 or 12, which leaves only the four
// corners.
TEST(SpriteOutlineGenerate, FullyOpaqueIsTheWholeRectangle) {
  Bitmap b(16, 12);
  b.FillRect(0, 0, 15, 11);
  SpriteOutlineGenerator g;
  GenerateLikeSprites(g, b);
  ASSERT_EQ(g.paths.size(), 1u);
  EXPECT_EQ(g.paths[0].area, 16.0f * 12.0f);
  Rectf rect;
  ASSERT_TRUE(GetOutlineBounds(g, rect));
  EXPECT_EQ(rect, Rectf(0, 0, 16, 12));
  for (const OutlinePoint& p : g.paths[0].points) {
    EXPECT_TRUE(p.x == 0.0f || p.x == 16.0f) << p.x;
    EXPECT_TRUE(p.y == 0.0f || p.y == 12.0f) << p.y;
  }
  dynamic_array<Vector2f> vertices;
  dynamic_array<uint16_t> indices;
  TriangulateOutlines(g, vertices, indices, true);
  const double area = triangle_mesh::TotalArea(
      [&](uint16_t i, double& x, double& y) { x = vertices[i].x; y = vertices[i].y; }, indices.data(), indices.size());
  EXPECT_NEAR(area, 16.0 * 12.0, 1e-3);
}

TEST(SpriteOutlineGenerate, OffsetPushesOuterBoundaryOut) {
  Bitmap b(40, 40);
  // The corners are inclusive, so the outline runs from 10 to 26 and from 12 to 30. The 40 x 40
  // bitmap leaves room on all sides, so clamping to the rectangle cannot hide the offset, and
  // dilation 0 keeps it out of the result.
  b.FillRect(10, 12, 25, 29);
  for (float offset : {0.0f, 1.0f, 3.0f}) {
    SpriteOutlineGenerator g;
    g.Generate(b.pixels.data(), b.width, b.height, 0, 0, offset);
    ASSERT_EQ(g.paths.size(), 1u);
    const OutlinePath& path = g.paths[0];
    // The four corners move along their diagonal normals.
    const float d = offset * std::sqrt(0.5f);
    // A corner moves by the offset along a unit diagonal, so each coordinate changes by offset *
    // 0.7071. Offset 3 gives d = 2.121 and a minX of 7.879.
    EXPECT_NEAR(path.minX, 10 - d, 1e-5f);
    EXPECT_NEAR(path.minY, 12 - d, 1e-5f);
    EXPECT_NEAR(path.maxX, 26 + d, 1e-5f);
    EXPECT_NEAR(path.maxY, 30 + d, 1e-5f);
  }
}

TEST(SpriteOutlineGenerate, AutomaticToleranceThinsLargeOutlines) {
  // A disc's traced contour has a point per boundary vertex; the paths keep far fewer.
  Bitmap b(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5) <= 29.0 * 29.0) b.Set(x, y);
  const std::vector<Traced> traced = TraceAll(b, 0, 1);
  ASSERT_EQ(traced.size(), 1u);
  SpriteOutlineGenerator g;
  GenerateLikeSprites(g, b);
  ASSERT_EQ(g.paths.size(), 1u);
  EXPECT_LT(g.paths[0].points.size(), traced[0].points.size() / 4);
  for (const OutlinePoint& p : g.paths[0].points) {
    // The points left after thinning must lie on whole pixel corners.
    EXPECT_EQ(p.x, std::floor(p.x));
    EXPECT_EQ(p.y, std::floor(p.y));
  }
}

// ---------------------------------------------------------------------------------------------------
// Simplification

// A regular polygon in the orientation traced outer boundaries have (positive shoelace area here).
OutlinePath Regular(int n, float radius, int32_t sign) {
  OutlinePath path;
  path.sign = sign;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    path.points.push_back(P(50.0f + radius * static_cast<float>(std::cos(a)), 50.0f + radius * static_cast<float>(std::sin(a))));
  }
  // The bounds are taken from the points, so this has to come after they are filled in. For 40
  // points of radius 30 around (50, 50) they are 20 to 80 each way, well inside the 100 x 100
  // rectangle.
  path.SetRectSize(100, 100);
  // Simplify starts from backupPoints and not from points, so a path built by hand needs this
  // copy.
  path.backupPoints = path.points;
  return path;
}

bool InsideOrOn(const dynamic_array<OutlinePoint>& poly, float x, float y, float slack) {
  // Convex polygon of positive orientation: on the left of (or within slack of) every edge.
  for (size_t i = 0; i < poly.size(); ++i) {
    const OutlinePoint& a = poly[i];
    const OutlinePoint& b = poly[(i + 1) % poly.size()];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float cross = ex * (y - a.y) - ey * (x - a.x);
    // The cross product is the distance to the edge times its length, so the slack is scaled by
    // the length instead of dividing. For the edge (0, 0)-(4, 0) and the point (1, -0.5) it is -2,
    // below -0.004 at slack 0.001, so the point is outside. An edge of length 0 rejects nothing.
    if (cross < -slack * std::sqrt(ex * ex + ey * ey)) return false;
  }
  return true;
}

// A positive regularPoints selects the regular polygon and shape is then ignored; with 0 the
// points of shape are used.
struct BudgetCase {
  const char* name;
  int regularPoints;                            // a regular polygon of this many points, or
  std::vector<std::pair<float, float>> shape;   // these points
  float tolerance;
  size_t expected;
};

class SpriteOutlineSimplify : public ::testing::TestWithParam<BudgetCase> {};

// Collapsing goes on until the count is below the budget, not equal to it. With 40 points,
// tolerance 0.5 gives a budget of 20 and ends at 19, and tolerance 0 still removes one point and
// ends at 39.
TEST_P(SpriteOutlineSimplify, EndsOnePointBelowTheBudget) {
  const BudgetCase& c = GetParam();
  OutlinePath path;
  if (c.regularPoints > 0) {
    path = Regular(c.regularPoints, 30.0f, OutlinePath::kHoleSign);  // holes are not clipped
  } else {
    path.sign = OutlinePath::kHoleSign;
    for (auto [x, y] : c.shape) path.points.push_back(P(x, y));
    path.SetRectSize(100, 100);
    path.backupPoints = path.points;
  }
  path.Simplify(c.tolerance);
  EXPECT_EQ(path.points.size(), c.expected);
  // Points only ever move outward: the simplified (convex) outline still holds every original point.
  for (const OutlinePoint& p : path.backupPoints) EXPECT_TRUE(InsideOrOn(path.points, p.x, p.y, 1e-3f)) << p.x << ", " << p.y;
  // Simplifying again starts from the backup and gives the same result.
  const dynamic_array<OutlinePoint> first = path.points;
  path.Simplify(c.tolerance);
  ASSERT_EQ(path.points.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(path.points[i].x, first[i].x);
}

// A square with two shallow notches: the notches collapse, the square's corners cannot (their
// neighbours' normals are perpendicular).
const std::vector<std::pair<float, float>> kNotchedSquare = {{0, 0}, {5, 1}, {10, 0}, {10, 10}, {5, 9}, {0, 10}};
const std::vector<std::pair<float, float>> kNotchedPentagon = {{0, 0}, {5, 1}, {10, 0}, {10, 10}, {0, 10}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteOutlineSimplify,
    ::testing::Values(BudgetCase{"Half", 40, {}, 0.5f, 19}, BudgetCase{"ZeroTolerance", 40, {}, 0.0f, 39},
                      BudgetCase{"BelowZeroClamps", 12, {}, -3.0f, 11},
                      // Budget 1 is raised to 5: the collapse from 5 to 4 points still happens.
                      BudgetCase{"BudgetFloorOfFive", 0, kNotchedSquare, 1.0f, 4},
                      BudgetCase{"AboveOneClamps", 0, kNotchedSquare, 7.0f, 4},
                      BudgetCase{"FivePoints", 0, kNotchedPentagon, 0.0f, 4},
                      // A regular pentagon's neighbours have normals more than 90 degrees apart: stuck.
                      BudgetCase{"NoCollapseLeft", 40, {}, 1.0f, 5},
                      BudgetCase{"FourPointsUntouched", 4, {}, 1.0f, 4}, BudgetCase{"ThreePointsUntouched", 3, {}, 1.0f, 3}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

// Collapses push the remaining points outward, past the 20 to 80 bounds taken from the original
// polygon, and an outer path is cut back to them. No original point lies outside those bounds, so
// the cut must not lose one.
TEST(SpriteOutlineSimplify, OuterPathIsClippedToItsBounds) {
  OutlinePath path = Regular(40, 30.0f, OutlinePath::kOuterSign);
  path.Simplify(1.0f);
  for (const OutlinePoint& p : path.points) {
    EXPECT_GE(p.x, path.minX - 1e-4f);
    EXPECT_LE(p.x, path.maxX + 1e-4f);
    EXPECT_GE(p.y, path.minY - 1e-4f);
    EXPECT_LE(p.y, path.maxY + 1e-4f);
  }
  for (const OutlinePoint& p : path.backupPoints) EXPECT_TRUE(InsideOrOn(path.points, p.x, p.y, 1e-3f));
}

TEST(SpriteOutlineCollapseCost, ConcaveMoveMakesNeighboursCollinearWithThePoint) {
  // Every point of a positively oriented regular polygon is a -1 point: its neighbours must move out
  // along their normals until the edge between them passes through it.
  OutlinePath path = Regular(12, 10.0f, OutlinePath::kHoleSign);
  // All normals are set before a cost is computed, because the cost of a point depends on the
  // normals of its neighbours. Adding 11 modulo 12 gives the previous index without going negative
  // at 0.
  for (int i = 0; i < 12; ++i) {
    const Vector2f n = ComputeVertexNormal(path.points[(i + 11) % 12], path.points[i], path.points[(i + 1) % 12]);
    path.points[i].normalX = n.x;
    path.points[i].normalY = n.y;
    path.ComputeConvexity(i);
  }
  ASSERT_EQ(path.points[5].convexity, -1);
  path.ConcaveCollapseCost(5);
  const OutlinePoint& c = path.points[5];
  ASSERT_GT(c.removalCost, 0.0f);
  ASSERT_GT(c.moveDistance, 0.0f);
  const OutlinePoint& p = path.points[4];
  const OutlinePoint& n = path.points[6];
  // Both neighbours are moved by the same distance, each along its own normal. The cross product
  // below is zero when the point lies on the line through the two moved positions.
  const float ppx = p.x + c.moveDistance * p.normalX, ppy = p.y + c.moveDistance * p.normalY;
  const float npx = n.x + c.moveDistance * n.normalX, npy = n.y + c.moveDistance * n.normalY;
  EXPECT_NEAR((npx - ppx) * (c.y - ppy) - (npy - ppy) * (c.x - ppx), 0.0f, 1e-3f);
}

// Normals given to the points before and after the tested one. They are set by hand and need not
// fit the outline.
struct ParallelCase {
  const char* name;
  Vector2f normalP, normalN;
};

class SpriteOutlineConcaveNotRemovable : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(SpriteOutlineConcaveNotRemovable, NeighbourNormalsRuleItOut) {
  const ParallelCase& c = GetParam();
  OutlinePath path = PathOf({{0, 0}, {2, 0}, {4, 1}, {6, 0}, {8, 0}});
  path.points[1].normalX = c.normalP.x;
  path.points[1].normalY = c.normalP.y;
  path.points[3].normalX = c.normalN.x;
  path.points[3].normalY = c.normalN.y;
  // A leftover from an earlier evaluation. A refused point must have it reset to 0 as well as its
  // cost set to -1, the mark for a point that cannot be removed.
  path.points[2].moveDistance = 5.0f;
  path.ConcaveCollapseCost(2);
  EXPECT_EQ(path.points[2].removalCost, -1.0f);
  EXPECT_EQ(path.points[2].moveDistance, 0.0f);
}

// The dot products of the two normals are 1, 0 and -1, so equal directions and angles of 90
// degrees or more are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, SpriteOutlineConcaveNotRemovable,
                         ::testing::Values(ParallelCase{"Parallel", {0, -1}, {0, -1}},
                                           ParallelCase{"Perpendicular", {0, -1}, {1, 0}},
                                           ParallelCase{"Opposed", {0.6f, -0.8f}, {-0.6f, 0.8f}}),
                         [](const ::testing::TestParamInfo<ParallelCase>& info) { return std::string(info.param.name); });

TEST(SpriteOutlineCollapseCost, ConvexCostIsTwiceTheCutTriangle) {
  // (4, 2) is a notch: removing it adds the triangle (2,0)-(4,2)-(6,0) of area 4.
  OutlinePath path = PathOf({{0, 0}, {2, 0}, {4, 2}, {6, 0}, {8, 0}, {8, 8}, {0, 8}});
  path.ComputeConvexity(2);
  ASSERT_EQ(path.points[2].convexity, 1);
  path.ConvexCollapseCost(2);
  EXPECT_EQ(path.points[2].removalCost, 8.0f);
  // Collinear (h = 0, a sign-free zero) is removable at no cost.
  OutlinePath line = PathOf({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {6, 6}});
  // ComputeConvexity is not called for this path or for the bump, so the result has to come from
  // the positions of the three points.
  line.ConvexCollapseCost(2);
  EXPECT_EQ(line.points[2].removalCost, 0.0f);
  // A bump out of the filled side is not removable this way.
  OutlinePath bump = PathOf({{0, 0}, {2, 0}, {4, -2}, {6, 0}, {8, 0}, {8, 8}, {0, 8}});
  bump.ConvexCollapseCost(2);
  EXPECT_EQ(bump.points[2].removalCost, -1.0f);
}

// Costs are set by hand so that the cheapest point is one whose collapse would cross the path.
OutlinePath CollapseFixture() {
  // Point 6 (5, 2): removing it would join (10, 10) and (0, 10) across the spike through (5, 12).
  // Point 4 (10, 0): removing it joins (6, 0) and (10, 10), which crosses nothing.
  OutlinePath path = PathOf({{0, 0}, {4, 0}, {5, 12}, {6, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}});
  // Convexity 1 keeps a collapse from moving the neighbours, and cost -1 takes every point out of
  // the running until the two below get a cost.
  for (OutlinePoint& p : path.points) {
    p.convexity = 1;
    p.removalCost = -1.0f;
  }
  // The cheapest point is the one that has to be refused. At y = 10 the edge (4, 0)-(5, 12) of the
  // spike is at x = 4.83, right on the way from (10, 10) to (0, 10).
  path.points[6].removalCost = 0.0f;
  path.points[4].removalCost = 1.0f;
  return path;
}

TEST(SpriteOutlineCollapse, SkipsACollapseThatWouldCrossThePath) {
  OutlinePath path = CollapseFixture();
  ASSERT_TRUE(path.CollapseCheapestVertex());
  ASSERT_EQ(path.points.size(), 7u);
  for (const OutlinePoint& p : path.points) EXPECT_FALSE(p.x == 10 && p.y == 0) << "the crossing-free point goes";
  EXPECT_EQ(path.points[5].x, 5.0f);  // the refused point, now one index lower, is marked
  EXPECT_EQ(path.points[5].removalCost, -1.0f);
  // The removed point's neighbours take its cost and are re-evaluated under their new indices.
  EXPECT_EQ(path.points[3].accumulatedError, 1.0f);
  EXPECT_EQ(path.points[4].accumulatedError, 1.0f);
  // The neighbours were points 3 and 5; with point 4 gone, the latter is now 4. Neither has moved,
  // so only these two need new costs.
  EXPECT_EQ(std::vector<int32_t>(path.dirty.begin(), path.dirty.end()), (std::vector<int32_t>{3, 4}));
}

TEST(SpriteOutlineCollapse, FailsWhenEveryCandidateCrosses) {
  OutlinePath path = CollapseFixture();
  path.points[4].removalCost = -1.0f;
  // The only candidate left is point 6, whose collapse crosses the spike. The call must report
  // failure and leave all 8 points in place, which is what lets a simplification stop.
  EXPECT_FALSE(path.CollapseCheapestVertex());
  EXPECT_EQ(path.points.size(), 8u);
}

TEST(SpriteOutlineCollapse, ConcaveCollapseMovesTheNeighbours) {
  OutlinePath path = Regular(12, 10.0f, OutlinePath::kHoleSign);
  for (int i = 0; i < 12; ++i) {
    const Vector2f n = ComputeVertexNormal(path.points[(i + 11) % 12], path.points[i], path.points[(i + 1) % 12]);
    path.points[i].normalX = n.x;
    path.points[i].normalY = n.y;
    path.ComputeConvexity(i);
    // Point 3 is the only one that gets a cost after the loop, so it is the one the collapse has
    // to pick.
    path.points[i].removalCost = -1.0f;
  }
  path.ConcaveCollapseCost(3);
  // Copies of the state before the collapse, which moves the neighbours and shifts the indices
  // behind the removed point.
  const OutlinePoint c = path.points[3];
  const OutlinePoint p = path.points[2], n = path.points[4];
  ASSERT_EQ(c.convexity, -1);
  ASSERT_GT(c.removalCost, 0.0f);
  ASSERT_TRUE(path.CollapseCheapestVertex());
  ASSERT_EQ(path.points.size(), 11u);
  const OutlinePoint& movedP = path.points[2];
  // The former point 4, one index lower since point 3 was removed.
  const OutlinePoint& movedN = path.points[3];
  EXPECT_NEAR(movedP.x, p.x + c.moveDistance * p.normalX, 1e-5f);
  EXPECT_NEAR(movedN.y, n.y + c.moveDistance * n.normalY, 1e-5f);
  EXPECT_EQ(movedP.accumulatedError, c.removalCost);
  // Moving points 2 and 4 changes the angles at the points beyond them too, so four points must be
  // re-evaluated: 1, 2 and the former 4 and 5, now 3 and 4. A collapse without movement marks only
  // two.
  EXPECT_EQ(std::vector<int32_t>(path.dirty.begin(), path.dirty.end()), (std::vector<int32_t>{1, 2, 3, 4}));
}

struct CrossCase {
  const char* name;
  OutlinePoint a, b;
  bool crosses;
};

class SpriteOutlineSegmentCrosses : public ::testing::TestWithParam<CrossCase> {};

TEST_P(SpriteOutlineSegmentCrosses, AgainstASquare) {
  const CrossCase& c = GetParam();
  const OutlinePath square = PathOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  EXPECT_EQ(square.SegmentCrossesPath(c.a, c.b), c.crosses);
}

// Ending on the inside of an edge counts as crossing, but meeting the path at one of its vertices
// does not. A collapse joins two points of the path, so its new edge always shares vertices with
// the edges next to it and would otherwise be refused every time.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteOutlineSegmentCrosses,
    ::testing::Values(CrossCase{"Through", P(2, -1), P(2, 5), true}, CrossCase{"Inside", P(1, 1), P(3, 3), false},
                      CrossCase{"TouchesAnEdge", P(2, 2), P(2, 4), true},
                      CrossCase{"SharesAVertex", P(4, 0), P(2, 2), false},
                      // The closing edge (0, 4)-(0, 0) counts too.
                      CrossCase{"ClosingEdge", P(-1, 2), P(1, 2), true},
                      CrossCase{"ParallelOverlap", P(1, 0), P(3, 0), false}),
    [](const ::testing::TestParamInfo<CrossCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Clipping, collinear points, bounds

struct ClipCase {
  const char* name;
  OutlinePath path;
  double area;
};

class SpriteOutlineClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SpriteOutlineClip, KeepsThePartInsideTheBounds) {
  // The parameter is const and ClipToBounds changes the path in place, so the test works on a
  // copy.
  OutlinePath path = GetParam().path;
  // The bounds are set directly, a 4 x 3 box, so they do not depend on the points of the case.
  path.minX = 0, path.maxX = 4, path.minY = 0, path.maxY = 3;
  path.ClipToBounds();
  EXPECT_NEAR(std::fabs(ShoelaceSigned(path.points)), GetParam().area, 1e-5);
  for (const OutlinePoint& p : path.points) {
    // Compared without a tolerance: a clipped coordinate must be set to the bound itself and not
    // to an interpolated value close to it.
    EXPECT_TRUE(p.x >= 0 && p.x <= 4 && p.y >= 0 && p.y <= 3) << p.x << ", " << p.y;
    // Points the clip made carry no normal.
    if (p.x == 0 || p.x == 4 || p.y == 0 || p.y == 3) {
      EXPECT_EQ(p.normalX, 0.0f);
    }
  }
}

// Marks the original points, so that a normal of 0 identifies a point added by the clip.
OutlinePath WithNormals(OutlinePath path) {
  for (OutlinePoint& p : path.points) p.normalX = 5.0f;
  return path;
}

// The areas are those of the part inside the 4 x 3 box. The diagonal case keeps what lies below y
// = x: 12 minus the triangle (0, 0), (3, 3), (0, 3) of area 4.5 is 7.5. In the covering case every
// original point is outside, so the clip has to supply all four corners of the box.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteOutlineClip,
    ::testing::Values(ClipCase{"Inside", PathOf({{1, 1}, {2, 1}, {2, 2}}), 0.5},
                      ClipCase{"SidesOutOnX", WithNormals(PathOf({{-2, 1}, {5, 1}, {5, 2}, {-2, 2}})), 4.0},
                      // Vertical edges crossing the horizontal sides: infinite slopes.
                      ClipCase{"VerticalEdgesOutOnY", WithNormals(PathOf({{1, -1}, {3, -1}, {3, 5}, {1, 5}})), 6.0},
                      ClipCase{"Diagonal", WithNormals(PathOf({{-1, -1}, {5, -1}, {5, 5}})), 7.5},
                      ClipCase{"Covering", WithNormals(PathOf({{-9, -9}, {9, -9}, {9, 9}, {-9, 9}})), 12.0}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

struct CollinearCase {
  const char* name;
  OutlinePath path;
  std::vector<std::pair<float, float>> expected;
};

class SpriteOutlineCollinear : public ::testing::TestWithParam<CollinearCase> {};

// The remaining points must keep their order and exact coordinates. The line between the last and
// the first point counts too, so either of those can be removed.
TEST_P(SpriteOutlineCollinear, RemovesPointsOnTheSegmentOfTheirNeighbours) {
  OutlinePath path = GetParam().path;
  RemoveCollinearPoints(path.points);
  std::vector<std::pair<float, float>> got;
  for (const OutlinePoint& p : path.points) got.emplace_back(p.x, p.y);
  EXPECT_EQ(got, GetParam().expected);
}

// A deviation of 0.00005 over a segment of length 2 is removed and one of 0.0002 is kept, so the
// tolerance lies between them. Two points are left alone even when they are equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteOutlineCollinear,
    ::testing::Values(
        CollinearCase{"MidPoints", PathOf({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}}), {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        CollinearCase{"Duplicates", PathOf({{0, 0}, {0, 0}, {2, 0}, {2, 2}, {2, 2}}), {{0, 0}, {2, 0}, {2, 2}}},
        CollinearCase{"FirstOnClosingLine", PathOf({{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}), {{2, 0}, {2, 2}, {0, 2}, {0, 0}}},
        CollinearCase{"LastOnClosingLine", PathOf({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1}}), {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        CollinearCase{"WithinTolerance", PathOf({{0, 0}, {1, 0.00005f}, {2, 0}, {2, 2}}), {{0, 0}, {2, 0}, {2, 2}}},
        CollinearCase{"BeyondTolerance", PathOf({{0, 0}, {1, 0.0002f}, {2, 0}, {2, 2}}),
                      {{0, 0}, {1, 0.0002f}, {2, 0}, {2, 2}}},
        // A point beyond the end of its neighbours' segment is a spike, not a collinear point.
        CollinearCase{"SpikeKept", PathOf({{0, 0}, {3, 0}, {2, 0}, {2, 2}}), {{0, 0}, {3, 0}, {2, 0}, {2, 2}}},
        CollinearCase{"TwoPoints", PathOf({{0, 0}, {0, 0}}), {{0, 0}, {0, 0}}}),
    [](const ::testing::TestParamInfo<CollinearCase>& info) { return std::string(info.param.name); });

TEST(SpriteOutlinePaths, CallerOutlineBoundsAreClampedToTheRectangle) {
  SpriteOutlineGenerator g;
  g.paths.push_back(PathOf({{-3, 2}, {5, 1}, {9, 30}}));
  g.paths.back().SetRectSize(8, 20);
  EXPECT_EQ(g.paths[0].minX, 0.0f);
  EXPECT_EQ(g.paths[0].minY, 1.0f);
  EXPECT_EQ(g.paths[0].maxX, 8.0f);
  EXPECT_EQ(g.paths[0].maxY, 20.0f);
  g.paths.push_back(PathOf({{2, 3}, {4, 3}, {4, 6}}));
  g.paths.back().SetRectSize(8, 20);
  Rectf rect;
  ASSERT_TRUE(GetOutlineBounds(g, rect));
  // The rectangle is given as position and size, so a y range of 1 to 20 appears as y = 1 and
  // height 19. The second path lies inside the bounds of the first and adds nothing.
  EXPECT_EQ(rect, Rectf(0, 1, 8, 19));

  OutlinePath empty;
  // Without points the minimum stays at the rectangle's size and the maximum at 0. Such inverted
  // bounds have no effect when merged with those of a real path inside the rectangle.
  empty.SetRectSize(8, 20);
  EXPECT_EQ(empty.minX, 8.0f);
  EXPECT_EQ(empty.minY, 20.0f);
  EXPECT_EQ(empty.maxX, 0.0f);
  EXPECT_EQ(empty.maxY, 0.0f);
}

TEST(SpriteOutlinePaths, GetOutlinePathIsACopyWithoutCollinearPoints) {
  SpriteOutlineGenerator g;
  g.paths.push_back(PathOf({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}));
  const OutlinePath copy = GetOutlinePath(g, 0);
  EXPECT_EQ(copy.points.size(), 4u);
  EXPECT_EQ(g.paths[0].points.size(), 5u);
}

// ---------------------------------------------------------------------------------------------------
// Triangulation

struct Mesh {
  dynamic_array<Vector2f> vertices;
  dynamic_array<uint16_t> indices;
  double Area() const {
    return triangle_mesh::TotalArea([&](uint16_t i, double& x, double& y) { x = vertices[i].x; y = vertices[i].y; },
                                    indices.data(), indices.size());
  }
  int Covers(double px, double py) const {
    return triangle_mesh::CoverCount([&](uint16_t i, double& x, double& y) { x = vertices[i].x; y = vertices[i].y; },
                                     indices.data(), indices.size(), px, py);
  }
  // The indices are checked before the loop that uses them to read vertices. An ASSERT here ends
  // only this method; the calling test carries on with the failure recorded.
  void ExpectWellFormed() const {
    ASSERT_EQ(indices.size() % 3, 0u);
    for (uint16_t i : indices) ASSERT_LT(i, vertices.size());
    for (size_t t = 0; t < indices.size(); t += 3) {
      const Vector2f& a = vertices[indices[t]];
      const Vector2f& b = vertices[indices[t + 1]];
      const Vector2f& c = vertices[indices[t + 2]];
      EXPECT_GT(std::fabs(triangle_mesh::SignedArea2(a.x, a.y, b.x, b.y, c.x, c.y)), 1e-6) << "triangle " << t / 3;
    }
  }
};

// Opaque where r <= outer and r > inner around the rectangle's centre.
Bitmap Annulus(int size, double outer, double inner) {
  Bitmap b(size, size);
  const double c = size / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Measured from the pixel's centre, hence the 0.5, so the shape is symmetric about the
      // middle of the bitmap.
      const double r = std::hypot(x + 0.5 - c, y + 0.5 - c);
      if (r <= outer && r > inner) b.Set(x, y);
    }
  }
  return b;
}

class SpriteOutlineTriangulate : public ::testing::TestWithParam<bool> {};

// Large enough for the automatic tolerance to keep a close polygon (small sprites get a handful of
// points), with a hole above a quarter of the rectangle so that it is kept.
TEST_P(SpriteOutlineTriangulate, DiscWithHoleCoversTheOpaquePixels) {
  const bool rounding = GetParam();
  // The hole has an area of about 80,400, and still about 78,400 once dilation and offset narrow
  // it by 2 pixels, against a limit of 512 * 512 / 4 = 65,536.
  const int size = 512;
  const double outer = 250.0, inner = 160.0;
  const Bitmap b = Annulus(size, outer, inner);
  SpriteOutlineGenerator g;
  GenerateLikeSprites(g, b);
  ASSERT_EQ(g.paths.size(), 2u);
  ASSERT_EQ(g.paths[0].sign, '+');
  ASSERT_EQ(g.paths[1].sign, '-');

  Mesh mesh;
  TriangulateOutlines(g, mesh.vertices, mesh.indices, rounding);
  ASSERT_FALSE(mesh.indices.empty());
  mesh.ExpectWellFormed();

  // Exactly the polygon area between the two contours the tessellator was given.
  const OutlinePath outerPath = GetOutlinePath(g, 0), holePath = GetOutlinePath(g, 1);
  const std::vector<double> areas = ReferenceAreas({&outerPath.points, &holePath.points});
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_GT(areas[0], 0.0);
  EXPECT_LT(areas[1], 0.0);
  EXPECT_NEAR(mesh.Area(), areas[0] + areas[1], 1e-4 * areas[0]);

  // A little above the opaque area: the dilation and the offset add about 2 pixels along each edge.
  int opaque = 0;
  for (const ColorRGBA32& p : b.pixels) opaque += p.a > 0;
  // The ring from radius 158 to 252 has an area of about 121,100, against roughly 115,900 opaque
  // pixels. The 3 percent on top allows for the corners of the thinned polygon standing out beyond
  // the circle.
  const double grown = M_PI * ((outer + 2) * (outer + 2) - (inner - 2) * (inner - 2));
  EXPECT_GT(mesh.Area(), opaque);
  EXPECT_LT(mesh.Area(), grown * 1.03);

  const double c = size / 2.0;
  // Samples every other row and every other pixel in it, shifted by one on alternate sampled rows,
  // so a quarter of the pixels is tested without lining up in columns.
  for (int y = 0; y < b.height; y += 2) {
    for (int x = y / 2 % 2; x < b.width; x += 2) {
      const double r = std::hypot(x + 0.5 - c, y + 0.5 - c);
      if (b.Alpha(x, y) > 0) {
        // At least 1 and not exactly 1, because a sample may fall on an edge shared by two
        // triangles. The samples near two opposite corners make sure the pixel is not covered at
        // its centre alone.
        EXPECT_GE(mesh.Covers(x + 0.5, y + 0.5), 1) << "opaque pixel " << x << ", " << y << " not covered";
        EXPECT_GE(mesh.Covers(x + 0.02, y + 0.02), 1) << x << ", " << y;
        EXPECT_GE(mesh.Covers(x + 0.98, y + 0.98), 1) << x << ", " << y;
      } else if (r > outer + 8.0 || r < inner - 8.0) {
        // The margin holds the dilation and offset (2 pixels) and the chords of the thinned polygon.
        EXPECT_EQ(mesh.Covers(x + 0.5, y + 0.5), 0) << "transparent pixel " << x << ", " << y << " covered";
      }
    }
  }
  if (rounding) {
    for (const Vector2f& v : mesh.vertices) {
      EXPECT_EQ(v.x, std::floor(v.x));
      EXPECT_EQ(v.y, std::floor(v.y));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rounding, SpriteOutlineTriangulate, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Rounded" : "Exact"; });

// The expected count is for two unit squares side by side: 8 corners in all, or 6 when the two
// pairs at x = 1 are merged.
struct ShareCase {
  const char* name;
  float gap;
  size_t vertices;
};

class SpriteOutlineVertexSharing : public ::testing::TestWithParam<ShareCase> {};

// A gap of 0.000005 merges the corners and one of 0.00005 does not, so the tolerance lies between
// them. Both cases have 4 triangles, or 12 indices; sharing vertices must not cost a triangle.
TEST_P(SpriteOutlineVertexSharing, CornersCloserThanTheToleranceShareAVertex) {
  const ShareCase& c = GetParam();
  SpriteOutlineGenerator g;
  g.paths.push_back(PathOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  g.paths.push_back(PathOf({{1 + c.gap, 0}, {2, 0}, {2, 1}, {1 + c.gap, 1}}));
  for (OutlinePath& p : g.paths) p.SetRectSize(2, 1);
  Mesh mesh;
  TriangulateOutlines(g, mesh.vertices, mesh.indices, false);
  mesh.ExpectWellFormed();
  EXPECT_EQ(mesh.indices.size(), 12u);
  EXPECT_EQ(mesh.vertices.size(), c.vertices);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteOutlineVertexSharing,
                         ::testing::Values(ShareCase{"WithinTolerance", 5e-6f, 6}, ShareCase{"BeyondTolerance", 5e-5f, 8}),
                         [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

// Rounding goes to the nearest whole number: 0.3 and 0.2 become 0, 4.4 becomes 4 and 3.7 becomes
// 4, so the 4.1 x 3.5 rectangle turns into 4 x 4. Rounding down would give a height of 3.
TEST(SpriteOutlineTriangulateCallerOutlines, RoundingOnlyWhenAsked) {
  SpriteOutlineGenerator g;
  g.paths.push_back(PathOf({{0.3f, 0.2f}, {4.4f, 0.2f}, {4.4f, 3.7f}, {0.3f, 3.7f}}));
  g.paths[0].SetRectSize(5, 4);
  Mesh exact, rounded;
  TriangulateOutlines(g, exact.vertices, exact.indices, false);
  TriangulateOutlines(g, rounded.vertices, rounded.indices, true);
  EXPECT_NEAR(exact.Area(), 4.1 * 3.5, 1e-4);
  EXPECT_NEAR(rounded.Area(), 4.0 * 4.0, 1e-4);
  // The area alone could match by chance, so at least one x must still have its fraction when no
  // rounding was asked for.
  bool sawFraction = false;
  for (const Vector2f& v : exact.vertices) sawFraction |= v.x != std::floor(v.x);
  EXPECT_TRUE(sawFraction);
}

TEST(SpriteOutlineTriangulateCallerOutlines, OutputsAreReplacedAndEmptyPathsSkipped) {
  SpriteOutlineGenerator g;
  g.paths.push_back(PathOf({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
  // A default path without points or bounds, which must neither add vertices nor stop the square
  // before it from being triangulated.
  g.paths.emplace_back();
  Mesh mesh;
  // Unlike the case without any path, old contents must go once there is something to triangulate.
  // If this vertex were kept, the count below would be 5.
  mesh.vertices.push_back(Vector2f(50, 50));
  mesh.indices.push_back(0);
  TriangulateOutlines(g, mesh.vertices, mesh.indices, true);
  mesh.ExpectWellFormed();
  EXPECT_EQ(mesh.vertices.size(), 4u);
  EXPECT_NEAR(mesh.Area(), 4.0, 1e-6);
}

}  // namespace
