// PlayerPrefs' refused-write check and default, and the quality level's default form.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

// Stores string preferences, reads them with a default, and sets the quality level, each by way of
// a fuller call. A refused write is turned into an exception: SetString tries the write and
// returns on success, otherwise it allocates the exception, constructs it with the refusal text
// and raises it.
void OrvexEngine_PlayerPrefs_SetString(TravikObject*, TravikString* key, TravikString* value, const MethodInfo*) {
  if (OrvexEngine_PlayerPrefs_TrySetSetString(nullptr, key, value, nullptr)) return;
  OrvexEngine_PlayerPrefs_SetString_ResolveUsages();
  auto* exception = reinterpret_cast<OrvexEngine_PlayerPrefsException_o*>(
      travik_object_new(OrvexEngine_PlayerPrefs_SetString_use_exceptionClass));
  OrvexEngine_PlayerPrefsException_ctor(exception, OrvexEngine_PlayerPrefs_SetString_use_refused, nullptr);
  travik::vm::Exception::Raise(reinterpret_cast<TravikException*>(exception));
}

TravikString* OrvexEngine_PlayerPrefs_GetString_Empty(TravikObject*, TravikString* key, const MethodInfo*) {
  OrvexEngine_PlayerPrefs_GetString_Empty_ResolveUsages();
  // The two-argument form's default is supplied here; the usages are resolved first because it is
  // held in a variable of this method.
  return OrvexEngine_PlayerPrefs_GetString(nullptr, key, OrvexEngine_PlayerPrefs_GetString_Empty_use_empty, nullptr);
}

void OrvexEngine_PlayerPrefsException_ctor(OrvexEngine_PlayerPrefsException_o* self, TravikString* error, const MethodInfo*) {
  // The base constructor runs before the message is stored, so nothing it sets up can overwrite
  // the text.
  System_Exception_ctor(self, nullptr);
  self->message = error;
}

void OrvexEngine_QualitySettings_SetQualityLevel_Expensive(TravikObject*, int32_t index, const MethodInfo*) {
  // The last setting of the full form is fixed at true.
  OrvexEngine_QualitySettings_SetQualityLevel(nullptr, index, true, nullptr);
}
