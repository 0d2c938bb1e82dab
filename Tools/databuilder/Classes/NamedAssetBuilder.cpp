// Assets that need nothing but their name here: "Font" (the built-in resource file's font): name.
#include "Runtime/Objects/NamedObject.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace named_asset_builder {
namespace {

bool Apply(Object& object, const Property& property, BuildContext& context) {
  if (property.key != "name") {
    context.Error(property.line, std::string(object.GetClassName()) + " has no property '" + property.key + "'");
    return false;
  }
  if (!SingleValue(property, context)) return false;
  object.SetName(property.values[0].c_str());
  return true;
}

const ClassBuilder kFont{"Font", kClassIDFont, &Apply};
const ClassBuilderRegistrar kFontRegistrar(kFont);

}  // namespace
}  // namespace named_asset_builder
}  // namespace databuilder
