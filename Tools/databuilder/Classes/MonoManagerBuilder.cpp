// "MonoManager": assembly <file name> (repeated, in order; the first is the engine assembly).
#include "Runtime/Mono/ScriptingManager.h"
#include "Tools/databuilder/Classes/ScriptBinding.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace mono_manager_builder {
namespace {

// Turns each "assembly" property into one more entry at the end of a MonoManager's name list, so
// the order of the properties is the order of the list. Prepare resets the object, and a bad
// property is reported with its line and refused.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& manager = static_cast<MonoManager&>(object);
  if (property.key != "assembly") {
    context.Error(property.line, "MonoManager has no property '" + property.key + "'");
    return false;
  }
  if (!SingleValue(property, context)) return false;
  manager.m_AssemblyNames.emplace_back(property.values[0].c_str());
  return true;
}

void Prepare(Object& object) { object.Reset(); }

// Also names a script phase and StartScriptingManager, which the plain builders here do without.
const ClassBuilder kBuilder{"MonoManager", kClassIDMonoManager, &Apply, &Prepare, kScriptPhaseManager, &StartScriptingManager};
// Defined after kBuilder because objects in one source file are initialised in order of
// definition.
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace mono_manager_builder
}  // namespace databuilder
