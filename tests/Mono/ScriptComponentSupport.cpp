/*
 * Sets up and tears down the engine state that script-component tests share, and steps it a frame
 * at a time. The constructor resets the clock, hooks and recorded calls and installs a
 * delayed-call manager in the manager context. Script and Object note instance IDs, which the
 * destructor looks up again and destroys newest first before it removes that manager. RunFrame
 * advances the clock, then names each pass in g_Pass before running it, so that recorded steps
 * tell where they ran.
 */
#include "ScriptComponentSupport.h"

#include <utility>

#include "HierarchyTestSupport.h"
#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"

namespace bridge_test {

void EnsureMessagesIndexed() {
  if (GetMessageHandlerTable() == nullptr) GameObject::InitializeMessageIdentifiers();
}

ScriptWorld::ScriptWorld() : ScriptWorld({"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll"}) {}

ScriptWorld::ScriptWorld(std::vector<const char*> assemblies) : m_Manager(std::move(assemblies)) {
  EnsureMessagesIndexed();
  GetFrameClock() = FrameClock();
  g_Frame = 0;
  g_Pass = "start";
  g_ScriptCalls.clear();
  g_Steps.clear();
  g_UpdateHook = nullptr;
  g_StepHook = nullptr;
  g_PingHook = nullptr;
  g_PingValueHook = nullptr;
  g_EventHook = nullptr;
  // Managers that already exist are left as they are; only those made here are destroyed with the
  // world.
  if (gBehaviourManager == nullptr) {
    CreateBehaviourManagers();
    m_OwnsBehaviourManagers = true;
  }
  m_Calls = static_cast<DelayedCallManager*>(ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotDelayedCallManager, m_Calls);
}

ScriptWorld::~ScriptWorld() {
  g_UpdateHook = nullptr;
  g_StepHook = nullptr;
  g_PingHook = nullptr;
  g_PingValueHook = nullptr;
  g_EventHook = nullptr;
  for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) {
    ::Object* found = nullptr;
    {
      // The lock covers only the lookup and is released before the object is destroyed. An ID
      // whose object the test has already destroyed finds nothing and is skipped.
      ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
      found = GetInstanceIDMap().Lookup(*it);
    }
    if (found == nullptr) continue;
    if (found->GetCachedClassID() == kClassIDGameObject)
      DestroyGameObjectHierarchy(*static_cast<GameObject*>(found));
    else
      DestroyObjectImmediate(found, true);
  }
  // Messages still queued are run while the delayed-call manager exists.
  if (MainThreadMessageQueue* queue = GetMainThreadMessageQueue()) ProcessMainThreadMessages(*queue);
  DestroySingleObject(m_Calls);
  SetManagerInContext(kManagerSlotDelayedCallManager, nullptr);
  if (m_OwnsBehaviourManagers) DestroyBehaviourManagers();
  GetFrameClock() = FrameClock();
  g_Pass = "start";
}

MonoScript& ScriptWorld::Script(const char* namespaceName, const char* className, int executionOrder) {
  MonoScript* script = CreateMonoScriptForClass(Class(namespaceName, className));
  EXPECT_NE(nullptr, script) << className;
  script->m_ExecutionOrder = executionOrder;
  m_Objects.push_back(script->GetInstanceID());
  return *script;
}

GameObject& ScriptWorld::Object(const char* name, GameObject* parent) {
  GameObject& gameObject = MakeGameObject(name, parent);
  m_Objects.push_back(gameObject.GetInstanceID());
  return gameObject;
}

// The behaviour is not noted in m_Objects and goes with its game object; a test that detaches it
// has to destroy it.
MonoBehaviour& ScriptWorld::Attach(GameObject& gameObject, MonoScript& script) {
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  gameObject.AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(&script));
  return *behaviour;
}

void ScriptWorld::RunFrame(double frameSeconds) {
  FrameClock& clock = GetFrameClock();
  // Counted up before any pass, so the first frame is 1 and, with the default length, stands at
  // 0.5 seconds.
  clock.frameCount++;
  g_Frame = clock.frameCount;
  clock.frameTime += frameSeconds;
  if (MainThreadMessageQueue* queue = GetMainThreadMessageQueue()) ProcessMainThreadMessages(*queue);
  g_Pass = "early";
  m_Calls->Update(kDelayedCallEarlyFrame);
  clock.inFixedStep = true;
  clock.fixedStepTime = clock.frameTime;
  g_Pass = "fixed";
  GetFixedBehaviourManager().Update();
  g_Pass = "afterFixed";
  m_Calls->Update(kDelayedCallFixedStep);
  clock.inFixedStep = false;
  g_Pass = "update";
  GetBehaviourManager().Update();
  g_Pass = "afterUpdate";
  // Frame calls are served twice, here and again after the late update.
  m_Calls->Update(kDelayedCallFrame);
  g_Pass = "late";
  GetLateBehaviourManager().Update();
  g_Pass = "afterLate";
  m_Calls->Update(kDelayedCallFrame);
  g_Pass = "endOfFrame";
  m_Calls->Update(kDelayedCallEndOfFrame);
  g_Pass = "start";
}

}  // namespace bridge_test
