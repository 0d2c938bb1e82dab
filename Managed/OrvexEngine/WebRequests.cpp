// A script's web request: made on construction, its reference dropped by Dispose (cancelling the
// transfer) or by the finalizer (letting it end).
#include "HandleFinalizer.h"
#include "OrvexEngine.h"

using orvex_engine::ReleaseThenFinalize;

void OrvexEngine_WWW_ctor(OrvexEngine_WWW_o* self, TravikString* url, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_WWW_InitWWW(self, url, nullptr, nullptr, nullptr);
}

void OrvexEngine_WWW_Dispose(OrvexEngine_WWW_o* self, const MethodInfo*) { OrvexEngine_WWW_DestroyWWW(self, true, nullptr); }

void OrvexEngine_WWW_Finalize(OrvexEngine_WWW_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_WWW_DestroyWWW(self, false, nullptr); });
}
