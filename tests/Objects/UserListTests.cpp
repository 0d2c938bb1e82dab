// User lists: both sides of every link stay consistent through adding, removing and clearing, and a
// message walk survives receivers that remove links while it runs.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "GameObjectTestHelpers.h"
#include "Runtime/Objects/GameObjects/UserList.h"

using namespace game_object_tests;

namespace {

// Every entry's other end points back at it.
void ExpectConsistent(const UserList& list) {
  for (int32_t p = 0; p < list.GetCount(); ++p) {
    const UserList::Entry& entry = list.GetEntry(p);
    if (entry.backIndex == -1) {
      const auto* node = static_cast<const UserListNode*>(entry.other);
      EXPECT_EQ(node->GetList(), &list) << p;
      EXPECT_EQ(node->GetIndex(), p) << p;
    } else {
      const auto* other = static_cast<const UserList*>(entry.other);
      ASSERT_LT(entry.backIndex, other->GetCount()) << p;
      const UserList::Entry& back = other->GetEntry(entry.backIndex);
      EXPECT_EQ(back.other, &list) << p;
      EXPECT_EQ(back.backIndex, p) << p;
    }
  }
}

bool PointsAt(const UserList& list, const void* target) {
  for (int32_t p = 0; p < list.GetCount(); ++p)
    if (list.GetEntry(p).other == target) return true;
  return false;
}

TEST(UserList, AddingANodeRegisteredElsewhereMovesIt) {
  UserList first(nullptr, kMemDefault), second(nullptr, kMemDefault);
  UserListNode a(nullptr), b(nullptr);
  first.AddUser(a);
  first.AddUser(b);
  second.AddUser(a);
  EXPECT_EQ(first.GetCount(), 1);
  EXPECT_EQ(a.GetList(), &second);
  EXPECT_EQ(a.GetIndex(), 0);
  ExpectConsistent(first);
  ExpectConsistent(second);
  a.Clear();
  EXPECT_FALSE(a.IsRegistered());
  EXPECT_EQ(second.GetCount(), 0);
}

TEST(UserList, RemovingTheMiddleOfThreeRepairsTheMovedEntryOnBothSides) {
  // The moved last entry is a node in one case and a list link in the other.
  for (bool lastIsList : {false, true}) {
    SCOPED_TRACE(lastIsList);
    UserList list(nullptr, kMemDefault), peer(nullptr, kMemDefault), spare(nullptr, kMemDefault);
    UserListNode first(nullptr), middle(nullptr), last(nullptr);
    spare.AddUser(peer);  // so that peer's entry for list is not at position 0
    list.AddUser(first);
    list.AddUser(middle);
    if (lastIsList)
      list.AddUser(peer);
    else
      list.AddUser(last);
    middle.Clear();
    EXPECT_EQ(list.GetCount(), 2);
    ExpectConsistent(list);
    ExpectConsistent(peer);
    ExpectConsistent(spare);
    EXPECT_EQ(list.GetEntry(1).other, lastIsList ? static_cast<void*>(&peer) : static_cast<void*>(&last));
  }
}

TEST(UserList, ClearingAListLinkedTwoWaysLeavesNothingPointingBack) {
  UserList clip(nullptr, kMemDefault), controllerA(nullptr, kMemDefault), controllerB(nullptr, kMemDefault);
  UserListNode animator(nullptr);
  controllerA.AddUser(controllerB);
  clip.AddUser(controllerA);
  clip.AddUser(animator);
  clip.AddUser(controllerB);
  clip.AddUser(controllerA);  // twice: both links go
  controllerB.AddUser(controllerA);
  clip.Clear();
  EXPECT_EQ(clip.GetCount(), 0);
  EXPECT_FALSE(animator.IsRegistered());
  EXPECT_FALSE(PointsAt(controllerA, &clip));
  EXPECT_FALSE(PointsAt(controllerB, &clip));
  EXPECT_EQ(controllerA.GetCount(), 2);
  ExpectConsistent(controllerA);
  ExpectConsistent(controllerB);
}

// Users that record the message and may act on the list while it is being walked.
class UserListMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildMessageTable([] {
      GameObject::RegisterMessageHandler(kClassIDCamera, Messages::kOnDidModifyAvatar, &OnModified, 0);
    });
    visited().clear();
  }
  static std::vector<Object*>& visited() {
    static std::vector<Object*> list;
    return list;
  }
  static inline std::function<void(Object*)> onVisit;
  static void OnModified(Object* receiver, int32_t, MessageData*) {
    visited().push_back(receiver);
    if (onVisit) onVisit(receiver);
  }
  void TearDown() override { onVisit = nullptr; }

  Listener& MakeUser() { return world.Keep(NewRegisteredObject<Listener>()); }
  TestWorld world;
};

