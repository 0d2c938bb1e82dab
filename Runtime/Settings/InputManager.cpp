/*
 * Turns key, mouse and joystick state into named axis values and buttons. SetKeyState and
 * SetJoystickAxisValue record the state, Update merges the joystick rows and advances each
 * InputAxis, and GetAxis and GetButton look axes up by name, which several axes may share.
 * EndFrame clears what belongs to a single frame, so it has to come after Update and after the
 * frame's readers. One table translates key names to codes; it is built on first use, because the
 * constructor already needs it for the default axes.
 */
#include "Runtime/Settings/InputManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "Runtime/Foundation/Base/StringHash.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// The name of a key code, written into buffer (at least 24 bytes); "" for codes without a name.
const char* KeyName(int32_t code, char* buffer, size_t size) {
  // Codes that match nothing below, such as 65 to 90, return this empty string. A name written
  // into buffer lasts only until the buffer is used again.
  buffer[0] = 0;
  switch (code) {
    case 8: return "backspace";
    case 9: return "tab";
    case 12: return "clear";
    case 13: return "return";
    case 19: return "pause";
    case 27: return "escape";
    case 32: return "space";
    case 127: return "delete";
    case 266: return "[.]";
    case 267: return "[/]";
    case 268: return "[*]";
    case 269: return "[-]";
    case 270: return "[+]";
    case 271: return "enter";
    case 272: return "equals";
    case 273: return "up";
    case 274: return "down";
    case 275: return "right";
    case 276: return "left";
    case 277: return "insert";
    case 278: return "home";
    case 279: return "end";
    case 280: return "page up";
    case 281: return "page down";
    case 300: return "numlock";
    case 301: return "caps lock";
    case 302: return "scroll lock";
    case 303: return "right shift";
    case 304: return "left shift";
    case 305: return "right ctrl";
    case 306: return "left ctrl";
    case 307: return "right alt";
    case 308: return "left alt";
    case 309: return "right cmd";
    case 310: return "left cmd";
    case 311: return "left super";
    case 312: return "right super";
    case 313: return "alt gr";
    case 314: return "compose";
    case 315: return "help";
    case 316: return "print screen";
    case 317: return "sys req";
    case 318: return "break";
    case 319: return "menu";
    case 320: return "power";
    case 321: return "euro";
    case 322: return "undo";
    default: break;
  }
  // These codes are their own character: 97 gives a. Code 37 is left without a name.
  if ((code >= 33 && code <= 64 && code != 37) || (code >= 91 && code <= 96) || (code >= 97 && code <= 122)) {
    buffer[0] = static_cast<char>(code);
    buffer[1] = 0;
  } else if (code >= 160 && code <= 255) {
    std::snprintf(buffer, size, "world %d", code - 160);
  } else if (code >= 256 && code <= 265) {
    std::snprintf(buffer, size, "[%d]", code - 256);
  } else if (code >= 282 && code <= 296) {
    std::snprintf(buffer, size, "f%d", code - 281);
  } else if (code >= 323 && code <= 329) {
    std::snprintf(buffer, size, "mouse %d", code - 323);
  } else if (code >= 330 && code <= 349) {
    std::snprintf(buffer, size, "joystick button %d", code - 330);
  } else if (code >= 350 && code < kKeyCodeCount) {
    // Twenty buttons per joystick, with joysticks counted from 1 and buttons from 0: for 395, 45 /
    // 20 + 1 = 3 and 45 % 20 = 5, so joystick 3 button 5.
    std::snprintf(buffer, size, "joystick %d button %d", (code - 350) / 20 + 1, (code - 350) % 20);
  }
  return buffer;
}

using KeyNameMap = std::map<EngineString, int32_t, std::less<>,
                            LabelledStlAllocator<std::pair<const EngineString, int32_t>, kMemInput>>;
KeyNameMap* gKeyNames = nullptr;

// Builds the table if it is missing, so StringToKey works before InitializeClass is called and
// after CleanupClass.
KeyNameMap& KeyNames() {
  InputManager::InitializeClass();
  return *gKeyNames;
}

float Magnitude(float value) { return std::fabs(value); }

}  // namespace

int32_t StringToKey(std::string_view name) {
  if (name.empty()) return 0;
  const KeyNameMap& names = KeyNames();
  auto found = names.find(name);
  return found == names.end() ? 0 : found->second;
}

