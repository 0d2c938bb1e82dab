#pragma once
// The named input axes ("Horizontal", "Fire1", ...) and the raw input state of the current frame: keys
// and buttons held, gone down and gone up, mouse and scroll movement, game-controller axes. The platform
// glue writes the raw state as events arrive, Update advances the axes once per frame, EndFrame clears
// what belongs to one frame. Only the axes are serialized, with their keys stored by name. Main thread
// only.
//
// Key codes: 0 none; 8..322 keyboard keys; 323 + b mouse button b (0..6); 330..349 button 0..19 of any
// joystick; 350 + 20 x (n - 1) + b button b of joystick n (1..11).
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"

constexpr int kKeyCodeCount = 570;
constexpr int kMouseButtonKeyCode0 = 323;
constexpr int kJoystickRowCount = 12;  // row 0 folds joysticks 1..11
constexpr int kJoystickAxisCount = 28;

// 0 for the empty name and names not in the table (case-sensitive).
int32_t StringToKey(std::string_view name);
// The table name for 0 <= code < 570, "" otherwise.
EngineString KeyToString(int32_t code);

class InputManager;

struct InputAxis {
  enum AxisType : int32_t { kKeyOrMouseButton = 0, kMouseMovement = 1, kJoystickAxis = 2 };
  static constexpr int kSerializedVersion = 3;
  // Seven empty strings, three floats, two flags padded to four bytes and three ints: stored axis counts
  // are refused when fewer bytes than this per axis are left.
  static constexpr uint64_t kMinimumStreamedSize = 7 * 4 + 3 * 4 + 4 + 3 * 4;

  InputAxis() = default;
  explicit InputAxis(std::string_view name) { SetName(name); }

  void SetName(std::string_view name);
  const EngineString& GetName() const { return m_Name; }
  uint32_t GetNameHash() const { return nameHash; }
  void RecomputeNameHash();

  // Advances the axis by dt seconds of the state in input.
  void Update(const InputManager& input, float dt);
  void ApplyGravity(float dt);

  static const char* GetTypeString() { return "InputAxis"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  EngineString m_Name;
  uint32_t nameHash = 0;
  EngineString descriptiveName;
  EngineString descriptiveNegativeName;
  int32_t positiveButton = 0;
  int32_t negativeButton = 0;
  int32_t altPositiveButton = 0;
  int32_t altNegativeButton = 0;
  int32_t joyNum = 0;  // 0: all joysticks
  int32_t type = kKeyOrMouseButton;
  float value = 0.0f;
  float rawValue = 0.0f;
  int32_t axis = 0;
  float gravity = 0.0f;
  float dead = 0.001f;
  float sensitivity = 0.1f;
  bool snap = false;
  bool invert = false;

 private:
  template <class TransferFunction>
  static void TransferKey(TransferFunction& transfer, int32_t& code, const char* name);
};

class InputManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDInputManager;
  static constexpr int kSerializedVersion = 2;
  static constexpr int kKeyWords = 18;

  struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
  };

  InputManager(MemLabel label, CreationMode mode);
  ~InputManager() override;

  int GetClassID() const override { return kClassIDInputManager; }
  bool HasNoObjectReferences() const override { return true; }
  // Every axis removed, the composition text emptied, then the default axes.
  void Reset() override;
  void CheckConsistency() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The class's key-name map: built once at class initialisation, freed at clean-up.
  static void InitializeClass();
  static void CleanupClass();

  void MakeDefaultAxes();
  void AppendSubmitCancelAxes();

  // A key event of the platform glue; the code must be below 570.
  void SetKeyState(int32_t code, bool down);
  // Held or went down this frame.
  bool GetKey(int32_t code) const { return TestBit(m_KeyHeld, code) || TestBit(m_KeyWentDown, code); }
  bool GetKeyDown(int32_t code) const { return TestBit(m_KeyWentDown, code); }
  bool GetKeyUp(int32_t code) const { return TestBit(m_KeyWentUp, code); }

  // The largest magnitude among the axes of the name (the earlier axis on a tie), 0 when none.
  float GetAxis(std::string_view name) const;
  // The same over rawValue for key axes and value for mouse and joystick axes.
  float GetAxisRaw(std::string_view name) const;
  bool GetButton(std::string_view name) const;
  // Key axes only.
  bool GetButtonDown(std::string_view name) const;

  // 0 outside 12 x 28; stores nothing there.
  float GetJoystickAxisValue(int joystick, int axis) const;
  void SetJoystickAxisValue(int joystick, int axis, float value);

  void Update(float dt);
  // Update with the time manager's active delta time.
  void Update();
  void EndFrame();
  // Forgets all current input but the mouse position.
  void ResetInput();

  dynamic_array<InputAxis>& GetAxes() { return m_Axes; }
  const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }

  Vector2 mouseDelta;
  Vector2 mouseScrollDelta;
  Vector2 mousePosition;
  EngineString compositionString;
  Vector2 compositionCursorPos;
  int32_t imeCompositionMode = 0;
  bool textFieldInput = false;
  bool quitRequested = false;
  bool simulateMouseWithTouches = true;

  bool GetTextFieldInput() const { return textFieldInput; }

 private:
  using KeyBits = uint32_t[kKeyWords];
  static bool TestBit(const KeyBits& bits, int32_t code) {
    return code >= 0 && code < kKeyCodeCount && (bits[code >> 5] >> (code & 31) & 1u) != 0;
  }
  static void SetBit(KeyBits& bits, int32_t code, bool on) {
    if (on)
      bits[code >> 5] |= 1u << (code & 31);
    else
      bits[code >> 5] &= ~(1u << (code & 31));
  }
  bool AnyKeyHeldOrDown(const InputAxis& axis) const;
  template <class Value>
  float LargestMagnitude(std::string_view name, Value value) const;

  dynamic_array<InputAxis> m_Axes;
  KeyBits m_KeyHeld = {};
  KeyBits m_KeyWentDown = {};
  KeyBits m_KeyWentUp = {};
  float m_JoystickAxes[kJoystickRowCount][kJoystickAxisCount] = {};
};

// Null before the global managers are loaded. Inline: every frame asks.
inline InputManager* GetInputManagerPtr() {
  return ManagerOfClass<InputManager>(kManagerSlotInputManager);
}
InputManager& GetInputManager();

template <class TransferFunction>
void InputAxis::TransferKey(TransferFunction& transfer, int32_t& code, const char* name) {
  EngineString keyName = KeyToString(code);
  transfer.Transfer(keyName, name, 0x800);
  transfer.Align();
  if constexpr (TransferFunction::IsReading())
    if (transfer.DidReadLastField()) code = StringToKey(keyName.view());
}

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer) {
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Name, "m_Name");
  transfer.Align();
  if constexpr (TransferFunction::IsReading()) RecomputeNameHash();
  transfer.Transfer(descriptiveName, "descriptiveName");
  transfer.Align();
  transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
  transfer.Align();
  TransferKey(transfer, negativeButton, "negativeButton");
  TransferKey(transfer, positiveButton, "positiveButton");
  TransferKey(transfer, altNegativeButton, "altNegativeButton");
  TransferKey(transfer, altPositiveButton, "altPositiveButton");
  transfer.Transfer(gravity, "gravity");
  transfer.Transfer(dead, "dead");
  transfer.Transfer(sensitivity, "sensitivity", 0x800);
  transfer.Transfer(snap, "snap");
  transfer.Transfer(invert, "invert");
  transfer.Align();
  transfer.Transfer(type, "type", 0x800);
  transfer.Transfer(axis, "axis");
  transfer.Transfer(joyNum, "joyNum");
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    // No references: the pass only brings the hashes up to date.
    for (InputAxis& axis : m_Axes) axis.RecomputeNameHash();
  } else {
    transfer.Transfer(m_Axes, "m_Axes", 0x800);
    if constexpr (TransferFunction::IsReading())
      if (transfer.IsStoredVersionAtMost(1)) AppendSubmitCancelAxes();
  }
}
