// Permanent texts: one copy per content for the whole run, recognised by address, whatever storage the
// caller's text came from.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Runtime/Foundation/Containers/PermanentText.h"

namespace {

TEST(PermanentText, EqualTextsGiveOneCopyThatOutlivesTheCallersStorage) {
  const char* kept = nullptr;
  {
    // This buffer is freed at the end of the inner block, so a result that merely pointed into it
    // would dangle when the lines below read it.
    auto heap = std::make_unique<char[]>(32);
    std::strcpy(heap.get(), "m_FieldOfAScript");
    kept = PermanentText(heap.get());
    EXPECT_NE(heap.get(), kept);
  }
  std::string again = "m_FieldOfAScript";
  EXPECT_EQ(kept, PermanentText(again.c_str()));
  EXPECT_STREQ("m_FieldOfAScript", kept);
  EXPECT_TRUE(IsPermanentText(kept));
  EXPECT_EQ(kept, PermanentText(kept));
}

TEST(PermanentText, OtherTextsGetOtherCopiesAndOnlyCopiesAreRecognised) {
  const char* a = PermanentText("first name");
  // A strict prefix of the first text: a lookup that compared only the shorter length would hand
  // back the same copy for both.
  const char* b = PermanentText("first nam");
  EXPECT_NE(a, b);
  EXPECT_STREQ("first nam", b);
  EXPECT_EQ(std::string(""), PermanentText(""));
  char stack[] = "first name";
  EXPECT_FALSE(IsPermanentText(stack));
  // The content matches a permanent text but the address does not, and only the address counts.
  EXPECT_FALSE(IsPermanentText("first name"));
  EXPECT_EQ(nullptr, PermanentText(nullptr));
}

}  // namespace
