// OrvexEngine.Cloud.Service.CloudService: the handle of one native cloud service handler. The managed
// side only converts header dictionaries into the flat key, value, key, value ... arrays the natives
// take, and releases the handler in Dispose or the finalizer.
#include "HandleFinalizer.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace cloud_service {

using Service = OrvexEngine_Cloud_Service_CloudService_o;
using TextMap = System_Collections_Generic_Dictionary_2_System_String_System_String_o;
using SharedMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using PairWalk = System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o;

}  // namespace cloud_service

using cloud_service::PairWalk;
using cloud_service::Service;
using cloud_service::SharedMap;
using cloud_service::TextMap;

// The native handler is created here for the given service type. Dispose and the finalizer both
// give it back through InternalDestroy.
void OrvexEngine_Cloud_Service_CloudService_ctor(Service* self, int32_t serviceType, const MethodInfo*) {
  OrvexEngine_Cloud_Service_CloudService_InternalCreate(self, serviceType, nullptr);
}

void OrvexEngine_Cloud_Service_CloudService_Finalize(Service* self, const MethodInfo*) {
  // The release is handed over as a lambda so that the shared helper can combine it with the
  // finalizing step. This path serves objects on which Dispose was not called.
  orvex_engine::ReleaseThenFinalize(reinterpret_cast<TravikObject*>(self),
                                    [&] { OrvexEngine_Cloud_Service_CloudService_InternalDestroy(self, nullptr); });
}

void OrvexEngine_Cloud_Service_CloudService_Dispose(Service* self, const MethodInfo*) {
  OrvexEngine_Cloud_Service_CloudService_InternalDestroy(self, nullptr);
  // Once the handler is destroyed, the finalizer must not destroy it a second time. Suppressing
  // comes after the destroy call, so if that call raises, the finalizer stays armed.
  System_GC_SuppressFinalize(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
}

// A null dictionary gives a null array, while an empty one gives an array of length zero, so the
// natives can tell the two apart.
TravikArray* OrvexEngine_Cloud_Service_CloudService_HeadersToArray(TravikObject*, TextMap* headers, const MethodInfo*) {
  OrvexEngine_Cloud_Service_CloudService_HeadersToArray_ResolveUsages();
  if (headers == nullptr) return nullptr;
  // Keys and values are both references, so the dictionary of strings can be walked by the code
  // shared for object keys and values.
  auto* map = reinterpret_cast<SharedMap*>(headers);
  const int32_t count = System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(map, nullptr);
  // Each header takes two slots, so 3 headers give an array of 6. The size is fixed before the
  // walk begins.
  TravikArray* pairs = travik_array_new(OrvexEngine_Cloud_Service_CloudService_HeadersToArray_use_stringClass, uint32_t(count) * 2);
  auto* walk = reinterpret_cast<PairWalk*>(System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(map, nullptr));
  auto* slots = static_cast<TravikObject**>(TravikArrayElements(pairs));
  int32_t i = 0;
  try {
    while (System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(walk, nullptr)) {
      const auto pair = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(walk, nullptr);
      // A header without a value has nothing to send: the caller's fault, raised as the runtime raises
      // a null dereference.
      if (pair.value == nullptr) travik::vm::Exception::RaiseNullReferenceException();
      // Pair i fills slots 2i and 2i + 1; the third pair, with i = 2, goes to slots 4 and 5.
      slots[2 * i] = pair.key;
      slots[2 * i + 1] = pair.value;
      ++i;
    }
  } catch (...) {
    // The enumerator is disposed on both ways out: here before the exception goes on, and after
    // the loop on success.
    System_Collections_Generic_DictionaryEnumerator_2_Dispose_System_Object_System_Object(walk, nullptr);
    throw;
  }
  System_Collections_Generic_DictionaryEnumerator_2_Dispose_System_Object_System_Object(walk, nullptr);
  return pairs;
}

bool OrvexEngine_Cloud_Service_CloudService_StartEventDispatcher(Service* self, OrvexEngine_Cloud_Service_CloudServiceConfig_o* config,
                                                                 TextMap* headers, const MethodInfo*) {
  // The conversion comes first, so a header with a null value raises before the dispatcher is
  // started. Null headers are passed on as a null array.
  TravikArray* pairs = OrvexEngine_Cloud_Service_CloudService_HeadersToArray(nullptr, headers, nullptr);
  return OrvexEngine_Cloud_Service_CloudService_InternalStartEventDispatcher(self, config, pairs, nullptr);
}

bool OrvexEngine_Cloud_Service_CloudService_SaveFileFromServer(Service* self, TravikString* fileName, TravikString* url, TextMap* headers,
                                                               TravikObject* callback, TravikString* functionName, const MethodInfo*) {
  OrvexEngine_Cloud_Service_CloudService_SaveFileFromServer_ResolveUsages();
  // A null function name is replaced by the resolved use_empty string, so ResolveUsages has to run
  // before this line. The callback is passed on unchanged.
  if (functionName == nullptr) functionName = OrvexEngine_Cloud_Service_CloudService_SaveFileFromServer_use_empty;
  TravikArray* pairs = OrvexEngine_Cloud_Service_CloudService_HeadersToArray(nullptr, headers, nullptr);
  return OrvexEngine_Cloud_Service_CloudService_InternalSaveFileFromServer(self, fileName, url, pairs, callback, functionName, nullptr);
}
