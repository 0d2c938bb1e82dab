// The handles over the native GUI style and rectangle offsets: their constructors and finalizers. The
// finalizers run the base finalizer even when the release raises, then let it propagate.
#include "OrvexEngine.h"
#include "HandleFinalizer.h"

using orvex_engine::ReleaseThenFinalize;

void OrvexEngine_RectOffset_ctor(OrvexEngine_RectOffset_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_RectOffset_Init(self, nullptr);
}
void OrvexEngine_RectOffset_Finalize(OrvexEngine_RectOffset_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_RectOffset_Cleanup(self, nullptr); });
}

void OrvexEngine_GUIStyle_ctor(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_GUIStyle_Init(self, nullptr);
}
void OrvexEngine_GUIStyle_Finalize(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_GUIStyle_Cleanup(self, nullptr); });
}
// Called once the serializer filled the native style. The managed style keeps no copies of native
// values that would need refreshing.
void OrvexEngine_GUIStyle_InternalOnAfterDeserialize(OrvexEngine_GUIStyle_o*, const MethodInfo*) {}
