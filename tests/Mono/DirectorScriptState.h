#pragma once
// What the director's test playables record; shared by their method bodies and the tests.
#include <functional>
#include <string>
#include <vector>

struct TravikObject;

namespace director_test {

struct Call {
  std::string method;
  TravikObject* self;
  int updateID;
  double time;
  double lastTime;
  float timeScale;
  TravikObject* playerData;
  float setTime;
};

inline std::vector<Call> g_Calls;
// Run after the recorded call, so that a test can act from inside a stage.
inline std::function<void()> g_OnPrepareFrame;
inline std::function<void()> g_OnProcessFrame;

}  // namespace director_test
