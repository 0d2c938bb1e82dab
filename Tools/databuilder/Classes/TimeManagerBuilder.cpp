// "TimeManager": fixedTimestep, maximumAllowedTimestep, timeScale (seconds and a factor).
#include "Runtime/Settings/TimeManager.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace time_manager_builder {
namespace {

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& time = static_cast<TimeManager&>(object);
  // Initialised so that it holds a defined value even if parsing stops early; the setters below
  // run only after ParseFloat has succeeded.
  float value = 0.0f;
  // Tested before the value is read, so an unknown key is reported as such whatever values follow
  // it. It also lets the last branch below assume timeScale: a new property needs an entry here
  // and a branch of its own.
  const bool known = property.key == "fixedTimestep" || property.key == "maximumAllowedTimestep" ||
                     property.key == "timeScale";
  if (!known) {
    context.Error(property.line, "TimeManager has no property '" + property.key + "'");
    return false;
  }
  if (!SingleValue(property, context) || !ParseFloat(property, context, 0, &value)) return false;
  if (property.key == "fixedTimestep") {
    time.SetFixedDeltaTime(value);
  } else if (property.key == "maximumAllowedTimestep") {
    time.SetMaximumDeltaTime(value);
  } else {
    // Both ends are accepted, so 0 and kMaximumTimeScale itself pass. The 100 in the message is
    // plain text and has to follow the constant if that changes.
    if (value < 0.0f || value > TimeManager::kMaximumTimeScale) {
      context.Error(property.line, "'timeScale' must lie between 0 and 100");
      return false;
    }
    time.SetTimeScale(value);
  }
  return true;
}

// Has to run before the first Apply, since a Reset afterwards would undo values already set.
void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"TimeManager", kClassIDTimeManager, &Apply, &Prepare};
// Defined after kBuilder because objects in one source file are initialised in order of
// definition, so the registrar receives a finished builder.
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace time_manager_builder
}  // namespace databuilder
