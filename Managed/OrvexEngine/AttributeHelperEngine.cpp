// The questions component creation asks of a script class: which components it requires, which of its
// classes forbids a second instance on one game object, and whether it runs in edit mode. Each walks
// from the class up its bases and stops before MonoBehaviour; a class counts only with the attributes
// it declares itself.
#include <vector>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace {

TravikObject* TypeObjectOf(TravikClass* klass) { return travik_type_get_object(travik_class_get_type(klass)); }

// The classes of the walk, the given one first; null gives none.
std::vector<TravikClass*> Walk(System_Type_o* type, TravikClass* monoBehaviourClass) {
  std::vector<TravikClass*> classes;
  for (TravikClass* klass = type != nullptr ? travik_class_from_system_type(reinterpret_cast<TravikObject*>(type)) : nullptr;
       klass != nullptr && klass != monoBehaviourClass; klass = travik_class_get_parent(klass))
    classes.push_back(klass);
  return classes;
}

// The attributes of one class as the reflection call answers, without inherited ones.
TravikArray* DeclaredAttributes(TravikClass* klass, TravikClass* attributeClass) {
  return System_MonoCustomAttrs_GetCustomAttributesInternal(
      nullptr, TypeObjectOf(klass), reinterpret_cast<System_Type_o*>(TypeObjectOf(attributeClass)), false, nullptr);
}

bool Declares(TravikClass* klass, TravikClass* attributeClass) {
  const TravikArray* attributes = DeclaredAttributes(klass, attributeClass);
  return attributes != nullptr && attributes->length > 0;
}

}  // namespace

System_Type_o* OrvexEngine_AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion(TravikObject*, System_Type_o* type,
                                                                                          const MethodInfo*) {
  OrvexEngine_AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion_ResolveUsages();
  const std::vector<TravikClass*> classes =
      Walk(type, OrvexEngine_AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion_use_monoBehaviourClass);
  // The base nearest to MonoBehaviour wins.
  for (auto it = classes.rbegin(); it != classes.rend(); ++it)
    if (Declares(*it, OrvexEngine_AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion_use_disallowClass))
      return reinterpret_cast<System_Type_o*>(TypeObjectOf(*it));
  return nullptr;
}

TravikArray* OrvexEngine_AttributeHelperEngine_GetRequiredComponents(TravikObject*, System_Type_o* klass, const MethodInfo*) {
  OrvexEngine_AttributeHelperEngine_GetRequiredComponents_ResolveUsages();
  TravikClass* const monoBehaviourClass = OrvexEngine_AttributeHelperEngine_GetRequiredComponents_use_monoBehaviourClass;
  TravikClass* const requireClass = OrvexEngine_AttributeHelperEngine_GetRequiredComponents_use_requireClass;
  TravikClass* const typeClass = OrvexEngine_AttributeHelperEngine_GetRequiredComponents_use_typeClass;
  if (klass == nullptr) return nullptr;
  bool listed = false;
  std::vector<System_Type_o*> types;
  for (TravikClass* c : Walk(klass, monoBehaviourClass)) {
    TravikArray* attributes = DeclaredAttributes(c, requireClass);
    if (attributes == nullptr) continue;
    // Read as attributes of the asked type: anything else is an invalid cast.
    auto* const* elements = static_cast<TravikObject* const*>(TravikArrayElements(attributes));
    for (uint32_t i = 0; i < attributes->length; ++i)
      if (!travik_class_is_subclass_of(travik_object_get_class(elements[i]), requireClass, false))
        travik::vm::Exception::RaiseInvalidCastException("Specified cast is not valid.");
    for (uint32_t i = 0; i < attributes->length; ++i) {
      const auto* attribute = reinterpret_cast<const OrvexEngine_RequireComponent_o*>(elements[i]);
      // One attribute on a class right below MonoBehaviour: its three slots as they are, nulls included.
      if (!listed && attributes->length == 1 && travik_class_get_parent(c) == monoBehaviourClass) {
        TravikArray* result = travik_array_new(typeClass, 3);
        auto* slots = static_cast<System_Type_o**>(TravikArrayElements(result));
        slots[0] = attribute->m_Type0;
        slots[1] = attribute->m_Type1;
        slots[2] = attribute->m_Type2;
        return result;
      }
      listed = true;
      for (System_Type_o* required : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
        if (required != nullptr) types.push_back(required);
    }
  }
  if (!listed) return nullptr;
  TravikArray* result = travik_array_new(typeClass, static_cast<int32_t>(types.size()));
  auto* slots = static_cast<System_Type_o**>(TravikArrayElements(result));
  for (size_t i = 0; i < types.size(); ++i) slots[i] = types[i];
  return result;
}

bool OrvexEngine_AttributeHelperEngine_CheckIsEditorScript(TravikObject*, System_Type_o* klass, const MethodInfo*) {
  OrvexEngine_AttributeHelperEngine_CheckIsEditorScript_ResolveUsages();
  for (TravikClass* c : Walk(klass, OrvexEngine_AttributeHelperEngine_CheckIsEditorScript_use_monoBehaviourClass))
    if (Declares(c, OrvexEngine_AttributeHelperEngine_CheckIsEditorScript_use_editModeClass)) return true;
  return false;
}
