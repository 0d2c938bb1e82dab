// The transform hierarchy: scale classification, the matrix cache, re-parenting, sibling order, path
// searches and the scene root lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/LogCapture.h"
#include "GameObjectTestHelpers.h"

using namespace game_object_tests;

namespace {

struct ScaleBitsCase {
  Vector3f scale;
  int bits;
};

class TransformScaleBitsTest : public ::testing::TestWithParam<ScaleBitsCase> {};

TEST_P(TransformScaleBitsTest, ClassifiesTheLocalScale) {
  TestWorld world;
  Transform& t = world.MakeTransform("t");
  t.SetLocalScale(GetParam().scale);
  EXPECT_EQ(t.GetLocalScaleBits(), GetParam().bits);
}

// The cases pin down the rules: 0 is a scale of one within a tolerance, 1 a uniform positive
// scale, 2 any other, and 4 is added for a mirroring one. (1, -2, -3) has two negative axes that
// cancel, so it stays at 2, while (2, 2, -2) has one and gives 2 + 4 = 6. NaN fails every ordered
// comparison and ends up as 2 without the mirror bit.
INSTANTIATE_TEST_SUITE_P(Cases, TransformScaleBitsTest,
                         ::testing::Values(ScaleBitsCase{{1, 1, 1}, 0}, ScaleBitsCase{{1.00005f, 1, 1}, 0},
                                           ScaleBitsCase{{-1, -1, -1}, 6}, ScaleBitsCase{{2, 2, -2}, 6},
                                           ScaleBitsCase{{2, 2, 2}, 1}, ScaleBitsCase{{1, 2, 3}, 2},
                                           ScaleBitsCase{{1, -2, -3}, 2}, ScaleBitsCase{{1, 1, -1}, 6},
                                           ScaleBitsCase{{NAN, 1, 1}, 2}));

// Each local scale alone is a mirror with bits 6. Together the two flips make a rotation, so the
// child must report 2. Plain OR-ing of the bits would keep the 4, hence the parity. Both queries
// that return bits have to agree.
TEST(TransformScale, MirrorParityOfTheChainDecidesTheCombinedMirrorBit) {
  TestWorld world;
  Transform& parent = world.MakeTransform("parent");
  Transform& child = world.MakeTransform("child", &parent);
  parent.SetLocalScale(Vector3f(-1, 1, 1));
  child.SetLocalScale(Vector3f(1, -1, 1));
  Matrix4x4f m;
  EXPECT_EQ(child.CalculateLocalToWorld(m), 2);
  EXPECT_EQ(parent.CalculateLocalToWorld(m), 6);
  Vector3f position;
  Quaternionf rotation;
  EXPECT_EQ(child.GetPositionRotationAndScaleBits(position, rotation), 2);
}

TEST(TransformScale, AScaleWithinToleranceOfOneLeavesTheMatrixUnscaledButPositionsScaled) {
  TestWorld world;
  Transform& parent = world.MakeTransform("parent");
  Transform& child = world.MakeTransform("child", &parent);
  parent.SetLocalScale(Vector3f(1.00005f, 1, 1));
  child.SetLocalPosition(Vector3f(1000, 0, 0));
  Matrix4x4f m;
  parent.CalculateLocalToWorld(m);
  // Compared exactly: the scale classifies as 0, so the matrix must hold a true one and not
  // 1.00005.
  EXPECT_EQ(m[0], 1.0f);
  // The position does go through the parent's scale: 1000 * 1.00005 = 1000.05.
  EXPECT_FLOAT_EQ(child.GetPosition().x, 1000.05f);
}

TEST(TransformMatrixCache, ADeepChainCachesTheLowest31AndThe32ndOnly) {
  TestWorld world;
  std::vector<Transform*> chain;
  for (int i = 0; i < 40; ++i) chain.push_back(&world.MakeTransform("link", i > 0 ? chain.back() : nullptr));
  // Clears whatever building the chain may have cached, so the flags checked below come from the
  // single call on the bottom link.
  for (Transform* t : chain) t->InvalidateCachesRecursive();
  Matrix4x4f m;
  chain.back()->CalculateLocalToWorld(m);
  // chain[39] is the bottom; 39..9 are the stack chain, 8 the long-chain base.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(chain[static_cast<size_t>(i)]->HasCachedMatrix(), i >= 8) << i;
}

TEST(TransformMatrixCache, ANotificationDropsTheCacheOfTheSubtreeOnly) {
  TestWorld world;
  Transform& root = world.MakeTransform("root");
  Transform& a = world.MakeTransform("a", &root);
  Transform& b = world.MakeTransform("b", &a);
  Transform& sibling = world.MakeTransform("sibling", &root);
  Matrix4x4f m;
  // This one call also fills the caches of a and root, which lie on the way up; the sibling needs
  // a call of its own.
  b.CalculateLocalToWorld(m);
  sibling.CalculateLocalToWorld(m);
  a.SetLocalPosition(Vector3f(0, 5, 0));
  EXPECT_TRUE(root.HasCachedMatrix());
  EXPECT_FALSE(a.HasCachedMatrix());
  EXPECT_FALSE(b.HasCachedMatrix());
  EXPECT_TRUE(sibling.HasCachedMatrix());
  // Comes after the flag checks because asking for the matrix can fill the caches again. Only a
  // has moved, so b must pick up its offset.
  EXPECT_EQ(b.GetLocalToWorldMatrix().GetPosition(), Vector3f(0, 5, 0));
}

TEST(TransformLocalPose, NormalisingSettersTurnAZeroQuaternionIntoIdentity) {
  TestWorld world;
  Transform& t = world.MakeTransform("t");
  // Moves the rotation away from identity first. Without this step a setter that ignored the zero
  // quaternion would pass as well.
  t.SetLocalRotation(Quaternionf(0, 0, 0.5f, 0));
  t.SetLocalRotation(Quaternionf(0, 0, 0, 0));
  EXPECT_EQ(t.GetLocalRotation(), Quaternionf::identity());
}

TEST(TransformLocalPose, EulerAnglesComeBackNonNegative) {
  TestWorld world;
  Transform& t = world.MakeTransform("t");
  // -90 degrees comes back as 270, the same angle shifted by a full turn.
  t.SetLocalEulerAngles(Vector3f(0, -90, 0), kOrderZXY);
  const Vector3f angles = t.GetLocalEulerAngles(kOrderZXY);
  EXPECT_NEAR(angles.x, 0, 1e-3);
  EXPECT_NEAR(angles.y, 270, 1e-3);
  EXPECT_NEAR(angles.z, 0, 1e-3);
}

TEST(TransformWorld, InverseOperationsGiveZeroOnAZeroScaleAxis) {
  TestWorld world;
  Transform& t = world.MakeTransform("t");
  t.SetLocalScale(Vector3f(0, 1, 1));
  // Dividing by the zero scale would give an infinite x. The inverse yields 0 on that axis and
  // leaves y and z alone, and the inverse matrix checked next must follow the same rule.
  const Vector3f local = t.InverseTransformPoint(Vector3f(3, 4, 5));
  EXPECT_EQ(local, Vector3f(0, 4, 5));
  const Matrix4x4f worldToLocal = t.GetWorldToLocalMatrix();
  EXPECT_EQ(worldToLocal.MultiplyPoint3(Vector3f(3, 4, 5)), Vector3f(0, 4, 5));
}

TEST(TransformWorld, SettersPlaceTheTransformInWorldSpace) {
  TestWorld world;
  Transform& parent = world.MakeTransform("parent");
  Transform& child = world.MakeTransform("child", &parent);
  parent.SetLocalPosition(Vector3f(1, 2, 3));
  parent.SetLocalRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
  parent.SetLocalScale(Vector3f(2, 2, 2));
  // The setter has to undo the whole parent. The world offset (4, 3, 2) turned back by 90 degrees
  // about y is (-2, 3, 4), and halved by the parent's scale it gives a local position of (-1, 1.5,
  // 2).
  child.SetPosition(Vector3f(5, 5, 5));
  const Vector3f position = child.GetPosition();
  EXPECT_NEAR(position.x, 5, 1e-5);
  EXPECT_NEAR(position.y, 5, 1e-5);
  EXPECT_NEAR(position.z, 5, 1e-5);
  const Quaternionf target(0.5f, 0.5f, 0.5f, 0.5f);
  child.SetRotationNormalized(target);
  // The absolute value accepts q and -q, which describe the same rotation.
  EXPECT_NEAR(std::fabs(Dot(child.GetRotation(), target)), 1.0f, 1e-6f);
  // The local point lands on the world point.
  child.MoveLocalPointTo(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
  // The first argument of the move is the world target, the second the point in local space. The
  // transform's own origin does not land on the target: with a world scale of 2 and a rotation
  // that takes x to y, it ends up at (0, -2, 0).
  const Vector3f moved = child.TransformPoint(Vector3f(1, 0, 0));
  EXPECT_NEAR(moved.x, 0, 1e-5);
  EXPECT_NEAR(moved.y, 0, 1e-5);
  EXPECT_NEAR(moved.z, 0, 1e-5);
}

TEST(TransformWorld, TheWorldScaleMatrixIsIdentityWithoutScaleAndTheScaleOtherwise) {
  TestWorld world;
  Transform& t = world.MakeTransform("t");
  // Position and rotation are set so that the test would notice either of them leaking into the
  // scale matrix.
  t.SetLocalPosition(Vector3f(4, 5, 6));
  t.SetLocalRotation(Quaternionf(0, 0, 0.7071068f, 0.7071068f));
  Matrix4x4f m = t.GetWorldScaleMatrix4x4();
  // A tolerance of zero demands an exact identity. The scaled case below gets a small one, as its
  // rotation may cancel only up to rounding.
  EXPECT_TRUE(CompareApproximately(m, Matrix4x4f::identity, 0));
  t.SetLocalScale(Vector3f(2, 3, 4));
  m = t.GetWorldScaleMatrix4x4();
  Matrix4x4f expected;
  expected.SetScale(Vector3f(2, 3, 4));
  EXPECT_TRUE(CompareApproximately(m, expected, 1e-5f));
}

// Hierarchy

TEST(TransformHierarchy, SetParentRefusesCyclesAndAcceptsTheCurrentParentSilently) {
  TestWorld world;
  BuildMessageTable();
  Transform& root = world.MakeTransform("root", nullptr, true);
  Transform& child = world.MakeTransform("child", &root, true);
  Transform& grandchild = world.MakeTransform("grandchild", &child, true);
  Settle(root);
  // Asking for the parent it already has counts as success, yet no message may go out.
  EXPECT_TRUE(child.SetParent(&root, true));
  EXPECT_TRUE(ReceivedMessages().empty());
  // The grandchild lies below the root, so this would close a loop; the next line tries the
  // shortest loop, a transform under itself. Both must return false and leave parent, depth and
  // messages as they were.
  EXPECT_FALSE(root.SetParent(&grandchild, true));
  EXPECT_FALSE(root.SetParent(&root, false));
  EXPECT_EQ(root.GetParent(), nullptr);
  EXPECT_EQ(grandchild.GetRoot().GetGameObject().GetName(), std::string("root"));
  EXPECT_EQ(grandchild.GetDepth(), 2);
  EXPECT_TRUE(ReceivedMessages().empty());
}

TEST(TransformHierarchy, SetParentKeepsTheLocalPoseWithoutKeepWorldPose) {
  TestWorld world;
  Transform& a = world.MakeTransform("a");
  Transform& b = world.MakeTransform("b");
  Transform& child = world.MakeTransform("child", &a);
  b.SetLocalPosition(Vector3f(10, 0, 0));
  child.SetLocalPosition(Vector3f(1, 0, 0));
  ASSERT_TRUE(child.SetParent(&b, false));
  EXPECT_EQ(child.GetLocalPosition(), Vector3f(1, 0, 0));
  // The local (1, 0, 0) is now read relative to b at x = 10, so the world position changes to 11.
  // The child counts below check that both parents' lists were updated.
  EXPECT_EQ(child.GetPosition(), Vector3f(11, 0, 0));
  EXPECT_EQ(a.GetChildCount(), 0);
  ASSERT_EQ(b.GetChildCount(), 1);
  EXPECT_EQ(&b.GetChild(0), &child);
}

TEST(TransformHierarchy, SetParentKeepsTheLossyScaleWhereADiagonalScaleCan) {
  TestWorld world;
  Transform& a = world.MakeTransform("a");
  Transform& b = world.MakeTransform("b");
  Transform& child = world.MakeTransform("child", &a);
  a.SetLocalScale(Vector3f(2, 3, 4));
  b.SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
  b.SetLocalRotation(Quaternionf(0, 0, 0.7071068f, 0.7071068f));
  const Vector3f lossy = child.GetLossyScale();
  // The new parent halves everything, so the child's local scale has to make up for it: world
  // factors 2, 3 and 4 need local ones of 4, 6 and 8. This works out exactly because b scales
  // uniformly; a rotated non-uniform parent could introduce shear, which no diagonal scale
  // removes.
  ASSERT_TRUE(child.SetParent(&b, true));
  const Vector3f after = child.GetLossyScale();
  // b turns the child by 90 degrees about z, so x and y of the world scale land on the local y and x.
  EXPECT_NEAR(after.x, lossy.x, 1e-5);
  EXPECT_NEAR(after.y, lossy.y, 1e-5);
  EXPECT_NEAR(after.z, lossy.z, 1e-5);
}

TEST(TransformHierarchy, SetParentIsRefusedWhileTheParentIsBeingDeactivated) {
  // A component that tries to move its transform elsewhere when it is told of deactivation; that
  // happens inside the parent's activation walk.
  struct Mover : Listener {
    using Listener::Listener;
    void Deactivate(int) override { result = GetGameObject().GetTransform()->SetParent(target, true) ? 1 : 0; }
    Transform* target = nullptr;
    // Stays -1 until Deactivate runs, then becomes 0 for a refused move or 1 for an accepted one.
    // The check for 0 therefore also proves that the callback was called.
    int result = -1;
  };
  TestWorld world;
  Transform& parent = world.MakeTransform("parent");
  Transform& other = world.MakeTransform("other");
  GameObject& child = world.Make("child", &parent);
  Mover& mover = world.Keep(NewRegisteredObject<Mover>());
  child.AddComponentInternal(&mover);
  mover.target = &other;
  child.SetActive(true);
  parent.GetGameObject().SetActive(true);
  // Guards the rest of the test: if the child were not active in the hierarchy, switching off the
  // parent would have nothing to deactivate there.
  ASSERT_TRUE(child.IsActive());

  // Created only now, so the log holds just what the deactivation writes.
  LogCapture log;
  parent.GetGameObject().SetActive(false);
  EXPECT_EQ(mover.result, 0);
  EXPECT_EQ(child.GetTransform()->GetParent(), &parent);
  EXPECT_TRUE(log.Contains("Cannot change GameObject hierarchy while activating or deactivating the parent."));
}

// Index 1 is where b already stands, so nothing moves and nothing is sent. -1 means the last
// place, and 3 or INT_MAX lie past the end and are cut back to it, giving index 2.
TEST(TransformHierarchy, SiblingIndexMovesWithinTheParent) {
  struct Case {
    int index;
    std::vector<std::string> order;
    bool notifies;
  };
  // Moving "b" among a, b, c.
  const Case cases[] = {
      {0, {"b", "a", "c"}, true},         {1, {"a", "b", "c"}, false},          {2, {"a", "c", "b"}, true},
      {-1, {"a", "c", "b"}, true},        {INT_MAX, {"a", "c", "b"}, true},    {3, {"a", "c", "b"}, true},
  };
  BuildMessageTable();
  for (const Case& c : cases) {
    // A new world per case, so each one starts from the order a, b, c and not from the result of
    // the case before.
    TestWorld world;
    Transform& parent = world.MakeTransform("parent");
    world.MakeTransform("a", &parent);
    // Only b is made with the last argument set. Its Camera component is the receiver whose
    // messages are read below.
    Transform& b = world.MakeTransform("b", &parent, true);
    world.MakeTransform("c", &parent);
    Settle(parent);
    b.SetSiblingIndex(c.index, true);
    std::vector<std::string> order;
    for (int i = 0; i < parent.GetChildCount(); ++i) order.push_back(parent.GetChild(i).GetName());
    EXPECT_EQ(order, c.order) << c.index;
    EXPECT_EQ(MessagesOf(b.GetInstanceID()).empty(), true);  // the transform itself is no receiver
    // Compared as a list, so the order counts too: the transform change comes first, the parent
    // change second.
    const std::vector<std::string> expected =
        c.notifies ? std::vector<std::string>{"OnTransformChanged:128", "OnTransformParentChanged"} : std::vector<std::string>{};
    EXPECT_EQ(MessagesOf(b.GetGameObject().QueryComponentByExactClassID(kClassIDCamera)->GetInstanceID()), expected)
        << c.index;
    EXPECT_EQ(b.GetSiblingIndex(), static_cast<int>(std::find(c.order.begin(), c.order.end(), "b") - c.order.begin()));
  }
  TestWorld world;
  Transform& root = world.MakeTransform("root");
  // Without a parent there are no siblings to reorder. The call must cope with that, and the index
  // still reads 0.
  root.SetSiblingIndex(0, true);
  EXPECT_EQ(root.GetSiblingIndex(), 0);
}

TEST(TransformHierarchy, RelativePathsAndPathSearch) {
  TestWorld world;
  Transform& root = world.MakeTransform("root");
  Transform& arm = world.MakeTransform("arm", &root);
  // The name starts with "arm" and the object also has a child called "hand", so a search that
  // compared only prefixes could end up in the wrong branch.
  Transform& armor = world.MakeTransform("armor", &root);
  Transform& hand = world.MakeTransform("hand", &arm);
  world.MakeTransform("hand", &armor);
  // The base itself is left out of the path, so a transform relative to itself gives an empty
  // string. With a null base the path starts at the root and includes its name.
  EXPECT_EQ(std::string(hand.GetRelativePath(&root).c_str()), "arm/hand");
  EXPECT_EQ(std::string(hand.GetRelativePath(nullptr).c_str()), "root/arm/hand");
  EXPECT_EQ(std::string(hand.GetRelativePath(&hand).c_str()), "");

  EXPECT_EQ(root.FindDescendantByPath("", false), &root);
  EXPECT_EQ(root.FindDescendantByPath("..", false), nullptr);
  EXPECT_EQ(hand.FindDescendantByPath("..", false), &arm);
  // Goes up from hand to arm, on to root, and down again into armor, so one path may mix both
  // directions.
  EXPECT_EQ(hand.FindDescendantByPath("../../armor", false), &armor);
  EXPECT_EQ(root.FindDescendantByPath("arm/hand", false), &hand);
  EXPECT_EQ(root.FindDescendantByPath("ar/hand", false), nullptr);
  // The first two parts match, but a path that runs past the last match gives null and not the
  // deepest transform reached.
  EXPECT_EQ(root.FindDescendantByPath("arm/hand/finger", false), nullptr);
  // Inactive objects are skipped only with active only.
  EXPECT_EQ(root.FindDescendantByPath("arm", true), nullptr);
  arm.GetGameObject().SetActive(true);
  EXPECT_EQ(root.FindDescendantByPath("arm", true), nullptr);  // the root itself is inactive
  root.GetGameObject().SetActive(true);
  EXPECT_EQ(root.FindDescendantByPath("arm", true), &arm);
}

TEST(TransformHierarchy, SearchFromTheRootsVisitsTaggedObjectsFirstAndRootedPathsOnlyMatchRoots) {
  TestWorld world;
  GameObject& untagged = world.Make("target");
  GameObject& holder = world.Make("holder");
  GameObject& nested = world.Make("target", holder.GetTransform());
  GameObject& inner = world.Make("inner", untagged.GetTransform());
  // The search from the roots goes through active objects only, so all four have to be switched on
  // before it can find them.
  for (GameObject* g : {&untagged, &holder, &nested, &inner}) g->SetActive(true);
  // The tag puts the nested object ahead of the untagged root of the same name, although it was
  // made later and sits deeper. The rooted "/target" skips it because it has a parent.
  nested.SetTag(3);
  EXPECT_EQ(FindActiveTransformByPath("target"), nested.GetTransform());
  EXPECT_EQ(FindActiveTransformByPath("/target"), untagged.GetTransform());
  EXPECT_EQ(FindActiveTransformByPath("/target/inner"), inner.GetTransform());
  EXPECT_EQ(FindActiveTransformByPath("/"), nullptr);
  EXPECT_EQ(FindActiveTransformByPath("missing"), nullptr);
  // The nested "target" is still active, but a rooted path may not fall back to it.
  untagged.SetActive(false);
  EXPECT_EQ(FindActiveTransformByPath("/target"), nullptr);
}

// A game object that counts the names asked of it: the path search compares one name per child it
// tries, so the count is the work a search did.
class NameCountingGameObject : public GameObject {
 public:
  using GameObject::GameObject;
  const char* GetName() const override {
    ++asked;
    return GameObject::GetName();
  }
  // One counter for all instances. It has to be reset right before a search, since any other call
  // to GetName adds to it.
  static inline size_t asked = 0;
};

// "Arm/../" over same-named siblings goes back to the root each time: every route through the arms is
// another try of the same places, which the search now makes once each.
TEST(TransformHierarchy, PathSearchTriesEachPlaceOfAClimbingPathOnce) {
  // Must be in place before the first object is made, so that the world's objects are of the
  // counting type.
  ScopedClassFactory<NameCountingGameObject> factory(kClassIDGameObject);
  TestWorld world;
  GameObject& rootObject = world.Make("Root");
  Transform& root = *rootObject.GetTransform();
  constexpr size_t kArms = 2;
  // With two arms, each climb doubles the number of routes, so trying them all would take 2^22,
  // over four million.
  constexpr int kClimbs = 22;
  std::vector<Transform*> arms;
  for (size_t i = 0; i < kArms; ++i) arms.push_back(&world.MakeTransform("Arm", &root));
  // Sits under the last arm, so a search has to give up on the first one and go on to the second.
  Transform& hand = world.MakeTransform("Hand", arms.back());
  rootObject.SetActive(true);
  for (Transform* arm : arms) arm->GetGameObject().SetActive(true);
  hand.GetGameObject().SetActive(true);
  std::string climbs;
  for (int i = 0; i < kClimbs; ++i) climbs += "Arm/../";
  // Each place (a transform and a part of the path) compares the names of the transform's children, at
  // most kArms, once; the search from the roots compares every active object's name once per part.
  constexpr size_t kTransforms = kArms + 2;
  constexpr size_t kParts = 2 * kClimbs + 2;
  // (4 + 1) * 46 * 2 = 460 names, tiny next to the millions of routes. The bound is for the amount
  // of work, so it does not depend on the speed of the machine.
  constexpr size_t kBound = (kTransforms + 1) * kParts * kArms;
  struct Case {
    std::string path;
    bool fromRoots;
    Transform* found;
  };
  // "Missing" exists nowhere, so those searches cannot stop early and have to exhaust every place.
  // The other two must still find the hand after all the climbs.
  const Case cases[] = {{climbs + "Missing", false, nullptr},
                        {climbs + "Arm/Hand", false, &hand},
                        {"Root/" + climbs + "Missing", true, nullptr},
                        {"/Root/" + climbs + "Arm/Hand", true, &hand}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    NameCountingGameObject::asked = 0;
    Transform* found =
        c.fromRoots ? FindActiveTransformByPath(c.path.c_str()) : root.FindDescendantByPath(c.path.c_str(), false);
    EXPECT_EQ(found, c.found);
    EXPECT_LE(NameCountingGameObject::asked, kBound);
  }
}

// The search as it was before it kept the places it tried: every route in order, the first find wins.
// The memoised search must find the same transform for every path.
Transform* ReferenceFindFromRoots(std::string_view path, int depth);

// The depth is passed by value and so limits nesting, not the total number of calls. The flag
// activeOnly concerns the direct children of the starting transform alone: both recursive calls
// pass false, so deeper levels match inactive objects too.
Transform* ReferenceFind(Transform& from, std::string_view path, bool activeOnly, int depth) {
  if (++depth > 2000) return nullptr;
  if (path.empty()) return &from;
  if (path == "..") return from.GetParent();
  if (path.starts_with("../"))
    return from.GetParent() != nullptr ? ReferenceFind(*from.GetParent(), path.substr(3), false, depth) : nullptr;
  // Reached in the middle of a path as well: in "a//b" the rest after the first part is "/b",
  // which starts over from the roots.
  if (path.front() == '/') return ReferenceFindFromRoots(path, depth);
  // Without a slash, find returns npos and the whole path becomes the first part. Equal sizes
  // below therefore mean that this was the last part.
  const std::string_view first = path.substr(0, path.find('/'));
  for (int i = 0; i < from.GetChildCount(); ++i) {
    Transform& child = from.GetChild(i);
    if (activeOnly && !child.GetGameObject().IsActive()) continue;
    if (std::string_view(child.GetName()) != first) continue;
    if (first.size() == path.size()) return &child;
    // A failed branch does not end the search; the loop goes on to the next child of the same
    // name. For a trailing slash as in "a/" the rest is empty and the call returns the child
    // itself.
    if (Transform* found = ReferenceFind(child, path.substr(first.size() + 1), false, depth)) return found;
  }
  return nullptr;
}

Transform* ReferenceFindFromRoots(std::string_view path, int depth) {
  const bool rooted = !path.empty() && path.front() == '/';
  if (rooted) path.remove_prefix(1);
  // Here "" and "/" find nothing, unlike in ReferenceFind, where an empty path is the starting
  // transform.
  if (path.empty()) return nullptr;
  const std::string_view first = path.substr(0, path.find('/'));
  for (GameObjectList* list : {&GetActiveTaggedGameObjects(), &GetActiveUntaggedGameObjects()}) {
    for (GameObject* gameObject : *list) {
      if (std::string_view(gameObject->GetName()) != first) continue;
      Transform* transform = gameObject->GetTransform();
      if (rooted && transform->GetParent() != nullptr) continue;
      if (first.size() == path.size()) return transform;
      // Passes true, so the children directly below the matched object must be active, while
      // deeper ones need not be.
      if (Transform* found = ReferenceFind(*transform, path.substr(first.size() + 1), true, depth)) return found;
    }
  }
  return nullptr;
}

TEST(TransformHierarchy, PathSearchFindsWhatEveryRouteInOrderFinds) {
  TestWorld world;
  // Two roots named "a", same-named siblings at every level, inactive ones among them, a tagged one,
  // and a name that is empty.
  std::vector<GameObject*> objects;
  const struct {
    const char* name;
    int parent;  // index into objects, -1 for a root
    bool active;
  } layout[] = {{"a", -1, true},  {"a", -1, true}, {"b", 0, true},  {"b", 0, false}, {"a", 2, true},
                {"b", 2, true},   {"", 3, true},   {"a", 1, true},  {"c", 7, true},  {"b", 8, false},
                {"a", 5, true},   {"c", 4, true},  {"b", 11, true}, {"a", 12, true}};
  // Parents are fetched from the objects made so far, so each entry of the layout must name an
  // earlier one.
  for (const auto& entry : layout)
    objects.push_back(&world.Make(entry.name, entry.parent >= 0 ? objects[static_cast<size_t>(entry.parent)]->GetTransform() : nullptr));
  for (size_t i = 0; i < objects.size(); ++i)
    if (layout[i].active) objects[i]->SetActive(true);
  // There are two objects called "c", numbers 8 and 11. The tag puts number 8 in the list that is
  // searched first.
  objects[8]->SetTag(2);

  // ".." sends paths back up, the empty part produces doubled or trailing slashes, and "x" matches
  // no object, which forces dead ends.
  const char* const parts[] = {"a", "b", "c", "..", "", "x"};
  uint32_t state = 12345;
  auto next = [&state](uint32_t bound) {
    // A small generator of its own, whose unsigned arithmetic wraps in a defined way, so the paths
    // are the same on every platform. The shift below drops the low bits, which repeat after short
    // periods in such a generator.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  for (int round = 0; round < 4000; ++round) {
    std::string path = next(4) == 0 ? "/" : "";
    const uint32_t count = 1 + next(7);
    for (uint32_t i = 0; i < count; ++i) {
      if (i != 0) path += '/';
      path += parts[next(std::size(parts))];
    }
    SCOPED_TRACE(path);
    ASSERT_EQ(FindActiveTransformByPath(path.c_str()), ReferenceFindFromRoots(path, 0));
    // A root, an object in the middle and one four levels down, so that leading ".." parts
    // sometimes run out of parents and sometimes do not.
    for (GameObject* from : {objects[0], objects[2], objects[12]})
      for (bool activeOnly : {false, true})
        ASSERT_EQ(from->GetTransform()->FindDescendantByPath(path.c_str(), activeOnly),
                  ReferenceFind(*from->GetTransform(), path, activeOnly, 0));
  }
}

// Scene roots, through a stand-in scene manager.

struct FakeSceneState {
  TransformList roots;
  bool exists = true;
};
// The hooks are lambdas without captures, so they reach the fixture's state through this global.
FakeSceneState* gFakeScene = nullptr;

class TransformSceneRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the hooks are installed, because they read through the pointer without a check.
    gFakeScene = &m_Scene;
    SceneHooks hooks = {};
    // The fake state travels as a Scene pointer and is cast back in the hook below. It is only a
    // handle: there is no Scene object behind it to read from.
    hooks.getActiveScene = [] { return gFakeScene->exists ? reinterpret_cast<Scene*>(gFakeScene) : nullptr; };
    hooks.getRootTransforms = [](Scene* scene) { return &reinterpret_cast<FakeSceneState*>(scene)->roots; };
    SetSceneHooks(hooks);
  }
  // Runs after the test body, whose TestWorld has by then been destroyed with the hooks still
  // installed. The hooks go first here, since they would otherwise read a null pointer after the
  // last line.
  void TearDown() override {
    SetSceneHooks(SceneHooks{});
    m_Scene.roots.clear();
    gFakeScene = nullptr;
  }
  FakeSceneState m_Scene;
};

