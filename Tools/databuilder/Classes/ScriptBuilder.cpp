// "MonoScript": name, className, namespace, assembly (the assembly's file name), executionOrder.
// "MonoBehaviour": gameObject <file> <local ID> (the game object it belongs to; first), script <file>
// <local ID> (its script asset), enabled (0 or 1), name (of a script object without game object), field <name>
// <values...> (a script field: Classes/ScriptFieldBuilder.cpp).
#include <limits>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/ScriptBinding.h"

namespace databuilder {
namespace script_builder {
namespace {

bool ApplyScript(Object& object, const Property& property, BuildContext& context) {
  auto& script = static_cast<MonoScript&>(object);
  if (property.key == "executionOrder") {
    int64_t value;
    if (!ParseInteger(property, context, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), &value))
      return false;
    script.m_ExecutionOrder = static_cast<int32_t>(value);
    return true;
  }
  EngineString* field = property.key == "className" ? &script.m_ClassName
                        : property.key == "namespace" ? &script.m_Namespace
                        : property.key == "assembly"  ? &script.m_AssemblyName
                                                      : nullptr;
  if (field == nullptr && property.key != "name") {
    context.Error(property.line, "MonoScript has no property '" + property.key + "'");
    return false;
  }
  if (!SingleValue(property, context)) return false;
  if (field != nullptr)
    *field = property.values[0].c_str();
  else
    script.SetName(property.values[0].c_str());
  return true;
}

bool ApplyBehaviour(Object& object, const Property& property, BuildContext& context) {
  auto& behaviour = static_cast<MonoBehaviour&>(object);
  if (property.key == "gameObject" || property.key == "script") {
    if (property.values.size() != 2) {
      context.Error(property.line, "'" + property.key + "' takes a file and a local ID");
      return false;
    }
    const int32_t id = context.ReferenceTo(property.values[0], property.values[1], property.line);
    if (id == 0) return false;
    Object* target = PPtr<Object>(id).Resolve();
    if (property.key == "script") {
      if (target == nullptr || target->GetCachedClassID() != kClassIDMonoScript) {
        context.Error(property.line, "'script' must name a MonoScript");
        return false;
      }
      // The reference is stored; it binds when the player reads it, or, for a behaviour given script fields,
      // in the build's script step.
      behaviour.SetScriptReference(PPtr<MonoScript>(id));
      return true;
    }
    auto* gameObject = dynamic_cast<GameObject*>(target);
    if (gameObject == nullptr || behaviour.GetGameObjectPtr() != nullptr) {
      context.Error(property.line, gameObject == nullptr ? "'gameObject' must name a GameObject"
                                                         : "the behaviour already belongs to a game object");
      return false;
    }
    gameObject->AddComponentNoNotify(&behaviour);
    return true;
  }
  if (property.key == "enabled") {
    int64_t value;
    if (!ParseInteger(property, context, 0, 1, &value)) return false;
    behaviour.SetEnabled(value != 0);
    return true;
  }
  if (property.key == "name") {
    if (behaviour.GetGameObjectPtr() != nullptr) {
      context.Error(property.line, "a behaviour on a game object takes its game object's name");
      return false;
    }
    if (!SingleValue(property, context)) return false;
    behaviour.SetName(property.values[0].c_str());
    return true;
  }
  context.Error(property.line, "MonoBehaviour has no property '" + property.key + "'");
  return false;
}

const ClassBuilder kScript{"MonoScript", kClassIDMonoScript, &ApplyScript, nullptr, kScriptPhaseScript, &FindScriptClass};
const ClassBuilder kBehaviour{"MonoBehaviour", kClassIDMonoBehaviour, &ApplyBehaviour, nullptr, kScriptPhaseBehaviour,
                              &BindBehaviourScript, &ApplyScriptField};
const ClassBuilderRegistrar kScriptRegistrar(kScript);
const ClassBuilderRegistrar kBehaviourRegistrar(kBehaviour);

}  // namespace
}  // namespace script_builder
}  // namespace databuilder
