#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Threading {

// Null objects raise System.ArgumentNullException with parameter "obj".
class Monitor {
 public:
  static void Enter(TravikObject* obj);
  static void Exit(TravikObject* obj);
  static bool Monitor_test_synchronised(TravikObject* obj);
  static void Monitor_pulse(TravikObject* obj);
  static void Monitor_pulse_all(TravikObject* obj);
  static bool Monitor_wait(TravikObject* obj, int32_t ms);
};

}  // namespace Threading
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
