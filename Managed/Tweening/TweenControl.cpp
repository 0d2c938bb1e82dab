// Stopping, pausing, resuming and counting tweens: all of them, those on one object (and its
// descendants), those whose kind and mode begin with a filter text, or those of one name.
#include <vector>

#include "TweenSupport.h"

namespace tweening {
namespace {


// The first len(filter) characters of kind followed by mode, compared without letter case. A filter
// longer than that text matches nothing.
bool Matches(TravikString* kind, TravikString* mode, TravikString* filter) {
  // A null filter raises here instead of matching everything. OnObject tests for null first and
  // skips this call, while the counting functions pass their filter straight in.
  if (filter == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  std::u16string text;
  if (kind != nullptr) text.append(TravikStringChars(kind), static_cast<size_t>(kind->length));
  if (mode != nullptr) text.append(TravikStringChars(mode), static_cast<size_t>(mode->length));
  // Keeps text[i] in the loop below within range. An empty filter passes, the loop runs zero times
  // and the result is true. With kind "move" and mode "to" the text is "moveto", so "MoveT"
  // matches, while "movetox" is rejected here by length, 7 against 6.
  if (static_cast<size_t>(filter->length) > text.size()) return false;
  const char16_t* f = TravikStringChars(filter);
  for (int32_t i = 0; i < filter->length; ++i)
    if (Lower(text[static_cast<size_t>(i)]) != Lower(f[i])) return false;
  return true;
}

// Copies the component pointers out of the engine's array, so callers walk a fixed list even while
// their action disposes tweens from it. A null target raises; an object without tweens gives an
// empty list.
std::vector<TweenObj*> TweensOn(Go* target) {
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Resolve();
  TravikArray* found = OrvexEngine_GameObject_GetComponents(target, orvex_engine::TypeOf(TW(tweenClass)), nullptr);
  auto** items = static_cast<TweenObj**>(TravikArrayElements(found));
  return std::vector<TweenObj*>(items, items + found->length);
}

// The owners of the registry's entries, in its order (a snapshot).
std::vector<Go*> Owners() {
  // The snapshot matters because Stop removes registry entries through Tweening_Tween_Dispose,
  // which would shift the indices of a live walk. An object with two entries is listed twice.
  Resolve();
  System_Collections_ArrayList_o* registry = Registry();
  std::vector<Go*> owners;
  const int32_t count = System_Collections_ArrayList_get_Count(registry, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    auto* table = reinterpret_cast<Table*>(System_Collections_ArrayList_get_Item(registry, i, nullptr));
    TravikObject* owner = Get(table, TW(kOwner));
    // A null owner gets past this check and stays in the list; the null test in TweensOn then
    // raises for it.
    if (owner != nullptr && !IsA(owner, TW(gameObjectClass))) InvalidCast();
    owners.push_back(reinterpret_cast<Go*>(owner));
  }
  return owners;
}

// The object, then (with `children`) every descendant, depth first.
template <class F>
void Visit(Go* target, bool children, F action) {
  action(target);
  if (!children) return;
  Tf* transform = OrvexEngine_GameObject_get_transform(target, nullptr);
  const int32_t count = OrvexEngine_Transform_get_childCount(transform, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    Tf* child = OrvexEngine_Transform_GetChild(transform, i, nullptr);
    // The recursion passes true, so whole subtrees are visited and not just the direct children.
    Visit(OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(child), nullptr), true, action);
  }
}

// Stores the part of the delay not yet waited, then marks and disables the component.
// Tweening_Tween_OnEnable does the reverse.
void Pause(TweenObj* tween) {
  if (tween->delay > 0.0f) {
    // A delay of 2 started at time 10 and paused at 10.5 becomes 1.5. If the wait was over long
    // ago, say a delay of 1 paused at time 15, the result is -4, and the test for a positive delay
    // in OnEnable then starts no new wait.
    tween->delay -= OrvexEngine_Time_get_time(nullptr, nullptr) - tween->delayStartTime;
    OrvexEngine_MonoBehaviour_StopCoroutine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(tween), TW(kDelayRoutine), nullptr);
  }
  // OnEnable reads this flag to tell a resume from the component's first enabling.
  tween->paused = true;
  OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(tween), false, nullptr);
}
// Enabling is all that happens here; clearing the flag and restarting the remaining delay is the
// work of Tweening_Tween_OnEnable.
void Resume(TweenObj* tween) { OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(tween), true, nullptr); }
// Gives Tweening_Tween_Dispose the one-argument shape that the visitors call.
void Stop(TweenObj* tween) { Tweening_Tween_Dispose(tween, nullptr); }

// The tweens of the object (and its descendants) that the filter (when given) matches get `action`.
template <class F>
void OnObject(Go* target, TravikString* filter, bool children, F action) {
  // A null filter selects every tween of the object and keeps Matches, which raises on null, from
  // being called.
  Visit(target, children, [&](Go* object) {
    for (TweenObj* tween : TweensOn(object))
      if (filter == nullptr || Matches(tween->kind, tween->mode, filter)) action(tween);
  });
}

template <class F>
void OnEveryOwner(TravikString* filter, F action) {
  // Descendants are left out because a tween registered on a child has its own entry, so its owner
  // turns up in the list by itself.
  for (Go* owner : Owners()) OnObject(owner, filter, false, action);
}

// Unlike the filter, a name must match in full and in letter case. A tween without a name, or a
// null name argument, matches nothing.
void ByName(Go* target, TravikString* name, bool children) {
  Visit(target, children, [&](Go* object) {
    for (TweenObj* tween : TweensOn(object))
      if (tween->tweenName != nullptr && name != nullptr && System_String_Equals_Pair(nullptr, tween->tweenName, name, nullptr)) Stop(tween);
  });
}

}  // namespace
}  // namespace tweening

