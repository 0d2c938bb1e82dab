#include "vm/Exception.h"

namespace travik {
namespace vm {

void Exception::RaiseMissingMethodException(const char* message) {
  throw PendingManagedException{"System", "MissingMethodException", message};
}

void Exception::RaiseMaxGenericNestingException() {
  throw PendingManagedException{
      "System", "NotSupportedException",
      "Travik encountered a managed type which it cannot convert ahead-of-time. The type uses generic or array "
      "types which are nested beyond the maximum depth which can be converted."};
}

void Exception::RaiseOverflowException() {
  throw PendingManagedException{"System", "OverflowException", "Arithmetic operation resulted in an overflow."};
}

void Exception::RaiseOutOfMemoryException() {
  throw PendingManagedException{"System", "OutOfMemoryException", "Insufficient memory to continue the execution of the program."};
}

void Exception::RaiseArgumentException(const char* message) {
  throw PendingManagedException{"System", "ArgumentException", message};
}

}  // namespace vm
}  // namespace travik
