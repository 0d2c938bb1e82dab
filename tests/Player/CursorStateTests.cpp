/*
 * Drives the one cursor record through its free functions: SetDefaultCursor creates it on first
 * use and writes both its default and current image, texture 0 never overwrites an image already
 * set, and DestroyCursorState returns GetCursorState to null.
 */
#include <gtest/gtest.h>

#include "Runtime/Settings/CursorState.h"

namespace {

// The state is process-wide; each test starts and ends without one.
class CursorStateTest : public ::testing::Test {
 protected:
  void SetUp() override { DestroyCursorState(); }
  void TearDown() override { DestroyCursorState(); }

  static void ExpectImage(const CursorImage& image, int32_t texture, float x, float y) {
    EXPECT_EQ(image.reserved, 0u);
    EXPECT_EQ(image.texture, texture);
    EXPECT_EQ(image.hotSpotX, x);
    EXPECT_EQ(image.hotSpotY, y);
  }
};

TEST_F(CursorStateTest, NullTextureCreatesAnAllZeroState) {
  EXPECT_EQ(GetCursorState(), nullptr);
  // Texture 0 still creates the record, but the hot spot is dropped: 3 and 4 go in, 0 and 0 are
  // read back, and changed stays false.
  SetDefaultCursor(0, 3.0f, 4.0f);
  const CursorState* state = GetCursorState();
  ASSERT_NE(state, nullptr);
  ExpectImage(state->defaultCursor, 0, 0.0f, 0.0f);
  ExpectImage(state->currentCursor, 0, 0.0f, 0.0f);
  EXPECT_FALSE(state->changed);
  EXPECT_TRUE(state->cursors.empty());
}

TEST_F(CursorStateTest, SecondTextureReplacesDefaultAndCurrent) {
  SetDefaultCursor(1234, 1.0f, 2.0f);
  SetDefaultCursor(5678, 16.0f, 8.5f);
  const CursorState* state = GetCursorState();
  ASSERT_NE(state, nullptr);
  ExpectImage(state->defaultCursor, 5678, 16.0f, 8.5f);
  ExpectImage(state->currentCursor, 5678, 16.0f, 8.5f);
  EXPECT_TRUE(state->changed);

  SetDefaultCursor(0, 0.0f, 0.0f);  // a missing texture keeps what was set
  ExpectImage(GetCursorState()->defaultCursor, 5678, 16.0f, 8.5f);
}

TEST_F(CursorStateTest, DestroyFreesAndALaterSetCreatesAFreshState) {
  SetDefaultCursor(42, 1.0f, 1.0f);
  GetCursorState()->cursors.insert(42);  // nodes of the set go with the record
  DestroyCursorState();
  EXPECT_EQ(GetCursorState(), nullptr);
  DestroyCursorState();  // destroying nothing is harmless
  // Texture 0 proves the record is new: had the old one survived, it would still show texture 42,
  // since a zero texture replaces nothing.
  SetDefaultCursor(0, 0.0f, 0.0f);
  ASSERT_NE(GetCursorState(), nullptr);
  EXPECT_EQ(GetCursorState()->defaultCursor.texture, 0);
  EXPECT_FALSE(GetCursorState()->changed);
}

}  // namespace
