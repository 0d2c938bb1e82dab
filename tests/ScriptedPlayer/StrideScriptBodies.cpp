// The stride scene's script bodies: the strider sets its Animator's parameters by name through the engine
// assembly and prints what a model needs to replay the frames: each frame's time step, then the state the
// Animator's base layer is in with its normalized time and the bones' local positions, each footstep, and
// each state the controller's behaviour enters.
#include <cstdio>

#include "PlayerScripts.h"
#include "TravikApi.h"
#include "TravikCodegen.h"
#include "mscorlib.h"

namespace {

// Both constants count the strider's own updates, not the engine's frames.
constexpr int32_t kRunFrame = 30;
constexpr int32_t kJumpFrame = 70;

// Tries the three names in turn and gives "?" when none fits, so an unexpected state shows in the
// log. The strings are parameters because each calling body has its own resolved set.
const char* StateName(OrvexEngine_AnimatorStateInfo_t& info, TravikString* walk, TravikString* run, TravikString* jump) {
  return OrvexEngine_AnimatorStateInfo_IsName(&info, walk, nullptr)   ? "Walk"
         : OrvexEngine_AnimatorStateInfo_IsName(&info, run, nullptr)  ? "Run"
         : OrvexEngine_AnimatorStateInfo_IsName(&info, jump, nullptr) ? "Jump"
                                                                     : "?";
}

// Starts with a space and ends without a newline, so that several bones can follow one another on
// the pose line.
void PrintPosition(const char* bone, OrvexEngine_Transform_o* transform) {
  const OrvexEngine_Vector3_t p = OrvexEngine_Transform_get_localPosition(transform, nullptr);
  std::printf(" %s %.9g %.9g %.9g", bone, p.x, p.y, p.z);
}

}  // namespace

void Match_Strider_Start(Match_Strider_o* self, const MethodInfo*) {
  Match_Strider_Start_ResolveUsages();
  auto* component = reinterpret_cast<OrvexEngine_Component_o*>(self);
  self->animator = reinterpret_cast<OrvexEngine_Animator_o*>(
      OrvexEngine_Component_GetComponent(component, Match_Strider_Start_use_animatorName, nullptr));
  OrvexEngine_Transform_o* root = OrvexEngine_Component_get_transform(component, nullptr);
  // Each search starts at the bone found just before, so the order hips, spine, head matters, and
  // the names must match the hierarchy level by level.
  self->hips = OrvexEngine_Transform_Find(root, Match_Strider_Start_use_hipsName, nullptr);
  self->spine = OrvexEngine_Transform_Find(self->hips, Match_Strider_Start_use_spineName, nullptr);
  self->head = OrvexEngine_Transform_Find(self->spine, Match_Strider_Start_use_headName, nullptr);
}

void Match_Strider_Update(Match_Strider_o* self, const MethodInfo*) {
  Match_Strider_Update_ResolveUsages();
  // The only place that advances the count. The pose and footstep lines read it as it stands, so
  // they carry the number of the latest update.
  ++self->frame;
  // Speed is set once and this script never sets it back. Both parameters are set on a single
  // update each, since the tests are for equality.
  if (self->frame == kRunFrame) OrvexEngine_Animator_SetFloat(self->animator, Match_Strider_Update_use_speed, 1.0f, nullptr);
  if (self->frame == kJumpFrame) OrvexEngine_Animator_SetTrigger(self->animator, Match_Strider_Update_use_jump, nullptr);
  // The suffix names the parameter on the very update that set it, so a replay can apply the
  // change at the same step.
  std::printf("stride: update %d delta %.9g%s\n", self->frame, OrvexEngine_Time_get_deltaTime(nullptr, nullptr),
              self->frame == kRunFrame ? " set Speed 1" : self->frame == kJumpFrame ? " set Jump" : "");
}

void Match_Strider_LateUpdate(Match_Strider_o* self, const MethodInfo*) {
  Match_Strider_LateUpdate_ResolveUsages();
  // One snapshot gives both the state's name and its normalized time, so the two belong to the
  // same moment.
  OrvexEngine_AnimatorStateInfo_t info = OrvexEngine_Animator_GetCurrentAnimatorStateInfo(self->animator, 0, nullptr);
  const char* state = StateName(info, Match_Strider_LateUpdate_use_walk, Match_Strider_LateUpdate_use_run,
                                Match_Strider_LateUpdate_use_jump);
  std::printf("stride: pose %d %s %.9g", self->frame, state, OrvexEngine_AnimatorStateInfo_get_normalizedTime(&info, nullptr));
  PrintPosition("hips", self->hips);
  PrintPosition("spine", self->spine);
  PrintPosition("head", self->head);
  std::printf("\n");
  // The frame's one regular flush; it also sends out the update, footstep and enter lines printed
  // since the last one.
  std::fflush(stdout);
}

// The foot number is printed just as the caller passed it.
void Match_Strider_Footstep(Match_Strider_o* self, int32_t foot, const MethodInfo*) {
  std::printf("stride: footstep %d in frame %d\n", foot, self->frame);
}

// Names the state from the info it is handed and does not ask the Animator, which it ignores. The
// info is a copy of its own, so taking its address for the name tests is harmless to the caller.
void Match_StateLogger_OnStateEnter(Match_StateLogger_o*, OrvexEngine_Animator_o*, OrvexEngine_AnimatorStateInfo_t stateInfo,
                                    int32_t layerIndex, const MethodInfo*) {
  Match_StateLogger_OnStateEnter_ResolveUsages();
  std::printf("stride: enter %s layer %d\n",
              StateName(stateInfo, Match_StateLogger_OnStateEnter_use_walk, Match_StateLogger_OnStateEnter_use_run,
                        Match_StateLogger_OnStateEnter_use_jump),
              layerIndex);
}
