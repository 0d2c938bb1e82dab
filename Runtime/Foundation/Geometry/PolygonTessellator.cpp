#include "Runtime/Foundation/Geometry/PolygonTessellator.h"

#include <GL/glu.h>

#include <cassert>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Containers/dynamic_array.h"

struct PolygonTessellator {
  // Contour vertices as added, x then y.
  dynamic_array<float> inputXY{kMemDefault};
  dynamic_array<int> contourCounts{kMemDefault};

  // Results: input vertices first, then crossing vertices made by GLU's combine callback.
  dynamic_array<float> vertices{kMemDefault};
  dynamic_array<int> elements{kMemDefault};
  bool failed = false;
};

namespace {

// GLU hands vertex data back as void*; it is our vertex index plus one, because GLU treats a null
// result of the combine callback at a crossing as a missing callback and stops with an error.
void* EncodeIndex(int index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1); }
int DecodeIndex(void* data) { return static_cast<int>(reinterpret_cast<intptr_t>(data) - 1); }

// GLU is C: nothing may be thrown through it, so growth failures turn into the failed flag.
void GLAPIENTRY OnBegin(GLenum type, void* polygonData) {
  // With an edge-flag callback installed GLU emits independent triangles only.
  if (type != GL_TRIANGLES) static_cast<PolygonTessellator*>(polygonData)->failed = true;
}

void GLAPIENTRY OnVertex(void* vertexData, void* polygonData) {
  PolygonTessellator* tess = static_cast<PolygonTessellator*>(polygonData);
  try {
    tess->elements.push_back(DecodeIndex(vertexData));
  } catch (const std::bad_alloc&) {
    tess->failed = true;
  }
}

void GLAPIENTRY OnCombine(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4], void** outData,
                          void* polygonData) {
  PolygonTessellator* tess = static_cast<PolygonTessellator*>(polygonData);
  const int index = static_cast<int>(tess->vertices.size() / 2);
  try {
    tess->vertices.push_back(static_cast<float>(coords[0]));
    tess->vertices.push_back(static_cast<float>(coords[1]));
  } catch (const std::bad_alloc&) {
    tess->failed = true;
  }
  *outData = EncodeIndex(index);
}

void GLAPIENTRY OnEdgeFlag(GLboolean /*flag*/, void* /*polygonData*/) {}

void GLAPIENTRY OnError(GLenum /*error*/, void* polygonData) {
  static_cast<PolygonTessellator*>(polygonData)->failed = true;
}

template <class F>
_GLUfuncptr Callback(F f) {
  return reinterpret_cast<_GLUfuncptr>(f);
}

}  // namespace

PolygonTessellator* tessNewTess() { return NewObjectWithLabel<PolygonTessellator>(kMemDefault, __FILE__, __LINE__); }

void tessDeleteTess(PolygonTessellator* tess) { DeleteObjectWithLabel(tess, kMemDefault); }

void tessAddContour(PolygonTessellator* tess, int size, const void* pointer, int stride, int count) {
  assert(tess != nullptr && size == 2 && count >= 0 && (count == 0 || pointer != nullptr));
  if (count <= 0) return;
  const char* bytes = static_cast<const char*>(pointer);
  for (int i = 0; i < count; ++i) {
    float xy[2];
    std::memcpy(xy, bytes + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof(xy));
    tess->inputXY.push_back(xy[0]);
    tess->inputXY.push_back(xy[1]);
  }
  tess->contourCounts.push_back(count);
}

int tessTesselate(PolygonTessellator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const float* normal) {
  assert(tess != nullptr);
  assert(windingRule == kTessWindingNonZero && elementType == kTessPolygons && polySize == 3 &&
         vertexSize == 2 && normal == nullptr);
  (void)windingRule, (void)elementType, (void)polySize, (void)vertexSize, (void)normal;

  tess->vertices.clear();
  tess->elements.clear();
  tess->failed = false;

  GLUtesselator* glu = gluNewTess();
  if (glu == nullptr) return 0;

  const size_t vertexCount = tess->inputXY.size() / 2;
  dynamic_array<GLdouble> coords(kMemDefault);
  try {
    tess->vertices.assign(tess->inputXY.begin(), tess->inputXY.end());
    coords.resize_uninitialized(vertexCount * 3);
  } catch (const std::bad_alloc&) {
    gluDeleteTess(glu);
    tess->vertices.clear();
    return 0;
  }
  for (size_t i = 0; i < vertexCount; ++i) {
    coords[i * 3 + 0] = tess->inputXY[i * 2 + 0];
    coords[i * 3 + 1] = tess->inputXY[i * 2 + 1];
    coords[i * 3 + 2] = 0.0;
  }

  gluTessCallback(glu, GLU_TESS_BEGIN_DATA, Callback(&OnBegin));
  gluTessCallback(glu, GLU_TESS_VERTEX_DATA, Callback(&OnVertex));
  gluTessCallback(glu, GLU_TESS_COMBINE_DATA, Callback(&OnCombine));
  gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, Callback(&OnEdgeFlag));
  gluTessCallback(glu, GLU_TESS_ERROR_DATA, Callback(&OnError));
  gluTessProperty(glu, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  // A fixed normal spares GLU its plane fit, and makes both contour orientations wind the same way
  // under the non-zero rule.
  gluTessNormal(glu, 0.0, 0.0, 1.0);

  gluTessBeginPolygon(glu, tess);
  size_t next = 0;
  for (int count : tess->contourCounts) {
    gluTessBeginContour(glu);
    for (int i = 0; i < count; ++i, ++next) gluTessVertex(glu, &coords[next * 3], EncodeIndex(static_cast<int>(next)));
    gluTessEndContour(glu);
  }
  gluTessEndPolygon(glu);
  gluDeleteTess(glu);

  if (tess->failed || tess->elements.size() % 3 != 0) {
    tess->vertices.clear();
    tess->elements.clear();
    return 0;
  }
  // GLU's monotone regions can end in zero-area triangles along collinear vertices; they cover nothing
  // and would only be degenerate geometry in a mesh.
  size_t kept = 0;
  for (size_t t = 0; t < tess->elements.size(); t += 3) {
    const int* e = &tess->elements[t];
    const float* a = &tess->vertices[static_cast<size_t>(e[0]) * 2];
    const float* b = &tess->vertices[static_cast<size_t>(e[1]) * 2];
    const float* c = &tess->vertices[static_cast<size_t>(e[2]) * 2];
    const double twiceArea = (static_cast<double>(b[0]) - a[0]) * (static_cast<double>(c[1]) - a[1]) -
                             (static_cast<double>(b[1]) - a[1]) * (static_cast<double>(c[0]) - a[0]);
    if (twiceArea == 0.0) continue;
    for (int k = 0; k < 3; ++k) tess->elements[kept++] = e[k];
  }
  tess->elements.resize_uninitialized(kept);
  return 1;
}

int tessGetVertexCount(const PolygonTessellator* tess) { return static_cast<int>(tess->vertices.size() / 2); }
const float* tessGetVertices(const PolygonTessellator* tess) { return tess->vertices.data(); }
int tessGetElementCount(const PolygonTessellator* tess) { return static_cast<int>(tess->elements.size() / 3); }
const int* tessGetElements(const PolygonTessellator* tess) { return tess->elements.data(); }
