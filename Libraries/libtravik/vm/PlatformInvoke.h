#pragma once
#include <cstddef>

#include "TravikDelegateRecords.h"
#include "TravikPInvoke.h"

namespace travik {
namespace vm {

// What generated platform-invoke stubs rely on the runtime for: the native function of a declaration,
// strings and string arrays between managed UTF-16 and native UTF-8, and delegates to and from native
// function pointers. Native text made here is NUL-terminated UTF-8 that the caller frees with MarshalFree.
class PlatformInvoke {
 public:
  // Raises System.DllNotFoundException or System.EntryPointNotFoundException; never returns null. Nothing
  // is cached, so a later call tries again.
  static void* Resolve(const TravikPInvokeArguments* arguments);

  static void* MarshalAllocate(size_t bytes);
  static void MarshalFree(void* memory);  // null is ignored
  // Cut at the first 0 character; null for null.
  static char* MarshalStringToCString(TravikString* string);
  static TravikString* MarshalCStringToString(const char* text);
  // Fills length + 1 entries, the last null.
  static void MarshalStringArray(TravikArray* strings, char** destination);
  static TravikArray* MarshalCStringArrayToStringArray(char** texts, size_t count);
  static void MarshalFreeStringArray(char** texts, size_t count);

  // The reverse-call wrapper of the delegate's static method; null for null. Raises
  // System.NotSupportedException for a generic method, an instance method, or a method without a wrapper.
  static void* MarshalDelegateToFunctionPointer(TravikDelegate* delegate);
  // A new delegate of the class whose invocation calls the native function through the class's
  // managed-to-native wrapper; one method record per distinct function pointer is kept for the process.
  static TravikDelegate* MarshalFunctionPointerToDelegate(void* function, TravikClass* delegateClass);

  // Releases a COM string; on this platform that is not possible, and the failing HRESULT is raised.
  static void MarshalFreeBString(void* text);
};

}  // namespace vm
}  // namespace travik
