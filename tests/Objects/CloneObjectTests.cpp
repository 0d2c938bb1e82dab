// Cloning: the copied set of a game object, a component and a lone asset; references inside the set
// redirected and references out of it kept; names, hide flags, placement and waking; a class that
// cannot be produced leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameObjectTestHelpers.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectTransferEntries.h"

using namespace game_object_tests;

namespace {

// A component with references and a value; it stands in for a class the engine has not built.
class Referrer : public Component {
 public:
  using Super = Component;
  // The constant and GetClassID both report the mesh filter's ID. The fixture installs a factory
  // for that ID, which is what makes a cloned Referrer come out as a Referrer.
  static constexpr int kStaticClassID = kClassIDMeshFilter;
  using Component::Component;
  int GetClassID() const override { return kClassIDMeshFilter; }
  // The log is static because the clones are created inside the cloning call, where a test has no
  // object to ask beforehand. The ID and mode are stored by value, so entries stay readable after
  // the clone is destroyed.
  void AfterLoad(int mode) override { woken.push_back({GetInstanceID(), mode}); }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // The base goes first; without this call the fields that Component transfers would not reach
    // the clone.
    Super::Transfer(transfer);
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
    transfer.Transfer(value, "value");
  }

  // The references are typed as plain Object so that one test can aim them at a game object, a
  // transform, a component or an asset.
  PPtr<Object> first;
  PPtr<Object> second;
  float value = 0.0f;
  struct Wake {
    int32_t id;
    int mode;
  };
  static inline std::vector<Wake> woken;
};
ORVEX_DEFINE_VIRTUAL_TRANSFERS(Referrer)

// A component whose data spans several of the writer's 256-byte blocks.
class Payload : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDBoxCollider;
  using Component::Component;
  int GetClassID() const override { return kClassIDBoxCollider; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(samples, "samples");
    // The reference is written after the array, so with a long array it lands well past the first
    // block. A block boundary handled wrongly would damage it as well as the samples.
    transfer.Transfer(target, "target");
  }
  dynamic_array<float> samples{kMemBaseObject};
  PPtr<Object> target;
};
ORVEX_DEFINE_VIRTUAL_TRANSFERS(Payload)

using Asset = TestObjectOfClass<kClassIDMaterial, NamedObject>;

// Counts the objects of the whole process, the fixture's own included, so only the difference
// between two calls means anything. The registry lock is held while the map is read.
size_t ObjectCount() {
  ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
  return GetInstanceIDMap().Size();
}

class CloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildMessageTable();
    Referrer::woken.clear();
  }

  GameObject& MakeNode(const char* name, Transform* parent, const Vector3f& localPosition) {
    GameObject& node = world.Make(name, parent);
    // The position is set after the node has its parent, so it is relative to that parent.
    node.GetTransform()->SetLocalPosition(localPosition);
    return node;
  }
  Referrer& AddReferrer(GameObject& gameObject) {
    Referrer& referrer = world.Keep(NewRegisteredObject<Referrer>());
    gameObject.AddComponentInternal(&referrer);
    return referrer;
  }
  // Clones are destroyed with their whole hierarchy.
  void DestroyClone(Object* clone) {
    // Cloning a component copies its entire game object, so destroying the component alone would
    // leave the rest behind. Clones are not handed to the test world, which is why each test that
    // makes one has to destroy it.
    if (Object* component = CastToComponent(clone)) clone = static_cast<Component*>(component)->GetGameObjectPtr();
    DestroyObjectImmediate(clone, false);
  }

  // Members are destroyed in reverse order, so the world goes first, while the two factories are
  // still installed. Keep the world last.
  ScopedClassFactory<Referrer> referrers{kClassIDMeshFilter};
  ScopedClassFactory<Asset> assets{kClassIDMaterial};
  TestWorld world;
};

// outside -> root -> child -> grandchild, each of the three with a referrer.
struct ThreeLevels {
  GameObject* outside;
  GameObject* root;
  GameObject* child;
  GameObject* grandchild;
  Referrer* rootRef;
  Referrer* childRef;
  Referrer* grandRef;
  Asset* asset;
};

