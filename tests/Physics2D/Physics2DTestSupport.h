#pragma once
// What the 2D physics tests share: the independent Python writer's streams, reads through the matching
// reader with a tree generated from the class's own transfer (optionally with one field renamed as an
// older layout stored it), and a scope that gives the tests a world and puts Box2D's tuning back after.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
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

}  // namespace physics2d_test