using namespace tweening;

void Tweening_Tween_StopTweens(TravikObject*, const MethodInfo*) {
  for (Go* owner : Owners()) OnObject(owner, nullptr, false, Stop);
  // Comes after the loop, since Owners() reads the registry to find the tweens. It drops the
  // entries that disposing did not remove, such as one whose component is already gone.
  System_Collections_ArrayList_Clear(Registry(), nullptr);
}
void Tweening_Tween_StopTweens_Object(TravikObject*, Go* target, const MethodInfo*) { OnObject(target, nullptr, false, Stop); }
void Tweening_Tween_StopTweens_Children(TravikObject*, Go* target, bool children, const MethodInfo*) {
  OnObject(target, nullptr, children, Stop);
}
// A null filter stops the tweens of all owners, as StopTweens does, but without the final clearing
// of the registry.
void Tweening_Tween_StopTweens_Filter(TravikObject*, TravikString* filter, const MethodInfo*) { OnEveryOwner(filter, Stop); }
void Tweening_Tween_StopTweens_ObjectFilter(TravikObject*, Go* target, TravikString* filter, const MethodInfo*) {
  OnObject(target, filter, false, Stop);
}
void Tweening_Tween_StopTweens_ObjectFilterChildren(TravikObject*, Go* target, TravikString* filter, bool children, const MethodInfo*) {
  OnObject(target, filter, children, Stop);
}

void Tweening_Tween_StopTweensByName(TravikObject*, TravikString* name, const MethodInfo*) {
  for (Go* owner : Owners()) ByName(owner, name, false);
}
void Tweening_Tween_StopTweensByName_Object(TravikObject*, Go* target, TravikString* name, const MethodInfo*) { ByName(target, name, false); }
void Tweening_Tween_StopTweensByName_Children(TravikObject*, Go* target, TravikString* name, bool children, const MethodInfo*) {
  ByName(target, name, children);
}

void Tweening_Tween_PauseTweens(TravikObject*, const MethodInfo*) { OnEveryOwner(nullptr, Pause); }
void Tweening_Tween_PauseTweens_Object(TravikObject*, Go* target, const MethodInfo*) { OnObject(target, nullptr, false, Pause); }
void Tweening_Tween_PauseTweens_Children(TravikObject*, Go* target, bool children, const MethodInfo*) {
  OnObject(target, nullptr, children, Pause);
}
void Tweening_Tween_PauseTweens_Filter(TravikObject*, TravikString* filter, const MethodInfo*) { OnEveryOwner(filter, Pause); }
void Tweening_Tween_PauseTweens_ObjectFilter(TravikObject*, Go* target, TravikString* filter, const MethodInfo*) {
  OnObject(target, filter, false, Pause);
}
void Tweening_Tween_PauseTweens_ObjectFilterChildren(TravikObject*, Go* target, TravikString* filter, bool children, const MethodInfo*) {
  OnObject(target, filter, children, Pause);
}

void Tweening_Tween_ResumeTweens(TravikObject*, const MethodInfo*) { OnEveryOwner(nullptr, Resume); }
void Tweening_Tween_ResumeTweens_Object(TravikObject*, Go* target, const MethodInfo*) { OnObject(target, nullptr, false, Resume); }
void Tweening_Tween_ResumeTweens_Children(TravikObject*, Go* target, bool children, const MethodInfo*) {
  OnObject(target, nullptr, children, Resume);
}
void Tweening_Tween_ResumeTweens_Filter(TravikObject*, TravikString* filter, const MethodInfo*) { OnEveryOwner(filter, Resume); }
void Tweening_Tween_ResumeTweens_ObjectFilter(TravikObject*, Go* target, TravikString* filter, const MethodInfo*) {
  OnObject(target, filter, false, Resume);
}
void Tweening_Tween_ResumeTweens_ObjectFilterChildren(TravikObject*, Go* target, TravikString* filter, bool children, const MethodInfo*) {
  OnObject(target, filter, children, Resume);
}

// Counts registry entries, not components, so no object is searched.
int32_t Tweening_Tween_CountTweens(TravikObject*, const MethodInfo*) { return System_Collections_ArrayList_get_Count(Registry(), nullptr); }
int32_t Tweening_Tween_CountTweens_Filter(TravikObject*, TravikString* filter, const MethodInfo*) {
  Resolve();
  System_Collections_ArrayList_o* registry = Registry();
  int32_t matched = 0;
  const int32_t count = System_Collections_ArrayList_get_Count(registry, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    auto* table = reinterpret_cast<Table*>(System_Collections_ArrayList_get_Item(registry, i, nullptr));
    // Reads kind and mode from the registered table rather than from the component. A null filter
    // raises as soon as there is an entry to test; with an empty registry the result is 0.
    if (Matches(AsText(Get(table, TW(kKind))), AsText(Get(table, TW(kMode))), filter)) ++matched;
  }
  return matched;
}
// Counts the components found on the object itself, whether running, waiting or paused; children
// are not included.
int32_t Tweening_Tween_CountTweens_Object(TravikObject*, Go* target, const MethodInfo*) { return static_cast<int32_t>(TweensOn(target).size()); }
int32_t Tweening_Tween_CountTweens_ObjectFilter(TravikObject*, Go* target, TravikString* filter, const MethodInfo*) {
  int32_t matched = 0;
  // Compares with the kind and mode that the component copied from its table when it woke.
  for (TweenObj* tween : TweensOn(target))
    if (Matches(tween->kind, tween->mode, filter)) ++matched;
  return matched;
}
