// The data builder's physics scene with a few bytes of its level edited, loaded as the player loads a
// scene (no consistency check runs) and then replaced by a second load, which destroys its hierarchies
// from their roots: a component entry whose class ID names another class, a transform whose read fails
// under a game object with a body and colliders, and a father whose child list names another transform.
// Whatever the edit, every component entry is of its component's class, every scene game object has a
// transform first in its list, every transform's father lists it once, and nothing is freed twice.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Player/SceneTestSupport.h"

namespace {

// Little-endian fields of the level: a pattern found once, and what is written where.
struct Edit {
  std::vector<uint8_t> pattern;
  size_t offset;
  std::vector<uint8_t> bytes;
};

struct DamagedSceneCase {
  const char* name;
  std::vector<Edit> edits;
};

void PrintTo(const DamagedSceneCase& c, std::ostream* out) { *out << c.name; }

template <class... T>
std::vector<uint8_t> Pack(T... values) {
  std::vector<uint8_t> bytes;
  (
      [&](auto value) {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(value));
      }(values),
      ...);
  return bytes;
}

// Crate (20): its transform 21 and its box collider 22. Faller (30): its transform 31 (whose pose starts
// with the identity rotation). Glider's transform 51 lists Wing's transform 61; Puck's transform is 41.
const std::vector<uint8_t> kCrateList = Pack(2, 4, 0, int64_t{21}, 65, 0, int64_t{22});
const std::vector<uint8_t> kFallerTransform = Pack(0, int64_t{30}, 0.0f, 0.0f, 0.0f, 1.0f);
const std::vector<uint8_t> kGliderChildren = Pack(1, 0, int64_t{61});

std::string CopyWithEdits(const DamagedSceneCase& c) {
  char folder[] = "/tmp/damaged-scene-XXXXXX";
  if (mkdtemp(folder) == nullptr) return "";
  std::filesystem::copy(build_paths::kPhysicsDataDir, folder, std::filesystem::copy_options::recursive);
  const std::string level = std::string(folder) + "/level0";
  const std::vector<uint8_t> built = files_test::ReadBytes(level);
  std::vector<uint8_t> bytes = built;
  // The patterns are found in the level as built, so that two edits may share one.
  for (const Edit& edit : c.edits) {
    const auto at = std::search(built.begin(), built.end(), edit.pattern.begin(), edit.pattern.end());
    EXPECT_NE(at, built.end()) << c.name;
    if (at == built.end()) continue;
    EXPECT_EQ(std::search(at + 1, built.end(), edit.pattern.begin(), edit.pattern.end()), built.end()) << c.name;
    std::memcpy(bytes.data() + (at - built.begin()) + edit.offset, edit.bytes.data(), edit.bytes.size());
  }
  files_test::WriteBytes(level, bytes);
  return folder;
}

class DamagedSceneTest : public scene_test::SceneTest, public ::testing::WithParamInterface<DamagedSceneCase> {
 protected:
  DamagedSceneTest() : SceneTest(CopyWithEdits(GetParam())) {}
  ~DamagedSceneTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_DataFolder, ignored);
  }

  static void CheckHierarchy() {
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(kClassIDGameObject, objects, false);
    ASSERT_FALSE(objects.empty());
    for (Object* object : objects) {
      auto* gameObject = static_cast<GameObject*>(object);
      SCOPED_TRACE(gameObject->GetName());
      for (const ComponentPair& pair : gameObject->GetComponentContainer()) {
        ASSERT_NE(pair.component, nullptr);
        EXPECT_EQ(pair.classID, pair.component->GetCachedClassID());
      }
      if (gameObject->IsPersistent()) continue;
      Transform* transform = gameObject->GetTransform();
      ASSERT_NE(transform, nullptr);
      EXPECT_EQ(transform->GetCachedClassID(), kClassIDTransform);
      EXPECT_EQ(gameObject->GetComponentContainer()[0].component, transform);
      if (Transform* father = transform->GetParent()) {
        EXPECT_EQ(std::count(father->GetChildren().begin(), father->GetChildren().end(), transform), 1);
      }
      for (int i = 0; i < transform->GetChildCount(); ++i) EXPECT_EQ(transform->GetChild(i).GetParent(), transform);
    }
  }
};

TEST_P(DamagedSceneTest, LoadsWholeAndIsDestroyedOnce) {
  ASSERT_FALSE(m_DataFolder.empty());
  LogCapture log;  // the damage is reported; the hierarchy that is left is the point
  ASSERT_NE(Scenes().LoadScene(NamesOf(0), kLoadSceneFirst), nullptr);
  CheckHierarchy();

  GameObject* crate = FindGameObject("Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetTransform()->GetLocalPosition(), Vector3f(1, 0.5f, 2));
  GameObject* faller = FindGameObject("Faller");
  ASSERT_NE(faller, nullptr);
  // Its body and collider stay on it, with its transform (a new one when the stored one failed).
  EXPECT_NE(faller->QueryComponentByClass(kClassIDRigidbody), nullptr);
  EXPECT_NE(faller->QueryComponentByClass(kClassIDBoxCollider), nullptr);
  GameObject* glider = FindGameObject("Glider");
  GameObject* wing = FindGameObject("Wing");
  GameObject* puck = FindGameObject("Puck");
  ASSERT_TRUE(glider && wing && puck);
  EXPECT_EQ(wing->GetTransform()->GetParent(), glider->GetTransform());
  EXPECT_EQ(puck->GetTransform()->GetParent(), nullptr);
  EXPECT_TRUE(puck->GetTransform()->IsInSceneRootList());

  // A single load of the same scene destroys the first one's objects, whole hierarchies first.
  ASSERT_NE(Scenes().LoadScene(NamesOf(0), kLoadSceneSingle), nullptr);
  CheckHierarchy();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedSceneTest,
    ::testing::Values(
        DamagedSceneCase{"TheSceneAsBuilt", {}},
        // Crate's transform entry names a mesh renderer.
        DamagedSceneCase{"ATransformEntryNamingAMeshRenderer", {{kCrateList, 4, Pack(23)}}},
        // Crate's entries swapped: the first names a box collider, the second (the collider) a transform.
        DamagedSceneCase{"AColliderEntryNamingATransform", {{kCrateList, 4, Pack(65)}, {kCrateList, 20, Pack(4)}}},
        // Faller's transform stores a child count past its bytes: its body and colliders wake without it.
        DamagedSceneCase{"ATransformThatFailsToLoad", {{kFallerTransform, 52, Pack(0x7FFFFFFF)}}},
        // Glider's transform lists Puck's instead of Wing's, whose father it stays.
        DamagedSceneCase{"AFatherListingAnotherTransform", {{kGliderChildren, 12, Pack(int64_t{41})}}}),
    [](const ::testing::TestParamInfo<DamagedSceneCase>& info) { return std::string(info.param.name); });

}  // namespace
