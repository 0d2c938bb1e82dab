/*
 * Gives the shell tests a small running engine, a Python web server and ways to run Python
 * scripts. A ShellWorld starts the managed runtime once per process, then sets up managers,
 * configuration and clean singletons for each test, and its destructor takes them down in a fixed
 * order. Tests drive coroutines through RunFrame and RunUntil, which advance the frame clock and
 * the delayed calls. A ShellServer lives in a child process: it reports its port through a pipe
 * and is told to stop by the closing of its input.
 */
#include "ShellTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>
#include <cstdio>

#include "BuildPaths.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"
#include "TravikApi.h"
#include "tests/Objects/ObjectTestHelpers.h"
#include "utils/StringUtils.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace shell_test {

namespace {

// Reset when a world is built and destroyed in this order when it ends. A singleton that a test
// uses must be listed, or its static instance carries over into the next test.
const char* const kSingletons[] = {"SaveManager", "ServerConfig",     "ServerSettings",  "PlistStore",
                                   "XmlHelper",   "AnalyticsManager", "AnalyticsEnabler", "DebugSettings"};

// The class is initialized and its static constructor run first, so that a later first use cannot
// overwrite what the caller stores. The cast is unchecked: Statics must be the layout of this very
// class.
template <class Statics>
Statics* StaticsOf(TravikClass* klass) {
  travik::vm::Class::Init(klass);
  travik::vm::Runtime::RunStaticConstructor(klass);
  return static_cast<Statics*>(klass->staticFields);
}

// The instance is a static of the generic base class, and each closed form of that base has its
// own copy. The parent is therefore the class to look at.
TravikClass* SingletonOf(const char* className) {
  TravikClass* klass = GameClass("Game.Shell", className);
  return klass != nullptr ? klass->parent : nullptr;
}

const MethodInfo* InstanceGetter(const char* className) {
  TravikClass* closed = SingletonOf(className);
  travik::vm::Class::Init(closed);
  return travik::vm::Class::GetMethodFromName(closed, "get_Instance", 0);
}

}  // namespace

// Gives null when the Game assembly is not loaded.
TravikClass* GameClass(const char* namespaceName, const char* name) {
  const TravikAssemblyDefinition* game = travik_domain_assembly_open(ScriptingDomainGet(), "Game");
  if (game == nullptr) return nullptr;
  return ScriptingClassFromName(travik_assembly_get_image(game), namespaceName, name);
}

TravikString* Text(const std::string& utf8) { return travik::vm::String::NewLen(utf8.data(), static_cast<uint32_t>(utf8.size())); }

// A null string gets a text of its own, so a failed comparison tells it from an empty one.
std::string Utf8(TravikString* text) {
  if (text == nullptr) return "<null>";
  return travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(text), static_cast<size_t>(text->length));
}

Dict* NewDictionary() {
  auto* dictionary = reinterpret_cast<Dict*>(travik::vm::Object::New(GameClass("Game.Shell", "PlistDictionary")));
  Game_Shell_PlistDictionary_ctor(dictionary, nullptr);
  return dictionary;
}

