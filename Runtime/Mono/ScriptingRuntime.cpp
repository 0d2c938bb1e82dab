#include "Runtime/Mono/ScriptingRuntime.h"

#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingPlayables.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/InputManager.h"

namespace {

bool gTravikInitialized = false;

// A scene read on the loading thread binds its behaviours to their scripts there, making their instances
// and the managed values of their fields: the thread joins the runtime when it wakes (once; the runtime
// lets it go when the thread ends).
void AttachLoadingThread() {
  if (gTravikInitialized) ScriptingThreadAttach(ScriptingDomainGet());
}

// The scripts' mouse messages in the player loop, when the build says its scripts use them. The argument 1
// leaves out the cameras that render into textures: the pointer is on the screen, not on them. A loop run
// without an input manager (a test's, or a data folder lacking one) has no pointer to report.
void SendScriptMouseEvents() {
  const BuildSettings* build = GetBuildSettingsPtr();
  if (build == nullptr || !build->usesOnMouseEvents || GetMonoManagerPtr() == nullptr || GetInputManagerPtr() == nullptr)
    return;
  ScriptingMethodPtr method = GetCoreScriptingClasses().sendMouseEvents_DoSendMouseEvents;
  if (method == nullptr) return;
  ScriptingInvocation invocation(method);
  invocation.arguments.AddInt(1);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

}  // namespace

bool InitializeTravik(const char* managedFolder, const char* dataFolder, int argc, const char* const* argv) {
  AddEngineInternalCalls();
  travik_set_commandline_arguments(argc, argv, nullptr);
  travik_set_config_dir(managedFolder);
  travik_set_data_dir(dataFolder);
  travik_init("Travik Root Domain");
  ConnectObjectModelToScripting();
  ConnectDirectorToScripting();
  GetGlobalCallbacks().PreloadThreadWakeCallbacks.Register(&AttachLoadingThread);
  ConnectInternalCallAreas();
  GetPlayerLoopCallbacks().scriptMouseEvents = &SendScriptMouseEvents;
  gTravikInitialized = true;
  return true;
}

void CleanupTravik() {
  if (!gTravikInitialized) return;
  SetLogPreprocessHook(nullptr);
  GetGlobalCallbacks().PreloadThreadWakeCallbacks.Unregister(&AttachLoadingThread);
  GetPlayerLoopCallbacks().scriptMouseEvents = nullptr;
  DisconnectInternalCallAreas();
  DisconnectObjectModelFromScripting();
  DisconnectDirectorFromScripting();
  travik_shutdown(nullptr);
  gTravikInitialized = false;
}

bool IsTravikInitialized() { return gTravikInitialized; }