TEST_F(CloneTest, AThreeLevelHierarchyRedirectsInnerReferencesAndKeepsOuterOnes) {
  ThreeLevels s{};
  s.outside = &MakeNode("Outside", nullptr, Vector3f(100, 0, 0));
  s.root = &MakeNode("Root", s.outside->GetTransform(), Vector3f(1, 2, 3));
  s.child = &MakeNode("Child", s.root->GetTransform(), Vector3f(0, 1, 0));
  s.grandchild = &MakeNode("Grandchild", s.child->GetTransform(), Vector3f(0, 0, 1));
  s.root->GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
  s.asset = &world.Keep(NewRegisteredObject<Asset>());
  s.asset->SetName("Turf");
  s.rootRef = &AddReferrer(*s.root);
  s.childRef = &AddReferrer(*s.child);
  s.grandRef = &AddReferrer(*s.grandchild);
  // Inner: to a component two levels down, to the root game object, to a sibling transform.
  s.rootRef->first = PPtr<Object>(s.grandRef);
  s.grandRef->first = PPtr<Object>(s.root);
  s.childRef->first = PPtr<Object>(s.child->GetTransform());
  // Outer: the source root's parent and an asset.
  s.rootRef->second = PPtr<Object>(s.outside);
  s.grandRef->second = PPtr<Object>(s.asset);
  s.childRef->value = 7.5f;
  // A nonzero value on the source is needed for the later check that the clone's flags are 0 to
  // prove anything.
  s.root->SetHideFlags(1);

  // Taken once the source is complete, so the difference after cloning counts the copies alone.
  const size_t before = ObjectCount();
  Referrer::woken.clear();
  Object* made = CloneObject(s.root);
  ASSERT_NE(made, nullptr);
  GameObject& clone = static_cast<GameObject&>(*made);
  // Three game objects, each with a transform and a referrer.
  EXPECT_EQ(ObjectCount(), before + 9);

  EXPECT_STREQ(clone.GetName(), "Root(Clone)");
  Transform& rootT = *clone.GetTransform();
  EXPECT_EQ(rootT.GetParent(), nullptr);
  // The local values are copied, not the world ones. The source's parent stands at x = 100, yet
  // the clone, which has no parent, keeps x = 1.
  EXPECT_EQ(rootT.GetLocalPosition(), Vector3f(1, 2, 3));
  EXPECT_EQ(rootT.GetLocalScale(), Vector3f(2, 2, 2));
  ASSERT_EQ(rootT.GetChildCount(), 1);
  Transform& childT = rootT.GetChild(0);
  ASSERT_EQ(childT.GetChildCount(), 1);
  Transform& grandT = childT.GetChild(0);
  // The link is checked upwards from the child as well, since parent and child lists have to be
  // redirected on both sides.
  EXPECT_EQ(&childT.GetParent()->GetGameObject(), &clone);
  EXPECT_STREQ(childT.GetGameObject().GetName(), "Child");
  EXPECT_EQ(grandT.GetLocalPosition(), Vector3f(0, 0, 1));
  EXPECT_NE(&childT, s.child->GetTransform());

  auto* rootRef = childT.GetParent()->GetGameObject().QueryComponent<Referrer>();
  auto* childRef = childT.GetGameObject().QueryComponent<Referrer>();
  auto* grandRef = grandT.GetGameObject().QueryComponent<Referrer>();
  ASSERT_TRUE(rootRef && childRef && grandRef);
  EXPECT_NE(rootRef, s.rootRef);
  EXPECT_EQ(&rootRef->GetGameObject(), &clone);

  // On the source this pointed at the grandchild's referrer; on the clone it has to name that
  // referrer's copy, two levels below. The reference back up to the root and the one to a sibling
  // component follow the same rule.
  EXPECT_EQ(rootRef->first.Resolve(), grandRef);
  EXPECT_EQ(grandRef->first.Resolve(), &clone);
  EXPECT_EQ(childRef->first.Resolve(), &childT);
  // Outside is the source root's parent, but cloning copies downwards only. It is not in the
  // copied set, so the clone still refers to the original object.
  EXPECT_EQ(rootRef->second.Resolve(), s.outside);
  EXPECT_EQ(grandRef->second.Resolve(), s.asset);
  EXPECT_EQ(childRef->value, 7.5f);

  // The source is untouched.
  EXPECT_EQ(s.rootRef->first.Resolve(), s.grandRef);
  EXPECT_EQ(s.root->GetTransform()->GetParent(), s.outside->GetTransform());
  EXPECT_STREQ(s.root->GetName(), "Root");

  // Every clone is woken with mode 4, and its hide flags are cleared.
  EXPECT_EQ(clone.GetHideFlags(), 0);
  // Nine objects were copied, but only the referrers log their waking, so three entries are
  // expected here.
  ASSERT_EQ(Referrer::woken.size(), 3u);
  for (const Referrer::Wake& wake : Referrer::woken) EXPECT_EQ(wake.mode, kCloneAfterLoadMode);

  DestroyClone(&clone);
  // Returning to the earlier count shows that all nine copies went with the root.
  EXPECT_EQ(ObjectCount(), before);
}

