#pragma once
// Meshes by formula: plain geometry the data builder appends to a mesh described as text. Each shape is
// centred on its origin (before its offset), with outward normals, texture coordinates over 0 to 1 and
// counter-clockwise triangles seen from outside.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

namespace databuilder {

struct FormulaGeometry {
  std::vector<Vector3f> positions;
  std::vector<Vector3f> normals;
  std::vector<float> uvs;  // two per vertex
  std::vector<int32_t> triangles;
};

// Appends the shape `kind` with its numbers to `out`, moved by `offset`. False with `error` set when the
// kind is unknown or its numbers are out of range:
//   plane <width> <depth> <columns> <rows>      a grid in the x-z plane facing +y
//   box <x size> <y size> <z size>
//   cylinder <radius> <height> <segments>        along y, with both caps
//   sphere <radius> <segments> <rings>
//   capsule <radius> <height> <segments> <rings> along y; the height counts both caps (at least 2 radii)
//   pyramid <half width> <depth>                 apex at the origin, a square base at z = depth (not centred)
bool AppendFormula(const std::string& kind, const std::vector<float>& numbers, const Vector3f& offset,
                   FormulaGeometry& out, std::string& error);

}  // namespace databuilder
