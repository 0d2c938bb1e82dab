// "RuntimeInitializeOnLoadManager": method <list> <assembly> <namespace> <class> <method> (repeated;
// list is beforeOrvex, afterOrvex, before or after; "" is the global namespace) names a method and appends
// it to that list; index <list> <number> appends a raw method index (damaged data for the readers' tests).
#include <cstdint>
#include <string>

#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace runtime_initialize_on_load_manager_builder {
namespace {

dynamic_array<int32_t>* ListNamed(RuntimeInitializeOnLoadManager& manager, const std::string& name) {
  if (name == "beforeOrvex") return &manager.m_BeforeOrvexMethodExecutionOrders;
  if (name == "afterOrvex") return &manager.m_AfterOrvexMethodExecutionOrders;
  if (name == "before") return &manager.m_BeforeMethodExecutionOrders;
  if (name == "after") return &manager.m_AfterMethodExecutionOrders;
  return nullptr;
}

int32_t Intern(dynamic_array<EngineString>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (name == names[i].c_str()) return static_cast<int32_t>(i);
  names.emplace_back(name.c_str());
  return static_cast<int32_t>(names.size() - 1);
}

int32_t ClassIndex(RuntimeInitializeOnLoadManager& manager, int32_t assembly, int32_t namespaceIndex,
                   const std::string& className, bool isOrvexClass) {
  for (size_t i = 0; i < manager.m_ClassInfos.size(); ++i) {
    const RuntimeInitializeClassInfo& info = manager.m_ClassInfos[i];
    if (info.m_AssemblyNameIndex == assembly && info.m_NamespaceIndex == namespaceIndex && className == info.m_ClassName.c_str())
      return static_cast<int32_t>(i);
  }
  RuntimeInitializeClassInfo info;
  info.m_AssemblyNameIndex = assembly;
  info.m_NamespaceIndex = namespaceIndex;
  info.m_ClassName = className.c_str();
  info.m_MethodIndex = static_cast<int32_t>(manager.m_ClassMethodInfos.size());
  info.m_IsOrvexClass = isOrvexClass;
  manager.m_ClassInfos.push_back(info);
  return static_cast<int32_t>(manager.m_ClassInfos.size() - 1);
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& manager = static_cast<RuntimeInitializeOnLoadManager&>(object);
  if (property.key == "method") {
    if (property.values.size() != 5) {
      context.Error(property.line, "method takes <list> <assembly> <namespace> <class> <method>");
      return false;
    }
    dynamic_array<int32_t>* list = ListNamed(manager, property.values[0]);
    if (list == nullptr) {
      context.Error(property.line, "unknown method list '" + property.values[0] + "'");
      return false;
    }
    const bool isOrvexClass = property.values[0] == "beforeOrvex" || property.values[0] == "afterOrvex";
    const int32_t assembly = Intern(manager.m_AssemblyNames, property.values[1]);
    const int32_t namespaceIndex = Intern(manager.m_NamespaceNames, property.values[2]);
    const int32_t classIndex = ClassIndex(manager, assembly, namespaceIndex, property.values[3], isOrvexClass);
    RuntimeInitializeMethodInfo method;
    method.m_ClassIndex = classIndex;
    method.m_MethodName = property.values[4].c_str();
    method.m_OrderNumber = static_cast<int32_t>(manager.m_ClassMethodInfos.size());
    manager.m_ClassMethodInfos.push_back(method);
    ++manager.m_ClassInfos[static_cast<size_t>(classIndex)].m_NumOfMethods;
    list->push_back(static_cast<int32_t>(manager.m_ClassMethodInfos.size() - 1));
    return true;
  }
  if (property.key == "index") {
    if (property.values.size() != 2) {
      context.Error(property.line, "index takes <list> <number>");
      return false;
    }
    dynamic_array<int32_t>* list = ListNamed(manager, property.values[0]);
    if (list == nullptr) {
      context.Error(property.line, "unknown method list '" + property.values[0] + "'");
      return false;
    }
    Property number{property.key, {property.values[1]}, property.line};
    int64_t value = 0;
    if (!ParseInteger(number, context, INT32_MIN, INT32_MAX, &value)) return false;
    list->push_back(static_cast<int32_t>(value));
    return true;
  }
  context.Error(property.line, "RuntimeInitializeOnLoadManager has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"RuntimeInitializeOnLoadManager", kClassIDRuntimeInitializeOnLoadManager, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace runtime_initialize_on_load_manager_builder
}  // namespace databuilder
