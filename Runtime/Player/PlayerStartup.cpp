#include "Runtime/Player/PlayerStartup.h"

#include <cstdlib>
#include <iterator>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/SkinMatrixJob.h"
#include "Runtime/Audio/AnimationModuleStartup.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/HardwareInfoReporter.h"
#include "Runtime/Files/Archives/ArchiveFileSystem.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Jobs/BackgroundWorkers.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/NumberFormatting.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Player/NativePlugins.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/SceneManager.h"
#include "Runtime/Player/UserAuthorizationDialog.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/ManagerTable.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/ShaderGlobals.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

}  // namespace

namespace {
// A pending user-authorization request shows its dialog, which alone hears the GUI meanwhile.
MonoBehaviour* UserAuthorizationDialogBehaviour() {
  return dynamic_cast<MonoBehaviour*>(GetUserAuthorizationDialog(GetUserAuthorizationDialogState()));
}
}  // namespace

namespace {
bool gRuntimeInitialized = false;
bool gEngineGraphicsInitialized = false;
bool gClassesRegistered = false;
bool gGiveChanceToAttachDebugger = false;
bool gShowsWindow = false;
// The job system the graphics start-up made, which the player's clean-up stops; one made by someone else
// (a test's) is theirs to stop.
bool gOwnsJobSystem = false;
ScreenManagerFactory gScreenManagerFactory = nullptr;

// A pause must not make the clock jump when the player resumes.
void ResyncTimeAfterPause() {
  if (TimeManager* time = GetTimeManagerPtr()) time->OnPlayerPauseChanged();
}

bool IsDontSave(const Object& object) { return (object.GetHideFlags() & kHideFlagDontSave) != 0; }

enum class DeleteFilter { kNone, kKeepManagers, kKeepManagersAndDontSave };

void DestroyAllOfType(int classID, DeleteFilter filter) {
  dynamic_array<Object*> objects(kMemTempAlloc);
  Object::FindObjectsOfType(classID, objects, false);
  // Destroying one object may destroy others of the list (a component the mesh it owns): each is looked
  // up again by its ID rather than trusted as a pointer.
  dynamic_array<int32_t> ids(kMemTempAlloc);
  for (Object* object : objects) ids.push_back(object->GetInstanceID());
  for (int32_t id : ids) {
    Object* object = LookupObjectInMemory(id);
    if (object == nullptr) continue;
    if (filter != DeleteFilter::kNone && IsDerivedFrom(object->GetClassID(), kClassIDGameManager)) continue;
    if (filter == DeleteFilter::kKeepManagersAndDontSave && IsDontSave(*object)) continue;
    DestroySingleObject(object);
  }
}

void DestroyGameObjects(bool includeDontSave) {
  dynamic_array<Object*> objects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDGameObject, objects, false);
  dynamic_array<int32_t> ids(kMemTempAlloc);
  for (Object* object : objects) ids.push_back(object->GetInstanceID());
  // A game object destroys its children with it, so later IDs of the list may be gone already.
  for (int32_t id : ids) {
    Object* object = LookupObjectInMemory(id);
    if (object == nullptr || object->IsPersistent()) continue;
    if (!includeDontSave && IsDontSave(*object)) continue;
    DestroyObjectImmediate(object, false);
  }
}
}  // namespace

void SetPlayerShowsWindow(bool shown) { gShowsWindow = shown; }

const char* GetEngineVersionText() { return gShowsWindow ? "5.3.5z7" : "5.3.5z7 (headless)"; }

void RuntimeInitialize() {
  if (gRuntimeInitialized) return;
  gRuntimeInitialized = true;
  Thread::SetMainThread();
  RunStaticInitializers();
}

void RuntimeCleanup() {
  if (!gRuntimeInitialized) return;
  gRuntimeInitialized = false;
  CleanupStaticInitializers();
  GetFileSystem().SetCurrentDirectory("");
}

void SetScreenManagerFactory(ScreenManagerFactory factory) { gScreenManagerFactory = factory; }

// The screen manager keeps no pause-sensitive values yet, and this platform's resume step is empty.
void EnablePlayerPauseClockResync() { SetPlayerPauseHooks({&ResyncTimeAfterPause, nullptr, nullptr, nullptr}); }

