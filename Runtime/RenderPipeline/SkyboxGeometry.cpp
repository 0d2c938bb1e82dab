/*
 * Fills two vertex tables: a cube looked up from constant corners, and a unit sphere made by
 * repeatedly cutting an octahedron. The sphere code reads triangles from one list while filling a
 * second, then swaps the two after each round. New corners come from Mid, which puts them back on
 * the sphere, and the cuts keep the winding of the triangle they divide. Both results are
 * unindexed, so a corner shared by several triangles is written once for each.
 */
#include "Runtime/RenderPipeline/SkyboxGeometry.h"

#include <cmath>
#include <utility>

namespace {

struct Triangle {
  Vector3f a, b, c;
};

// Normalising pushes the chord's midpoint out to the unit sphere: (1, 0, 0) and (0, 1, 0) give
// (0.5, 0.5, 0), then about (0.707, 0.707, 0). Opposite points have no such direction and must not
// be passed.
Vector3f Mid(const Vector3f& p, const Vector3f& q) { return Normalize((p + q) * 0.5f); }

void Push(dynamic_array<Triangle>& list, const Vector3f& a, const Vector3f& b, const Vector3f& c) {
  // The corners must not be references into list itself, because reserve can move its storage;
  // callers read from the other list or from locals.
  if (list.size() == list.capacity()) list.reserve(list.capacity() * 2 + 8);
  list.push_back(Triangle{a, b, c});
}

float MaxAbsY(const Triangle& t) { return std::fmax(std::fabs(t.a.y), std::fmax(std::fabs(t.b.y), std::fabs(t.c.y))); }

// Splits into three: the corner opposite the edge whose ends have the closest heights stays, the
// midpoints of its two edges are added, and the rest is cut along its shorter diagonal.
void SplitNearHorizon(const Triangle& t, dynamic_array<Triangle>& out) {
  const Vector3f v[3] = {t.a, t.b, t.c};
  int keep = 0;
  float closest = INFINITY;
  for (int k = 0; k < 3; ++k) {
    const float gap = std::fabs(v[(k + 1) % 3].y - v[(k + 2) % 3].y);
    if (gap < closest) {
      closest = gap;
      keep = k;
    }
  }
  const Vector3f& apex = v[keep];
  // Taking the other two corners cyclically keeps the winding: keep = 1 gives v[1], v[2], v[0].
  const Vector3f& b = v[(keep + 1) % 3];
  const Vector3f& c = v[(keep + 2) % 3];
  const Vector3f mb = Mid(apex, b), mc = Mid(apex, c);
  Push(out, apex, mb, mc);
  // The quad mb, b, c, mc keeps the triangle's winding.
  if (SqrMagnitude(mb - c) <= SqrMagnitude(b - mc)) {
    Push(out, mb, b, c);
    Push(out, mb, c, mc);
  } else {
    Push(out, mb, b, mc);
    Push(out, b, c, mc);
  }
}

}  // namespace

void BuildSkyboxCube(SkyboxCubeVertex (&vertices)[kSkyboxCubeVertexCount]) {
  // Corners TL, TR, BR, BL of each face.
  static constexpr float kCorners[6][4][3] = {
      {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
      {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
      {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
  };
  static constexpr float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};  // (TL, TR, BR) and (TL, BR, BL)
  for (int f = 0; f < 6; ++f)
    for (int k = 0; k < 6; ++k) {
      // Face 2 with k = 4 is vertex 16: corner 2, position (1, -1, -1), coordinate (1, 0).
      SkyboxCubeVertex& v = vertices[f * 6 + k];
      const int corner = kOrder[k];
      for (int i = 0; i < 3; ++i) v.position[i] = kCorners[f][corner][i];
      for (uint8_t& byte : v.color) byte = 0xFF;
      v.uv[0] = kUV[corner][0];
      v.uv[1] = kUV[corner][1];
    }
}

void BuildSkyboxSphere(dynamic_array<SkyboxSphereVertex>& vertices) {
  const Vector3f px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
  dynamic_array<Triangle> list(kMemTempAlloc), next(kMemTempAlloc);
  const Triangle octahedron[8] = {{py, nz, px}, {py, px, pz}, {py, pz, nx}, {py, nx, nz},
                                  {ny, px, nz}, {ny, pz, px}, {ny, nx, pz}, {ny, nz, nx}};
  for (const Triangle& t : octahedron) Push(list, t.a, t.b, t.c);
  // Each step turns one triangle into four, so 8 become 32, 128 and then 512.
  for (int step = 0; step < 3; ++step) {
    // After a swap next still holds the previous round's triangles, so it is emptied before it is
    // filled.
    next.resize_uninitialized(0);
    for (const Triangle& t : list) {
      const Vector3f ab = Mid(t.a, t.b), bc = Mid(t.b, t.c), ca = Mid(t.c, t.a);
      Push(next, t.a, ab, ca);
      Push(next, ab, t.b, bc);
      Push(next, ca, bc, t.c);
      Push(next, ab, bc, ca);
    }
    std::swap(list, next);
  }
  // The wider band goes first, so its pieces can be cut again. A triangle whose highest corner is
  // at 0.4 is split in the first pass, and a piece of it is split again if its corners all lie
  // within 0.25 of the horizon.
  for (float threshold : {0.5f, 0.25f}) {
    next.resize_uninitialized(0);
    for (const Triangle& t : list) {
      if (MaxAbsY(t) > threshold)
        Push(next, t.a, t.b, t.c);
      else
        SplitNearHorizon(t, next);
    }
    std::swap(list, next);
  }
  vertices.resize_uninitialized(list.size() * 3);
  size_t n = 0;
  for (const Triangle& t : list)
    for (const Vector3f* p : {&t.a, &t.b, &t.c}) {
      SkyboxSphereVertex& v = vertices[n++];
      v.position[0] = v.uvw[0] = p->x;
      v.position[1] = v.uvw[1] = p->y;
      v.position[2] = v.uvw[2] = p->z;
      for (uint8_t& byte : v.color) byte = 0xFF;
    }
}
