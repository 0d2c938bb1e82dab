/*
 * Turns the alpha channel of an image into simplified polygon outlines and, on request, a triangle
 * mesh. Generate builds two equal grids of pixel corners: TraceNextContour consumes the working
 * grid contour by contour, while the reference grid stays intact to tell solid from hole. A kept
 * contour becomes an OutlinePath, which Create thins, pushes outward and saves as backupPoints.
 * Simplify starts from that backup and runs once tracing has ended, because its tolerance depends
 * on the area and point counts of the kept paths. GetOutlinePath, GetOutlineBounds and
 * TriangulateOutlines then read the finished paths.
 */
#include "Runtime/Foundation/Geometry/SpriteOutline.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Geometry/PolygonTessellator.h"

namespace {

constexpr float kAutomaticToleranceConstant = 5.0f / 12288.0f;
// In square pixels, compared with a strict less-than: a lone pixel (area 1) is dropped, a 2 x 2
// block (area 4) stays.
constexpr float kMinContourArea = 4.0f;
constexpr int kMinSimplifiedPoints = 5;
constexpr float kCollinearDistance = 1e-4f;
// Applied to x and y separately, not to the straight-line distance.
constexpr float kVertexShareDistance = 1e-5f;
constexpr float kNormalEpsilon = 1e-5f;

// Moore-neighbour directions in scan order; y runs down the rows.
constexpr int kDirX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Index 0 points left and each further index turns 45 degrees clockwise on screen, so adjacent
// directions differ by one modulo 8. FindNextBoundaryVertex and the run test in Create depend on
// that order.
constexpr int kDirY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Accepts single steps between neighbouring grid vertices; a zero step or a longer one gives -1.
int DirectionIndex(int dx, int dy) {
  for (int d = 0; d < 8; ++d)
    if (kDirX[d] == dx && kDirY[d] == dy) return d;
  return -1;
}

int Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

// Also maps NaN to 0, so a budget computed from it stays a defined integer.
float Clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

bool AlmostEqualUlps(float a, float b, int32_t maxUlps) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, sizeof(ia));
  std::memcpy(&ib, &b, sizeof(ib));
  // Sign-magnitude to a monotonic integer line, so +0 and -0 meet and neighbours differ by one.
  if (ia < 0) ia = INT32_MIN - ia;
  if (ib < 0) ib = INT32_MIN - ib;
  // Widened to 64 bits, because two floats of opposite sign can lie further apart on this line
  // than an int32_t can hold.
  const int64_t diff = static_cast<int64_t>(ia) - static_cast<int64_t>(ib);
  return std::llabs(diff) <= maxUlps;
}

// Positive when b lies clockwise of a on screen, since y runs down: right (1, 0) against down (0,
// 1) gives 1. The convexity and cost signs below rest on this.
float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// abs(cross(b - a, p - a)) of traced (whole-pixel) points.
float ChordDeviation(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& p) {
  // This equals the distance of p from the line through a and b times the chord's length, so a
  // threshold for it has to grow with the chord.
  return std::fabs(Cross(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y));
}

// Appends the kept points after a, up to and including b; a itself is left to the previous call,
// so calls chained from corner to corner produce no duplicates. The indices wrap, so a run may
// pass the end of the array. The first half of a split is handled by recursion and the second by
// the loop, which keeps the points in path order.
void SubdivideBetweenCorners(const dynamic_array<OutlinePoint>& pts, int a, int b,
                             dynamic_array<OutlinePoint>& kept) {
  const int n = static_cast<int>(pts.size());
  for (;;) {
    if (b == a || (a + 1) % n == b) break;
    const float dx = pts[b].x - pts[a].x;
    const float dy = pts[b].y - pts[a].y;
    int farthest = b;
    // Starts below zero so that an interior point lying exactly on the chord still replaces b; the
    // split index is then strictly between a and b and the run shrinks.
    float farthestValue = -1.0f;
    for (int i = (a + 1) % n; i != b; i = (i + 1) % n) {
      const float value = ChordDeviation(pts[a], pts[b], pts[i]);
      if (value > farthestValue) {
        farthestValue = value;
        farthest = i;
      }
    }
    // Allows half a pixel measured along the chord's minor axis. For the chord (0,0)-(10,1) the
    // limit is 5: point (5,1) has deviation 10*1 - 1*5 = 5 and is dropped, while (4,1) has 6 and
    // splits the run.
    if (farthestValue <= std::fmax(std::fabs(dx), std::fabs(dy)) * 0.5f) break;
    SubdivideBetweenCorners(pts, a, farthest, kept);
    a = farthest;
  }
  kept.push_back(pts[b]);
}

// Measures to the segment, not to its infinite line: t is clamped to its ends, so the tip of a
// spike is not near. With a = (0,0), b = (2,0) and p = (5,0) the distance is 3. A segment of zero
// length is treated as the point a.
bool IsPointNearSegment(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b, float distance) {
  const float abx = b.x - a.x, aby = b.y - a.y;
  const float lengthSq = abx * abx + aby * aby;
  float t = 0.0f;
  if (lengthSq > 0.0f) {
    t = ((p.x - a.x) * abx + (p.y - a.y) * aby) / lengthSq;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  }
  const float dx = a.x + t * abx - p.x, dy = a.y + t * aby - p.y;
  return dx * dx + dy * dy <= distance * distance;
}