void SetDefaultResourcePaths(const char* applicationFolder) {
  PersistentManager& persistent = GetPersistentManager();
  const EngineString builtin = EngineString(applicationFolder) + "/Data/orvex default resources";
  persistent.SetPathRemap("library/orvex default resources", builtin.c_str());
  persistent.SetPathRemap("resources/orvex_builtin_extra", "Resources/orvex_builtin_extra");
}

// The device's events reach the engine's listeners and the plug-ins through the plug-in registry, and
// the plug-ins' render events reach the device through its plug-in rendering brackets. The reload hooks
// in the same record belong to the textures, which install them with their class.
void ConnectGraphicsDeviceToPlugins() {
  GfxDevicePlayerHooks deviceHooks = GetGfxDevicePlayerHooks();
  deviceHooks.dispatchDeviceEvent = &DispatchGraphicsDeviceEvent;
  deviceHooks.issuePluginRenderEvent = &IssuePluginRenderEvent;
  SetGfxDevicePlayerHooks(deviceHooks);
}

namespace {

// The animation module publishes the animation subsystem's interface object and its skin-matrix
// computation, which the skinned mesh renderer's jobs run.
void RegisterAnimationModuleWithInterface() {
  SetAnimationModuleFactory({&animation::CreateAnimationModuleInterface, &CalculateAnimatorSkinMatrices});
  RegisterAnimationModule();
}

}  // namespace

const ModuleRegistrationFunction* GetEngineModuleRegistrations(int32_t* count) {
  // The property binding cache's start-up runs after the modules' and before any class initialises, so
  // the classes' custom bindings find it.
  static constexpr ModuleRegistrationFunction kModuleRegistrations[] = {
      &RegisterAnimationModuleWithInterface, &RegisterAudioModule, &RegisterPhysicsModule, &RegisterPhysics2DModuleCallbacks,
      &animation::RegisterAnimationModuleCallbacks, &RegisterTextRenderingModuleCallbacks, &RegisterIMGUIModule,
      &RegisterParticlesModule,
      &RegisterGIModule};
  *count = static_cast<int32_t>(std::size(kModuleRegistrations));
  return kModuleRegistrations;
}

bool InitializeEngine() {
  Thread::SetMainThread();
  ConnectGraphicsDeviceToPlugins();
  InitializeBatchDelete();
  CreateAsyncReadManager();
  // Registration happens once per process; a second start-up in the same process reuses it.
  if (!gClassesRegistered) {
    RegisterEngineClassCallbacks();
    RegisterAllClasses();
    gClassesRegistered = true;
  }
  // The classes' initialise callbacks register their message handlers into the indexed messages.
  GameObject::InitializeMessageIdentifiers();
  InitializeManagerContext();
  // The optional modules fill their slots here, before any class initialises.
  int32_t moduleCount = 0;
  const ModuleRegistrationFunction* modules = GetEngineModuleRegistrations(&moduleCount);
  SetModuleRegistrationFunctions(modules, moduleCount);
  RunModuleStartupCallbacks();
  InitializeRuntimeSceneManager();
  EnablePlayerPauseClockResync();
  if (gScreenManagerFactory != nullptr) SetScreenManager(gScreenManagerFactory());
  InitializeAllClasses();
  GameObject::InitializeMessageHandlers();
  // The cloud services' handlers: downloads, flush timers, request polls and retry waits.
  GetPlayerLoopCallbacks().cloudWebServicesUpdate = &CloudWebServicesUpdateHook;
  SetGUISingleReceiverHook(&UserAuthorizationDialogBehaviour);
  return true;
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder) {
  gGiveChanceToAttachDebugger = std::getenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr;
  // The loading below finds its files through the folder it is handed; the current folder serves the
  // relative paths that reach the file system from elsewhere.
  GetFileSystem().SetCurrentDirectory(dataFolder);
  InitPersistentManager(dataFolder);
  SetDefaultResourcePaths(applicationFolder);
  // A data folder given apart from the application (the host's data option) carries its own built-in
  // resources when the application folder has none.
  const EngineString applicationBuiltins = EngineString(applicationFolder) + "/Data/orvex default resources";
  const EngineString dataBuiltins = EngineString(dataFolder) + "/orvex default resources";
  if (!FileExists(applicationBuiltins.c_str()) && FileExists(dataBuiltins.c_str())) {
    GetPersistentManager().SetPathRemap("library/orvex default resources", nullptr);
    GetPersistentManager().SetPathRemap("library/orvex default resources", dataBuiltins.c_str());
  }
  if (!InitializeEngine()) {
    ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
    return false;
  }
  const EngineString archive = EngineString(dataFolder) + "/data.orvex3d";
  MountPlayerDataArchive(GetFileSystem(), dataFolder, archive.c_str());
  const EngineString managers = EngineString(dataFolder) + "/globalgamemanagers";
  if (!FileExists(managers.c_str())) {
    ConsolePrintf("No GlobalGameManagers file was found, quitting player!\n");
    return false;
  }
  const EngineString error = LoadGameManagersNoGraphics("globalgamemanagers");
  if (!error.empty()) {
    ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
    return false;
  }
  GetGlobalCallbacks().PlayerInitNoGraphicsCallbacks.Invoke();
  return true;
}

