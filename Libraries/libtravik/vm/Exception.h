#pragma once
#include <string>

namespace travik {
namespace vm {

// Until managed exception objects exist, a raise carries the exception's class and message as this C++
// exception. The exceptions subsystem replaces it with the managed exception wrapper; callers of the
// raise functions do not change.
struct PendingManagedException {
  std::string namespaceName;
  std::string name;
  std::string message;
};

class Exception {
 public:
  [[noreturn]] static void RaiseMissingMethodException(const char* message);
  // System.NotSupportedException for a generic instance whose definition has no class record.
  [[noreturn]] static void RaiseMaxGenericNestingException();
  [[noreturn]] static void RaiseOverflowException();
  [[noreturn]] static void RaiseOutOfMemoryException();
  [[noreturn]] static void RaiseArgumentException(const char* message);
};

}  // namespace vm
}  // namespace travik