ShellWorld::ShellWorld() {
  // The runtime starts once per process and later worlds reuse it. Managed statics thus survive
  // from test to test, which is why they are cleared below.
  static const bool started = [] {
    static const char* const argv[] = {"shell_tests"};
    return InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, argv);
  }();
  EXPECT_TRUE(started);
  if (GetMessageHandlerTable() == nullptr) GameObject::InitializeMessageIdentifiers();
  GetFrameClock() = FrameClock();
  // Another fixture may have made these managers already. The flag makes the destructor destroy
  // only those made here.
  if (gBehaviourManager == nullptr) {
    CreateBehaviourManagers();
    m_OwnsBehaviourManagers = true;
  }
  m_Calls = static_cast<DelayedCallManager*>(ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotDelayedCallManager, m_Calls);
  m_Manager = NewRegisteredObject<MonoManager>();
  for (const char* name : {"OrvexEngine.dll", "Game.dll"}) m_Manager->m_AssemblyNames.push_back(EngineString(name));
  m_Manager->AfterLoad(0);
  // Set before any singleton is created, so the files they write land in this world's own folder.
  SetDocumentsPath(m_Folder.Path().c_str());

  TravikClass* configClass = GameClass("Game.Shell", "AppConfig");
  m_Config = reinterpret_cast<Game_Shell_AppConfig_o*>(travik::vm::Object::New(configClass));
  System_Object_ctor(reinterpret_cast<TravikObject*>(m_Config), nullptr);
  m_Config->Version = Text("1.2");
  // A placeholder for tests that never choose a server variant; it does not point at the test
  // server.
  m_Config->ServerHost = Text("127.0.0.1:9/none");
  m_Config->ServerDocument = Text("document.plist");
  // No AppManager object is made. The static configuration is all that is set up of it.
  StaticsOf<Game_Shell_AppManager_StaticFields>(GameClass("Game.Shell", "AppManager"))->s_Config = m_Config;
  // Every singleton and event starts afresh.
  for (const char* name : kSingletons) {
    auto* statics = StaticsOf<Game_Shell_Singleton_1_System_Object_StaticFields>(SingletonOf(name));
    statics->s_Instance = nullptr;
    statics->s_Quitting = false;
  }
  StaticsOf<Game_Shell_PlistStore_StaticFields>(GameClass("Game.Shell", "PlistStore"))->s_Updated = nullptr;
  StaticsOf<Game_Shell_ServerConfig_StaticFields>(GameClass("Game.Shell", "ServerConfig"))->s_Loaded = nullptr;
  // The analytics facade logs the events the tests look for.
  reinterpret_cast<Game_Shell_DebugSettings_o*>(InstanceOf("DebugSettings"))->LogAnalytics = true;
}

ShellWorld::~ShellWorld() {
  // The singletons go first, while the delayed calls, the managers and the configuration they may
  // use still exist.
  for (const char* name : kSingletons) DestroyInstance(name);
  // The downloads' coroutine records outlive their owners until the collector finalizes the handles
  // that StartCoroutine returned, and each release reaches the main thread's queue.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Each round collects, handles the releases that reached the main thread, and yields so that
  // other threads can get on. After 30 seconds the teardown goes on even if records are left.
  while (GetLiveCoroutineCount() != 0 && std::chrono::steady_clock::now() < deadline) {
    travik_gc_collect();
    if (MainThreadMessageQueue* queue = GetMainThreadMessageQueue()) ProcessMainThreadMessages(*queue);
    std::this_thread::yield();
  }
  // The script assets the engine made for every game class a test added as a component (the singletons
  // and the facades and plug-in stand-ins they bring).
  if (const TravikAssemblyDefinition* game = travik_domain_assembly_open(ScriptingDomainGet(), "Game")) {
    const TravikImage* image = travik_assembly_get_image(game);
    // The first call, with no buffer, only returns the number of classes; the second fills the
    // array.
    std::vector<TravikClass*> classes(travik_image_get_classes(image, nullptr, 0));
    travik_image_get_classes(image, classes.data(), static_cast<uint32_t>(classes.size()));
    for (TravikClass* klass : classes)
      while (MonoScript* made = FindMonoScriptForClass(klass)) DestroySingleObject(made);
  }
  StaticsOf<Game_Shell_AppManager_StaticFields>(GameClass("Game.Shell", "AppManager"))->s_Config = nullptr;
  SetDocumentsPath("");
  // Destroyed only after the singletons and their coroutines are gone, since those may still have
  // calls waiting here.
  DestroySingleObject(m_Calls);
  SetManagerInContext(kManagerSlotDelayedCallManager, nullptr);
  DestroySingleObject(m_Manager);
  CleanupCoreScriptingClasses();
  if (m_OwnsBehaviourManagers) DestroyBehaviourManagers();
  GetFrameClock() = FrameClock();
}

TravikObject* ShellWorld::InstanceOf(const char* className) {
  // One compiled getter serves all the singletons. The method description passed with it tells
  // which closed class, and so which instance, is meant.
  return Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, InstanceGetter(className));
}

