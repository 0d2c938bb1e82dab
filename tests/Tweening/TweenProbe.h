#pragma once
// What the tests' callback receiver heard: one line per message, in order.
#include <string>
#include <vector>

namespace tween_test {

struct ProbeEvent {
  std::string object;  // the receiving object's name
  std::string message;
  bool hasValue = false;
  double value = 0.0;  // a float value's number
};

std::vector<ProbeEvent>& ProbeEvents();

}  // namespace tween_test
