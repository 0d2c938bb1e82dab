#pragma once
// What the GUI tests' script bodies do and record: each OnGUI class runs the function of its slot, and the
// window function records its calls.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gui_test {

// Slot 0: Bridge.GUI.FirstGUI, slot 1: Bridge.GUI.SecondGUI. Called with the slot; empty does nothing.
inline std::function<void(int)> g_OnGUI[2];
// "Window id": the window function's calls in order.
inline std::vector<std::string> g_Calls;
// What the window function does with the window's ID; empty does nothing.
inline std::function<void(int)> g_Window;
// Run first by every OnGUI body and the window function (a fixture keeps the layout's trees with it).
inline std::function<void()> g_BeforeEachCall;

inline void Reset() {
  g_OnGUI[0] = g_OnGUI[1] = nullptr;
  g_Window = nullptr;
  g_BeforeEachCall = nullptr;
  g_Calls.clear();
}

}  // namespace gui_test
