// Vertex welding, against hand-worked meshes and against a direct quadratic reference in Python: a
// vertex merges into the first kept vertex whose three coordinates compare equal as floats.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Meshes/WeldVertices.h"

namespace {

// Runs WeldVertices on small meshes with results worked out by hand, then on many generated ones
// whose results a Python script works out on its own. The call edits the vertex and index arrays
// in place, fills the remap with one entry per input vertex and returns whether anything merged,
// so a test has to take whatever it needs of the input before the call. Vertices are compared
// through Bits and index lists through ToVector. The reference test turns both sides into one line
// of text per mesh and compares the lines.
dynamic_array<Vector3f> Vertices(std::initializer_list<Vector3f> list) {
  dynamic_array<Vector3f> vertices;
  for (const Vector3f& v : list) vertices.push_back(v);
  return vertices;
}

dynamic_array<uint16_t> Indices(std::initializer_list<uint16_t> list) {
  dynamic_array<uint16_t> indices;
  for (uint16_t i : list) indices.push_back(i);
  return indices;
}

std::vector<uint16_t> ToVector(const dynamic_array<uint16_t>& a) { return {a.begin(), a.end()}; }

// Bit patterns, so that NaNs and signed zeros compare as what they are.
std::vector<uint32_t> Bits(const dynamic_array<Vector3f>& vertices) {
  // Three words per vertex in x, y, z order, so a differing vertex count shows as a differing
  // length. 0.0f gives 00000000 and -0.0f gives 80000000, which a float comparison would call
  // equal.
  std::vector<uint32_t> bits;
  for (const Vector3f& v : vertices) {
    bits.push_back(std::bit_cast<uint32_t>(v.x));
    bits.push_back(std::bit_cast<uint32_t>(v.y));
    bits.push_back(std::bit_cast<uint32_t>(v.z));
  }
  return bits;
}

TEST(WeldVertices, MergesRepeatsIntoTheFirstOccurrence) {
  const Vector3f a(1, 2, 3), b(4, 5, 6);
  auto vertices = Vertices({a, a, b, a});
  auto indices = Indices({0, 1, 2, 3, 2, 1});
  dynamic_array<uint16_t> remap;
  EXPECT_TRUE(WeldVertices(vertices, indices, remap));
  EXPECT_EQ(Bits(vertices), Bits(Vertices({a, b})));
  // One entry per input vertex, naming its place in the welded array: a, a, b, a gives 0, 0, 1, 0.
  EXPECT_EQ(ToVector(remap), (std::vector<uint16_t>{0, 0, 1, 0}));
  // Each old index is looked up in the remap: 2 becomes 1 and 3 becomes 0. The list keeps its six
  // entries even though both triangles now repeat a corner.
  EXPECT_EQ(ToVector(indices), (std::vector<uint16_t>{0, 0, 1, 0, 1, 0}));
}

TEST(WeldVertices, NothingToMergeLeavesTheMeshAlone) {
  // The second vertex differs from the first in z alone, and the third holds the first one's
  // values in another order; neither counts as a repeat.
  auto vertices = Vertices({{1, 2, 3}, {1, 2, 4}, {3, 2, 1}});
  const auto before = Bits(vertices);
  // Five entries, not a multiple of three: the indices are taken one by one, not as whole
  // triangles.
  auto indices = Indices({2, 1, 0, 0, 2});
  dynamic_array<uint16_t> remap;
  remap.push_back(9);  // stale contents must go
  EXPECT_FALSE(WeldVertices(vertices, indices, remap));
  EXPECT_EQ(Bits(vertices), before);
  EXPECT_EQ(ToVector(indices), (std::vector<uint16_t>{2, 1, 0, 0, 2}));
  // Without a merge the remap is still written, as the identity.
  EXPECT_EQ(ToVector(remap), (std::vector<uint16_t>{0, 1, 2}));
}

TEST(WeldVertices, EmptyAndSingleVertex) {
  dynamic_array<Vector3f> none;
  auto noIndices = Indices({});
  dynamic_array<uint16_t> remap;
  remap.push_back(3);
  // An empty mesh reports no merge, and the 3 left in the remap must be gone afterwards.
  EXPECT_FALSE(WeldVertices(none, noIndices, remap));
  EXPECT_TRUE(remap.empty());

  auto one = Vertices({{0, 0, 0}});
  // Repeated indices are not repeated vertices: a lone vertex has nothing to merge with.
  auto indices = Indices({0, 0, 0});
  EXPECT_FALSE(WeldVertices(one, indices, remap));
  EXPECT_EQ(ToVector(remap), (std::vector<uint16_t>{0}));
  EXPECT_EQ(one.size(), 1u);
}

TEST(WeldVertices, NaNNeverMergesAndSignedZerosDo) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Vertices 0 and 1 have the same bits, but a NaN equals nothing, itself included, so both are
  // kept. Vertex 2 is kept as well, and 3 and 4 merge into it because -0.0f == 0.0f, which leaves
  // three vertices.
  auto vertices = Vertices({{nan, 0, 0}, {nan, 0, 0}, {0, 0, 0}, {-0.0f, 0, -0.0f}, {0, -0.0f, 0}});
  auto indices = Indices({0, 1, 2, 3, 4});
  dynamic_array<uint16_t> remap;
  EXPECT_TRUE(WeldVertices(vertices, indices, remap));
  EXPECT_EQ(vertices.size(), 3u);
  EXPECT_EQ(ToVector(remap), (std::vector<uint16_t>{0, 1, 2, 2, 2}));
  // The kept vertex has the signs of the first occurrence, not those of vertex 3 merged into it.
  // Since == cannot tell the zeros apart, the sign bit is read.
  EXPECT_TRUE(std::signbit(vertices[2].x) == false && std::signbit(vertices[2].z) == false);
}

