#pragma once
// What the 2D physics tests share: the independent Python writer's streams, reads through the matching
// reader with a tree generated from the class's own transfer (optionally with one field renamed as an
// older layout stored it), and a scope that gives the tests a world and puts Box2D's tuning back after.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Objects/GameObjectTestHelpers.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "TestCollider2D.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Serialize/LayoutTestSupport.h"

namespace physics2d_test {

// The little- and big-endian streams of the writer's sample object of kind.
inline layout_test::ReferenceStreams WriterStreams(const std::string& kind) {
  const std::string script = "import runpy, sys\nsys.argv = ['physics2d_writer.py', '" + kind + "']\nrunpy.run_path('" +
                             std::string(build_paths::kTestsSourceDir) +
                             "/Physics2D/physics2d_writer.py', run_name='__main__')\n";
  return layout_test::RunReferenceWriter(script.c_str());
}

// Reads bytes into object through the matching reader over the tree of object's own transfer, with the
// field currentName stored as storedName when given.
inline bool ReadMatching(const std::vector<uint8_t>& bytes, Object& object, int32_t instanceSize,
                         const char* currentName = nullptr, const char* storedName = nullptr) {
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &object, instanceSize);
  object.VirtualTransfer(generator);
  if (currentName != nullptr) {
    for (size_t i = 0; i < tree.Nodes().size(); ++i) {
      const TypeTreeIterator node(&tree, i);
      if (std::strcmp(node.Name(), currentName) == 0) tree.SetName(node, storedName);
    }
  }
  serialize_test::BufferBlocks blocks(bytes, 16);
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, object.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, bytes.size());
  object.VirtualTransfer(reader);
  const bool ok = !reader.DidFail();
  reader.GetCachedReader().End();
  return ok;
}

// An object of T made through the registry (so that it knows its class, as loaded objects do) and
// destroyed with the scope.
template <class T>
class Produced {
 public:
  Produced() : m_Object(static_cast<T*>(ProduceObject(T::kStaticClassID, 0, kMemPhysics2D, CreationMode::Register))) {}
  ~Produced() {
    if (m_Object != nullptr) DestroySingleObject(m_Object);
  }
  Produced(const Produced&) = delete;
  Produced& operator=(const Produced&) = delete;
  T* get() const { return m_Object; }
  T& operator*() const { return *m_Object; }
  T* operator->() const { return m_Object; }

 private:
  T* m_Object;
};

// Box2D's tuning values as the library ships them (a settings object's Reset would leave its own).
inline void RestoreStockBox2DTuning() {
  const float pi = 3.14159265359f;
  b2_polygonRadius = 0.01f;
  b2_maxLinearCorrection = 0.2f;
  b2_maxAngularCorrection = 8.0f / 180.0f * pi;
  b2_maxTranslation = 2.0f;
  b2_maxTranslationSquared = 4.0f;
  b2_maxRotation = 0.5f * pi;
  b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
  b2_baumgarte = 0.2f;
  b2_toiBaumgarte = 0.75f;
  b2_timeToSleep = 0.5f;
  b2_linearSleepTolerance = 0.01f;
  b2_angularSleepTolerance = 2.0f / 180.0f * pi;
  b2_velocityThreshold = 1.0f;
  b2_resetMassDataHook = nullptr;
}

// Gives the test the module, the settings class's world and stock Box2D tuning, and takes them away
// again afterwards.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePhysics2DModule(nullptr);
    InitializePhysics2DSettingsClass();
  }
  void TearDown() override {
    CleanupPhysics2DSettingsClass();
    CleanupPhysics2DModule(nullptr);
    RestoreStockBox2DTuning();
  }
  b2World& World() { return *GetPhysics2DWorld()->GetWorld(); }
};

