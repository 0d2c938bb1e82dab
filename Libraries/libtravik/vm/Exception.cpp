/*
 * Builds managed exception objects by class name and throws them as C++ exceptions. Creation
 * funnels through Create, which finds the class, allocates the object, runs its constructor and
 * then sets the message; the Get factories add fields of their own on top. Throwing funnels
 * through Raise, which records a stack trace once and throws a wrapper around the object. A class
 * that cannot be found ends the process instead of returning null, so the factories' callers need
 * no null check.
 */
#include "vm/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/StackTrace.h"
#include "vm/String.h"

namespace travik {
namespace vm {

namespace {

// Keeps a missing text apart from an empty one: null stays a null reference, while "" becomes a
// managed string of no characters.
TravikString* OptionalString(const char* text) { return text != nullptr ? String::New(text) : nullptr; }

// Element class of the trace array built in Raise. The lookup by name covers a raise that happens
// while the class table has no entry for it.
TravikClass* IntPtrClass() {
  if (g_CoreClasses.intptrClass != nullptr) return g_CoreClasses.intptrClass;
  return Class::FromName(Image::GetCorlib(), "System", "IntPtr");
}

// The core library used with the runtime has every class the factories name; one without them cannot
// carry a managed exception at all, and continuing would throw a wrapper with no object in it.
[[noreturn]] void MissingExceptionClass(const char* namespaceName, const char* name, const char* message) {
  // A null message is replaced with "" because passing null for %s is undefined.
  std::fprintf(stderr, "Travik: cannot raise %s.%s (\"%s\"): the core library has no such exception class\n",
               namespaceName, name, message != nullptr ? message : "");
  std::abort();
}

// Common path of FromNameMsg and Get. A null image and an unknown class name are treated alike:
// both abort the process, so the result always refers to an object of a class that was found.
TravikException* Create(const TravikImage* image, const char* namespaceName, const char* name, const char* message) {
  TravikClass* klass = image != nullptr ? Class::FromName(image, namespaceName, name) : nullptr;
  if (klass == nullptr) MissingExceptionClass(namespaceName, name, message);
  TravikException* exception = reinterpret_cast<TravikException*>(Object::New(klass));
  // The constructor runs through its invoker directly: an exception it throws travels on instead of the
  // one being made, as a managed `new` would behave.
  const MethodInfo* constructor = Class::GetMethodFromName(klass, ".ctor", 0);
  // A class with no parameterless constructor, or one without a method pointer or invoker, still
  // yields an object; its fields then stay as Object::New left them.
  if (constructor != nullptr && constructor->methodPointer != nullptr && constructor->invoker != nullptr)
    constructor->invoker(constructor->methodPointer, constructor, exception, nullptr, nullptr);
  // Must follow the constructor, so that the given text replaces one the constructor stored. A
  // null message keeps the constructor's text, whereas "" overwrites it with an empty one.
  if (message != nullptr) exception->message = String::New(message);
  return exception;
}

}  // namespace

// The exception must not be null, since its trace is read at once. The trace field doubles as the
// "already raised" mark: a rethrown object skips the capture and keeps the frames of its first
// raise.
void Exception::Raise(TravikException* exception) {
  if (exception->trace == nullptr) {
    const std::vector<const MethodInfo*>& frames = StackTrace::GetCurrentFrames();
    const int32_t count = static_cast<int32_t>(frames.size());
    // With no frames this asks for an array of length 0; storing that array still marks the trace
    // as recorded.
    TravikArray* trace = Array::New(IntPtrClass(), count);
    const MethodInfo** elements = static_cast<const MethodInfo**>(Array::GetFirstElementAddress(trace));
    // Stores the method pointers in reverse order of the frame list. With three frames, element 0
    // gets frames[2], element 1 gets frames[1] and element 2 gets frames[0]. The elements are raw
    // MethodInfo pointers held in pointer-sized slots.
    for (int32_t i = 0; i < count; ++i) elements[i] = frames[static_cast<size_t>(count - 1 - i)];
    exception->trace = trace;
  }
  // The wrapper is thrown by value and carries only the pointer, so native handlers must catch
  // TravikExceptionWrapper to reach the managed object.
  throw TravikExceptionWrapper{exception};
}

TravikException* Exception::FromNameMsg(const TravikImage* image, const char* namespaceName, const char* name,
                                        const char* message) {
  return Create(image, namespaceName, name, message);
}

// Falls back to Image::GetCorlib() while the class table has no core library recorded, so
// exceptions can be created before that entry is filled.
TravikException* Exception::Get(const char* namespaceName, const char* name, const char* message) {
  const TravikImage* corlib = g_CoreClasses.corlib != nullptr ? g_CoreClasses.corlib : Image::GetCorlib();
  return Create(corlib, namespaceName, name, message);
}

// The null message leaves whatever text the class's constructor set.
void Exception::RaiseNullReferenceException() { Raise(Get("System", "NullReferenceException", nullptr)); }
void Exception::RaiseOutOfMemoryException() { Raise(Get("System", "OutOfMemoryException", nullptr)); }

// A null message is allowed and keeps the constructor's text; the HRESULT is stored either way.
void Exception::RaiseCOMException(int32_t hresult, const char* message) {
  TravikException* exception = Get("System.Runtime.InteropServices", "COMException", message);
  // After the constructor, so the given value wins over the one the constructor stores.
  exception->hresult = hresult;
  Raise(exception);
}

// Chooses between a System exception and a COMException. A case sets at most one of the two names:
// systemName selects the class to raise, comMessage only supplies text for the COMException. Codes
// not listed set neither and end as a COMException with the constructor's own message. Only the
// COMException path writes hresult into the object; the others keep the value their constructor
// leaves.
void Exception::RaiseFromHResult(int32_t hresult) {
  const char* systemName = nullptr;
  const char* comMessage = nullptr;
  // The cast to unsigned lets the labels be written in the usual hexadecimal form, as failing
  // codes are negative when signed. For example, -2147467263 becomes 0x80004001 and selects
  // NotImplementedException.
  switch (static_cast<uint32_t>(hresult)) {
    case 0x8000000Bu: systemName = "IndexOutOfRangeException"; break;
    case 0x8000000Cu:
      comMessage = "A concurrent or interleaved operation changed the state of the object, invalidating this operation.";
      break;
    case 0x80000013u: systemName = "ObjectDisposedException"; break;
    case 0x80004001u: systemName = "NotImplementedException"; break;
    case 0x80004002u: systemName = "InvalidCastException"; break;
    // Needs no break: the call never returns, so control cannot run on into the next case.
    case 0x80004003u: RaiseNullReferenceException();
    case 0x80004004u: systemName = "OperationCanceledException"; break;
    case 0x80004005u: comMessage = "Unspecified error"; break;
    case 0x80010108u: comMessage = "The object invoked has disconnected from its clients."; break;
    case 0x8001010Eu: comMessage = "The application called an interface that was marshalled for a different thread."; break;
    case 0x80040154u: comMessage = "Class not registered."; break;
    case 0x80070005u: systemName = "UnauthorizedAccessException"; break;
    case 0x8007000Eu: RaiseOutOfMemoryException();
    case 0x80070057u: systemName = "ArgumentException"; break;
    case 0x80131500u: systemName = "Exception"; break;
    case 0x8013153Bu: systemName = "OperationCanceledException"; break;
    default: break;
  }
  // Raise does not return, so the COMException below is reached only when no System class was
  // chosen.
  if (systemName != nullptr) Raise(Get("System", systemName, nullptr));
  RaiseCOMException(hresult, comMessage);
}

// From here on the raising methods pair with a Get factory of the same name. Code that must fill
// in more fields, or throw later, should call the factory and pass its result to Raise.
void Exception::RaiseIndexOutOfRangeException() { Raise(GetIndexOutOfRangeException()); }
void Exception::RaiseInvalidCastException(const char* message) { Raise(GetInvalidCastException(message)); }
void Exception::RaiseOverflowException() { RaiseOverflowException("Arithmetic operation resulted in an overflow."); }
void Exception::RaiseOverflowException(const char* message) { Raise(GetOverflowException(message)); }
void Exception::RaiseDivideByZeroException() { Raise(GetDivideByZeroException()); }
void Exception::RaiseArgumentException(const char* paramName, const char* message) {
  Raise(GetArgumentException(paramName, message));
}
void Exception::RaiseArgumentNullException(const char* paramName) { Raise(GetArgumentNullException(paramName)); }
void Exception::RaiseArgumentOutOfRangeException(const char* paramName) {
  Raise(GetArgumentOutOfRangeException(paramName));
}
void Exception::RaiseRankException(const char* message) { Raise(GetRankException(message)); }
void Exception::RaiseFormatException(const char* message) { Raise(GetFormatException(message)); }
void Exception::RaiseInvalidOperationException(const char* message) { Raise(GetInvalidOperationException(message)); }
void Exception::RaiseMissingMethodException(const char* message) { Raise(GetMissingMethodException(message)); }
void Exception::RaiseNotSupportedException(const char* message) { Raise(GetNotSupportedException(message)); }
void Exception::RaiseExecutionEngineException(const char* message) { Raise(GetExecutionEngineException(message)); }
void Exception::RaiseMaxGenericNestingException() { Raise(GetMaxGenericNestingException()); }

void Exception::RaiseUnsupportedInternalCall(const char* sourcePath, int line, const char* classAndMethod,
                                             const char* reason) {
  const std::string message = std::string(sourcePath) + "(" + std::to_string(line) +
                              ") : Unsupported internal call for Travik:" + classAndMethod + " - " + reason;
  RaiseNotSupportedException(message.c_str());
}

// The names carry no namespace, so two classes that differ only in namespace read alike in the
// text. The empty result for a null class can still be passed on as a valid cast message.
std::string Exception::FormatInvalidCastMessage(const TravikClass* from, const TravikClass* to) {
  if (from == nullptr || to == nullptr) return std::string();
  return std::string("Unable to cast object of type '") + from->name + "' to type '" + to->name + "'.";
}

TravikException* Exception::GetIndexOutOfRangeException() { return Get("System", "IndexOutOfRangeException", nullptr); }

TravikException* Exception::GetInvalidCastException(const char* message) {
  // An empty cast text is an empty message, not a missing one.
  return Get("System", "InvalidCastException", message != nullptr ? message : "");
}

// The downcast is unchecked and relies on the named class having the TravikArgumentException
// layout. A null paramName leaves the field as the constructor set it.
TravikException* Exception::GetArgumentException(const char* paramName, const char* message) {
  TravikArgumentException* exception =
      static_cast<TravikArgumentException*>(Get("System", "ArgumentException", message));
  if (paramName != nullptr) exception->paramName = String::New(paramName);
  return exception;
}

TravikException* Exception::GetArgumentNullException(const char* paramName) {
  TravikArgumentException* exception =
      static_cast<TravikArgumentException*>(Get("System", "ArgumentNullException", nullptr));
  // Assigned even when paramName is null, which clears the field; the other two argument factories
  // leave it alone in that case.
  exception->paramName = OptionalString(paramName);
  return exception;
}

TravikException* Exception::GetArgumentOutOfRangeException(const char* paramName) {
  TravikArgumentException* exception =
      static_cast<TravikArgumentException*>(Get("System", "ArgumentOutOfRangeException", nullptr));
  if (paramName != nullptr) exception->paramName = String::New(paramName);
  return exception;
}

TravikException* Exception::GetDivideByZeroException() { return Get("System", "DivideByZeroException", nullptr); }
TravikException* Exception::GetRankException(const char* message) { return Get("System", "RankException", message); }

// The inner exception is linked by reference, so it keeps its own message and any trace it already
// has. A null inner leaves the field as constructed.
TravikException* Exception::GetTypeInitializationException(const char* message, TravikException* inner) {
  TravikException* exception = Get("System", "TypeInitializationException", message);
  if (inner != nullptr) exception->innerException = inner;
  return exception;
}

TravikException* Exception::GetTypeLoadException() { return Get("System", "TypeLoadException", nullptr); }
TravikException* Exception::GetOverflowException(const char* message) { return Get("System", "OverflowException", message); }
TravikException* Exception::GetFormatException(const char* message) { return Get("System", "FormatException", message); }
TravikException* Exception::GetSystemException() { return Get("System", "SystemException", nullptr); }
TravikException* Exception::GetNotSupportedException(const char* message) {
  return Get("System", "NotSupportedException", message);
}
TravikException* Exception::GetArrayTypeMismatchException() { return Get("System", "ArrayTypeMismatchException", nullptr); }
TravikException* Exception::GetEntryPointNotFoundException(const char* message) {
  return Get("System", "EntryPointNotFoundException", message);
}
TravikException* Exception::GetDllNotFoundException(const char* message) {
  return Get("System", "DllNotFoundException", message);
}
TravikException* Exception::GetInvalidOperationException(const char* message) {
  return Get("System", "InvalidOperationException", message);
}
TravikException* Exception::GetThreadInterruptedException() {
  return Get("System.Threading", "ThreadInterruptedException", nullptr);
}
TravikException* Exception::GetThreadAbortException() { return Get("System.Threading", "ThreadAbortException", nullptr); }
TravikException* Exception::GetThreadStateException(const char* message) {
  return Get("System.Threading", "ThreadStateException", message);
}
TravikException* Exception::GetSynchronizationLockException(const char* message) {
  return Get("System.Threading", "SynchronizationLockException", message);
}
TravikException* Exception::GetMissingMethodException(const char* message) {
  return Get("System", "MissingMethodException", message);
}
TravikException* Exception::GetMarshalDirectiveException(const char* message) {
  return Get("System.Runtime.InteropServices", "MarshalDirectiveException", message);
}
TravikException* Exception::GetTargetException(const char* message) {
  return Get("System.Reflection", "TargetException", message);
}
TravikException* Exception::GetExecutionEngineException(const char* message) {
  return Get("System", "ExecutionEngineException", message);
}
// Reported as a NotSupportedException, so handlers cannot tell it from others of that class except
// by its text. Field::SetValueRaw raises it when a generic instance has no definition class.
TravikException* Exception::GetMaxGenericNestingException() {
  return Get("System", "NotSupportedException",
             "Travik encountered a managed type which it cannot convert ahead-of-time. The type uses generic or array "
             "types which are nested beyond the maximum depth which can be converted.");
}

// A null exception, a null message and an empty message all give an empty string, so callers
// cannot tell them apart here.
std::string Exception::GetMessageUtf8(const TravikException* exception) {
  if (exception == nullptr || exception->message == nullptr) return std::string();
  TravikString* message = exception->message;
  return utils::StringUtils::Utf16ToUtf8(TravikStringChars(message));
}

}  // namespace vm
}  // namespace travik
