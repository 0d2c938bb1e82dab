// The tween component: it finds its table in the registry when it wakes, waits its delay, begins (the
// conflict check and the target preparation on the first pass), steps once per frame (or per physics
// step on a rigid body), finishes a pass at progress 1 (or 0 backwards), and loops, reverses or retires.
// Its callbacks reach scripts as engine messages by name.
#include <cmath>

#include "TweenSupport.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Runtime.h"

namespace tweening {

// Gives the shared list of argument tables. Resolve comes before the class is used, and the static
// constructor is run before the field is read, so that the list has been set up by then.
System_Collections_ArrayList_o* Registry() {
  Resolve();
  travik::vm::Runtime::RunStaticConstructor(TW(tweenClass));
  return static_cast<Tweening_Tween_StaticFields*>(TW(tweenClass)->staticFields)->Registry;
}

// Follows the same order as Registry: resolve, run the static constructor, then hand out the
// statics.
Tweening_TweenDefaults_StaticFields* Defaults() {
  Resolve();
  travik::vm::Runtime::RunStaticConstructor(TW(defaultsClass));
  return static_cast<Tweening_TweenDefaults_StaticFields*>(TW(defaultsClass)->staticFields);
}

namespace {

using Behaviour = OrvexEngine_MonoBehaviour_o;

Behaviour* AsBehaviour(TweenObj* self) { return reinterpret_cast<Behaviour*>(self); }



// Expects a non-null string and a zero-terminated name. The length test comes before chars[i] is
// read, so a shorter text ends the loop with false.
bool SameTextIgnoringCase(TravikString* text, const char* name) {
  const char16_t* chars = TravikStringChars(text);
  int32_t i = 0;
  for (; name[i] != 0; ++i)
    if (i >= text->length || Lower(chars[i]) != Lower(static_cast<char16_t>(name[i]))) return false;
  // Rejects a text that merely begins with the name: "OnceMore" passes the loop for "Once", but i
  // is 4 and the length 8.
  return i == text->length;
}

// The index is the stored value: NextPass tests 1 for Restart and 2 for PingPong, and FinishTween
// tests 0 for Once. Reordering the names would change what callers' texts select.
const char* const kLoopNames[] = {"Once", "Restart", "PingPong"};
// Positions matter here too. Linear is 0 and ElasticInOut is 31, the range ReadArguments accepts
// as a curve; None is 32 and lies just outside it. CircOut is 21, the launch default.
const char* const kEasingNames[] = {"Linear",    "Spring",     "QuadIn",      "QuadOut",    "QuadInOut",  "CubicIn",    "CubicOut",
                                    "CubicInOut", "QuartIn",   "QuartOut",    "QuartInOut", "QuintIn",    "QuintOut",   "QuintInOut",
                                    "SineIn",    "SineOut",    "SineInOut",   "ExpoIn",     "ExpoOut",    "ExpoInOut",  "CircIn",
                                    "CircOut",   "CircInOut",  "BounceIn",    "BounceOut",  "BounceInOut", "BackIn",    "BackOut",
                                    "BackInOut", "ElasticIn",  "ElasticOut",  "ElasticInOut", "None"};
const char* const kSpaceNames[] = {"World", "Self"};

// An enumerated argument: its own type as it is, else a member name in any letter case; anything else
// warns and takes the fallback.
template <size_t N>
int32_t ReadEnum(Table* args, TravikString* key, TravikClass* enumClass, const char* const (&names)[N], int32_t absent,
                 int32_t fallback, TravikString* warning) {
  // A missing key is normal and gives `absent` without a warning. For the loop mode, for example,
  // that is 0, a single pass.
  if (!Has(args, key)) return absent;
  TravikObject* value = Get(args, key);
  if (IsA(value, enumClass)) return *static_cast<int32_t*>(travik::vm::Object::Unbox(value));
  if (IsA(value, g_CoreClasses.stringClass)) {
    auto* text = reinterpret_cast<TravikString*>(value);
    for (size_t i = 0; i < N; ++i)
      if (SameTextIgnoringCase(text, names[i])) return static_cast<int32_t>(i);
  }
  // Reached by a text that names no member and by values of other types. A plain integer also ends
  // here, since NormalizeArgs has turned it into a float by now, while a boxed member of the
  // enumeration keeps its type and was accepted above.
  LogWarning(warning);
  return fallback;
}

TravikString* TextOrNull(Table* args, TravikString* key) { return AsText(Get(args, key)); }

bool TextEquals(TravikString* a, TravikString* b) {
  // Two missing texts count as equal, which lets ResolveConflicts compare sound tweens, launched
  // without a mode.
  if (a == nullptr || b == nullptr) return a == b;
  return System_String_Equals_Pair(nullptr, a, b, nullptr);
}

bool ValuesEqual(TravikObject* a, TravikObject* b) {
  if (a == nullptr || b == nullptr) return a == b;
  Resolve();
  // Calls the object's own Equals, so two floats boxed separately with the same value are equal
  // although their pointers differ.
  return classlib::CallVirtual<bool>(a, TW(equals), b);
}

void StartByName(TweenObj* self, TravikString* name) { OrvexEngine_MonoBehaviour_StartCoroutine_Name(AsBehaviour(self), name, nullptr); }

TravikObject* NewWait(float seconds) {
  Resolve();
  auto* wait = reinterpret_cast<OrvexEngine_WaitForSeconds_o*>(travik_object_new(TW(waitClass)));
  OrvexEngine_WaitForSeconds_ctor(wait, seconds, nullptr);
  return reinterpret_cast<TravikObject*>(wait);
}

// Game time, used to measure delays; RealNow serves tweens that run on unscaled time.
float Now() { return OrvexEngine_Time_get_time(nullptr, nullptr); }
float RealNow() { return OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr); }

}  // namespace

