// What a transform change tells: the masks of "OnTransformChanged" for every setter, the parent
// messages, the deferred setters, the repair after loading and the serialized layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Math/TransferFakes.h"
#include "GameObjectTestHelpers.h"

using namespace game_object_tests;

struct TransformTestAccess {
  // Sets bits in the pending mask without changing the pose or sending anything. Tests can thus
  // record bits one at a time, whether or not a deferred setter exists that would produce them.
  static void RecordPendingChanges(Transform& transform, int32_t mask) { transform.m_PendingChanges |= mask; }
};

namespace {

// Handles the parent message only.
struct ParentOnly : Component {
  using Component::Component;
  // Takes the light's class ID, so a handler registered for kClassIDLight is the one that runs for
  // this component. The static constant and GetClassID must agree.
  static constexpr int kStaticClassID = kClassIDLight;
  int GetClassID() const override { return kClassIDLight; }
};

// parent -> moved -> child -> grandchild, with a sibling beside moved and a second root to move to;
// every game object has a listener.
class TransformNotification : public ::testing::Test {
 protected:
  // Some tests call this again inside a loop to get a fresh hierarchy, so it must reassign every
  // pointer and leave no message behind from the previous round.
  void SetUp() override {
    BuildMessageTable();
    parent = &world.MakeTransform("parent", nullptr, true);
    moved = &world.MakeTransform("moved", parent, true);
    sibling = &world.MakeTransform("sibling", parent, true);
    child = &world.MakeTransform("child", moved, true);
    grandchild = &world.MakeTransform("grandchild", child, true);
    other = &world.MakeTransform("other", nullptr, true);
    moved->SetLocalPosition(Vector3f(1, 2, 3));
    // Comes after the position write above, so the tests start with that change already dealt
    // with. Several of them expect an empty message list and no pending bits right at the start.
    Settle(*parent);
    Settle(*other);
  }
  // A listener is found by the exact class ID of a camera, so this works just for game objects
  // that still have that component.
  int32_t ListenerOf(Transform* t) { return t->GetGameObject().QueryComponentByExactClassID(kClassIDCamera)->GetInstanceID(); }
  std::vector<std::string> Got(Transform* t) { return MessagesOf(ListenerOf(t)); }
  // The masks of "OnTransformChanged" a transform's game object received.
  std::vector<int> Masks(Transform* t) {
    std::vector<int> masks;
    for (const ReceivedMessage& m : ReceivedMessages())
      if (m.receiverID == ListenerOf(t) && m.message == "OnTransformChanged") masks.push_back(m.intValue);
    return masks;
  }

