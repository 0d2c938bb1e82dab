// System.Diagnostics.StackFrame and StackTrace: managed frames of the calling thread and of a raised
// exception.
#include "icalls/mscorlib/System.Diagnostics/StackTrace.h"
#include "mscorlib.h"

using travik::icalls::mscorlib::System::Diagnostics::StackFrame;
using travik::icalls::mscorlib::System::Diagnostics::StackTrace;

// Passes both stack queries straight to the runtime, dropping the managed instance and the method
// info. Frame details come back through the out pointers, a whole trace as an array.
bool System_Diagnostics_StackFrame_get_frame_info(TravikObject*, int32_t skip, bool needFileInfo,
                                                  System_Reflection_MethodBase_o** method, int32_t* ilOffset,
                                                  int32_t* nativeOffset, TravikString** file, int32_t* line,
                                                  int32_t* column, const MethodInfo*) {
  return StackFrame::get_frame_info(skip, needFileInfo, reinterpret_cast<TravikObject**>(method), ilOffset, nativeOffset,
                                    file, line, column);
}

// The exception pointer is only reinterpreted, neither checked nor converted, so a null one
// reaches the runtime as null. The skip count is also passed on without adjustment.
TravikArray* System_Diagnostics_StackTrace_get_trace(TravikObject*, System_Exception_o* exception, int32_t skip,
                                                     bool needFileInfo, const MethodInfo*) {
  return StackTrace::get_trace(reinterpret_cast<TravikException*>(exception), skip, needFileInfo);
}
