#pragma once
// Polygon tessellation in the create / add-contour / tessellate / read results / delete shape that the
// sprite outline code calls, adapted over libGLU's tessellator (gluNewTess and its callbacks), the one
// tessellator Debian packages.
//
// Only what the outlines need is offered: the non-zero winding rule, triangles only (GLU is held to
// plain triangles by an edge-flag callback), two coordinates per vertex, no normal (the plane is z = 0).
// Contours are kept until tessTesselate, which runs the whole GLU polygon in one go, so the coordinate
// storage GLU points into stays put for its entire run.
//
// The results are a vertex list (x, y floats: the contour vertices followed by any vertices GLU made at
// crossings) and an element list of three vertex indices per triangle. Orientation of the triangles is
// GLU's and is not part of the contract. Triangles of zero area, which GLU can emit along collinear
// vertices, are left out.
#include <cstdint>

struct PolygonTessellator;

enum TessWindingRule : int { kTessWindingNonZero = 0 };
enum TessElementType : int { kTessPolygons = 0 };

// Null when the adapter's own state could not be allocated.
PolygonTessellator* tessNewTess();
void tessDeleteTess(PolygonTessellator* tess);

// Adds one closed contour of count vertices; vertex i's coordinates are `size` floats at
// (const char*)pointer + i * stride. size must be 2.
void tessAddContour(PolygonTessellator* tess, int size, const void* pointer, int stride, int count);

// Tessellates every contour added so far. Only (kTessWindingNonZero, kTessPolygons, polySize 3,
// vertexSize 2, normal null) is supported. Returns 1 on success; 0 when GLU reported an error or memory
// ran out, and then the results are empty.
int tessTesselate(PolygonTessellator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const float* normal);

int tessGetVertexCount(const PolygonTessellator* tess);
// vertexCount x 2 floats.
const float* tessGetVertices(const PolygonTessellator* tess);
int tessGetElementCount(const PolygonTessellator* tess);
// elementCount x 3 indices into the vertices.
const int* tessGetElements(const PolygonTessellator* tess);