OutlinePoint MakePoint(float x, float y) {
  OutlinePoint p{};
  p.x = x;
  p.y = y;
  return p;
}

// The point where the segment current-next meets the side; the line is taken in slope-intercept form.
OutlinePoint IntersectBoundsSide(const OutlinePoint& current, const OutlinePoint& next, float side,
                                 bool verticalSide) {
  // Callers pass an edge with one end on each side of the boundary. For a vertical side the x
  // values therefore differ and the slope is finite; for a horizontal side the slope is not zero,
  // but a vertical edge makes it infinite, and then current.x is the answer.
  const double slope = (static_cast<double>(next.y) - current.y) / (static_cast<double>(next.x) - current.x);
  const double intercept = current.y - slope * current.x;
  if (verticalSide) return MakePoint(side, static_cast<float>(slope * side + intercept));
  const double x = std::isfinite(slope) ? (side - intercept) / slope : current.x;
  return MakePoint(static_cast<float>(x), side);
}

// One Sutherland-Hodgman pass against a single side. The two arrays must be different objects,
// because out is cleared before in is read. Points exactly on the side count as inside. An edge
// emits its end rather than its start, so the list comes out rotated while its cyclic order is
// kept.
void ClipAgainstSide(const dynamic_array<OutlinePoint>& in, dynamic_array<OutlinePoint>& out, bool onX,
                     float side, bool keepAbove) {
  out.clear();
  const size_t n = in.size();
  auto inside = [&](const OutlinePoint& p) {
    const float v = onX ? p.x : p.y;
    return keepAbove ? v >= side : v <= side;
  };
  for (size_t i = 0; i < n; ++i) {
    const OutlinePoint& current = in[i];
    const OutlinePoint& next = in[(i + 1) % n];
    const bool currentIn = inside(current), nextIn = inside(next);
    if (currentIn && nextIn) {
      out.push_back(next);
    } else if (currentIn) {
      out.push_back(IntersectBoundsSide(current, next, side, onX));
    } else if (nextIn) {
      // An edge that comes back in needs both points: where it enters, then its end.
      out.push_back(IntersectBoundsSide(current, next, side, onX));
      out.push_back(next);
    }
  }
}

size_t WordCount(size_t bitCount) { return (bitCount + 31) / 32; }
bool TestBit(const uint32_t* bits, size_t i) { return (bits[i >> 5] >> (i & 31)) & 1u; }

// Invert the interior of a closed contour on the working grid by toggling, on every row it crosses, the
// span between the crossing and the column of the first point; rows touched by a turn get the span twice.
// The contour's own vertices are then cleared, so the same contour cannot be found again.
void InvertContourInterior(OutlineVertexGrid& grid, const dynamic_array<int32_t>& xy) {
  const size_t n = xy.size() / 2;
  if (n == 0) return;
  auto X = [&](size_t i) { return xy[i * 2]; };
  auto Y = [&](size_t i) { return xy[i * 2 + 1]; };
  const int32_t x0 = X(0);
  int32_t yp = Y(n - 1);
  size_t i = 0;
  while (i < n) {
    const int32_t y = Y(i);
    size_t end = i;
    int32_t smallest = X(i), largest = X(i);
    while (end < n && Y(end) == y) {
      if (X(end) < smallest) smallest = X(end);
      if (X(end) > largest) largest = X(end);
      ++end;
    }
    // The contour is handled in runs of consecutive vertices on one row. Coming from above, the
    // run crosses at its rightmost column, and from below at its leftmost. The two rows are equal
    // only for the first run, when the contour's last vertex shares its row.
    const int32_t x = yp < y ? largest : (yp > y ? smallest : X(i));
    const bool turn = Y(end % n) == yp;
    if (!turn) {
      // The span is half open and overlaps cancel. With x0 = 2, a crossing at column 5 toggles 2
      // to 4 and one at column 1 toggles 1, so 1 to 4 end up flipped; a crossing at 3 instead
      // would undo column 2 and leave 3 and 4. Flipping clears the solid interior and sets the
      // vertices of holes, which lets a later trace find a hole as if it were solid.
      const int32_t from = x < x0 ? x : x0;
      const int32_t to = x < x0 ? x0 : x;
      for (int32_t c = from; c < to; ++c) grid.Toggle(c, y);
    }
    yp = y;
    i = end;
  }
  // Has to come last, since the spans above also run over contour vertices and can set them again.
  for (size_t k = 0; k < n; ++k) grid.Clear(X(k), Y(k));
}

// The first direction past the one pointing back at the previous vertex whose neighbour is set.
int FindNextBoundaryVertex(const OutlineVertexGrid& grid, int cx, int cy, int px, int py) {
  // The scan ends at k = 8, the way back, so a trace at the tip of a one-vertex-wide line turns
  // round. Only an isolated vertex gives -1. At the border the neighbours lie one step outside the
  // grid, so Get has to accept such coordinates.
  const int back = DirectionIndex(px - cx, py - cy);
  assert(back >= 0);
  for (int k = 1; k <= 8; ++k) {
    const int d = (back + k) & 7;
    if (grid.Get(cx + kDirX[d], cy + kDirY[d])) return d;
  }
  return -1;
}

