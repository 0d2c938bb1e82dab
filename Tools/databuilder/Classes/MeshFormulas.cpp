// Meshes by formula: grids, boxes and round shapes, as the data builder's Mesh descriptions name them.
#include "Tools/databuilder/Classes/MeshFormulas.h"

#include <cmath>

namespace databuilder {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// Rounds and grids beyond these would only make the baked files large.
constexpr float kMaxDivisions = 256.0f;

struct Writer {
  FormulaGeometry& out;
  Vector3f offset;

  int32_t Vertex(const Vector3f& p, const Vector3f& n, float u, float v) {
    out.positions.push_back(p + offset);
    out.normals.push_back(n);
    out.uvs.push_back(u);
    out.uvs.push_back(v);
    return static_cast<int32_t>(out.positions.size() - 1);
  }
  void Triangle(int32_t a, int32_t b, int32_t c) { out.triangles.insert(out.triangles.end(), {a, b, c}); }
  // a, b, c, d counter-clockwise seen from the side the normal faces.
  void Quad(int32_t a, int32_t b, int32_t c, int32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
};

bool Divisions(float value, float minimum, const char* what, int* out, std::string& error) {
  if (!(value >= minimum && value <= kMaxDivisions) || value != std::floor(value)) {
    error = std::string(what) + " must be a whole number from " + std::to_string(static_cast<int>(minimum)) + " to 256";
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

bool Positive(float value, const char* what, std::string& error) {
  if (value > 0.0f && std::isfinite(value)) return true;
  error = std::string(what) + " must be a positive number";
  return false;
}

void Plane(Writer& w, float width, float depth, int columns, int rows) {
  const int32_t first = static_cast<int32_t>(w.out.positions.size());
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= columns; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(columns), v = static_cast<float>(j) / static_cast<float>(rows);
      w.Vertex(Vector3f((u - 0.5f) * width, 0.0f, (v - 0.5f) * depth), Vector3f(0, 1, 0), u, v);
    }
  }
  const int32_t stride = columns + 1;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const int32_t a = first + j * stride + i;
      // Seen from +y, +z runs down the page: (i, j+1), (i+1, j+1), (i+1, j), (i, j) is counter-clockwise.
      w.Quad(a, a + stride, a + stride + 1, a + 1);
    }
  }
}

void Box(Writer& w, const Vector3f& size) {
  const Vector3f h = size * 0.5f;
  // Each face: its normal and two axes spanning it, u x v = normal.
  const Vector3f faces[6][3] = {
      {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)}, {Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
      {Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1)}, {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
      {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},  {Vector3f(0, 0, -1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)},
  };
  for (const auto& face : faces) {
    const Vector3f& n = face[0];
    const Vector3f& u = face[1];
    const Vector3f& v = face[2];
    auto corner = [&](float su, float sv) {
      const Vector3f p = n + u * su + v * sv;
      return Vector3f(p.x * h.x, p.y * h.y, p.z * h.z);
    };
    const int32_t a = w.Vertex(corner(-1, -1), n, 0, 0);
    const int32_t b = w.Vertex(corner(1, -1), n, 1, 0);
    const int32_t c = w.Vertex(corner(1, 1), n, 1, 1);
    const int32_t d = w.Vertex(corner(-1, 1), n, 0, 1);
    w.Quad(a, b, c, d);
  }
}

// A ring of segments + 1 vertices (the seam twice, for its texture coordinates) at height y.
void Ring(Writer& w, int segments, float radius, float y, const Vector3f& normalScale, float normalY, float v) {
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float c = std::cos(a), s = std::sin(a);
    Vector3f n(c * normalScale.x, normalY, s * normalScale.z);
    const float length = Magnitude(n);
    if (length > 0.0f) n = n / length;
    w.Vertex(Vector3f(c * radius, y, s * radius), n, static_cast<float>(i) / static_cast<float>(segments), v);
  }
}

// Strips between consecutive rings, each of segments + 1 vertices, from `first` on; rings go up in y.
void Strips(Writer& w, int32_t first, int segments, int rings) {
  const int32_t stride = segments + 1;
  for (int r = 0; r + 1 < rings; ++r) {
    for (int i = 0; i < segments; ++i) {
      const int32_t a = first + r * stride + i;
      // Angles grow from +x toward +z: seen from outside, the next ring up and the next angle wind so.
      w.Quad(a, a + stride, a + stride + 1, a + 1);
    }
  }
}

void Cap(Writer& w, int segments, float radius, float y, bool up) {
  const Vector3f n(0, up ? 1.0f : -1.0f, 0);
  const int32_t centre = w.Vertex(Vector3f(0, y, 0), n, 0.5f, 0.5f);
  const int32_t first = static_cast<int32_t>(w.out.positions.size());
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    w.Vertex(Vector3f(std::cos(a) * radius, y, std::sin(a) * radius), n, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
  }
  for (int i = 0; i < segments; ++i) {
    if (up)
      w.Triangle(centre, first + i + 1, first + i);
    else
      w.Triangle(centre, first + i, first + i + 1);
  }
}

void Cylinder(Writer& w, float radius, float height, int segments) {
  const int32_t first = static_cast<int32_t>(w.out.positions.size());
  Ring(w, segments, radius, -0.5f * height, Vector3f(1, 0, 1), 0.0f, 0.0f);
  Ring(w, segments, radius, 0.5f * height, Vector3f(1, 0, 1), 0.0f, 1.0f);
  Strips(w, first, segments, 2);
  Cap(w, segments, radius, 0.5f * height, true);
  Cap(w, segments, radius, -0.5f * height, false);
}

