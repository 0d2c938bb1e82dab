/*
 * Builds managed exceptions for the class-library natives and raises them through vm::Exception.
 * Classes with a factory or raise function there use it; others are looked up by name through
 * Raise, or through RaiseWithParameter when a parameter name must be stored as well. Control does
 * not come back to the caller, except from UnsupportedInternalCallMessage, which only builds text.
 */
#include "icalls/Raise.h"

#include "vm/Exception.h"
#include "vm/String.h"

namespace travik {
namespace icalls {

namespace {

[[noreturn]] void Raise(const char* namespaceName, const char* name, const char* message) {
  vm::Exception::Raise(vm::Exception::Get(namespaceName, name, message));
}

// The argument exceptions that have no factory of their own, with their parameter name.
[[noreturn]] void RaiseWithParameter(const char* name, const char* parameterName, const char* message) {
  // The cast is unchecked, so `name` must be a System class that begins with the fields of
  // TravikArgumentException; with another class the write to paramName would land in unrelated
  // memory.
  TravikArgumentException* exception =
      static_cast<TravikArgumentException*>(vm::Exception::Get("System", name, message));
  // Without a parameter name the field stays as the exception was built.
  if (parameterName != nullptr) exception->paramName = vm::String::New(parameterName);
  vm::Exception::Raise(exception);
}

}  // namespace

void RaiseArgumentNull(const char* parameterName) {
  vm::Exception::Raise(vm::Exception::GetArgumentNullException(parameterName));
}

void RaiseArgument(const char* parameterName, const char* message) {
  vm::Exception::Raise(vm::Exception::GetArgumentException(parameterName, message));
}

void RaiseArgumentOutOfRange(const char* parameterName) {
  RaiseWithParameter("ArgumentOutOfRangeException", parameterName, nullptr);
}

void RaiseOverflow(const char* message) { Raise("System", "OverflowException", message); }

void RaiseDivideByZero() { Raise("System", "DivideByZeroException", nullptr); }

void RaiseArrayTypeMismatch(const char* message) { Raise("System", "ArrayTypeMismatchException", message); }

void RaiseRank(const char* message) { Raise("System", "RankException", message); }

void RaiseIndexOutOfRange() { vm::Exception::RaiseIndexOutOfRangeException(); }

void RaiseInvalidCast(const std::string& message) { vm::Exception::RaiseInvalidCastException(message.c_str()); }

void RaiseFormat(const char* message) { vm::Exception::Raise(vm::Exception::GetFormatException(message)); }

void RaiseInvalidOperation(const std::string& message) {
  vm::Exception::Raise(vm::Exception::GetInvalidOperationException(message.c_str()));
}

// For icalls/Foo, 12, Foo::Bar and no data this gives: icalls/Foo(12) : Unsupported internal call
// for Travik:Foo::Bar - no data. None of the three strings may be null, since they are appended to
// a std::string.
std::string UnsupportedInternalCallMessage(const char* sourcePath, int line, const char* classAndMethod,
                                           const char* reason) {
  return std::string(sourcePath) + "(" + std::to_string(line) + ") : Unsupported internal call for Travik:" +
         classAndMethod + " - " + reason;
}

void RaiseUnsupportedInternalCall(const char* sourcePath, int line, const char* classAndMethod, const char* reason) {
  // The temporary string lives until the end of the full expression, so its c_str() stays valid
  // during the call.
  vm::Exception::RaiseNotSupportedException(
      UnsupportedInternalCallMessage(sourcePath, line, classAndMethod, reason).c_str());
}

}  // namespace icalls
}  // namespace travik