// The callback of `key`: to the receiver under key + "owner" (else the tween's object), with the value
// under key + "param"; nothing for a child's copy.
void SendCallback(TweenObj* self, TravikString* key, TravikString* ownerKey, TravikString* paramKey) {
  Table* args = self->arguments;
  if (!Has(args, key)) return;
  Resolve();
  // A child's copy holds the same callback entries as its parent's table, so without this return a
  // colour launch over three children would send the message four times.
  if (Has(args, TW(kChildCopy))) return;
  Go* receiver = OwnerOf(self);
  if (Has(args, ownerKey)) {
    TravikObject* named = Get(args, ownerKey);
    // A value of another class raises. A null value passes and replaces the tween's own object, so
    // it raises at the receiver check below.
    if (named != nullptr && !IsA(named, TW(gameObjectClass))) InvalidCast();
    receiver = reinterpret_cast<Go*>(named);
  }
  TravikObject* method = Get(args, key);
  // The method must be given as text. Anything else logs an error and destroys the tween's
  // component without sending.
  if (!IsA(method, g_CoreClasses.stringClass)) {
    LogError(TW(mCallback));
    OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self), nullptr);
    return;
  }
  if (receiver == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikObject* parameter = Has(args, paramKey) ? Get(args, paramKey) : nullptr;
  OrvexEngine_GameObject_SendMessage(receiver, reinterpret_cast<TravikString*>(method), parameter, 1, nullptr);
}