EngineString KeyToString(int32_t code) {
  if (code < 0 || code >= kKeyCodeCount) return EngineString();
  char buffer[32];
  return EngineString(KeyName(code, buffer, sizeof(buffer)));
}

// InputAxis

void InputAxis::SetName(std::string_view name) {
  m_Name.assign(name.data(), name.size());
  RecomputeNameHash();
}

// The lookups compare this hash before the name, so it must be recomputed whenever m_Name changes
// or the axis is no longer found.
void InputAxis::RecomputeNameHash() { nameHash = HashStringToUInt32(m_Name.c_str()); }

// Moves value toward 0 and stops there instead of crossing: 0.05 with gravity 3 and dt 0.02 would
// become -0.01 and is set to 0. Zero gravity leaves value unchanged.
void InputAxis::ApplyGravity(float dt) {
  if (gravity != 0.0f && value > 0.0f) {
    value -= dt * gravity;
    if (value < 0.0f) value = 0.0f;
  } else if (value < 0.0f) {
    value += dt * gravity;
    if (value > 0.0f) value = 0.0f;
  }
}

void InputAxis::Update(const InputManager& input, float dt) {
  // value still carries the inversion of the last update. Undoing it lets the code below work in
  // the plain direction, where the positive button raises value; the end of the method applies it
  // again.
  if (invert) value = -value;
  switch (type) {
    case kJoystickAxis: {
      rawValue = input.GetJoystickAxisValue(joyNum, axis);
      // Sensitivity applies before the dead zone. The range outside the zone is stretched so that
      // value leaves 0 without a jump: with dead 0.19 and sensitivity 1, a reading of 0.595 gives
      // 0.405 / 0.81 = 0.5, and 1 still gives 1.
      const float v = sensitivity * rawValue;
      if (v > 1.0f)
        value = 1.0f;
      else if (v < -1.0f)
        value = -1.0f;
      else if (v > -dead && v < dead)
        value = 0.0f;
      else if (v > 0.0f)
        value = (v - dead) / (1.0f - dead);
      else
        value = (v + dead) / (1.0f - dead);
      break;
    }
    case kMouseMovement: {
      // Axis 2, like any number other than 0, 1 and 3, reads the vertical scroll. These are
      // movements, not speeds, so they are neither scaled by dt nor clamped.
      float m;
      if (axis == 0)
        m = input.mouseDelta.x;
      else if (axis == 1)
        m = input.mouseDelta.y;
      else if (axis == 3)
        m = input.mouseScrollDelta.x;
      else
        m = input.mouseScrollDelta.y;
      rawValue = m;
      value = sensitivity * m;
      break;
    }
    case kKeyOrMouseButton: {
      const bool pos = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
      const bool neg = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
      rawValue = 0.0f;
      // Opposite buttons together freeze value where it is, while rawValue reads 0.
      if (pos && neg) {
      } else if (pos) {
        // With snap, a reversal spends this update on the jump to 0 and starts rising on the next.
        // Without it, gravity helps sensitivity while value is below 0: -0.5 with both at 3 and dt
        // 0.02 becomes -0.44, then -0.38.
        if (snap && value < 0.0f) {
          value = 0.0f;
        } else {
          value += dt * sensitivity;
          if (value < 0.0f) value += dt * gravity;
        }
        if (value > 1.0f) value = 1.0f;
        rawValue = 1.0f;
      } else if (neg) {
        if (snap && value > 0.0f) {
          value = 0.0f;
        } else {
          value -= dt * sensitivity;
          if (value > 0.0f) value -= dt * gravity;
        }
        if (value < -1.0f) value = -1.0f;
        rawValue = -1.0f;
      } else {
        ApplyGravity(dt);
      }
      break;
    }
    default:
      break;
  }
  if (invert) {
    value = -value;
    rawValue = -rawValue;
  }
}

// InputManager

InputManager::InputManager(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode), m_Axes(label) {
  MakeDefaultAxes();
}

InputManager::~InputManager() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(InputManager)

void InputManager::InitializeClass() {
  if (gKeyNames != nullptr) return;
  gKeyNames = NewObjectWithLabel<KeyNameMap>(kMemInput, __FILE__, __LINE__);
  char buffer[32];
  for (int32_t code = 0; code < kKeyCodeCount; ++code) {
    const char* name = KeyName(code, buffer, sizeof(buffer));
    if (name[0] != 0) gKeyNames->emplace(EngineString(name), code);
  }
}

