// The handles over native records that are no engine objects: compute buffers, asynchronous operations
// and playables. Each keeps its record in m_Ptr; the finalizers run the base finalizer even when the
// release raises, then let it propagate.
#include "OrvexEngine.h"
#include "HandleFinalizer.h"
#include "ManagedLists.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using orvex_engine::ReleaseThenFinalize;

// Carries handles over native records through creation, use and release. Disposing a buffer or
// playable releases its record, zeroes m_Ptr and then suppresses the finalizer; a handle that was
// not disposed reaches the same release from its finalizer, through ReleaseThenFinalize.
// Asynchronous operations have no disposal here and rely on the finalizer. The other methods
// prepare their arguments, such as an element size or an emptied list, before calling the native
// side.
void OrvexEngine_ComputeBuffer_ctor(OrvexEngine_ComputeBuffer_o* self, int32_t count, int32_t stride, int32_t type,
                                    const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_ComputeBuffer_InitBuffer(nullptr, self, count, stride, type, nullptr);
}

void OrvexEngine_ComputeBuffer_Finalize(OrvexEngine_ComputeBuffer_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_ComputeBuffer_Dispose_Flag(self, false, nullptr); });
}

// The native release finds nothing the second time, so Release and Dispose may follow each other.
void OrvexEngine_ComputeBuffer_Dispose_Flag(OrvexEngine_ComputeBuffer_o* self, bool, const MethodInfo*) {
  // The native call gets the handle rather than the pointer, so m_Ptr is zeroed after it, not
  // before. The unnamed flag is ignored: true from Dispose and false from the finalizer do the
  // same work.
  OrvexEngine_ComputeBuffer_DestroyBuffer(nullptr, self, nullptr);
  self->m_Ptr = 0;
}

void OrvexEngine_ComputeBuffer_Dispose(OrvexEngine_ComputeBuffer_o* self, const MethodInfo*) {
  OrvexEngine_ComputeBuffer_Dispose_Flag(self, true, nullptr);
  // Suppressed after the release on purpose: if the release raises, this line is not reached and
  // the finalizer can still try again.
  System_GC_SuppressFinalize(nullptr, self, nullptr);
}

void OrvexEngine_ComputeBuffer_Release(OrvexEngine_ComputeBuffer_o* self, const MethodInfo*) {
  OrvexEngine_ComputeBuffer_Dispose(self, nullptr);
}

// The element size is the array's own: what SetData of any element type uploads.
void OrvexEngine_ComputeBuffer_SetData(OrvexEngine_ComputeBuffer_o* self, System_Array_o* data, const MethodInfo*) {
  // A float array gives 4 and an array of three-float vectors gives 12. Null is tested first
  // because its class can't be read; it is passed on with size 0, leaving the native call to deal
  // with it.
  const int32_t elementSize =
      data != nullptr ? static_cast<int32_t>(travik_class_array_element_size(travik_object_get_class(data))) : 0;
  OrvexEngine_ComputeBuffer_InternalSetData(self, data, elementSize, nullptr);
}

void OrvexEngine_AsyncOperation_Finalize(OrvexEngine_AsyncOperation_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] {
    // An operation whose m_Ptr is 0 has no record to destroy, so the native call is skipped; the
    // base finalizer still runs.
    if (self->m_Ptr != 0) OrvexEngine_AsyncOperation_InternalDestroy(self, nullptr);
  });
}

void OrvexEngine_Experimental_Director_Playable_ctor(OrvexEngine_Experimental_Director_Playable_o* self,
                                                     const MethodInfo*) {
  // The default form asks for a native playable; callers that want the managed object alone use
  // the other constructor with false.
  OrvexEngine_Experimental_Director_Playable_ctor_Create(self, true, nullptr);
}

void OrvexEngine_Experimental_Director_Playable_ctor_Create(OrvexEngine_Experimental_Director_Playable_o* self,
                                                            bool createNativePlayable, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  // Zeroed before the optional native creation, so with createNativePlayable false the handle
  // plainly holds no record.
  self->m_Ptr = 0;
  // The id is drawn for each playable, with or without a native record behind it.
  self->m_UniqueId = OrvexEngine_Experimental_Director_Playable_GenerateUniqueId(nullptr, nullptr);
  if (createNativePlayable) OrvexEngine_Experimental_Director_Playable_InstantiateEnginePlayable(self, nullptr);
}

void OrvexEngine_Experimental_Director_Playable_Dispose(OrvexEngine_Experimental_Director_Playable_o* self,
                                                        const MethodInfo*) {
  // Same order as for the buffer: release first, then suppress the finalizer, which stays armed if
  // the release raises.
  OrvexEngine_Experimental_Director_Playable_Dispose_Flag(self, true, nullptr);
  System_GC_SuppressFinalize(nullptr, self, nullptr);
}

// Released the same way whoever asks; the native release finds nothing the second time.
void OrvexEngine_Experimental_Director_Playable_Dispose_Flag(OrvexEngine_Experimental_Director_Playable_o* self, bool,
                                                             const MethodInfo*) {
  OrvexEngine_Experimental_Director_Playable_ReleaseEnginePlayable(self, nullptr);
  self->m_Ptr = 0;
}

void OrvexEngine_Experimental_Director_Playable_Finalize(OrvexEngine_Experimental_Director_Playable_o* self,
                                                         const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_Experimental_Director_Playable_Dispose_Flag(self, false, nullptr); });
}

void OrvexEngine_Experimental_Director_Playable_GetInputs_List(
    OrvexEngine_Experimental_Director_Playable_o* self,
    System_Collections_Generic_List_1_OrvexEngine_Experimental_Director_Playable_o* inputList, const MethodInfo*) {
  // The list belongs to the caller and is filled in place, so null is refused before anything
  // touches it.
  if (inputList == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Cleared first so that entries from an earlier call don't stay beside the new inputs. The typed
  // list is viewed as a list of objects, which lets one Clear serve lists of different element
  // types.
  orvex_engine::Clear(orvex_engine::AsObjectList(inputList));
  OrvexEngine_Experimental_Director_Playable_GetInputsInternal(self, inputList, nullptr);
}

void OrvexEngine_Experimental_Director_Playable_GetOutputs_List(
    OrvexEngine_Experimental_Director_Playable_o* self,
    System_Collections_Generic_List_1_OrvexEngine_Experimental_Director_Playable_o* outputList, const MethodInfo*) {
  if (outputList == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // As with the inputs, the list is emptied before the native call receives it, so a reused list
  // holds no outputs from an earlier call.
  orvex_engine::Clear(orvex_engine::AsObjectList(outputList));
  OrvexEngine_Experimental_Director_Playable_GetOutputsInternal(self, outputList, nullptr);
}
