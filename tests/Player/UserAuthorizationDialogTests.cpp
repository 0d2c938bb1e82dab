// The user-authorization dialog holder: the hidden dialog object exists exactly while a request is
// pending, is made again when something else destroyed it, and nothing is made while none is pending.
#include <gtest/gtest.h>

#include "Objects/ComponentTestHelpers.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Player/UserAuthorizationDialog.h"

namespace {

using namespace component_tests;

class UserAuthorizationDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge.Script("UserAuthorizationDialog");
    state.requestPending = 0;
    state.dialog = PPtr<GameObject>();
  }
  void TearDown() override {
    state.requestPending = 0;
    GetUserAuthorizationDialog(state);
  }
  static size_t GameObjectCount() {
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(kClassIDGameObject, found, false);
    return found.size();
  }

  StandInFactories factories;
  FakeBridge bridge;
  UserAuthorizationDialogState& state = GetUserAuthorizationDialogState();
};

TEST_F(UserAuthorizationDialogTest, WithNoRequestNothingIsMade) {
  const size_t before = GameObjectCount();
  EXPECT_EQ(GetUserAuthorizationDialog(state), nullptr);
  EXPECT_EQ(GameObjectCount(), before);
  EXPECT_EQ(state.dialog.GetInstanceID(), 0);
}

TEST_F(UserAuthorizationDialogTest, APendingRequestKeepsOneHiddenDialogAndItIsMadeAgainWhenDestroyedElsewhere) {
  state.requestPending = 1;
  Component* dialog = GetUserAuthorizationDialog(state);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetCachedClassID(), kClassIDMonoBehaviour);
  EXPECT_EQ(static_cast<FakeScript*>(dialog)->klass->name, "UserAuthorizationDialog");
  GameObject& holder = dialog->GetGameObject();
  EXPECT_EQ(state.dialog.Get(), &holder);
  EXPECT_EQ(holder.GetHideFlags(), 1);
  EXPECT_STREQ(holder.GetName(), "");
  // Asked again, the same one.
  EXPECT_EQ(GetUserAuthorizationDialog(state), dialog);

  const int32_t firstID = holder.GetInstanceID();
  DestroyObjectImmediate(&holder, false);
  Component* again = GetUserAuthorizationDialog(state);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(state.dialog.GetInstanceID(), firstID);
  EXPECT_EQ(state.dialog.Get(), again->GetGameObjectPtr());

  // The request is over: the object goes.
  const int32_t secondID = state.dialog.GetInstanceID();
  state.requestPending = 0;
  EXPECT_EQ(GetUserAuthorizationDialog(state), nullptr);
  EXPECT_EQ(LookupInMap(secondID), nullptr);
}

}  // namespace
