// "DelayedCallManager": the global manager of delayed calls (delayed destroys, invocations by name). It
// stores nothing, so it has no property.
#include <string>

#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace delayed_call_manager_builder {
namespace {

bool Apply(Object&, const Property& property, BuildContext& context) {
  context.Error(property.line, "DelayedCallManager has no property '" + property.key + "'");
  return false;
}

const ClassBuilder kBuilder{"DelayedCallManager", kClassIDDelayedCallManager, &Apply};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace delayed_call_manager_builder
}  // namespace databuilder