// Tolerance from the sprite's opaque area per point: large sprites with few points keep more of them.
float ComputeAutomaticTolerance(const dynamic_array<OutlinePath>& paths, float totalSignedArea) {
  // An outer path of n points counts as n - 2, the number of triangles a simple polygon of n
  // points splits into; a hole counts as a flat 2.
  int64_t estimate = 0;
  for (const OutlinePath& path : paths)
    estimate += path.sign == OutlinePath::kHoleSign ? 2 : static_cast<int64_t>(path.points.size()) - 2;
  // For one outer path of 100 points and area 98304 the subtracted term is 40 / 98, about 0.41, so
  // the tolerance is about 0.59 and Simplify gets a budget of 40 points.
  const float tolerance = 1.0f - kAutomaticToleranceConstant * totalSignedArea / static_cast<float>(estimate);
  return Clamp01(tolerance);
}

// Frees the tessellator on whichever return TriangulateOutlines takes, including the one for too
// many vertices.
struct TessellatorHolder {
  PolygonTessellator* tess = tessNewTess();
  ~TessellatorHolder() {
    if (tess != nullptr) tessDeleteTess(tess);
  }
};

}  // namespace

// Two sweeps give the exact city-block distance to the nearest solid pixel: the first carries it
// down and right, the second up and left. For a row of four with pixel 2 solid, the values start
// as 5 5 0 5, become 5 5 0 1 and end as 2 1 0 1. outDistances needs width * height entries.
void ComputeCityBlockDistances(const uint32_t* solidBits, int width, int height, int32_t* outDistances) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  // Larger than the greatest possible distance, width + height - 2, so a real distance wins every
  // comparison.
  const int32_t far = width + height;
  for (size_t i = 0; i < w * h; ++i) outDistances[i] = TestBit(solidBits, i) ? 0 : far;
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      int32_t& d = outDistances[y * w + x];
      if (y > 0 && outDistances[(y - 1) * w + x] + 1 < d) d = outDistances[(y - 1) * w + x] + 1;
      if (x > 0 && outDistances[y * w + x - 1] + 1 < d) d = outDistances[y * w + x - 1] + 1;
    }
  }
  for (size_t y = h; y-- > 0;) {
    for (size_t x = w; x-- > 0;) {
      int32_t& d = outDistances[y * w + x];
      if (y + 1 < h && outDistances[(y + 1) * w + x] + 1 < d) d = outDistances[(y + 1) * w + x] + 1;
      if (x + 1 < w && outDistances[y * w + x + 1] + 1 < d) d = outDistances[y * w + x + 1] + 1;
    }
  }
}

void OutlineVertexGrid::Build(const ColorRGBA32* pixels, int pixelWidth, int pixelHeight, uint8_t alphaThreshold,
                              int dilation) {
  assert(pixelWidth >= 0 && pixelHeight >= 0);
  const size_t pw = static_cast<size_t>(pixelWidth), ph = static_cast<size_t>(pixelHeight);
  assert(pixels != nullptr || pw * ph == 0);
  // Grid positions are pixel corners, so there is one more of them than pixels in either
  // direction.
  width = pixelWidth + 1;
  height = pixelHeight + 1;
  bits.clear();
  bits.resize_initialized(WordCount((pw + 1) * (ph + 1)), 0u);

  const size_t pixelCount = pw * ph;
  dynamic_array<uint32_t> mask(WordCount(pixelCount), 0u, kMemDefault);
  bool anySolid = false;
  for (size_t i = 0; i < pixelCount; ++i) {
    if (pixels[i].a > alphaThreshold) {
      mask[i >> 5] |= 1u << (i & 31);
      anySolid = true;
    }
  }
  // Without a solid pixel every distance stays at its width + height start value, which a dilation
  // that large would take for "near": a transparent sprite must stay empty.
  if (dilation != 0 && anySolid) {
    dynamic_array<int32_t> distances(kMemDefault);
    // May stay uninitialized because ComputeCityBlockDistances writes each entry before reading
    // it.
    distances.resize_uninitialized(pixelCount);
    ComputeCityBlockDistances(mask.data(), pixelWidth, pixelHeight, distances.data());
    for (size_t i = 0; i < pixelCount; ++i)
      if (distances[i] <= dilation) mask[i >> 5] |= 1u << (i & 31);
  }

  for (size_t y = 0; y < ph; ++y) {
    for (size_t x = 0; x < pw; ++x) {
      if (!TestBit(mask.data(), y * pw + x)) continue;
      const int ix = static_cast<int>(x), iy = static_cast<int>(y);
      // Setting the four corners makes the traced contour follow the pixel borders: a block 3
      // pixels wide covers 4 vertices and measures 3 across. It also closes one-pixel gaps, whose
      // corners are all set by the solid pixels on both sides.
      Set(ix, iy);
      Set(ix + 1, iy);
      Set(ix, iy + 1);
      Set(ix + 1, iy + 1);
    }
  }
}

