// Assets that need nothing but their name here: "Font" and "MonoScript" (the built-in resource file's
// font and scripts, the resources' scripts): name.
#include "Runtime/Objects/NamedObject.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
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
const ClassBuilder kMonoScript{"MonoScript", kClassIDMonoScript, &Apply};
const ClassBuilderRegistrar kFontRegistrar(kFont);
const ClassBuilderRegistrar kMonoScriptRegistrar(kMonoScript);

}  // namespace
}  // namespace databuilder
