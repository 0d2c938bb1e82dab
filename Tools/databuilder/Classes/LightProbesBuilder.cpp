// "LightProbes": name; probe <x> <y> <z> <27 coefficients> (repeated, in order; its hull ray starts at 0),
// hullRay <probe> <x> <y> <z>, cell <4 probe indices> <4 neighbours> <12 matrix values, row by row>
// (repeated, in order; the baked tetrahedralization as the asset stores it), probeSet <32 hex digits>
// <offset> <size>. Cells name probes described before them; a cell whose probe index leaves that list
// fails the build, since loading would refuse the asset.
#include <cstdlib>

#include "Runtime/Camera/LightProbes.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace light_probes_builder {
namespace {

bool Floats(const Property& property, BuildContext& context, size_t first, size_t count, float* out) {
  for (size_t i = 0; i < count; ++i)
    if (!ParseFloat(property, context, first + i, &out[i])) return false;
  return true;
}

bool Integer(const Property& property, BuildContext& context, size_t index, int32_t* out) {
  const std::string& text = property.values[index];
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
    context.Error(property.line, "'" + property.key + "' needs an integer, not '" + text + "'");
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

bool Counted(const Property& property, BuildContext& context, size_t count) {
  if (property.values.size() == count) return true;
  context.Error(property.line, "'" + property.key + "' takes " + std::to_string(count) + " values");
  return false;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& probes = static_cast<LightProbes&>(object);
  LightProbeData& data = probes.m_Data;
  const std::string& key = property.key;
  if (key == "name") {
    if (!SingleValue(property, context)) return false;
    probes.SetName(property.values[0].c_str());
    return true;
  }
  if (key == "probe") {
    float values[30];
    if (!Counted(property, context, 30) || !Floats(property, context, 0, 30, values)) return false;
    data.m_Positions.push_back(Vector3f(values[0], values[1], values[2]));
    data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, 0));
    StoredProbeCoefficients coefficients;
    for (int i = 0; i < 27; ++i) coefficients.value.sh[i] = values[3 + i];
    probes.m_BakedCoefficients.push_back(coefficients);
    return true;
  }
  if (key == "hullRay") {
    int32_t probe = 0;
    float ray[3];
    if (!Counted(property, context, 4) || !Integer(property, context, 0, &probe) || !Floats(property, context, 1, 3, ray))
      return false;
    if (probe < 0 || static_cast<size_t>(probe) >= data.m_Positions.size()) {
      context.Error(property.line, "'hullRay' names no probe described before it");
      return false;
    }
    data.m_Tetrahedralization.m_HullRays[probe] = Vector3f(ray[0], ray[1], ray[2]);
    return true;
  }
  if (key == "cell") {
    Tetrahedron cell;
    if (!Counted(property, context, 20)) return false;
    for (int i = 0; i < 4; ++i)
      if (!Integer(property, context, i, &cell.indices[i]) || !Integer(property, context, 4 + i, &cell.neighbors[i]))
        return false;
    for (int i = 0; i < (cell.IsOuterCell() ? 3 : 4); ++i)
      if (cell.indices[i] < 0 || static_cast<size_t>(cell.indices[i]) >= data.m_Positions.size()) {
        context.Error(property.line, "'cell' names a probe not described before it");
        return false;
      }
    float rows[12];
    if (!Floats(property, context, 8, 12, rows)) return false;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) cell.matrix.m[c * 3 + r] = rows[r * 4 + c];
    data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
    return true;
  }
  if (key == "probeSet") {
    ProbeSetIndex set;
    if (!Counted(property, context, 3) || property.values[0].size() != 32) {
      context.Error(property.line, "'probeSet' takes 32 hex digits, an offset and a size");
      return false;
    }
    for (int i = 0; i < 16; ++i) {
      char* end = nullptr;
      const std::string digits = property.values[0].substr(i * 2, 2);
      set.m_Hash.bytes[i] = static_cast<uint8_t>(std::strtoul(digits.c_str(), &end, 16));
      if (*end != '\0') {
        context.Error(property.line, "'probeSet' takes 32 hex digits, not '" + property.values[0] + "'");
        return false;
      }
    }
    if (!Integer(property, context, 1, &set.m_Offset) || !Integer(property, context, 2, &set.m_Size)) return false;
    data.m_ProbeSets.push_back(set);
    return true;
  }
  context.Error(property.line, "LightProbes has no property '" + key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kLightProbes{"LightProbes", kClassIDLightProbes, &Apply, &Prepare};
const ClassBuilderRegistrar kLightProbesRegistrar(kLightProbes);

}  // namespace
}  // namespace light_probes_builder
}  // namespace databuilder
