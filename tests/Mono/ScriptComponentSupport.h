#pragma once
// A scripting manager with a delayed-call queue, script assets made for test classes, script components
// on game objects, and a frame that runs the player loop's passes in their order (the fixed step, the
// update with its delayed calls, the late update with its delayed calls, the end of the frame).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeScriptState.h"
#include "BridgeTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"

class DelayedCallManager;
class GameObject;

namespace bridge_test {

// The component messages indexed, as the engine's start-up does once.
void EnsureMessagesIndexed();

class ScriptWorld {
 public:
  ScriptWorld();
  // With the scripts of these assemblies loaded instead of the bridge's two.
  explicit ScriptWorld(std::vector<const char*> assemblies);
  ~ScriptWorld();

  // A script asset of the class, built as one made at run time, with the execution order.
  MonoScript& Script(const char* namespaceName, const char* className, int executionOrder = 0);
  // An inactive game object with a transform (under parent's when given); activate it with Activate.
  GameObject& Object(const char* name, GameObject* parent = nullptr);
  // A script component of the script on the game object.
  MonoBehaviour& Attach(GameObject& gameObject, MonoScript& script);
  // A frame of frameSeconds more on the clock; g_Pass names the pass running.
  void RunFrame(double frameSeconds = 0.5);
  int Frame() const { return g_Frame; }

 private:
  ScopedMonoManager m_Manager;
  DelayedCallManager* m_Calls = nullptr;
  std::vector<int32_t> m_Objects;
  bool m_OwnsBehaviourManagers = false;
};

}  // namespace bridge_test
