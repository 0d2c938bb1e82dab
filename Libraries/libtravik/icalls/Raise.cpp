#include "icalls/Raise.h"

#include "vm/Exception.h"

namespace travik {
namespace icalls {

namespace {

[[noreturn]] void Raise(const char* namespaceName, const char* name, const std::string& message) {
  throw vm::PendingManagedException{namespaceName, name, message};
}

}  // namespace

void RaiseArgumentNull(const char* parameterName) {
  Raise("System", "ArgumentNullException",
        std::string("Argument cannot be null.\nParameter name: ") + parameterName);
}

void RaiseArgument(const char* parameterName, const char* message) {
  std::string text = message != nullptr ? message : "Value does not fall within the expected range.";
  if (parameterName != nullptr) text += std::string("\nParameter name: ") + parameterName;
  Raise("System", "ArgumentException", text);
}

void RaiseArgumentOutOfRange(const char* parameterName) {
  Raise("System", "ArgumentOutOfRangeException",
        std::string("Argument is out of range.\nParameter name: ") + parameterName);
}

void RaiseOverflow(const char* message) { Raise("System", "OverflowException", message); }

void RaiseDivideByZero() { Raise("System", "DivideByZeroException", "Division by zero"); }

void RaiseArrayTypeMismatch(const char* message) { Raise("System", "ArrayTypeMismatchException", message); }

void RaiseRank(const char* message) { Raise("System", "RankException", message); }

void RaiseIndexOutOfRange() {
  Raise("System", "IndexOutOfRangeException", "Array index is out of range.");
}

void RaiseInvalidCast(const std::string& message) { Raise("System", "InvalidCastException", message); }

void RaiseFormat(const char* message) { Raise("System", "FormatException", message); }

void RaiseInvalidOperation(const std::string& message) { Raise("System", "InvalidOperationException", message); }

std::string UnsupportedInternalCallMessage(const char* sourcePath, int line, const char* classAndMethod,
                                           const char* reason) {
  return std::string(sourcePath) + "(" + std::to_string(line) + ") : Unsupported internal call for Travik:" +
         classAndMethod + " - " + reason;
}

void RaiseUnsupportedInternalCall(const char* sourcePath, int line, const char* classAndMethod, const char* reason) {
  Raise("System", "NotSupportedException", UnsupportedInternalCallMessage(sourcePath, line, classAndMethod, reason));
}

}  // namespace icalls
}  // namespace travik
