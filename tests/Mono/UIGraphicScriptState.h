#pragma once
// What the UI graphics' test classes heard.
#include <string>
#include <vector>

#include "OrvexEngine.h"

namespace bridge_test {

// "<id> rebuild <stage>", "<id> layout done", "<id> graphic done", "<id> requeued" or "<id> refused".
inline std::vector<std::string> g_ElementCalls;
inline std::vector<OrvexEngine_Color_t> g_TweenColors;
inline std::vector<float> g_TweenFloats;
inline std::vector<bool> g_CullChanges;

}  // namespace bridge_test
