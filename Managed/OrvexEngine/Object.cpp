// OrvexEngine.Object: the handle of a native engine object.
#include "OrvexEngine.h"
#include "mscorlib.h"

// A handle made by script code stays unbound (ID 0, no native object) until the engine binds it.
void OrvexEngine_Object_ctor(OrvexEngine_Object_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
