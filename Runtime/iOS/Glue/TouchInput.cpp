#include "Runtime/iOS/Glue/TouchInput.h"

#include <algorithm>
#include <cfloat>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Player/Settings/DeviceInput.h"
#include "Runtime/Player/Settings/InputManager.h"
#include "Runtime/Player/Settings/ScreenManager.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

struct TouchSlot {
  TouchRecord touch;
  KitTouchRef ref;  // null: the slot is free
  uint32_t updateFrame = 0;
  float lastTimestamp = 0.0f;
  int32_t deferredPhase = 0;  // 0, or an end or cancel seen in the frame the touch began
};

bool Finished(int32_t phase) { return phase == kKitTouchPhaseEnded || phase == kKitTouchPhaseCancelled; }

// Static and fixed: no allocation per touch or per frame.
TouchSlot s_Live[kMaxTouches];
uint32_t s_LiveCount = 0;
// The published records live in the device input's list, which scripts read; every one of them came
// from a slot that held a touch, so the list itself says which touches are published.
uint32_t s_PublishedCount = 0;

std::vector<TouchView> s_MainViewCoordinateViews;
std::vector<TouchView> s_IgnoredViews;
KitSize s_MainViewSize;

// The mouse the touches drive.
uint32_t s_PreviousActiveTouches = 0;
bool s_PreviousHeld[2] = {false, false};
float s_LastAverage[2] = {0.0f, 0.0f};

// A mouse has no force sensor; no stylus reaches this host.
constexpr bool kForceTouchAvailable = false;

bool Contains(const std::vector<TouchView>& views, TouchView view) {
  return std::find(views.begin(), views.end(), view) != views.end();
}

