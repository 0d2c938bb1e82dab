#pragma once
// The managed exceptions the class-library natives raise, in one place: each names its class and message
// exactly as the managed caller sees them.
#include <string>

namespace travik {
namespace icalls {

[[noreturn]] void RaiseArgumentNull(const char* parameterName);
// `parameterName` may be null; `message` may be null for the class's default text.
[[noreturn]] void RaiseArgument(const char* parameterName, const char* message);
[[noreturn]] void RaiseArgumentOutOfRange(const char* parameterName);
[[noreturn]] void RaiseIndexOutOfRange();
[[noreturn]] void RaiseOverflow(const char* message);
[[noreturn]] void RaiseDivideByZero();
[[noreturn]] void RaiseArrayTypeMismatch(const char* message);
[[noreturn]] void RaiseRank(const char* message);
[[noreturn]] void RaiseInvalidCast(const std::string& message);
[[noreturn]] void RaiseFormat(const char* message);
[[noreturn]] void RaiseInvalidOperation(const std::string& message);
// System.NotSupportedException for an internal call this runtime does not provide: the message names
// the native's source (from the runtime's top folder, without extension), its line, the class and
// method, and the reason.
[[noreturn]] void RaiseUnsupportedInternalCall(const char* sourcePath, int line, const char* classAndMethod,
                                               const char* reason);
std::string UnsupportedInternalCallMessage(const char* sourcePath, int line, const char* classAndMethod,
                                           const char* reason);

}  // namespace icalls
}  // namespace travik
