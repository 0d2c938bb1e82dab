#include "Runtime/Mono/ScriptingRuntime.h"

#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/MathBindings.h"
#include "Runtime/Mono/ObjectBindings.h"
#include "Runtime/Mono/ScriptInvoke.h"
#include "Runtime/Mono/CurveBindings.h"
#include "Runtime/Mono/GUIStyleBindings.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingPlayables.h"
#include "Runtime/Mono/TransformBindings.h"
#include "Runtime/Mono/TimeBindings.h"
#include "Runtime/Mono/ApplicationBindings.h"
#include "Runtime/Mono/ApplicationPlatformBindings.h"
#include "Runtime/Mono/PlatformScriptingBindings.h"
#include "Runtime/Mono/TextureBindings.h"
#include "Runtime/Mono/InputBindings.h"
#include "Runtime/Mono/SceneBindings.h"
#include "Runtime/Mono/CameraBindings.h"
#include "Runtime/Mono/LightBindings.h"
#include "Runtime/Mono/ResourceBindings.h"
#include "Runtime/Mono/RenderBindings.h"
#include "Runtime/Mono/UnhandledExceptionBindings.h"
#include "Runtime/Mono/ComputeBufferUseBindings.h"

namespace {

bool gTravikInitialized = false;

// A scene read on the loading thread binds its behaviours to their scripts there, making their instances
// and the managed values of their fields: the thread joins the runtime when it wakes (once; the runtime
// lets it go when the thread ends).
void AttachLoadingThread() {
  if (gTravikInitialized) ScriptingThreadAttach(ScriptingDomainGet());
}

}  // namespace

void AddEngineInternalCalls() {
#define ORVEX_SCRIPTING_BINDING(name, function) ScriptingAddInternalCall(name, reinterpret_cast<const void*>(function));
#include "Runtime/Mono/ScriptingBindings.inc"
#undef ORVEX_SCRIPTING_BINDING
}

bool InitializeTravik(const char* managedFolder, const char* dataFolder, int argc, const char* const* argv) {
  AddEngineInternalCalls();
  travik_set_commandline_arguments(argc, argv, nullptr);
  travik_set_config_dir(managedFolder);
  travik_set_data_dir(dataFolder);
  travik_init("Travik Root Domain");
  ConnectObjectModelToScripting();
  ConnectDirectorToScripting();
  GetGlobalCallbacks().PreloadThreadWakeCallbacks.Register(&AttachLoadingThread);
  ConnectAdvertisingIdentifierToScripting();
  ConnectPlatformInterfaceToScripting();
  gTravikInitialized = true;
  return true;
}

void CleanupTravik() {
  if (!gTravikInitialized) return;
  SetLogPreprocessHook(nullptr);
  GetGlobalCallbacks().PreloadThreadWakeCallbacks.Unregister(&AttachLoadingThread);
  DisconnectObjectModelFromScripting();
  DisconnectDirectorFromScripting();
  DisconnectAdvertisingIdentifierFromScripting();
  DisconnectPlatformInterfaceFromScripting();
  travik_shutdown(nullptr);
  gTravikInitialized = false;
}

bool IsTravikInitialized() { return gTravikInitialized; }
