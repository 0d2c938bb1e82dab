// System.Environment, System.DateTime's clocks and the time zone's rules of a year.
#include "icalls/mscorlib/System/Environment.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using travik::icalls::mscorlib::System::CurrentSystemTimeZone;
using travik::icalls::mscorlib::System::DateTime;
using travik::icalls::mscorlib::System::Environment;

TravikString* System_Environment_get_NewLine(TravikObject*, const MethodInfo*) { return Environment::get_NewLine(); }
bool System_Environment_get_HasShutdownStarted(TravikObject*, const MethodInfo*) { return Environment::get_HasShutdownStarted(); }
int32_t System_Environment_get_Platform(TravikObject*, const MethodInfo*) { return Environment::get_Platform(); }
int32_t System_Environment_get_TickCount(TravikObject*, const MethodInfo*) { return Environment::get_TickCount(); }
TravikString* System_Environment_GetOSVersionString(TravikObject*, const MethodInfo*) { return Environment::GetOSVersionString(); }
TravikString* System_Environment_internalGetHome(TravikObject*, const MethodInfo*) { return Environment::internalGetHome(); }
TravikString* System_Environment_GetWindowsFolderPath(TravikObject*, int32_t folder, const MethodInfo*) {
  return Environment::GetWindowsFolderPath(folder);
}
TravikString* System_Environment_GetMachineConfigPath(TravikObject*, const MethodInfo*) {
  return Environment::GetMachineConfigPath();
}
TravikString* System_Environment_internalGetEnvironmentVariable(TravikObject*, TravikString* variable, const MethodInfo*) {
  return Environment::internalGetEnvironmentVariable(variable);
}

TravikString* System_Environment_GetEnvironmentVariable(TravikObject*, TravikString* variable, const MethodInfo*) {
  if (variable == nullptr) travik::vm::Exception::RaiseArgumentNullException("variable");
  return Environment::internalGetEnvironmentVariable(variable);
}

int64_t System_DateTime_GetNow(TravikObject*, const MethodInfo*) { return DateTime::GetNow(); }
int64_t System_DateTime_GetTimeMonotonic(TravikObject*, const MethodInfo*) { return DateTime::GetTimeMonotonic(); }

System_DateTime_t System_DateTime_get_UtcNow(TravikObject*, const MethodInfo*) {
  System_DateTime_t now;
  now.ticks = DateTime::GetNow();
  now.kind = 1;
  return now;
}

int64_t System_DateTime_get_Ticks(System_DateTime_t* self, const MethodInfo*) { return self->ticks; }

bool System_CurrentSystemTimeZone_GetTimeZoneData(TravikObject*, int32_t year, TravikArray** data, TravikArray** names,
                                                  const MethodInfo*) {
  return CurrentSystemTimeZone::GetTimeZoneData(year, data, names);
}
