// An animator's binding of a controller's binding set: constant transform curves that only restate the
// transforms' current values dropped from the end, defaults read from the bound objects, transform writes
// with their pending changes and the root's own writes, property writes notifying each target once per run
// of changes, and destroyed targets leaving the writers' lists aligned.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Animation/Assets/AnimationBindingSupport.h"
#include "Animation/Controllers/BindingSetSupport.h"
#include "Animation/LedgerAllocator.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"

namespace {

using animation::AnimatorPropertyBindings;
using animation_test::Crc;
using animation_test::Hierarchy;
using animation_test::ScopedAnimationModule;
using binding_set_test::Group;
using binding_set_test::TestClip;
using kinemo_test::LedgerAllocator;

// Holds one binding set and one set of bindings at a time, both taken from m_Allocator. A test
// fills m_Set first, then binds it. It must call Release before doing so again, as the members are
// simply overwritten and the earlier objects would stay live in the ledger.
class PropertyBindings : public ::testing::Test {
 protected:
  animation::ControllerBindings* BuildSet(const std::vector<const TestClip*>& clips) {
    const auto sources = binding_set_test::Sources(clips);
    m_Set = animation::BuildClipBindingSet(sources.data(), static_cast<uint32_t>(sources.size()), 1, nullptr,
                                           m_Allocator);
    return m_Set;
  }
  // Dereferences m_Set, so a set must exist first. No avatar is passed, so the tests that need one
  // call the create functions themselves and store the result in m_Bindings for Release to find.
  AnimatorPropertyBindings* Bind(Transform& root, bool optimize) {
    m_Bindings = animation::CreateAnimatorPropertyBindings(*m_Set, root, nullptr, nullptr, optimize, m_Allocator);
    return m_Bindings;
  }
  // The bindings go before the set they were made from. Clearing both pointers lets a test release
  // inside its loop and TearDown release again, which then hands null to both destroy calls.
  void Release() {
    animation::DestroyAnimatorPropertyBindings(m_Bindings, m_Allocator);
    animation::DestroyControllerBindings(m_Set, m_Allocator);
    m_Bindings = nullptr;
    m_Set = nullptr;
  }
  void TearDown() override {
    Release();
    // Value arrays and constants that a test makes from m_Allocator count here too, so each test
    // destroys its own before it ends.
    EXPECT_EQ(m_Allocator.Live(), 0u);
  }
  LedgerAllocator m_Allocator;
  animation::ControllerBindings* m_Set = nullptr;
  AnimatorPropertyBindings* m_Bindings = nullptr;
};

TEST_F(PropertyBindings, ConstantCurvesThatRestateTheTransformsAreDroppedFromTheEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> position;  // the constant position of B, whose local position is (1, 2, 3)
    std::vector<float> rotation;  // a constant rotation of B after it, or none
    bool optimize;
    // Transform bindings left after the dropping. It is at least 1, because A's curve comes first
    // and is not constant.
    uint64_t kept;
    bool allMatch;
  };
  // The order is A's position, B's position, then B's rotation if there is one. Dropping starts at
  // the last and stops at the first that differs: an error of 0.000005 is dropped and 0.0001 is
  // kept. The rotation (0, 0.6, 0, 0.8) differs from B's identity, so it also keeps the matching
  // position before it, three in all. NaN never compares as close, so it is kept.
  const std::vector<Case> cases = {
      {"within the tolerance", {1, 2, 3.000005f}, {}, true, 1, true},
      {"beyond the tolerance", {1, 2, 3.0001f}, {}, true, 2, false},
      {"not a number", {1, nan, 3}, {}, true, 2, false},
      {"followed by a differing rotation", {1, 2, 3}, {0, 0.6f, 0, 0.8f}, true, 3, false},
      {"followed by a matching rotation", {1, 2, 3}, {0, 0, 0, 1}, true, 1, true},
      {"optimization off", {1, 2, 3}, {}, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hierarchy scene("Root");
    Transform& a = scene.Add(scene.Root(), "A");
    Transform& b = scene.Add(scene.Root(), "B");
    b.SetLocalPosition(Vector3f(1, 2, 3));
    // A's empty value list makes its curve an animated one; B's listed values make its curve
    // constant.
    std::vector<Group> groups = {{binding_set_test::Position(Crc("A")), {}},
                                 {binding_set_test::Position(Crc("B")), c.position}};
    if (!c.rotation.empty()) groups.push_back({binding_set_test::Rotation(Crc("B")), c.rotation});
    TestClip clip(groups);
    animation::ControllerBindings* set = BuildSet({&clip});
    ASSERT_EQ(set->animatedTransformCount, 1u);
    AnimatorPropertyBindings* bindings = Bind(scene.Root(), c.optimize);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->transformCount, c.kept);
    // This tells that the constants were all dropped, not merely that they match: with
    // optimization off B's position matches and the flag is still false.
    EXPECT_EQ(bindings->allConstantsMatchDefaults, c.allMatch);
    // The value layout shrinks with the transform list, so each kept binding still has one value.
    EXPECT_EQ(bindings->values.valueConstant->m_Count, c.kept);
    EXPECT_EQ(bindings->transforms[0].transform, &a);
    // Defaults are the transforms' current values.
    const kinemo::ValueArray& defaults = *bindings->values.defaults;
    // B's position has a default only if it was kept. With three kept the third is the rotation,
    // so the position count is still 2.
    if (c.kept >= 2) {
      ASSERT_EQ(defaults.m_PositionCount, 2u);
      // The default comes from the transform and not from the curve: where the clip says 3.0001,
      // this is exactly 3.
      EXPECT_EQ(defaults.m_PositionValues[1].z, 3.0f);
    }
    // A position curve sets the rotation bit as well, so the mask is the same in the cases without
    // a rotation curve.
    EXPECT_EQ(bindings->changeMask, kChangedPosition | kChangedRotation);
    // Done while the scene still stands, and before the next case overwrites both members.
    Release();
  }
}

