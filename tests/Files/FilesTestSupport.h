#pragma once
// A fresh persistent manager (and asynchronous reader) per test, a scratch
// folder, the independent Python writer of fixtures, and recording stand-ins
// that log the order in which objects wake.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFile.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "BuildPaths.h"

namespace files_test {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs tests/Files/SerializedFiles/fixture_writer.py: OUTDIR/main.assets and
// OUTDIR/shared.assets, which main.assets names by external (its own name by default).
inline bool WriteFixtures(const std::string& folder, int format, bool bigEndian, bool trees,
                          const std::string& external = "shared.assets") {
  const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" +
                              folder + "' " + std::to_string(format) + (bigEndian ? " be " : " le ") +
                              (trees ? "1" : "0") + " '" + external + "'";
  return std::system(command.c_str()) == 0;
}

// Runs tests/Player/scene_writer.py: the scene data folder in folder, or with a form only that form's file.
inline bool WriteSceneFixtures(const std::string& folder, const std::string& form = "") {
  const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                              "/Player/scene_writer.py '" + folder + "'" + (form.empty() ? "" : " " + form);
  return std::system(command.c_str()) == 0;
}

// Destroys every file object (positive ID) left in memory, so the next test
// starts from an empty map.
inline void DestroyFileObjects() {
  dynamic_array<Object*> objects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDObject, objects, false);
  for (Object* object : objects)
    if (object->GetInstanceID() > 0) DestroySingleObject(object);
}

class PersistentManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAsyncReadManager();
    InitPersistentManager();
    ASSERT_TRUE(m_Scratch.IsValid());
    m_Folder = m_Scratch.Path();
  }
  void TearDown() override {
    DestroyFileObjects();
    CleanupPersistentManager();
  }
  std::string PathOf(const char* name) const { return m_Folder + "/" + name; }

  TemporaryFolder m_Scratch;
  std::string m_Folder;
};

// The log of AfterLoad calls of the recording stand-ins, in call order.
inline std::vector<int32_t>& WakeLog() {
  static std::vector<int32_t> log;
  return log;
}

template <class Base>
class Recording : public Base {
 public:
  Recording(MemLabel label, CreationMode mode) : Base(label, mode) {}
  void AfterLoad(int mode) override {
    Base::AfterLoad(mode);
    WakeLog().push_back(this->GetInstanceID());
  }
};

// While alive, the class's factory produces the recording stand-in.
class ScopedRecordingFactory {
 public:
  ScopedRecordingFactory(int classID, ClassFactory factory)
      : m_Record(const_cast<ClassRecord*>(FindClassRecord(classID))), m_Saved(m_Record->factory) {
    m_Record->factory = factory;
  }
  ~ScopedRecordingFactory() { m_Record->factory = m_Saved; }
  ScopedRecordingFactory(const ScopedRecordingFactory&) = delete;
  ScopedRecordingFactory& operator=(const ScopedRecordingFactory&) = delete;

 private:
  ClassRecord* m_Record;
  ClassFactory m_Saved;
};

// The stored bytes of every object of the file at path, by local ID, as the persistent manager lists them.
inline std::map<int64_t, std::vector<uint8_t>> ObjectDataByLocalID(const std::string& path) {
  std::map<int64_t, std::vector<uint8_t>> objects;
  SerializedFile* file = GetPersistentManager().GetSerializedFile(path.c_str());
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) return objects;
  const std::vector<uint8_t> bytes = ReadBytes(path);
  for (const ObjectInfo& info : file->GetObjects())
    objects[info.pathID] =
        std::vector<uint8_t>(bytes.begin() + info.byteStart, bytes.begin() + info.byteStart + info.byteSize);
  return objects;
}

}  // namespace files_test
