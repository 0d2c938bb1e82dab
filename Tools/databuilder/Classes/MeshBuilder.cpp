// "Mesh": name; vertex <x> <y> <z> (repeated, in order); uv <u> <v> and color <r> <g> <b> <a> (bytes),
// one per vertex after the vertices; submesh <topology> <index>... (repeated: the first fills the new
// mesh's one submesh, each later one adds a submesh); compression <0-3>; readable <0 or 1>; skin <w0> <w1>
// <w2> <w3> <b0> <b1> <b2> <b3> (four weights and four bone indices, one per vertex after the vertices);
// bindpose <16 numbers> (repeated: one bone's bind pose, row by row). The mesh is
// edited through its own operations, so it is stored as code that builds meshes would leave it.
#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Tools/databuilder/ClassBuilder.h"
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

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& mesh = static_cast<Mesh&>(object);
  PendingMesh& pending = gPending[&object];
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    mesh.SetName(property.values[0].c_str());
  } else if (property.key == "vertex") {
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

const ClassBuilder kMesh{"Mesh", kClassIDMesh, &Apply};
const ClassBuilderRegistrar kMeshRegistrar(kMesh);

}  // namespace
}  // namespace mesh_builder
}  // namespace databuilder
