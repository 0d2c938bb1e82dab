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

  // The records the objects above were made for, read back from the fields they were filled into; the
  // out slots may be null.
  static const TravikType* GetTypeHandle(TravikObject* typeObject);
  static const TravikAssemblyDefinition* GetAssemblyRecord(TravikObject* assemblyObject);
  static const TravikImage* GetModuleImage(TravikObject* moduleObject);
  static const FieldInfo* GetFieldRecord(TravikObject* fieldObject, TravikClass** reflectedClass);
  static const PropertyInfo* GetPropertyRecord(TravikObject* propertyObject, TravikClass** reflectedClass);
  static const EventInfo* GetEventRecord(TravikObject* eventObject, TravikObject** reflectedType);
  static const MethodInfo* GetMethodRecord(TravikObject* methodObject, TravikObject** reflectedType);
  // The method object's cached name.
  static void SetMethodName(TravikObject* methodObject, TravikString* name);
};

}  // namespace vm
}  // namespace travik
