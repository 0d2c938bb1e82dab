#pragma once
// What the tests' recording tween record heard.
#include <vector>

namespace bridge_test {

// The fractions the recording record was applied at, in order.
inline std::vector<float> g_TweenApplied;

}  // namespace bridge_test