TEST_F(PropertyBindings, TransformWritesSkipOneTransformAndTheRootWritesItsOwn) {
  Hierarchy scene("Root");
  Transform& a = scene.Add(scene.Root(), "A");
  Transform& b = scene.Add(scene.Root(), "B");
  // Path hash 0 is the root itself. That makes four position values and one scale value, with one
  // of the positions belonging to a path the scene does not have.
  TestClip clip({{binding_set_test::Position(0), {}},
                 {binding_set_test::Position(Crc("A")), {}},
                 {binding_set_test::Position(Crc("B")), {}},
                 {binding_set_test::Scale(Crc("B")), {}},
                 {binding_set_test::Position(Crc("Missing")), {}}});
  BuildSet({&clip});
  AnimatorPropertyBindings* bindings = Bind(scene.Root(), true);
  ASSERT_EQ(bindings->transformCount, 5u);
  // Positions by path: the root (0), then the others in hash order; the missing path stays unbound.
  EXPECT_EQ(bindings->rootPositionIndex, 0);
  // An index of -1 means the root has no curve of that kind.
  EXPECT_EQ(bindings->rootRotationIndex, -1);
  EXPECT_EQ(bindings->rootScaleIndex, -1);
  EXPECT_EQ(bindings->changeMask, kChangedPosition | kChangedRotation | kChangedScale);
  // The bound root position alone is enough to need a write. Passing true takes that reason away,
  // as it does for WriteRootTransformValues below.
  EXPECT_TRUE(animation::RootNeedsWrite(*bindings, false));
  EXPECT_FALSE(animation::RootNeedsWrite(*bindings, true));
  // Made from the bindings' own constant, so the value slots line up with the bound transforms.
  kinemo::ValueArray* values = kinemo::CreateValueArray(bindings->values.valueConstant, m_Allocator);
  ASSERT_EQ(values->m_PositionCount, 4u);
  // Every slot gets an x of its own, 1 to 4, so a value written to the wrong transform shows.
  for (uint32_t p = 0; p < 4; ++p) values->m_PositionValues[p] = kinemo::float4(float(p + 1), 0, 0, 0);
  values->m_ScaleValues[0] = kinemo::float4(2, 2, 2, 1);
  animation::WriteTransformValues(*bindings, *values, &a);
  // The root is written too unless skipped: the writers do not know it apart.
  const Transform* byPosition[4] = {};
  // Finds the transform behind each position slot. The scale binding does not advance p, but the
  // missing path does: its transform is null and it still uses up a slot.
  for (uint64_t t = 0, p = 0; t < bindings->transformCount; ++t)
    if (bindings->transforms[t].bindType == kBindTransformPosition) byPosition[p++] = bindings->transforms[t].transform;
  for (uint32_t p = 0; p < 4; ++p) {
    if (byPosition[p] == nullptr || byPosition[p] == &a) continue;
    EXPECT_EQ(byPosition[p]->GetLocalPosition().x, float(p + 1)) << p;
  }
  // A was the transform to skip, so it stays where it was created.
  EXPECT_EQ(a.GetLocalPosition().x, 0.0f);
  EXPECT_EQ(b.GetLocalScale().y, 2.0f);
  // The writer only marks the changes on B. They stay pending until the root's write below.
  EXPECT_NE(b.GetPendingChanges() & kChangedScale, 0);
  EXPECT_NE(b.GetPendingChanges() & kChangedPosition, 0);
  // The root's write sends the pending changes down the hierarchy.
  values->m_PositionValues[0] = kinemo::float4(9, 0, 0, 0);
  animation::WriteRootTransformValues(*bindings, *values, scene.Root(), true);
  // The root still has the x of 1 that WriteTransformValues gave it from slot 0.
  EXPECT_NE(scene.Root().GetLocalPosition().x, 9.0f);
  animation::WriteRootTransformValues(*bindings, *values, scene.Root(), false);
  EXPECT_EQ(scene.Root().GetLocalPosition().x, 9.0f);
  EXPECT_EQ(b.GetPendingChanges(), 0);
  kinemo::DestroyValueArray(values, m_Allocator);
}