void ReadArguments(TweenObj* self) {
  Resolve();
  Go* own = OwnerOf(self);
  System_Collections_ArrayList_o* registry = Registry();
  const int32_t count = System_Collections_ArrayList_get_Count(registry, nullptr);
  // Walks from the front and takes the first table owned by this object. RegisterTween inserts at
  // index 0 before it adds the component, so the newest launch wins over older tweens on the same
  // object.
  for (int32_t i = 0; i < count; ++i) {
    auto* table = reinterpret_cast<Table*>(System_Collections_ArrayList_get_Item(registry, i, nullptr));
    TravikObject* owner = Get(table, TW(kOwner));
    if (owner != nullptr && !IsA(owner, TW(gameObjectClass))) InvalidCast();
    if (OrvexEngine_Object_op_Equality(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(owner), reinterpret_cast<OrvexEngine_Object_o*>(own),
                                       nullptr)) {
      self->arguments = table;
      break;
    }
  }
  // A component no launch registered has nothing to run.
  Table* args = self->arguments;
  // Leaves the fields untouched and `arguments` null, which the start routine checks before it
  // begins.
  if (args == nullptr) return;
  Tweening_TweenDefaults_StaticFields* d = Defaults();
  self->tweenId = TextOrNull(args, TW(kUid));
  self->kind = TextOrNull(args, TW(kKind));
  self->tweenName = TextOrNull(args, TW(kLabel));
  self->mode = TextOrNull(args, TW(kMode));
  // The texts are turned into codes once, so the per-frame methods compare integers.
  self->kindCode = KindCode(self->kind);
  self->modeCode = ModeCode(self->mode);
  self->duration = Has(args, TW(kDuration)) ? GetFloat(args, TW(kDuration)) : d->duration;
  // A rigid body moves the stepping from Update to FixedUpdate.
  if (Find(own, TW(rigidbodyClass)) != nullptr) self->physics = true;
  self->delay = Has(args, TW(kDelay)) ? GetFloat(args, TW(kDelay)) : d->delay;
  // Here the two fallbacks differ: a missing key takes the configured default, an unusable value
  // takes 0.
  self->colorProperty = ReadEnum(args, TW(kColorName), TW(colorPropertyClass), kColorProperties, d->colorProperty, 0, TW(mColorName));
  self->loopMode = ReadEnum(args, TW(kLoop), TW(loopClass), kLoopNames, 0, 0, TW(mLoop));
  self->easingCurve = ReadEnum(args, TW(kEasing), TW(easingClass), kEasingNames, d->easing, d->easing, TW(mEasing));
  self->space = ReadEnum(args, TW(kSpace), TW(spaceClass), kSpaceNames, d->space, d->space, TW(mSpace));
  self->useLocal = Has(args, TW(kLocal)) ? GetBool(args, TW(kLocal)) : d->useLocal;
  self->unscaledTime = Has(args, TW(kRealtime)) ? GetBool(args, TW(kRealtime)) : d->unscaledTime;
  // The easing binding: members 0 to 31 select their function; any other value leaves it as it was.
  if (self->easingCurve >= 0 && self->easingCurve < 32) self->curveFunction = self->easingCurve;
}

