#include "icalls/mscorlib/System.Runtime.CompilerServices/RuntimeHelpers.h"
#include "mscorlib.h"

int32_t System_Runtime_CompilerServices_RuntimeHelpers_get_OffsetToStringData(TravikObject*, const MethodInfo*) {
  return travik::icalls::mscorlib::System::Runtime::CompilerServices::RuntimeHelpers::get_OffsetToStringData();
}
