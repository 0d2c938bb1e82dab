// The executable's read-only segments: a string literal lies in them for the whole run; text anywhere a
// later string may take its address (heap, stack, writable data) does not.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Runtime/Foundation/Base/ExecutableImage.h"

namespace {

char gWritableText[] = "writable";

TEST(ExecutableImage, StringLiteralsLieInTheReadOnlyImage) {
  EXPECT_TRUE(IsInExecutableReadOnlyImage("a literal"));
  static const char kConstantText[] = "constant";
  EXPECT_TRUE(IsInExecutableReadOnlyImage(kConstantText));
}

TEST(ExecutableImage, TextThatMayBeReusedDoesNot) {
  const std::unique_ptr<char[]> heap(new char[16]);
  std::strcpy(heap.get(), "heap");
  char stack[16] = "stack";
  EXPECT_FALSE(IsInExecutableReadOnlyImage(heap.get()));
  EXPECT_FALSE(IsInExecutableReadOnlyImage(stack));
  EXPECT_FALSE(IsInExecutableReadOnlyImage(gWritableText));
  EXPECT_FALSE(IsInExecutableReadOnlyImage(nullptr));
}

}  // namespace
