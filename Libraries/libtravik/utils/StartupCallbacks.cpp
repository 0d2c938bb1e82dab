#include "utils/StartupCallbacks.h"

#include <functional>
#include <set>

namespace travik {
namespace utils {

namespace {

typedef std::set<StartupCallback, std::less<StartupCallback>> CallbackSet;

// Made on first use: registrations come from static initialisers of other units, in no fixed order.
CallbackSet& Callbacks() {
  static CallbackSet* callbacks = new CallbackSet();
  return *callbacks;
}

}  // namespace

bool StartupCallbacks::Register(StartupCallback callback) {
  Callbacks().insert(callback);
  return true;
}

void StartupCallbacks::RunAll() {
  for (StartupCallback callback : Callbacks()) callback();
}

}  // namespace utils
}  // namespace travik
