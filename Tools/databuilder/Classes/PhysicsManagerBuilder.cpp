// "PhysicsManager": gravity <x> <y> <z>, bounceThreshold, sleepThreshold, defaultContactOffset,
// solverIterationCount, queriesHitTriggers (0 or 1), enableAdaptiveForce (0 or 1), layerCollisionMatrix
// <row>... (one 32-bit mask per layer, up to 32).
#include "Runtime/Physics/PhysicsManager.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace physics_manager_builder {
namespace {

// Fills the physics manager from text properties, starting from the reset state. Gravity and the
// layer matrix have their own parsing, and the remaining keys go through the table of stored names
// and members. The matrix is read as complete rows, so one property replaces it as a whole.
constexpr SettingsField<PhysicsManager> kFields[] = {
    {"bounceThreshold", &PhysicsManager::m_BounceThreshold},
    {"sleepThreshold", &PhysicsManager::m_SleepThreshold},
    {"defaultContactOffset", &PhysicsManager::m_DefaultContactOffset},
    {"solverIterationCount", &PhysicsManager::m_SolverIterationCount},
    {"queriesHitTriggers", &PhysicsManager::m_QueriesHitTriggers},
    {"enableAdaptiveForce", &PhysicsManager::m_EnableAdaptiveForce},
};

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& manager = static_cast<PhysicsManager&>(object);
  if (property.key == "gravity") {
    if (property.values.size() != 3) {
      context.Error(property.line, "'gravity' takes three values");
      return false;
    }
    for (size_t i = 0; i < 3; ++i)
      if (!ParseFloat(property, context, i, &manager.m_Gravity[static_cast<int>(i)])) return false;
    return true;
  }
  if (property.key == "layerCollisionMatrix") {
    // An empty list is refused, as it would leave the manager with no rows at all.
    if (property.values.empty() || property.values.size() > PhysicsManager::kLayerCount) {
      context.Error(property.line, "'layerCollisionMatrix' takes one to 32 rows");
      return false;
    }
    // Rows are collected here first, so a bad one leaves the manager's matrix as it was.
    std::vector<uint32_t> rows(property.values.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string& text = property.values[i];
      char* end = nullptr;
      // strtoull sets errno on overflow but does not clear it on success, so an old error would
      // otherwise look like a bad row.
      errno = 0;
      // Base 0 reads the prefix: "0xFF" is 255, "255" is the same number, and "010" is octal 8.
      const unsigned long long row = std::strtoull(text.c_str(), &end, 0);
      // A leading minus is refused because strtoull accepts it and wraps: "-18446744073709551615"
      // would become 1. The last test is needed as the parsed type is wider than 32 bits.
      if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || row > UINT32_MAX) {
        context.Error(property.line, "'layerCollisionMatrix' rows are 32-bit masks, not '" + text + "'");
        return false;
      }
      rows[i] = static_cast<uint32_t>(row);
    }
    // Row i is the mask of layer i, stored just as given; nothing here mirrors a bit into the
    // other layer's row.
    manager.m_LayerCollisionMatrix = rows;
    return true;
  }
  bool found = false;
  const bool applied = ApplySettingsField(manager, kFields, property, context, &found);
  if (!found) context.Error(property.line, "PhysicsManager has no property '" + property.key + "'");
  return applied;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"PhysicsManager", kClassIDPhysicsManager, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace physics_manager_builder
}  // namespace databuilder