namespace {

// Runs on the first pass, when this tween is not yet in progress and so skips itself in the loop.
// Against a running tween of the same kind and mode, a differing table stops the older tween, and
// an equal one stops this new one.
void ResolveConflicts(TweenObj* self) {
  Resolve();
  TravikArray* tweens = OrvexEngine_GameObject_GetComponents(OwnerOf(self), orvex_engine::TypeOf(TW(tweenClass)), nullptr);
  auto** items = static_cast<TweenObj**>(TravikArrayElements(tweens));
  Table* own = self->arguments;
  for (uint32_t i = 0; i < tweens->length; ++i) {
    TweenObj* item = items[i];
    // A value tween on the object ends the whole check, including for the components after it.
    if (item->kindCode == kKindValue) return;
    if (!item->inProgress || !TextEquals(item->kind, self->kind)) continue;
    // Same kind but another mode, such as a move-to beside a move-by: the check ends and both keep
    // running.
    if (!TextEquals(item->mode, self->mode)) return;
    Table* theirs = item->arguments;
    // Differing entry counts already prove the launches differ, for instance when one of them
    // gives a delay and the other does not.
    if (System_Collections_Hashtable_get_Count(theirs, nullptr) != System_Collections_Hashtable_get_Count(own, nullptr)) {
      Tweening_Tween_Dispose(item, nullptr);
      return;
    }
    // Every entry of this tween's table, in the table's order.
    for (int32_t entry = 0; entry < own->_used; ++entry) {
      // A hash of -1 marks a slot that holds no entry.
      if (static_cast<int32_t*>(TravikArrayElements(own->_hashes))[entry] == -1) continue;
      TravikObject* key = static_cast<TravikObject**>(TravikArrayElements(own->_keys))[entry];
      TravikObject* value = static_cast<TravikObject**>(TravikArrayElements(own->_values))[entry];
      if (!System_Collections_Hashtable_ContainsKey(theirs, key, nullptr)) {
        Tweening_Tween_Dispose(item, nullptr);
        return;
      }
      // The id is exempt because each launch normally gets its own; without the exemption two
      // otherwise equal launches would never be recognised as the same.
      if (!ValuesEqual(System_Collections_Hashtable_get_Item(theirs, key, nullptr), value) &&
          !ValuesEqual(key, reinterpret_cast<TravikObject*>(TW(kUid)))) {
        Tweening_Tween_Dispose(item, nullptr);
        return;
      }
    }
    // Nothing but the id differed, so the running tween stays and the newcomer is disposed.
    Tweening_Tween_Dispose(self, nullptr);
  }
}

// Starts a pass. It is reached from the start routine, from a resumed delay and from the restart
// routine, so the begin callback is sent again on later loop passes.
void BeginTween(TweenObj* self) {
  Resolve();
  SendCallback(self, TW(kOnBegin), TW(kOnBeginOwner), TW(kOnBeginParam));
  // Later passes reuse the targets of the first. Preparing them again would take the object's
  // state at the end of a pass as the new start.
  if (!self->isLooping) {
    ResolveConflicts(self);
    PrepareTargets(self);
  }
  if (self->kindCode == kKindSound) {
    if (self->audioSource == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    OrvexEngine_AudioSource_PlayOneShot_FullVolume(self->audioSource, OrvexEngine_AudioSource_get_clip(self->audioSource, nullptr), nullptr);
  }
  // Set last: Update and FixedUpdate ignore the tween until its targets are ready.
  self->inProgress = true;
}

void AdvanceTime(TweenObj* self) {
  if (self->unscaledTime) {
    self->elapsed += RealNow() - self->previousRealTime;
  } else {
    self->elapsed += OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  }
  // With a duration of 2 and 0.5 elapsed the fraction is 0.25, and progress is 0.25 forwards or
  // 0.75 in reverse. It is not clamped here; FinishTween snaps it. A zero duration gives infinity
  // once any time has elapsed, so the next Step finishes the pass.
  const float fraction = self->elapsed / self->duration;
  self->progress = self->reverse ? 1.0f - fraction : fraction;
  self->previousRealTime = RealNow();
}

// Applies the current progress before advancing it, so a pass shows its starting state first and
// an overshoot past the end is not applied from here.
void StepTween(TweenObj* self) {
  RunApply(self);
  if ((KeyFlags(self) & kHasOnStep) != 0) {
    Resolve();
    SendCallback(self, TW(kOnStep), TW(kOnStepOwner), TW(kOnStepParam));
  }
  AdvanceTime(self);
}

void NextPass(TweenObj* self) {
  Resolve();
  if (self->loopMode == 1) {
    // Applying progress 0 at once puts the object back at its start even when the restart routine
    // waits out a delay first.
    self->elapsed = 0.0f;
    self->progress = 0.0f;
    RunApply(self);
    StartByName(self, TW(kRestartRoutine));
  } else if (self->loopMode == 2) {
    // Progress stays at the end it reached: a forward pass leaves 1, which satisfies p > 0 in Step
    // once the direction is reversed.
    self->reverse = !self->reverse;
    self->elapsed = 0.0f;
    StartByName(self, TW(kRestartRoutine));
  }
}

void FinishTween(TweenObj* self) {
  Resolve();
  // Stops the frame methods from stepping while a restart waits.
  self->inProgress = false;
  // Lands exactly on the end: 1.03 becomes 1, and -0.02 on a reverse pass becomes 0.
  self->progress = self->progress > 0.5f ? 1.0f : 0.0f;
  RunApply(self);
  // The last step bypasses StepTween, so a value tween sends its step callback here to deliver the
  // final value. Other kinds do not get this extra call.
  if (self->kindCode == kKindValue) SendCallback(self, TW(kOnStep), TW(kOnStepOwner), TW(kOnStepParam));
  if (self->loopMode == 0) {
    Tweening_Tween_Dispose(self, nullptr);
  } else {
    NextPass(self);
  }
  // Sent after the tween was disposed or its next pass scheduled; the callback entries are still
  // read through self->arguments.
  SendCallback(self, TW(kOnEnd), TW(kOnEndOwner), TW(kOnEndParam));
}

void Step(TweenObj* self) {
  const float p = self->progress;
  // Progress outside the open side of its direction means the pass is over. A NaN fails both tests
  // and finishes too.
  if ((!self->reverse && p < 1.0f) || (self->reverse && p > 0.0f)) {
    StepTween(self);
  } else {
    FinishTween(self);
  }
}

}  // namespace
}  // namespace tweening

using namespace tweening;

void Tweening_Tween_ctor(TweenObj* self, const MethodInfo*) {
  self->curveFunction = -1;
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}
void Tweening_Tween_ctor_Args(TweenObj* self, Table* args, const MethodInfo*) {
  Tweening_Tween_ctor(self, nullptr);
  self->arguments = args;
}

