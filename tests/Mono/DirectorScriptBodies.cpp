// Method bodies of the director's test playables: each call is recorded with the frame record it got.
#include "DirectorScriptState.h"
#include "DirectorScripts.h"
#include "TravikApi.h"
#include "TravikCodegen.h"

namespace {

// Records the calls made to the test playables in the shared g_Calls list, in order of arrival,
// where a test can read them back. PrepareFrame and ProcessFrame append their entry and then run
// an optional hook, so whatever the hook triggers is listed after the call that caused it. None of
// these bodies clears the list.
void Record(const char* method, TravikObject* self, const OrvexEngine_Experimental_Director_FrameData_t& info,
            TravikObject* playerData) {
  // Filled by position, so the order must match the fields of Call; the final 0.0f is setTime,
  // which only OnSetTime supplies.
  director_test::g_Calls.push_back({method, self, info.m_UpdateId, info.m_Time, info.m_LastTime, info.m_TimeScale,
                                    playerData, 0.0f});
}

}  // namespace

void Director_Tests_RecordingPlayable_PrepareFrame(Director_Tests_RecordingPlayable_o* self,
                                                   OrvexEngine_Experimental_Director_FrameData_t info,
                                                   const MethodInfo*) {
  Record("PrepareFrame", reinterpret_cast<TravikObject*>(self), info, nullptr);
  // An empty std::function throws when called, hence the test before it.
  if (director_test::g_OnPrepareFrame) director_test::g_OnPrepareFrame();
}
void Director_Tests_RecordingPlayable_ProcessFrame(Director_Tests_RecordingPlayable_o* self,
                                                   OrvexEngine_Experimental_Director_FrameData_t info,
                                                   TravikObject* playerData, const MethodInfo*) {
  Record("ProcessFrame", reinterpret_cast<TravikObject*>(self), info, playerData);
  if (director_test::g_OnProcessFrame) director_test::g_OnProcessFrame();
}
void Director_Tests_RecordingPlayable_OnSetTime(Director_Tests_RecordingPlayable_o* self, float localTime,
                                                const MethodInfo*) {
  // No frame record comes with this call, so its fields are zero: a localTime of 2.5 shows up only
  // as setTime 2.5.
  director_test::g_Calls.push_back({"OnSetTime", reinterpret_cast<TravikObject*>(self), 0, 0.0, 0.0, 0.0f, nullptr,
                                    localTime});
}
void Director_Tests_ThrowingPlayable_PrepareFrame(Director_Tests_ThrowingPlayable_o*,
                                                  OrvexEngine_Experimental_Director_FrameData_t, const MethodInfo*) {
  // Raises without recording, so a throwing playable leaves no entry in g_Calls.
  travik_raise_exception(travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException",
                                                        "a playable that throws"));
}
void Director_Tests_SilentPlayable_Unrelated(Director_Tests_SilentPlayable_o*, const MethodInfo*) {}