  TestWorld world;
  Transform* parent;
  Transform* moved;
  Transform* sibling;
  Transform* child;
  Transform* grandchild;
  Transform* other;
};

TEST_F(TransformNotification, EverySetterSendsItsMaskAndDescendantsGetPositionAndByAncestor) {
  struct Case {
    const char* name;
    std::function<void(Transform&, Transform*)> change;
    int mask;
  };
  // Has unit length, as 0.36 + 0.64 = 1. The rows that multiply it by 2 or 3 pass in a quaternion
  // that is not normalized and expect the same mask.
  const Quaternionf turn(0, 0.6f, 0, 0.8f);
  const Case cases[] = {
      {"SetLocalPosition", [](Transform& t, Transform*) { t.SetLocalPosition(Vector3f(4, 5, 6)); }, 1},
      {"SetLocalRotation", [&](Transform& t, Transform*) { t.SetLocalRotation(turn); }, 2},
      {"StoreLocalRotation", [&](Transform& t, Transform*) { t.StoreLocalRotation(turn * 2.0f); }, 2},
      {"SetLocalScale", [](Transform& t, Transform*) { t.SetLocalScale(Vector3f(2, 2, 2)); }, 11},
      {"SetLocalPositionRotationScale same scale",
       [&](Transform& t, Transform*) { t.SetLocalPositionRotationScale(Vector3f(0, 0, 1), turn, Vector3f(1, 1, 1)); }, 3},
      {"SetLocalPositionRotationScale new scale",
       [&](Transform& t, Transform*) { t.SetLocalPositionRotationScale(Vector3f(0, 0, 1), turn, Vector3f(1, 3, 1)); }, 11},
      {"SetLocalEulerAngles", [](Transform& t, Transform*) { t.SetLocalEulerAngles(Vector3f(10, 20, 30), kOrderZXY); }, 2},
      {"SetPosition", [](Transform& t, Transform*) { t.SetPosition(Vector3f(-1, 0, 0)); }, 1},
      {"SetRotation", [&](Transform& t, Transform*) { t.SetRotation(turn); }, 2},
      {"SetRotationNormalized", [&](Transform& t, Transform*) { t.SetRotationNormalized(turn * 3.0f); }, 2},
      {"SetPositionAndRotation", [&](Transform& t, Transform*) { t.SetPositionAndRotation(Vector3f(0, 1, 0), turn); }, 3},
      {"MoveLocalPointTo", [](Transform& t, Transform*) { t.MoveLocalPointTo(Vector3f(5, 5, 5), Vector3f(1, 0, 0)); }, 1},
      {"SetParent", [](Transform& t, Transform* to) { t.SetParent(to, false); }, 43},
      {"SetParent keeping the world pose", [](Transform& t, Transform* to) { t.SetParent(to, true); }, 32},
      {"SetSiblingIndex", [](Transform& t, Transform*) { t.SetSiblingIndex(1, true); }, 128},
      {"NotifyChanged after a write without notification",
       [](Transform& t, Transform*) {
         // This write is silent, so the single message with mask 1 comes from the NotifyChanged
         // call after it.
         t.SetPositionWithoutNotification(Vector3f(9, 9, 9));
         t.NotifyChanged(kChangedPosition);
       },
       1},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh hierarchy, since the change before it has moved, turned or reparented
    // the transform. Without this the masks of earlier rows would pile up in the message list.
    SetUp();
    c.change(*moved, other);
    EXPECT_EQ(Masks(moved), std::vector<int>{c.mask}) << c.name;
    // Turning or scaling an ancestor also moves what lies below, so position is added to the mask
    // along with by-ancestor. A rotation, 2, arrives as 2 + 1 + 256 = 259, and a position change,
    // 1, as 257.
    const int below = c.mask | kChangedPosition | kChangedByAncestor;
    EXPECT_EQ(Masks(child), std::vector<int>{below}) << c.name;
    EXPECT_EQ(Masks(grandchild), std::vector<int>{below}) << c.name;
    EXPECT_TRUE(Masks(parent).empty()) << c.name;
  }
}

TEST_F(TransformNotification, WritingTheSameValuesAgainSendsNothing) {
  moved->SetLocalPosition(moved->GetLocalPosition());
  moved->SetLocalRotation(moved->GetLocalRotation());
  moved->SetLocalScale(moved->GetLocalScale());
  moved->SetLocalPositionRotationScale(moved->GetLocalPosition(), moved->GetLocalRotation(), moved->GetLocalScale());
  // The moved transform is already the first child, so index 0 is no change. The setters above
  // likewise compare with the current value before they notify.
  moved->SetSiblingIndex(0, true);
  EXPECT_TRUE(ReceivedMessages().empty());
}

TEST_F(TransformNotification, ReparentingTellsTheSubtreeAndBothParentsInOrder) {
  ASSERT_TRUE(moved->SetParent(other, false));
  EXPECT_EQ(Got(moved), (std::vector<std::string>{"OnBeforeTransformParentChanged", "OnTransformChanged:43",
                                                  "OnTransformParentChanged"}));
  // The mask is 43 + 256 = 299: the parent's change with by-ancestor added, while position is
  // already part of 43. The descendants get the before and after messages too, since their chain
  // of ancestors has changed.
  EXPECT_EQ(Got(grandchild), (std::vector<std::string>{"OnBeforeTransformParentChanged", "OnTransformChanged:299",
                                                       "OnTransformParentChanged"}));
  EXPECT_EQ(Got(parent), std::vector<std::string>{"OnTransformChildrenChanged"});
  EXPECT_EQ(Got(other), std::vector<std::string>{"OnTransformChildrenChanged"});
  EXPECT_TRUE(Got(sibling).empty());
  // The old parent is told before the new one.
  std::vector<int32_t> order;
  for (const ReceivedMessage& m : ReceivedMessages())
    if (m.message == "OnTransformChildrenChanged") order.push_back(m.receiverID);
  EXPECT_EQ(order, (std::vector<int32_t>{ListenerOf(parent), ListenerOf(other)}));
}

TEST_F(TransformNotification, ParentMessagesReachObjectsWithoutTransformChangeReceivers) {
  // A game object with no "OnTransformChanged" receiver still hears of a new parent, not of a
  // sibling-order change.
  GameObject& plain = world.Make("plain", moved);
  // Rebuilds the message table with a handler for the light's class ID and the parent message. The
  // receiver asks for nothing else, which is why the transform's send flag is 0.
  BuildMessageTable([] { GameObject::RegisterMessageHandler(kClassIDLight, Messages::kOnTransformParentChanged, &RecordMessage, 0); });
  ParentOnly& receiver = world.Keep(NewRegisteredObject<ParentOnly>());
  plain.AddComponentInternal(&receiver);
  EXPECT_EQ(plain.GetTransform()->GetSendsChangeMessage(), 0);
  Settle(*parent);
  // A real change, as "plain" was added after "child" and moves from index 1 to 0. The silence is
  // therefore not due to an unchanged order.
  plain.GetTransform()->SetSiblingIndex(0, true);
  EXPECT_TRUE(MessagesOf(receiver.GetInstanceID()).empty());
  moved->SetParent(other, true);
  EXPECT_EQ(MessagesOf(receiver.GetInstanceID()), std::vector<std::string>{"OnTransformParentChanged"});
}

TEST_F(TransformNotification, OwnPendingChangesReplaceByAncestorAndReachTheChildren) {
  child->SetLocalRotationDeferred(Quaternionf(0, 0, 0.6f, 0.8f));
  EXPECT_TRUE(ReceivedMessages().empty());
  moved->SetLocalPosition(Vector3f(7, 7, 7));
  EXPECT_EQ(Masks(moved), std::vector<int>{1});
  // The child has its own pending rotation, 2, which joins the parent's position change, 1, to
  // give 3. By-ancestor is left out because part of the change is its own.
  EXPECT_EQ(Masks(child), std::vector<int>{3});
  // Nothing was pending here, so the grandchild gets the child's combined mask with by-ancestor
  // added: 1 + 2 + 256 = 259. It hears of the child's rotation although just "moved" was set with
  // a notifying setter.
  EXPECT_EQ(Masks(grandchild), std::vector<int>{1 | 2 | 0x100});
}

// Every bit of the change mask survives being recorded as pending: the flush hands it to the transform's
// listener (own changes never count as an ancestor's, so the by-ancestor bit alone arrives as 0) and to
// the listeners below, with position and by-ancestor added.
TEST_F(TransformNotification, EveryChangeBitRecordedAsPendingReachesTheListeners) {
  const int32_t bits[] = {kChangedPosition, kChangedRotation,     kChangedScale,     kChangedParent,
                          kChangedInternally, kChangedSiblingOrder, kChangedByAncestor};
  for (const int32_t bit : bits) {
    SCOPED_TRACE(bit);
    SetUp();
    TransformTestAccess::RecordPendingChanges(*moved, bit);
    EXPECT_EQ(moved->GetPendingChanges(), bit);
    // Called on the parent, which has nothing pending itself. The flush has to walk down to find
    // the recorded bit, and the untouched sibling must stay silent.
    parent->FlushPendingChanges();
    EXPECT_EQ(Masks(moved), std::vector<int>{bit & ~kChangedByAncestor});
    // For scale, 8, this gives 8 + 1 + 256 = 265. For by-ancestor alone it is 257, although the
    // transform's own listener received 0.
    const int below = bit | kChangedPosition | kChangedByAncestor;
    EXPECT_EQ(Masks(child), std::vector<int>{below});
    EXPECT_EQ(Masks(grandchild), std::vector<int>{below});
    EXPECT_TRUE(Masks(sibling).empty());
    EXPECT_EQ(moved->GetPendingChanges(), 0);
  }
}

TEST_F(TransformNotification, DeferredSettersRecordBitsAndTheFlushNotifiesOncePerSubtree) {
  Matrix4x4f before;
  // Fills the matrix cache before the deferred writes. Without it there would be no earlier matrix
  // for the stale comparison further down.
  grandchild->CalculateLocalToWorld(before);
  moved->SetLocalPositionDeferred(Vector3f(1, 2, 3.000001f));  // within tolerance: dropped
  // A quaternion and its negative describe the same rotation, so the comparison has to accept
  // either sign.
  moved->SetLocalRotationDeferred(-moved->GetLocalRotation());  // the same rotation: dropped
  EXPECT_EQ(moved->GetPendingChanges(), 0);
  moved->SetLocalPositionDeferred(Vector3f(1, 2, 4));
  moved->SetLocalScaleDeferred(Vector3f(1, 1, -1));
  grandchild->SetLocalRotationDeferred(Quaternionf(0.6f, 0, 0, 0.8f));
  // Position and scale give 1 + 8 = 9. The grandchild's rotation is recorded on the grandchild
  // alone and does not show up here.
  EXPECT_EQ(moved->GetPendingChanges(), 1 | 8);
  EXPECT_EQ(moved->GetLocalScaleBits(), 6);
  // Nothing was invalidated: the cached matrix is that of before the writes.
  Matrix4x4f stale;
  grandchild->CalculateLocalToWorld(stale);
  EXPECT_TRUE(CompareApproximately(stale, before, 0));
  EXPECT_TRUE(ReceivedMessages().empty());

  parent->FlushPendingChanges();
  EXPECT_EQ(Masks(moved), std::vector<int>{9});
  EXPECT_EQ(Masks(child), std::vector<int>{9 | 0x100});
  // Its own pending 2 joins the 9 from above to give 11, without by-ancestor. It is still one
  // message, not one for its own change and another for the ancestor's.
  EXPECT_EQ(Masks(grandchild), std::vector<int>{9 | 2});
  EXPECT_EQ(grandchild->GetPendingChanges(), 0);
  // The flush must also drop the cached matrices. A matrix left over from before the writes would
  // not give the position computed from the new values.
  EXPECT_EQ(grandchild->GetLocalToWorldMatrix().GetPosition(), grandchild->GetPosition());
  ReceivedMessages().clear();
  parent->FlushPendingChanges();
  EXPECT_TRUE(ReceivedMessages().empty());
}

TEST_F(TransformNotification, RemovalFromTheParentKeepsTheLinkAndTellsBoth) {
  moved->RemoveFromParent(true);
  // The removal is one-sided: the parent's list loses the child, while the child still names its
  // old parent. The one child left in the list is the sibling.
  EXPECT_EQ(moved->GetParent(), parent);
  EXPECT_EQ(parent->GetChildCount(), 1);
  EXPECT_EQ(Got(moved), (std::vector<std::string>{"OnBeforeTransformParentChanged", "OnTransformChanged:32",
                                                  "OnTransformParentChanged"}));
  EXPECT_EQ(Got(parent), std::vector<std::string>{"OnTransformChildrenChanged"});
}

TEST_F(TransformNotification, ASendFlagFollowsTheGameObjectsReceivers) {
  EXPECT_EQ(moved->GetSendsChangeMessage(), 8);
  GameObject& g = moved->GetGameObject();
  // Taking away the camera listener must update the flag at once, since it was the component that
  // asked for "OnTransformChanged". ListenerOf cannot be used for this object afterwards.
  g.RemoveComponentAtIndex(g.GetComponentIndex(g.QueryComponentByExactClassID(kClassIDCamera)));
  EXPECT_EQ(moved->GetSendsChangeMessage(), 0);
}

// Repair after loading

TEST(TransformConsistency, RepairsChildrenAndPoseAndReportsEachFaultOnce) {
  TestWorld world;
  Transform& parent = world.MakeTransform("parent");
  Transform& child = world.MakeTransform("child", &parent);
  Transform& stranger = world.MakeTransform("stranger");
  Transform& strangersChild = world.MakeTransform("strangersChild", &stranger);
  // Edited directly to imitate damaged loaded data. The list becomes child, null, child,
  // strangersChild, child, and the repair must reduce it to the first entry.
  auto& children = parent.GetChildrenInternal();
  children.push_back(nullptr);
  children.push_back(&child);
  children.push_back(&strangersChild);
  children.push_back(&child);
  parent.SetLocalRotation(Quaternionf(0, 0, 0, 1));
  // Written without notification so that nothing reacts to the non-finite values. The repair
  // treats the components one by one: NaN and infinity become 0, and the finite 1 stays.
  parent.SetPositionWithoutNotification(Vector3f(NAN, 1, INFINITY));

  LogCapture log;
  parent.CheckConsistency();
  ASSERT_EQ(parent.GetChildCount(), 1);
  EXPECT_EQ(&parent.GetChild(0), &child);
  EXPECT_EQ(parent.GetLocalPosition(), Vector3f(0, 1, 0));
  const std::string all = log.All();
  auto count = [&](const std::string& text) {
    size_t n = 0;
    // Counts the occurrences over the whole log text. The child is listed twice too often, yet the
    // duplicate message must appear once, so the report is made per child and not per extra link.
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"), 1u);
  EXPECT_EQ(count("CheckConsistency: Transform child can't be loaded"), 1u);
  EXPECT_EQ(count("CheckConsistency: Transform child has another parent"), 1u);
  EXPECT_EQ(log.LevelOf("CheckConsistency: Transform child can't be loaded"), log.LevelOf("CheckConsistency: Transform child has another parent"));
}

TEST(TransformConsistency, ANonFiniteRotationBecomesIdentityAndAMissingChildLinkIsAdded) {
  TestWorld world;
  Transform& parent = world.MakeTransform("parent");
  Transform& child = world.MakeTransform("child", &parent);
  // Leaves the child pointing at its parent while the parent no longer lists it. Checking the
  // child must mend the parent's list, so the repair reaches beyond the transform it is called on.
  parent.GetChildrenInternal().clear();
  child.SetRotationWithoutNotification(Quaternionf(NAN, 0, 0, 0));
  child.CheckConsistency();
  EXPECT_EQ(child.GetLocalRotation(), Quaternionf::identity());
  ASSERT_EQ(parent.GetChildCount(), 1);
  EXPECT_EQ(&parent.GetChild(0), &child);
}

// Serialized layout

TEST(TransformSerialization, LayoutFollowsTheComponentsAndLeavesTheLinksOutForClones) {
  TestWorld world;
  Transform& t = world.MakeTransform("t");
  transfer_fakes::RecordingTransfer recorder;
  recorder.Root(t);
  // Each line gives the depth, the name and the type, in the order the fields are visited. The
  // second half of the test slices this list by position, so a line added here shifts that slice.
  const std::vector<std::string> expected = {
      "0 Base Transform",      "1 m_GameObject PPtr<GameObject>", "2 m_FileID int", "2 m_PathID SInt64",
      "1 m_LocalRotation Quaternionf", "2 x float", "2 y float", "2 z float", "2 w float",
      "1 m_LocalPosition Vector3f", "2 x float", "2 y float", "2 z float",
      "1 m_LocalScale Vector3f", "2 x float", "2 y float", "2 z float",
      "1 m_Children vector", "2 Array Array", "3 size int", "3 data PPtr<Transform>", "4 m_FileID int", "4 m_PathID SInt64",
      "1 m_Father PPtr<Transform>", "2 m_FileID int", "2 m_PathID SInt64"};
  EXPECT_EQ(recorder.Lines(), expected);
  EXPECT_EQ(recorder.MetaFlagsOf("m_LocalRotation"), 0x800u);
  EXPECT_EQ(recorder.MetaFlagsOf("m_LocalScale"), 0x800u);
  EXPECT_EQ(recorder.MetaFlagsOf("m_Children"), 0x10041u);
  EXPECT_EQ(recorder.MetaFlagsOf("m_Father"), 0x10001u);
  EXPECT_EQ(recorder.MetaFlagsOf("m_GameObject"), 0x10041u);

  transfer_fakes::RecordingTransfer cloneRecorder;
  cloneRecorder.SetFlags(0x4000);
  cloneRecorder.Root(t);
  const std::vector<std::string> poseOnly(expected.begin() + 4, expected.begin() + 17);
  std::vector<std::string> lines = cloneRecorder.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "0 Base Transform");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), poseOnly);
}

