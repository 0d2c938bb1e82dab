#pragma once
// What a generated platform-invoke stub hands the runtime to find its native function; built on the
// stub's own stack.
#include <cstdint>

struct TravikPInvokeArguments {
  const char* moduleName;  // not necessarily NUL-terminated
  uint64_t moduleNameLength;
  const char* entryPoint;  // not necessarily NUL-terminated
  uint64_t entryPointLength;
  int32_t callingConvention;
  int32_t characterSet;
  int32_t parameterSize;  // total bytes of the native arguments
  uint8_t noMangling;
};
