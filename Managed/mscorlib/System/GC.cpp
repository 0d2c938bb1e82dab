// System.GC over the runtime's collector, which has a single generation.
#include "icalls/mscorlib/System/GC.h"
#include "mscorlib.h"

using travik::icalls::mscorlib::System::GC;

int32_t System_GC_get_MaxGeneration(TravikObject*, const MethodInfo*) { return GC::get_MaxGeneration(); }
void System_GC_Collect(TravikObject*, const MethodInfo*) { GC::InternalCollect(GC::get_MaxGeneration()); }
void System_GC_SuppressFinalize(TravikObject*, TravikObject* obj, const MethodInfo*) { GC::SuppressFinalize(obj); }
void System_GC_InternalCollect(TravikObject*, int32_t generation, const MethodInfo*) { GC::InternalCollect(generation); }