// A sphere of `radius` split at its equator by a straight part of `middle` height (0: a sphere), with
// `rings` latitude steps in each half.
void Rounded(Writer& w, float radius, float middle, int segments, int rings) {
  const int32_t first = static_cast<int32_t>(w.out.positions.size());
  int ringCount = 0;
  const float totalHeight = 2.0f * radius + middle;
  for (int half = 0; half < 2; ++half) {
    for (int r = 0; r <= rings; ++r) {
      // Latitude from the south pole (-pi/2) to the equator, then from the equator to the north pole.
      const float lat = -0.5f * kPi + kPi * (static_cast<float>(half * rings + r) / static_cast<float>(2 * rings));
      const float ringRadius = radius * std::cos(lat);
      const float y = radius * std::sin(lat) + (half == 0 ? -0.5f : 0.5f) * middle;
      Ring(w, segments, ringRadius, y, Vector3f(std::cos(lat), 0, std::cos(lat)), std::sin(lat),
           (y + 0.5f * totalHeight) / totalHeight);
      ++ringCount;
    }
  }
  Strips(w, first, segments, ringCount);
}

}  // namespace

// Apex at the origin, the square base at z = depth: four sides and the base, each with its own normal.
void Pyramid(Writer& w, float half, float depth) {
  const Vector3f apex(0, 0, 0);
  const Vector3f base[4] = {{-half, -half, depth}, {half, -half, depth}, {half, half, depth}, {-half, half, depth}};
  for (int k = 0; k < 4; ++k) {
    const Vector3f& a = base[k];
    const Vector3f& b = base[(k + 1) % 4];
    // Counter-clockwise seen from outside: apex, then the base edge walked backwards.
    const Vector3f n = Normalize(Cross(b - apex, a - apex));
    w.Triangle(w.Vertex(apex, n, 0.5f, 1.0f), w.Vertex(b, n, 1.0f, 0.0f), w.Vertex(a, n, 0.0f, 0.0f));
  }
  const Vector3f up(0, 0, 1);
  w.Quad(w.Vertex(base[0], up, 0, 0), w.Vertex(base[1], up, 1, 0), w.Vertex(base[2], up, 1, 1), w.Vertex(base[3], up, 0, 1));
}

bool AppendFormula(const std::string& kind, const std::vector<float>& numbers, const Vector3f& offset, FormulaGeometry& out,
                   std::string& error) {
  Writer w{out, offset};
  auto count = [&](size_t n, const char* form) {
    if (numbers.size() == n) return true;
    error = "'" + kind + "' takes " + form;
    return false;
  };
  if (kind == "plane") {
    int columns, rows;
    if (!count(4, "a width, a depth, columns and rows") || !Positive(numbers[0], "the width", error) ||
        !Positive(numbers[1], "the depth", error) || !Divisions(numbers[2], 1, "the columns", &columns, error) ||
        !Divisions(numbers[3], 1, "the rows", &rows, error))
      return false;
    Plane(w, numbers[0], numbers[1], columns, rows);
    return true;
  }
  if (kind == "box") {
    if (!count(3, "three sizes") || !Positive(numbers[0], "a size", error) || !Positive(numbers[1], "a size", error) ||
        !Positive(numbers[2], "a size", error))
      return false;
    Box(w, Vector3f(numbers[0], numbers[1], numbers[2]));
    return true;
  }
  if (kind == "cylinder") {
    int segments;
    if (!count(3, "a radius, a height and segments") || !Positive(numbers[0], "the radius", error) ||
        !Positive(numbers[1], "the height", error) || !Divisions(numbers[2], 3, "the segments", &segments, error))
      return false;
    Cylinder(w, numbers[0], numbers[1], segments);
    return true;
  }
  if (kind == "sphere") {
    int segments, rings;
    if (!count(3, "a radius, segments and rings") || !Positive(numbers[0], "the radius", error) ||
        !Divisions(numbers[1], 3, "the segments", &segments, error) || !Divisions(numbers[2], 1, "the rings", &rings, error))
      return false;
    Rounded(w, numbers[0], 0.0f, segments, rings);
    return true;
  }
  if (kind == "capsule") {
    int segments, rings;
    if (!count(4, "a radius, a height, segments and rings") || !Positive(numbers[0], "the radius", error) ||
        !Positive(numbers[1], "the height", error) || !Divisions(numbers[2], 3, "the segments", &segments, error) ||
        !Divisions(numbers[3], 1, "the rings", &rings, error))
      return false;
    if (numbers[1] < 2.0f * numbers[0]) {
      error = "a capsule's height counts both caps: at least twice its radius";
      return false;
    }
    Rounded(w, numbers[0], numbers[1] - 2.0f * numbers[0], segments, rings);
    return true;
  }
  if (kind == "pyramid") {
    if (!count(2, "a half width and a depth") || !Positive(numbers[0], "the half width", error) ||
        !Positive(numbers[1], "the depth", error))
      return false;
    Pyramid(w, numbers[0], numbers[1]);
    return true;
  }
  error = "no formula '" + kind + "' (plane, box, cylinder, sphere, capsule or pyramid)";
  return false;
}

}  // namespace databuilder