TEST(WeldVertices, IndexNamingNoVertexIsPassedOn) {
  auto vertices = Vertices({{1, 1, 1}, {1, 1, 1}, {2, 2, 2}});
  // The remap is {0, 0, 1}, so 2 becomes 1 and 1 becomes 0. 3 is the first value past the three
  // input vertices and 65535 the largest an index can hold; neither has a remap entry, so both
  // must come out unchanged.
  auto indices = Indices({2, 1, 3, 65535});
  dynamic_array<uint16_t> remap;
  EXPECT_TRUE(WeldVertices(vertices, indices, remap));
  EXPECT_EQ(ToVector(indices), (std::vector<uint16_t>{1, 0, 3, 65535}));
}

// Reads one mesh per line, as "hex words | indices", and answers "merged | vertex words | remap |
// indices". The else belongs to the inner for and runs only when no kept vertex matched. Vertex
// words are echoed as the text they came in, so NaN payloads and zero signs survive; the floats
// serve only for comparing, and widening them to Python's doubles changes no equality.
constexpr const char* kWeldVerticesReferenceScript = R"PY(
import struct, sys

def to_float(h):
    return struct.unpack('<f', struct.pack('<I', int(h, 16)))[0]

for line in sys.stdin:
    vertex_part, index_part = line.split('|')
    bits = vertex_part.split()
    vertices = [tuple(bits[j:j + 3]) for j in range(0, len(bits), 3)]
    values = [tuple(to_float(h) for h in v) for v in vertices]
    indices = [int(t) for t in index_part.split()]
    kept, remap = [], []
    for i, p in enumerate(values):
        for k, q in enumerate(kept):
            if all(a == b for a, b in zip(values[q], p)):
                remap.append(k)
                break
        else:
            remap.append(len(kept))
            kept.append(i)
    n = len(vertices)
    merged = len(kept) < n
    if merged:
        indices = [remap[v] if v < n else v for v in indices]
    out_vertices = [h for i in kept for h in vertices[i]] if merged else bits
    print(int(merged), '|', *out_vertices, '|', *remap, '|', *indices)
)PY";

std::string Hex(uint32_t bits) {
  // Eight digits and the terminator. The script echoes these words, so input and result must both
  // be written with this zero-padded form for the lines to match.
  char text[9];
  std::snprintf(text, sizeof(text), "%08x", bits);
  return text;
}

