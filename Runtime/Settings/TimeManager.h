#pragma once
// Game time: the frame clock, the fixed-step clock behind the fixed updates, the time scale, frame
// counts and real time since start. The player loop advances it once per frame (Update) and then asks,
// step by step, whether another fixed step is due (StepFixedTime). Main thread only.
//
// Times are seconds in double precision; deltas, weights and the three stored settings are single
// precision, and products of two single-precision values are formed in single precision.
#include <cstdint>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"

struct TimeHolder {
  double curFrameTime = 0.0;
  double lastFrameTime = 0.0;
  float deltaTime = 0.0f;
  float smoothDeltaTime = 0.0f;
  float smoothingWeight = 0.0f;
  // 1 / deltaTime, or 1 when the delta is at most 1e-5.
  float invDeltaTime = 0.0f;
};

class TimeManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDTimeManager;

  static constexpr float kDefaultFixedTimestep = 0.02f;
  static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
  static constexpr float kMinimumFixedTimestep = 0.0001f;
  static constexpr float kMaximumFixedTimestep = 10.0f;
  static constexpr float kMaximumTimeScale = 100.0f;
  // The delta of the first advancing frame after a reset, a scene load or a pause, before scaling.
  static constexpr float kStartupDeltaTime = 0.02f;
  // Time always moves forward by at least this much per frame, before scaling.
  static constexpr double kMinimumDeltaTime = 0.00001;

  // Seconds of a monotonic clock; tests replace the engine's clock with their own.
  using ClockFunction = double (*)();

  TimeManager(MemLabel label, CreationMode mode);
  ~TimeManager() override;

  int GetClassID() const override { return kClassIDTimeManager; }
  bool HasNoObjectReferences() const override { return true; }
  void Reset() override;
  void CheckConsistency() override;
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
  }

  // Advances the frame clock: the first step of every frame.
  void Update();
  // True when a fixed step must run now; activeTime then is the fixed clock until it answers false.
  bool StepFixedTime();
  void ResetTime(bool playing);
  // The frame after a scene load does not advance time; the next one advances by 0.02 x time scale.
  void DidFinishLoadingLevel();
  // Pausing or resuming the player: the next advancing frame restarts from a 0.02 x time scale delta.
  void OnPlayerPauseChanged() { m_FirstFrameAfterPause = true; }

  // Accepted in [0, 100]; anything else (NaN included) is reported and leaves the scale unchanged.
  void SetTimeScale(float scale);
  float GetTimeScale() const { return m_TimeScale; }
  float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
  void SetFixedDeltaTime(float step) { m_FixedTime.deltaTime = step; }
  float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
  void SetMaximumDeltaTime(float step) { m_MaximumTimestep = step; }

  // What scripts read.
  double GetCurTime() const { return m_ActiveTime.curFrameTime; }
  double GetTimeSinceLevelLoad() const { return m_ActiveTime.curFrameTime + m_LevelLoadOffset; }
  float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
  float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
  float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
  double GetRealtimeAtFrame() const { return m_RealtimeAtFrame; }
  double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
  int32_t GetFrameCount() const { return m_FrameCount; }
  int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }
  bool IsInFixedTimeStep() const { return m_InFixedTimeStep; }
  // Monotonic seconds now minus the time of the last reset.
  double GetRealtimeSinceStart() const { return m_Clock() - m_StartTime; }

  const TimeHolder& GetFixedTime() const { return m_FixedTime; }
  const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
  const TimeHolder& GetActiveTime() const { return m_ActiveTime; }

  void SetClock(ClockFunction clock) { m_Clock = clock; }

 private:
  // Mirrors the clock into the object layer's frame clock, which the delayed calls read.
  void PublishFrameClock() const;

  TimeHolder m_FixedTime;
  TimeHolder m_DynamicTime;
  TimeHolder m_ActiveTime;
  bool m_FirstFrameAfterReset = false;
  bool m_FirstFrameAfterPause = false;
  bool m_FirstFixedFrame = false;
  int32_t m_FrameCount = 0;
  int32_t m_RenderedFrameCount = 0;
  double m_ZeroTime = 0.0;
  double m_StartTime = 0.0;
  double m_LevelLoadOffset = 0.0;
  double m_RealtimeAtFrame = 0.0;
  double m_UnscaledDeltaTime = 0.0;
  bool m_InFixedTimeStep = false;
  float m_TimeScale = 1.0f;
  float m_MaximumTimestep = kDefaultMaximumTimestep;
  ClockFunction m_Clock;
  // The bits of the last operands of Update's two divisions, and their quotients; the start pairs are
  // true ones (a delta of +0 gives 1, a weight of 1 gives 0.2), so no pair is ever stale.
  struct QuotientCache {
    uint32_t deltaBits = 0x00000000u;
    float invDelta = 1.0f;
    uint32_t smoothingWeightBits = 0x3F800000u;
    float weight = 0.2f;
  } m_QuotientCache;
};

// Inline: the player loop asks once per fixed step and once more.
inline bool TimeManager::StepFixedTime() {
  // Worked on in a copy, as in Update: the active holder is stored from it, not read back from the
  // fixed holder just written.
  TimeHolder fixed = m_FixedTime;
  const double next = fixed.curFrameTime + static_cast<double>(fixed.deltaTime);
  // A step that does not move the fixed clock forward (0, negative, NaN, or too small to change it)
  // would be due for ever: no step is due then, whatever set it.
  const bool advances = next > fixed.curFrameTime;
  if ((next > m_DynamicTime.curFrameTime || !advances) && !m_FirstFixedFrame) {
    m_ActiveTime = m_DynamicTime;
    m_InFixedTimeStep = false;
    PublishFrameClock();
    return false;
  }
  fixed.lastFrameTime = fixed.curFrameTime;
  // The first step after a reset runs at the current fixed time without advancing it.
  if (!m_FirstFixedFrame) fixed.curFrameTime = next;
  m_FixedTime = fixed;
  m_ActiveTime = fixed;
  m_InFixedTimeStep = true;
  m_FirstFixedFrame = false;
  PublishFrameClock();
  return true;
}

inline void TimeManager::PublishFrameClock() const {
  // Only the manager in the table drives the shared record; a manager a test or a loader holds on the
  // side leaves it alone. The slot holding this very manager says it is a time manager: no class test.
  if (ManagerPtrByIndex(kManagerSlotTimeManager) != this) return;
  FrameClock& clock = GetFrameClock();
  clock.fixedStepTime = m_FixedTime.curFrameTime;
  clock.frameTime = m_DynamicTime.curFrameTime;
  clock.frameCount = m_FrameCount;
  clock.inFixedStep = m_InFixedTimeStep;
}

// Null before the global managers are loaded. Inline: the frame's first step.
inline TimeManager* GetTimeManagerPtr() {
  return ManagerOfClass<TimeManager>(kManagerSlotTimeManager);
}
TimeManager& GetTimeManager();
