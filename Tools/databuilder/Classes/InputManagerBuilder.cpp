// "InputManager": without any "newAxis" the default axes stay. Each "newAxis <name>" appends an axis
// (the first one removes the defaults); the lines after it set that axis's fields by their serialized
// names, keys by their key names.
#include <set>

#include "Runtime/Settings/InputManager.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace input_manager_builder {
namespace {

constexpr SettingsField<InputAxis> kAxisFields[] = {
    {"descriptiveName", &InputAxis::descriptiveName},
    {"descriptiveNegativeName", &InputAxis::descriptiveNegativeName},
    {"gravity", &InputAxis::gravity},
    {"dead", &InputAxis::dead},
    {"sensitivity", &InputAxis::sensitivity},
    {"snap", &InputAxis::snap},
    {"invert", &InputAxis::invert},
    {"type", &InputAxis::type},
    {"axis", &InputAxis::axis},
    {"joyNum", &InputAxis::joyNum},
};

struct KeyField {
  const char* key;
  int32_t InputAxis::*member;
};
constexpr KeyField kKeyFields[] = {
    {"positiveButton", &InputAxis::positiveButton},
    {"negativeButton", &InputAxis::negativeButton},
    {"altPositiveButton", &InputAxis::altPositiveButton},
    {"altNegativeButton", &InputAxis::altNegativeButton},
};

// The managers whose default axes were already replaced.
std::set<const Object*>& Replaced() {
  static std::set<const Object*> replaced;
  return replaced;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& input = static_cast<InputManager&>(object);
  if (property.key == "newAxis") {
    if (!SingleValue(property, context)) return false;
    if (Replaced().insert(&object).second) input.GetAxes().clear();
    input.GetAxes().emplace_back(property.values[0]);
    return true;
  }
  if (!Replaced().count(&object)) {
    context.Error(property.line, "'" + property.key + "' before any 'newAxis'");
    return false;
  }
  InputAxis& axis = input.GetAxes().back();
  for (const KeyField& field : kKeyFields) {
    if (property.key != field.key) continue;
    if (!SingleValue(property, context)) return false;
    const int32_t code = StringToKey(property.values[0]);
    if (code == 0) {
      context.Error(property.line, "'" + property.values[0] + "' is not a key name");
      return false;
    }
    axis.*field.member = code;
    return true;
  }
  bool found = false;
  const bool ok = ApplySettingsField(axis, kAxisFields, property, context, &found);
  if (!found) context.Error(property.line, "an input axis has no property '" + property.key + "'");
  return ok;
}

void Prepare(Object& object) {
  Replaced().erase(&object);
  object.Reset();
}

const ClassBuilder kBuilder{"InputManager", kClassIDInputManager, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace input_manager_builder
}  // namespace databuilder
