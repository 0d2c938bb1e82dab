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

}  // namespace vm
}  // namespace travik
