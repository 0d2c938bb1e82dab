// The window probe: "window: touch <finger> <phase> <x> <y>" for each touch of the frame (pixels from the
// bottom-left, phase by the engine's numbers), "window: joined <player>" and "window: left <player>" as
// its join slot changes, and "window: screen <w>x<h> aspect <a>" (the main camera's, 0 without one) when
// the screen's size changes.
#include <cstdio>
#include <string>

#include "Game.h"
#include "GameTestScripts.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/String.h"

namespace {

std::string Utf8(TravikString* text) {
  std::string out;
  for (int32_t i = 0; text != nullptr && i < text->length; ++i) out += static_cast<char>(TravikStringChars(text)[i]);
  return out;
}

void Log(const std::string& text) {
  const std::string line = Utf8(Game_Tests_WindowProbe_Update_use_line) + text;
  OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(travik::vm::String::NewUtf8(line.c_str())), nullptr);
}

}  // namespace

void Game_Tests_WindowProbe_Update(Game_Tests_WindowProbe_o* self, const MethodInfo*) {
  Game_Tests_WindowProbe_Update_ResolveUsages();
  TravikArray* touches = Game_Match_GameInput_GetTouches(nullptr, nullptr);
  for (int32_t i = 0; touches != nullptr && i < static_cast<int32_t>(travik_array_length(touches)); ++i) {
    const auto& touch = static_cast<OrvexEngine_Touch_t*>(TravikArrayElements(touches))[i];
    char text[128];
    std::snprintf(text, sizeof(text), "touch %d %d %.0f %.0f", touch.m_FingerId, static_cast<int>(touch.m_Phase),
                  touch.m_Position.x, touch.m_Position.y);
    Log(text);
  }
  if (self->slot != nullptr && self->slot->Joined != self->joined) {
    self->joined = self->slot->Joined;
    Log(std::string(self->joined ? "joined " : "left ") + std::to_string(self->slot->PlayerIndex));
  }
  const int32_t width = OrvexEngine_Screen_get_width(nullptr, nullptr);
  const int32_t height = OrvexEngine_Screen_get_height(nullptr, nullptr);
  if (width != self->width || height != self->height) {
    self->width = width;
    self->height = height;
    // The scene's main camera, as the UI's event cameras find it: the match camera when the scene tags it.
    OrvexEngine_Camera_o* camera = OrvexEngine_Camera_get_main(nullptr, nullptr);
    char text[128];
    std::snprintf(text, sizeof(text), "screen %dx%d aspect %.4f", width, height,
                  camera != nullptr ? OrvexEngine_Camera_get_aspect(camera, nullptr) : 0.0f);
    Log(text);
  }
}
