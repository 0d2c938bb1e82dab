// The tests' recording tween record, and the UI tween runner's bodies for it.
#include "BridgeScripts.h"
#include "Managed/OrvexEngine.UI/UI/TweenRunner.h"
#include "TweenScriptState.h"

// Gives the scripted tween record its native bodies: applying a value appends the fraction to the
// shared g_TweenApplied and leaves the record alone, while the getters return the record's own
// fields. The macro at the end builds the runner's bodies on these functions.
void Bridge_Tweens_RecordingTween_TweenValue(Bridge_Tweens_RecordingTween_t*, float floatPercentage, const MethodInfo*) {
  bridge_test::g_TweenApplied.push_back(floatPercentage);
}
bool Bridge_Tweens_RecordingTween_ValidTarget(Bridge_Tweens_RecordingTween_t* self, const MethodInfo*) { return self->m_Valid; }
bool Bridge_Tweens_RecordingTween_get_ignoreTimeScale(Bridge_Tweens_RecordingTween_t* self, const MethodInfo*) {
  return self->m_IgnoreTimeScale;
}
float Bridge_Tweens_RecordingTween_get_duration(Bridge_Tweens_RecordingTween_t* self, const MethodInfo*) { return self->m_Duration; }

ORVEX_TWEEN_RUNNER_BODIES(Bridge_Tweens_RecordingTween)