void InputManager::CleanupClass() {
  if (gKeyNames == nullptr) return;
  DeleteObjectWithLabel(gKeyNames, kMemInput);
  gKeyNames = nullptr;
}

void InputManager::Reset() {
  Super::Reset();
  // MakeDefaultAxes appends, so without this the defaults would be added to the existing axes.
  m_Axes.clear();
  compositionString.clear();
  MakeDefaultAxes();
}

void InputManager::CheckConsistency() {
  Super::CheckConsistency();
  // Held keys are forgotten as well: a key still down counts as newly pressed at its next down
  // report.
  ResetInput();
}

namespace {

struct DefaultAxis {
  const char* name;
  int32_t type;
  const char* positive;
  const char* negative;
  const char* altPositive;
  const char* altNegative;
  float gravity;
  float dead;
  float sensitivity;
  bool snap;
  bool invert;
  int32_t axis;
};

// Rows may share a name, as the two for Horizontal do; the lookups combine them. Sensitivity 1000
// takes a button axis to 1 in any update of at least 1 ms (0.001 * 1000), while 3 needs a third of
// a second.
constexpr DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3, 0.001f, 3, true, false, 0},
    {"Vertical", 0, "up", "down", "w", "s", 3, 0.001f, 3, true, false, 0},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "space", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Mouse X", 1, "", "", "", "", 0, 0, 0.1f, false, false, 0},
    {"Mouse Y", 1, "", "", "", "", 0, 0, 0.1f, false, false, 1},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0, 0, 0.1f, false, false, 2},
    {"Horizontal", 2, "", "", "", "", 0, 0.19f, 1, false, false, 0},
    {"Vertical", 2, "", "", "", "", 0, 0.19f, 1, false, true, 1},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000, 0.001f, 1000, false, false, 0},
    {"Jump", 0, "joystick button 3", "", "", "", 1000, 0.001f, 1000, false, false, 0},
};

// Submit needs two rows because a row holds only two positive buttons and four keys trigger it.
// The table is separate so that AppendSubmitCancelAxes can add these rows alone.
constexpr DefaultAxis kSubmitCancelAxes[] = {
    {"Submit", 0, "return", "", "joystick button 0", "", 1000, 0.001f, 1000, false, false, 0},
    {"Submit", 0, "enter", "", "space", "", 1000, 0.001f, 1000, false, false, 0},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000, 0.001f, 1000, false, false, 0},
};

void AppendAxis(dynamic_array<InputAxis>& axes, const DefaultAxis& d) {
  InputAxis& axis = axes.emplace_back(d.name);
  axis.type = d.type;
  // An empty name becomes key code 0.
  axis.positiveButton = StringToKey(d.positive);
  axis.negativeButton = StringToKey(d.negative);
  axis.altPositiveButton = StringToKey(d.altPositive);
  axis.altNegativeButton = StringToKey(d.altNegative);
  axis.gravity = d.gravity;
  axis.dead = d.dead;
  axis.sensitivity = d.sensitivity;
  axis.snap = d.snap;
  axis.invert = d.invert;
  axis.axis = d.axis;
}

}  // namespace

void InputManager::MakeDefaultAxes() {
  for (const DefaultAxis& axis : kDefaultAxes) AppendAxis(m_Axes, axis);
  AppendSubmitCancelAxes();
}

void InputManager::AppendSubmitCancelAxes() {
  for (const DefaultAxis& axis : kSubmitCancelAxes) AppendAxis(m_Axes, axis);
}

// The went-down and went-up bits record changes, so repeated down reports for a held key add
// nothing. They last until EndFrame: a press and release within one frame leave both bits set and
// the held bit clear.
void InputManager::SetKeyState(int32_t code, bool down) {
  if (code < 0 || code >= kKeyCodeCount) return;
  if (down) {
    if (!TestBit(m_KeyHeld, code)) SetBit(m_KeyWentDown, code, true);
    SetBit(m_KeyHeld, code, true);
  } else {
    if (TestBit(m_KeyHeld, code)) SetBit(m_KeyWentUp, code, true);
    SetBit(m_KeyHeld, code, false);
  }
}

