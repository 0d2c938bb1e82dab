#pragma once
// The screen manager of the headless host: the screen is the host's configured size, and a resolution
// change resizes it at once, as a device's surface would be resized by its platform layer.
#include "Runtime/Settings/ScreenManager.h"

class HeadlessHost;

class HeadlessScreenManager : public ScreenManager {
 public:
  explicit HeadlessScreenManager(HeadlessHost& host) : m_Host(host) {}

  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  float GetDPI() const override;
  Resolution GetCurrentResolution() const override { return {GetWidth(), GetHeight(), 60}; }
  bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override;

 private:
  HeadlessHost& m_Host;
};