void RemoveView(std::vector<TouchView>& views, TouchView view) {
  views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void ResetSlot(TouchSlot& slot, int32_t phase) {
  TouchRecord& t = slot.touch;
  t.positionDelta[0] = t.positionDelta[1] = 0.0f;
  t.timeDelta = 0.0f;
  t.tapCount = 0;
  t.phase = phase;
  slot.deferredPhase = 0;
  t.pressure = t.maximumPossiblePressure = 1.0f;
  t.altitudeAngle = t.azimuthAngle = 0.0f;
}

// The first live slot following the touch that has not finished: one updated before this frame matches
// unless an end waits in it, one updated this frame unless it ended or an end waits in it.
int FindSlot(const KitTouch* touch, uint32_t frame) {
  for (uint32_t i = 0; i < s_LiveCount; ++i) {
    const TouchSlot& slot = s_Live[i];
    if (slot.ref.get() != touch) continue;
    if (Finished(slot.deferredPhase)) continue;
    if (slot.updateFrame >= frame && Finished(slot.touch.phase)) continue;
    return static_cast<int>(i);
  }
  for (uint32_t i = 0; i < kMaxTouches; ++i)
    if (s_Live[i].ref == nullptr) return -static_cast<int>(i) - 2;  // a free slot, not yet taken
  return -1;
}

void MergeTouch(const KitTouchRef& ref, uint32_t frame) {
  const KitTouch& t = *ref;
  if (Contains(s_IgnoredViews, t.view)) return;
  int index = FindSlot(&t, frame);
  if (index == -1) {
    ORVEX_LOG_ERROR("Out of free touches!");
    return;
  }
  if (index < -1) {
    index = -index - 2;
    s_Live[index].ref = ref;
    s_LiveCount = std::max(s_LiveCount, static_cast<uint32_t>(index) + 1);
  }
  TouchSlot& slot = s_Live[index];
  TouchRecord& record = slot.touch;
  const int32_t p = t.phase;
  if (p == kKitTouchPhaseBegan) {
    slot.lastTimestamp = static_cast<float>(t.timestamp);
    ResetSlot(slot, kKitTouchPhaseBegan);
  } else if (slot.updateFrame < frame) {
    ResetSlot(slot, p);
  } else if (p == kKitTouchPhaseMoved) {
    if (record.phase == kKitTouchPhaseStationary) record.phase = kKitTouchPhaseMoved;
  } else if (Finished(p)) {
    if (record.phase == kKitTouchPhaseBegan) slot.deferredPhase = p;
    else record.phase = p;
  }

  KitPoint location = t.location;
  KitPoint previous = t.previousLocation;
  KitSize size = t.viewSize;
  if (Contains(s_MainViewCoordinateViews, t.view)) {
    location = {location.x + t.viewOrigin.x, location.y + t.viewOrigin.y};
    previous = {previous.x + t.viewOrigin.x, previous.y + t.viewOrigin.y};
    size = s_MainViewSize;
  }
  record.type = t.type;
  if (t.type == kKitTouchTypeStylus) {
    record.azimuthAngle = static_cast<float>(t.azimuthAngle);
    record.altitudeAngle = static_cast<float>(t.altitudeAngle);
  }
  float now[2], before[2];
  ConvertViewPointToScreen(location, size, now);
  ConvertViewPointToScreen(previous, size, before);
  record.position[0] = now[0];
  record.position[1] = now[1];
  record.rawPosition[0] = static_cast<float>(location.x);
  record.rawPosition[1] = static_cast<float>(location.y);
  record.positionDelta[0] += now[0] - before[0];
  record.positionDelta[1] += now[1] - before[1];
  record.radius = static_cast<float>(t.majorRadius);
  record.radiusVariance = static_cast<float>(t.majorRadiusTolerance);
  record.tapCount = t.tapCount;
  const double elapsed = t.timestamp - static_cast<double>(slot.lastTimestamp);
  record.timeDelta += static_cast<float>(elapsed > 0.0 ? elapsed : 0.0);
  slot.lastTimestamp = static_cast<float>(t.timestamp);
  slot.updateFrame = frame;
  if (t.type == kKitTouchTypeStylus || kForceTouchAvailable) {
    record.pressure = static_cast<float>(t.force);
    record.maximumPossiblePressure = static_cast<float>(t.maximumPossibleForce);
  }
  record.timeDelta = std::max(record.timeDelta, 0.0f);
  slot.lastTimestamp = std::max(slot.lastTimestamp, 0.0f);
}

// One pass over the live slots: a slot without an event since the last publication is published with
// its waiting end or as stationary, every slot holding a touch is copied in slot order, and a slot
// published as ended or cancelled is freed; each step concerns its own slot alone.
void PublishTouches() {
  const uint32_t frame = GetTouchFrame();
  TouchRecord* records = GetPublishedTouchStorage();
  uint32_t published = 0;
  uint32_t live = 0;
  for (uint32_t i = 0; i < s_LiveCount; ++i) {
    TouchSlot& slot = s_Live[i];
    if (slot.ref == nullptr) continue;
    if (slot.updateFrame < frame && !Finished(slot.touch.phase)) {
      TouchRecord& t = slot.touch;
      if (Finished(slot.deferredPhase)) {
        t.phase = slot.deferredPhase;
        slot.deferredPhase = 0;
      } else if (t.phase != kKitTouchPhaseStationary) {
        t.phase = kKitTouchPhaseStationary;
      }
      // Stored only when they change: a touch resting frame after frame is copied right after, and
      // narrow stores into what a wide load then reads stall it.
      if (t.positionDelta[0] != 0.0f || t.positionDelta[1] != 0.0f) t.positionDelta[0] = t.positionDelta[1] = 0.0f;
      slot.updateFrame = frame;
    }
    records[published++] = slot.touch;
    if (Finished(slot.touch.phase)) slot.ref.reset();
    else live = i + 1;
  }
  s_PublishedCount = published;
  SetPublishedTouchCount(published);
  SetTouchFrame(frame + 1);
  s_LiveCount = live;
}

InputEvent MakeSimulatedMouseEvent(int display, const InputManager& input, uint32_t activeTouches) {
  InputEvent event(display);
  const ScreenManager* screen = GetScreenManagerPtr();
  const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
  event.mousePosition.x = input.mousePosition.x;
  event.mousePosition.y = height - input.mousePosition.y;
  event.delta.x = input.mouseDelta.x;
  event.delta.y = input.mouseDelta.y;
  event.pressure = 1.0f;
  event.clickCount = 1;
  const TouchRecord* published = GetPublishedTouches();
  for (uint32_t i = 0; i < activeTouches && i < s_PublishedCount; ++i)
    event.clickCount = std::max(event.clickCount, published[i].tapCount);
  return event;
}

void PostGUIEvent(const InputEvent& event) {
  if (GUIEventManager* queue = GetGUIEventManager()) queue->QueueEvent(event);
}

void PostSimulatedMouseButton(int display, const InputManager& input, uint32_t activeTouches, int button,
                              bool pressed) {
  InputEvent event = MakeSimulatedMouseEvent(display, input, activeTouches);
  event.button = button;
  event.type = pressed ? kInputEventMouseDown : kInputEventMouseUp;
  PostGUIEvent(event);
  if (pressed) return;
  // A release is followed by an up event far outside the screen, so that no control stays hot under
  // the lifted finger.
  InputEvent away(display);
  away.type = kInputEventMouseUp;
  away.mousePosition.x = away.mousePosition.y = FLT_MAX;
  PostGUIEvent(away);
}

void UpdateMouseFromTouches(int display) {
  InputManager* input = GetInputManagerPtr();
  if (input == nullptr) return;
  // The active direct touches and the sum of the positions of all but the indirect ones, in one pass.
  const TouchRecord* published = GetPublishedTouches();
  uint32_t active = 0;
  float sum[2] = {0.0f, 0.0f};
  for (uint32_t i = 0; i < s_PublishedCount; ++i) {
    const TouchRecord& t = published[i];
    if (t.type == kKitTouchTypeIndirect) continue;
    if (!Finished(t.phase)) ++active;
    sum[0] += t.position[0];
    sum[1] += t.position[1];
  }
  bool held[3];
  for (uint32_t b = 0; b < 3; ++b) {
    held[b] = b < active;
    if (input->simulateMouseWithTouches && (b < active || b < s_PreviousActiveTouches))
      input->SetKeyState(kMouseButtonKeyCode0 + static_cast<int32_t>(b), held[b]);
  }
  s_PreviousActiveTouches = active;
  if (s_PublishedCount > 0) {
    const float scale = 1.0f / static_cast<float>(s_PublishedCount);
    const float average[2] = {sum[0] * scale, sum[1] * scale};
    input->mousePosition = {average[0], average[1]};
    input->mouseDelta = {average[0] - s_LastAverage[0], average[1] - s_LastAverage[1]};
    input->mouseScrollDelta = {};
    s_LastAverage[0] = average[0];
    s_LastAverage[1] = average[1];
  }
  const InputManager::Vector2& d = input->mouseDelta;
  const InputManager::Vector2& s = input->mouseScrollDelta;
  if (d.x * d.x + d.y * d.y + s.x * s.x + s.y * s.y > 1e-6f) {
    InputEvent move = MakeSimulatedMouseEvent(display, *input, active);
    move.type = kInputEventMouseMove;
    move.button = 0;
    if (held[0] && s_PreviousHeld[0]) move.type = kInputEventMouseDrag;
    if (held[1] && s_PreviousHeld[1]) {
      move.type = kInputEventMouseDrag;
      move.button = 1;
    }
    PostGUIEvent(move);
  }
  for (int b = 0; b < 2; ++b) {
    if (held[b] == s_PreviousHeld[b]) continue;
    PostSimulatedMouseButton(display, *input, active, b, held[b]);
    s_PreviousHeld[b] = held[b];
  }
}

}  // namespace