TEST(TransformSerialization, StreamedFormIsTenFloatsThenTheLinksAndReadsBack) {
  TestWorld world;
  Transform& parent = world.MakeTransform("parent");
  Transform& t = world.MakeTransform("t", &parent);
  Transform& a = world.MakeTransform("a", &t);
  Transform& b = world.MakeTransform("b", &t);
  t.SetLocalPositionRotationScale(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(-2, 2, 2));

  transfer_fakes::ByteWriter writer;
  t.Transfer(writer);
  // 4 + 8 (game object) + 40 (pose) + 4 + 2 x 12 (children) + 12 (father).
  ASSERT_EQ(writer.bytes.size(), 12u + 40 + 4 + 24 + 12);
  // The pose starts after the 12 bytes of the game object link. The order is rotation x, y, z, w,
  // then position, then scale, which is not the argument order of SetLocalPositionRotationScale.
  float pose[10];
  std::memcpy(pose, writer.bytes.data() + 12, sizeof(pose));
  EXPECT_EQ(std::vector<float>(pose, pose + 10), (std::vector<float>{0, 0.6f, 0, 0.8f, 1, 2, 3, -2, 2, 2}));

  Transform& copy = world.Keep(static_cast<Transform*>(ProduceObject(kClassIDTransform, 0, kMemBaseObject, CreationMode::Register)));
  transfer_fakes::ByteReader reader(writer.bytes);
  copy.Transfer(reader);
  // The streamed form carries no names, so ending exactly at the last byte shows that reading
  // visited the same fields as writing.
  EXPECT_EQ(reader.Position(), writer.bytes.size());
  EXPECT_EQ(copy.GetLocalPosition(), Vector3f(1, 2, 3));
  EXPECT_EQ(copy.GetLocalScaleBits(), 6);
  EXPECT_EQ(copy.GetParent(), &parent);
  ASSERT_EQ(copy.GetChildCount(), 2);
  EXPECT_EQ(&copy.GetChild(0), &a);
  EXPECT_EQ(&copy.GetChild(1), &b);
  EXPECT_EQ(copy.GetGameObjectPtr(), t.GetGameObjectPtr());
  // Reading neither notifies nor builds a cache.
  EXPECT_FALSE(copy.HasCachedMatrix());
  // Reading records position, rotation and scale as pending, 11 in all, so a later flush can still
  // tell listeners about the loaded pose.
  EXPECT_EQ(copy.GetPendingChanges(), 1 | 2 | 8);
}

}  // namespace

