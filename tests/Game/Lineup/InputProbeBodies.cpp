// The input probe: a virtual controller of the windowing library attached, pressed, moved and taken
// away at fixed frames, and each frame's report of the input facade, as "input: <frame> <what>".
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Game.h"
#include "GameTestScripts.h"
#include "OrvexEngine.h"
#include "vm/String.h"

namespace {

// The frames of the controller's life (the facade reads it from the frame after the library's news).
constexpr int32_t kAttach = 3, kPress = 6, kRelease = 9, kDetach = 12;

// Null whenever no pad is open, before the attach, after a failed attach and after the detach; the
// press, release and detach steps do nothing then.
SDL_Joystick* gPad = nullptr;

// Each 16-bit unit is narrowed to one char, so this suits ASCII text; null gives an empty string.
std::string Utf8(TravikString* text) {
  std::string out;
  for (int32_t i = 0; text != nullptr && i < text->length; ++i) out += static_cast<char>(TravikStringChars(text)[i]);
  return out;
}

TravikString* Text(const char* text) { return travik::vm::String::NewUtf8(text); }

std::string Number(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return buffer;
}

void Attach() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // The whole controller range of axes and buttons, so the SDL_CONTROLLER_ constants the update
  // passes as raw indexes exist on the device.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Probe Pad";
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  // A failed attach gives a negative index; it and a failed open both end in a null pad and one
  // message, and the probe runs on without it.
  gPad = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
  if (gPad == nullptr) std::fprintf(stderr, "input probe: no virtual controller: %s\n", SDL_GetError());
}

void Detach() {
  if (gPad == nullptr) return;
  // Read before the close, which ends the handle's life. The instance ID stays with the device,
  // while a device index can shift as others come and go, so the index is looked up again below.
  const SDL_JoystickID instance = SDL_JoystickInstanceID(gPad);
  SDL_JoystickClose(gPad);
  gPad = nullptr;
  for (int device = 0; device < SDL_NumJoysticks(); ++device)
    if (SDL_JoystickGetDeviceInstanceID(device) == instance) SDL_JoystickDetachVirtual(device);
}

}  // namespace

void Game_Tests_InputProbe_Update(Game_Tests_InputProbe_o* self, const MethodInfo*) {
  Game_Tests_InputProbe_Update_ResolveUsages();
  // Only a run that asks for it: other runs of the line-up see no controller come and go.
  static const bool asked = std::getenv("GAME_INPUT_PROBE") != nullptr;
  if (!asked) return;
  // Counted before the facade is looked up, so the pad's steps keep their frames even when there
  // is no facade to report on.
  const int32_t frame = ++self->frame;
  if (frame == kAttach) Attach();
  // A virtual button or axis keeps the value last set, so this state holds through frames 6, 7 and
  // 8 without being set again.
  if (frame == kPress && gPad != nullptr) {
    SDL_JoystickSetVirtualButton(gPad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(gPad, SDL_CONTROLLER_AXIS_LEFTX, 16384);
  }
  if (frame == kRelease && gPad != nullptr) {
    SDL_JoystickSetVirtualButton(gPad, SDL_CONTROLLER_BUTTON_A, 0);
    // The stick is not centred on release: it goes from about half right (16384 of 32767) to full
    // left, so the axis is driven to both signs.
    SDL_JoystickSetVirtualAxis(gPad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  }
  if (frame == kDetach) Detach();
  auto* input = reinterpret_cast<Game_Match_GameInput_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Tests_InputProbe_Update_use_input));
  if (input == nullptr) return;
  TravikString* shoot = Text("Shoot");
  TravikString* horizontal = Text("MoveHorizontal");
  TravikString* name = Game_Match_GameInput_GetFirstControllerName(input, nullptr);
  // The three digits after "shoot" are down, held and up run together, so 110 means down and held
  // but not up.
  std::string line = "input: " + std::to_string(frame) + " joysticks " + std::to_string(Game_Match_GameInput_GetJoystickCount(input, nullptr)) +
                     " name " + (name != nullptr ? "[" + Utf8(name) + "]" : std::string("none")) + " shoot " +
                     std::to_string(Game_Match_GameInput_GetButtonDown(input, shoot, -1, nullptr)) +
                     std::to_string(Game_Match_GameInput_GetButton(input, shoot, -1, nullptr)) +
                     std::to_string(Game_Match_GameInput_GetButtonUp(input, shoot, -1, nullptr)) + " horizontal " +
                     Number(Game_Match_GameInput_GetAxis(input, horizontal, 0, nullptr)) + " all " +
                     Number(Game_Match_GameInput_GetAxis(input, horizontal, -1, nullptr)) + " touches " +
                     std::to_string(Game_Match_GameInput_GetTouchCount(nullptr, nullptr));
  TravikArray* touches = Game_Match_GameInput_GetTouches(nullptr, nullptr);
  for (uint32_t i = 0; touches != nullptr && i < touches->length; ++i) {
    const auto& touch = static_cast<OrvexEngine_Touch_t*>(TravikArrayElements(touches))[i];
    line += " " + std::to_string(touch.m_FingerId) + ":" + std::to_string(touch.m_Phase) + "@" + Number(touch.m_Position.x) + "," +
            Number(touch.m_Position.y);
  }
  OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(travik::vm::String::NewUtf8(line.c_str())), nullptr);
}