// Removes the next contour from workingGrid and returns it, passing over those with too little
// area. Returns false once the grid has no set bit left, and then leaves the outputs as they were.
bool SpriteOutlineGenerator::TraceNextContour(dynamic_array<OutlinePoint>& outPoints, int32_t& outSign,
                                              float& outArea) {
  OutlineVertexGrid& grid = workingGrid;
  dynamic_array<int32_t> xy(kMemDefault);
  for (;;) {
    size_t start = SIZE_MAX;
    for (size_t w = 0; w < grid.bits.size(); ++w) {
      if (grid.bits[w] != 0) {
        // The lowest set bit is the first set vertex in row order, so the rows above it and the
        // vertex to its left are clear. The nonzero test is required, as __builtin_ctz is
        // undefined for 0.
        start = w * 32 + static_cast<size_t>(__builtin_ctz(grid.bits[w]));
        break;
      }
    }
    if (start == SIZE_MAX) return false;

    const int sx = static_cast<int>(start % static_cast<size_t>(grid.width));
    const int sy = static_cast<int>(start / static_cast<size_t>(grid.width));
    // referenceGrid is not altered by tracing. A start vertex set there belongs to solid pixels;
    // one that is set only in workingGrid got there through an inversion and so lies in a hole.
    const int32_t sign = referenceGrid.Get(sx, sy) ? OutlinePath::kOuterSign : OutlinePath::kHoleSign;

    xy.clear();
    int64_t twiceArea = 0;
    // The trace pretends to have arrived from the left, a vertex known to be clear.
    int cx = sx, cy = sy, px = sx - 1, py = sy;
    for (;;) {
      xy.push_back(cx);
      xy.push_back(cy);
      const int d = FindNextBoundaryVertex(grid, cx, cy, px, py);
      if (d < 0) break;
      const int nx = cx + kDirX[d], ny = cy + kDirY[d];
      // Shoelace sum in integers, so it is exact. It stands before the test for the start vertex
      // so that the closing step is counted too.
      twiceArea += static_cast<int64_t>(cx) * ny - static_cast<int64_t>(cy) * nx;
      if (nx == sx && ny == sy) break;
      px = cx;
      py = cy;
      cx = nx;
      cy = ny;
    }
    // Done before the area test: a contour that is dropped must leave the grid as well, or the
    // next scan would find it again.
    InvertContourInterior(grid, xy);

    const float signedArea = static_cast<float>(static_cast<double>(twiceArea) * 0.5);
    if (std::fabs(signedArea) < kMinContourArea) continue;

    const size_t n = xy.size() / 2;
    outPoints.clear();
    outPoints.reserve(n);
    // Gives outer paths a positive signed area and holes a negative one. ComputeVertexNormal then
    // points away from the solid side for both, so one offset widens the solid area at outer edges
    // and holes alike.
    const bool reverse = (sign == OutlinePath::kOuterSign) ? signedArea < 0.0f : signedArea > 0.0f;
    for (size_t k = 0; k < n; ++k) {
      const size_t i = reverse ? n - 1 - k : k;
      OutlinePoint p{};
      p.x = static_cast<float>(xy[i * 2]);
      p.y = static_cast<float>(xy[i * 2 + 1]);
      p.convexity = 1;
      outPoints.push_back(p);
    }
    outSign = sign;
    outArea = std::fabs(signedArea);
    return true;
  }
}

void SpriteOutlineGenerator::Generate(const ColorRGBA32* pixels, int width, int height, uint8_t alphaThreshold,
                                      int dilation, float offset) {
  paths.clear();
  referenceGrid.Build(pixels, width, height, alphaThreshold, dilation);
  workingGrid.Build(pixels, width, height, alphaThreshold, dilation);

  // A hole below a quarter of the rectangle gets no path and is simply covered, such as one under
  // 1024 in a 64 x 64 sprite. Its area is not subtracted from the total either.
  const float smallestHole = static_cast<float>(static_cast<double>(width) * height / 4.0);
  dynamic_array<OutlinePoint> traced(kMemDefault);
  int32_t sign = 0;
  float area = 0.0f;
  float totalSignedArea = 0.0f;
  while (TraceNextContour(traced, sign, area)) {
    if (sign == OutlinePath::kHoleSign && area < smallestHole) continue;
    paths.emplace_back().Create(traced, width, height, sign, area, offset);
    totalSignedArea += sign == OutlinePath::kOuterSign ? area : -area;
  }
  // Without paths the estimate in ComputeAutomaticTolerance would be a zero divisor.
  if (paths.empty()) return;

  const float tolerance = ComputeAutomaticTolerance(paths, totalSignedArea);
  for (OutlinePath& path : paths) {
    path.Simplify(tolerance);
    for (OutlinePoint& p : path.points) {
      // Halves round towards positive infinity, so 2.5 becomes 3 and -0.5 becomes 0. This waits
      // until after Simplify, whose moves and costs work on fractional positions.
      p.x = std::floor(p.x + 0.5f);
      p.y = std::floor(p.y + 0.5f);
    }
  }
}

