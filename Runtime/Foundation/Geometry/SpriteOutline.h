#pragma once
// Tight sprite meshes: the opaque pixels of a sprite rectangle are traced into closed outlines (outer
// boundaries and large holes), thinned towards a point budget derived from their area, pushed out by
// an offset so they cover every opaque pixel, and tessellated into an indexed triangle list.
//
// Coordinates are pixels of the sprite rectangle: x to the right, y along the rows of the pixel data,
// the corner of pixel (0, 0) at the origin.
//
// Pixels enter only as a caller-owned block of RGBA32 values (width x height, row by row) of which the
// alpha byte is read. Fetching them from a texture (readability, format conversion) is the sprite
// code's job in the texture subsystem; nothing here knows about textures.
#include <cassert>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

struct OutlinePoint {
  float x, y;
  float normalX, normalY;
  int32_t convexity;       // +1 or -1, see ComputeConvexity
  float accumulatedError;  // cost of the neighbours collapsed into this point so far
  float removalCost;       // -1: not removable
  float moveDistance;      // how far a concave point's neighbours move along their normals when it goes
};
static_assert(sizeof(OutlinePoint) == 32, "the tessellator reads x and y with a 32-byte stride");

// One bit per pixel corner, row-major: bit x + y * width, width and height counted in vertices.
struct OutlineVertexGrid {
  int width = 0;
  int height = 0;
  dynamic_array<uint32_t> bits{kMemDefault};

  // A pixel is solid when its alpha exceeds alphaThreshold; a nonzero dilation also makes solid every
  // pixel within that 4-neighbour distance of a solid one. Each solid pixel sets its four corners.
  void Build(const ColorRGBA32* pixels, int pixelWidth, int pixelHeight, uint8_t alphaThreshold, int dilation);

  bool Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    return (bits[i >> 5] >> (i & 31)) & 1u;
  }
  void Set(int x, int y) { bits[Index(x, y) >> 5] |= 1u << (Index(x, y) & 31); }
  void Clear(int x, int y) { bits[Index(x, y) >> 5] &= ~(1u << (Index(x, y) & 31)); }
  void Toggle(int x, int y) { bits[Index(x, y) >> 5] ^= 1u << (Index(x, y) & 31); }

 private:
  size_t Index(int x, int y) const {
    assert(x >= 0 && y >= 0 && x < width && y < height);
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  }
};

// Each pixel's 4-neighbour distance to the nearest solid pixel (solid pixels 0), by one forward and one
// backward pass. solidBits: one bit per pixel, row-major. A mask with no solid pixel leaves every
// distance at width + height.
void ComputeCityBlockDistances(const uint32_t* solidBits, int width, int height, int32_t* outDistances);

struct OutlinePath {
  static constexpr int32_t kOuterSign = '+';
  static constexpr int32_t kHoleSign = '-';

  dynamic_array<OutlinePoint> points;
  int32_t rectWidth = 0;
  int32_t rectHeight = 0;
  int32_t sign = kOuterSign;
  float area = 0.0f;  // absolute area enclosed by the traced contour
  float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
  dynamic_array<OutlinePoint> backupPoints;  // every simplification starts again from these
  dynamic_array<int32_t> dirty;

  // From a traced contour: keeps its corners and the points that hold its shape between them, sets
  // the normals and pushes every point out by offset along its normal.
  void Create(const dynamic_array<OutlinePoint>& traced, int32_t width, int32_t height, int32_t pathSign,
              float pathArea, float offset);
  // For outlines supplied by the caller, already in pixel coordinates.
  void SetRectSize(int32_t width, int32_t height);
  // Box of the points, clamped into the rectangle; an empty path gets minimums at the rectangle size
  // and maximums at 0.
  void UpdateBounds();
  // Removes points from the backup copy towards int(n * (1 - tolerance)) points (never fewer than 5),
  // always keeping the opaque area covered; a path of 4 points or fewer is not thinned. Outer paths are
  // then clipped to their bounds, short ones included.
  void Simplify(float tolerance);
  void ClipToBounds();

  // Steps of Create and Simplify, on point indices of the current points.
  void Prepare(float offset);
  // +1 where removing the point only adds area on the outline's filled side, -1 where the neighbours
  // have to move out along their normals to keep covering it.
  void ComputeConvexity(int index);
  void ConvexCollapseCost(int index);
  void ConcaveCollapseCost(int index);
  // Removes the cheapest removable point whose new edges cross no edge of the path; false when there
  // is none or the path has fewer than 5 points.
  bool CollapseCheapestVertex();
  int SelectCheapestVertex() const;
  // Touching counts as crossing; edges sharing an end with the segment, parallel edges and, when
  // collapsingPoint is given, the two edges at that point index do not.
  bool SegmentCrossesPath(const OutlinePoint& a, const OutlinePoint& b, int collapsingPoint = -1) const;
};

// perp(prev - point) and perp(point - next), each normalised, summed and normalised; zero vectors
// stand for lengths at most 1e-5.
Vector2f ComputeVertexNormal(const OutlinePoint& previous, const OutlinePoint& point, const OutlinePoint& next);

// Drops points within 1e-4 of the segment joining their neighbours.
void RemoveCollinearPoints(dynamic_array<OutlinePoint>& points);

struct SpriteOutlineGenerator {
  dynamic_array<OutlinePath> paths;
  OutlineVertexGrid referenceGrid;
  OutlineVertexGrid workingGrid;

  // pixels: width x height RGBA32 values, row by row. Replaces the paths.
  void Generate(const ColorRGBA32* pixels, int width, int height, uint8_t alphaThreshold, int dilation,
                float offset);

  // Traces the next contour of the working grid into outPoints (its order fixed so that outer
  // boundaries and holes run opposite ways) and consumes it from the grid. False when no vertex is left.
  // Contours enclosing an area below 4 are skipped.
  bool TraceNextContour(dynamic_array<OutlinePoint>& outPoints, int32_t& outSign, float& outArea);
};

OutlinePath GetOutlinePath(const SpriteOutlineGenerator& generator, size_t index);

// The box around all paths' bounds; false, leaving outRect untouched, when there is no path.
bool GetOutlineBounds(const SpriteOutlineGenerator& generator, Rectf& outRect);

// Tessellates all paths under the non-zero rule into triangles. Corners within 1e-5 share a vertex.
// With rounding, vertices are snapped to whole pixels. With no path the outputs are left as they were.
// Indices are 16-bit: a tessellation needing more than 65536 distinct vertices leaves both outputs empty
// rather than wrapping indices around.
void TriangulateOutlines(const SpriteOutlineGenerator& generator, dynamic_array<Vector2f>& outVertices,
                         dynamic_array<uint16_t>& outIndices, bool rounding);
