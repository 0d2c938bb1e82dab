// The spin scene's script bodies: the spinner turns its transform through the engine assembly's
// transform members and prints each turn and, after each frame's scripts, the pose it reached.
#include <cstdio>
#include <string>

#include "PlayerScripts.h"
#include "TravikApi.h"
#include "TravikCodegen.h"
#include "mscorlib.h"

namespace {

using V3 = OrvexEngine_Vector3_t;

constexpr int32_t kSpaceWorld = 0;
constexpr int32_t kSpaceSelf = 1;

OrvexEngine_Transform_o* TransformOf(void* component) {
  return OrvexEngine_Component_get_transform(static_cast<OrvexEngine_Component_o*>(component), nullptr);
}

void Turn(OrvexEngine_Transform_o* transform, V3 angles, int32_t space) {
  std::printf("spin: op %s %.9g %.9g %.9g\n", space == kSpaceWorld ? "world" : "self", angles.x, angles.y, angles.z);
  OrvexEngine_Transform_Rotate(transform, angles, space, nullptr);
}

}  // namespace

void Match_Spinner_Start(Match_Spinner_o* self, const MethodInfo*) {
  Match_Spinner_Start_ResolveUsages();
  Match_Thrower_Run(nullptr, nullptr);
  auto* steps = reinterpret_cast<Match_SpinSteps_o*>(travik_object_new(Match_Spinner_Start_use_stepsClass));
  steps->owner = self;
  OrvexEngine_MonoBehaviour_StartCoroutine_Routine(self, reinterpret_cast<TravikObject*>(steps), nullptr);
  OrvexEngine_MonoBehaviour_InvokeRepeating(self, Match_Spinner_Start_use_nudge, 0.1f, 0.25f, nullptr);
}

void Match_Spinner_Update(Match_Spinner_o* self, const MethodInfo*) { Turn(TransformOf(self), V3{0, 3, 0}, kSpaceSelf); }

void Match_Spinner_LateUpdate(Match_Spinner_o* self, const MethodInfo*) {
  OrvexEngine_Transform_o* transform = TransformOf(self);
  const V3 p = OrvexEngine_Transform_get_position(transform, nullptr);
  const OrvexEngine_Quaternion_t q = OrvexEngine_Transform_get_rotation(transform, nullptr);
  std::printf("spin: pose %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", p.x, p.y, p.z, q.x, q.y, q.z, q.w);
  std::fflush(stdout);
}

// Half a unit along its own x axis, then a turn about its own z axis.
void Match_Spinner_Nudge(Match_Spinner_o* self, const MethodInfo*) {
  OrvexEngine_Transform_o* transform = TransformOf(self);
  std::printf("spin: nudge at %.6f\n", OrvexEngine_Time_get_time(nullptr, nullptr));
  std::printf("spin: op move 0.5 0 0\n");
  OrvexEngine_Transform_Translate_Local(transform, V3{0.5f, 0, 0}, nullptr);
  Turn(transform, V3{0, 0, 15}, kSpaceSelf);
}

bool Match_SpinSteps_MoveNext(Match_SpinSteps_o* self, const MethodInfo*) {
  if (self->count >= 30) return false;
  ++self->count;
  Turn(TransformOf(self->owner), V3{2, 0, 0}, kSpaceWorld);
  return true;
}
TravikObject* Match_SpinSteps_get_Current(Match_SpinSteps_o*, const MethodInfo*) { return nullptr; }
void Match_SpinSteps_Reset(Match_SpinSteps_o* self, const MethodInfo*) { self->count = 0; }

// The throw: Inner raises, Middle wraps what it caught in the engine's exception, Outer lets it pass.
// Each body stays a frame of its own, as a compiled method does.
[[gnu::noinline]] void Match_Thrower_Inner(TravikObject*, const MethodInfo*) {
  travik_raise_exception(travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", "three deep"));
}
[[gnu::noinline]] void Match_Thrower_Middle(TravikObject*, const MethodInfo*) {
  Match_Thrower_Middle_ResolveUsages();
  TravikException* caught = nullptr;
  try {
    Match_Thrower_Inner(nullptr, nullptr);
  } catch (const TravikExceptionWrapper& wrapper) {
    caught = wrapper.exception;
  }
  // Raised outside the handler, whose code the compiler may place apart from the method's own.
  if (caught == nullptr) return;
  auto* wrapped = reinterpret_cast<OrvexEngine_OrvexException_o*>(travik_object_new(Match_Thrower_Middle_use_engineExceptionClass));
  OrvexEngine_OrvexException_ctor_Inner(wrapped, travik_codegen_string_new("wrapped", 7), reinterpret_cast<System_Exception_o*>(caught),
                                        nullptr);
  travik_raise_exception(reinterpret_cast<TravikException*>(wrapped));
}
[[gnu::noinline]] void Match_Thrower_Outer(TravikObject*, const MethodInfo*) {
  Match_Thrower_Middle(nullptr, nullptr);
  std::printf("trace: Outer went on\n");
}
// Its last act is the call, which the compiler could turn into a jump that leaves no frame of its own.
[[gnu::noinline]] void Match_Thrower_Relay(TravikObject*, const MethodInfo*) { Match_Thrower_Outer(nullptr, nullptr); }

namespace {

void PrintLines(const char* label, TravikString* text) {
  std::string utf8;
  for (int32_t i = 0; text != nullptr && i < text->length; ++i) utf8 += static_cast<char>(TravikStringChars(text)[i]);
  size_t at = 0;
  while (at <= utf8.size()) {
    const size_t end = utf8.find('\n', at);
    std::printf("trace: %s|%s\n", label, utf8.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

}  // namespace

[[gnu::noinline]] void Match_Thrower_Run(TravikObject*, const MethodInfo*) {
  TravikException* caught = nullptr;
  try {
    Match_Thrower_Relay(nullptr, nullptr);
  } catch (const TravikExceptionWrapper& wrapper) {
    caught = wrapper.exception;
  }
  if (caught == nullptr) return;
  TravikString* message = nullptr;
  TravikString* stackTrace = nullptr;
  OrvexEngine_StackTraceUtility_ExtractStringFromExceptionInternal(nullptr, reinterpret_cast<TravikObject*>(caught), &message,
                                                                   &stackTrace, nullptr);
  PrintLines("message", message);
  PrintLines("stack", stackTrace);
  OrvexEngine_StackTraceUtility_SetProjectFolder(nullptr, travik_codegen_string_new("TravikTOBEIMPLEMENTED", 21), nullptr);
  PrintLines("stripped", OrvexEngine_StackTraceUtility_PostprocessStacktrace(nullptr, stackTrace, true, nullptr));
  std::fflush(stdout);
}