void OutlinePath::Create(const dynamic_array<OutlinePoint>& traced, int32_t width, int32_t height,
                         int32_t pathSign, float pathArea, float offset) {
  rectWidth = width;
  rectHeight = height;
  sign = pathSign;
  area = pathArea;
  points = traced;
  dirty.clear();
  const int n = static_cast<int>(points.size());
  if (n < 3) {
    UpdateBounds();
    backupPoints = points;
    return;
  }

  // Corners end runs of steps that stay within 45 degrees of the run's first direction and use at most
  // two directions; a wider run would not be a straight-looking edge any more.
  dynamic_array<int> corners(kMemDefault);
  corners.push_back(0);
  bool inRun = false;
  unsigned seen = 0;
  int runDirection = 0;
  for (int i = 0; i < n; ++i) {
    const OutlinePoint& a = points[i];
    const OutlinePoint& b = points[(i + 1) % n];
    const int k = DirectionIndex(Sign(b.x - a.x), Sign(b.y - a.y));
    if (k < 0) continue;
    seen |= 1u << k;
    if (!inRun) {
      runDirection = k;
      inRun = true;
      continue;
    }
    const bool near = k == runDirection || k == ((runDirection + 1) & 7) || k == ((runDirection + 7) & 7);
    // The current direction is already in seen, so a third distinct one ends the run even when it
    // is near: directions 4, 5, 4 go on, while 4, 5, 3 stop at the last. The step that ends a run
    // sets no direction; the next run takes its own from the step after it.
    if (near && __builtin_popcount(seen) < 3) continue;
    corners.push_back(i);
    seen = 0;
    inRun = false;
  }

  dynamic_array<OutlinePoint> kept(kMemDefault);
  const size_t cornerCount = corners.size();
  // A call adds its end corner but not its start, so corner 0 enters last, when the final pair
  // wraps round.
  for (size_t c = 0; c < cornerCount; ++c)
    SubdivideBetweenCorners(traced, corners[c], corners[(c + 1) % cornerCount], kept);
  points = std::move(kept);
  Prepare(offset);
}

void OutlinePath::Prepare(float offset) {
  const size_t n = points.size();
  // The normals are finished before any point moves; otherwise later ones would be computed from
  // shifted neighbours.
  for (size_t i = 0; i < n; ++i) {
    const Vector2f normal = ComputeVertexNormal(points[(i + n - 1) % n], points[i], points[(i + 1) % n]);
    points[i].normalX = normal.x;
    points[i].normalY = normal.y;
  }
  for (OutlinePoint& p : points) {
    // The offset is measured along the corner's bisector: at a right angle an offset of 1 moves
    // the point by about 0.71 on each axis, and the edges move out by that much rather than by 1.
    p.x += offset * p.normalX;
    p.y += offset * p.normalY;
  }
  UpdateBounds();
  // Simplify reloads this copy, so it can be run again with another tolerance.
  backupPoints = points;
}

void OutlinePath::SetRectSize(int32_t width, int32_t height) {
  rectWidth = width;
  rectHeight = height;
  UpdateBounds();
}

// Takes the extent of the current points, clamped to the rectangle. With no points the box is
// inverted: the minimum is the rectangle's size and the maximum 0.
void OutlinePath::UpdateBounds() {
  minX = minY = FLT_MAX;
  maxX = maxY = -FLT_MAX;
  for (const OutlinePoint& p : points) {
    minX = std::fmin(minX, p.x);
    minY = std::fmin(minY, p.y);
    maxX = std::fmax(maxX, p.x);
    maxY = std::fmax(maxY, p.y);
  }
  const float w = static_cast<float>(rectWidth), h = static_cast<float>(rectHeight);
  auto clamp = [](float v, float hi) { return v < 0.0f ? 0.0f : (v > hi ? hi : v); };
  minX = clamp(minX, w);
  maxX = clamp(maxX, w);
  minY = clamp(minY, h);
  maxY = clamp(maxY, h);
}

// Sums the unit perpendiculars of the two edges and normalizes the result. In the square (0,0),
// (1,0), (1,1), (0,1) the corner (1,0) gets (0,-1) + (1,0), which is up and right, out of the
// square. Coincident points add nothing, and a spike that doubles back cancels to a zero normal,
// so such a point is not moved.
Vector2f ComputeVertexNormal(const OutlinePoint& previous, const OutlinePoint& point, const OutlinePoint& next) {
  auto unitPerp = [](float vx, float vy) {
    const float length = std::sqrt(vx * vx + vy * vy);
    if (length <= kNormalEpsilon) return Vector2f(0.0f, 0.0f);
    return Vector2f(-vy / length, vx / length);
  };
  const Vector2f sum = unitPerp(previous.x - point.x, previous.y - point.y) +
                       unitPerp(point.x - next.x, point.y - next.y);
  const float length = Magnitude(sum);
  if (length <= kNormalEpsilon) return Vector2f(0.0f, 0.0f);
  return sum / length;
}

// 1 means the vertex lies on the solid side of the chord between its neighbours, as in a notch, so
// removing it only adds area; -1 marks a corner that sticks out. For an outer path, (0,0), (1,1),
// (2,0) gives s = 2 and the middle vertex gets 1.
void OutlinePath::ComputeConvexity(int index) {
  const int n = static_cast<int>(points.size());
  const OutlinePoint& p = points[(index + n - 1) % n];
  const OutlinePoint& c = points[index];
  const OutlinePoint& nx = points[(index + 1) % n];
  const float s = Cross(nx.x - p.x, nx.y - p.y, c.x - p.x, c.y - p.y);
  bool positive = s > 0.0f;
  // For collinear neighbours the chord's heading decides: left or down gives 1, right or up gives
  // -1.
  if (s == 0.0f) positive = (p.y == nx.y) ? nx.x < p.x : p.y < nx.y;
  points[index].convexity = positive ? 1 : -1;
}

// The neighbours stay where they are, so the cost is just twice the area of the triangle that gets
// filled. A cost of -1 marks the vertex as not removable.
void OutlinePath::ConvexCollapseCost(int index) {
  const int n = static_cast<int>(points.size());
  const OutlinePoint& p = points[(index + n - 1) % n];
  const OutlinePoint& nx = points[(index + 1) % n];
  OutlinePoint& c = points[index];
  const float h = Cross(nx.x - p.x, nx.y - p.y, c.x - p.x, c.y - p.y);
  c.removalCost = h >= 0.0f ? h : -1.0f;
  c.moveDistance = 0.0f;
}