// Caches of whether a hierarchy's changes reach anybody (the Animators' write-back keeps one) hold while
// the structure version stays: a transform that starts or stops asking for change messages moves it,
// one told what it already asks for does not.
TEST(TransformChangeMessages, StartingOrStoppingToAskMovesTheStructureVersion) {
  BuildMessageTable();
  TestWorld world;
  Transform& transform = world.MakeTransform("plain");
  ASSERT_EQ(transform.GetSendsChangeMessage(), 0);
  // The rows run in order on one transform, and each one starts from the state the last one left,
  // so they cannot be reordered freely. The column "moves" says whether the send flag changes
  // against the row before.
  struct Case {
    uint32_t supported;
    uint8_t sends;
    bool moves;
  };
  // Just the bit 8 matters to the flag. Going from 8 to 8 | 1 leaves it at 8 and the version
  // alone, while dropping to 1 clears it and moves the version. The final step from 1 to 0 changes
  // the supported messages but not the flag.
  const Case cases[] = {{0u, 0, false}, {8u, 8, true}, {8u | 1u, 8, false}, {1u, 0, true}, {0u, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("supported " + std::to_string(c.supported));
    // Read anew for each row, because the version is shared by all objects and just the difference
    // across this one call counts.
    const uint32_t before = ObjectStructureVersion().load();
    transform.SupportedMessagesDidChange(c.supported);
    EXPECT_EQ(transform.GetSendsChangeMessage(), c.sends);
    EXPECT_EQ(ObjectStructureVersion().load() != before, c.moves);
  }
}
