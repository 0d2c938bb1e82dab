// "Mesh": name; vertex <x> <y> <z> (repeated, in order); uv <u> <v> and color <r> <g> <b> <a> (bytes),
// one per vertex after the vertices; submesh <topology> <index>... (repeated: the first fills the new
// mesh's one submesh, each later one adds a submesh); compression <0-3>; readable <0 or 1>; skin <w0> <w1>
// <w2> <w3> <b0> <b1> <b2> <b3> (four weights and four bone indices, one per vertex after the vertices);
// bindpose <16 numbers> (repeated: one bone's bind pose, row by row); formula <kind> <numbers...> [at <x>
// <y> <z>] [bone <index>] (repeated: appends a shape of MeshFormulas.h to the mesh's first submesh, moved
// by the offset, its vertices wholly on that bone when one is given, with normals and texture
// coordinates, into the given submesh (one used before or the next) when one is given; not mixed with
// vertex lines). The mesh is
// edited through its own operations, so it is stored as code that builds meshes would leave it.
#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/MeshFormulas.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace mesh_builder {
namespace {

struct PendingMesh {
  std::vector<Vector3f> positions;
  std::vector<float> uvs;
  std::vector<ColorRGBA32> colors;
  std::vector<BoneInfluence> skin;
  uint32_t submeshes = 0;
  FormulaGeometry formula;
  std::vector<std::vector<int32_t>> formulaSubmeshes;
  std::vector<BoneInfluence> formulaSkin;
  bool skinned = false;
};
std::map<const Object*, PendingMesh> gPending;

bool Floats(const Property& property, BuildContext& context, size_t count, float* out) {
  if (property.values.size() != count) {
    context.Error(property.line, "'" + property.key + "' takes " + std::to_string(count) + " numbers");
    return false;
  }
  for (size_t i = 0; i < count; ++i)
    if (!ParseFloat(property, context, static_cast<int>(i), &out[i])) return false;
  return true;
}

// Numbers from `first` up to the end or to a word, which stays at `*at`.
bool NumbersUntilWord(const Property& property, BuildContext& context, size_t first, std::vector<float>& out, size_t* at) {
  size_t i = first;
  for (; i < property.values.size(); ++i) {
    const std::string& value = property.values[i];
    if (value == "at" || value == "bone" || value == "submesh") break;
    float number;
    if (!ParseFloat(property, context, static_cast<int>(i), &number)) return false;
    out.push_back(number);
  }
  *at = i;
  return true;
}

bool ApplyFormula(Mesh& mesh, PendingMesh& pending, const Property& property, BuildContext& context) {
  if (property.values.empty()) {
    context.Error(property.line, "'formula' takes a kind and its numbers");
    return false;
  }
  if (!pending.positions.empty() || pending.submeshes > 0) {
    context.Error(property.line, "'formula' is not mixed with vertex or submesh lines");
    return false;
  }
  std::vector<float> numbers;
  size_t at = 1;
  if (!NumbersUntilWord(property, context, 1, numbers, &at)) return false;
  Vector3f offset(0, 0, 0);
  int32_t bone = -1;
  size_t submesh = 0;
  constexpr size_t kMaxSubmeshes = 16;
  while (at < property.values.size()) {
    const std::string word = property.values[at];
    std::vector<float> more;
    size_t next;
    if (!NumbersUntilWord(property, context, at + 1, more, &next)) return false;
    if (word == "at" && more.size() == 3) {
      offset = Vector3f(more[0], more[1], more[2]);
    } else if (word == "bone" && more.size() == 1 && more[0] >= 0 && more[0] <= 255 && more[0] == static_cast<float>(static_cast<int>(more[0]))) {
      bone = static_cast<int32_t>(more[0]);
    } else if (word == "submesh" && more.size() == 1 && more[0] >= 0 && more[0] < kMaxSubmeshes &&
               more[0] == static_cast<float>(static_cast<int>(more[0])) &&
               static_cast<size_t>(more[0]) <= pending.formulaSubmeshes.size()) {
      submesh = static_cast<size_t>(more[0]);
    } else {
      context.Error(property.line,
                    "'formula' takes 'at <x> <y> <z>', 'bone <index 0-255>' and 'submesh <index>' (an index used before, "
                    "or the next one, below 16)");
      return false;
    }
    at = next;
  }
  std::string error;
  if (!AppendFormula(property.values[0], numbers, offset, pending.formula, error)) {
    context.Error(property.line, error);
    return false;
  }
  if (pending.formulaSubmeshes.size() <= submesh) pending.formulaSubmeshes.resize(submesh + 1);
  std::vector<int32_t>& target = pending.formulaSubmeshes[submesh];
  target.insert(target.end(), pending.formula.triangles.begin(), pending.formula.triangles.end());
  pending.formula.triangles.clear();
  if (bone >= 0) pending.skinned = true;
  BoneInfluence influence;
  for (int i = 0; i < 4; ++i) {
    influence.weight[i] = i == 0 ? 1.0f : 0.0f;
    influence.boneIndex[i] = i == 0 && bone >= 0 ? bone : 0;
  }
  pending.formulaSkin.resize(pending.formula.positions.size(), influence);
  const FormulaGeometry& g = pending.formula;
  const uint32_t count = static_cast<uint32_t>(g.positions.size());
  mesh.SetVertices(g.positions.data(), count);
  mesh.SetNormals(g.normals.data(), count);
  mesh.SetUVs(0, g.uvs.data(), 2, count);
  mesh.SetSubMeshCount(static_cast<uint32_t>(pending.formulaSubmeshes.size()), false);
  for (size_t i = 0; i < pending.formulaSubmeshes.size(); ++i) {
    const std::vector<int32_t>& triangles = pending.formulaSubmeshes[i];
    if (!mesh.SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), static_cast<uint32_t>(i), 0, 0)) {
      context.Error(property.line, "the mesh refused the formula's triangles");
      return false;
    }
  }
  if (pending.skinned) {
    SharedMeshData& shared = mesh.GetWritableSharedData();
    shared.m_Skin.resize_uninitialized(pending.formulaSkin.size());
    std::copy(pending.formulaSkin.begin(), pending.formulaSkin.end(), shared.m_Skin.begin());
  }
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& mesh = static_cast<Mesh&>(object);
  PendingMesh& pending = gPending[&object];
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    mesh.SetName(property.values[0].c_str());
  } else if (property.key == "vertex") {
    if (!pending.formula.positions.empty()) {
      context.Error(property.line, "'vertex' is not mixed with formula lines");
      return false;
    }
    Vector3f p;
    if (!Floats(property, context, 3, &p.x)) return false;
    pending.positions.push_back(p);
    mesh.SetVertices(pending.positions.data(), static_cast<uint32_t>(pending.positions.size()));
  } else if (property.key == "uv") {
    float uv[2];
    if (!Floats(property, context, 2, uv)) return false;
    pending.uvs.insert(pending.uvs.end(), uv, uv + 2);
    if (pending.uvs.size() == 2 * pending.positions.size())
      mesh.SetUVs(0, pending.uvs.data(), 2, static_cast<uint32_t>(pending.positions.size()));
  } else if (property.key == "color") {
    int64_t c[4];
    if (property.values.size() != 4) {
      context.Error(property.line, "'color' takes four bytes");
      return false;
    }
    for (int i = 0; i < 4; ++i) {
      Property one{property.key, {property.values[static_cast<size_t>(i)]}, property.line};
      if (!ParseInteger(one, context, 0, 255, &c[i])) return false;
    }
    pending.colors.emplace_back(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
    if (pending.colors.size() == pending.positions.size())
      mesh.SetColors32(pending.colors.data(), static_cast<uint32_t>(pending.colors.size()));
  } else if (property.key == "submesh") {
    if (property.values.empty()) {
      context.Error(property.line, "'submesh' takes a topology and its indices");
      return false;
    }
    std::vector<int64_t> numbers(property.values.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
      Property one{property.key, {property.values[i]}, property.line};
      if (!ParseInteger(one, context, 0, i == 0 ? 5 : 65535, &numbers[i])) return false;
    }
    std::vector<int32_t> indices(numbers.begin() + 1, numbers.end());
    if (pending.submeshes > 0) mesh.SetSubMeshCount(pending.submeshes + 1, false);
    if (!mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), pending.submeshes,
                         static_cast<int32_t>(numbers[0]), 0)) {
      context.Error(property.line, "the mesh refused these indices");
      return false;
    }
    ++pending.submeshes;
  } else if (property.key == "skin") {
    float numbers[8];
    if (!Floats(property, context, 8, numbers)) return false;
    BoneInfluence influence;
    for (int i = 0; i < 4; ++i) {
      influence.weight[i] = numbers[i];
      influence.boneIndex[i] = static_cast<int32_t>(numbers[4 + i]);
      if (static_cast<float>(influence.boneIndex[i]) != numbers[4 + i] || numbers[4 + i] < 0) {
        context.Error(property.line, "'skin' bone indices are whole numbers from 0");
        return false;
      }
    }
    pending.skin.push_back(influence);
    if (pending.skin.size() > pending.positions.size()) {
      context.Error(property.line, "'skin' takes one record per vertex, after the vertices");
      return false;
    }
    SharedMeshData& shared = mesh.GetWritableSharedData();
    if (pending.skin.size() == pending.positions.size()) {
      shared.m_Skin.resize_uninitialized(pending.skin.size());
      std::copy(pending.skin.begin(), pending.skin.end(), shared.m_Skin.begin());
    }
  } else if (property.key == "bindpose") {
    float rows[16];
    if (!Floats(property, context, 16, rows)) return false;
    BindPoseMatrix pose;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) pose.m_Data[column * 4 + row] = rows[row * 4 + column];
    mesh.GetWritableSharedData().m_BindPose.push_back(pose);
  } else if (property.key == "formula") {
    return ApplyFormula(mesh, pending, property, context);
  } else if (property.key == "compression") {
    int64_t level;
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 3, &level)) return false;
    mesh.m_MeshCompression = static_cast<uint8_t>(level);
  } else if (property.key == "readable") {
    int64_t readable;
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &readable)) return false;
    mesh.m_IsReadable = readable != 0;
  } else {
    context.Error(property.line, "Mesh has no property '" + property.key + "'");
    return false;
  }
  return true;
}

// A new mesh starts with nothing pending, also where an earlier build's mesh stood at the same address.
void Prepare(Object& object) { gPending.erase(&object); }

const ClassBuilder kMesh{"Mesh", kClassIDMesh, &Apply, &Prepare};
const ClassBuilderRegistrar kMeshRegistrar(kMesh);

}  // namespace
}  // namespace mesh_builder
}  // namespace databuilder
