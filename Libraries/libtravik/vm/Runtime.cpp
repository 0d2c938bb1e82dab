/*
 * Brings the runtime up and down in a fixed order and keeps the process-wide settings that both
 * phases and the query methods read. Init builds in layers, each needing the one before it:
 * collector, metadata, core class table, then the domain and its objects, which are created from
 * classes in that table. The settings live in one record, which also holds the slot number through
 * which each thread finds its own last-error value. Folders given by the host must be set before
 * Init, because Init asks for the data folder to load the metadata.
 */
#include "vm/Runtime.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gc/GarbageCollector.h"
#include "os/Environment.h"
#include "os/NativeLibraries.h"
#include "os/Thread.h"
#include "utils/Memory.h"
#include "utils/PathUtils.h"
#include "utils/StartupCallbacks.h"
#include "utils/StringUtils.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Domain.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/StackTrace.h"
#include "vm/Thread.h"
#include "vm/ThreadPool.h"

namespace travik {
namespace vm {

// The one table of core library classes, empty until Init fills it. An entry can stay null, so
// Init tests each class it takes from here before using it.
CoreClassTable g_CoreClasses;

namespace {

// Settings outlive a Shutdown, which resets only the initialized flag.
struct Settings {
  std::string dataDir;
  std::string configDir;
  int commandLineCount = 0;
  // Borrowed, not copied: the caller's array and its strings must stay valid for as long as
  // anything may ask for the command line.
  const char* const* commandLine = nullptr;
  bool initialized = false;
  // Minus one means no slot has been registered yet; the last-error accessors test for this, so
  // they can be called before Init.
  int32_t lastErrorSlot = -1;
  char* friendlyName = nullptr;
};
// Allocated on first use and never deleted, so setters may run before Init and code running at
// process exit still finds the record intact.
Settings& TheSettings() {
  static Settings* const settings = new Settings();
  return *settings;
}

// Ends the process with exit code 1. Because it never returns, callers go on to use the value they
// just tested without a further branch.
[[noreturn]] void FatalStartup(const std::string& reason) {
  std::fprintf(stderr, "Travik: the runtime cannot start: %s\n", reason.c_str());
  std::fflush(stderr);
  std::exit(1);
}

// Needs the metadata cache to be loaded, since both the assembly and its classes are found through
// it. A missing core library is fatal here, whereas a single missing class only leaves its slot
// null.
void LookUpCoreClasses() {
  // Starts from an empty table so that no pointer from an earlier fill remains if a look-up below
  // finds nothing.
  g_CoreClasses = CoreClassTable();
  const TravikAssemblyDefinition* corlib = Assembly::Load("mscorlib.dll");
  if (corlib == nullptr) FatalStartup("the metadata holds no assembly \"mscorlib.dll\"");
  const TravikImage* image = Assembly::GetImage(corlib);
  g_CoreClasses.corlib = image;
  struct Entry {
    TravikClass** slot;
    const char* namespaceName;
    const char* name;
  };
  CoreClassTable& t = g_CoreClasses;
  // Each entry pairs the address of a table field with the name to look up, so the loop below
  // writes straight into the table. Generic classes use their metadata names, where the backtick
  // and digit give the number of type parameters: "IList`1" is IList<T>.
  const Entry entries[] = {
      {&t.objectClass, "System", "Object"}, {&t.voidClass, "System", "Void"}, {&t.booleanClass, "System", "Boolean"},
      {&t.byteClass, "System", "Byte"}, {&t.sbyteClass, "System", "SByte"}, {&t.int16Class, "System", "Int16"},
      {&t.uint16Class, "System", "UInt16"}, {&t.int32Class, "System", "Int32"}, {&t.uint32Class, "System", "UInt32"},
      {&t.uintptrClass, "System", "UIntPtr"}, {&t.intptrClass, "System", "IntPtr"}, {&t.int64Class, "System", "Int64"},
      {&t.uint64Class, "System", "UInt64"}, {&t.singleClass, "System", "Single"}, {&t.doubleClass, "System", "Double"},
      {&t.charClass, "System", "Char"}, {&t.stringClass, "System", "String"}, {&t.enumClass, "System", "Enum"},
      {&t.arrayClass, "System", "Array"}, {&t.delegateClass, "System", "Delegate"},
      {&t.multicastDelegateClass, "System", "MulticastDelegate"},
      {&t.asyncResultClass, "System.Runtime.Remoting.Messaging", "AsyncResult"},
      {&t.asyncCallClass, "System", "MonoAsyncCall"}, {&t.manualResetEventClass, "System.Threading", "ManualResetEvent"},
      {&t.typeClass, "System", "Type"}, {&t.monoTypeClass, "System", "MonoType"},
      {&t.threadClass, "System.Threading", "Thread"}, {&t.appDomainClass, "System", "AppDomain"},
      {&t.appDomainSetupClass, "System", "AppDomainSetup"}, {&t.fieldInfoClass, "System.Reflection", "FieldInfo"},
      {&t.methodInfoClass, "System.Reflection", "MethodInfo"}, {&t.propertyInfoClass, "System.Reflection", "PropertyInfo"},
      {&t.eventInfoClass, "System.Reflection", "EventInfo"}, {&t.monoEventInfoClass, "System.Reflection", "MonoEventInfo"},
      {&t.stringBuilderClass, "System.Text", "StringBuilder"}, {&t.stackFrameClass, "System.Diagnostics", "StackFrame"},
      {&t.stackTraceClass, "System.Diagnostics", "StackTrace"}, {&t.typedReferenceClass, "System", "TypedReference"},
      {&t.genericIListClass, "System.Collections.Generic", "IList`1"},
      {&t.genericICollectionClass, "System.Collections.Generic", "ICollection`1"},
      {&t.genericIEnumerableClass, "System.Collections.Generic", "IEnumerable`1"},
      {&t.nullableClass, "System", "Nullable`1"}, {&t.versionClass, "System", "Version"},
      {&t.cultureInfoClass, "System.Globalization", "CultureInfo"}, {&t.assemblyClass, "System.Reflection", "Assembly"},
      {&t.assemblyNameClass, "System.Reflection", "AssemblyName"}, {&t.enumInfoClass, "System", "MonoEnumInfo"},
      {&t.monoFieldClass, "System.Reflection", "MonoField"}, {&t.monoMethodClass, "System.Reflection", "MonoMethod"},
      {&t.monoMethodInfoClass, "System.Reflection", "MonoMethodInfo"},
      {&t.monoPropertyInfoClass, "System.Reflection", "MonoPropertyInfo"},
      {&t.parameterInfoClass, "System.Reflection", "ParameterInfo"}, {&t.moduleClass, "System.Reflection", "Module"},
      {&t.unmanagedMarshalClass, "System.Reflection.Emit", "UnmanagedMarshal"},
      {&t.pointerClass, "System.Reflection", "Pointer"}, {&t.exceptionClass, "System", "Exception"},
      {&t.systemExceptionClass, "System", "SystemException"}, {&t.argumentExceptionClass, "System", "ArgumentException"},
      {&t.marshalByRefObjectClass, "System", "MarshalByRefObject"}, {&t.comObjectClass, "System", "__TravikComObject"},
      {&t.waitHandleClass, "System.Threading", "WaitHandle"},
      {&t.safeHandleClass, "System.Runtime.InteropServices", "SafeHandle"},
      {&t.sortKeyClass, "System.Globalization", "SortKey"}, {&t.dbNullClass, "System", "DBNull"},
      {&t.errorWrapperClass, "System.Runtime.InteropServices", "ErrorWrapper"},
      {&t.missingClass, "System.Reflection", "Missing"},
      {&t.customAttributeDataClass, "System.Reflection", "CustomAttributeData"},
      {&t.valueTypeClass, "System", "ValueType"},
  };
  // Adding or dropping an entry without changing this number stops the build: a 69th class fails
  // here until the 68 is raised too.
  static_assert(sizeof(entries) / sizeof(entries[0]) == 68, "start-up looks up 68 core classes");
  for (const Entry& entry : entries) *entry.slot = Class::FromName(image, entry.namespaceName, entry.name);
}

}  // namespace

void Runtime::Init(const char* domainName, const char*) {
  Settings& settings = TheSettings();
  os::Thread::GetCurrentThread();
  utils::StartupCallbacks::RunAll();
  // The collector first: the metadata cache keeps its literal table in collector memory.
  gc::GarbageCollector::Initialize();
  // Comes before the metadata and the classes, so the reflection caches exist by the time anything
  // can ask for a reflection object.
  Reflection::Initialize();
  std::string error;
  if (!MetadataCache::Initialize(GetDataDir(), &error)) FatalStartup(error);
  Thread::InitializeThreading();

  // From here on the class table is usable; the string class is set up first, ahead of the
  // domain's own objects and its name.
  LookUpCoreClasses();
  if (g_CoreClasses.stringClass != nullptr) Class::Init(g_CoreClasses.stringClass);

  TravikDomain* domain = Domain::GetCurrent();
  // The main thread is attached before the first managed objects are created for the domain below.
  Thread::Attach(domain);
  if (g_CoreClasses.appDomainSetupClass != nullptr) domain->setupObject = Object::NewInternal(g_CoreClasses.appDomainSetupClass);
  if (g_CoreClasses.appDomainClass != nullptr) {
    domain->domainObject = Object::NewInternal(g_CoreClasses.appDomainClass);
    // The native-domain field is the AppDomain's second pointer-size word after the header.
    reinterpret_cast<void**>(Object::Unbox(domain->domainObject))[1] = domain;
  }
  domain->domainId = 1;
  // Held in the settings too: the domain record lies in collector memory, which leak checkers do not
  // look into.
  settings.friendlyName = GetFriendlyDomainName(domainName != nullptr ? domainName : "");
  domain->friendlyName = settings.friendlyName;

  // The test keeps one slot for the whole process: once a number is stored here, it is reused
  // rather than registered again.
  if (settings.lastErrorSlot < 0) settings.lastErrorSlot = Thread::RegisterThreadStaticBlock(sizeof(int32_t));
  gc::GarbageCollector::InitializeFinalizer();

  os::Environment::SetVariable("MONO_REFLECTION_SERIALIZER", "yes");
  os::Environment::SetVariable("MONO_XMLSERIALIZER_THS", "no");

  TravikObject* context = Domain::CreateDefaultContext(domain);
  Domain::SetCurrentContext(context);
  ThreadPool::Initialize();
  // Set last, so IsInitialized answers true only after every step above has completed.
  settings.initialized = true;
}

void Runtime::Shutdown() {
  // The polling thread first: it sleeps in poll, where the other threads' stop request cannot reach it.
  ThreadPool::Shutdown();
  // Stopping the other threads precedes closing the native libraries, since a thread still
  // executing a library's code could not continue once that code was unloaded.
  Thread::StopOtherThreadsAtShutdown();
  os::NativeLibraries::CloseAll();
  gc::GarbageCollector::UninitializeFinalizers();
  Thread::UninitializeThreading();
  Image::ClearCachedResourceData();
  // Cleared at the very end, so IsInitialized still answers true while the steps above run.
  TheSettings().initialized = false;
}

bool Runtime::IsInitialized() { return TheSettings().initialized; }

// Null and the empty string mean the same: no folder is set, and the getter goes back to its
// default.
void Runtime::SetDataDir(const char* path) { TheSettings().dataDir = path != nullptr ? path : ""; }
void Runtime::SetConfigDir(const char* path) { TheSettings().configDir = path != nullptr ? path : ""; }

// Tries three sources in turn. A folder that was set wins; otherwise an executable at
// "/opt/game/run" gives "/opt/game/Data"; the command line is consulted only when the executable's
// path is unknown.
std::string Runtime::GetDataDir() {
  Settings& settings = TheSettings();
  if (!settings.dataDir.empty()) return settings.dataDir;
  const std::string executable = os::Path::GetExecutablePath();
  if (!executable.empty()) return utils::PathUtils::Combine(utils::PathUtils::DirectoryName(executable), "Data");
  // Worked out once, on the first call that gets this far, and kept: a command line set later does
  // not change it. With no arguments the result is an empty string.
  static const std::string fromArgument =
      settings.commandLineCount > 0 ? utils::PathUtils::DirectoryName(settings.commandLine[0]) : std::string();
  return fromArgument;
}

// The default follows the data folder at the time of each call, so setting another data folder
// also moves this one unless a configuration folder was set.
std::string Runtime::GetConfigDir() {
  const Settings& settings = TheSettings();
  return !settings.configDir.empty() ? settings.configDir : utils::PathUtils::Combine(GetDataDir(), "etc");
}

// "/opt/game/Main.exe" gives "Main.exe", a name without a slash is copied whole, and one ending in
// a slash gives an empty string. The name must not be null.
char* Runtime::GetFriendlyDomainName(const char* name) {
  const char* slash = strrchr(name, '/');
  return utils::StringUtils::StringDuplicate(slash != nullptr ? slash + 1 : name);
}

void Runtime::SetCommandLine(int count, const char* const* vector) {
  TheSettings().commandLineCount = count;
  TheSettings().commandLine = vector;
}

const char* const* Runtime::GetCommandLine() { return TheSettings().commandLine; }
int Runtime::GetCommandLineCount() { return TheSettings().commandLineCount; }

// The value is kept per thread, so one thread's failing call does not overwrite the error another
// has yet to read. A thread the runtime does not know has no storage for it and reads 0.
int32_t Runtime::GetLastError() {
  const int32_t slot = TheSettings().lastErrorSlot;
  if (slot < 0 || Thread::Current() == nullptr) return 0;
  return *static_cast<int32_t*>(Thread::GetThreadStaticData(slot));
}

// Without a slot or an attached thread the value is dropped silently, and a later read on that
// thread does not bring it back.
void Runtime::SetLastError(int32_t error) {
  const int32_t slot = TheSettings().lastErrorSlot;
  if (slot < 0 || Thread::Current() == nullptr) return;
  *static_cast<int32_t*>(Thread::GetThreadStaticData(slot)) = error;
}

}  // namespace vm
}  // namespace travik
