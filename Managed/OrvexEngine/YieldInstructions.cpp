// The coroutine yield instructions: plain records the coroutine scheduler reads.
#include "OrvexEngine.h"
#include "mscorlib.h"

void OrvexEngine_YieldInstruction_ctor(OrvexEngine_YieldInstruction_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

void OrvexEngine_WaitForSeconds_ctor(OrvexEngine_WaitForSeconds_o* self, float seconds, const MethodInfo*) {
  OrvexEngine_YieldInstruction_ctor(self, nullptr);
  self->m_Seconds = seconds;
}

void OrvexEngine_WaitForEndOfFrame_ctor(OrvexEngine_WaitForEndOfFrame_o* self, const MethodInfo*) {
  OrvexEngine_YieldInstruction_ctor(self, nullptr);
}

void OrvexEngine_WaitForFixedUpdate_ctor(OrvexEngine_WaitForFixedUpdate_o* self, const MethodInfo*) {
  OrvexEngine_YieldInstruction_ctor(self, nullptr);
}

// The load handles run their base's constructor only; the native operation arrives with the binding
// that hands the handle out.
void OrvexEngine_AsyncOperation_ctor(OrvexEngine_AsyncOperation_o* self, const MethodInfo*) { OrvexEngine_YieldInstruction_ctor(self, nullptr); }
void OrvexEngine_AssetBundleCreateRequest_ctor(OrvexEngine_AssetBundleCreateRequest_o* self, const MethodInfo*) {
  OrvexEngine_AsyncOperation_ctor(self, nullptr);
}
void OrvexEngine_AssetBundleRequest_ctor(OrvexEngine_AssetBundleRequest_o* self, const MethodInfo*) { OrvexEngine_AsyncOperation_ctor(self, nullptr); }