void Tweening_Tween_Awake(TweenObj* self, const MethodInfo*) {
  self->cachedTransform = OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr);
  ReadArguments(self);
  self->previousRealTime = RealNow();
}

TravikObject* Tweening_Tween_Start(TweenObj* self, const MethodInfo*) {
  Resolve();
  auto* steps = reinterpret_cast<Tweening_Tween_StartSteps_o*>(travik_object_new(TW(startStepsClass)));
  Tweening_Tween_StartSteps_ctor(steps, nullptr);
  steps->owner = self;
  return reinterpret_cast<TravikObject*>(steps);
}

// Update and FixedUpdate test `physics` in opposite ways, so one tween is stepped by just one of
// them.
void Tweening_Tween_Update(TweenObj* self, const MethodInfo*) {
  if (self->inProgress && !self->physics) Step(self);
}
void Tweening_Tween_FixedUpdate(TweenObj* self, const MethodInfo*) {
  if (self->inProgress && self->physics) Step(self);
}

void Tweening_Tween_LateUpdate(TweenObj* self, const MethodInfo*) {
  if (!self->inProgress) return;
  const int32_t kind = self->kindCode;
  // Only these kinds move the object in ways that can be combined with looking at a target, so the
  // look is applied here, after the step.
  if (kind != kKindMove && kind != kKindShake && kind != kKindPunch) return;
  if ((KeyFlags(self) & kHasLookAt) != 0) LookSmoothTable(OwnerOf(self), self->arguments);
}

void Tweening_Tween_OnEnable(TweenObj* self, const MethodInfo*) {
  if (!self->paused) return;
  self->paused = false;
  if (self->delay > 0.0f) {
    // The earlier delay routine was stopped by the pause, so the new one must begin the tween
    // itself instead of relying on the start routine.
    self->beginAfterDelay = true;
    Resolve();
    StartByName(self, TW(kDelayRoutine));
  }
}

TravikObject* Tweening_Tween_DelayRoutine(TweenObj* self, const MethodInfo*) {
  Resolve();
  auto* steps = reinterpret_cast<Tweening_Tween_DelaySteps_o*>(travik_object_new(TW(delayStepsClass)));
  Tweening_Tween_DelaySteps_ctor(steps, nullptr);
  steps->owner = self;
  // Numbers each wait, so the start routine can tell whether the one it asked for has completed.
  steps->generation = ++self->delayStarted;
  return reinterpret_cast<TravikObject*>(steps);
}

TravikObject* Tweening_Tween_RestartRoutine(TweenObj* self, const MethodInfo*) {
  Resolve();
  auto* steps = reinterpret_cast<Tweening_Tween_RestartSteps_o*>(travik_object_new(TW(restartStepsClass)));
  Tweening_Tween_RestartSteps_ctor(steps, nullptr);
  steps->owner = self;
  return reinterpret_cast<TravikObject*>(steps);
}

void Tweening_Tween_Dispose(TweenObj* self, const MethodInfo*) {
  Resolve();
  System_Collections_ArrayList_o* registry = Registry();
  const int32_t count = System_Collections_ArrayList_get_Count(registry, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    auto* table = reinterpret_cast<Table*>(System_Collections_ArrayList_get_Item(registry, i, nullptr));
    TravikString* uid = AsText(Get(table, TW(kUid)));
    // Matches by id, since an object may own several entries. A tween without an id removes none
    // but is still destroyed.
    if (uid != nullptr && self->tweenId != nullptr && System_String_Equals_Pair(nullptr, uid, self->tweenId, nullptr)) {
      System_Collections_ArrayList_RemoveAt(registry, i, nullptr);
      // The walk must end here: removing an entry shifts the later ones and makes `count` stale.
      break;
    }
  }
  OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self), nullptr);
}

// The coroutines. Each keeps its step in `state`: 0 before the first move, 1 waiting, -1 done.
namespace {
constexpr int32_t kDone = -1;
[[noreturn]] void NoReset() { travik::vm::Exception::RaiseNotSupportedException("A tween routine cannot be reset."); }
}  // namespace