// The notify callback is a plain function that receives just the target, so the list it fills has
// to be static. The test clears it before each write.
std::vector<Object*>& Notified() {
  static std::vector<Object*> notified;
  return notified;
}
// Repeats are kept, so the list shows both the order of the notifications and how often each
// target was told.
void Record(Object& target) { Notified().push_back(&target); }

// Whether a flush from Root (over A, B below A, and C below A) can deliver nothing: the root's own
// listening counts only when it has changes; anything listening below it does not stay quiet.
TEST(TransformChanges, StayQuietOnlyWhenNoTransformTheFlushReachesListens) {
  // The values from kRoot on index the nodes array below; kNone must be tested for before
  // indexing.
  enum Node { kNone = -1, kRoot, kA, kB, kC };
  struct Case {
    const char* name;
    Node pending;
    Node listening;
    bool quiet;
  };
  // Changes travel down and not up. With A changed, a listening root hears nothing, while a
  // listener on B or C does, although neither has a change of its own.
  const Case cases[] = {{"nothing", kNone, kNone, true},
                        {"a changed bone", kA, kNone, true},
                        {"a changed root that listens", kRoot, kRoot, false},
                        {"a root that listens, unchanged", kA, kRoot, true},
                        {"a listener below the change", kA, kB, false},
                        {"a changed listener", kA, kA, false},
                        {"a listener on an unchanged branch", kA, kC, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hierarchy hierarchy("Root");
    Transform& a = hierarchy.Add(hierarchy.Root(), "A");
    Transform* nodes[] = {&hierarchy.Root(), &a, &hierarchy.Add(a, "B"), &hierarchy.Add(a, "C")};
    // Clears whatever building the hierarchy left pending, so the case's own change is the only
    // one.
    for (Transform* node : nodes) node->FlushPendingChanges();
    // The deferred setter leaves the change pending; one delivered at once would leave nothing for
    // the query to find.
    if (c.pending != kNone) nodes[c.pending]->SetLocalPositionDeferred(Vector3f(1, 2, 3));
    if (c.listening != kNone) nodes[c.listening]->SetSendsChangeMessage(8);
    EXPECT_EQ(animation::TransformChangesStayQuiet(*nodes[kRoot]), c.quiet);
  }
}

// The cases share the cameras and each starts from the values the one before it wrote, so their
// order matters.
TEST_F(PropertyBindings, ChangedPropertiesNotifyEachTargetOncePerRun) {
  ScopedAnimationModule module;
  Hierarchy scene("Root");
  Transform& a = scene.Add(scene.Root(), "A");
  Transform& b = scene.Add(scene.Root(), "B");
  auto* cameraA = static_cast<Camera*>(AddComponent(a.GetGameObject(), kClassIDCamera, nullptr, nullptr));
  auto* cameraB = static_cast<Camera*>(AddComponent(b.GetGameObject(), kClassIDCamera, nullptr, nullptr));
  ASSERT_NE(cameraA, nullptr);
  ASSERT_NE(cameraB, nullptr);
  // Float bindings in the value order A, A, B, A (laid out by hand: the merge would keep a target's
  // properties together).
  GenericBinding floats[4] = {
      binding_set_test::Property(kClassIDCamera, Crc("A"), Crc("m_Depth")),
      binding_set_test::Property(kClassIDCamera, Crc("A"), Crc("field of view")),
      binding_set_test::Property(kClassIDCamera, Crc("B"), Crc("m_Depth")),
      binding_set_test::Property(kClassIDCamera, Crc("A"), Crc("near clip plane")),
  };
  // Built from the fixture's allocator, so Release can destroy it like a set made by the merge.
  m_Set = kinemo::NewDefault<animation::ControllerBindings>(m_Allocator);
  m_Set->floatCount = 4;
  m_Set->floatBindings = kinemo::NewElements<GenericBinding>(m_Allocator, 4);
  std::copy(floats, floats + 4, m_Set->floatBindings);
  AnimatorPropertyBindings* bindings = Bind(scene.Root(), true);
  ASSERT_EQ(bindings->floatCount, 4u);
  for (uint64_t f = 0; f < 4; ++f) EXPECT_NE(bindings->floats[f].bindKind, animation::kUnbound) << f;
  kinemo::ValueArrayConstant* constant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 4, m_Allocator);
  kinemo::ValueArray* values = kinemo::CreateValueArray(constant, m_Allocator);
  // Read before any write. The offsets of every case are added to these and not to the values of
  // the case before.
  const float current[4] = {cameraA->GetDepth(), animation::GetBoundFloat(bindings->floats[1]), cameraB->GetDepth(),
                            animation::GetBoundFloat(bindings->floats[3])};
  struct Case {
    const char* name;
    float offsets[4];
    std::vector<Object*> notified;
  };
  // Worked through from the previous offsets: the first case changes all four, giving the runs A,
  // B, A. The third moves just the two leading A values from 1 to 2, one run. The fourth changes
  // the first and last A values, and with B unchanged between them they still make one run.
  const std::vector<Case> cases = {
      {"all change", {1, 1, 1, 1}, {cameraA, cameraB, cameraA}},
      {"written again", {1, 1, 1, 1}, {}},
      {"one run on A", {2, 2, 1, 1}, {cameraA}},
      // An unchanged property neither notifies nor ends a run.
      {"A around an unchanged B", {3, 2, 1, 3}, {cameraA}},
      {"B alone", {3, 2, 4, 3}, {cameraB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t f = 0; f < 4; ++f) values->m_FloatValues[f] = current[f] + c.offsets[f];
    Notified().clear();
    animation::WriteFloatProperties(*bindings, *values, &Record);
    EXPECT_EQ(Notified(), c.notified);
  }
  EXPECT_EQ(cameraB->GetDepth(), current[2] + 4);

  // B's camera goes: its property unbinds and the writes pass it over.
  DestroyObjectImmediate(cameraB, false);
  // The entry is cleared in place and not removed, so the last A property keeps value index 3.
  EXPECT_EQ(bindings->floats[2].bindKind, animation::kUnbound);
  EXPECT_EQ(bindings->floats[2].targetObject, nullptr);
  // An offset of 7 differs from everything written so far, so all three properties of A change.
  // The single notification expected shows that the unbound entry between them does not end the
  // run.
  for (uint32_t f = 0; f < 4; ++f) values->m_FloatValues[f] = current[f] + 7;
  Notified().clear();
  animation::WriteFloatProperties(*bindings, *values, &Record);
  EXPECT_EQ(Notified(), (std::vector<Object*>{cameraA}));
  kinemo::DestroyValueArray(values, m_Allocator);
  kinemo::DestroyValueArrayConstant(constant, m_Allocator);
}

TEST_F(PropertyBindings, ADestroyedTransformLeavesItsPlaceAndTheOthersStillWrite) {
  Hierarchy scene("Root");
  Transform& a = scene.Add(scene.Root(), "A");
  Transform& b = scene.Add(scene.Root(), "B");
  TestClip clip({{binding_set_test::Position(Crc("A")), {}}, {binding_set_test::Position(Crc("B")), {}}});
  BuildSet({&clip});
  AnimatorPropertyBindings* bindings = Bind(scene.Root(), true);
  ASSERT_EQ(bindings->transformCount, 2u);
  // Hash order decides which of the two comes first, so the test looks it up.
  const bool aFirst = bindings->transforms[0].transform == &a;
  DestroyObjectImmediate(&a.GetGameObject(), true);
  EXPECT_EQ(bindings->transforms[aFirst ? 0 : 1].transform, nullptr);
  // The kept type tells the writer that this empty entry still uses up a position value.
  EXPECT_EQ(bindings->transforms[aFirst ? 0 : 1].bindType, kBindTransformPosition);
  kinemo::ValueArray* values = kinemo::CreateValueArray(bindings->values.valueConstant, m_Allocator);
  values->m_PositionValues[0] = kinemo::float4(5, 0, 0, 0);
  values->m_PositionValues[1] = kinemo::float4(6, 0, 0, 0);
  animation::WriteTransformValues(*bindings, *values, nullptr);
  // If A came first, B must read slot 1 and get 6. Had the list closed up over A's entry, B would
  // get 5.
  EXPECT_EQ(b.GetLocalPosition().x, aFirst ? 6.0f : 5.0f);
  kinemo::DestroyValueArray(values, m_Allocator);
}

}  // namespace

