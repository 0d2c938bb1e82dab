// Playable: the checks of roles and port indices before the graph's natives, equality by unique ID with
// a released playable counting as null, and the empty engine-called callbacks script playables override.
#include <string>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "ValueHelpers.h"
#include "utils/StringUtils.h"
#include "vm/Exception.h"

namespace {

using PlayableObject = OrvexEngine_Experimental_Director_Playable_o;

// The pointer is tested first, so m_Ptr is read only from an existing object. A zero m_Ptr marks a
// managed object whose native playable is gone, and the rest of the code treats it as null.
bool IsNullLike(const PlayableObject* playable) { return playable == nullptr || playable->m_Ptr == 0; }

// Declared noreturn because CheckInputBounds ends in a call to it with no return statement after;
// it must therefore leave by raising on every path.
[[noreturn]] void RaiseWithMessage(const char* name, const std::string& message) {
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", name, message.c_str()));
}

}  // namespace

bool OrvexEngine_Experimental_Director_Playable_op_Equality(TravikObject*, PlayableObject* x, PlayableObject* y,
                                                            const MethodInfo*) {
  const bool xNull = IsNullLike(x), yNull = IsNullLike(y);
  // Settles each case with a null-like side before any ID is asked for, so GetUniqueIDInternal is
  // reached only with two playables that have a native pointer. Null against released gives true;
  // released against live gives false.
  if (xNull || yNull) return xNull && yNull;
  return OrvexEngine_Experimental_Director_Playable_GetUniqueIDInternal(x, nullptr) ==
         OrvexEngine_Experimental_Director_Playable_GetUniqueIDInternal(y, nullptr);
}
bool OrvexEngine_Experimental_Director_Playable_op_Inequality(TravikObject*, PlayableObject* x, PlayableObject* y,
                                                              const MethodInfo*) {
  // Defined through the equality operator, so a change to the null rule there carries over to this
  // one and to op_Implicit.
  return !OrvexEngine_Experimental_Director_Playable_op_Equality(nullptr, x, y, nullptr);
}
bool OrvexEngine_Experimental_Director_Playable_op_Implicit(TravikObject*, PlayableObject* exists, const MethodInfo*) {
  // Comparison with null is true for a null or released playable, so the negation is true only for
  // one that still has its native pointer.
  return !OrvexEngine_Experimental_Director_Playable_op_Equality(nullptr, exists, nullptr, nullptr);
}
bool OrvexEngine_Experimental_Director_Playable_Equals(PlayableObject* self, TravikObject* p, const MethodInfo*) {
  // Stays ahead of the class test, which reads the class variable belonging to this method.
  OrvexEngine_Experimental_Director_Playable_Equals_ResolveUsages();
  // An object of another class becomes null here rather than being cast blindly, so a live
  // playable compared with it gives false.
  auto* other = orvex_engine::IsInstanceOf(p, OrvexEngine_Experimental_Director_Playable_Equals_use_playableClass)
                    ? reinterpret_cast<PlayableObject*>(p)
                    : nullptr;
  return OrvexEngine_Experimental_Director_Playable_op_Equality(nullptr, self, other, nullptr);
}
int32_t OrvexEngine_Experimental_Director_Playable_GetHashCode(PlayableObject* self, const MethodInfo*) {
  // Reads the stored field where equality asks GetUniqueIDInternal, so live playables that are
  // equal hash alike only while the field and that call agree.
  return self->m_UniqueId;
}

void OrvexEngine_Experimental_Director_Playable_CheckPlayableValidity(TravikObject*, PlayableObject* playable,
                                                                      TravikString* name, const MethodInfo*) {
  // Returns quietly for a live playable and raises otherwise, so callers need no result to test.
  if (!IsNullLike(playable)) return;
  // The managed text is UTF-16 with an explicit length, so it is converted by length and not by a
  // terminator. With the name "source" the message reads "Playable source is null or has been
  // released".
  const std::string role =
      name != nullptr
          ? travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(name), static_cast<size_t>(name->length))
          : std::string();
  RaiseWithMessage("NullReferenceException", "Playable " + role + " is null or has been released");
}

// -1 stands for any port where the caller allows it; otherwise the index must name an existing input.
bool OrvexEngine_Experimental_Director_Playable_CheckInputBounds(PlayableObject* self, int32_t inputIndex, bool acceptAny,
                                                                 const MethodInfo*) {
  // This has to precede the test for negative values, which would otherwise reject -1 as well. It
  // also returns before self is used, so a -1 port says nothing about whether the playable is
  // valid.
  if (inputIndex == -1 && acceptAny) return true;
  // Catches the remaining negative indices, and -1 too when acceptAny is false. Index 0 goes on to
  // the count test.
  if (inputIndex < 0) RaiseWithMessage("IndexOutOfRangeException", "Index must be greater than 0");
  TravikArray* inputs = OrvexEngine_Experimental_Director_Playable_GetInputs(self, nullptr);
  // A missing array counts as zero inputs, so any index then raises the range error instead of
  // reading through null.
  const int32_t count = inputs != nullptr ? static_cast<int32_t>(inputs->length) : 0;
  // With two inputs, 0 and 1 return true, while 3 raises a message naming both 3 and 2. The method
  // either returns true or raises, which is why callers in this code can drop its result.
  if (inputIndex < count) return true;
  RaiseWithMessage("IndexOutOfRangeException", "inputIndex " + std::to_string(inputIndex) +
                                                   " is greater than the number of available inputs (" +
                                                   std::to_string(count) + ").");
}
bool OrvexEngine_Experimental_Director_Playable_CheckInputBounds_Strict(PlayableObject* self, int32_t inputIndex,
                                                                        const MethodInfo*) {
  // With acceptAny false, -1 raises like any other negative index.
  return OrvexEngine_Experimental_Director_Playable_CheckInputBounds(self, inputIndex, false, nullptr);
}

