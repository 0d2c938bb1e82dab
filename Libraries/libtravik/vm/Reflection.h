#pragma once
#include "TravikCodegen.h"
#include "TravikRecords.h"
#include "metadata/MetadataFileFormat.h"

namespace travik {
namespace vm {

// The core library's reflection objects, each made once per runtime record and handed out again on every
// later request from any thread: managed code compares them by reference. All caches serialise on one
// recursive reflection mutex, held from the first look-up until the new object is stored (building one
// may ask for others, and may run a static constructor). Cached objects live for the process.
class Reflection {
 public:
  // Creates the caches; runtime start-up calls it once the collector runs.
  static void Initialize();

  // Keyed structurally: equal descriptors made apart share one System.MonoType.
  static TravikObject* GetTypeObject(const TravikType* type);
  static TravikObject* GetAssemblyObject(const TravikAssemblyDefinition* assembly);
  static TravikObject* GetModuleObject(const TravikImage* image);
  static TravikObject* GetFieldObject(TravikClass* reflectedClass, const FieldInfo* field);
  static TravikObject* GetPropertyObject(TravikClass* reflectedClass, const PropertyInfo* property);
  static TravikObject* GetEventObject(TravikClass* reflectedClass, const EventInfo* event);
  // An inflated method ignores the reflected class; otherwise null stands for the declaring class.
  static TravikObject* GetMethodObject(const MethodInfo* method, TravikClass* reflectedClass);
  // A method without parameters gets a new empty array each time.
  static TravikArray* GetParameterObjects(const MethodInfo* method, TravikClass* reflectedClass);
  // System.Reflection.Missing.Value for an optional parameter, else System.DBNull.Value.
  static TravikObject* GetMissingParameterValue(uint32_t parameterAttributes);

  static TravikCustomAttributesCache* GetCustomAttributesCache(TravikObject* reflectionObject);
  static const TravikCustomAttributesCache* GetCustomAttributeTypeCache(TravikObject* reflectionObject);
  static bool HasAttribute(TravikObject* reflectionObject, TravikClass* attributeClass);
  static bool ClassHasAttribute(const TravikClass* klass, TravikClass* attributeClass);
  static bool FieldHasAttribute(const FieldInfo* field, TravikClass* attributeClass);
  static bool MethodHasAttribute(const MethodInfo* method, TravikClass* attributeClass);
};

}  // namespace vm
}  // namespace travik
