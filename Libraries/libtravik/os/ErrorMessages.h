#pragma once
#include <cstdint>

namespace travik {
namespace os {

class ErrorMessages {
 public:
  // The message of an OS-layer error code, or an empty text when the table has none.
  static const char* Lookup(int32_t code);
};

}  // namespace os
}  // namespace travik
