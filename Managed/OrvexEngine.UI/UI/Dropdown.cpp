// The drop-down list's lookup of the parts it builds on: the component a game object has, or a new one
// when it has none that passes the engine's truth test (a handle whose object is gone counts as none).
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"

// The engine's generic bodies read only the type argument of the record they are handed, so this
// method's own record gives them the same T.
TravikObject* OrvexEngine_UI_Dropdown_GetOrAddComponent_System_Object(TravikObject*, OrvexEngine_GameObject_o* go,
                                                                     const MethodInfo* method) {
  TravikObject* found = OrvexEngine_GameObject_GetComponent_OfT_System_Object(go, method);
  if (OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(found), nullptr)) return found;
  return OrvexEngine_GameObject_AddComponent_OfT_System_Object(go, method);
}
