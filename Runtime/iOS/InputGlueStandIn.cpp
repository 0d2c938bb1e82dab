#include "Runtime/iOS/InputGlueStandIn.h"

namespace {

std::vector<TouchRecord> gTouches;
AccelerationSample gAcceleration;
std::vector<std::string> gJoystickNames;
bool gMultiTouchEnabled = false;

}  // namespace

int32_t GetTouchCount() { return static_cast<int32_t>(gTouches.size()); }

bool GetTouch(int32_t index, TouchRecord& out) {
  if (index < 0 || static_cast<size_t>(index) >= gTouches.size()) return false;
  out = gTouches[static_cast<size_t>(index)];
  return true;
}

void AddTouch(const TouchRecord& touch) { gTouches.push_back(touch); }
void ClearTouches() { gTouches.clear(); }

AccelerationSample GetAcceleration() { return gAcceleration; }
void SetAcceleration(const AccelerationSample& sample) { gAcceleration = sample; }

void GetJoystickNames(std::vector<std::string>& names) { names = gJoystickNames; }
void SetJoystickNames(const std::vector<std::string>& names) { gJoystickNames = names; }

bool IsMultiTouchEnabled() { return gMultiTouchEnabled; }
void SetMultiTouchEnabled(bool enabled) { gMultiTouchEnabled = enabled; }
