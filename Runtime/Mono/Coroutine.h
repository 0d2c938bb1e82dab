#pragma once
// Coroutines: managed iterators the engine steps for a script behaviour. A step runs the iterator's
// MoveNext through OrvexEngine.SetupCoroutine.InvokeMoveNext and reads Current, which says when the next
// step runs: in the next frame's pass after Update (null and most values), after a delay
// (WaitForSeconds), after the next fixed step (WaitForFixedUpdate), at the end of the frame
// (WaitForEndOfFrame), or when another coroutine ends (a nested iterator, or a Coroutine handle). Waits
// are delayed calls of the behaviour, so they die with it.
//
// Main thread only, but for the managed handle's finalizer: it runs on the runtime's finalizer thread
// and only posts its release to the main thread.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"

class MonoBehaviour;
class Object;

struct Coroutine {
  IntrusiveListNode<Coroutine> listNode{this};
  ScriptingObjectPtr enumerator = nullptr;
  ScriptingGCHandle enumeratorHandle = 0;
  // The method whose call returned the iterator: what stopping by name matches; null when the
  // coroutine was started from an iterator object.
  ScriptingMethodPtr method = nullptr;
  ScriptingMethodPtr moveNext = nullptr;
  ScriptingMethodPtr current = nullptr;
  // Checked once at creation: the engine's stepping method as it was then, when its body can be called
  // directly (else a value no method has), and whether the current method's can. A step calls the bodies
  // without asking again.
  ScriptingMethodPtr directStepper = nullptr;
  bool directCurrent = false;
  MonoBehaviour* owner = nullptr;
  // One count per party that will still step or release the record (main thread only).
  int32_t refCount = 0;
  // A managed OrvexEngine.Coroutine handle exists; written on the main thread only.
  int32_t heldByScript = 0;
  bool done = false;
  Coroutine* waiter = nullptr;
  Coroutine* waitingFor = nullptr;

  bool IsInList() const { return listNode.IsInList(); }
};

// Makes the record and runs its first step at once: the record while it still runs, else null.
Coroutine* CreateCoroutine(MonoBehaviour& owner, ScriptingObjectPtr iterator, ScriptingMethodPtr method);
// The native sides of the script behaviour's start calls; both need an active game object.
ScriptingObjectPtr StartCoroutineWithIterator(MonoBehaviour& owner, ScriptingObjectPtr iterator);
ScriptingObjectPtr StartCoroutineByName(MonoBehaviour& owner, const char* methodName, ScriptingObjectPtr argument);
ScriptingObjectPtr MakeCoroutineHandle(Coroutine* coroutine);

void StopCoroutineByName(MonoBehaviour& owner, const char* methodName);
void StopCoroutineByIterator(MonoBehaviour& owner, ScriptingObjectPtr iterator);
void StopCoroutineRecord(MonoBehaviour& owner, Coroutine* coroutine);
void StopAllCoroutines(MonoBehaviour& owner);

// The resume callback of every wait, and the release that is every wait's clean-up.
void ContinueCoroutine(Object* object, void* coroutine);
void ReleaseCoroutine(void* coroutine);
// The managed handle is gone: frees a finished record, else lets the last release free it. Main thread.
void ReleaseCoroutineFromScript(Coroutine* coroutine);
// From any thread: on the main thread at once, else handed to the main thread's message queue.
void ReleaseCoroutineFromScriptOnMainThread(Coroutine* coroutine);

// Records alive (made and not freed): what tests of leaks and of the finalizer hand-off read.
int32_t GetLiveCoroutineCount();
