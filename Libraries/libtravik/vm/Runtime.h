#pragma once
#include <cstdint>
#include <string>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Start-up and shutdown of the runtime, its settings, the entry points through which native code calls
// managed code, and static constructors.
//
// Entry points (Invoke, InvokeArray, ObjectInit, ObjectInitException, DelegateInvoke) never let a managed
// exception escape: it goes into the caller's exception slot (cleared first), or is dropped without one.
class Runtime {
 public:
  // Once per process, on the main thread; stops the process with a message when the metadata or the core
  // library cannot be loaded, since nothing can run without them.
  static void Init(const char* domainName, const char* runtimeVersion);
  static void Shutdown();
  static bool IsInitialized();

  static void SetDataDir(const char* path);
  static void SetConfigDir(const char* path);
  // The set folder, else the executable's folder joined with "Data".
  static std::string GetDataDir();
  static std::string GetConfigDir();
  static const char* GetFrameworkVersion() { return "2.0"; }
  // Newly allocated (free with the runtime's Memory::Free): the part after the last "/".
  static char* GetFriendlyDomainName(const char* name);
  static void SetCommandLine(int count, const char* const* vector);
  static const char* const* GetCommandLine();
  static int GetCommandLineCount();
  // The calling thread's last platform error as the class library reads it; 0 before start-up.
  static int32_t GetLastError();
  static void SetLastError(int32_t error);

  // Static constructors: each class's ".cctor" runs once per process; its own thread re-enters freely and
  // other threads wait for it. A constructor that throws becomes System.TypeInitializationException
  // ("The type initializer for '%s' threw an exception.", the thrown exception inside), and the class
  // stays failed: every later access raises that same exception again rather than using statics the
  // constructor left half set.
  static void RunStaticConstructor(TravikClass* klass);

  // The method, or System.ExecutionEngineException when it has no ahead-of-time code.
  static const MethodInfo* RaiseIfNoAotCode(const MethodInfo* method);
  // `args` as the invoker takes them; the result is boxed (null for void).
  static TravikObject* Invoke(const MethodInfo* method, void* instance, void** args, TravikException** exception);
  // Arguments as objects: boxed values (or null for a zeroed one), references; by-reference arguments are
  // written back into `objects`. A constructor with no instance constructs and returns a new object.
  static TravikObject* InvokeArray(const MethodInfo* method, void* instance, TravikObject** objects, int count,
                                   TravikException** exception);
  // Reflection's invoke: the managed array's elements as the argument objects, none for a null array.
  static TravikObject* InvokeWithArgumentArray(const MethodInfo* method, void* instance, TravikArray* args,
                                               TravikException** exception);
  static void ObjectInit(TravikObject* object);
  static void ObjectInitException(TravikObject* object, TravikException** exception);
  static TravikObject* DelegateInvoke(TravikObject* delegate, void** args, TravikException** exception);

  // Reports an exception nothing caught to the domain's "UnhandledException" handler, if one is set;
  // never raises, and neither ends the process nor rethrows.
  static void UnhandledException(TravikException* exception);
  static void InvokeUnhandledExceptionHandler(TravikObject* handler, TravikException* exception);
  static TravikObject* NewUnhandledExceptionEventArgs(TravikException* exception);

  static void MemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
};

}  // namespace vm
}  // namespace travik
