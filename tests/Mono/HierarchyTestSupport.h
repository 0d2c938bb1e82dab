#pragma once
// Game objects with transforms for the bridge's tests. Apart from BridgeTestSupport.h because the object
// model's component header names the script class type its own way.
class GameObject;

namespace bridge_test {

// An inactive game object with a transform, under parent's transform when parent is not null.
GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr);

}  // namespace bridge_test
