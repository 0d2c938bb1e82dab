#pragma once
#include <cstdint>

namespace travik {
namespace os {

// The last OS error of the calling thread; failing socket operations store it.
class ThreadLastError {
 public:
  static void Store(int32_t code);
};

}  // namespace os
}  // namespace travik