void UpdateTouchTable(const KitTouchRef* changed, size_t changedCount, const KitTouchRef* allTouches,
                      size_t allCount) {
  const uint32_t frame = GetTouchFrame();
  for (size_t i = 0; i < changedCount; ++i)
    if (changed[i] != nullptr) MergeTouch(changed[i], frame);
  for (uint32_t i = 0; i < s_LiveCount; ++i) {
    TouchSlot& slot = s_Live[i];
    if (slot.ref == nullptr || Finished(slot.touch.phase) || Finished(slot.deferredPhase)) continue;
    if (std::find(allTouches, allTouches + allCount, slot.ref) != allTouches + allCount) continue;
    slot.touch.phase = kKitTouchPhaseCancelled;
    ORVEX_LOG_ERROR("Stale touch detected!");
  }
}

void UpdateTouchesAndJoysticks() {
  PublishTouches();
  UpdateMouseFromTouches(0);
  RunPlatformJoystickUpdate();
}

uint32_t CountActiveDirectTouches() {
  const TouchRecord* published = GetPublishedTouches();
  uint32_t count = 0;
  for (uint32_t i = 0; i < s_PublishedCount; ++i)
    if (!Finished(published[i].phase) && published[i].type != kKitTouchTypeIndirect) ++count;
  return count;
}