TEST_F(TransformSceneRoots, LoadedRootsJoinAndReparentedRootsLeave) {
  TestWorld world;
  Transform& a = world.MakeTransform("a");
  Transform& b = world.MakeTransform("b");
  // New transforms are added while inactive, which runs their after-load step with mode 0.
  EXPECT_TRUE(a.IsInSceneRootList());
  EXPECT_EQ(a.GetScene(), reinterpret_cast<Scene*>(&m_Scene));
  ASSERT_TRUE(b.SetParent(&a, false));
  EXPECT_FALSE(b.IsInSceneRootList());
  ASSERT_TRUE(b.SetParent(nullptr, true));
  EXPECT_TRUE(b.IsInSceneRootList());

  Transform& asset = world.MakeTransform("asset", &a);
  // A persistent transform that loses its parent becomes a root without joining the scene's list.
  asset.SetIsPersistent(true);
  ASSERT_TRUE(asset.SetParent(nullptr, false));
  EXPECT_FALSE(asset.IsInSceneRootList());
  asset.SetIsPersistent(false);

  // With no active scene, b must still leave its list when it gains a parent, and finds no list to
  // join when it becomes a root again.
  m_Scene.exists = false;
  ASSERT_TRUE(b.SetParent(&a, false));
  ASSERT_TRUE(b.SetParent(nullptr, false));
  EXPECT_FALSE(b.IsInSceneRootList());
}

}  // namespace