template <class Value>
float InputManager::LargestMagnitude(std::string_view name, Value valueOf) const {
  const EngineString key(name);
  const uint32_t hash = HashStringToUInt32(key.c_str());
  float best = 0.0f;
  for (const InputAxis& axis : m_Axes) {
    // The name is compared too, as two names can share a hash.
    if (axis.nameHash != hash || axis.m_Name.view() != name) continue;
    const float value = valueOf(axis);
    // The sign is kept and ties go to the earlier axis: 0.3 and -0.8 give -0.8. With no matching
    // axis the result stays 0.
    if (Magnitude(value) > Magnitude(best)) best = value;
  }
  return best;
}

float InputManager::GetAxis(std::string_view name) const {
  return LargestMagnitude(name, [](const InputAxis& axis) { return axis.value; });
}

float InputManager::GetAxisRaw(std::string_view name) const {
  return LargestMagnitude(name, [](const InputAxis& axis) {
    // Only key axes skip the gradual rise and fall; the other types return the processed value
    // here too.
    return axis.type == InputAxis::kKeyOrMouseButton ? axis.rawValue : axis.value;
  });
}

bool InputManager::AnyKeyHeldOrDown(const InputAxis& axis) const {
  return GetKey(axis.positiveButton) || GetKey(axis.negativeButton) || GetKey(axis.altPositiveButton) ||
         GetKey(axis.altNegativeButton);
}

bool InputManager::GetButton(std::string_view name) const {
  const EngineString key(name);
  const uint32_t hash = HashStringToUInt32(key.c_str());
  for (const InputAxis& axis : m_Axes)
    if (axis.nameHash == hash && axis.m_Name.view() == name && AnyKeyHeldOrDown(axis)) return true;
  return false;
}

bool InputManager::GetButtonDown(std::string_view name) const {
  const EngineString key(name);
  const uint32_t hash = HashStringToUInt32(key.c_str());
  for (const InputAxis& axis : m_Axes) {
    // Only key axes count here, and a button pressed while another of the same axis is held is
    // still a new press.
    if (axis.nameHash != hash || axis.m_Name.view() != name || axis.type != InputAxis::kKeyOrMouseButton) continue;
    if (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) || GetKeyDown(axis.altPositiveButton) ||
        GetKeyDown(axis.altNegativeButton))
      return true;
  }
  return false;
}

float InputManager::GetJoystickAxisValue(int joystick, int axis) const {
  if (joystick < 0 || joystick >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount) return 0.0f;
  return m_JoystickAxes[joystick][axis];
}

// Update rebuilds row 0, so a value stored there lasts only until then; readings meant to last
// belong in rows 1 and up.
void InputManager::SetJoystickAxisValue(int joystick, int axis, float value) {
  if (joystick < 0 || joystick >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount) return;
  m_JoystickAxes[joystick][axis] = value;
}

void InputManager::Update(float dt) {
  // Row 0 takes, for each axis, the largest reading among the other rows with its sign: 0.2 and
  // -0.7 give -0.7. It must be ready before the axes update, since an axis with joyNum 0 reads it.
  float* combined = m_JoystickAxes[0];
  for (int j = 0; j < kJoystickAxisCount; ++j) combined[j] = 0.0f;
  for (int row = 1; row < kJoystickRowCount; ++row)
    for (int j = 0; j < kJoystickAxisCount; ++j)
      if (Magnitude(m_JoystickAxes[row][j]) > Magnitude(combined[j])) combined[j] = m_JoystickAxes[row][j];
  for (InputAxis& axis : m_Axes) axis.Update(*this, dt);
}

void InputManager::Update() {
  const TimeManager* time = GetTimeManagerPtr();
  // With a dt of 0, key axes neither rise nor fall, though snap still works; joystick and mouse
  // axes don't use dt.
  Update(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::EndFrame() {
  std::memset(m_KeyWentDown, 0, sizeof(m_KeyWentDown));
  std::memset(m_KeyWentUp, 0, sizeof(m_KeyWentUp));
  mouseDelta = {};
  mouseScrollDelta = {};
}

void InputManager::ResetInput() {
  for (InputAxis& axis : m_Axes) {
    axis.value = 0.0f;
    axis.rawValue = 0.0f;
  }
  // Clearing the held bits directly sets no went-up bit, so keys that were held end without a
  // recorded release.
  std::memset(m_KeyHeld, 0, sizeof(m_KeyHeld));
  std::memset(m_KeyWentDown, 0, sizeof(m_KeyWentDown));
  std::memset(m_KeyWentUp, 0, sizeof(m_KeyWentUp));
  std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
  mouseDelta = {};
  mouseScrollDelta = {};
}

InputManager& GetInputManager() { return *GetInputManagerPtr(); }