namespace {

// An avatar of four nodes: the root, a human hips bone, a prop below it and the prop's tip; the pose
// places the prop at (1, 2, 3) with scale 2.
struct PropAvatar {
  // Everything the avatar points to is allocated here, and nothing is freed piece by piece.
  kinemo::memory::ChainedAllocator allocator;
  kinemo::AvatarConstant* avatar = nullptr;
  // Indexed by node. Each hash covers the whole path from the root, not just the node's name.
  uint32_t ids[4] = {0, Crc("Hips"), Crc("Hips/Prop"), Crc("Hips/Prop/Tip")};

  PropAvatar() {
    avatar = kinemo::NewDefault<kinemo::AvatarConstant>(allocator);
    auto* skeleton = kinemo::NewDefault<kinemo::Skeleton>(allocator);
    auto* nodes = kinemo::NewElements<kinemo::Node>(allocator, 4);
    auto* nodeIDs = kinemo::NewElements<uint32_t>(allocator, 4);
    // A single chain: each node's parent is the one before it.
    const int32_t parents[4] = {-1, 0, 1, 2};
    for (int n = 0; n < 4; ++n) {
      nodes[n].m_ParentId = parents[n];
      nodeIDs[n] = ids[n];
    }
    skeleton->m_Count = 4;
    skeleton->m_Node.Set(nodes);
    skeleton->m_ID.Set(nodeIDs);
    avatar->m_AvatarSkeleton.Set(skeleton);
    auto* pose = kinemo::NewDefault<kinemo::SkeletonPose>(allocator);
    auto* frames = kinemo::NewElements<kinemo::xform>(allocator, 4);
    // The prop is node 2. The other nodes keep their default frames.
    frames[2].t = kinemo::float4(1, 2, 3, 0);
    frames[2].s = kinemo::float4(2, 2, 2, 1);
    pose->m_Count = 4;
    pose->m_X.Set(frames);
    avatar->m_AvatarSkeletonPose.Set(pose);
    avatar->m_Human.Set(kinemo::NewDefault<kinemo::Human>(allocator));
    auto* reverse = kinemo::NewElements<int32_t>(allocator, 4);
    // Gives the human bone of each skeleton node, or -1 for none. Only the hips, node 1, are a
    // human bone.
    const int32_t human[4] = {-1, 0, -1, -1};
    std::copy(human, human + 4, reverse);
    avatar->m_HumanSkeletonReverseIndexCount = 4;
    avatar->m_HumanSkeletonReverseIndexArray.Set(reverse);
  }
};

TEST_F(PropertyBindings, TheOptimizedFormComparesWithTheAvatarsPoseAndMarksScaledExposedTransforms) {
  ScopedAnimationModule module;
  PropAvatar prop;
  Hierarchy scene("Root");
  // The tip hangs directly below the root here, while the avatar has it below the prop, and the
  // scene has no prop at all. Bindings must therefore go through the exposed list and the avatar's
  // nodes, as the scene's paths do not match.
  Transform& tip = scene.Add(scene.Root(), "Tip");
  Transform& hips = scene.Add(scene.Root(), "Hips");
  auto* camera = static_cast<Camera*>(AddComponent(tip.GetGameObject(), kClassIDCamera, nullptr, nullptr));
  ASSERT_NE(camera, nullptr);
  // The tip stands for skeleton node 3 and the hips for node 1.
  animation::ExposedTransform exposedList[2] = {{&tip, 3, 3}, {&hips, 1, 1}};
  animation::AvatarTransformBinding exposed{0, nullptr, 0, 0, 2, exposedList, nullptr};
  struct Case {
    const char* name;
    std::vector<float> position;  // the prop's constant position
    uint64_t positions;           // kept position values
  };
  // The position is the prop's only constant curve. (1, 2, 3) equals the avatar's pose and is
  // dropped; (1, 2, 4) is off by 1 in z and is kept.
  for (const Case& c : {Case{"restating the pose", {1, 2, 3}, 0}, Case{"off the pose", {1, 2, 4}, 1}}) {
    SCOPED_TRACE(c.name);
    TestClip clip({{binding_set_test::Scale(prop.ids[2]), {}},
                   {binding_set_test::Property(kClassIDCamera, prop.ids[3], Crc("m_Depth")), {}},
                   {binding_set_test::Position(prop.ids[2]), c.position}});
    BuildSet({&clip});
    m_Bindings = animation::CreateAnimatorPropertyBindingsOptimized(*m_Set, scene.Root(), prop.avatar, nullptr,
                                                                    exposed, true, m_Allocator);
    AnimatorPropertyBindings& bindings = *m_Bindings;
    // No curve is tied to a scene transform in this form; the values are found by node through
    // nodeValueIndices.
    EXPECT_EQ(bindings.transformCount, 0u);
    EXPECT_EQ(bindings.rootPositionIndex, -1);
    EXPECT_EQ(bindings.allConstantsMatchDefaults, c.positions == 0);
    const kinemo::ValueArray& defaults = *bindings.values.defaults;
    EXPECT_EQ(defaults.m_PositionCount, c.positions);
    ASSERT_EQ(defaults.m_ScaleCount, 1u);
    // This default can only come from the avatar's pose, which scales the prop by 2.
    EXPECT_EQ(defaults.m_ScaleValues[0].x, 2.0f);
    ASSERT_EQ(bindings.values.nodeCount, 4u);
    EXPECT_EQ(bindings.values.nodeValueIndices[2].scale, 0);
    // A dropped curve leaves -1, so the node has no value to read.
    EXPECT_EQ(bindings.values.nodeValueIndices[2].position, c.positions == 0 ? -1 : 0);
    // The tip has no scale curve of its own. It is marked below because its parent, node 2, has
    // one.
    EXPECT_EQ(bindings.values.nodeValueIndices[3].scale, -1);
    // The tip sits below the scaled prop; the hips are a human bone.
    ASSERT_EQ(bindings.exposedCount, 2u);
    EXPECT_TRUE(bindings.exposedScaleAnimated[0]);
    EXPECT_FALSE(bindings.exposedScaleAnimated[1]);
    // The tip node's float binds on the exposed tip's camera.
    ASSERT_EQ(bindings.floatCount, 1u);
    EXPECT_EQ(bindings.floats[0].targetObject, camera);
    // A property's default is read from the bound component, unlike the scale above.
    EXPECT_EQ(defaults.m_FloatValues[0], camera->GetDepth());
    Release();
  }
}

TEST_F(PropertyBindings, HumanBonesOfAHumanoidAreLeftToThePose) {
  PropAvatar prop;
  Hierarchy scene("Root");
  Transform& hips = scene.Add(scene.Root(), "Hips");
  Transform& propTransform = scene.Add(hips, "Prop");
  TestClip clip({{binding_set_test::Position(prop.ids[1]), {}}, {binding_set_test::Position(prop.ids[2]), {}}});
  BuildSet({&clip});
  // The plain form with an avatar: transforms are found by path in the scene, and the avatar tells
  // which of them are human bones.
  m_Bindings = animation::CreateAnimatorPropertyBindings(*m_Set, scene.Root(), prop.avatar, nullptr, true, m_Allocator);
  ASSERT_EQ(m_Bindings->transformCount, 2u);
  for (uint64_t t = 0; t < 2; ++t) {
    // The set's order follows the hashes, so each entry is recognised by its path hash. The hips
    // exist in the scene, yet their entry has no transform and still keeps its place.
    const bool isHips = m_Set->transformBindings[t].pathHash == prop.ids[1];
    EXPECT_EQ(m_Bindings->transforms[t].transform, isHips ? nullptr : &propTransform) << t;
  }
  // The hips' value is still reachable through their node, at whichever of the two slots their
  // binding has.
  EXPECT_EQ(m_Bindings->values.nodeValueIndices[1].position, m_Set->transformBindings[0].pathHash == prop.ids[1] ? 0 : 1);
}

}  // namespace