// Runs the Python script at tests/<relativePath> over input; its output lines.
inline std::vector<std::string> RunPeer(const std::string& relativePath, const std::string& input) {
  const std::string script = "import runpy\nrunpy.run_path('" + std::string(build_paths::kTestsSourceDir) + "/" +
                             relativePath + "', run_name='__main__')\n";
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(script, input, &lines)) << relativePath;
  return lines;
}

// A world with game objects: the 2D components' and a listener's message handlers (the listener also
// records the six 2D messages), and objects destroyed before the world goes.
class SceneTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    game_object_tests::BuildMessageTable([] {
      Rigidbody2D::InitializeClass();
      Collider2D::InitializeClass();
      for (const MessageIdentifier* message :
           {&Messages::kOnCollisionEnter2D, &Messages::kOnCollisionStay2D, &Messages::kOnCollisionExit2D,
            &Messages::kOnTriggerEnter2D, &Messages::kOnTriggerStay2D, &Messages::kOnTriggerExit2D})
        GameObject::RegisterMessageHandler(kClassIDCamera, *message, &Record2DMessage, message->parameterType);
    });
    Reactions().clear();
    m_Objects = std::make_unique<game_object_tests::TestWorld>();
  }
  void TearDown() override {
    // The bodies and fixtures go with their components, before the world.
    m_Objects.reset();
    Reactions().clear();
    WorldTest::TearDown();
  }

  // An active game object with a Rigidbody2D, prepared by setup before the body is created.
  template <class Setup>
  Rigidbody2D& MakeBody(const char* name, Setup&& setup, Transform* parent = nullptr) {
    GameObject& gameObject = m_Objects->Make(name, parent);
    EngineString error;
    auto* body = static_cast<Rigidbody2D*>(AddComponent(gameObject, kClassIDRigidbody2D, nullptr, &error));
    EXPECT_NE(body, nullptr) << error.c_str();
    m_Objects->Keep(body);
    setup(*body);
    gameObject.Activate();
    return *body;
  }
  Rigidbody2D& MakeBody(const char* name) {
    return MakeBody(name, [](Rigidbody2D&) {});
  }
  // A test collider on gameObject (made active when it is not), prepared by setup before it is added.
  template <class Setup>
  TestBoxCollider2D& AddCollider(GameObject& gameObject, Setup&& setup) {
    auto* collider = NewRegisteredObject<TestBoxCollider2D>(kMemPhysics2D);
    setup(*collider);
    m_Objects->Keep(collider);
    gameObject.AddComponentInternal(collider);
    if (!gameObject.IsActive())
      gameObject.Activate();
    else
      collider->AfterLoad(4);
    return *collider;
  }
  TestBoxCollider2D& AddCollider(GameObject& gameObject) {
    return AddCollider(gameObject, [](TestBoxCollider2D&) {});
  }
  GameObject& MakeObject(const char* name, const Vector3f& position, Transform* parent = nullptr) {
    GameObject& gameObject = m_Objects->Make(name, parent);
    gameObject.GetTransform()->SetPosition(position);
    return gameObject;
  }
  // A listener on the game object that records the 2D messages it hears.
  game_object_tests::Listener& Listen(GameObject& gameObject) { return m_Objects->AddListener(gameObject); }

  // What a listener did when it heard a message: each registered reaction runs once per message.
  using Reaction = std::function<void(Object* receiver, const char* message, void* data)>;
  static std::vector<Reaction>& Reactions() {
    static std::vector<Reaction> reactions;
    return reactions;
  }
  static void Record2DMessage(Object* receiver, int32_t messageIndex, MessageData* data) {
    game_object_tests::RecordMessage(receiver, messageIndex, data);
    const char* name = GetMessageHandlerTable()->MessageIDToName(messageIndex);
    for (const Reaction& reaction : std::vector<Reaction>(Reactions())) reaction(receiver, name, data->pointerValue);
  }

  std::unique_ptr<game_object_tests::TestWorld> m_Objects;
};

}  // namespace physics2d_test
