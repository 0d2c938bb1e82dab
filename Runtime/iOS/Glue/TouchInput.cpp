#include "Runtime/iOS/Glue/TouchInput.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Platform/Kit/Application.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

// A slot's record apart from what follows its touch: the records of the slots in use lie side by side,
// in finger-id order, as the published list wants them.
struct SlotState {
  KitTouchRef ref;  // null: the slot is free
  uint32_t updateFrame = 0;
  float lastTimestamp = 0.0f;
  int32_t deferredPhase = 0;  // 0, or an end or cancel seen in the frame the touch began
};

bool Finished(int32_t phase) { return phase == kKitTouchPhaseEnded || phase == kKitTouchPhaseCancelled; }

// Static and fixed: no allocation per touch or per frame.
TouchRecord s_Records[kMaxTouches];
SlotState s_State[kMaxTouches];
// A slot whose touch rests: in use, published as stationary with no delta, no end waiting and no event
// since. Its publication changes nothing in it, so the pass only copies it; any event, a stale cancel or
// the slot's freeing clears the mark.
bool s_Resting[kMaxTouches];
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

void ResetSlot(TouchRecord& t, SlotState& slot, int32_t phase) {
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
    const SlotState& slot = s_State[i];
    if (slot.ref.get() != touch) continue;
    if (Finished(slot.deferredPhase)) continue;
    if (slot.updateFrame >= frame && Finished(s_Records[i].phase)) continue;
    return static_cast<int>(i);
  }
  for (uint32_t i = 0; i < kMaxTouches; ++i)
    if (s_State[i].ref == nullptr) return -static_cast<int>(i) - 2;  // a free slot, not yet taken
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
    s_State[index].ref = ref;
    s_LiveCount = std::max(s_LiveCount, static_cast<uint32_t>(index) + 1);
  }
  SlotState& slot = s_State[index];
  TouchRecord& record = s_Records[index];
  s_Resting[index] = false;
  const int32_t p = t.phase;
  if (p == kKitTouchPhaseBegan) {
    slot.lastTimestamp = static_cast<float>(t.timestamp);
    ResetSlot(record, slot, kKitTouchPhaseBegan);
  } else if (slot.updateFrame < frame) {
    ResetSlot(record, slot, p);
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

// What the mouse the touches drive takes from a publication: the active direct touches and the sum of
// the positions of all but the indirect ones, added in list order.
struct PublishedSummary {
  uint32_t active = 0;
  float sum[2] = {0.0f, 0.0f};
};

// One pass over the live slots: a slot without an event since the last publication is published with
// its waiting end or as stationary, every slot holding a touch is published in slot order, and a slot
// published as ended or cancelled is freed; each step concerns its own slot alone. The records of slots
// in use without a free one between them are copied as one block. The summary is handed back through
// memory field by field: returned whole, its three fields come back packed into two registers, and
// unpacking them reads across two narrow stores, which stalls.
void PublishTouches(PublishedSummary& summary) {
  const uint32_t frame = GetTouchFrame();
  TouchRecord* const records = GetPublishedTouchStorage();
  const uint32_t count = s_LiveCount;
  uint32_t active = 0;
  float sum[2] = {0.0f, 0.0f};
  uint32_t published = 0;
  uint32_t live = 0;
  uint32_t runStart = 0;  // the first slot of the block not yet copied
  for (uint32_t i = 0; i < count; ++i) {
    const TouchRecord& t = s_Records[i];
    if (s_Resting[i]) {
      if (t.type != kKitTouchTypeIndirect) {
        ++active;
        sum[0] += t.position[0];
        sum[1] += t.position[1];
      }
      live = i + 1;
      continue;
    }
    SlotState& slot = s_State[i];
    if (slot.ref == nullptr) {
      std::memcpy(records + published, s_Records + runStart, (i - runStart) * sizeof(TouchRecord));
      published += i - runStart;
      runStart = i + 1;
      continue;
    }
    TouchRecord& record = s_Records[i];
    if (slot.updateFrame < frame && !Finished(record.phase)) {
      record.positionDelta[0] = record.positionDelta[1] = 0.0f;
      if (Finished(slot.deferredPhase)) {
        record.phase = slot.deferredPhase;
        slot.deferredPhase = 0;
      } else {
        // Without an event since the last publication the touch rests from now on; its update frame
        // stays behind, which is all that the merge and the slot search ask of it.
        record.phase = kKitTouchPhaseStationary;
        s_Resting[i] = true;
      }
    }
    const bool finished = Finished(record.phase);
    if (record.type != kKitTouchTypeIndirect) {
      active += finished ? 0 : 1;
      sum[0] += record.position[0];
      sum[1] += record.position[1];
    }
    if (finished) slot.ref.reset();
    else live = i + 1;
  }
  std::memcpy(records + published, s_Records + runStart, (count - runStart) * sizeof(TouchRecord));
  published += count - runStart;
  s_PublishedCount = published;
  SetPublishedTouchCount(published);
  SetTouchFrame(frame + 1);
  s_LiveCount = live;
  summary.active = active;
  summary.sum[0] = sum[0];
  summary.sum[1] = sum[1];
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

void UpdateMouseFromTouches(int display, const PublishedSummary& summary) {
  InputManager* input = GetInputManagerPtr();
  if (input == nullptr) return;
  const uint32_t active = summary.active;
  const float* const sum = summary.sum;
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
    const SlotState& slot = s_State[i];
    if (slot.ref == nullptr || Finished(s_Records[i].phase) || Finished(slot.deferredPhase)) continue;
    if (std::find(allTouches, allTouches + allCount, slot.ref) != allTouches + allCount) continue;
    s_Records[i].phase = kKitTouchPhaseCancelled;
    s_Resting[i] = false;
    ORVEX_LOG_ERROR("Stale touch detected!");
  }
}

void UpdateTouchesAndJoysticks() {
  PublishedSummary summary;
  PublishTouches(summary);
  UpdateMouseFromTouches(0, summary);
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
    SlotState& slot = s_State[i];
    s_Records[i].fingerId = static_cast<int32_t>(i);
    slot.ref.reset();
    slot.updateFrame = 0;
    s_Records[i].phase = kKitTouchPhaseCancelled;
    slot.deferredPhase = 0;
    s_Resting[i] = false;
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
  if (KitApplication::IsGeneratingDeviceOrientationNotifications())
    KitApplication::EndGeneratingDeviceOrientationNotifications();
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
