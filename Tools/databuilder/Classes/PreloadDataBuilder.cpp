// "PreloadData": name, asset <file> <local ID> (repeated, in order), dependency
// <text> (repeated).
#include "Runtime/Settings/PreloadData.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace preload_data_builder {
namespace {

// Fills a PreloadData object one property line at a time. A name line sets the name, while each
// asset or dependency line appends one entry, so line order becomes list order. The constants at
// the end tie Apply to the class name and class ID.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& preload = static_cast<PreloadData&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    preload.SetName(property.values[0].c_str());
  } else if (property.key == "asset") {
    if (property.values.size() != 2) {
      context.Error(property.line, "'asset' takes a file and a local ID");
      return false;
    }
    // An ID of 0 counts as failure here, so the line is refused before the push and m_Assets gains
    // no zero entry from it.
    const int32_t id = context.ReferenceTo(property.values[0], property.values[1], property.line);
    if (id == 0) return false;
    preload.m_Assets.push_back(id);
  } else if (property.key == "dependency") {
    if (!SingleValue(property, context)) return false;
    preload.m_Dependencies.emplace_back().assign(property.values[0].c_str(), kMemString);
  } else {
    context.Error(property.line, "PreloadData has no property '" + property.key + "'");
    return false;
  }
  return true;
}

const ClassBuilder kBuilder{"PreloadData", kClassIDPreloadData, &Apply};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace preload_data_builder
}  // namespace databuilder
