/*
 * Converts between managed type objects, runtime classes and native strings for the reflection
 * natives. The lookups pass a missing type, class or core library on as null, while NewObjectArray
 * raises an exception when its element class cannot be found.
 */
#include "icalls/ReflectionSupport.h"

#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Reflection.h"

namespace travik {
namespace icalls {

const TravikType* TypeHandleOf(TravikObject* typeObject) { return vm::Reflection::GetTypeHandle(typeObject); }

TravikClass* ClassOfTypeObject(TravikObject* typeObject) {
  const TravikType* type = TypeHandleOf(typeObject);
  return type != nullptr ? vm::Class::FromType(type) : nullptr;
}

TravikObject* TypeObjectOfClass(const TravikClass* klass) {
  return klass != nullptr ? vm::Reflection::GetTypeObject(klass->byValueType) : nullptr;
}

// Null means either that the core library is not loaded or that it has no such class.
TravikClass* CorlibClass(const char* namespaceName, const char* name) {
  const TravikImage* corlib = vm::Image::GetCorlib();
  return corlib != nullptr ? vm::Image::ClassFromName(corlib, namespaceName, name) : nullptr;
}

TravikArray* NewObjectArray(const char* namespaceName, const char* name, const std::vector<TravikObject*>& objects) {
  TravikClass* elementClass = CorlibClass(namespaceName, name);
  if (elementClass == nullptr) {
    const std::string message = std::string("the core library has no class ") + namespaceName + "." + name;
    vm::Exception::RaiseExecutionEngineException(message.c_str());
  }
  // An empty vector gives an array of length 0, not null.
  TravikArray* array = vm::Array::New(elementClass, static_cast<int32_t>(objects.size()));
  TravikObject** slots = static_cast<TravikObject**>(TravikArrayElements(array));
  // Elements are stored without a type check, so the caller must pass only nulls or objects that
  // fit the element class.
  for (size_t i = 0; i < objects.size(); ++i) slots[i] = objects[i];
  return array;
}

// Null and empty text both give an empty string, so a caller that must tell them apart has to test
// for null first.
std::string Utf8Of(TravikString* text) {
  return text != nullptr ? utils::StringUtils::Utf16ToUtf8(TravikStringChars(text)) : std::string();
}

}  // namespace icalls
}  // namespace travik
