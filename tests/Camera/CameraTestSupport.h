#pragma once
// Cameras and renderers on game objects for tests: a screen of a chosen size, a concrete renderer with
// a settable local box that records what it is told, and a world that makes and destroys them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Objects/GameObjectTestHelpers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Settings/ScreenManager.h"

namespace camera_test {

class FixedScreen : public ScreenManager {
 public:
  FixedScreen(int32_t width, int32_t height) : m_Width(width), m_Height(height) {}
  int32_t GetWidth() const override { return m_Width; }
  int32_t GetHeight() const override { return m_Height; }

 private:
  int32_t m_Width, m_Height;
};

// Installs a screen for the test's lifetime; the screen manager slot owns (and deletes) what it holds.
class ScopedScreen {
 public:
  ScopedScreen(int32_t width, int32_t height) { SetScreenManager(new FixedScreen(width, height)); }
  ~ScopedScreen() { SetScreenManager(nullptr); }
};

// A mesh-like renderer whose local box the test sets.
class TestRenderer : public Renderer {
 public:
  static constexpr int kStaticClassID = kClassIDMeshRenderer;
  TestRenderer(MemLabel label, CreationMode mode) : Renderer(kRendererMesh, label, mode) {}
  int GetClassID() const override { return kClassIDMeshRenderer; }
  void Render(int32_t, const ChannelAssigns*) override {}
  void UpdateLocalAABB() override { m_TransformInfo.localAABB = localBox; }
  void SetLocalBox(const AABB& box) {
    localBox = box;
    SetDirtyInScene();
  }
  AABB localBox = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
};

// The camera and renderer classes' message handlers in a freshly built table; the test may add more.
inline void BuildRenderingMessageTable(const std::function<void()>& registerMore = {}) {
  GameObject::InitializeMessageIdentifiers();
  Camera::InitializeClass();
  Renderer::InitializeClass();
  if (registerMore) registerMore();
  GameObject::InitializeMessageHandlers();
}

class World {
 public:
  World() { CreateCameraManager(); }
  ~World() {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
      if (*it != nullptr) DestroySingleObject(*it);
    ProcessPendingRendererUpdates(true);
    GetRendererScene().ApplyDeferredRemovals();
    DestroyCameraManager();
  }

  GameObject& Make(const char* name, bool active = true) {
    GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, 0, "Transform", nullptr);
    m_Objects.push_back(gameObject);
    m_Objects.push_back(gameObject->GetTransform());
    if (active) gameObject->Activate();
    return *gameObject;
  }

  template <class T>
  T& Add(GameObject& gameObject) {
    T* component = NewRegisteredObject<T>();
    m_Objects.push_back(component);
    gameObject.AddComponentInternal(component);
    component->AfterLoad(0);
    return *component;
  }

  Camera& MakeCamera(const char* name, float depth, int32_t display = 0) {
    GameObject& gameObject = Make(name, false);
    Camera* camera = NewRegisteredObject<Camera>();
    m_Objects.push_back(camera);
    camera->SetDepth(depth);
    camera->SetTargetDisplay(display);
    gameObject.AddComponentInternal(camera);
    gameObject.Activate();
    return *camera;
  }

  TestRenderer& MakeRenderer(const char* name, const Vector3f& position, uint32_t layer = 0) {
    GameObject& gameObject = Make(name);
    gameObject.SetLayer(layer);
    gameObject.GetTransform()->SetPosition(position);
    return Add<TestRenderer>(gameObject);
  }

  void Forget(Object* object) {
    for (Object*& entry : m_Objects)
      if (entry == object) entry = nullptr;
  }

 private:
  std::vector<Object*> m_Objects;
};

}  // namespace camera_test
