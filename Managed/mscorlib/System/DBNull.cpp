// System.DBNull: its one instance, made by the static constructor.
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/Object.h"

// The static constructor creates the one DBNull object and stores it in the class's static
// `Value`, without calling the instance constructor, which has nothing to set.
void System_DBNull_ctor(System_DBNull_o*, const MethodInfo*) {}

void System_DBNull_cctor(TravikObject*, const MethodInfo*) {
  TravikClass* klass = travik::vm::Class::FromName(travik::vm::Image::GetCorlib(), "System", "DBNull");
  static_cast<System_DBNull_StaticFields*>(klass->staticFields)->Value =
      reinterpret_cast<System_DBNull_o*>(travik::vm::Object::New(klass));
}