// Only the source is checked for life; a null target fails at its port check.
bool OrvexEngine_Experimental_Director_Playable_Connect(TravikObject*, PlayableObject* source, PlayableObject* target,
                                                       int32_t sourceOutputPort, int32_t targetInputPort,
                                                       const MethodInfo*) {
  // Comes first so that a null or released source raises an error that names its role before any
  // port is looked at.
  OrvexEngine_Experimental_Director_Playable_CheckPlayableValidity(nullptr, source, travik_string_new("source"), nullptr);
  if (!IsNullLike(source)) OrvexEngine_Experimental_Director_Playable_CheckInputBounds(source, sourceOutputPort, true, nullptr);
  // With targetInputPort -1 the bounds check returns before it touches the target, so this test is
  // what keeps a null target from reaching ConnectInternal.
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_Experimental_Director_Playable_CheckInputBounds(target, targetInputPort, true, nullptr);
  // Ports are passed on unchanged, -1 included, so choosing an actual port for -1 is left to the
  // internal call.
  return OrvexEngine_Experimental_Director_Playable_ConnectInternal(nullptr, source, target, sourceOutputPort,
                                                                    targetInputPort, nullptr);
}
bool OrvexEngine_Experimental_Director_Playable_Connect_AnyPorts(TravikObject*, PlayableObject* source,
                                                                 PlayableObject* target, const MethodInfo*) {
  // Both ports are -1, which the bounds checks in Connect accept without asking for inputs.
  return OrvexEngine_Experimental_Director_Playable_Connect(nullptr, source, target, -1, -1, nullptr);
}
void OrvexEngine_Experimental_Director_Playable_Disconnect(TravikObject*, PlayableObject* target, int32_t inputPort,
                                                           const MethodInfo*) {
  // Validity comes before the bounds check, because that check asks the playable for its inputs; a
  // released target raises the error naming "target" first.
  OrvexEngine_Experimental_Director_Playable_CheckPlayableValidity(nullptr, target, travik_string_new("target"), nullptr);
  // Here -1 is refused: a disconnect has to name one existing input.
  OrvexEngine_Experimental_Director_Playable_CheckInputBounds(target, inputPort, false, nullptr);
  OrvexEngine_Experimental_Director_Playable_DisconnectInternal(nullptr, target, inputPort, nullptr);
}

float OrvexEngine_Experimental_Director_Playable_GetInputWeight(PlayableObject* self, int32_t inputIndex,
                                                                const MethodInfo*) {
  // The result is ignored because a bad index raises, so the native call below sees only an index
  // from 0 to the input count minus one.
  OrvexEngine_Experimental_Director_Playable_CheckInputBounds(self, inputIndex, false, nullptr);
  return OrvexEngine_Experimental_Director_Playable_GetInputWeightInternal(self, inputIndex, nullptr);
}
bool OrvexEngine_Experimental_Director_Playable_SetInputWeight(PlayableObject* self, int32_t inputIndex, float weight,
                                                               const MethodInfo*) {
  OrvexEngine_Experimental_Director_Playable_CheckInputBounds(self, inputIndex, false, nullptr);
  // The returned bool is the native's own answer; a bad index never shows up as false, since it
  // has already raised. The weight is passed on without clamping.
  return OrvexEngine_Experimental_Director_Playable_SetInputWeightInternal(self, inputIndex, weight, nullptr);
}

// The base form does nothing, here and in the three callbacks below, so an override loses no work
// by not calling it.
void OrvexEngine_Experimental_Director_Playable_PrepareFrame(PlayableObject*, OrvexEngine_Experimental_Director_FrameData_t,
                                                             const MethodInfo*) {}
void OrvexEngine_Experimental_Director_Playable_ProcessFrame(PlayableObject*, OrvexEngine_Experimental_Director_FrameData_t,
                                                             TravikObject*, const MethodInfo*) {}
void OrvexEngine_Experimental_Director_Playable_OnSetTime(PlayableObject*, float, const MethodInfo*) {}
void OrvexEngine_Experimental_Director_Playable_OnSetPlayState(PlayableObject*, int32_t, const MethodInfo*) {}