TEST_F(CloneTest, CloningAComponentCopiesItsWholeGameObjectAndReturnsTheComponentsClone) {
  GameObject& owner = MakeNode("Owner", nullptr, Vector3f(0, 0, 0));
  MakeNode("Kid", owner.GetTransform(), Vector3f(0, 0, 0));
  Referrer& a = AddReferrer(owner);
  Referrer& b = AddReferrer(owner);
  a.first = PPtr<Object>(&b);

  // The call starts from the second of two components, so the result has to be found by following
  // that component to its copy; taking the first referrer would give the wrong one.
  Object* made = CloneObject(&b);
  ASSERT_NE(made, nullptr);
  auto& cloneB = static_cast<Referrer&>(*made);
  GameObject& cloneOwner = cloneB.GetGameObject();
  EXPECT_NE(&cloneOwner, &owner);
  // The name belongs to the game object.
  EXPECT_STREQ(cloneOwner.GetName(), "Owner(Clone)");
  ASSERT_EQ(cloneOwner.GetComponentCount(), 3);
  EXPECT_EQ(cloneOwner.GetComponentClassIDAtIndex(0), kClassIDTransform);
  // Component order survives the copy: the transform at 0, then a at 1 and b at 2.
  EXPECT_EQ(&cloneOwner.GetComponentAtIndex(2), &cloneB);
  auto& cloneA = static_cast<Referrer&>(cloneOwner.GetComponentAtIndex(1));
  EXPECT_EQ(cloneA.first.Resolve(), &cloneB);
  EXPECT_EQ(cloneOwner.GetTransform()->GetChildCount(), 1);
  DestroyClone(made);
}

TEST_F(CloneTest, ACloneOfACloneGetsTheSuffixTwiceWithNoSpace) {
  GameObject& ball = MakeNode("Ball", nullptr, Vector3f(0, 0, 0));
  Object* first = CloneObject(&ball);
  Object* second = CloneObject(first);
  EXPECT_STREQ(second->GetName(), "Ball(Clone)(Clone)");
  DestroyClone(first);
  // The second clone is a root of its own, not a child of the first, so each needs its own
  // destruction.
  DestroyClone(second);
}

TEST_F(CloneTest, InstantiatePlacesTheRootAtTheWorldPositionThenTheRotation) {
  GameObject& parent = MakeNode("Parent", nullptr, Vector3f(50, 0, 0));
  GameObject& piece = MakeNode("Piece", parent.GetTransform(), Vector3f(1, 0, 0));
  MakeNode("Tip", piece.GetTransform(), Vector3f(0, 0, 2));
  // Both nonzero parts are about sin 45 and cos 45 degrees, half of a 90 degree turn around y.
  const Quaternionf quarterTurnY(0.0f, 0.70710678f, 0.0f, 0.70710678f);

  // The source sits under a parent at x = 50 with a local x of 1. Neither figure may show in the
  // result, because the given position is taken as a world position.
  Object* made = InstantiateObject(&piece, Vector3f(5, 6, 7), quarterTurnY);
  ASSERT_NE(made, nullptr);
  Transform& root = *static_cast<GameObject*>(made)->GetTransform();
  EXPECT_EQ(root.GetParent(), nullptr);
  const Vector3f position = root.GetPosition();
  EXPECT_NEAR(position.x, 5, 1e-5);
  EXPECT_NEAR(position.y, 6, 1e-5);
  EXPECT_NEAR(position.z, 7, 1e-5);
  // The tip, 2 along z, turns onto x.
  const Vector3f tip = root.GetChild(0).GetPosition();
  // The child's local offset (0, 0, 2) becomes (2, 0, 0) after the turn, so x is 5 + 2 = 7 and z
  // stays at the root's 7. Without the rotation the tip would be at x = 5, z = 9.
  EXPECT_NEAR(tip.x, 7, 1e-5);
  EXPECT_NEAR(tip.z, 7, 1e-5);
  EXPECT_STREQ(static_cast<GameObject*>(made)->GetName(), "Piece(Clone)");
  DestroyClone(made);
}

TEST_F(CloneTest, InstantiateWithATableLeavesTheClonesAsleepUntilTheCallerWakesThem) {
  GameObject& source = MakeNode("Net", nullptr, Vector3f(0, 0, 0));
  AddReferrer(source);
  source.SetHideFlags(2);
  TempRemapTable table;
  Referrer::woken.clear();
  Object* made = InstantiateObjectWithTable(&source, Vector3f(0, 0, 0), Quaternionf::identity(), table);
  ASSERT_NE(made, nullptr);
  // One entry for each copied object: the game object, its transform and the referrer.
  EXPECT_EQ(table.Size(), 3u);
  EXPECT_TRUE(Referrer::woken.empty());

  // Static, so that the lambda below can name it without a capture.
  static std::vector<Object*> batch;
  batch.clear();
  SetAfterLoadBatchRunner([](Object* const* objects, size_t count, int mode, bool check) {
    EXPECT_EQ(mode, kCloneAfterLoadMode);
    EXPECT_FALSE(check);
    batch.assign(objects, objects + count);
  });
  AwakeClones(table);
  // The runner is a process-wide hook, so it is taken out again before later tests wake clones of
  // their own.
  SetAfterLoadBatchRunner(nullptr);
  // The runner overwrites the batch on each call, so a size of three means that one call received
  // all the clones together.
  ASSERT_EQ(batch.size(), 3u);
  for (Object* clone : batch) EXPECT_EQ(clone->GetHideFlags(), 0);
  DestroyClone(made);
}

