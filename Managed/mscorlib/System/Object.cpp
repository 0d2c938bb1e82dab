// System.Object, System.ValueType and the attribute base classes.
#include <string>

#include "icalls/mscorlib/System/Object.h"
#include "mscorlib.h"
#include "vm/String.h"

using travik::icalls::mscorlib::System::Object;

void System_Object_ctor(TravikObject*, const MethodInfo*) {}

// The full name, as the class library prints an object that does not say more about itself.
TravikString* System_Object_ToString(TravikObject* self, const MethodInfo*) {
  std::string name = self->klass->namespaceName;
  if (!name.empty()) name += ".";
  name += self->klass->name;
  return travik::vm::String::New(name.c_str());
}

int32_t System_Object_GetHashCode(TravikObject* self, const MethodInfo*) { return Object::InternalGetHashCode(self); }
bool System_Object_Equals(TravikObject* self, TravikObject* obj, const MethodInfo*) { return self == obj; }
void System_Object_Finalize(TravikObject*, const MethodInfo*) {}
TravikObject* System_Object_MemberwiseClone(TravikObject* self, const MethodInfo*) { return Object::MemberwiseClone(self); }
int32_t System_Object_InternalGetHashCode(TravikObject*, TravikObject* o, const MethodInfo*) {
  return Object::InternalGetHashCode(o);
}
bool System_Object_ReferenceEquals(TravikObject*, TravikObject* objA, TravikObject* objB, const MethodInfo*) {
  return objA == objB;
}

void System_ValueType_ctor(System_ValueType_o*, const MethodInfo*) {}
void System_Attribute_ctor(System_Attribute_o*, const MethodInfo*) {}
void System_SerializableAttribute_ctor(System_SerializableAttribute_o*, const MethodInfo*) {}
void System_NonSerializedAttribute_ctor(System_NonSerializedAttribute_o*, const MethodInfo*) {}
void System_ObsoleteAttribute_ctor(System_ObsoleteAttribute_o* self, TravikString* message, const MethodInfo*) {
  self->_message = message;
}
void System_ObsoleteAttribute_ctor_Error(System_ObsoleteAttribute_o* self, TravikString* message, bool error, const MethodInfo*) {
  self->_message = message;
  self->_error = error;
}