// Removes an outward corner without cutting into the shape: both neighbours slide the same
// distance J along their normals until the line between them passes through C. With P = (0,0), C =
// (2,-1), N = (4,0) and normals (-0.6,-0.8) and (0.6,-0.8), the terms are f = -0.96, g = 2, h = 4,
// and the roots are -3.33 and 1.25. J = 1.25 puts the neighbours at (-0.75,-1) and (4.75,-1).
void OutlinePath::ConcaveCollapseCost(int index) {
  const int n = static_cast<int>(points.size());
  const OutlinePoint& p2 = points[(index + n - 2) % n];
  const OutlinePoint& p = points[(index + n - 1) % n];
  const OutlinePoint& nx = points[(index + 1) % n];
  const OutlinePoint& n2 = points[(index + 2) % n];
  OutlinePoint& c = points[index];
  auto notRemovable = [&c]() {
    c.removalCost = -1.0f;
    c.moveDistance = 0.0f;
  };

  // Neighbours whose normals oppose or agree exactly cannot move to a line through this point.
  const float normalDot = p.normalX * nx.normalX + p.normalY * nx.normalY;
  if (normalDot < 0.0f || AlmostEqualUlps(normalDot, 0.0f, 10) || AlmostEqualUlps(normalDot, 1.0f, 10)) {
    notRemovable();
    return;
  }

  // P + J nP, N + J nN and C collinear: F J^2 - G J + H = 0.
  const float f = p.normalY * nx.normalX - nx.normalY * p.normalX;
  const float g = (p.normalY * (p.x - nx.x) - (p.y - nx.y) * p.normalX) +
                  ((nx.normalX - p.normalX) * (c.y - p.y) - (nx.normalY - p.normalY) * (c.x - p.x));
  const float h = Cross(p.x - nx.x, p.y - nx.y, c.x - p.x, c.y - p.y);
  float j;
  if (std::fabs(f) < 1e-5f) {
    if (std::fabs(g) <= 1e-5f) {
      notRemovable();
      return;
    }
    // With f near zero the equation is linear, G J = H. The negated test below also turns a NaN
    // into -1, which is then rejected as negative.
    j = h / g;
    if (!(j > -1.0f)) j = -1.0f;
  } else {
    const float discriminant = g * g - 4.0f * f * h;
    if (discriminant < 0.0f) {
      notRemovable();
      return;
    }
    const float root = std::sqrt(discriminant);
    const float r0 = (g + root) / (2.0f * f);
    const float r1 = (g - root) / (2.0f * f);
    // Two positive roots mean two outward solutions, and the shorter move is taken. Otherwise the
    // larger root is the only one that can be positive.
    j = (r0 > 0.0f && r1 > 0.0f) ? std::fmin(r0, r1) : std::fmax(r0, r1);
  }
  if (j < 0.0f) {
    notRemovable();
    return;
  }

  const float ppx = p.x + j * p.normalX, ppy = p.y + j * p.normalY;
  const float npx = nx.x + j * nx.normalX, npy = nx.y + j * nx.normalY;
  // Twice the signed areas of the four triangles swept when P and N move out and C goes.
  const float cost = ((nx.y - c.y) * (npx - c.x) - (c.x - nx.x) * (c.y - npy)) +
                     ((c.x - ppx) * (p.y - ppy) - (ppx - p.x) * (ppy - c.y)) +
                     ((ppx - p2.x) * (p.y - p2.y) - (p2.x - p.x) * (p2.y - ppy)) +
                     ((nx.y - npy) * (n2.x - npx) - (npx - nx.x) * (npy - n2.y));
  // The sum may come out negative; SelectCheapestVertex then skips the vertex.
  c.removalCost = cost;
  c.moveDistance = j;
}

int OutlinePath::SelectCheapestVertex() const {
  int best = -1;
  float bestValue = 0.0f;
  for (size_t i = 0; i < points.size(); ++i) {
    const OutlinePoint& p = points[i];
    // Written as a negation so that a NaN cost is skipped along with the negative ones.
    if (!(p.removalCost >= 0.0f)) continue;
    // The error collected from earlier collapses nearby raises the price, which spreads the
    // thinning along the path. On a tie the lowest index wins.
    const float value = p.removalCost + p.accumulatedError;
    if (best < 0 || value < bestValue) {
      best = static_cast<int>(i);
      bestValue = value;
    }
  }
  return best;
}