bool InitializeEngineGraphics() {
  if (gEngineGraphicsInitialized) return true;
  ConsolePrintf("Initialize engine version: %s\n", GetEngineVersionText());
  PostInitializeAllClasses();
  InitializeBuiltinResources();
  // Every shader that cannot run draws with the error shader's runtime shader from here on.
  Shader::LoadErrorShader();
  gEngineGraphicsInitialized = true;
  GetGlobalCallbacks().EngineGraphicsInitializedCallbacks.Invoke();
  return true;
}

bool IsEngineGraphicsInitialized() { return gEngineGraphicsInitialized; }

namespace {
// The built-in shaders (the error shader, the clear shader) come from the built-in resource file.
Object* BuiltinShaderResource(int32_t classID, const char* name) {
  return GetBuiltinResourceTable().GetResource(classID, name);
}

// The shaders' built-in time values follow the time manager, when it is loaded.
double ShaderTimeSinceLevelLoad() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0;
}
float ShaderDeltaTime() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetDeltaTime() : 0.0f;
}
float ShaderSmoothDeltaTime() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetSmoothDeltaTime() : 0.0f;
}
}  // namespace

bool PlayerInitEngineGraphics() {
  // Culling, shadow set-up, sorting, animation, skinning and the canvases run their jobs on these workers,
  // one per processor the process may use but the main thread's.
  if (!IsJobSystemCreated()) {
    CreateJobSystem();
    gOwnsJobSystem = true;
  }
  InitGlobalMaximumLOD();
  SetShaderTimeSource({&ShaderTimeSinceLevelLoad, &ShaderDeltaTime, &ShaderSmoothDeltaTime});
  // The device exists by now: shaders read their time values from the first frame on.
  SetShaderTimeValues(-1);
  SetShaderResourceHooks({&BuiltinShaderResource});
  if (!InitializeEngineGraphics()) {
    ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
    return false;
  }
  // The null device supports everything, so no GPU refusal is possible yet.
  const EngineString error = LoadGameManagersGraphics("globalgamemanagers", "globalgamemanagers.assets", ~0u);
  if (!error.empty()) {
    ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
    return false;
  }
  // Missing global managers are not fatal, but without the delayed calls no script's Start ever runs
  // (every Start is queued there): a data folder that lacks them is reported once, here.
  if (ManagerClassID(kManagerSlotDelayedCallManager) != -1 && !IsManagerLoaded(kManagerSlotDelayedCallManager))
    ORVEX_LOG_ERROR(MissingManagerMessage(kManagerSlotDelayedCallManager).c_str());
  // The graphics settings and the collections they name are loaded: their variants are warmed up now,
  // before the first frame draws with them.
  if (GraphicsSettings* graphics = GetGraphicsSettingsPtr()) graphics->WarmUpPreloadedShaders();
  // The device and the settings are known: the hardware survey may report them.
  GetHardwareInfoReporter().Init();
  return true;
}

void LoadFirstScene() {
  RuntimeSceneManager& scenes = GetRuntimeSceneManager();
  scenes.SetActiveScene(scenes.CreateScene());
  scenes.ClearDontDestroyOnLoad();
  if (TimeManager* time = GetTimeManagerPtr()) time->ResetTime(true);
  const BuildSettings* build = GetBuildSettingsPtr();
  if (build == nullptr || build->scenes.empty()) return;
  SceneLoadNames names;
  names.path = build->scenes[0];
  names.levelFileName = "level0";
  names.sharedAssetsName = "sharedassets0.assets";
  names.buildIndex = 0;
  scenes.LoadScene(names, kLoadSceneFirst);
}