void ClearTouchTable() {
  for (uint32_t i = 0; i < kMaxTouches; ++i) {
    TouchSlot& slot = s_Live[i];
    slot.touch.fingerId = static_cast<int32_t>(i);
    slot.ref.reset();
    slot.updateFrame = 0;
    slot.touch.phase = kKitTouchPhaseCancelled;
    slot.deferredPhase = 0;
  }
  s_LiveCount = 0;
  s_PublishedCount = 0;
  SetPublishedTouchCount(0);
}

void ResetTouchInput() {
  SetTouchFrame(1);
  ClearTouchTable();
  ClearAccelerationEvents();
}

void ShutdownInput() {
  ClearTouchTable();
  ClearAccelerationEvents();
}

void SetTouchMainViewSize(KitSize bounds) { s_MainViewSize = bounds; }

void ConvertViewPointToScreen(KitPoint point, KitSize viewSize, float out[2]) {
  const ScreenManager* screen = GetScreenManagerPtr();
  // Without a screen manager the view's own points stand for the screen's pixels.
  const double width = screen != nullptr ? screen->GetWidth() : viewSize.width;
  const double height = screen != nullptr ? screen->GetHeight() : viewSize.height;
  const double x = viewSize.width > 0.0 ? point.x / viewSize.width : 0.0;
  const double y = viewSize.height > 0.0 ? point.y / viewSize.height : 0.0;
  out[0] = static_cast<float>(width * x);
  out[1] = static_cast<float>(height * (1.0 - y));
}

void SetTouchViewProcessing(TouchView view, int mode) {
  DropTouchViewProcessing(view);
  if (mode == static_cast<int>(TouchViewProcessing::kMainViewCoordinates)) s_MainViewCoordinateViews.push_back(view);
  else if (mode == static_cast<int>(TouchViewProcessing::kIgnored)) s_IgnoredViews.push_back(view);
}

void DropTouchViewProcessing(TouchView view) {
  RemoveView(s_MainViewCoordinateViews, view);
  RemoveView(s_IgnoredViews, view);
}

TouchViewProcessing GetTouchViewProcessing(TouchView view) {
  if (Contains(s_MainViewCoordinateViews, view)) return TouchViewProcessing::kMainViewCoordinates;
  if (Contains(s_IgnoredViews, view)) return TouchViewProcessing::kIgnored;
  return TouchViewProcessing::kNone;
}

const std::vector<TouchView>& GetMainViewCoordinateTouchViews() { return s_MainViewCoordinateViews; }
const std::vector<TouchView>& GetIgnoredTouchViews() { return s_IgnoredViews; }

void ResetTouchMouseEmulation() {
  s_PreviousActiveTouches = 0;
  s_PreviousHeld[0] = s_PreviousHeld[1] = false;
  s_LastAverage[0] = s_LastAverage[1] = 0.0f;
}