TEST_F(UserListMessageTest, MessagesGoLastFirstToOwnersWhoseClassHandlesThem) {
  UserList avatar(nullptr, kMemDefault);
  Listener& u0 = MakeUser();
  Listener& u1 = MakeUser();
  Object& deaf = world.Keep(NewRegisteredObject<TestObjectOfClass<kClassIDMaterial>>());
  UserListNode n0(&u0), n1(&u1), n2(&deaf);
  UserList u1List(&u1, kMemDefault);
  avatar.AddUser(n0);
  avatar.AddUser(n2);
  avatar.AddUser(u1List);
  avatar.SendMessage(Messages::kOnDidModifyAvatar);
  EXPECT_EQ(visited(), (std::vector<Object*>{&u1, &u0}));
}

TEST_F(UserListMessageTest, AReceiverThatClearsTheSendingListEndsTheWalk) {
  static UserList* sending = nullptr;
  UserList avatar(nullptr, kMemDefault);
  sending = &avatar;
  std::vector<Listener*> users;
  std::vector<UserListNode*> nodes;
  for (int i = 0; i < 4; ++i) {
    users.push_back(&MakeUser());
    nodes.push_back(new UserListNode(users.back()));
    avatar.AddUser(*nodes.back());
  }
  Listener* clearer = users[2];
  onVisit = [clearer](Object* receiver) {
    if (receiver == clearer) sending->Clear();
  };
  avatar.SendMessage(Messages::kOnDidModifyAvatar);
  EXPECT_EQ(visited(), (std::vector<Object*>{users[3], users[2]}));
  for (UserListNode* node : nodes) {
    EXPECT_FALSE(node->IsRegistered());
    delete node;
  }
}

TEST_F(UserListMessageTest, AReceiverThatRemovesItsOwnLinkDoesNotMakeTheWalkSkipOrRepeat) {
  UserList avatar(nullptr, kMemDefault);
  std::vector<Listener*> users;
  std::vector<UserListNode*> nodes;
  for (int i = 0; i < 5; ++i) {
    users.push_back(&MakeUser());
    nodes.push_back(new UserListNode(users.back()));
    avatar.AddUser(*nodes.back());
  }
  static std::vector<UserListNode*>* allNodes = nullptr;
  allNodes = &nodes;
  // Every receiver leaves; the first one also removes the one at position 0.
  onVisit = [&users](Object* receiver) {
    for (size_t i = 0; i < users.size(); ++i)
      if (users[i] == receiver) (*allNodes)[i]->Clear();
    if (receiver == users[4]) (*allNodes)[0]->Clear();
  };
  avatar.SendMessage(Messages::kOnDidModifyAvatar);
  // users[0] left before its turn came; the last entry then stood in its place, so the others are heard
  // once each, users[3] last.
  EXPECT_EQ(visited(), (std::vector<Object*>{users[4], users[2], users[1], users[3]}));
  EXPECT_EQ(avatar.GetCount(), 0);
  for (UserListNode* node : nodes) delete node;
}

}  // namespace
