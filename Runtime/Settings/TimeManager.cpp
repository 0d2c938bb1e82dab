#include "Runtime/Settings/TimeManager.h"

#include <bit>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"

TimeManager::TimeManager(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_Clock(&GetMonotonicTimeSeconds) {
  m_FixedTime.deltaTime = kDefaultFixedTimestep;
  ResetTime(true);
}

TimeManager::~TimeManager() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(TimeManager)

void TimeManager::Reset() {
  Super::Reset();
  m_FixedTime.deltaTime = kDefaultFixedTimestep;
  m_TimeScale = 1.0f;
  m_MaximumTimestep = kDefaultMaximumTimestep;
}

void TimeManager::CheckConsistency() {
  Super::CheckConsistency();
  float& step = m_FixedTime.deltaTime;
  // A NaN step compares false both ways; it is taken as the smallest step rather than kept.
  if (!(step >= kMinimumFixedTimestep)) step = kMinimumFixedTimestep;
  if (step > kMaximumFixedTimestep) step = kMaximumFixedTimestep;
  if (!(m_MaximumTimestep >= step)) m_MaximumTimestep = step;
}

void TimeManager::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
  m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::ResetTime(bool playing) {
  const float step = m_FixedTime.deltaTime;
  m_FixedTime = TimeHolder{};
  m_FixedTime.deltaTime = step;
  m_FixedTime.invDeltaTime = 1.0f / step;

  m_DynamicTime = TimeHolder{};
  m_DynamicTime.deltaTime = playing ? kStartupDeltaTime : 0.0f;
  m_DynamicTime.invDeltaTime = playing ? 1.0f / kStartupDeltaTime : 0.0f;

  m_ActiveTime = TimeHolder{};
  m_ActiveTime.deltaTime = m_DynamicTime.deltaTime;
  m_ActiveTime.invDeltaTime = m_DynamicTime.invDeltaTime;

  m_FirstFrameAfterReset = true;
  m_FirstFrameAfterPause = true;
  m_FirstFixedFrame = true;
  m_FrameCount = 0;
  m_RenderedFrameCount = 0;
  m_ZeroTime = m_Clock();
  m_StartTime = m_ZeroTime;
  m_RealtimeAtFrame = 0.0;
  m_UnscaledDeltaTime = 0.0;
  m_LevelLoadOffset = 0.0;
  m_InFixedTimeStep = false;
  PublishFrameClock();
}

void TimeManager::Update() {
  ++m_FrameCount;
  ++m_RenderedFrameCount;

  const double now = m_Clock();
  const double realtime = now - m_StartTime;
  m_UnscaledDeltaTime = realtime - m_RealtimeAtFrame;
  m_RealtimeAtFrame = realtime;

  if (m_FirstFrameAfterReset) {
    m_FirstFrameAfterReset = false;
    PublishFrameClock();
    return;
  }

  // The holder is worked on in a copy and stored whole into both places: copying the freshly written
  // dynamic holder into the active one would read back stores still on their way to memory.
  TimeHolder dynamic = m_DynamicTime;
  const double last = dynamic.curFrameTime;
  double time;
  if (m_FirstFrameAfterPause) {
    time = last + static_cast<double>(m_TimeScale * kStartupDeltaTime);
  } else {
    const double elapsed = now - m_ZeroTime;
    const double delta = elapsed - last;
    if (delta > static_cast<double>(m_MaximumTimestep)) {
      // The frame is clamped: game time falls behind real time, and zeroTime moves below so that the
      // next frame continues from here.
      time = last + static_cast<double>(m_TimeScale * m_MaximumTimestep);
    } else if (delta < kMinimumDeltaTime) {
      time = last + static_cast<double>(m_TimeScale) * kMinimumDeltaTime;
    } else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f) {
      time = elapsed;
    } else {
      time = last + static_cast<double>(m_TimeScale) * delta;
    }
  }

  dynamic.lastFrameTime = last;
  dynamic.curFrameTime = time;
  dynamic.deltaTime = static_cast<float>(time - last);
  // A steady frame rate repeats the delta, and the smoothing weight settles at 1: the two quotients
  // are taken again only when the bits of their operands change, so the results are the same bits.
  if (std::bit_cast<uint32_t>(dynamic.deltaTime) != m_QuotientCache.deltaBits) {
    m_QuotientCache.deltaBits = std::bit_cast<uint32_t>(dynamic.deltaTime);
    m_QuotientCache.invDelta =
        dynamic.deltaTime > static_cast<float>(kMinimumDeltaTime) ? 1.0f / dynamic.deltaTime : 1.0f;
  }
  dynamic.invDeltaTime = m_QuotientCache.invDelta;

  dynamic.smoothingWeight = dynamic.smoothingWeight * 0.8f + 0.2f;
  if (std::bit_cast<uint32_t>(dynamic.smoothingWeight) != m_QuotientCache.smoothingWeightBits) {
    m_QuotientCache.smoothingWeightBits = std::bit_cast<uint32_t>(dynamic.smoothingWeight);
    m_QuotientCache.weight = 0.2f / dynamic.smoothingWeight;
  }
  const float weight = m_QuotientCache.weight;
  dynamic.smoothDeltaTime = (1.0f - weight) * dynamic.smoothDeltaTime + weight * dynamic.deltaTime;

  m_ActiveTime = dynamic;
  m_ZeroTime = now - time;

  if (m_FirstFrameAfterPause) {
    m_FirstFrameAfterPause = false;
    dynamic.smoothingWeight = 0.0f;
  }
  m_DynamicTime = dynamic;
  PublishFrameClock();
}

void TimeManager::DidFinishLoadingLevel() {
  m_LevelLoadOffset = -m_DynamicTime.curFrameTime;
  m_FirstFrameAfterReset = true;
  m_FirstFrameAfterPause = true;
}

void TimeManager::SetTimeScale(float scale) {
  if (scale >= 0.0f && scale <= kMaximumTimeScale) {
    m_TimeScale = scale;
    return;
  }
  ORVEX_LOG_ERROR("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

TimeManager& GetTimeManager() { return *GetTimeManagerPtr(); }
