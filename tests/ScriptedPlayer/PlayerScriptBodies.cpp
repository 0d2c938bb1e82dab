// The scripted player scene's script bodies: each call prints one line. LateUpdate also prints how many
// fixed steps the frame ran, which the player loop counts.
#include <cstdio>

#include "PlayerScripts.h"
#include "Runtime/Player/PlayerLoop.h"
#include "TravikApi.h"

namespace {

// Flushes after each line, so the output so far survives if the process ends abruptly, even when
// stdout is a pipe and fully buffered.
void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

// These bodies keep no state and do nothing but print, so the order of the lines is the order in
// which the player called them.
void Match_Early_Awake(Match_Early_o*, const MethodInfo*) { Say("script: Early.Awake"); }
void Match_Early_Start(Match_Early_o*, const MethodInfo*) { Say("script: Early.Start"); }
void Match_Early_Update(Match_Early_o*, const MethodInfo*) { Say("script: Early.Update"); }
void Match_Early_FixedUpdate(Match_Early_o*, const MethodInfo*) { Say("script: Early.FixedUpdate"); }
void Match_Early_LateUpdate(Match_Early_o*, const MethodInfo*) {
  // The count comes from the player loop and not from the FixedUpdate body above, so the two can
  // be compared: the number here against the FixedUpdate lines printed in the same frame.
  std::printf("script: Early.LateUpdate after %d fixed steps\n", GetPlayerLoopTimings().fixedUpdateCount);
  std::fflush(stdout);
}
void Match_Middle_Awake(Match_Middle_o*, const MethodInfo*) { Say("script: Middle.Awake"); }
void Match_Middle_Start(Match_Middle_o*, const MethodInfo*) { Say("script: Middle.Start"); }
void Match_Middle_Update(Match_Middle_o*, const MethodInfo*) { Say("script: Middle.Update"); }
void Match_LifeProbe_OnApplicationPause(Match_LifeProbe_o*, bool paused, const MethodInfo*) {
  Say(paused ? "life: OnApplicationPause true" : "life: OnApplicationPause false");
}
void Match_LifeProbe_OnApplicationFocus(Match_LifeProbe_o*, bool focused, const MethodInfo*) {
  Say(focused ? "life: OnApplicationFocus true" : "life: OnApplicationFocus false");
}
void Match_Late_Awake(Match_Late_o*, const MethodInfo*) { Say("script: Late.Awake"); }
void Match_Late_Start(Match_Late_o*, const MethodInfo*) { Say("script: Late.Start"); }
void Match_Late_Update(Match_Late_o*, const MethodInfo*) {
  // Printed and flushed first, because nothing after the raise runs. No flag stops the raise, so
  // each call throws again, and a Late.Update line in a later frame shows that the script is still
  // being called.
  Say("script: Late.Update");
  travik_raise_exception(travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException",
                                                        "the late script fails every frame"));
}
