#pragma once
#include <cstdint>
#include <string>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Managed exceptions. Every standard exception is made afresh from the core library on each use (class
// looked up by name, parameterless constructor run, then the fields of the factory set) and raised as a
// TravikExceptionWrapper. Raise* never return; Get* return a new exception that the caller raises.
class Exception {
 public:
  // Records the calling thread's managed frames into the exception the first time it is raised (a
  // rethrow keeps the trace of the first raise), then throws the wrapper.
  [[noreturn]] static void Raise(TravikException* exception);
  // An exception of the named class with its parameterless constructor run; the message is set when
  // given. A constructor that throws propagates its own exception instead. Not raised.
  static TravikException* FromNameMsg(const TravikImage* image, const char* namespaceName, const char* name,
                                      const char* message);
  // From the core library.
  static TravikException* Get(const char* namespaceName, const char* name, const char* message);

  [[noreturn]] static void RaiseNullReferenceException();
  [[noreturn]] static void RaiseOutOfMemoryException();
  [[noreturn]] static void RaiseCOMException(int32_t hresult, const char* message);
  // Callers pass failing (negative) HRESULTs only.
  [[noreturn]] static void RaiseFromHResult(int32_t hresult);
  // A raise of one of the factories below.
  [[noreturn]] static void RaiseIndexOutOfRangeException();
  [[noreturn]] static void RaiseInvalidCastException(const char* message);
  // "Arithmetic operation resulted in an overflow."
  [[noreturn]] static void RaiseOverflowException();
  [[noreturn]] static void RaiseOverflowException(const char* message);
  [[noreturn]] static void RaiseDivideByZeroException();
  // `paramName` may be null; `message` may be null for the class's default text.
  [[noreturn]] static void RaiseArgumentException(const char* paramName, const char* message);
  [[noreturn]] static void RaiseArgumentNullException(const char* paramName);
  [[noreturn]] static void RaiseArgumentOutOfRangeException(const char* paramName);
  [[noreturn]] static void RaiseRankException(const char* message);
  [[noreturn]] static void RaiseFormatException(const char* message);
  [[noreturn]] static void RaiseInvalidOperationException(const char* message);
  [[noreturn]] static void RaiseMissingMethodException(const char* message);
  [[noreturn]] static void RaiseNotSupportedException(const char* message);
  [[noreturn]] static void RaiseExecutionEngineException(const char* message);
  [[noreturn]] static void RaiseMaxGenericNestingException();
  // System.NotSupportedException for an internal call this runtime does not provide: the message names
  // the native's source (from the runtime's top folder, without extension), its line, the class and
  // method, and the reason.
  [[noreturn]] static void RaiseUnsupportedInternalCall(const char* sourcePath, int line, const char* classAndMethod,
                                                        const char* reason);

  // "Unable to cast object of type 'From' to type 'To'." with the simple names; empty when either is null.
  static std::string FormatInvalidCastMessage(const TravikClass* from, const TravikClass* to);

  static TravikException* GetIndexOutOfRangeException();
  static TravikException* GetInvalidCastException(const char* message);
  static TravikException* GetArgumentException(const char* paramName, const char* message);
  static TravikException* GetArgumentNullException(const char* paramName);
  static TravikException* GetArgumentOutOfRangeException(const char* paramName);
  static TravikException* GetDivideByZeroException();
  static TravikException* GetRankException(const char* message);
  static TravikException* GetTypeInitializationException(const char* message, TravikException* inner);
  static TravikException* GetTypeLoadException();
  static TravikException* GetOverflowException(const char* message);
  static TravikException* GetFormatException(const char* message);
  static TravikException* GetSystemException();
  static TravikException* GetNotSupportedException(const char* message);
  static TravikException* GetArrayTypeMismatchException();
  static TravikException* GetEntryPointNotFoundException(const char* message);
  static TravikException* GetDllNotFoundException(const char* message);
  static TravikException* GetInvalidOperationException(const char* message);
  static TravikException* GetThreadInterruptedException();
  static TravikException* GetThreadAbortException();
  static TravikException* GetThreadStateException(const char* message);
  static TravikException* GetSynchronizationLockException(const char* message);
  static TravikException* GetMissingMethodException(const char* message);
  static TravikException* GetMarshalDirectiveException(const char* message);
  static TravikException* GetTargetException(const char* message);
  static TravikException* GetExecutionEngineException(const char* message);
  static TravikException* GetMaxGenericNestingException();

  // The message as UTF-8, empty for none: for logs and tests.
  static std::string GetMessageUtf8(const TravikException* exception);
};

}  // namespace vm
}  // namespace travik
