/*
 * Turns a Win32 error code into a managed string, using the OS layer's message table first and a
 * generated text that names the code otherwise.
 */
#include "icalls/System/System.ComponentModel/Win32Exception.h"

#include <string>

#include "os/ErrorMessages.h"
#include "utils/StringUtils.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace ComponentModel {

TravikString* Win32Exception::W32ErrorMessage(int32_t code) {
  const char* message = os::ErrorMessages::Lookup(code);
  // An empty text, not a null pointer, marks a code without a message.
  if (*message != '\0') return vm::String::New(message);
  const std::string fallback =
      utils::StringUtils::Printf("Win32 Error message: %d (message string not found in the message table)", code);
  return vm::String::New(fallback.c_str());
}

}  // namespace ComponentModel
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
