// ParticleSystem: Play through the particle iteration callback over the system and its particle-system
// children, the callback's invocations.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikApiThreading.h"
#include "mscorlib/System/AsyncCalls.h"
#include "mscorlib/System/DelegateChain.h"

namespace {

using IteratorDelegate = OrvexEngine_ParticleSystem_IteratorDelegate_o;

}  // namespace

// Children are included by default.
void OrvexEngine_ParticleSystem_Play(OrvexEngine_ParticleSystem_o* self, const MethodInfo*) {
  OrvexEngine_ParticleSystem_Play_Boolean(self, true, nullptr);
}

// Runs PlayOne over this system and, if asked, over its children. The walk's yes-or-no answer is
// dropped, so the caller does not learn whether it stopped early.
void OrvexEngine_ParticleSystem_Play_Boolean(OrvexEngine_ParticleSystem_o* self, bool withChildren, const MethodInfo*) {
  OrvexEngine_ParticleSystem_Play_Boolean_ResolveUsages();
  auto* statics = static_cast<OrvexEngine_ParticleSystem_StaticFields*>(
      OrvexEngine_ParticleSystem_Play_Boolean_use_systemClass->staticFields);
  // The delegate is built on the first call and kept in the class's statics, so later calls
  // allocate nothing.
  if (statics->s_PlayCallback == nullptr) {
    auto* callback = reinterpret_cast<IteratorDelegate*>(travik_object_new(OrvexEngine_ParticleSystem_Play_Boolean_use_callbackClass));
    const MethodInfo* playOne = OrvexEngine_ParticleSystem_Play_Boolean_use_playOne;
    // These three fields describe the same method: its code, its method record and its invoker.
    // They must change together, and they are filled before the delegate is stored in the static.
    callback->methodPointer = reinterpret_cast<void*>(&OrvexEngine_ParticleSystem_PlayOne);
    callback->method_ = const_cast<void*>(static_cast<const void*>(playOne));
    callback->invokeEntry = reinterpret_cast<void*>(playOne->invoker);
    statics->s_PlayCallback = callback;
  }
  OrvexEngine_ParticleSystem_IterateParticleSystems(self, withChildren, statics->s_PlayCallback, nullptr);
}

bool OrvexEngine_ParticleSystem_IterateParticleSystems(OrvexEngine_ParticleSystem_o* self, bool recurse, IteratorDelegate* func,
                                                       const MethodInfo*) {
  bool stopped = OrvexEngine_ParticleSystem_IteratorDelegate_Invoke(func, self, nullptr);
  if (recurse) {
    OrvexEngine_Transform_o* transform =
        OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr);
    // The |= does not short-circuit: the children are walked even if this system already answered
    // true. The early stop applies only inside the recursive walk.
    stopped |= OrvexEngine_ParticleSystem_IterateParticleSystemsRecursive(nullptr, transform, func, nullptr);
  }
  return stopped;
}

// A child without a live particle system ends its branch; a true answer stops the walk at once.
bool OrvexEngine_ParticleSystem_IterateParticleSystemsRecursive(TravikObject*, OrvexEngine_Transform_o* transform, IteratorDelegate* func,
                                                                const MethodInfo*) {
  OrvexEngine_ParticleSystem_IterateParticleSystemsRecursive_ResolveUsages();
  // Read once, so the loop does not follow a change in the number of children made by the
  // callback.
  const int32_t count = OrvexEngine_Transform_get_childCount(transform, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    OrvexEngine_Transform_o* child = OrvexEngine_Transform_GetChild(transform, i, nullptr);
    auto* system = reinterpret_cast<OrvexEngine_ParticleSystem_o*>(OrvexEngine_Component_GetComponent(
        reinterpret_cast<OrvexEngine_Component_o*>(child), OrvexEngine_ParticleSystem_IterateParticleSystemsRecursive_use_typeName,
        nullptr));
    // Covers both a missing component and a handle whose native object is gone. Skipping here also
    // skips everything below: a system under a plain grouping child is not reached.
    if (!OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(system), nullptr)) continue;
    if (OrvexEngine_ParticleSystem_IteratorDelegate_Invoke(func, system, nullptr)) return true;
    // Depth first, parent before children: with children A and B, and A1 under A, the order is A,
    // A1, B. A true from any depth passes straight up through all levels.
    if (OrvexEngine_ParticleSystem_IterateParticleSystemsRecursive(nullptr, child, func, nullptr)) return true;
  }
  return false;
}

// The unused first parameter fits the calling form for static methods. The engine's answer becomes
// the stop signal, so a true from it ends the walk among the children.
bool OrvexEngine_ParticleSystem_PlayOne(TravikObject*, OrvexEngine_ParticleSystem_o* ps, const MethodInfo*) {
  return OrvexEngine_ParticleSystem_Internal_Play(nullptr, ps, nullptr);
}

bool OrvexEngine_ParticleSystem_IteratorDelegate_Invoke(IteratorDelegate* self, OrvexEngine_ParticleSystem_o* ps, const MethodInfo*) {
  return classlib::InvokeForResult<bool>(self, ps);
}

TravikObject* OrvexEngine_ParticleSystem_IteratorDelegate_BeginInvoke(IteratorDelegate* self, OrvexEngine_ParticleSystem_o* ps,
                                                                      System_AsyncCallback_o* callback, TravikObject* state,
                                                                      const MethodInfo*) {
  // The delegate's single argument travels as a one-element list of objects; callback and state
  // are handed on untouched.
  return classlib::BeginInvoke(self, {reinterpret_cast<TravikObject*>(ps)}, callback, state);
}

bool OrvexEngine_ParticleSystem_IteratorDelegate_EndInvoke(IteratorDelegate*, TravikObject* result, const MethodInfo*) {
  // The call's boxed answer; the wait raises what the call raised.
  TravikObject* boxed = travik_delegate_end_invoke(result, nullptr);
  // A missing result counts as false. Otherwise the box is opened to the bool stored inside it.
  return boxed != nullptr && *static_cast<bool*>(travik_object_unbox(boxed));
}