TEST(WeldVertices, MatchesPythonReference) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // A small pool of coordinates so that many positions repeat: signed zeros, denormals, an infinity, a
  // NaN, and a pair that differs only in its lowest bit.
  const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, std::nextafter(0.5f, 1.0f), 1e-40f, -1e-40f,
                        3.0e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  // The seed is fixed so that a failure can be repeated. Another standard library may draw other
  // meshes from it, which does no harm, as the expected lines are computed from the same input.
  std::mt19937 random(6461);
  std::vector<dynamic_array<Vector3f>> meshes;
  std::vector<dynamic_array<uint16_t>> meshIndices;
  for (int vertexCount : {2, 3, 7, 16, 17, 100, 600, 1500}) {
    // A draw uses the first poolSize entries. With 2 there are only zeros, so the whole mesh welds
    // into one vertex; with 4 at most 27 positions differ (0, 1 and -1 on three axes); with 11 the
    // NaN joins in, and a vertex holding it never merges.
    for (int poolSize : {2, 4, 11}) {
      std::uniform_int_distribution<int> pick(0, poolSize - 1);
      dynamic_array<Vector3f> vertices;
      for (int i = 0; i < vertexCount; ++i) vertices.push_back(Vector3f(pool[pick(random)], pool[pick(random)], pool[pick(random)]));
      std::uniform_int_distribution<int> index(0, vertexCount - 1);
      dynamic_array<uint16_t> indices;
      for (int i = 0; i < vertexCount * 3; ++i) indices.push_back(static_cast<uint16_t>(index(random)));
      meshes.push_back(vertices);
      meshIndices.push_back(indices);
    }
  }
  // Distinct positions whose bit patterns crowd the same buckets: only bit 31 of a coordinate differs,
  // or coordinates trade places.
  {
    dynamic_array<Vector3f> vertices;
    for (int i = 0; i < 64; ++i) {
      // s and t each run from 1 to 8, and the low bits of i choose the signs. For i = 11, s is 2
      // and t is 4, giving (-2, -4, 4) and then (4, 2, 2).
      const float s = static_cast<float>(i / 8 + 1), t = static_cast<float>(i % 8 + 1);
      vertices.push_back(Vector3f((i & 1) ? -s : s, (i & 2) ? -t : t, (i & 4) ? -s : t));
      vertices.push_back(Vector3f(t, s, s));
    }
    dynamic_array<uint16_t> indices;
    // Names the 128 vertices from last to first, 127 down to 0.
    for (uint16_t i = 0; i < vertices.size(); ++i) indices.push_back(static_cast<uint16_t>(vertices.size() - 1 - i));
    meshes.push_back(vertices);
    meshIndices.push_back(indices);
  }

  // The input text must be complete before the loop below, since WeldVertices overwrites these
  // same meshes.
  std::ostringstream input;
  for (size_t m = 0; m < meshes.size(); ++m) {
    for (uint32_t bits : Bits(meshes[m])) input << Hex(bits) << ' ';
    input << '|';
    for (uint16_t i : meshIndices[m]) input << ' ' << i;
    input << '\n';
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kWeldVerticesReferenceScript, input.str(), &lines));
  // Guards the lines[m] lookups below against a short answer.
  ASSERT_EQ(lines.size(), meshes.size());
  for (size_t m = 0; m < meshes.size(); ++m) {
    dynamic_array<uint16_t> remap;
    const bool merged = WeldVertices(meshes[m], meshIndices[m], remap);
    std::ostringstream ours;
    // Follows the spacing of Python's print, one blank between items and none at the end, because
    // the lines are compared as whole strings.
    ours << (merged ? 1 : 0) << " |";
    for (uint32_t bits : Bits(meshes[m])) ours << ' ' << Hex(bits);
    ours << " |";
    for (uint16_t r : remap) ours << ' ' << r;
    ours << " |";
    for (uint16_t i : meshIndices[m]) ours << ' ' << i;
    EXPECT_EQ(ours.str(), lines[m]) << "mesh " << m;
  }
}

}  // namespace
