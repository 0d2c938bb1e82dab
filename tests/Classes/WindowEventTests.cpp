// The window system's focus and minimising become the application's activation and background; other
// window events mean nothing to it.
#include <gtest/gtest.h>

#include <SDL2/SDL_video.h>

#include "Platform/Host/WindowHost.h"

namespace {

// Runs a table of window event codes through ApplicationEventOfWindowEvent and checks two things
// for each row, the returned bool and the value left in the caller's variable.
TEST(WindowEvents, FocusAndMinimisingAreTheApplicationsEvents) {
  struct Case {
    uint8_t windowEvent;
    bool mapped;
    KitApplicationEvent event;
  };
  const Case cases[] = {
      {SDL_WINDOWEVENT_FOCUS_GAINED, true, KitApplicationEvent::kBecomeActive},
      {SDL_WINDOWEVENT_FOCUS_LOST, true, KitApplicationEvent::kResignActive},
      {SDL_WINDOWEVENT_MINIMIZED, true, KitApplicationEvent::kEnterBackground},
      {SDL_WINDOWEVENT_RESTORED, true, KitApplicationEvent::kEnterForeground},
      {SDL_WINDOWEVENT_SIZE_CHANGED, false, {}},
      {SDL_WINDOWEVENT_CLOSE, false, {}},
      {SDL_WINDOWEVENT_SHOWN, false, {}},
      {SDL_WINDOWEVENT_ENTER, false, {}},
  };
  for (const Case& c : cases) {
    // No row maps to kTerminate, so it serves as a marker: a mapped code must overwrite it, and an
    // unmapped one must return false and leave it as it was.
    KitApplicationEvent event = KitApplicationEvent::kTerminate;
    EXPECT_EQ(ApplicationEventOfWindowEvent(c.windowEvent, &event), c.mapped) << int(c.windowEvent);
    EXPECT_EQ(event, c.mapped ? c.event : KitApplicationEvent::kTerminate) << int(c.windowEvent);
  }
}

}  // namespace
