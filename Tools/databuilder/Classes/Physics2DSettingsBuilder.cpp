// "Physics2DSettings": starts from the Reset values. Plain fields by their serialized names (numbers;
// flags 0 or 1); m_Gravity <x> <y>; m_DefaultMaterial <file> <local ID>; ignoreLayerCollision <layer a>
// <layer b> clears the pair's bits in both rows of the layer matrix.
#include <cstdlib>
#include <string>

#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace physics2d_settings_builder {
namespace {

// Fills the 2D physics settings from text properties, starting from the reset state. Keys with
// their own layout are handled first: the gravity pair, the default material reference and the
// layer pairs to be ignored. Everything else is looked up in the table, whose entries pair a
// stored name with a member. Layer pairs can only be switched off here, so the pairs left on are
// those of the reset matrix.
constexpr SettingsField<Physics2DSettings> kFields[] = {
    {"m_VelocityIterations", &Physics2DSettings::m_VelocityIterations},
    {"m_PositionIterations", &Physics2DSettings::m_PositionIterations},
    {"m_VelocityThreshold", &Physics2DSettings::m_VelocityThreshold},
    {"m_MaxLinearCorrection", &Physics2DSettings::m_MaxLinearCorrection},
    {"m_MaxAngularCorrection", &Physics2DSettings::m_MaxAngularCorrection},
    {"m_MaxTranslationSpeed", &Physics2DSettings::m_MaxTranslationSpeed},
    {"m_MaxRotationSpeed", &Physics2DSettings::m_MaxRotationSpeed},
    {"m_MinPenetrationForPenalty", &Physics2DSettings::m_MinPenetrationForPenalty},
    {"m_BaumgarteScale", &Physics2DSettings::m_BaumgarteScale},
    {"m_BaumgarteTimeOfImpactScale", &Physics2DSettings::m_BaumgarteTimeOfImpactScale},
    {"m_TimeToSleep", &Physics2DSettings::m_TimeToSleep},
    {"m_LinearSleepTolerance", &Physics2DSettings::m_LinearSleepTolerance},
    {"m_AngularSleepTolerance", &Physics2DSettings::m_AngularSleepTolerance},
    {"m_QueriesHitTriggers", &Physics2DSettings::m_QueriesHitTriggers},
    {"m_QueriesStartInColliders", &Physics2DSettings::m_QueriesStartInColliders},
    {"m_ChangeStopsCallbacks", &Physics2DSettings::m_ChangeStopsCallbacks},
};

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& settings = static_cast<Physics2DSettings&>(object);
  if (property.key == "m_Gravity") {
    // The count is checked here because ParseFloat is then asked for values 0 and 1 by index.
    if (property.values.size() != 2) {
      context.Error(property.line, "'m_Gravity' takes two numbers");
      return false;
    }
    return ParseFloat(property, context, 0, &settings.m_Gravity.x) &&
           ParseFloat(property, context, 1, &settings.m_Gravity.y);
  }
  if (property.key == "m_DefaultMaterial") {
    if (property.values.size() != 2) {
      context.Error(property.line, "'m_DefaultMaterial' takes a file and a local ID");
      return false;
    }
    // The two values are the file and the local ID. The line goes along so that a problem can be
    // traced to the property.
    const int32_t instanceID = context.ReferenceTo(property.values[0], property.values[1], property.line);
    settings.m_DefaultMaterial.SetInstanceID(instanceID);
    // An ID of 0 counts as a failed reference, so the property is reported as not applied.
    return instanceID != 0;
  }
  if (property.key == "ignoreLayerCollision") {
    if (property.values.size() != 2) {
      context.Error(property.line, "'ignoreLayerCollision' takes two layers");
      return false;
    }
    // Both layers are parsed before the matrix is touched, so a bad second layer clears no bit.
    int layers[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      const std::string& text = property.values[i];
      char* end = nullptr;
      // Base 10 only, so "010" is layer 10. A number too large for long comes back as the largest
      // long and fails the range test.
      const long layer = std::strtol(text.c_str(), &end, 10);
      // Empty text needs its own test: strtol would give 0 with end already at the terminator,
      // which looks like layer 0. The test on *end refuses trailing characters, as in "8x".
      if (text.empty() || *end != '\0' || layer < 0 || layer >= Physics2DSettings::kLayerCount) {
        context.Error(property.line, "'ignoreLayerCollision' needs layers 0 to 31, not '" + text + "'");
        return false;
      }
      layers[i] = static_cast<int>(layer);
    }
    const int a = layers[0], b = layers[1];
    // Row a loses bit b and row b loses bit a, which keeps the matrix symmetric. For layers 3 and
    // 5, row 3 loses 0x20 and row 5 loses 0x08. Repeating a pair, or naming one layer twice, does
    // no harm. The shift uses 1u because layer 31 reaches the top bit.
    settings.m_LayerCollisionMatrix[a] &= ~(1u << b);
    settings.m_LayerCollisionMatrix[b] &= ~(1u << a);
    return true;
  }
  // Set by the lookup, so that a bad value for a known field is not also reported as an unknown
  // property.
  bool found = false;
  const bool ok = ApplySettingsField(settings, kFields, property, context, &found);
  if (!found) context.Error(property.line, "Physics2DSettings has no property '" + property.key + "'");
  return ok && found;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"Physics2DSettings", kClassIDPhysics2DSettings, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace physics2d_settings_builder
}  // namespace databuilder
