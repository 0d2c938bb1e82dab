#include "icalls/mscorlib/System.Runtime.CompilerServices/RuntimeHelpers.h"
#include "mscorlib.h"

int32_t System_Runtime_CompilerServices_RuntimeHelpers_get_OffsetToStringData(TravikObject*, const MethodInfo*) {
  return travik::icalls::mscorlib::System::Runtime::CompilerServices::RuntimeHelpers::get_OffsetToStringData();
}

// A field handle carries the field record: the initial data of `static ... data "..."` fields.
void System_Runtime_CompilerServices_RuntimeHelpers_InitializeArray(TravikObject*, System_Array_o* array,
                                                                    System_RuntimeFieldHandle_t fldHandle,
                                                                    const MethodInfo*) {
  travik::icalls::mscorlib::System::Runtime::CompilerServices::RuntimeHelpers::InitializeArray(
      reinterpret_cast<TravikArray*>(array), reinterpret_cast<const FieldInfo*>(fldHandle.value));
}
