// System.Reflection.Missing: the value reflection hands out for an omitted optional argument.
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/Object.h"

void System_Reflection_Missing_ctor(System_Reflection_Missing_o*, const MethodInfo*) {}

void System_Reflection_Missing_cctor(TravikObject*, const MethodInfo*) {
  TravikClass* klass = travik::vm::Class::FromName(travik::vm::Image::GetCorlib(), "System.Reflection", "Missing");
  static_cast<System_Reflection_Missing_StaticFields*>(klass->staticFields)->Value =
      reinterpret_cast<System_Reflection_Missing_o*>(travik::vm::Object::New(klass));
}