// Tests the segment a-b against the path's edges. Edges that share an exact end point with it, or
// are nearly parallel to it, are passed over; a mere touch elsewhere counts as a crossing.
bool OutlinePath::SegmentCrossesPath(const OutlinePoint& a, const OutlinePoint& b, int collapsingPoint) const {
  const size_t n = points.size();
  auto same = [](const OutlinePoint& u, const OutlinePoint& v) { return u.x == v.x && u.y == v.y; };
  for (size_t k = 1; k <= n; ++k) {
    if (collapsingPoint >= 0 && (k - 1 == static_cast<size_t>(collapsingPoint) || k % n == static_cast<size_t>(collapsingPoint)))
      continue;
    const OutlinePoint& e0 = points[k - 1];
    const OutlinePoint& e1 = points[k % n];
    if (same(a, e0) || same(a, e1) || same(b, e0) || same(b, e1)) continue;
    const float denominator = (e1.y - e0.y) * (b.x - a.x) - (e1.x - e0.x) * (b.y - a.y);
    if (std::fabs(denominator) <= 1e-5f) continue;
    const double d = denominator;
    const double ux = static_cast<double>(b.x) - a.x, uy = static_cast<double>(b.y) - a.y;
    const double vx = static_cast<double>(e1.x) - e0.x, vy = static_cast<double>(e1.y) - e0.y;
    const double wx = static_cast<double>(a.x) - e0.x, wy = static_cast<double>(a.y) - e0.y;
    // Both positions are fractions from 0 to 1. For (0,0)-(2,0) against the edge (1,-1)-(1,1) the
    // denominator is 4 and both come out as 2 / 4 = 0.5, a crossing.
    const double alongSegment = (vx * wy - vy * wx) / d;
    const double alongEdge = (ux * wy - uy * wx) / d;
    if (alongSegment >= 0.0 && alongSegment <= 1.0 && alongEdge >= 0.0 && alongEdge <= 1.0) return true;
  }
  return false;
}

bool OutlinePath::CollapseCheapestVertex() {
  const int n = static_cast<int>(points.size());
  // A collapse works with the vertex and two neighbours on either side; below five points these
  // indices would coincide.
  if (n < 5) return false;
  // A failed attempt sets the vertex's cost to -1, so the next one picks another. That mark lasts
  // until a collapse nearby makes the vertex dirty and its cost is computed afresh.
  for (int attempt = 0; attempt < n; ++attempt) {
    const int ci = SelectCheapestVertex();
    if (ci < 0) return false;
    const int p2i = (ci + n - 2) % n, pi = (ci + n - 1) % n, ni = (ci + 1) % n, n2i = (ci + 2) % n;
    OutlinePoint& c = points[ci];
    OutlinePoint& p = points[pi];
    OutlinePoint& nx = points[ni];
    if (c.convexity < 0) {
      const float j = c.moveDistance;
      const OutlinePoint movedP = MakePoint(p.x + j * p.normalX, p.y + j * p.normalY);
      const OutlinePoint movedN = MakePoint(nx.x + j * nx.normalX, nx.y + j * nx.normalY);
      // The new edge P'N' passes through C by construction, so C's own edges, which the collapse
      // replaces, would always count as touched; only the rest of the path is tested.
      if (SegmentCrossesPath(points[p2i], movedP, ci) || SegmentCrossesPath(movedP, movedN, ci) ||
          SegmentCrossesPath(movedN, points[n2i], ci)) {
        c.removalCost = -1.0f;
        continue;
      }
      p.x = movedP.x;
      p.y = movedP.y;
      nx.x = movedN.x;
      nx.y = movedN.y;
      p.accumulatedError += c.removalCost;
      nx.accumulatedError += c.removalCost;
      // P and N have moved, which changes the edges at the vertices beyond them too, so four
      // entries need new normals and costs.
      dirty.push_back(p2i);
      dirty.push_back(pi);
      dirty.push_back(ni);
      dirty.push_back(n2i);
    } else {
      if (SegmentCrossesPath(p, nx)) {
        c.removalCost = -1.0f;
        continue;
      }
      p.accumulatedError += c.removalCost;
      nx.accumulatedError += c.removalCost;
      dirty.push_back(pi);
      dirty.push_back(ni);
    }
    // The references c, p and nx must not be used after this, and stored indices past ci move down
    // by one: with ci = 3, the entries 1, 2, 4, 5 become 1, 2, 3, 4.
    points.erase(points.begin() + ci);
    for (int32_t& d : dirty)
      if (d > ci) --d;
    return true;
  }
  return false;
}

void OutlinePath::Simplify(float tolerance) {
  points = backupPoints;
  const size_t n = points.size();
  if (n <= 4) {
    // Too few points to thin, but an outer path still has to stay inside the rectangle: the offset has
    // pushed its corners out of it, and a mesh reaching past the sprite's rectangle would show texels
    // that are not the sprite's.
    if (sign == kOuterSign) ClipToBounds();
    return;
  }
  size_t budget = static_cast<size_t>(static_cast<float>(n) * (1.0f - Clamp01(tolerance)));
  if (budget < static_cast<size_t>(kMinSimplifiedPoints)) budget = kMinSimplifiedPoints;

  dirty.clear();
  for (size_t i = 0; i < n; ++i) dirty.push_back(static_cast<int32_t>(i));
  for (;;) {
    const size_t countAtStart = points.size();
    // Two passes, because ConcaveCollapseCost reads the normals of the neighbours, and those may
    // be dirty as well.
    for (int32_t index : dirty) {
      const size_t m = points.size();
      const Vector2f normal = ComputeVertexNormal(points[(index + m - 1) % m], points[index], points[(index + 1) % m]);
      points[index].normalX = normal.x;
      points[index].normalY = normal.y;
      ComputeConvexity(index);
    }
    for (int32_t index : dirty) {
      if (points[index].convexity > 0)
        ConvexCollapseCost(index);
      else
        ConcaveCollapseCost(index);
    }
    // Emptied before the collapse, which fills it with the vertices to refresh in the next round.
    dirty.clear();
    const bool collapsed = CollapseCheapestVertex();
    // The count is the one from before the collapse, so the last round still removes a vertex at
    // the budget itself. With a budget of 5, a path of 5 points can end with 4.
    if (!(countAtStart > budget && collapsed)) break;
  }
  if (sign == kOuterSign) ClipToBounds();
}

