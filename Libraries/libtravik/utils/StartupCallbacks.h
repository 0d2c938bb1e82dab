#pragma once

namespace travik {
namespace utils {

typedef void (*StartupCallback)();

// Generated code registers these from static initialisers, before the runtime starts; the runtime start
// runs them once.
class StartupCallbacks {
 public:
  // The result exists so a static registration object can hold it.
  static bool Register(StartupCallback callback);
  // In the order of the set (by function address).
  static void RunAll();
};

}  // namespace utils
}  // namespace travik
