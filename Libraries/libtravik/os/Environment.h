#pragma once
#include <cstdint>
#include <string>

namespace travik {
namespace os {

class Environment {
 public:
  static int32_t ProcessorCount();
  // The kernel release, or "0.0.0.0".
  static std::string OsVersionText();
  // Empty when unset, and also when the value is not well-formed UTF-8: the runtime's strings could not
  // hold it, so the class library reports it the way it reports a missing variable.
  static std::string GetVariable(const std::string& name);
  // An empty value removes the variable.
  static void SetVariable(const std::string& name, const std::string& value);
  // "HOME", or "/" when it is unset; a set value is remembered, an unset one is asked for again.
  static std::string HomeFolder();
  static std::string WindowsFolderPath();
};

class Path {
 public:
  // Empty when the system cannot tell.
  static std::string GetExecutablePath();
};

class Image {
 public:
  // How far the executable (or a loaded "VaveDadovadi.dylib", which takes precedence) was moved from the
  // address it was linked at; 0 when it cannot be found.
  static intptr_t GetSlide();
};

}  // namespace os
}  // namespace travik