TEST_F(CloneTest, AnAssetWithoutGameObjectIsCopiedAlone) {
  Asset& asset = world.Keep(NewRegisteredObject<Asset>());
  asset.SetName("Grass");
  const size_t before = ObjectCount();
  TempRemapTable table;
  Object* copy = CloneObjectWithTable(&asset, table);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_EQ(ObjectCount(), before + 1);
  // The name has no suffix here, unlike the game objects that the tests above copy with
  // CloneObject.
  EXPECT_STREQ(copy->GetName(), "Grass");
  EXPECT_EQ(copy->GetCachedClassID(), kClassIDMaterial);
  DestroySingleObject(copy);
}

TEST_F(CloneTest, AClassThatCannotBeProducedFailsTheWholeCopyAndLeavesNothing) {
  GameObject& root = MakeNode("Root", nullptr, Vector3f(0, 0, 0));
  GameObject& child = MakeNode("Child", root.GetTransform(), Vector3f(0, 0, 0));
  // A class the registry has no factory for.
  ScopedNoClassFactory none{kClassIDFlareLayer};
  // The class that cannot be made sits on the child, not the root. Any copies already made for the
  // root when the failure is met have to be removed again.
  child.AddComponentInternal(&world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDFlareLayer>>()));
  const size_t before = ObjectCount();
  EXPECT_EQ(CloneObject(&root), nullptr);
  EXPECT_EQ(ObjectCount(), before);
}

TEST_F(CloneTest, ObjectsLargerAndSmallerThanABlockShareTheWriterWithoutMixingTheirBytes) {
  ScopedClassFactory<Payload> payloads{kClassIDBoxCollider};
  GameObject& source = MakeNode("Sampler", nullptr, Vector3f(0, 0, 0));
  // Both go through the same writer blocks, one after the other.
  Payload& big = world.Keep(NewRegisteredObject<Payload>());
  source.AddComponentInternal(&big);
  Referrer& small = AddReferrer(source);
  // 300 floats take 1200 bytes, more than four blocks of 256. The multiples of 0.5 are exact in a
  // float, so the copies can be compared with plain equality.
  for (int i = 0; i < 300; ++i) big.samples.push_back(static_cast<float>(i) * 0.5f);
  big.target = PPtr<Object>(&small);
  small.value = -2.0f;
  // The two components refer to each other, so whichever is read first holds a reference to one
  // that is read later.
  small.first = PPtr<Object>(&big);

  Object* made = CloneObject(&source);
  ASSERT_NE(made, nullptr);
  GameObject& clone = static_cast<GameObject&>(*made);
  auto& bigClone = static_cast<Payload&>(clone.GetComponentAtIndex(1));
  auto& smallClone = static_cast<Referrer&>(clone.GetComponentAtIndex(2));
  ASSERT_EQ(bigClone.samples.size(), 300u);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(bigClone.samples[static_cast<size_t>(i)], static_cast<float>(i) * 0.5f) << i;
  EXPECT_EQ(bigClone.target.Resolve(), &smallClone);
  EXPECT_EQ(smallClone.first.Resolve(), &bigClone);
  EXPECT_EQ(smallClone.value, -2.0f);
  // A reference that was never set keeps the ID 0 and is not mapped to anything.
  EXPECT_EQ(smallClone.second.GetInstanceID(), 0);
  DestroyClone(made);
}

TEST(TempRemapTable, UnknownIDsStayAndSourceIDsMapToTheirClones) {
  TempRemapTable table;
  table.Append(-20, -120);
  table.Append(-40, -140);
  table.Append(30, -130);
  // The source IDs were appended out of order, so the lookups below depend on this call to put
  // them in order first.
  table.Sort();
  RemapFunctorTempRemapTable functor(table);
  // The misses are placed where a search is most likely to slip: -30 lies between two keys and 31
  // just past the last one. The value -140 is a clone's ID and not a source ID, so it must come
  // back unchanged instead of being looked up as a key.
  struct Case {
    int32_t in, out;
  } cases[] = {{-40, -140}, {-20, -120}, {30, -130}, {0, 0}, {-30, -30}, {31, 31}, {-140, -140}};
  for (const Case& c : cases) EXPECT_EQ(functor.GenerateInstanceID(c.in, 0), c.out) << c.in;
}

}  // namespace