// The bounds come from UpdateBounds, not from the simplified points, so this also cuts off what
// concave collapses pushed past the original extent. The four passes swap the two arrays, and
// their even number leaves the result in points.
void OutlinePath::ClipToBounds() {
  dynamic_array<OutlinePoint> scratch(kMemDefault);
  ClipAgainstSide(points, scratch, true, minX, true);
  ClipAgainstSide(scratch, points, true, maxX, false);
  ClipAgainstSide(points, scratch, false, minY, true);
  ClipAgainstSide(scratch, points, false, maxY, false);
}

void RemoveCollinearPoints(dynamic_array<OutlinePoint>& points) {
  for (size_t i = 0; i + 2 < points.size(); ++i) {
    // Stays at i after an erase, as the point that moved up has to be tested against the same
    // start.
    while (i + 2 < points.size() && IsPointNearSegment(points[i + 1], points[i], points[i + 2], kCollinearDistance))
      points.erase(points.begin() + i + 1);
  }
  // The loop does not test the first and last points as middle points, so they are checked here
  // across the seam. The size tests keep a list of two or more from falling below two.
  if (points.size() >= 3 && IsPointNearSegment(points[0], points.back(), points[1], kCollinearDistance))
    points.erase(points.begin());
  if (points.size() >= 3 &&
      IsPointNearSegment(points.back(), points[points.size() - 2], points[0], kCollinearDistance))
    points.pop_back();
}

OutlinePath GetOutlinePath(const SpriteOutlineGenerator& generator, size_t index) {
  assert(index < generator.paths.size());
  // Works on a copy, so the generator's path keeps its collinear points; the bounds in the copy
  // are not recomputed.
  OutlinePath path = generator.paths[index];
  RemoveCollinearPoints(path.points);
  return path;
}

bool GetOutlineBounds(const SpriteOutlineGenerator& generator, Rectf& outRect) {
  if (generator.paths.empty()) return false;
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  for (const OutlinePath& path : generator.paths) {
    // Reads the stored bounds, not the current points. Create sets them before Simplify runs, so
    // the box describes the offset outline, clamped to the rectangle.
    minX = std::fmin(minX, path.minX);
    minY = std::fmin(minY, path.minY);
    maxX = std::fmax(maxX, path.maxX);
    maxY = std::fmax(maxY, path.maxY);
  }
  outRect = Rectf(minX, minY, maxX - minX, maxY - minY);
  return true;
}

void TriangulateOutlines(const SpriteOutlineGenerator& generator, dynamic_array<Vector2f>& outVertices,
                         dynamic_array<uint16_t>& outIndices, bool rounding) {
  // Returns before the clears, so without paths the caller's arrays keep their contents; the later
  // early returns leave them empty.
  if (generator.paths.empty()) return;
  outVertices.clear();
  outIndices.clear();
  TessellatorHolder holder;
  if (holder.tess == nullptr) return;

  dynamic_array<OutlinePoint> contour(kMemDefault);
  for (const OutlinePath& path : generator.paths) {
    contour = path.points;
    RemoveCollinearPoints(contour);
    if (contour.empty()) continue;
    // Passes the points in place with their own size as stride, which relies on y directly
    // following x in OutlinePoint.
    tessAddContour(holder.tess, 2, &contour[0].x, static_cast<int>(sizeof(OutlinePoint)),
                   static_cast<int>(contour.size()));
  }
  // On failure the results are empty, so the loop below does not run and both output arrays stay
  // empty.
  tessTesselate(holder.tess, kTessWindingNonZero, kTessPolygons, 3, 2, nullptr);

  const float* vertices = tessGetVertices(holder.tess);
  const int* elements = tessGetElements(holder.tess);
  const int elementCount = tessGetElementCount(holder.tess);
  for (int e = 0; e < elementCount; ++e) {
    for (int k = 0; k < 3; ++k) {
      const int source = elements[e * 3 + k];
      const float x = vertices[source * 2], y = vertices[source * 2 + 1];
      size_t found = outVertices.size();
      for (size_t v = 0; v < outVertices.size(); ++v) {
        if (std::fabs(outVertices[v].x - x) <= kVertexShareDistance &&
            std::fabs(outVertices[v].y - y) <= kVertexShareDistance) {
          found = v;
          break;
        }
      }
      if (found == outVertices.size()) {
        // found is the index a new vertex would get. 65535 still fits, so up to 65536 vertices are
        // accepted.
        if (found > UINT16_MAX) {
          // A wrapped index would draw wrong triangles; an empty mesh lets the sprite fall back.
          outVertices.clear();
          outIndices.clear();
          return;
        }
        outVertices.push_back(Vector2f(x, y));
      }
      outIndices.push_back(static_cast<uint16_t>(found));
    }
  }

  // Rounding comes after the sharing, so vertices that land on the same whole position remain
  // separate entries and the indices stay valid.
  if (rounding) {
    for (Vector2f& v : outVertices) {
      v.x = std::floor(v.x + 0.5f);
      v.y = std::floor(v.y + 0.5f);
    }
  }
}
