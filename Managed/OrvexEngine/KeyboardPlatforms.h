#pragma once
// The platform values (Application.platform) whose players have an on-screen keyboard.
#include <cstdint>

namespace orvex_engine {

inline bool IsKeyboardPlatform(int32_t platform) {
  switch (platform) {
    case 8: case 11: case 21: case 22: case 23: case 26: case 30: case 31:
      return true;
    default:
      return false;
  }
}

}  // namespace orvex_engine
