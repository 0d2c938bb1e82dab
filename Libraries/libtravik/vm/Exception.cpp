#include "vm/Exception.h"

namespace travik {
namespace vm {

void Exception::RaiseMissingMethodException(const char* message) {
  throw PendingManagedException{"System", "MissingMethodException", message};
}

}  // namespace vm
}  // namespace travik
