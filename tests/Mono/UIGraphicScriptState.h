#pragma once
// What the UI graphics' test classes heard.
#include <functional>
#include <string>
#include <vector>

#include "OrvexEngine.h"

namespace bridge_test {

// "<id> rebuild <stage>", "<id> layout done", "<id> graphic done", "<id> requeued" or "<id> refused".
inline std::vector<std::string> g_ElementCalls;
inline std::vector<OrvexEngine_Color_t> g_TweenColors;
inline std::vector<float> g_TweenFloats;
inline std::vector<bool> g_CullChanges;
// Run by the hooked layout element's horizontal input pass.
inline std::function<void()> g_LayoutInputHook;
// Run by the dimensions hook when its rect transform's size changes.
inline std::function<void()> g_DimensionsHook;

}  // namespace bridge_test