void Tweening_Tween_StartSteps_ctor(Tweening_Tween_StartSteps_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
// Returns true to suspend on `current` and false when finished. A tween without a delay begins
// within the first call.
bool Tweening_Tween_StartSteps_MoveNext(Tweening_Tween_StartSteps_o* self, const MethodInfo*) {
  TweenObj* owner = self->owner;
  self->current = nullptr;
  if (self->state == 0) {
    if (owner->arguments == nullptr) {
      self->state = kDone;
      return false;
    }
    if (owner->delay > 0.0f) {
      Resolve();
      // Must be taken before the routine is started, because creating it raises delayStarted. From
      // 0, this stores 1 and the routine receives 1. After a pause the replacement wait is number
      // 2, so the comparison with 1 fails and the tween is not begun twice.
      self->generation = owner->delayStarted + 1;
      self->current = reinterpret_cast<TravikObject*>(
          OrvexEngine_MonoBehaviour_StartCoroutine_Name(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(owner), TW(kDelayRoutine), nullptr));
      self->state = 1;
      return true;
    }
    self->state = kDone;
    BeginTween(owner);
    return false;
  }
  if (self->state == 1) {
    self->state = kDone;
    // A delay a pause stopped begins the tween itself once it is resumed.
    if (owner->delayFinished == self->generation) BeginTween(owner);
  }
  return false;
}
TravikObject* Tweening_Tween_StartSteps_get_Current(Tweening_Tween_StartSteps_o* self, const MethodInfo*) { return self->current; }
void Tweening_Tween_StartSteps_Reset(Tweening_Tween_StartSteps_o*, const MethodInfo*) { NoReset(); }
void Tweening_Tween_StartSteps_Dispose(Tweening_Tween_StartSteps_o* self, const MethodInfo*) { self->state = kDone; }

void Tweening_Tween_DelaySteps_ctor(Tweening_Tween_DelaySteps_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
bool Tweening_Tween_DelaySteps_MoveNext(Tweening_Tween_DelaySteps_o* self, const MethodInfo*) {
  TweenObj* owner = self->owner;
  self->current = nullptr;
  if (self->state == 0) {
    // Pause subtracts this time from the current one to find how much of the delay is left.
    owner->delayStartTime = Now();
    self->current = NewWait(owner->delay);
    self->state = 1;
    return true;
  }
  if (self->state == 1) {
    self->state = kDone;
    // Recorded only when the wait runs to its end; a stopped routine does not get here.
    owner->delayFinished = self->generation;
    if (owner->beginAfterDelay) {
      // Cleared before beginning, so that a later delay does not inherit it.
      owner->beginAfterDelay = false;
      BeginTween(owner);
    }
  }
  return false;
}
TravikObject* Tweening_Tween_DelaySteps_get_Current(Tweening_Tween_DelaySteps_o* self, const MethodInfo*) { return self->current; }
void Tweening_Tween_DelaySteps_Reset(Tweening_Tween_DelaySteps_o*, const MethodInfo*) { NoReset(); }
void Tweening_Tween_DelaySteps_Dispose(Tweening_Tween_DelaySteps_o* self, const MethodInfo*) { self->state = kDone; }

void Tweening_Tween_RestartSteps_ctor(Tweening_Tween_RestartSteps_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
bool Tweening_Tween_RestartSteps_MoveNext(Tweening_Tween_RestartSteps_o* self, const MethodInfo*) {
  TweenObj* owner = self->owner;
  self->current = nullptr;
  // The delay applies again before each further pass. Without one, control falls through to the
  // block below in the same call.
  if (self->state == 0 && owner->delay > 0.0f) {
    owner->delayStartTime = Now();
    self->current = NewWait(owner->delay);
    self->state = 1;
    return true;
  }
  if (self->state == 0 || self->state == 1) {
    self->state = kDone;
    // Must precede BeginTween, which reads it to skip the conflict check and the target
    // preparation.
    owner->isLooping = true;
    BeginTween(owner);
  }
  return false;
}
TravikObject* Tweening_Tween_RestartSteps_get_Current(Tweening_Tween_RestartSteps_o* self, const MethodInfo*) { return self->current; }
void Tweening_Tween_RestartSteps_Reset(Tweening_Tween_RestartSteps_o*, const MethodInfo*) { NoReset(); }
void Tweening_Tween_RestartSteps_Dispose(Tweening_Tween_RestartSteps_o* self, const MethodInfo*) { self->state = kDone; }