// Does nothing if the singleton was never created, so the destructor can run through the whole
// list.
void ShellWorld::DestroyInstance(const char* className) {
  auto* statics = StaticsOf<Game_Shell_Singleton_1_System_Object_StaticFields>(SingletonOf(className));
  if (statics->s_Instance == nullptr) return;
  auto* component = reinterpret_cast<OrvexEngine_Component_o*>(statics->s_Instance);
  // Cleared before the check below, so even an instance whose native object is already gone is
  // forgotten and the next InstanceOf starts anew.
  statics->s_Instance = nullptr;
  if (!OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(component), nullptr)) return;
  auto* holder = OrvexEngine_Component_get_gameObject(component, nullptr);
  // The whole game object is destroyed, not just the component, so whatever was added beside it
  // goes too.
  if (GameObject* native = PPtr<GameObject>(OrvexEngine_Object_GetInstanceID(reinterpret_cast<OrvexEngine_Object_o*>(holder), nullptr)).Get())
    DestroyObjectImmediate(native, true);
}

// Each call moves the clock by a sixtieth of a second however long it really took, so 60 calls
// make one second of frame time. The clock moves first, so the delayed calls see the new frame.
void ShellWorld::RunFrame() {
  FrameClock& clock = GetFrameClock();
  clock.frameCount++;
  clock.frameTime += 1.0 / 60.0;
  m_Calls->Update(kDelayedCallEarlyFrame);
  m_Calls->Update(kDelayedCallFrame);
  m_Calls->Update(kDelayedCallEndOfFrame);
}

// The limit is 60 seconds of real time, not frame time, because the transfers run in real time. A
// condition that already holds returns true without running a frame.
bool ShellWorld::RunUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    RunFrame();
    // The transfer runs on the web request's own threads; a frame of the player loop gives them room.
    std::this_thread::yield();
  }
  return true;
}

std::string RunPeer(const std::vector<std::string>& arguments, int* status, const std::string& input) {
  return RunPython(build_paths::kShellPeer, arguments, status, input);
}

std::string RunPython(const std::string& script, const std::vector<std::string>& arguments, int* status, const std::string& input) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::abort();
  // The pointers handed to execv point into these strings, so the vector must stay unchanged from
  // then on.
  std::vector<std::string> args = {build_paths::kPython, "-B", script};
  for (const std::string& a : arguments) args.push_back(a);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // The child drops its copy of the writing end; otherwise its own input would never come to an
    // end.
    close(in[1]);
    close(out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. The caller then gets status 127, and _exit skips the test
    // program's exit handlers in the child.
    _exit(127);
  }
  close(in[0]);
  // While the parent held this end open, the read loop below would never see the end of the
  // output.
  close(out[1]);
  if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  close(in[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  int raw = 0;
  // Collects the child. The status becomes its exit code, or -1 if it did not exit normally, for
  // example when a signal ended it.
  waitpid(pid, &raw, 0);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// Returns only once the child has written its first line, so the port is known before a test asks
// for a host.
ShellServer::ShellServer() {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::abort();
  m_Pid = fork();
  if (m_Pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(build_paths::kPython, build_paths::kPython, "-B", build_paths::kShellServer, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // Kept open for the server's whole life; closing it is the signal to stop.
  m_Input = in[1];
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  // The line is the port in decimal. If the child ended without writing, the line is empty and the
  // port becomes 0.
  m_Port = std::atoi(line.c_str());
}

ShellServer::~ShellServer() {
  // Must come before the wait, which relies on the server exiting when its input ends.
  close(m_Input);
  int status = 0;
  waitpid(m_Pid, &status, 0);
}

// Gives the server's own count for the variant, or -1 if no answer could be read, which keeps a
// failure apart from a true 0. Each call starts a Python process, so a RunUntil condition that
// uses it makes frames slow.
int ShellServer::Requests(const std::string& variant) const {
  // A plain blocking request of our own, apart from the engine's web request.
  const std::string command = std::string(build_paths::kPython) +
                              " -c \"import urllib.request,sys;sys.stdout.write(urllib.request.urlopen('http://127.0.0.1:" +
                              std::to_string(m_Port) + "/count/" + variant + "').read().decode())\"";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  // Zeroed, and one byte is held back from the read, so the text is terminated when atoi gets it.
  char buffer[64] = {};
  const size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  return got > 0 ? std::atoi(buffer) : -1;
}

}  // namespace shell_test