void SetPlayerFocus(bool focused) {
  const BuildSettings* build = GetBuildSettingsPtr();
  if (build == nullptr) return;
  // Data built by engines up to 2.6.1f3 never received focus messages; the decision holds for the process.
  static const bool sendFocus = static_cast<uint32_t>(build->GetIntVersion()) > VersionStringToNumber("2.6.1f3");
  if (!sendFocus) return;
  MessageData data;
  data.type = kMessageParamBool;
  data.intValue = focused ? 1 : 0;
  SendMessageToAllActiveGameObjects(Messages::kOnApplicationFocus, data);
}

bool SendQuitMessage(bool force) {
  if (!IsManagerLoaded(kManagerSlotPlayerSettings)) return true;
  InputManager* input = GetInputManagerPtr();
  if (input != nullptr) input->quitRequested = true;
  MessageData data;
  SendMessageToAllActiveGameObjects(Messages::kOnApplicationQuit, data);
  // A script handler that clears the flag cancels the quit.
  if (!force && input != nullptr && !input->quitRequested) return false;
  if (GameManager* network = GameManagerPtrByIndex(kManagerSlotNetworkManager)) network->NetworkOnApplicationQuit();
  if (GameManager* master = GameManagerPtrByIndex(kManagerSlotMasterServerInterface)) master->NetworkOnApplicationQuit();
  if (ScreenManager* screen = GetScreenManagerPtr()) {
    screen->SetShowCursor(true);
    screen->SetCursorInsideWindow(false);
    screen->SetCursorLockMode(0);
    screen->SetAllowCursorLock(false);
  }
  if (PreloadManager* preload = GetPreloadManagerPtr()) preload->Stop();
  return true;
}

bool PlayerCleanup(bool force) {
  SetPlayerPause(kPlayerPaused, false);
  if (!SendQuitMessage(force)) {
    SetPlayerPause(kPlayerRunning, false);
    return false;
  }
  GetGlobalCallbacks().PlayerQuitCallbacks.Invoke();
  GetHardwareInfoReporter().Shutdown();
  DestroyPreloadManager();
  CleanupEngine();
  if (HasPersistentManager()) CleanupPersistentManager();
  // After the engine: no job of its is queued or running any more. The background workers share the job
  // system's free lists, so they stop first.
  if (gOwnsJobSystem) {
    StopBackgroundWorkers();
    DestroyJobSystem();
    gOwnsJobSystem = false;
  }
  return true;
}

void DestroyAllObjects() {
  GetGlobalCallbacks().BeforeEngineCleanupCallbacks.Invoke();
  // Scene objects go as scripts see them go: each game object with its components and children through
  // the immediate destruction, so every component still finds its game object while it leaves. Objects
  // read from files wait for the plain deletions below; objects nobody saves get a second pass, after the
  // ones that may still reference them.
  DestroyGameObjects(/*includeDontSave=*/false);
  DestroyGameObjects(/*includeDontSave=*/true);
  if (TempRenderTexturePool* pool = GetTempRenderTexturePool()) pool->Clear();
  DestroyAllOfType(kClassIDObject, DeleteFilter::kKeepManagersAndDontSave);
  GetGlobalCallbacks().EngineCleanupCallbacks.Invoke();
  DestroyAllOfType(kClassIDObject, DeleteFilter::kKeepManagers);
  for (int slot = kManagerSlotCount - 1; slot >= 1; --slot) {
    Object* manager = ManagerPtrByIndex(slot);
    if (manager == nullptr) continue;
    DestroySingleObject(manager);
    SetManagerInContext(slot, nullptr);
  }
  DestroyAllOfType(kClassIDObject, DeleteFilter::kNone);
  ClearManagerContext();
}

void CleanupEngine() {
  DestroyAllObjects();
  // After the objects: a root transform leaves its scene's list when it is destroyed.
  CleanupRuntimeSceneManager();
  SetPlayerPauseHooks({});
  SetShaderTimeSource({});
  // Graphics shut-down: the shared default runtime shader outlives every shader object.
  CleanupShaders();
  SetShaderResourceHooks({});
  GetPlayerLoopCallbacks().cloudWebServicesUpdate = nullptr;
  SetGUISingleReceiverHook(nullptr);
  CleanupAllClasses();
  RunModuleCleanupCallbacks();
  gClassesRegistered = false;
  if (gEngineGraphicsInitialized) GetBuiltinResourceTable().UnloadAllResources();
  gEngineGraphicsInitialized = false;
  ShutdownBatchDelete();
  SetScreenManager(nullptr);
  UnmountPlayerDataArchive(GetFileSystem());
}
