#pragma once
// What the GUI tests' script bodies do and record: each OnGUI class runs the function of its slot, and
// the managed GUI members the GUI module calls record their calls.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gui_test {

// Slot 0: Bridge.GUI.FirstGUI, slot 1: Bridge.GUI.SecondGUI. Called with the slot; empty does nothing.
inline std::function<void(int)> g_OnGUI[2];
// "BeginGUI s i l", "EndGUI l", "EndGUIFromException", "Window id wxh": the managed GUI calls in order.
inline std::vector<std::string> g_Calls;
// What GetGUITargetAttrValue answers (-1: no attribute).
inline int32_t g_TargetDisplays = -1;
// What the window functions do (CallWindowDelegate runs it with the window's ID); empty does nothing.
inline std::function<void(int)> g_Window;
// Whether EndGUIFromException claims the exception.
inline bool g_ClaimExceptions = false;

inline void Reset() {
  g_OnGUI[0] = g_OnGUI[1] = nullptr;
  g_Window = nullptr;
  g_Calls.clear();
  g_TargetDisplays = -1;
  g_ClaimExceptions = false;
}

}  // namespace gui_test
